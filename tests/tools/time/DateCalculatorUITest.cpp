/*
 * Drives the date calculator view through its widgets and checks the result text, status line,
 * clipboard and control positions. Each test gets a new fixture that pins the clock to one noon,
 * creates the tool and then holds the view that SetUp opens. A change to a field or menu
 * recalculates at once, so the tests read ResultText right after it without waiting. With the
 * clock pinned, the expected dates can be fixed strings that hold on whatever day the tests run.
 */
#include "ViewTestSupport.h"
#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/time/ui/DateCalculatorTool.h"
#include "tools/time/ui/DateCalculatorUI.h"
#include "UtcZone.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// 2026-10-19 12:00 UTC; this computer is in UTC here (UtcZone.h).
struct FixedClock {
    FixedClock() { DateTimeUtil::SetClock([] { return 1792411200.0; }); }
    // Passing an empty function removes the fixed time, so later tests in the same process do not
    // inherit this noon.
    ~FixedClock() { DateTimeUtil::SetClock({}); }
};

class DateCalculatorView : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = OpenView<DateCalculatorUI>(tool);
        ASSERT_TRUE(view);
    }
    // isVisibleTo tells whether the widget would appear if the view were shown, so hidden rows can
    // be checked without a window on screen.
    bool Shown(QWidget* w) const { return w->isVisibleTo(view.get()); }
    QStringList Rows(QComboBox* menu) const
    {
        QStringList rows;
        for (int i = 0; i < menu->count(); ++i)
            rows << menu->itemText(i);
        return rows;
    }

    // Declaration order matters: the clock is set before SetUp opens the view, which fills its
    // fields from today's date. Destruction runs backwards, so the view goes before the tool and
    // the clock.
    FixedClock clock;
    DateCalculatorTool tool;
    std::unique_ptr<DateCalculatorUI> view;
};

} // namespace

TEST_F(DateCalculatorView, OpensWithTodayAndThirtyDaysLater)
{
    EXPECT_EQ(view->ModeMenu()->currentIndex(), 0);
    EXPECT_EQ(Rows(view->ModeMenu()),
              QStringList({"Days between two dates", "Add or subtract time", "About a date"}));
    EXPECT_EQ(Rows(view->UnitMenu()), QStringList({"Days", "Weeks", "Months", "Years", "Business days"}));
    EXPECT_EQ(Rows(view->DirMenu()), QStringList({"Add", "Subtract"}));
    EXPECT_EQ(view->Field1()->text(), S("2026-10-19"));
    EXPECT_EQ(view->Field2()->text(), S("2026-11-18"));
    EXPECT_EQ(view->Field1()->placeholderText(), S("yyyy-mm-dd"));
    EXPECT_FALSE(view->IncludeCheck()->isChecked());
    EXPECT_EQ(view->Calculations(), 1);
    EXPECT_EQ(view->PrimaryInput(), view->Field1());
    EXPECT_FALSE(view->CanOpenFile());
    EXPECT_TRUE(view->ResultText().startsWith(S("From  Monday, October 19, 2026\nTo    Wednesday, November 18, 2026\n")));
    EXPECT_EQ(view->ResultArea()->toPlainText(), view->ResultText());
    EXPECT_TRUE(view->ResultArea()->isReadOnly());
    EXPECT_EQ(view->ResultArea()->font().pointSize(), 14);
    EXPECT_TRUE(view->StatusLabel()->text().isEmpty());
    EXPECT_EQ(tool.Detect(S("2026-10-19")), 0);
    EXPECT_EQ(tool.Detect(S("today")), 0);
}

