// A paste whose text cannot be had from the clipboard: the clipboard offers
// text, but reading it gives none (another program's owner that did not
// answer in time reads so). The area asks once more; when that gives none
// either, it says so in words, in its view's status line, and nothing
// changes.
#include "RunnerWait.h"
#include "TextViewFixture.h"
#include "ViewTestSupport.h"
#include "tools/text/ui/CaseConverterTool.h"
#include "tools/text/ui/CaseConverterUI.h"
#include "tools/text/ui/TextDiffTool.h"
#include "tools/text/ui/TextDiffUI.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Offers text/plain; the first `empty` reads of it give an empty text.
class ShyText : public QMimeData {
public:
    // A plain QMimeData answers text() from data stored in it; here the override of retrieveData
    // makes the answer, so nothing has to be set beforehand.
    ShyText(int empty, QString text) : mEmpty(empty), mText(std::move(text)) {}
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& type) const override { return type == QLatin1String("text/plain"); }
    int Reads() const { return mReads; }

protected:
    // Runs anew at each text() call, which is what lets one object answer differently over time.
    // Requests for another type get an invalid QVariant and are not counted, so Reads() tells of
    // text/plain alone.
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        if (type != QLatin1String("text/plain"))
            return {};
        // The count goes up before it is compared: with mEmpty 1 the first read gives 1 > 1, an
        // empty text, and the second 2 > 1, the text. With mEmpty 2 a third read would deliver the
        // text, so one asking too many would show.
        return ++mReads > mEmpty ? mText : QString();
    }

private:
    int mEmpty;
    QString mText;
    // Mutable because retrieveData is const yet has to count.
    mutable int mReads = 0;
};

class TextAreaPasteReadTest : public TextViewFixture {};

struct Host {
    const char* name;
    // Makes the host; gives the area pasted into and the view (null: none).
    std::function<TextArea*(std::unique_ptr<QWidget>&, KitView*&)> make;
};

TEST_F(TextAreaPasteReadTest, TextThatCannotBeReadIsSaidAndChangesNothing)
{
    // The tools are declared before the loop that makes the views, so they outlive each view
    // opened on them.
    CaseConverterTool caseTool;
    TextDiffTool diffTool;
    const Host hosts[] = {
        {"bare area",
         [](std::unique_ptr<QWidget>& owner, KitView*& view) {
             auto* area = new TextArea(nullptr, QStringLiteral("A"), true, false, false);
             owner.reset(area);
             view = nullptr;
             return area;
         }},
        {"String Case Converter",
         [&](std::unique_ptr<QWidget>& owner, KitView*& view) {
             auto v = OpenView<CaseConverterUI>(caseTool);
             view = v.get();
             TextArea* area = v->InputArea();
             // The move hands over ownership only; the view stays where it is, so the pointers
             // taken above remain good.
             owner = std::move(v);
             return area;
         }},
        {"Text Diff",
         [&](std::unique_ptr<QWidget>& owner, KitView*& view) {
             auto v = OpenView<TextDiffUI>(diffTool);
             view = v.get();
             TextArea* area = v->RightArea();
             owner = std::move(v);
             return area;
         }},
    };
    const struct {
        const char* how;
        std::function<void(TextArea*)> paste;
    } ways[] = {
        {"Ctrl+V", [](TextArea* a) { QTest::keyClick(a, Qt::Key_V, Qt::ControlModifier); }},
        {"paste()", [](TextArea* a) { a->paste(); }},
    };
    for (const Host& host : hosts) {
        for (const auto& way : ways) {
            // 1: the second asking succeeds. 2: both fail.
            for (const int empty : {1, 2}) {
                SCOPED_TRACE(std::string(host.name) + ", " + way.how + ", empty reads " + std::to_string(empty));
                std::unique_ptr<QWidget> owner;
                KitView* view = nullptr;
                TextArea* area = host.make(owner, view);
                ASSERT_TRUE(area);
                area->SetText(QStringLiteral("the text\nas it was"));
                QTextCursor cursor = area->textCursor();
                cursor.setPosition(4);
                // Selects units 4 to 8, "text". Typing "new" over it gives "the new\nas it was"
                // with the caret at 7, and leaves an undo step that the paste must not disturb.
                cursor.setPosition(8, QTextCursor::KeepAnchor);
                area->setTextCursor(cursor);
                QTest::keyClicks(area, QStringLiteral("new"));
                // Typing may start a run; it has to end before the status is noted, or a late
                // result could pass for an effect of the paste.
                if (view)
                    ASSERT_TRUE(SettleRunner(view->Runner()));
                const QString before = area->Text();
                const int undoSteps = area->document()->availableUndoSteps();
                const QString status = view ? Status(view) : QString();
                auto* offered = new ShyText(empty, QStringLiteral("pasted"));
                // The clipboard owns the data and may delete it; the QPointer then turns null,
                // which is checked before Reads() is called.
                QPointer<ShyText> watch(offered);
                QGuiApplication::clipboard()->setMimeData(offered);
                QSignalSpy said(area, &TextArea::TextNotRead);
                way.paste(area);
                ASSERT_TRUE(watch) << "the clipboard let go of its data";
                EXPECT_EQ(watch->Reads(), 2) << "the text is asked for once more, and only once";
                EXPECT_FALSE(area->Loading());
                if (empty == 1) {
                    // Read on the second asking: pasted as any text is.
                    EXPECT_EQ(area->Text(), QStringLiteral("the newpasted\nas it was"));
                    EXPECT_EQ(said.count(), 0);
                    continue;
                }
                EXPECT_EQ(area->Text(), before);
                EXPECT_EQ(area->textCursor().position(), 7);
                EXPECT_FALSE(area->textCursor().hasSelection());
                EXPECT_EQ(area->document()->availableUndoSteps(), undoSteps);
                ASSERT_EQ(said.count(), 1);
                const QString message = said.at(0).at(0).toString();
                EXPECT_TRUE(message.contains(QStringLiteral("clipboard"))) << message.toStdString();
                EXPECT_TRUE(message.contains(QStringLiteral("nothing was pasted"))) << message.toStdString();
                if (view) {
                    // The message must be new, or the next check could pass on a status that was
                    // there before the paste.
                    EXPECT_NE(status, message);
                    EXPECT_EQ(Status(view), message);
                    EXPECT_TRUE(IsError(view));
                    // A run set off by the paste would replace the message once it ended, so the
                    // status is read again after settling.
                    ASSERT_TRUE(SettleRunner(view->Runner()));
                    EXPECT_EQ(Status(view), message) << "a run started though nothing changed";
                }
                // A step left by the failed paste, even an empty one, would be taken back here in
                // place of the typing.
                area->undo();
                EXPECT_EQ(area->Text(), QStringLiteral("the text\nas it was"))
                    << "the undo chain is not the one before the paste";
            }
        }
    }
    QGuiApplication::clipboard()->clear();
}

} // namespace
