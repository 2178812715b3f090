/*
 * Drives a sidebar control with tool lists passed to SetTools and with hand-made Qt events, then
 * checks its row indices, scroll offset, emitted signals and painted pixels. The widget is never
 * shown: events are sent to it synchronously, so a test can read the result on the next line. The
 * coordinates rest on one layout: the list starts 84 px down, headers are 30 px high, tool rows 32
 * px, and 8 px stay free at the bottom. Changing one of these sizes in the control shifts expected
 * numbers throughout the tests.
 */
#include "ui/Appearance.h"
#include "app/Favorites.h"
#include "app/ITool.h"
#include "app/Settings.h"
#include "app/ToolSidebar.h"
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Expected fills under the forced light appearance. The pixel tests compare them exactly, so they
// must match the control's palette to the last digit.
const QRgb kBackground = qRgb(240, 240, 243);
const QRgb kSelection = qRgb(10, 132, 255);
const QRgb kHover = qRgb(226, 226, 231);

// Gives each test a fresh 232 x 800 sidebar, with the favourites setting reset before it is built.
// Tests that need a scrollable list shrink the height to 600 themselves.
class SidebarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Settings::ResetForTesting();
        Settings::SetString(QStringLiteral("favorites"), QString());
        // Value 1 gives the light palette that the colour constants above belong to, whatever the
        // system uses. PaintFollowsDarkAppearance switches to 2 for the dark one.
        Appearance::ForceAppearance(1);
        mSidebar = std::make_unique<ToolSidebar>();
        mSidebar->resize(232, 800);
    }

    void TearDown() override
    {
        // The sidebar goes first, while the tools it was given pointers to are still alive in
        // mTools.
        mSidebar.reset();
        Appearance::ForceAppearance(0);
        // Leave no favourites behind in the test settings file.
        Settings::SetString(QStringLiteral("favorites"), QString());
        Settings::Save();
        Settings::ResetForTesting();
    }

    ITool* Add(const QString& name, const QString& category, const QString& icon = QStringLiteral("Ab"))
    {
        // The fixture keeps ownership and hands out a raw pointer. Growth of the vector moves only
        // the unique_ptrs, not the tools, so pointers returned earlier stay valid until the
        // fixture is destroyed.
        mTools.push_back(std::make_unique<ToolBase>(name, category, QStringLiteral("desc"), QStringLiteral("kw"), icon));
        return mTools.back().get();
    }

    // Tools "T00".."Tnn" of one category, for a flat list of n rows.
    std::vector<ITool*> Many(int n)
    {
        // In a flat list, row i is tool i and its top is 32 * i, which the scroll tests use: 50
        // tools give 1600 px of content.
        std::vector<ITool*> list;
        for (int i = 0; i < n; ++i)
            list.push_back(Add(QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Text")));
        return list;
    }

    // Two tools of category A, then one of category B.
    std::vector<ITool*> ThreeGrouped()
    {
        // Braced initialisers are evaluated left to right, so the order is fixed. Grouped, the
        // rows become Cat A, Alpha, Beta, Cat B, Gamma, so tools[0], tools[1] and tools[2] sit at
        // rows 1, 2 and 4. A second call creates new tools and leaves the earlier ones alive.
        return {Add(QStringLiteral("Alpha"), QStringLiteral("Cat A")), Add(QStringLiteral("Beta"), QStringLiteral("Cat A")),
                Add(QStringLiteral("Gamma"), QStringLiteral("Cat B"))};
    }

    // The same point serves as local and global position. For moves, `button` is NoButton and only
    // `buttons` tells a drag from a hover, which is the sole difference between DragTo and
    // HoverAt.
    void Send(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(x, y), QPointF(x, y), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(mSidebar.get(), &event);
    }
    void Press(int x, int y) { Send(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton); }
    void Release(int x, int y) { Send(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton); }
    void DragTo(int x, int y) { Send(QEvent::MouseMove, x, y, Qt::NoButton, Qt::LeftButton); }
    void HoverAt(int x, int y) { Send(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton); }

    // Qt creates events in the accepted state, so false means that the control ignored the key and
    // left it for a parent to handle.
    bool Key(int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(mSidebar.get(), &event);
        return event.isAccepted();
    }

    // Wheel notches towards the user (positive: scroll down).
    void Wheel(int notchesDown)
    {
        // Qt reports one wheel notch as 120 and counts scrolling up as positive, hence the minus
        // sign. The pixel delta is left null, so the angle is the only distance the control gets.
        QWheelEvent event(QPointF(100, 300), QPointF(100, 300), QPoint(), QPoint(0, -120 * notchesDown), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(mSidebar.get(), &event);
    }

    // Screen y of the middle of row i.
    int RowMiddle(size_t i) const { return int(mSidebar->Tops()[i] - mSidebar->Scroll() + 84 + 15); }

    // Declared before mSidebar so that, by reverse destruction order, the tools outlive the
    // control that refers to them.
    std::vector<std::unique_ptr<ToolBase>> mTools;
    std::unique_ptr<ToolSidebar> mSidebar;
};

} // namespace

// --- rows and scroll arithmetic ---------------------------------------------

TEST_F(SidebarTest, GroupedRowsAndTops)
{
    mSidebar->SetTools(ThreeGrouped(), nullptr, true, QString());
    const auto& items = mSidebar->Items();
    ASSERT_EQ(items.size(), 5u);
    const bool headers[] = {true, false, false, true, false};
    const char* titles[] = {"Cat A", "Alpha", "Beta", "Cat B", "Gamma"};
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].IsHeader, headers[i]) << i;
        EXPECT_EQ(items[i].Title, QString::fromLatin1(titles[i])) << i;
        EXPECT_EQ(items[i].Tool == nullptr, headers[i]) << i;
    }
    // Each top is the sum of the heights before it: 0, +30 header, +32 Alpha, +32 Beta, +30
    // header. Gamma starts at 124 and ends at 156, the content height.
    EXPECT_EQ(mSidebar->Tops(), (std::vector<qint64>{0, 30, 62, 94, 124}));
    EXPECT_EQ(mSidebar->ContentHeight(), 156);
}

