// Keystroke scripts driven through the editor's key events: caret moves,
// selection extension, deleting, typing, auto-closed brackets, clipboard
// and undo/redo grouping.
#include "EditingFixture.h"
#include <QClipboard>

using namespace SyntaxArea;
using EditingTest::RunKeys;
using EditingTest::Visible;

namespace {

// One keystroke script with its starting state and expected result. Offsets count characters from
// the start of the text, and a CR LF pair takes up two of them.
struct KeyCase {
    const char* name;
    const char* text;     // initial text ("\r" line ends)
    qint64 caret;         // caret placed first
    qint64 selStart;      // then this selection (caret stays when inside it)
    qint64 selLength;
    const char* keys;
    const char* expected; // nullptr: text unchanged
    qint64 expStart;
    qint64 expLength;
    qint64 expCaret;
    // Last and defaulted so that rows can leave it out; the rows that test bracket closing set it
    // to true.
    bool autoClose = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase. Without it a failing row would be printed as raw bytes instead of by its name.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Shared by all the tables below: each INSTANTIATE_TEST_SUITE_P runs the single Run body over its
// own rows.
class KeyScripts : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyScripts, Run)
{
    const KeyCase& c = GetParam();
    EditingTest::Clock clock(true);
    // Gives the clipboard a known content before each row. The row that cuts with nothing selected
    // relies on it: the paste that follows must still bring "zz".
    QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
    auto e = EditingTest::MakeEditor(QString::fromUtf8(c.text));
    e->AutoCloseBrackets = c.autoClose;
    // The caret has to be set before the selection. The second ChangeSelection keeps a caret that
    // lies inside the new range, and the Shift rows need it there as their fixed end.
    e->ChangeSelection(c.caret, 0, false);
    // Up and Down aim for a remembered column, so it is reset to the starting caret. Otherwise a
    // vertical move could follow a column left over from setting up the editor.
    e->UpdateDesiredColumn(-1); // as a click there would
    e->ChangeSelection(c.selStart, c.selLength, false);
    RunKeys(e.get(), QString::fromLatin1(c.keys));
    const QString expected = QString::fromUtf8(c.expected ? c.expected : c.text);
    // Visible writes line breaks as escapes such as \r, so a failure message shows which kind of
    // break differs.
    EXPECT_EQ(Visible(e->Text()), Visible(expected));
    EXPECT_EQ(e->SelectionStart(), c.expStart);
    EXPECT_EQ(e->SelectionLength(), c.expLength);
    EXPECT_EQ(e->CaretPos(), c.expCaret);
}

// Word moves stop at different edges: from 0 in "foo bar" Ctrl+Right goes to 3, the end of foo,
// while Ctrl+Left from 7 goes to 4, the start of bar. Down keeps its column across a short line.
// From column 20 it stops at 28, the end of "ab", and the next Down reaches 29 + 20 = 49.
const KeyCase kMoves[] = {
    {"RightOne", "foo bar", 0, 0, 0, "Right", nullptr, 1, 0, 1},
    {"LeftAtStartStays", "foo bar", 0, 0, 0, "Left", nullptr, 0, 0, 0},
    {"RightAtEndStays", "foo bar", 7, 7, 0, "Right", nullptr, 7, 0, 7},
    {"WordRightStopsAtWordEnds", "foo bar", 0, 0, 0, "C-Right", nullptr, 3, 0, 3},
    {"WordRightTwice", "foo bar", 0, 0, 0, "C-Right C-Right", nullptr, 7, 0, 7},
    {"WordLeft", "foo bar", 7, 7, 0, "C-Left", nullptr, 4, 0, 4},
    {"WordLeftTwice", "foo bar", 7, 7, 0, "C-Left C-Left", nullptr, 0, 0, 0},
    {"LeftDropsSelectionToStart", "0123456789", 3, 3, 5, "Left", nullptr, 3, 0, 3},
    {"RightDropsSelectionToEnd", "0123456789", 3, 3, 5, "Right", nullptr, 8, 0, 8},
    {"UpDropsSelectionToStart", "0123456789", 3, 3, 5, "Up", nullptr, 3, 0, 3},
    {"DownDropsSelectionToEnd", "0123456789", 3, 3, 5, "Down", nullptr, 8, 0, 8},
    {"DownKeepsColumn", "abc\rdefgh", 2, 2, 0, "Down", nullptr, 6, 0, 6},
    {"DownThenUp", "abc\rdefgh", 2, 2, 0, "Down Up", nullptr, 2, 0, 2},
    {"DownAcrossShortLineComesBack", "0123456789012345678901234\rab\r0123456789012345678901234", 20, 20, 0,
     "Down Down", nullptr, 49, 0, 49},
    {"DownAcrossShortLineStopsAtItsEnd", "0123456789012345678901234\rab\r0123456789012345678901234", 20, 20, 0,
     "Down", nullptr, 28, 0, 28},
    {"UpOnFirstLineGoesToStart", "abc\rdef", 2, 2, 0, "Up", nullptr, 0, 0, 0},
    {"DownOnLastLineGoesToEnd", "abc\rdef", 5, 5, 0, "Down", nullptr, 7, 0, 7},
    {"HomeIgnoresIndentation", "  abc\rdef", 4, 4, 0, "Home", nullptr, 0, 0, 0},
    {"EndBeforeDelimiter", "  abc\rdef", 1, 1, 0, "End", nullptr, 5, 0, 5},
    {"DocumentStart", "ab\rcd\ref", 7, 7, 0, "C-Home", nullptr, 0, 0, 0},
    {"DocumentEnd", "ab\rcd\ref", 1, 1, 0, "C-End", nullptr, 8, 0, 8},
    {"RightOverCrLfInOneStep", "ab\r\ncd", 2, 2, 0, "Right", nullptr, 4, 0, 4},
    {"LeftOverCrLfInOneStep", "ab\r\ncd", 4, 4, 0, "Left", nullptr, 2, 0, 2},
};
// The row's name becomes part of the test name, so it must be unique within its table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Moves, KeyScripts, ::testing::ValuesIn(kMoves),
                         [](const auto& info) { return std::string(info.param.name); });

