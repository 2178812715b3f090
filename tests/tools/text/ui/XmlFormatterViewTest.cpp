#include "TextViewFixture.h"
#include "RunnerWait.h"
#include "tools/text/ui/XmlFormatterTool.h"
#include "tools/text/ui/XmlFormatterUI.h"
#include "EventWait.h"

#include <QSignalSpy>

#include <algorithm>
#include <atomic>

namespace {

class XmlFormatterViewTest : public TextViewFixture {};

// The view's background work, reachable from the test.
class XmlFormatterProbe : public XmlFormatterUI {
public:
    using XmlFormatterUI::BackgroundTransform;
    using XmlFormatterUI::Work;
};

// The work a superseded run does reads its cancel flag: with the flag set it
// stops without judging the document (whose fault is at its end).
TEST_F(XmlFormatterViewTest, BackgroundWorkObeysItsCancelFlag)
{
    XmlFormatterProbe view;
    QString doc = "<r>";
    for (int i = 0; i < 5000; ++i)
        doc += "<item>x</item>";
    doc += "<open>";
    const XmlFormatterProbe::Work work = view.BackgroundTransform();
    ASSERT_TRUE(work);
    const std::atomic_bool cancelled(true);
    const TransformView::Result stopped = work(doc, cancelled);
    EXPECT_FALSE(stopped.isError);
    EXPECT_TRUE(stopped.status.isEmpty());
    const std::atomic_bool running(false);
    const TransformView::Result finished = work(doc, running);
    EXPECT_TRUE(finished.isError);
    EXPECT_EQ(finished.status, "<open> opened on line 1 is never closed.");
}

// A new input while a long run is on the worker: the old run is dropped
// and the new one's result is shown.
TEST_F(XmlFormatterViewTest, ASecondInputSupersedesTheFirst)
{
    XmlFormatterTool tool;
    auto view = OpenView<XmlFormatterUI>(tool);
    ASSERT_TRUE(SettleRunner(view->Runner()));
    view->Runner()->SetThreshold(0);
    QSignalSpy dropped(view->Runner(), &BackgroundRunner::Dropped);
    QString big = "<a";
    for (int i = 0; big.size() < 600 * 1000; ++i)
        big += QString(" x%1=\"1\"").arg(i);
    view->ReceiveText(big + "/>");
    const quint64 first = view->Runner()->Generation();
    view->ReceiveText("<a><b/></a>");
    EXPECT_GT(view->Runner()->Generation(), first);
    ASSERT_TRUE(SettleRunner(view->Runner()));
    EXPECT_EQ(view->OutputText(), "<a>\n  <b/>\n</a>");
    EXPECT_EQ(Status(view.get()), "Well-formed XML: 11 bytes in, 15 out, 3 lines.");
    while (!std::any_of(dropped.begin(), dropped.end(),
                        [&](const QList<QVariant>& a) { return a.at(0).toULongLong() == first; }))
        ASSERT_TRUE(WaitForNext(dropped));
    EXPECT_EQ(view->OutputText(), "<a>\n  <b/>\n</a>");
}

} // namespace