TEST_F(SidebarTest, CategoriesDifferingInCaseShareOneHeader)
{
    mSidebar->SetTools({Add(QStringLiteral("One"), QStringLiteral("Text")), Add(QStringLiteral("Two"), QStringLiteral("TEXT"))},
                       nullptr, true, QString());
    // One header plus two tools. The header keeps the spelling of the first tool in the group,
    // "Text" rather than "TEXT".
    ASSERT_EQ(mSidebar->Items().size(), 3u);
    EXPECT_TRUE(mSidebar->Items()[0].IsHeader);
    EXPECT_EQ(mSidebar->Items()[0].Title, QStringLiteral("Text"));
}

TEST_F(SidebarTest, FlatListHasNoHeaders)
{
    mSidebar->SetTools(ThreeGrouped(), nullptr, false, QString());
    EXPECT_EQ(mSidebar->Tops(), (std::vector<qint64>{0, 32, 64}));
    for (const auto& item : mSidebar->Items())
        EXPECT_FALSE(item.IsHeader);
    EXPECT_EQ(mSidebar->ContentHeight(), 96);
}

TEST_F(SidebarTest, EmptyAndNullEntries)
{
    mSidebar->SetTools({}, nullptr, true, QStringLiteral("No tools match"));
    EXPECT_TRUE(mSidebar->Items().empty());
    EXPECT_EQ(mSidebar->ContentHeight(), 0);
    EXPECT_EQ(mSidebar->MaxScroll(), 0);
    // Without rows, a point inside the list area must still give -1, not index 0.
    EXPECT_EQ(mSidebar->ItemAt(100), -1);
    EXPECT_EQ(mSidebar->EmptyMessage(), QStringLiteral("No tools match"));
    EXPECT_TRUE(Key(Qt::Key_Down)); // consumed, nothing to mark
    EXPECT_EQ(mSidebar->SelectedIndex(), -1);

    // A null entry in the list is skipped rather than dereferenced.
    mSidebar->SetTools({nullptr, Add(QStringLiteral("Only"), QStringLiteral("Text")), nullptr}, nullptr, true, QString());
    // The remaining tool and its header; the null entries add neither a row nor a group.
    EXPECT_EQ(mSidebar->Items().size(), 2u);
}

TEST(SidebarGeometry, ScrollAndThumbExample)
{
    using namespace SidebarGeometry;
    // The maximum is content + 92 - height, with 92 being the 84 px band and the 8 px bottom
    // margin, and it never drops below 0. So 156 + 92 - 800 gives 0, and 1600 + 92 - 600 gives
    // 1092.
    EXPECT_EQ(MaxScroll(156, 800), 0);
    EXPECT_EQ(MaxScroll(1600, 600), 1092);
    EXPECT_EQ(TrackHeight(600), 508);
    // 50 - 92 would be negative. The track is held at 1 or more, so code dividing by it never
    // meets zero.
    EXPECT_EQ(TrackHeight(50), 1);
    EXPECT_EQ(PageStep(600), 450);

    // The first three numbers go in, the last two are expected. The free travel is track minus
    // thumb, 508 - 160 = 348, and the top is 84 plus the share of that travel scrolled so far. At
    // the maximum the top is 84 + 348 = 432 and the bottom 592, which is 8 px above the widget's
    // edge. The last row shows the order of the limits: the minimum of 32 applies first, then the
    // track length cuts it to 1.
    const struct { qint64 content, h, scroll, top, height; } cases[] = {
        {1600, 600, 546, 258, 160},  // 84 + (348 * 546) / 1092
        {1600, 600, 0, 84, 160},
        {1600, 600, 1092, 432, 160}, // the thumb's bottom meets the track's end
        {156, 800, 0, 84, 708},      // nothing to scroll: the thumb fills the track
        {100000, 600, 0, 84, 32},    // long content: the minimum height
        {0, 600, 0, 84, 508},
        {1600, 60, 0, 84, 1},        // track of 1 caps the thumb
    };
    for (const auto& c : cases) {
        // Starts from impossible values, so an output that is left unwritten fails the check.
        qint64 top = -1;
        qint64 height = -1;
        ThumbMetrics(c.content, c.h, c.scroll, top, height);
        EXPECT_EQ(top, c.top) << c.content << " " << c.h << " " << c.scroll;
        EXPECT_EQ(height, c.height) << c.content << " " << c.h << " " << c.scroll;
    }
}