// The caret is the fixed end of a selection and the other end moves, so expCaret stays at the
// starting caret in all these rows. In ShiftLeftCrossesAnchor the range 5 to 7 has its caret at 5;
// three steps left take the moving end from 7 to 4, which leaves start 4 and length 1.
const KeyCase kSelection[] = {
    {"ShiftRightSelectsRight", "0123456789", 5, 5, 0, "S-Right", nullptr, 5, 1, 5},
    {"ShiftRightThenLeftEmpties", "0123456789", 5, 5, 0, "S-Right S-Left", nullptr, 5, 0, 5},
    {"ShiftLeftTwice", "0123456789", 5, 5, 0, "S-Left S-Left", nullptr, 3, 2, 5},
    {"ShiftLeftAtStartNoChange", "0123456789", 0, 0, 0, "S-Left", nullptr, 0, 0, 0},
    {"ShiftRightAtEndNoChange", "0123456789", 10, 10, 0, "S-Right", nullptr, 10, 0, 10},
    {"ShiftLeftCrossesAnchor", "0123456789", 5, 5, 2, "S-Left S-Left S-Left", nullptr, 4, 1, 5},
    {"WordSelectRight", "foo bar", 0, 0, 0, "CS-Right", nullptr, 0, 3, 0},
    {"WordSelectRightTwice", "foo bar", 0, 0, 0, "CS-Right CS-Right", nullptr, 0, 7, 0},
    {"WordSelectLeft", "foo bar", 7, 7, 0, "CS-Left", nullptr, 4, 3, 7},
    {"WordSelectLeftTwice", "foo bar", 7, 7, 0, "CS-Left CS-Left", nullptr, 0, 7, 7},
    {"WordSelectLeftShrinksFromEnd", "foo bar", 0, 0, 7, "CS-Left", nullptr, 0, 4, 0},
    {"ShiftEndSelectsToLineEnd", "abc def\rxyz", 2, 2, 0, "S-End", nullptr, 2, 5, 2},
    {"ShiftHomeSelectsToLineStart", "abc def\rxyz", 5, 5, 0, "S-Home", nullptr, 0, 5, 5},
    {"ShiftDownOnLastLine", "ab\rcd", 3, 3, 0, "S-Down", nullptr, 3, 2, 3},
    {"ShiftUpOnFirstLine", "ab\rcd", 1, 1, 0, "S-Up", nullptr, 0, 1, 1},
    {"ShiftDownKeepsColumn", "abc\rdefgh", 2, 2, 0, "S-Down", nullptr, 2, 4, 2},
    {"ShiftCtrlEndSelectsToTextEnd", "ab\rcd\ref", 1, 1, 0, "CS-End", nullptr, 1, 7, 1},
    {"ShiftCtrlHomeSelectsToStart", "ab\rcd\ref", 7, 7, 0, "CS-Home", nullptr, 0, 7, 7},
};
INSTANTIATE_TEST_SUITE_P(Selection, KeyScripts, ::testing::ValuesIn(kSelection),
                         [](const auto& info) { return std::string(info.param.name); });

