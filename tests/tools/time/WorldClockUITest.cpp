/*
 * Drives the real world clock view with a fixed clock and settings that start out empty, and
 * checks what it shows, stores and paints. The fixture clears the settings folder around each
 * test, and its helpers write a list before a view is opened or read it back afterwards. Views are
 * opened through OpenView, then worked by simulated clicks or by calling their handlers directly.
 * Painted results are judged by single pixels of an image, whose positions rely on the canvas
 * being 736 wide.
 */
#include "ViewTestSupport.h"
#include "ui/Appearance.h"
#include "app/Settings.h"
#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/time/ui/WorldClockTool.h"
#include "tools/time/ui/WorldClockUI.h"
#include "UtcZone.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// 2026-10-19 12:00 UTC: day in UTC and London, night in Tokyo.
constexpr double kNow = 1792411200.0;

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    // Set back to zero by the test before each step it measures.
    int paints = 0;
protected:
    // Sees each event before the widget does; returning false passes it on, so the widget still
    // paints.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Holds what the tests share: clean settings, a clock that stands still, and helpers to open, fill
// and paint the view.
class WorldClockView : public ::testing::Test {
protected:
    void SetUp() override
    {
        Fresh();
        DateTimeUtil::SetClock([] { return kNow; });
    }
    // The clock and the appearance are not part of the fixture object, so without this they would
    // carry over into the next test.
    void TearDown() override
    {
        DateTimeUtil::SetClock({});
        Appearance::ForceAppearance(0);
        Fresh();
    }
    static void Fresh()
    {
        // The files go first and the reset follows, so that settings read after it cannot come
        // from the old file.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + S("/Gearloft")).removeRecursively();
        Settings::ResetForTesting();
    }
    std::unique_ptr<WorldClockUI> Open()
    {
        // Makes the view start from what was saved, as after a restart, so values for it have to
        // be saved before this call.
        Settings::ResetForTesting();
        return OpenView<WorldClockUI>(tool);
    }
    static void Store(const char* list)
    {
        Settings::SetString(S("worldClockList"), S(list));
        Settings::Save();
    }
    static QString Stored()
    {
        // Reads the saved state, not values left in memory. The fallback "absent" tells a list
        // that was never stored from one stored empty.
        Settings::ResetForTesting();
        return Settings::GetString(S("worldClockList"), S("absent"));
    }
    static void Select(WorldClockUI* view, const char* id)
    {
        const int row = int(view->Ids().indexOf(S(id)));
        // A failed ASSERT leaves only this helper; the calling test carries on with the old
        // selection.
        ASSERT_GE(row, 0) << id;
        view->AddMenu()->setCurrentIndex(row);
    }
    // Presses card i's close box, `dx` and `dy` from the card's top-right corner.
    static void PressCorner(WorldClockUI* view, qint64 i, int dx, int dy)
    {
        // Takes the card's place from the same function the layout tests check. At width 736, card
        // 1 with dx 4 is pressed at x 249 + 237 - 4 = 482.
        const auto c = WorldClockCards::CardRect(i, view->ClockCanvas()->width());
        QTest::mousePress(view->ClockCanvas(), Qt::LeftButton, {}, QPoint(int(c.x + c.w - dx), int(c.y + dy)));
    }
    // The canvas alone, on a transparent image.
    static QImage Paint(WorldClockUI* view)
    {
        // Starting from transparent, a pixel with alpha 0 afterwards is one the view did not
        // paint.
        QImage image(view->ClockCanvas()->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        view->ClockCanvas_Paint(p);
        return image;
    }
    // Belongs to the fixture so that it outlives the views, which the tests hold as local
    // variables.
    WorldClockTool tool;
};
} // namespace

TEST_F(WorldClockView, FirstStart)
{
    EXPECT_EQ(tool.Detect(S("Europe/Paris")), 0);
    auto view = Open();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->CanOpenFile());
    // The 63 fixed identifiers plus the row for this computer, which comes first.
    ASSERT_EQ(view->AddMenu()->count(), 64);
    EXPECT_EQ(view->AddMenu()->currentIndex(), 0);
    EXPECT_EQ(view->AddMenu()->itemText(0), S("This computer (UTC)"));
    EXPECT_EQ(view->AddMenu()->itemText(19), S("Buenos Aires (America)"));
    EXPECT_EQ(view->Zones(), QStringList({S("local"), S("America/New_York"), S("Europe/London"), S("Asia/Kolkata"),
                                          S("Asia/Tokyo"), S("Australia/Sydney")}));
    EXPECT_FALSE(view->Hour24Check()->isChecked());
    EXPECT_EQ(view->HintLabel()->text(), S("Click x to remove a card."));
    // The pixel numbers in the tests below (cards 237 wide, at x 0, 249 and 498) hold only for
    // this width.
    EXPECT_EQ(view->ClockCanvas()->width(), 736);
    EXPECT_EQ(view->ClockCanvas()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(view->ClockTimer()->interval(), 1000);
    EXPECT_TRUE(view->ClockTimer()->isActive());
    // Text handed to the tool is ignored; opening stores nothing.
    view->ReceiveText(S("Europe/Paris"));
    EXPECT_EQ(view->Zones().size(), 6);
    EXPECT_FALSE(QFile::exists(Settings::SettingsFile()));
}