TEST_F(SidebarTest, ControlScrollMetrics)
{
    mSidebar->resize(232, 600);
    mSidebar->SetTools(Many(50), nullptr, false, QString());
    EXPECT_EQ(mSidebar->ContentHeight(), 1600);
    EXPECT_EQ(mSidebar->MaxScroll(), 1092);
    EXPECT_EQ(mSidebar->TrackHeight(), 508);
    qint64 top = 0;
    qint64 height = 0;
    // The control must give the same numbers as the free functions in the geometry test for
    // content 1600 and height 600.
    mSidebar->ThumbMetrics(top, height);
    EXPECT_EQ(top, 84);
    EXPECT_EQ(height, 160);
}

TEST_F(SidebarTest, ItemAtFollowsScrollAndIgnoresBand)
{
    mSidebar->resize(232, 600);
    mSidebar->SetTools(Many(50), nullptr, false, QString());
    // Row 0 covers y 84 to 115 at scroll 0, so these four checks sit on both sides of its two
    // edges.
    EXPECT_EQ(mSidebar->ItemAt(83), -1);
    EXPECT_EQ(mSidebar->ItemAt(84), 0);
    EXPECT_EQ(mSidebar->ItemAt(115), 0);
    EXPECT_EQ(mSidebar->ItemAt(116), 1);
    EXPECT_EQ(mSidebar->ItemAt(84 + 1600), -1); // below the last row
    Wheel(2); // 2 notches of 3 lines of 12 px
    const qint64 scroll = mSidebar->Scroll();
    ASSERT_EQ(scroll, 2 * QApplication::wheelScrollLines() * 12);
    // Inside the top band, the row scrolled under it is still found.
    EXPECT_EQ(mSidebar->ItemAt(40), (40 - 84 + scroll) / 32);
    // This point lies 1 px above the first row, at content position -1. Integer division in C++
    // rounds towards zero, so -1 / 32 would give row 0; negative positions have to be caught
    // before any division. With 3 wheel lines the scroll is 72, and the edge lies between y 11 and
    // y 12.
    EXPECT_EQ(mSidebar->ItemAt(84 - scroll - 1), -1);
    EXPECT_EQ(mSidebar->ItemAt(84 - scroll), 0);
}

// --- wheel and scroll bar ----------------------------------------------------

TEST_F(SidebarTest, WheelScrollsAndClamps)
{
    mSidebar->resize(232, 600);
    mSidebar->SetTools(Many(50), nullptr, false, QString());
    const qint64 step = QApplication::wheelScrollLines() * 12; // 36 with the usual 3 lines
    Wheel(1);
    EXPECT_EQ(mSidebar->Scroll(), step);
    // Five notches up from one notch down would land at -4 steps; the scroll stops at 0 instead.
    Wheel(-5);
    EXPECT_EQ(mSidebar->Scroll(), 0);
    Wheel(100);
    EXPECT_EQ(mSidebar->Scroll(), 1092);
    Wheel(1);
    EXPECT_EQ(mSidebar->Scroll(), 1092);

    // Nothing to scroll: the wheel changes nothing.
    mSidebar->resize(232, 800);
    // The scroll still stands at 1092 from the long list. The new content of 156 px fits into 800,
    // so SetTools has to bring the old offset down to 0.
    mSidebar->SetTools(ThreeGrouped(), nullptr, true, QString());
    EXPECT_EQ(mSidebar->Scroll(), 0);
    Wheel(3);
    EXPECT_EQ(mSidebar->Scroll(), 0);
}

TEST_F(SidebarTest, TrackPressesPageTheList)
{
    mSidebar->resize(232, 600);
    mSidebar->SetTools(Many(50), nullptr, false, QString());
    QSignalSpy chosen(mSidebar.get(), &ToolSidebar::ToolChosen);
    // x 227 lies in the strip on the right that belongs to the scroll bar while the list can
    // scroll.
    const int x = 232 - 5;
    Press(x, 500); // below the thumb (84..244)
    Release(x, 500);
    EXPECT_EQ(mSidebar->Scroll(), 450);
    qint64 top = 0;
    qint64 height = 0;
    mSidebar->ThumbMetrics(top, height);
    // At scroll 450 the thumb's top is 84 + 348 * 450 / 1092 = 227, so this press at 226 is just
    // above it and pages back by the same 450.
    Press(x, int(top) - 1); // above the thumb
    Release(x, int(top) - 1);
    EXPECT_EQ(mSidebar->Scroll(), 0);
    Press(x, 90); // on the thumb: a drag starts, nothing scrolls
    EXPECT_TRUE(mSidebar->IsDraggingThumb());
    Release(x, 90);
    EXPECT_FALSE(mSidebar->IsDraggingThumb());
    // The presses go to 450, 900 and then 1350, which is cut to 1092. By the fourth press the
    // thumb covers 432 to 592, so y 590 hits the thumb itself and starts a drag without scrolling.
    for (int i = 0; i < 4; ++i) {
        Press(x, 590);
        Release(x, 590);
    }
    EXPECT_EQ(mSidebar->Scroll(), 1092);
    // Presses in the scroll zone never choose a row.
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(mSidebar->SelectedIndex(), -1);
}