// With no break in the text to copy, Return inserts CR. Auto-closing puts the caret between the
// brackets and leaves it at that: typing ( and then ) gives "())", as the closer is not skipped
// over. An opening bracket typed over a selection replaces it and adds no closer.
const KeyCase kEditing[] = {
    {"Backspace", "abc", 3, 3, 0, "BS", "ab", 2, 0, 2},
    {"BackspaceAtStartNothing", "abc", 0, 0, 0, "BS", nullptr, 0, 0, 0},
    {"DeleteForward", "abc", 0, 0, 0, "Del", "bc", 0, 0, 0},
    {"DeleteAtEndNothing", "abc", 3, 3, 0, "Del", nullptr, 3, 0, 3},
    {"BackspaceRemovesSelection", "abcd", 1, 1, 2, "BS", "ad", 1, 0, 1},
    {"DeleteRemovesSelection", "abcd", 1, 1, 2, "Del", "ad", 1, 0, 1},
    {"BackspaceJoinsLines", "ab\rcd", 3, 3, 0, "BS", "abcd", 2, 0, 2},
    {"TypeText", "", 0, 0, 0, "'abc'", "abc", 3, 0, 3},
    {"TypeSpace", "ab", 1, 1, 0, "'_'", "a b", 2, 0, 2},
    {"TypeOverSelection", "hello", 0, 0, 5, "'x'", "x", 1, 0, 1},
    {"ReturnInsertsCr", "ab", 1, 1, 0, "Ret", "a\rb", 2, 0, 2},
    {"ShiftReturnToo", "ab", 1, 1, 0, "S-Ret", "a\rb", 2, 0, 2},
    {"AltReturnWithoutHandlerNothing", "ab", 1, 1, 0, "A-Ret", nullptr, 1, 0, 1},
    {"CtrlReturnWithoutHandlerBreaks", "ab", 1, 1, 0, "C-Ret", "a\rb", 2, 0, 2},
    {"TabInsertsTab", "ab", 1, 1, 0, "Tab", "a\tb", 2, 0, 2},
    {"BacktabInsertsTab", "ab", 1, 1, 0, "BTab", "a\tb", 2, 0, 2},
    {"EscapeNothing", "ab", 1, 1, 0, "Esc", nullptr, 1, 0, 1},
    {"CtrlSpaceTypesNothing", "ab", 2, 2, 0, "C-Space", nullptr, 2, 0, 2},
    {"AutoCloseParen", "", 0, 0, 0, "'('", "()", 1, 0, 1, true},
    {"AutoCloseBraceThenType", "", 0, 0, 0, "'{' 'x'", "{x}", 2, 0, 2, true},
    {"AutoCloseNotOverSelection", "abc", 0, 0, 3, "'['", "[", 1, 0, 1, true},
    {"NoSkipOverCloser", "", 0, 0, 0, "'(' ')'", "())", 2, 0, 2, true},
    {"NoAutoCloseByDefault", "", 0, 0, 0, "'('", "(", 1, 0, 1},
};
INSTANTIATE_TEST_SUITE_P(Editing, KeyScripts, ::testing::ValuesIn(kEditing),
                         [](const auto& info) { return std::string(info.param.name); });