TEST_F(DateCalculatorView, ModesSwapTheSecondRow)
{
    QWidget* endRow[] = {view->Label2(), view->Field2(), view->Today2Button(), view->IncludeCheck()};
    QWidget* amountRow[] = {view->AmountLabel(), view->AmountField(), view->UnitMenu(), view->DirMenu()};
    // The modes run 2, 1, 0 because the view opens in mode 0, and setting a combo box to its
    // present index emits no change signal. Ending at 0 also leaves the end date in use for the
    // checks after the loop.
    const struct {
        int mode;
        const char* label1;
        bool endShown, amountShown;
        const char* firstLine;
    } cases[] = {
        {2, "Date", false, false, "Monday, October 19, 2026"},
        {1, "Start date", false, true, "Start date:  Monday, October 19, 2026"},
        {0, "Start date", true, false, "From  Monday, October 19, 2026"},
    };
    view->Field2()->setText(S("2026-12-25"));
    for (const auto& c : cases) {
        view->ModeMenu()->setCurrentIndex(c.mode);
        EXPECT_EQ(view->Label1()->text(), S(c.label1));
        for (QWidget* w : endRow)
            EXPECT_EQ(Shown(w), c.endShown) << c.mode << w->objectName().toStdString();
        for (QWidget* w : amountRow)
            EXPECT_EQ(Shown(w), c.amountShown) << c.mode << w->objectName().toStdString();
        EXPECT_EQ(view->ResultText().section(QLatin1Char('\n'), 0, 0), S(c.firstLine));
    }
    EXPECT_EQ(view->Field2()->text(), S("2026-12-25"));
    EXPECT_EQ(view->AmountField()->text(), S("30"));
    // October 19 to December 19 is two whole months, and December 25 is 6 days further.
    EXPECT_TRUE(view->ResultText().contains(S("Difference:             2 months, 6 days\n")));
}

TEST_F(DateCalculatorView, EveryInputRecalculates)
{
    // Clearing comes before the count is taken, since emptying the field is a change of its own.
    // The ten typed characters then account for ten calculations, unfinished dates included.
    view->Field1()->clear();
    const int before = view->Calculations();
    QTest::keyClicks(view->Field1(), S("2026-10-19"));
    EXPECT_EQ(view->Calculations(), before + 10);
    view->Field2()->setText(S("2026-12-25"));
    view->IncludeCheck()->click();
    EXPECT_TRUE(view->ResultText().contains(S("To    Friday, December 25, 2026  (included)\n")));
    // October 19 to December 25 is 12 + 30 + 25 = 67 days; including the end day makes 68, and 68
    // * 24 = 1,632.
    EXPECT_TRUE(view->ResultText().endsWith(S("Hours:                  1,632")));

    view->ModeMenu()->setCurrentIndex(1);
    view->AmountField()->setText(S("10"));
    view->UnitMenu()->setCurrentIndex(4);
    // Ten business days from a Monday span two full weeks, as weekends do not count: November 2
    // going forward, October 5 going back.
    EXPECT_TRUE(view->ResultText().contains(S("Result:      Monday, November 2, 2026\n")));
    view->DirMenu()->setCurrentIndex(1);
    EXPECT_TRUE(view->ResultText().contains(S("Subtract 10 business days\n")));
    EXPECT_TRUE(view->ResultText().contains(S("Result:      Monday, October 5, 2026\n")));

    // 100,000 is the largest amount accepted, here with business days and Subtract still selected.
    // One more empties the result and turns the status red; returning to the limit must clear the
    // error and bring a result back.
    view->AmountField()->setText(S("100001"));
    EXPECT_TRUE(view->ResultArea()->toPlainText().isEmpty());
    EXPECT_EQ(view->StatusLabel()->text(), S("That is too far away to calculate."));
    EXPECT_EQ(TextColor(view->StatusLabel()), QColor(220, 60, 50));
    view->AmountField()->setText(S("100000"));
    EXPECT_TRUE(view->StatusLabel()->text().isEmpty());
    EXPECT_FALSE(view->ResultText().isEmpty());
}

TEST_F(DateCalculatorView, TodayButtonsAndReceivedText)
{
    view->ModeMenu()->setCurrentIndex(2);
    view->ReceiveText(S("  \n 2028-12-31 \r\n"));
    EXPECT_EQ(view->Field1()->text(), S("2028-12-31"));
    EXPECT_EQ(view->ModeMenu()->currentIndex(), 2);
    // Week 54 needs a leap year starting on a Saturday and weeks starting on Sunday. January 1,
    // 2028 is alone in week 1, January 2 opens week 2, and 52 weeks later December 31, day 366,
    // opens week 54.
    EXPECT_TRUE(view->ResultText().contains(S("Week of year:           54\n")));

    QTest::mouseClick(view->Today1Button(), Qt::LeftButton);
    EXPECT_EQ(view->Field1()->text(), S("2026-10-19"));
    EXPECT_TRUE(view->ResultText().contains(S("Compared with today:    Today\n")));
    EXPECT_EQ(view->focusWidget(), view->Field1());

    view->ModeMenu()->setCurrentIndex(0);
    view->Field2()->setText(S("x"));
    EXPECT_EQ(view->StatusLabel()->text(), S("Enter the end date like 2026-12-25, or click Today."));
    QTest::mouseClick(view->Today2Button(), Qt::LeftButton);
    EXPECT_EQ(view->Field2()->text(), S("2026-10-19"));
    EXPECT_EQ(view->focusWidget(), view->Field2());
    EXPECT_TRUE(view->ResultText().contains(S("Difference:             0 days\n")));
}