TEST_F(SidebarTest, ThumbDragFollowsPointer)
{
    mSidebar->resize(232, 600);
    mSidebar->SetTools(Many(50), nullptr, false, QString());
    const int x = 232 - 6;
    // The control has to remember the 16 px between the pointer and the thumb's top. Without that
    // offset the thumb would jump to the pointer on the first move.
    Press(x, 100); // thumb 84..244, offset 16
    ASSERT_TRUE(mSidebar->IsDraggingThumb());
    // The pointer at 274 less the offset 16 puts the thumb's top at 258, which is 174 px into its
    // travel. 174 * 1092 / 348 gives scroll 546.
    DragTo(x, 16 + 84 + 174); // 174 of a 348 px range: half way
    EXPECT_EQ(mSidebar->Scroll(), 546);
    qint64 top = 0;
    qint64 height = 0;
    mSidebar->ThumbMetrics(top, height);
    EXPECT_EQ(top, 258);
    // Pointer positions far outside the widget keep the drag going and pin the scroll to its
    // nearer end. The release out there must still end the drag.
    DragTo(x, -500);
    EXPECT_EQ(mSidebar->Scroll(), 0);
    DragTo(x, 5000);
    EXPECT_EQ(mSidebar->Scroll(), 1092);
    Release(x, 5000);
    EXPECT_FALSE(mSidebar->IsDraggingThumb());
    // Moving after the release only hovers.
    HoverAt(x, 100);
    EXPECT_EQ(mSidebar->Scroll(), 1092);
}

TEST_F(SidebarTest, ShortListLetsScrollZoneChooseRows)
{
    mSidebar->SetTools(ThreeGrouped(), nullptr, true, QString()); // H 800, content 156
    EXPECT_EQ(mSidebar->MaxScroll(), 0);
    QSignalSpy chosen(mSidebar.get(), &ToolSidebar::ToolChosen);
    // x 230 would belong to the scroll bar in a long list. With nothing to scroll, the strip acts
    // as part of the row. Choosing happens on the press, so no release is sent.
    Press(232 - 2, RowMiddle(1));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(mSidebar->SelectedIndex(), 1);
    EXPECT_FALSE(mSidebar->IsDraggingThumb());
}

TEST_F(SidebarTest, GrowingTallerClampsScroll)
{
    mSidebar->resize(232, 600);
    mSidebar->SetTools(Many(50), nullptr, false, QString());
    Wheel(100);
    ASSERT_EQ(mSidebar->Scroll(), 1092);
    mSidebar->resize(232, 1000);
    // Qt holds back resize events for a widget that isn't visible, so resize() alone changes the
    // size without reaching the control's handler. Sending the event by hand lets it clamp the
    // scroll from 1092 to 692.
    QResizeEvent resize(QSize(232, 1000), QSize(232, 600));
    QApplication::sendEvent(mSidebar.get(), &resize);
    EXPECT_EQ(mSidebar->Scroll(), mSidebar->MaxScroll());
    EXPECT_EQ(mSidebar->MaxScroll(), 1600 + 92 - 1000);
}

// --- pointer -----------------------------------------------------------------

TEST_F(SidebarTest, PressesChooseRowsAndToggleHearts)
{
    const auto tools = ThreeGrouped();
    mSidebar->SetTools(tools, nullptr, true, QString());
    QSignalSpy chosen(mSidebar.get(), &ToolSidebar::ToolChosen);
    QSignalSpy toggled(mSidebar.get(), &ToolSidebar::FavoriteToggled);

    Press(100, RowMiddle(0)); // header
    EXPECT_EQ(chosen.count(), 0);
    Press(100, 60); // inside the band, above the list: c < 0
    EXPECT_EQ(chosen.count(), 0);

    // Row 2 is tools[1], because row indices count the header above while the tool list does not.
    Press(100, RowMiddle(2));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<ITool*>(), tools[1]);
    EXPECT_EQ(mSidebar->SelectedIndex(), 2);
    EXPECT_EQ(mSidebar->SelectedName(), QStringLiteral("Beta"));

    // The marked row again raises the event again.
    Press(100, RowMiddle(2));
    EXPECT_EQ(chosen.count(), 2);

    // Heart zone W-36 <= x < W-14: toggles without choosing, heart shown or not.
    for (int x : {232 - 36, 232 - 15}) {
        Press(x, RowMiddle(4));
        EXPECT_EQ(toggled.last().at(0).value<ITool*>(), tools[2]);
    }
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_EQ(chosen.count(), 2);
    EXPECT_EQ(mSidebar->SelectedIndex(), 2);
    Press(232 - 37, RowMiddle(4)); // just left of the zone chooses
    EXPECT_EQ(chosen.count(), 3);
    Press(232 - 14, RowMiddle(1)); // right of it too, when there is nothing to scroll
    EXPECT_EQ(chosen.count(), 4);
    EXPECT_EQ(toggled.count(), 2);
    // The control never changes the favourites itself.
    EXPECT_FALSE(Favorites::IsFavorite(QStringLiteral("Gamma")));

    // Row 4 has its middle at 84 + 124 + 15 = 223 and the content ends at 240, so y 423 hits no
    // row.
    Press(100, RowMiddle(4) + 200); // below the last row
    EXPECT_EQ(chosen.count(), 4);
}