// Text set with LF or CR LF line ends (and mixed): each line break is one
// unit for the keys; Return inserts the break of the caret's line.
const KeyCase kLineEnds[] = {
    {"ReturnAtEndOfLfLine", "ab\ncd", 0, 0, 0, "End Ret 'x'", "ab\nx\ncd", 4, 0, 4},
    {"ReturnInsideLfLine", "ab\ncd", 1, 1, 0, "Ret", "a\nb\ncd", 2, 0, 2},
    {"ReturnAtStartOfLfLine", "ab\ncd", 3, 3, 0, "Ret", "ab\n\ncd", 4, 0, 4},
    {"ReturnAtEndOfCrLfLine", "ab\r\ncd", 0, 0, 0, "End Ret 'x'", "ab\r\nx\r\ncd", 5, 0, 5},
    {"ReturnOnLastLineTakesTheBreakBefore", "ab\ncd", 5, 5, 0, "Ret 'x'", "ab\ncd\nx", 7, 0, 7},
    {"ReturnOnLastCrLfLine", "ab\r\ncd", 6, 6, 0, "Ret", "ab\r\ncd\r\n", 8, 0, 8},
    {"ReturnOnCrLineOfMixedText", "ab\rcd\nef", 1, 1, 0, "Ret", "a\rb\rcd\nef", 2, 0, 2},
    {"ReturnOverSelectionAcrossCrLf", "ab\r\ncd", 1, 1, 4, "Ret", "a\r\nd", 3, 0, 3},
    {"BackspaceJoinsCrLfLines", "ab\r\ncd", 4, 4, 0, "BS", "abcd", 2, 0, 2},
    {"DeleteJoinsCrLfLines", "ab\r\ncd", 2, 2, 0, "Del", "abcd", 2, 0, 2},
    {"BackspaceJoinsLfLines", "ab\ncd", 3, 3, 0, "BS", "abcd", 2, 0, 2},
    {"DeleteJoinsLfLines", "ab\ncd", 2, 2, 0, "Del", "abcd", 2, 0, 2},
    {"CtrlBackspaceTakesWholeCrLfAndWord", "ab\r\ncd", 4, 4, 0, "C-BS", "cd", 0, 0, 0},
    {"CtrlDeleteTakesWholeCrLfAndWord", "ab\r\ncd", 2, 2, 0, "C-Del", "ab", 2, 0, 2},
    {"SelectionEndingInsideCrLfTakesIt", "ab\r\ncd", 1, 1, 2, "'x'", "axcd", 2, 0, 2},
    {"ShiftRightOverCrLfThenDelete", "ab\r\ncd", 2, 2, 0, "S-Right Del", "abcd", 2, 0, 2},
    {"DeletingBetweenLoneCrAndLfKeepsBothBreaks", "a\rX\nb", 3, 3, 0, "BS", "a\r\n\nb", 3, 0, 3},
    {"DeletingSelectionBetweenLoneCrAndLf", "a\rXY\nb", 2, 2, 2, "Del", "a\r\n\nb", 3, 0, 3},
    {"ReturnAfterLoneCrBeforeLfLine", "a\rb\nc", 2, 2, 0, "Ret", "a\r\n\nb\nc", 4, 0, 4},
    {"LeftRightAcrossLf", "ab\ncd", 2, 2, 0, "Right Right Left Left", nullptr, 2, 0, 2},
    {"DownUpAcrossCrLf", "abc\r\ndef", 2, 2, 0, "Down 'x' Up 'y'", "abcy\r\ndexf", 4, 0, 4},
};
// End, Return and x on "ab\r\ncd" leave the caret at 5: 2 for ab, 2 for the inserted CR LF and 1
// for x. When a deletion would bring a lone CR next to a lone LF, the two would merge into one
// break. So removing X from "a\rX\nb" gives "a\r\n\nb", which still has two breaks, with the caret
// after the first one at 3.
INSTANTIATE_TEST_SUITE_P(LineEnds, KeyScripts, ::testing::ValuesIn(kLineEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+Backspace removes what lies between the caret and the word start, so at 7 in "foo barbaz"
// it takes bar and keeps baz. Ctrl+Delete runs to the next word end and takes the spaces on the
// way: from 3 in "foo bar" it removes " bar". With a selection both remove just that and ignore
// word edges.
const KeyCase kWordDeletes[] = {
    {"CtrlBackspaceDeletesToWordStart", "foo bar", 7, 7, 0, "C-BS", "foo ", 4, 0, 4},
    {"CtrlBackspaceInsideWord", "foo barbaz", 7, 7, 0, "C-BS", "foo baz", 4, 0, 4},
    {"CtrlDeleteDeletesToWordEnd", "foo bar", 0, 0, 0, "C-Del", " bar", 0, 0, 0},
    {"CtrlDeleteFromBeforeSpace", "foo bar", 3, 3, 0, "C-Del", "foo", 3, 0, 3},
    {"CtrlBackspaceRemovesSelection", "foo bar", 1, 1, 2, "C-BS", "f bar", 1, 0, 1},
    {"CtrlBackspaceAtStartNothing", "foo", 0, 0, 0, "C-BS", nullptr, 0, 0, 0},
    {"CtrlDeleteAtEndNothing", "foo", 3, 3, 0, "C-Del", nullptr, 3, 0, 3},
    {"CtrlBackspaceUndoes", "foo bar", 7, 7, 0, "C-BS C-Z", "foo bar", 7, 0, 7},
};
INSTANTIATE_TEST_SUITE_P(WordDeletes, KeyScripts, ::testing::ValuesIn(kWordDeletes),
                         [](const auto& info) { return std::string(info.param.name); });

// Typing in a row is undone as one step, but a caret move ends the group: after 'ab' Left 'c' the
// text is "acb", and undo takes back the c alone. Each Backspace is a step of its own. Replacing a
// selection by a paste is one step, so a single undo brings back both the text and the empty
// clipboard position's original content.
const KeyCase kUndoAndClipboard[] = {
    {"UndoTypingGroup", "", 0, 0, 0, "'abc' C-Z", "", 0, 0, 0},
    {"CaretMoveSplitsGroups", "", 0, 0, 0, "'ab' Left 'c' C-Z", "ab", 1, 0, 1},
    {"RedoCtrlY", "", 0, 0, 0, "'abc' C-Z C-Y", "abc", 3, 0, 3},
    {"RedoCtrlShiftZ", "", 0, 0, 0, "'abc' C-Z CS-Z", "abc", 3, 0, 3},
    {"UndoDeleteThenTyping", "abc", 3, 3, 0, "BS 'x' C-Z", "ab", 2, 0, 2},
    {"UndoEachDeleteCommand", "abc", 3, 3, 0, "BS BS C-Z", "ab", 2, 0, 2},
    {"CtrlCIsNotTyped", "abc", 0, 0, 0, "C-C", nullptr, 0, 0, 0},
    {"CopyThenPaste", "abc def", 0, 0, 3, "C-C Right End C-V", "abc defabc", 10, 0, 10},
    {"CutThenPaste", "abc def", 0, 0, 4, "C-X End C-V", "defabc ", 7, 0, 7},
    {"CutWithoutSelectionKeepsClipboard", "abc", 1, 1, 0, "C-X C-V", "azzbc", 3, 0, 3},
    {"PasteOverSelectionUndoesInOneStep", "abc", 0, 0, 3, "C-V C-Z", "abc", 0, 0, 0},
    {"SelectAll", "abc", 1, 1, 0, "C-A", nullptr, 0, 3, 1},
};
INSTANTIATE_TEST_SUITE_P(UndoAndClipboard, KeyScripts, ::testing::ValuesIn(kUndoAndClipboard),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(KeysCommands, EveryCommandIsHandledAndStartsAGroup)
{
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor(QStringLiteral("abc"));
    clock.now = 5000;
    // A command that changes nothing still takes the clock's time as the new event id and ends
    // typing, so text typed afterwards cannot join an earlier undo group.
    EXPECT_TRUE(e->DoCommand(QStringLiteral("noop:")));
    EXPECT_EQ(e->CurrentEventID, 5000);
    EXPECT_FALSE(e->Typing);
    // The return value is true even for a name the editor does not act on, so callers cannot use
    // it to find out whether anything happened.
    EXPECT_TRUE(e->DoCommand(QStringLiteral("selectAll:"))); // not a command of the editor
    EXPECT_EQ(e->SelectionLength(), 0);
}

// The limit counts from the first keystroke of the group, not from the one before. The d comes
// just 1 tick after the c, yet it is 181 ticks after the a and so gets its own undo step. The
// first undo therefore removes d and the second removes abc together.
TEST(KeysCommands, TypingGroupLastsFromItsFirstKeystroke)
{
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor();
    e->HandleInsertText(QStringLiteral("a"));
    clock.now += 100;
    e->HandleInsertText(QStringLiteral("b"));
    clock.now += 80; // 180 ticks after the group began: still joins
    e->HandleInsertText(QStringLiteral("c"));
    clock.now += 1; // 181: a new group
    e->HandleInsertText(QStringLiteral("d"));
    e->Undo();
    EXPECT_EQ(e->Text(), QStringLiteral("abc"));
    e->Undo();
    EXPECT_EQ(e->Text(), QString());
}

TEST(KeysCommands, CommandReturnHandlerSuppressesTheBreak)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("ab"));
    int calls = 0;
    // Returning true tells the editor that the key was dealt with, so no break is inserted. With
    // no handler set, Ctrl+Return does insert one, as the Editing table shows.
    e->OnCommandReturn = [&] {
        ++calls;
        return true;
    };
    e->ChangeSelection(1, 0);
    RunKeys(e.get(), QStringLiteral("C-Ret"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(e->Text(), QStringLiteral("ab"));
    RunKeys(e.get(), QStringLiteral("Ret")); // no Control: no event
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Visible(e->Text()), QStringLiteral("a\\rb"));
}

TEST(KeysCommands, KeyDownHandlerSeesKeysFirstAndCanConsume)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("ab"));
    QStringList seen;
    // The handler is called before the editor acts, and true stops the key there. So x is recorded
    // but not inserted, while y, Left and Return are recorded and then carried out: "yab" with the
    // caret back at 0, then a break in front.
    e->OnKeyDown = [&](const QString& key) {
        seen << key;
        return key == QLatin1String("x");
    };
    RunKeys(e.get(), QStringLiteral("'x' 'y' Left Ret"));
    EXPECT_EQ(Visible(e->Text()), QStringLiteral("\\ryab"));
    ASSERT_EQ(seen.size(), 4);
    // Keys without text reach the handler as single control characters: 28 for Left and 13 for
    // Return.
    EXPECT_EQ(seen[2], QString(QChar(28)));
    EXPECT_EQ(seen[3], QString(QChar(13)));
}