TEST_F(WorldClockView, StoredSettingsAsTheyAre)
{
    // Only a stored 1 ticks the box; 2 and -1 leave it clear. Unknown zones and entries repeated
    // in another case count as cards too.
    const struct { qint64 stored24; bool checked; const char* list; int cards; } cases[] = {
        {1, true, "", 0},
        {2, false, ";;Europe/Paris;", 1},
        {0, false, "Asia/Tokyo;Mars/Olympus_Mons;asia/tokyo", 3},
        {-1, false, "local", 1},
    };
    for (const auto& c : cases) {
        // Has to come before Store, whose Save then writes both values; Open resets the settings
        // right after.
        Settings::SetInteger(S("worldClock24"), c.stored24);
        Store(c.list);
        auto view = Open();
        EXPECT_EQ(view->Hour24Check()->isChecked(), c.checked) << c.stored24;
        EXPECT_EQ(view->Zones().size(), c.cards) << c.list;
        Settings::ResetForTesting();
        // The fallback 7 is in no row, so a missing key could not pass for a stored value.
        EXPECT_EQ(Settings::GetInteger(S("worldClock24"), 7), c.stored24) << "not written back";
    }
}

TEST_F(WorldClockView, AddResetAndTwentyFourHours)
{
    // Lower case on purpose: adding Europe/London must recognise it as the same zone.
    Store("local;europe/london");
    auto view = Open();
    Select(view.get(), "Europe/London");
    QTest::mouseClick(view->AddButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), S("London is already showing."));
    EXPECT_NE(TextColor(view->StatusLabel()), QColor(220, 60, 50));
    Select(view.get(), "local");
    QTest::mouseClick(view->AddButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), S("This computer is already showing."));
    // Refused adds leave the stored list alone, its spelling included.
    EXPECT_EQ(Stored(), S("local;europe/london"));

    // Reset keeps the message; a successful add clears it.
    QTest::mouseClick(view->ResetButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), S("This computer is already showing."));
    EXPECT_EQ(Stored(), WorldClockUI::DefaultList());
    Select(view.get(), "America/Argentina/Buenos_Aires");
    QTest::mouseClick(view->AddButton(), Qt::LeftButton);
    EXPECT_TRUE(view->StatusLabel()->text().isEmpty());
    EXPECT_EQ(view->Zones().last(), S("America/Argentina/Buenos_Aires"));
    EXPECT_EQ(Stored(), WorldClockUI::DefaultList() + S(";America/Argentina/Buenos_Aires"));

    view->Hour24Check()->setChecked(true);
    Settings::ResetForTesting();
    EXPECT_EQ(Settings::GetInteger(S("worldClock24"), 7), 1);
    view->Hour24Check()->setChecked(false);
    Settings::ResetForTesting();
    EXPECT_EQ(Settings::GetInteger(S("worldClock24"), 7), 0);
    // The new view is built before the assignment destroys the old one. It shows seven cards: the
    // six default ones and Buenos Aires, read back from the settings.
    view = Open();
    EXPECT_FALSE(view->Hour24Check()->isChecked());
    EXPECT_EQ(view->Zones().size(), 7);
}