TEST_F(SidebarTest, RightButtonDoesNotChoose)
{
    mSidebar->SetTools(ThreeGrouped(), nullptr, true, QString());
    QSignalSpy chosen(mSidebar.get(), &ToolSidebar::ToolChosen);
    // A right press must leave the selection alone, as the context menu can be opened on a row
    // without choosing it.
    Send(QEvent::MouseButtonPress, 100, RowMiddle(1), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(mSidebar->SelectedIndex(), -1);
}

TEST_F(SidebarTest, HoverTracksToolRowsOnly)
{
    mSidebar->SetTools(ThreeGrouped(), nullptr, true, QString());
    HoverAt(100, RowMiddle(1));
    EXPECT_EQ(mSidebar->HoverIndex(), 1);
    HoverAt(100, RowMiddle(3)); // header
    EXPECT_EQ(mSidebar->HoverIndex(), -1);
    HoverAt(100, RowMiddle(4));
    EXPECT_EQ(mSidebar->HoverIndex(), 4);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(mSidebar.get(), &leave);
    EXPECT_EQ(mSidebar->HoverIndex(), -1);
    HoverAt(100, RowMiddle(2));
    ASSERT_EQ(mSidebar->HoverIndex(), 2);
    // The hover index refers to the old rows. SetTools clears it, and it stays -1 until the next
    // mouse move, even though the pointer has not moved.
    mSidebar->SetTools(ThreeGrouped(), nullptr, true, QString());
    EXPECT_EQ(mSidebar->HoverIndex(), -1);
}

// --- keyboard ----------------------------------------------------------------

TEST_F(SidebarTest, ArrowKeysSkipHeadersWithoutWrapping)
{
    const auto tools = ThreeGrouped(); // rows: A, Alpha, Beta, B, Gamma
    mSidebar->SetTools(tools, tools[0], true, QString());
    ASSERT_EQ(mSidebar->SelectedIndex(), 1);
    QSignalSpy chosen(mSidebar.get(), &ToolSidebar::ToolChosen);

    EXPECT_TRUE(Key(Qt::Key_Up)); // reaches the header, then -1: nothing
    EXPECT_EQ(mSidebar->SelectedIndex(), 1);
    EXPECT_EQ(chosen.count(), 0);

    EXPECT_TRUE(Key(Qt::Key_Down));
    EXPECT_EQ(mSidebar->SelectedIndex(), 2);
    EXPECT_TRUE(Key(Qt::Key_Down)); // skips the header of B
    EXPECT_EQ(mSidebar->SelectedIndex(), 4);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).value<ITool*>(), tools[2]);

    EXPECT_TRUE(Key(Qt::Key_Down)); // last row: no wrap
    EXPECT_EQ(mSidebar->SelectedIndex(), 4);
    EXPECT_EQ(chosen.count(), 2);

    // Up from Gamma passes the header at row 3 and lands on Beta. This is the third choice, so the
    // count of 3 at the end shows that Return and A added none.
    EXPECT_TRUE(Key(Qt::Key_Up));
    EXPECT_EQ(mSidebar->SelectedIndex(), 2);

    EXPECT_FALSE(Key(Qt::Key_Return));
    EXPECT_FALSE(Key(Qt::Key_A));
    EXPECT_EQ(chosen.count(), 3);
}