TEST(KeysCommands, ReadOnlyRefusesTypingAndDeleting)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("abc"));
    e->SetReadOnly(true);
    // With the caret between a and b, every one of the five keys would change an editable text, so
    // none can pass for lack of something to delete.
    e->ChangeSelection(1, 0);
    RunKeys(e.get(), QStringLiteral("'x' BS Del Ret Tab"));
    EXPECT_EQ(e->Text(), QStringLiteral("abc"));
    EXPECT_FALSE(e->IsEditable());
}

TEST(KeysCommands, TabStaysInTheEditor)
{
    QWidget window;
    auto* e = new Editor(&window);
    // The second editor gives the focus somewhere to go if Tab were treated as a focus key. Both
    // editors are children of the window, which deletes them at the end of the test.
    auto* other = new Editor(&window);
    e->setGeometry(0, 0, 200, 100);
    other->setGeometry(0, 100, 200, 100);
    window.show();
    e->setFocus();
    QApplication::processEvents();
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(e->Text(), QStringLiteral("\t"));
    EXPECT_TRUE(other->Text().isEmpty());
}

TEST(KeysCommands, InputMethodCommitIsInserted)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("ab"));
    e->ChangeSelection(1, 0);
    QInputMethodEvent im;
    // Two characters committed at offset 1 must leave the caret after both of them, at 3.
    im.setCommitString(QStringLiteral("\u00e9\u4e2d"));
    QApplication::sendEvent(e.get(), &im);
    EXPECT_EQ(e->Text(), QStringLiteral("a\u00e9\u4e2db"));
    EXPECT_EQ(e->CaretPos(), 3);
    // The call goes through QWidget, where inputMethodQuery is public. Input methods use this
    // rectangle to place their candidate window, so an empty one would be of no use to them.
    const QRect r = static_cast<QWidget*>(e.get())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_GT(r.height(), 0);
}

