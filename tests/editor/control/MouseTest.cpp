// Mouse selection: clicks, Shift+clicks, double and triple clicks, the
// gutter, drags with their dead zone, and the release.
#include "EditingFixture.h"
#include <QStyleHints>

using namespace SyntaxArea;

namespace {

// A point inside the text line at the left edge of the character at offset. Half a text height is
// taken off y so that the point falls within the line and not on its border, and x is rounded to
// the nearest pixel rather than cut.
QPoint PointAt(Editor& e, qint64 offset)
{
    double x = 0, y = 0;
    e.XYAtCharPos(offset, x, y);
    return QPoint(int(std::lround(x)), int(y - e.TextHeight() / 2));
}

// Calls the handlers directly, with press and release at the same point. The clock does not move
// in between, so two calls at one offset count as a double click and three as a triple click.
void Click(Editor& e, qint64 offset, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPoint p = PointAt(e, offset);
    e.Event_MouseDown(p.x(), p.y(), mods & Qt::ShiftModifier);
    e.Event_MouseUp(p.x(), p.y());
}

struct DoubleCase {
    const char* text;
    qint64 at;
    qint64 start;
    qint64 length;
};

class MouseDoubleClick : public ::testing::TestWithParam<DoubleCase> {};

TEST_P(MouseDoubleClick, Selects)
{
    const DoubleCase& c = GetParam();
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor(QString::fromUtf8(c.text));
    Click(*e, c.at);
    Click(*e, c.at);
    EXPECT_EQ(e->SelectionStart(), c.start) << c.text << " @" << c.at;
    EXPECT_EQ(e->SelectionLength(), c.length) << c.text << " @" << c.at;
}

// Beside a parenthesis with a partner, the content between the two is selected without them. In
// "x(y(z)w)v" the one at 1 pairs with the one at 7, not with the inner one at 5, so the selection
// is 2 to 7, length 5.
const DoubleCase kDoubles[] = {
    {"hello world", 2, 0, 5},   // inside a word
    {"ab cd", 3, 3, 2},         // at the start of a word: that word only
    {"ab cd", 2, 0, 2},         // at the end of a word
    {"a   b", 2, 1, 3},         // a run of spaces
    {"a+=b", 2, 1, 2},          // a run of punctuation
    {"(abc)", 0, 1, 3},         // before the opening parenthesis
    {"(abc)", 4, 1, 3},         // before the closing parenthesis
    {"x(y(z)w)v", 1, 2, 5},
    {"(abc", 0, 0, 1},          // no partner: just the bracket
    {"abc)", 3, 3, 1},
    {"abc def", 7, 4, 3},       // at the end of the text
};
// The texts hold spaces and brackets, which test names may not contain, so the rows are named by
// index.
INSTANTIATE_TEST_SUITE_P(Table, MouseDoubleClick, ::testing::ValuesIn(kDoubles),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

} // namespace

TEST(MouseClicks, PressPlacesTheCaret)
{
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor(QStringLiteral("hello world"));
    const QPoint p = PointAt(*e, 4);
    // Goes through the viewport as real Qt mouse events, so it also covers the path from the
    // widget to the handlers that Click calls directly.
    QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(e->CaretPos(), 4);
    EXPECT_EQ(e->SelectionLength(), 0);
    EXPECT_EQ(e->CurrentEventID, 0);
}

TEST(MouseClicks, ShiftPressExtendsFromTheCaret)
{
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor(QStringLiteral("hello world"));
    Click(*e, 5);
    clock.now += 100;
    Click(*e, 8, Qt::ShiftModifier);
    EXPECT_EQ(e->SelectionStart(), 5);
    EXPECT_EQ(e->SelectionLength(), 3);
    EXPECT_EQ(e->CaretPos(), 5);
    clock.now += 100;
    // The range is measured from the caret, which stayed at 5, and not from the far end at 8: 1 to
    // 5 gives length 4.
    Click(*e, 1, Qt::ShiftModifier);
    EXPECT_EQ(e->SelectionStart(), 1);
    EXPECT_EQ(e->SelectionLength(), 4);
}

TEST(MouseClicks, TripleClickSelectsTheLine)
{
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor(QStringLiteral("first line\rsecond line\rthird"));
    Click(*e, 14);
    Click(*e, 14);
    Click(*e, 14);
    EXPECT_EQ(e->SelectionStart(), 11);
    // The line starts at 11, after "first line" and its CR. Its own CR is left out, so the length
    // is 11 and not 12.
    EXPECT_EQ(e->SelectionLength(), 11);
}

TEST(MouseClicks, SlowOrDistantSecondClickIsNoDoubleClick)
{
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor(QStringLiteral("hello world"));
    Click(*e, 2);
    // One tick past the interval, so time alone keeps the next click at the same spot from
    // counting as a double click.
    clock.now += Editor::GetDoubleClickTimeTicks() + 1;
    Click(*e, 2);
    EXPECT_EQ(e->SelectionLength(), 0);
    const QPoint p = PointAt(*e, 2);
    e->Event_MouseDown(p.x(), p.y(), false);
    e->Event_MouseUp(p.x(), p.y());
    // The clock has not moved since the last press, so only the 5 pixels of distance can make this
    // a fresh single click, which clears any selection.
    e->Event_MouseDown(p.x() + 5, p.y(), false);
    e->Event_MouseUp(p.x() + 5, p.y());
    EXPECT_EQ(e->SelectionLength(), 0);
}

TEST(MouseClicks, DoubleClickIntervalFromStyleHints)
{
    const qint64 ticks = Editor::GetDoubleClickTimeTicks();
    const int ms = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // The interval is turned into ticks of a sixtieth of a second, with the fraction dropped: 500
    // ms gives 30. An interval under one tick, such as 10 ms, falls back to 20.
    EXPECT_EQ(ticks, ms * 60 / 1000 < 1 ? 20 : qint64(double(ms) / 1000.0 * 60.0));
}

TEST(MouseGutter, PressSelectsLineAndReports)
{
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor(QStringLiteral("one\rtwo\rthree"));
    // The presses below use x = 2, which is over the gutter only if it is wider than that; without
    // this the later checks would mean nothing.
    ASSERT_GT(e->LineNumberOffset(), 4);
    qint64 clicked = -1;
    int ups = 0;
    e->OnGutterClicked = [&](qint64 line, qint64, qint64) { clicked = line; };
    e->OnMouseUp = [&](qint64, qint64) { ++ups; };
    const QPoint p = PointAt(*e, 5);
    e->Event_MouseDown(2, p.y(), false);
    e->Event_MouseUp(2, p.y());
    // Gutter lines count from 0. Offset 5 lies in "two", the line with index 1, which starts at 4
    // and is selected without its break.
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(e->SelectionStart(), 4);
    EXPECT_EQ(e->SelectionLength(), 3);
    EXPECT_EQ(ups, 0); // a release over the gutter raises no MouseUp
}

TEST(MouseDrag, DeadZoneThenSelection)
{
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor(QStringLiteral("hello world, hello"));
    const QPoint a = PointAt(*e, 1);
    const QPoint b = PointAt(*e, 6);
    e->Event_MouseDown(a.x(), a.y(), false);
    // Three pixels each way is still within the dead zone, so a slightly unsteady click does not
    // start a selection.
    e->Event_MouseDrag(a.x() + 3, a.y() + 3);
    EXPECT_EQ(e->SelectionLength(), 0);
    EXPECT_FALSE(e->Dragging);
    // Once the drag has left the dead zone, the selection runs from the press and not from where
    // the zone ended: 1 to 6, length 5, with the caret fixed at 1.
    e->Event_MouseDrag(b.x(), b.y());
    EXPECT_TRUE(e->Dragging);
    EXPECT_EQ(e->SelectionStart(), 1);
    EXPECT_EQ(e->SelectionLength(), 5);
    EXPECT_EQ(e->CaretPos(), 1);
    e->Event_MouseUp(b.x(), b.y());
    EXPECT_FALSE(e->Dragging);
}

TEST(MouseDrag, PressInsideSelectionArmsTextDragAndReleasePlacesCaret)
{
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor(QStringLiteral("hello world"));
    e->ChangeSelection(0, 5);
    const QPoint p = PointAt(*e, 5); // the end counts as inside
    // The press must keep the selection, since a text drag may follow. With no drag before the
    // release, it counts as a click after all, and the caret goes to the release point 3 rather
    // than the press point 5.
    e->Event_MouseDown(p.x(), p.y(), false);
    EXPECT_TRUE(e->DragTextOnDrag);
    EXPECT_EQ(e->SelectionLength(), 5);
    const QPoint q = PointAt(*e, 3);
    e->Event_MouseUp(q.x(), q.y());
    EXPECT_FALSE(e->DragTextOnDrag);
    EXPECT_EQ(e->CaretPos(), 3);
    EXPECT_EQ(e->SelectionLength(), 0);
}

TEST(MouseDrag, HostHandledPressStillDeliversRelease)
{
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor(QStringLiteral("hello"));
    int ups = 0;
    // True means the host has dealt with the press, so the caret stays at 0. The release is still
    // reported, so a host that began something on the press learns when it ends.
    e->OnMouseDown = [](qint64, qint64) { return true; };
    e->OnMouseUp = [&](qint64, qint64) { ++ups; };
    const QPoint p = PointAt(*e, 3);
    QTest::mouseClick(e->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_EQ(e->CaretPos(), 0);
    EXPECT_EQ(ups, 1);
}

TEST(MouseMove, WordUnderMouse)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("call(foo=bar)"));
    QString word;
    int moves = 0;
    e->OnWordUnderMouse = [&](const QString& w) { word = w; };
    e->OnMouseMove = [&](qint64, qint64) { ++moves; };
    // Offset 6 is inside foo, which ends at the parenthesis on one side and the equals sign on the
    // other. One move reports both the word and the position.
    const QPoint p = PointAt(*e, 6);
    e->Event_MouseMove(p.x(), p.y());
    EXPECT_EQ(word, QStringLiteral("foo"));
    EXPECT_EQ(moves, 1);
}
