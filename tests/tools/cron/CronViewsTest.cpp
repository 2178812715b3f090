/*
 * Opens the cron tool's view, works its controls as a user would, and checks the explanation, the
 * field and run lists, the status line and the button states that follow. Tests that read run
 * times install a fixed clock before they open the view, because opening it already calculates
 * once. Their expected dates and countdowns derive from that one instant. The status text for
 * local time also expects the process to run in UTC.
 */
#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/cron/ui/CronParserTool.h"
#include "tools/cron/ui/CronParserUI.h"

#include "ViewTestSupport.h"
#include "ui/SegmentedButton.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Holds the shared clock at one instant for as long as the object lives. The destructor passes an
// empty function, so that a later test does not inherit the pinned time.
struct FixedClock {
    explicit FixedClock(double now) { DateTimeUtil::SetClock([now] { return now; }); }
    ~FixedClock() { DateTimeUtil::SetClock({}); }
};

QString Status(QWidget* view)
{
    // The lookup goes by object name, so the view has to keep a QLabel called StatusLabel among
    // its children.
    return view->findChild<QLabel*>(QStringLiteral("StatusLabel"))->text();
}

QStringList Row(QTreeWidget* list, int row)
{
    // The row must exist, so callers compare the item count first.
    QStringList out;
    for (int c = 0; c < 3; ++c)
        out.append(list->topLevelItem(row)->text(c));
    return out;
}

const double kNow = 1749982542; // Sunday 2025-06-15 10:15:42 UTC

} // namespace

TEST(CronParserTool, CreatesAViewPerCallAndDetects)
{
    CronParserTool tool;
    std::unique_ptr<ToolView> a(tool.CreateView());
    std::unique_ptr<ToolView> b(tool.CreateView());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(tool.Detect(QStringLiteral("*/5 * * * *")), 75);
}

TEST(CronParserUI, OpensWithTheDefaultExpression)
{
    FixedClock clock(kNow);
    CronParserTool tool;
    auto view = OpenView<CronParserUI>(tool);
    EXPECT_EQ(view->RecalculateCount(), 1);
    EXPECT_EQ(view->ExamplesMenu()->count(), 17);
    EXPECT_EQ(view->ExamplesMenu()->currentIndex(), -1);
    EXPECT_EQ(view->ZoneMenu()->count(), 15);
    EXPECT_EQ(view->ZoneMenu()->currentText(), QStringLiteral("Local time"));
    EXPECT_EQ(view->FieldsList()->headerItem()->text(2), QStringLiteral("Meaning"));
    EXPECT_EQ(view->RunsList()->headerItem()->text(0), QStringLiteral("#"));
    EXPECT_EQ(view->ExplainLabel()->text(),
              QStringLiteral("Every 15 minutes, from 09:00 through 17:59, on weekdays (Monday through Friday)"));
    EXPECT_EQ(view->FieldsList()->topLevelItemCount(), 5);
    ASSERT_EQ(view->RunsList()->topLevelItemCount(), 10);
    // From Sunday 10:15:42 to Monday 09:00 is 22 h 44 min 18 s; the 18 seconds are left out.
    EXPECT_EQ(Row(view->RunsList(), 0), QStringList({"1", "Mon Jun 16, 2025   09:00", "in 22 h 44 min"}));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Times are in your local time (UTC), standard cron."));
    EXPECT_TRUE(view->CopyButton()->isEnabled());
    EXPECT_EQ(view->PrimaryInput(), view->ExprField());
}