TEST_F(DateCalculatorView, CopyAlwaysReportsCopied)
{
    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), view->ResultText());
    EXPECT_EQ(view->StatusLabel()->text(), S("Copied."));

    // 2026 is not a leap year, so there is no result to copy. Copying then empties the clipboard,
    // and its message must replace both the error text and the red colour.
    view->Field1()->setText(S("2026-02-29"));
    EXPECT_EQ(view->StatusLabel()->text(), S("Enter the first date like 2026-10-19, or click Today."));
    const QColor normal = TextColor(view->Label1());
    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    EXPECT_EQ(view->StatusLabel()->text(), S("Copied."));
    EXPECT_NE(TextColor(view->StatusLabel()), QColor(220, 60, 50));
    EXPECT_EQ(TextColor(view->StatusLabel()), normal);
}

TEST_F(DateCalculatorView, ResizeFollowsTheAnchors)
{
    view->resize(744, 776);
    // A widget that is not shown gets its resize event only later, so the layout is requested
    // directly before positions are read.
    view->ArrangeControls();
    const struct {
        QWidget* w;
        QRect design;
    } design[] = {
        {view->findChild<QWidget*>(S("Card1")), QRect(4, 4, 736, 76)},
        {view->ModeMenu(), QRect(76, 11, 220, 22)},
        {view->Field1(), QRect(380, 11, 100, 22)},
        {view->Today1Button(), QRect(486, 12, 56, 20)},
        {view->IncludeCheck(), QRect(250, 46, 190, 20)},
        {view->DirMenu(), QRect(288, 45, 110, 22)},
        {view->ResultArea(), QRect(12, 92, 720, 570)},
        {view->CopyButton(), QRect(12, 714, 70, 20)},
        {view->StatusLabel(), QRect(92, 714, 640, 20)},
    };
    for (const auto& d : design)
        EXPECT_EQ(QRect(d.w->mapTo(view.get(), QPoint(0, 0)), d.w->size()), d.design) << d.w->objectName().toStdString();

    // The view grows by 200 x 100. The card, result area and status line take the width, the
    // result area takes the height, the bottom row moves down by 100, and the first field stays
    // where it was.
    view->resize(944, 876);
    view->ArrangeControls();
    EXPECT_EQ(view->findChild<QWidget*>(S("Card1"))->geometry(), QRect(4, 4, 936, 76));
    EXPECT_EQ(QRect(view->Field1()->mapTo(view.get(), QPoint(0, 0)), view->Field1()->size()), QRect(380, 11, 100, 22));
    EXPECT_EQ(view->ResultArea()->geometry(), QRect(12, 92, 920, 670));
    EXPECT_EQ(view->CopyButton()->geometry(), QRect(12, 814, 70, 20));
    EXPECT_EQ(view->StatusLabel()->geometry(), QRect(92, 814, 840, 20));
}

TEST_F(DateCalculatorView, PastedMegabytesStayBounded)
{
    // A field never holds more than a few thousand characters, so a huge paste
    // cannot stall the window's text layout; the first date is then unreadable.
    view->Field1()->clear();
    view->Field1()->insert(QString(1 << 20, QLatin1Char('7')));
    EXPECT_EQ(view->Field1()->text().size(), 4096);
    EXPECT_EQ(view->StatusLabel()->text(), S("Enter the first date like 2026-10-19, or click Today."));
    // Trimming must happen before the length limit applies: the first 4096 characters of this text
    // are all spaces, and the date would be cut off.
    view->ReceiveText(QString(1 << 20, QLatin1Char(' ')) + S("2026-10-19") + QString(1 << 20, QLatin1Char('\n')));
    EXPECT_EQ(view->Field1()->text(), S("2026-10-19"));
    EXPECT_TRUE(view->StatusLabel()->text().isEmpty());
}