TEST_F(WorldClockView, CloseBoxes)
{
    Store("Europe/Paris;Mars/Olympus_Mons;Asia/Tokyo;UTC");
    auto view = Open();
    // Just outside the box: nothing happens; the press is consumed all the same.
    EXPECT_TRUE(view->ClockCanvas_MouseDown(237 - 35, 20));
    EXPECT_TRUE(view->ClockCanvas_MouseDown(237 - 3, 20));
    EXPECT_TRUE(view->ClockCanvas_MouseDown(243, 20)); // the gap
    EXPECT_EQ(view->Zones().size(), 4);

    // The unknown zone's cell stays empty while the cards after it keep their cells.
    const QImage before = Paint(view.get());
    // Near the bottom of cell 1, where a card would have painted its fill.
    EXPECT_EQ(qAlpha(before.pixel(249 + 120, 128)), 0);
    EXPECT_EQ(QColor(before.pixel(498 + 5, 128)), QColor(255, 255, 255));

    // Its box still removes it, and the cards after it move up.
    PressCorner(view.get(), 1, 4, 34);
    // The press was on the box's bottom right corner, 4 from the edge and 34 down; the next one
    // takes the opposite corner.
    EXPECT_EQ(view->Zones(), QStringList({S("Europe/Paris"), S("Asia/Tokyo"), S("UTC")}));
    EXPECT_EQ(Stored(), S("Europe/Paris;Asia/Tokyo;UTC"));
    PressCorner(view.get(), 0, 34, 4);
    EXPECT_EQ(view->Zones(), QStringList({S("Asia/Tokyo"), S("UTC")}));
    // Card 1 goes before card 0. The other way round, the remaining card would move to cell 0 and
    // the second press would hit nothing.
    PressCorner(view.get(), 1, 20, 20);
    PressCorner(view.get(), 0, 20, 20);
    EXPECT_TRUE(view->Zones().isEmpty());
    // Stored as an empty list, not removed: a missing key would read "absent". That is why the
    // view opened next stays empty and does not fall back to the default cards.
    EXPECT_EQ(Stored(), QString());
    EXPECT_TRUE(view->ClockCanvas_MouseDown(220, 20));

    view = Open();
    EXPECT_TRUE(view->Zones().isEmpty());
    const QImage empty = Paint(view.get());
    for (const QPoint at : {QPoint(10, 10), QPoint(120, 60), QPoint(400, 100)})
        EXPECT_EQ(qAlpha(empty.pixel(at)), 0);
    QTest::mouseClick(view->ResetButton(), Qt::LeftButton);
    EXPECT_EQ(view->Zones().size(), 6);
    EXPECT_EQ(Stored(), WorldClockUI::DefaultList());
}

TEST_F(WorldClockView, CardsInLightAndDark)
{
    // UTC at noon shows the sun; Tokyo at 21:00 the moon, cut by the card's fill.
    Store("UTC;Asia/Tokyo");
    auto view = Open();
    // Mode 1 is expected to give the light colours and mode 2 the dark ones.
    const struct { int mode; QColor fill; QColor border; } cases[] = {
        {1, QColor(255, 255, 255), QColor(215, 215, 220)},
        {2, QColor(44, 44, 46), QColor(70, 70, 74)},
    };
    for (const auto& c : cases) {
        Appearance::ForceAppearance(c.mode);
        const QImage image = Paint(view.get());
        EXPECT_EQ(QColor(image.pixel(5, 128)), c.fill) << c.mode;
        EXPECT_EQ(QColor(image.pixel(120, 0)), c.border) << c.mode;
        // Centre of the sun or moon, 46 pixels in from the card's right edge; card 1 has it 249
        // further right.
        const int cx = 237 - 46, cy = 22;
        EXPECT_EQ(QColor(image.pixel(cx, cy)), QColor(255, 190, 20)) << c.mode;
        EXPECT_EQ(QColor(image.pixel(249 + cx - 5, cy + 3)), QColor(190, 195, 225)) << c.mode;
        // The bite out of the moon must show the card's own fill. A fixed white would pass in
        // light mode and fail in dark.
        EXPECT_EQ(QColor(image.pixel(249 + cx + 3, cy - 3)), c.fill) << c.mode;
    }
}

TEST_F(WorldClockView, TicksRepaintOnlyWhileShown)
{
    auto view = Open();
    PaintCounter counter;
    view->ClockCanvas()->installEventFilter(&counter);
    // Lets the paints caused by opening happen first, so that the count below belongs to the tick.
    QApplication::processEvents();
    counter.paints = 0;

    // Called directly, which spares the test waiting a second for the timer.
    view->ClockTimer_Action();
    QApplication::processEvents();
    // More than zero, not an exact number, as Qt decides how repaints are merged.
    EXPECT_GT(counter.paints, 0);

    view->hide();
    EXPECT_FALSE(view->ClockTimer()->isActive());
    counter.paints = 0;
    // Even a tick that arrives while the view is hidden must not paint.
    view->ClockTimer_Action();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    view->show();
    EXPECT_TRUE(view->ClockTimer()->isActive());
    // Showing the view paints it as well; that is worked off before counting again.
    QApplication::processEvents();
    counter.paints = 0;
    view->ClockTimer_Action();
    QApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    // The counter is declared after the view and so is destroyed first; the filter is taken out
    // while both still exist.
    view->ClockCanvas()->removeEventFilter(&counter);
}