TEST(CronParserUI, ExamplesOptionsAndReceivedText)
{
    FixedClock clock(kNow);
    CronParserTool tool;
    auto view = OpenView<CronParserUI>(tool);
    // The same entry is picked twice because QComboBox signals no index change when the index
    // stays as it is. The return to -1 after a pick is what lets entry 9 count as a change again.
    for (int pass = 0; pass < 2; ++pass) {
        view->ExamplesMenu()->setCurrentIndex(9);
        EXPECT_EQ(view->ExprField()->text(), QStringLiteral("0 0 1 */3 *"));
        EXPECT_EQ(view->ExamplesMenu()->currentIndex(), -1);
    }
    // Example 15 has six fields, and choosing it does not move the dialect off segment 1, so the
    // standard rules reject it: the runs are emptied and copying is disabled. Segment 0 then reads
    // the same text as Quartz.
    view->DialectMenu()->Segment(1)->click();
    view->ExamplesMenu()->setCurrentIndex(15);
    EXPECT_EQ(view->DialectMenu()->SelectedSegmentIndex(), 1);
    EXPECT_EQ(view->ExplainLabel()->text(),
              QStringLiteral("Standard cron has 5 fields (minute hour day-of-month month day-of-week) but this has 6."));
    EXPECT_FALSE(view->CopyButton()->isEnabled());
    EXPECT_EQ(view->RunsList()->topLevelItemCount(), 0);
    view->DialectMenu()->Segment(0)->click();
    EXPECT_EQ(view->FieldsList()->topLevelItemCount(), 6);
    // Quartz counts weekdays from Sunday as 1, so 6#3 is the third Friday. June 2025 has Fridays
    // on the 6th, 13th and 20th, hence the run on June 20.
    EXPECT_EQ(Row(view->FieldsList(), 5), QStringList({"Day of week", "6#3", "#3 Fri"}));
    EXPECT_EQ(view->RunsList()->topLevelItem(0)->text(1), QStringLiteral("Fri Jun 20, 2025   14:00:00"));

    view->ZoneMenu()->setCurrentIndex(8);
    EXPECT_EQ(Status(view.get()), QStringLiteral("Times are in Europe/Paris (CEST), Quartz dialect."));
    view->CountMenu()->Segment(0)->click();
    EXPECT_EQ(view->RunsList()->topLevelItemCount(), 5);

    // Only the first line with content is taken, trimmed at both ends. A lone \r ends a line too,
    // so the second text yields its first schedule and not both.
    tool.ReceiveText(view.get(), QStringLiteral("\n\n  */5 * * * *  \r\n0 0 * * *"));
    EXPECT_EQ(view->ExprField()->text(), QStringLiteral("*/5 * * * *"));
    tool.ReceiveText(view.get(), QStringLiteral("0 12 * * *\r30 6 * * *"));
    EXPECT_EQ(view->ExprField()->text(), QStringLiteral("0 12 * * *"));
}

TEST(CronParserUI, ClearCopyAndSchedulesThatNeverFire)
{
    FixedClock clock(kNow);
    CronParserTool tool;
    auto view = OpenView<CronParserUI>(tool);
    // February never has 30 days, so the expression is valid yet has no runs. The fields are still
    // listed and the explanation can still be copied, here followed by one newline.
    view->ExprField()->setText(QStringLiteral("0 0 30 2 *"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("This schedule never fires in the next 12 years."));
    EXPECT_EQ(view->FieldsList()->topLevelItemCount(), 5);
    EXPECT_TRUE(view->CopyButton()->isEnabled());
    view->CopyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->ExplainLabel()->text() + QLatin1Char('\n'));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Copied."));

    view->ExprField()->setText(QStringLiteral("@reboot"));
    view->CopyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Runs once, each time the system starts up. (@reboot has no repeating schedule.)"));

    // Empty input is a state of its own, not an error: a prompt replaces the explanation and the
    // status is blank.
    view->ClearButton()->click();
    EXPECT_EQ(view->ExprField()->text(), QString());
    EXPECT_EQ(view->ExplainLabel()->text(), QStringLiteral("Type a cron expression, or choose one from Examples."));
    EXPECT_FALSE(view->CopyButton()->isEnabled());
    EXPECT_EQ(Status(view.get()), QString());
    EXPECT_EQ(view->FieldsList()->topLevelItemCount(), 0);
}

TEST(CronParserUI, FollowsTheViewsSize)
{
    CronParserTool tool;
    auto view = OpenView<CronParserUI>(tool);
    view->resize(844, 876);
    view->ArrangeControls();
    // Positions are mapped into view coordinates, so the numbers hold even for controls inside
    // nested parents. With 12 pixels of margin on both sides, a width of 844 leaves 820.
    auto at = [&](QWidget* w) { return QRect(w->mapTo(view.get(), QPoint(0, 0)), w->size()); };
    EXPECT_EQ(at(view->ExamplesMenu()).x(), 468);
    EXPECT_EQ(at(view->CountMenu()).x(), 694);
    EXPECT_EQ(at(view->ExprField()).width(), 820);
    EXPECT_EQ(at(view->RunsList()), QRect(12, 390, 820, 406));
    EXPECT_EQ(at(view->CopyButton()).topLeft(), QPoint(12, 812));
    EXPECT_EQ(at(view->DialectMenu()).topLeft(), QPoint(12, 46));
}