TEST_F(SidebarTest, ArrowKeysWithNothingMarked)
{
    const auto tools = ThreeGrouped();
    mSidebar->SetTools(tools, nullptr, true, QString());
    QSignalSpy chosen(mSidebar.get(), &ToolSidebar::ToolChosen);
    // With index -1, Up has no row above it, yet the key is consumed. Down starts at row 0, finds
    // a header and moves on to row 1.
    EXPECT_TRUE(Key(Qt::Key_Up));
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_TRUE(Key(Qt::Key_Down));
    EXPECT_EQ(mSidebar->SelectedIndex(), 1);
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(SidebarTest, ArrowKeysScrollTheMarkedRowIntoView)
{
    mSidebar->resize(232, 600);
    const auto tools = Many(50);
    mSidebar->SetTools(tools, tools[14], false, QString()); // top 448, visible
    EXPECT_EQ(mSidebar->Scroll(), 0);
    // The visibility test uses the full widget height, not the 592 px where the thumb's track
    // ends. The 8 px margin is added only once a scroll is needed.
    Key(Qt::Key_Down); // row 15: bottom 84 + 480 + 32 = 596, inside the last 8 px: visible
    EXPECT_EQ(mSidebar->Scroll(), 0);
    Key(Qt::Key_Down); // row 16: bottom 628 > 600 -> bottom put 8 px above the edge
    // That is 36. The row's bottom then appears at 628 - 36 = 592.
    EXPECT_EQ(mSidebar->Scroll(), 512 + 84 + 32 + 8 - 600);

    // Scrolled past a row above: Up brings it back with 30 px above it.
    Wheel(10);
    const qint64 before = mSidebar->Scroll();
    // Row 3 spans content 96 to 128, so a scroll beyond 128 means that it is completely hidden
    // above the list before the next step.
    ASSERT_GT(before, 96 + 32);
    mSidebar->SetTools(tools, tools[3], false, QString());
    // A newly marked tool is scrolled into view by SetTools itself.
    EXPECT_EQ(mSidebar->Scroll(), 96 - 30);
    // Moves row 2 out of view again: with 3 wheel lines the scroll goes from 66 to 246, well past
    // its bottom at 96.
    Wheel(5);
    Key(Qt::Key_Up); // row 2: top 64
    EXPECT_EQ(mSidebar->Scroll(), 64 - 30);
}

// --- SetTools and selection --------------------------------------------------

TEST_F(SidebarTest, MarkedToolOutsideTheList)
{
    const auto tools = ThreeGrouped();
    ITool* other = Add(QStringLiteral("Elsewhere"), QStringLiteral("Cat C"));
    // The tool's name is kept although no row matches. The arrow keys then act as if nothing were
    // marked, so Down picks the first tool row.
    mSidebar->SetTools(tools, other, true, QString());
    EXPECT_EQ(mSidebar->SelectedIndex(), -1);
    EXPECT_EQ(mSidebar->SelectedName(), QStringLiteral("Elsewhere"));
    Key(Qt::Key_Up);
    EXPECT_EQ(mSidebar->SelectedIndex(), -1);
    Key(Qt::Key_Down);
    EXPECT_EQ(mSidebar->SelectedIndex(), 1);
}

TEST_F(SidebarTest, MarkingMatchesNameIgnoringCase)
{
    const auto tools = ThreeGrouped();
    ITool* twin = Add(QStringLiteral("BETA"), QStringLiteral("Cat Z"));
    // The twin is a different object that is not in the list. It still marks Beta at row 2, so the
    // marked tool is matched by name and not by pointer.
    mSidebar->SetTools(tools, twin, true, QString());
    EXPECT_EQ(mSidebar->SelectedIndex(), 2);
}

TEST_F(SidebarTest, SameMarkedToolKeepsScroll)
{
    mSidebar->resize(232, 600);
    const auto tools = Many(50);
    mSidebar->SetTools(tools, tools[0], false, QString());
    Wheel(5);
    const qint64 scroll = mSidebar->Scroll();
    ASSERT_GT(scroll, 0);
    // Only a change of the marked tool scrolls the list. Rebuilding it with the same mark must not
    // pull the user back to that row.
    mSidebar->SetTools(tools, tools[0], false, QString());
    EXPECT_EQ(mSidebar->Scroll(), scroll); // row 0 is off screen, yet no jump

    // A shorter list only clamps.
    Wheel(100);
    std::vector<ITool*> shorter(tools.begin(), tools.begin() + 30); // content 960: max 452
    mSidebar->SetTools(shorter, tools[0], false, QString());
    EXPECT_EQ(mSidebar->Scroll(), 452);

    // A different marked tool that is listed is brought into view.
    mSidebar->SetTools(shorter, tools[1], false, QString());
    // Row 1 has its top at 32, and 30 px are kept free above it, which leaves 2.
    EXPECT_EQ(mSidebar->Scroll(), 2);
}

// --- context menu ------------------------------------------------------------

TEST_F(SidebarTest, ContextMenuWordsAndReportsTheToggle)
{
    const auto tools = ThreeGrouped();
    // Favourites are set directly, as the control only reads them. The menu wording below depends
    // on this state.
    Favorites::SetFavorite(QStringLiteral("Beta"), true);
    mSidebar->SetTools(tools, tools[0], true, QString());
    HoverAt(100, RowMiddle(4));
    QSignalSpy toggled(mSidebar.get(), &ToolSidebar::FavoriteToggled);

    QMenu header;
    EXPECT_FALSE(mSidebar->ConstructContextualMenu(&header, 100, RowMiddle(0)));
    EXPECT_TRUE(header.actions().isEmpty());
    QMenu outside;
    EXPECT_FALSE(mSidebar->ConstructContextualMenu(&outside, 100, 700));

    QMenu favourite;
    ASSERT_TRUE(mSidebar->ConstructContextualMenu(&favourite, 100, RowMiddle(2)));
    ASSERT_EQ(favourite.actions().size(), 1);
    EXPECT_EQ(favourite.actions()[0]->text(), QStringLiteral("Remove from Favorites"));

    QMenu plain;
    ASSERT_TRUE(mSidebar->ConstructContextualMenu(&plain, 100, RowMiddle(4)));
    ASSERT_EQ(plain.actions().size(), 1);
    EXPECT_EQ(plain.actions()[0]->text(), QStringLiteral("Add to Favorites"));
    // Neither the selection nor the hover moved.
    EXPECT_EQ(mSidebar->SelectedIndex(), 1);
    EXPECT_EQ(mSidebar->HoverIndex(), 4);

    // The control has to remember the row for which it last built a menu. Gamma's menu was built
    // after Beta's, so the toggle is reported for Gamma. The hand-made action further down carries
    // only a tag and still succeeds, so the tool cannot come from the action.
    EXPECT_TRUE(mSidebar->ContextualMenuItemSelected(plain.actions()[0]));
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled.at(0).at(0).value<ITool*>(), tools[2]);
    EXPECT_TRUE(Favorites::IsFavorite(QStringLiteral("Beta")));
    EXPECT_FALSE(Favorites::IsFavorite(QStringLiteral("Gamma")));

    QAction foreign(QStringLiteral("Other"));
    foreign.setData(QStringLiteral("other"));
    EXPECT_FALSE(mSidebar->ContextualMenuItemSelected(&foreign));
    foreign.setData(QStringLiteral("FAVORITE")); // the tag compares ignoring case
    EXPECT_TRUE(mSidebar->ContextualMenuItemSelected(&foreign));
    EXPECT_EQ(toggled.count(), 2);
}