// Shift adds AndModifySelection to a move, and Control turns it into a word or document move. A
// key with no command gives an empty string, which leaves plain letters to be handled as typed
// text.
TEST(KeysCommands, SelectorTableMapsArrowKeys)
{
    EXPECT_EQ(Editor::SelectorForKey(Qt::Key_Left, Qt::NoModifier), QStringLiteral("moveLeft:"));
    EXPECT_EQ(Editor::SelectorForKey(Qt::Key_Left, Qt::ShiftModifier), QStringLiteral("moveLeftAndModifySelection:"));
    EXPECT_EQ(Editor::SelectorForKey(Qt::Key_Right, Qt::ControlModifier), QStringLiteral("moveWordRight:"));
    EXPECT_EQ(Editor::SelectorForKey(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier),
              QStringLiteral("moveToEndOfDocumentAndModifySelection:"));
    EXPECT_EQ(Editor::SelectorForKey(Qt::Key_Tab, Qt::ShiftModifier), QStringLiteral("insertBacktab:"));
    EXPECT_TRUE(Editor::SelectorForKey(Qt::Key_A, Qt::NoModifier).isEmpty());
}

TEST(KeysCommands, PageKeysScrollOnly)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1\r").arg(i);
    auto e = EditingTest::MakeEditor(text, 400, 200);
    // Lets pending layout and resize events run before scrolling, as the scroll range depends on
    // the size of the view.
    QApplication::processEvents();
    const qint64 caret = e->CaretPos();
    RunKeys(e.get(), QStringLiteral("PgDn"));
    EXPECT_GT(e->ScrollPosition(), 0);
    EXPECT_EQ(e->CaretPos(), caret);
    // One page up more than was scrolled down, so the position has to be held at 0 rather than go
    // negative.
    RunKeys(e.get(), QStringLiteral("PgUp PgUp"));
    EXPECT_EQ(e->ScrollPosition(), 0);
}

TEST(KeysCommands, DocumentEndScrollsThere)
{
    QString text;
    for (int i = 0; i < 500; ++i)
        text += QStringLiteral("line %1\r").arg(i);
    auto e = EditingTest::MakeEditor(text, 400, 200);
    QApplication::processEvents();
    // Unlike the page keys, this moves the caret, and the view has to follow it to the end of the
    // 500 lines and back again.
    RunKeys(e.get(), QStringLiteral("C-End"));
    EXPECT_EQ(e->CaretPos(), e->TextLength());
    EXPECT_GT(e->ScrollPosition(), 400);
    RunKeys(e.get(), QStringLiteral("C-Home"));
    EXPECT_EQ(e->CaretPos(), 0);
    EXPECT_EQ(e->ScrollPosition(), 0);
}