TEST_F(SidebarTest, ContextMenuItemBeforeAnyMenuDoesNothing)
{
    mSidebar->SetTools(ThreeGrouped(), nullptr, true, QString());
    QSignalSpy toggled(mSidebar.get(), &ToolSidebar::FavoriteToggled);
    QAction item(QStringLiteral("Add to Favorites"));
    item.setData(QStringLiteral("favorite"));
    // The tag is the right one, but no menu has been built, so there is no tool to report.
    EXPECT_FALSE(mSidebar->ContextualMenuItemSelected(&item));
    EXPECT_EQ(toggled.count(), 0);
}

// --- painting ----------------------------------------------------------------

namespace {

// QRect's right() and bottom() are the last pixels inside the rectangle, hence the `<=`. The match
// is exact, so blended edge pixels do not count and the shape needs at least one pixel of pure
// colour. The area must lie within the image.
bool HasPixelOf(const QImage& image, const QRect& area, QRgb colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) == colour)
                return true;
        }
    }
    return false;
}

// The opposite check: one pixel that differs from the background is enough, whatever its colour.
// It suits text, whose smoothed edges make exact colours unreliable.
bool HasInkOn(const QImage& image, const QRect& area, QRgb background)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != background)
                return true;
        }
    }
    return false;
}

QImage Grab(QWidget& widget)
{
    // grab() paints the widget without showing it. The conversion to RGB32 gives opaque pixels
    // that can be compared directly with qRgb values.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(SidebarTest, PaintMarksSelectionAndHover)
{
    const auto tools = ThreeGrouped();
    mSidebar->SetTools(tools, tools[1], true, QString());
    HoverAt(100, RowMiddle(4));
    const QImage image = Grab(*mSidebar);
    // The pixel coordinates below hold only if one image pixel equals one widget pixel; on a
    // scaled display the image would be larger and this check stops the test.
    ASSERT_EQ(image.size(), QSize(232, 800));

    // Left of the badge, inside the row's rounded fill.
    const auto fillAt = [&](size_t row) { return image.pixel(12, RowMiddle(row) + 1); };
    EXPECT_EQ(fillAt(2), kSelection);
    EXPECT_EQ(fillAt(4), kHover);
    EXPECT_EQ(fillAt(1), kBackground);
    EXPECT_NE(fillAt(2), fillAt(1));
    EXPECT_NE(fillAt(4), fillAt(1));

    // Border line on the right edge, below the band as well.
    EXPECT_EQ(image.pixel(231, 10), qRgb(215, 215, 220));
    EXPECT_EQ(image.pixel(231, 500), qRgb(215, 215, 220));
    // Badges are drawn in the category colour (grey for unknown categories).
    EXPECT_TRUE(HasPixelOf(image, QRect(16, RowMiddle(1) - 10, 22, 22), qRgb(142, 142, 147)));
    // Header text is drawn in the muted colour somewhere on its row.
    EXPECT_TRUE(HasInkOn(image, QRect(18, int(84 + 4), 100, 22), kBackground));
    // Nothing to scroll: no thumb.
    EXPECT_FALSE(HasInkOn(image, QRect(232 - 9, 84, 6, 700), kBackground));
}

TEST_F(SidebarTest, PaintHeartsForFavouritesAndHover)
{
    const auto tools = ThreeGrouped();
    Favorites::SetFavorite(QStringLiteral("Alpha"), true);
    Favorites::SetFavorite(QStringLiteral("Beta"), true);
    mSidebar->SetTools(tools, tools[1], true, QString()); // Beta marked
    const QImage plain = Grab(*mSidebar);
    // The zone covers x 196 to 213 and 24 rows of pixels. It stays inside the 32 px tool row, so
    // fills of neighbouring rows do not leak into the check.
    const auto heartZone = [&](size_t row) { return QRect(232 - 36, RowMiddle(row) - 13, 18, 24); };
    // Favourite, unselected: red heart; favourite, selected: white heart.
    EXPECT_TRUE(HasPixelOf(plain, heartZone(1), qRgb(255, 69, 58)));
    EXPECT_FALSE(HasPixelOf(plain, heartZone(2), qRgb(255, 69, 58)));
    EXPECT_TRUE(HasPixelOf(plain, heartZone(2), qRgb(255, 255, 255)));
    // Not a favourite, not hovered: nothing in the zone.
    EXPECT_FALSE(HasInkOn(plain, heartZone(4), kBackground));

    HoverAt(100, RowMiddle(4));
    const QImage hovered = Grab(*mSidebar);
    // The row's fill is now the hover colour, so ink is measured against that instead of the plain
    // background. The heart of a tool that is not a favourite shows up here, but not in red.
    EXPECT_TRUE(HasInkOn(hovered, heartZone(4), kHover));
    EXPECT_FALSE(HasPixelOf(hovered, heartZone(4), qRgb(255, 69, 58)));
}

TEST_F(SidebarTest, PaintThumbAndBand)
{
    mSidebar->resize(232, 600);
    mSidebar->SetTools(Many(50), nullptr, false, QString());
    Wheel(1); // rows now run under the band
    const QImage atRest = Grab(*mSidebar);
    const QRgb thumbRest = qRgb(168, 168, 176);
    // With 3 wheel lines the scroll is 36, which puts the thumb at 95 to 255. y 164 is well inside
    // it and y 590 well below.
    EXPECT_EQ(atRest.pixel(232 - 6, 84 + 80), thumbRest);
    EXPECT_EQ(atRest.pixel(232 - 6, 590), kBackground); // no track below the thumb
    // The band stays clear of rows although one is scrolled beneath it.
    EXPECT_FALSE(HasInkOn(atRest, QRect(0, 0, 231, 80), kBackground));

    Press(232 - 6, 100);
    const QImage dragged = Grab(*mSidebar);
    EXPECT_EQ(dragged.pixel(232 - 6, 84 + 80), qRgb(110, 110, 118));
    Release(232 - 6, 100);
    EXPECT_EQ(Grab(*mSidebar).pixel(232 - 6, 84 + 80), thumbRest);
}

TEST_F(SidebarTest, PaintEmptyMessageLines)
{
    // The `|` characters split the message into lines, 18 px apart.
    mSidebar->SetTools({}, nullptr, false, QStringLiteral("No favorites yet.|Click the heart on a tool|to add it here."));
    const QImage image = Grab(*mSidebar);
    // Three lines at baselines 106, 124 and 142, starting at x 18.
    for (int baseline : {106, 124, 142})
        EXPECT_TRUE(HasInkOn(image, QRect(18, baseline - 10, 150, 10), kBackground)) << baseline;
    EXPECT_FALSE(HasInkOn(image, QRect(0, 0, 231, 80), kBackground));
    EXPECT_FALSE(HasInkOn(image, QRect(0, 150, 231, 600), kBackground));
    EXPECT_FALSE(HasInkOn(image, QRect(0, 80, 16, 80), kBackground));

    // An empty message draws nothing at all.
    mSidebar->SetTools({}, nullptr, false, QString());
    EXPECT_FALSE(HasInkOn(Grab(*mSidebar), QRect(0, 0, 231, 800), kBackground));
}

TEST_F(SidebarTest, PaintFollowsDarkAppearance)
{
    const auto tools = ThreeGrouped();
    mSidebar->SetTools(tools, tools[0], true, QString());
    const QImage light = Grab(*mSidebar);
    Appearance::ForceAppearance(2);
    // Only the appearance changes between the two images, without a new SetTools call, so the
    // colours must be looked up at each paint and not stored when the rows are built. y 700 lies
    // far below the last row and shows plain background.
    const QImage dark = Grab(*mSidebar);
    EXPECT_EQ(light.pixel(100, 700), kBackground);
    EXPECT_EQ(dark.pixel(100, 700), qRgb(34, 34, 36));
    EXPECT_EQ(dark.pixel(231, 700), qRgb(62, 62, 66));
    // The selection fill is the same in both.
    EXPECT_EQ(dark.pixel(12, RowMiddle(1) + 1), kSelection);
}
