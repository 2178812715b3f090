// The document interface, the change path with undo groups, and the caret
// and selection state of EditorCore.
#include "common/Ticks.h"
#include "editor/core/CodeEditors.h"
#include "editor/core/EditorCore.h"
#include "HighlightWait.h"
#include <QApplication>
#include <gtest/gtest.h>
#include <thread>

using namespace SyntaxArea;

namespace {

// Drives EditorCore through its change, undo, selection, gutter, style and highlighting calls and
// checks the text, the state and the events that result. Recorder turns the editor's callbacks
// into strings in the order they arrive, so comparing one list checks order, arguments and missing
// events together; its handlers keep a pointer to it, so it must stay in place. ManualClock holds
// the time still for tests about undo groups. Highlighting runs on another thread, so tests that
// depend on its result wait for a run before they look at the lines, and ExpectConverged then
// works out each line's context again.
struct Recorder {
    QStringList events;
    void Attach(EditorCore& e)
    {
        e.OnTextChanged = [this] { events << QStringLiteral("TextChanged"); };
        e.OnTextInserted = [this](qint64 o, const QString& t) {
            events << QStringLiteral("TextInserted(%1,%2)").arg(o).arg(t);
        };
        e.OnTextRemoved = [this](qint64 o, const QString& t) {
            events << QStringLiteral("TextRemoved(%1,%2)").arg(o).arg(t);
        };
        e.OnSelectionChanged = [this](qint64 l, qint64 c, qint64 n) {
            events << QStringLiteral("SelectionChanged(%1,%2,%3)").arg(l).arg(c).arg(n);
        };
    }
};

// Every line is highlighted, and the context stored on each line is what
// its text gives after the context stored on the line above.
void ExpectConverged(EditorCore& e)
{
    auto lines = e.Lines();
    auto storage = e.TextStorage();
    auto definition = e.SyntaxDefinition();
    ASSERT_TRUE(definition);
    // The lock is held for the whole walk, so the highlighter cannot replace line data between two
    // reads.
    LinesLock guard(*lines);
    HighlightContextPtr previous;
    for (qint64 i = 0; i < lines->Count(); ++i) {
        TextLinePtr line = lines->GetLine(i);
        // An empty line is not highlighted again; the context stored on it is passed on to the
        // next line.
        if (line->Length() == 0) {
            previous = line->Context;
            continue;
        }
        ASSERT_TRUE(line->IsHighlighted()) << "line " << i;
        Text text = storage->GetText(line->Offset(), line->Length());
        // The definition is given the line with a CR at its end, whatever ending the text itself
        // uses. Patterns that look at the end of a line depend on it.
        text.push_back(CR);
        SegmentList segments;
        PlaceholderList placeholders;
        ASSERT_EQ(line->Context, definition->Highlight(text, segments, placeholders, previous)) << "line " << i;
        // The stored context is carried on, so a wrong one is reported at the line where it first
        // appears.
        previous = line->Context;
    }
}

// Replaces the process-wide clock while it exists and clears the replacement when it goes. The
// function reads now through this object, so it must not be copied. The tests declare it before
// the editor, so the editor is destroyed first.
class ManualClock {
public:
    ManualClock() { Ticks::SetClock([this] { return now; }); }
    ~ManualClock() { Ticks::SetClock({}); }
    qint64 now = 1000;
};

} // namespace

TEST(CoreDocument, FreshEditorDefaults)
{
    EditorCore e;
    EXPECT_TRUE(e.Text().isEmpty());
    EXPECT_EQ(e.TextLength(), 0);
    EXPECT_EQ(e.TabWidth(), 4);
    EXPECT_FALSE(e.ReadOnly());
    EXPECT_TRUE(e.IndentVisually());
    EXPECT_TRUE(e.KeepTextIndented());
    EXPECT_FALSE(e.UndoManager());
    // A new editor already holds one style, the default one, and an empty text already counts as
    // one line.
    EXPECT_EQ(e.TokenStyleCount(), 1);
    EXPECT_TRUE(e.HasTokenStyle(QStringLiteral("*default")));
    EXPECT_FALSE(e.IgnoreRepaint());
    EXPECT_FALSE(e.CanUndo());
    EXPECT_FALSE(e.CanRedo());
    EXPECT_EQ(e.CaretPos(), 0);
    EXPECT_EQ(e.LineCount(), 1);
}

// SetText keeps CR LF as it is, while Insert in the next test converts line endings. GetLine
// includes the ending, and an index outside the text gives an empty string. Tab widths below 1
// become 1.
TEST(CoreDocument, TextIsStoredAsAssigned)
{
    EditorCore e;
    const QString text = QStringLiteral("a\r\nb");
    e.SetText(text);
    EXPECT_EQ(e.Text(), text);
    EXPECT_EQ(e.LineCount(), 2);
    EXPECT_EQ(e.GetLine(0), QStringLiteral("a\r\n"));
    EXPECT_EQ(e.GetLine(-1), QString());
    EXPECT_EQ(e.GetLine(e.LineCount()), QString());
    e.SetTabWidth(0);
    EXPECT_EQ(e.TabWidth(), 1);
    e.SetTabWidth(-5);
    EXPECT_EQ(e.TabWidth(), 1);
}

TEST(CoreChangePath, LineEndingsAreNormalised)
{
    EditorCore e;
    // CR LF, a lone LF and character 3 each become one CR, so eight characters go in, seven are
    // stored, and the caret stands behind them at 7.
    e.Insert(0, QStringLiteral("a\r\nb\nc") + QChar(3) + QStringLiteral("d"));
    EXPECT_EQ(e.Text(), QStringLiteral("a\rb\rc\rd"));
    EXPECT_EQ(e.TextLength(), 7);
    EXPECT_EQ(e.CaretPos(), 7);
}

TEST(CoreChangePath, LineBreaksStayWholeAndUndoExactly)
{
    // OfLine gives inserted breaks the ending of the line they go into, or of the line above if
    // that line has none, and CR if the text has no ending at all. EditorCR turns them into CR,
    // and AsGiven leaves them alone. The first two still keep an inserted break from melting into
    // a neighbouring one.
    struct Case {
        const char* text;
        qint64 offset, length;
        const char* insert; // nullptr: PrivateRemove
        LineEndForm form;
        const char* expected;
    };
    // In "a\rX\nb", removing the X would join CR and LF into one break. The CR therefore becomes
    // CR LF, and two breaks remain. An edit that starts or ends between CR and LF treats the pair
    // as a unit, so removing either half removes both.
    const Case cases[] = {
        {"ab\ncd", 2, 0, "x\r\ny", LineEndForm::OfLine, "abx\ny\ncd"},
        {"ab\r\ncd", 1, 0, "\n", LineEndForm::OfLine, "a\r\nb\r\ncd"},
        {"ab\ncd", 5, 0, "\r", LineEndForm::OfLine, "ab\ncd\n"},
        {"a\rb\ncd", 5, 0, "\n", LineEndForm::OfLine, "a\rb\nc\nd"},
        {"a\rb", 2, 0, "\n", LineEndForm::OfLine, "a\r\rb"},
        {"ab", 1, 0, "\r\n", LineEndForm::OfLine, "a\rb"},
        {"ab\ncd", 2, 0, "x\r\n", LineEndForm::EditorCR, "abx\r\n\ncd"},
        {"ab\ncd", 2, 0, "x\r", LineEndForm::AsGiven, "abx\r\ncd"},
        {"ab\r\ncd", 3, 0, "x", LineEndForm::OfLine, "abx\r\ncd"},
        {"ab\r\ncd", 3, 1, "", LineEndForm::OfLine, "abcd"},
        {"ab\r\ncd", 1, 2, "y", LineEndForm::OfLine, "aycd"},
        {"a\rX\nb", 2, 1, "", LineEndForm::OfLine, "a\r\n\nb"},
        {"a\rb", 2, 0, "\nq", LineEndForm::AsGiven, "a\r\nqb"},
        {"ab\r\ncd", 3, 1, nullptr, LineEndForm::OfLine, "abcd"},
        {"ab\r\ncd", 2, 1, nullptr, LineEndForm::OfLine, "abcd"},
        {"ab\r\ncd", 1, 2, nullptr, LineEndForm::OfLine, "acd"},
        {"a\rX\nb", 2, 1, nullptr, LineEndForm::OfLine, "a\r\n\nb"},
    };
    // Shows CR and LF as visible escapes, since a failed comparison would otherwise print line
    // breaks that look alike.
    auto visible = [](QString t) {
        return t.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    };
    for (const Case& c : cases) {
        EditorCore e;
        e.SetUndoManager(std::make_shared<UndoCore::UndoManager>());
        const QString start = QString::fromLatin1(c.text);
        e.SetText(start);
        if (c.insert)
            e.PrivateReplace(c.offset, c.length, ToText(QString::fromLatin1(c.insert)), {.LineEnds = c.form});
        else
            e.PrivateRemove(c.offset, c.length, false);
        const QString changed = e.Text();
        EXPECT_EQ(visible(changed), visible(QString::fromLatin1(c.expected))) << c.text << " " << c.offset;
        // Undo must also restore what the edit touched beyond the requested range, such as the
        // other half of a CR LF or an ending that was rewritten.
        e.Undo();
        EXPECT_EQ(visible(e.Text()), visible(start)) << c.text << " " << c.offset;
        e.Redo();
        EXPECT_EQ(visible(e.Text()), visible(changed)) << c.text << " " << c.offset;
    }
}

TEST(CoreChangePath, EventOrderWithUndoManager)
{
    EditorCore e;
    e.SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    e.SetText(QStringLiteral("hello"));
    Recorder r;
    r.Attach(e);
    e.Replace(1, 3, QStringLiteral("XY"), true);
    // A replacement raises the selection event first and reports the removed and inserted text
    // after TextChanged. The removal below has another order, with TextRemoved first. The first
    // number of SelectionChanged is the line counted from 1.
    EXPECT_EQ(r.events, (QStringList{QStringLiteral("SelectionChanged(1,3,0)"), QStringLiteral("TextChanged"),
                                     QStringLiteral("TextRemoved(1,ell)"), QStringLiteral("TextInserted(1,XY)")}));
    r.events.clear();
    e.PrivateRemove(0, 2, true);
    EXPECT_EQ(e.Text(), QStringLiteral("Yo"));
    // The caret stood at 3 after the replacement, and removing two characters before it brings it
    // to 1.
    EXPECT_EQ(r.events, (QStringList{QStringLiteral("TextRemoved(0,hX)"), QStringLiteral("SelectionChanged(1,1,0)"),
                                     QStringLiteral("TextChanged")}));
}

TEST(CoreChangePath, WithoutUndoManagerOnlyRemovalsRaiseEvents)
{
    EditorCore e;
    e.SetText(QStringLiteral("hello"));
    Recorder r;
    r.Attach(e);
    // The text does change, but without an undo manager an insertion raises no event. A removal
    // still reports itself, and SetText raises TextChanged alone.
    e.Insert(5, QStringLiteral("!"));
    EXPECT_TRUE(r.events.isEmpty());
    e.PrivateRemove(0, 1, false);
    EXPECT_EQ(r.events, (QStringList{QStringLiteral("TextRemoved(0,h)"), QStringLiteral("TextChanged")}));
    EXPECT_EQ(e.Text(), QStringLiteral("ello!"));
    r.events.clear();
    e.SetText(QStringLiteral("x"));
    EXPECT_EQ(r.events, QStringList{QStringLiteral("TextChanged")});
}

// Read-only stops insertion, removal and replacement without an exception, but not SetText.
TEST(CoreChangePath, ReadOnlyRefusesEdits)
{
    EditorCore e;
    e.SetText(QStringLiteral("abc"));
    e.SetReadOnly(true);
    e.Insert(0, QStringLiteral("x"));
    e.PrivateRemove(0, 1, true);
    e.PrivateReplace(0, 0, TextString());
    EXPECT_EQ(e.Text(), QStringLiteral("abc"));
    e.SetText(QStringLiteral("host text")); // the host may always replace it
    EXPECT_EQ(e.Text(), QStringLiteral("host text"));
}

TEST(CoreChangePath, OutOfRangeRequestsAreClampedOrIgnored)
{
    EditorCore e;
    e.SetText(QStringLiteral("abc"));
    // A removal that starts outside the text is ignored, while a replacement behind the end is
    // moved to the end and appends. A length that reaches too far is cut, so removing 100 from
    // offset 2 of "abc!" leaves "ab".
    e.PrivateRemove(-1, 1, true);
    e.PrivateRemove(10, 1, true);
    EXPECT_EQ(e.Text(), QStringLiteral("abc"));
    e.PrivateReplace(10, 5, ToText(QStringLiteral("!")));
    EXPECT_EQ(e.Text(), QStringLiteral("abc!"));
    e.PrivateRemove(2, 100, false);
    EXPECT_EQ(e.Text(), QStringLiteral("ab"));
}

TEST(CoreChangePath, KeepSelectionShiftsTheSelection)
{
    struct Case {
        qint64 selStart, selLength, offset, length;
        const char* text;
        qint64 wantStart, wantLength;
    } cases[] = {
        {6, 2, 0, 3, "XYZ", 6, 2},   // same length: untouched
        {6, 2, 0, 3, "VWXYZ", 8, 2}, // two longer, before the selection
        {4, 4, 2, 4, "", 2, 2},      // selection starting inside the range clamps to its offset
    };
    for (const Case& c : cases) {
        EditorCore e;
        e.SetText(QStringLiteral("0123456789"));
        e.ChangeSelection(c.selStart, c.selLength);
        e.PrivateReplace(c.offset, c.length, ToText(QString::fromLatin1(c.text)),
                         {.MarkLinesDirty = false, .KeepSelection = true, .MatchBrackets = false});
        EXPECT_EQ(e.SelectionStart(), c.wantStart) << c.text;
        EXPECT_EQ(e.SelectionLength(), c.wantLength) << c.text;
    }
}

TEST(CoreUndo, TypedGroupUndoesTogetherWithOneTextChanged)
{
    ManualClock clock;
    EditorCore e;
    e.SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    e.SetText(QStringLiteral("start"));
    // Changes with the same event ID form one undo group. The first three letters share 1000 and
    // "d" gets 1500, so one undo takes back "d" and the next takes back "abc" together.
    e.CurrentEventID = Ticks::Now();
    for (const char* ch : {"a", "b", "c"})
        e.Insert(e.CaretPos(), QString::fromLatin1(ch));
    e.CurrentEventID = Ticks::Now() + 500; // a new group
    e.Insert(e.CaretPos(), QStringLiteral("d"));
    EXPECT_EQ(e.Text(), QStringLiteral("abcdstart"));
    Recorder r;
    r.Attach(e);
    e.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("abcstart"));
    e.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("start"));
    // Two undo steps give two TextChanged events, although the second step reverses three
    // insertions.
    EXPECT_EQ(r.events.count(QStringLiteral("TextChanged")), 2);
    EXPECT_TRUE(r.events.first().startsWith(QStringLiteral("SelectionChanged")));
    // Undo holds back repainting while it works and must release it fully, or the editor would
    // stay without updates.
    EXPECT_EQ(e.IgnoreRepaintCount(), 0);
    e.Redo();
    EXPECT_EQ(e.Text(), QStringLiteral("abcstart"));
    EXPECT_EQ(e.CaretPos(), 3);
}

// SetText normally clears the history. DisableReset makes the next assignment an undoable change
// instead and falls back to false by itself, so the assignment of "three" clears undo and redo
// again.
TEST(CoreUndo, UndoableTextAssignmentIsOneShot)
{
    EditorCore e;
    auto undo = std::make_shared<UndoCore::UndoManager>();
    e.SetUndoManager(undo);
    e.SetText(QStringLiteral("one"));
    EXPECT_FALSE(e.CanUndo());
    e.DisableReset = true;
    e.SetText(QStringLiteral("two"));
    EXPECT_FALSE(e.DisableReset);
    ASSERT_TRUE(e.CanUndo());
    EXPECT_EQ(undo->NextUndo()->Description(), QStringLiteral("Change Text"));
    e.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("one"));
    e.SetText(QStringLiteral("three"));
    EXPECT_FALSE(e.CanUndo());
    EXPECT_FALSE(e.CanRedo());
}

TEST(CoreUndo, SelectionTextFormsItsOwnGroup)
{
    ManualClock clock;
    EditorCore e;
    e.SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    e.SetText(QStringLiteral("hello world"));
    e.ChangeSelection(6, 5);
    e.SetSelectionText(QStringLiteral("x"));
    EXPECT_EQ(e.Text(), QStringLiteral("hello x"));
    EXPECT_EQ(e.CaretPos(), 7);
    // Replacing the selection takes a fresh ID from the clock, which separates it from typing done
    // before.
    EXPECT_EQ(e.CurrentEventID, 1000);
    e.Undo();
    EXPECT_EQ(e.Text(), QStringLiteral("hello world"));
}

TEST(CoreSelection, ChangeSelectionNormalises)
{
    EditorCore e;
    e.SetText(QStringLiteral("0123456789"));
    struct Case {
        qint64 start, length, wantStart, wantLength;
    } cases[] = {{5, -3, 2, 3}, {8, 5, 8, 2}, {12, 0, 10, 0}, {-4, 0, 0, 0}};
    for (const Case& c : cases) {
        e.ChangeSelection(c.start, c.length);
        EXPECT_EQ(e.SelectionStart(), c.wantStart);
        EXPECT_EQ(e.SelectionLength(), c.wantLength);
    }
    e.ChangeSelection(4, 0);
    e.ChangeSelection(2, 5);
    // The caret keeps its place if the new selection contains it: 4 lies within 2 to 7. The next
    // selection, 5 to 8, leaves it outside, so it moves to the start at 5.
    EXPECT_EQ(e.CaretPos(), 4); // inside, ends included
    e.ChangeSelection(5, 3);
    EXPECT_EQ(e.CaretPos(), 5);
}

TEST(CoreSelection, UnchangedRequestRaisesNothing)
{
    EditorCore e;
    e.SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    e.SetText(QStringLiteral("abc"));
    Recorder r;
    r.Attach(e);
    // The caret is already there, so no event follows. Only the first SelectAll and the change to
    // 1 are real changes, which gives the count of 2 at the end.
    e.ChangeSelection(0, 0);
    e.SelectAll();
    e.SelectAll();
    EXPECT_EQ(r.events, QStringList{QStringLiteral("SelectionChanged(1,0,3)")});
    e.ChangeSelection(1, 0);
    e.SetCaretPos(1);
    EXPECT_EQ(r.events.size(), 2);
}

TEST(CoreSelection, CrLfIsNeverSplit)
{
    EditorCore e;
    e.SetText(QStringLiteral("ab\r\ncd"));
    // The way out of a CR LF depends on the direction of the move, so the caret is first placed
    // before the pair. From 1 to 3 it goes on to 4; from 4 back to 3 it goes to 2.
    e.ChangeSelection(1, 0);
    e.ChangeSelection(3, 0); // forward into the delimiter
    EXPECT_EQ(e.CaretPos(), 4);
    EXPECT_EQ(e.CaretLineIndex(), 1);
    e.ChangeSelection(3, 0); // backward from 4
    EXPECT_EQ(e.CaretPos(), 2);
    EXPECT_EQ(e.CaretLineIndex(), 0);
}

TEST(CoreSelection, SelectLineAndEndOfLine)
{
    EditorCore e;
    e.SetText(QStringLiteral("ab\rcd\r\nef"));
    // False leaves the line ending out: the line starts at 3, and only "cd" is selected.
    e.SelectLine(1, false);
    EXPECT_EQ(e.SelectionStart(), 3);
    EXPECT_EQ(e.SelectionLength(), 2);
    e.SelectLine(3, false); // no such line: unchanged
    EXPECT_EQ(e.SelectionStart(), 3);
    e.ChangeSelection(2, 0);
    EXPECT_TRUE(e.CaretIsAtEndOfLine());
    e.ChangeSelection(5, 0); // end of "cd" before CR LF
    EXPECT_TRUE(e.CaretIsAtEndOfLine());
    e.ChangeSelection(4, 0);
    EXPECT_FALSE(e.CaretIsAtEndOfLine());
    e.ChangeSelection(8, 0); // one before the end of the last line
    EXPECT_FALSE(e.CaretIsAtEndOfLine());
    e.ChangeSelection(9, 0);
    EXPECT_TRUE(e.CaretIsAtEndOfLine());
}

TEST(CoreSelection, FoldedLinesAreSteppedOver)
{
    EditorCore e;
    e.SetKeepTextIndented(false);
    e.SetEnableLineFolding(true);
    e.resize(400, 300);
    e.SetSyntaxDefinition(CodeEditors::NewDefinition(&e, QStringLiteral("json")));
    ASSERT_TRUE(EditingTest::ChangeAndWaitForHighlighting(
        e, [&] { e.SetText(QStringLiteral("{\n  \"a\": {\n    \"b\": 1\n  },\n  \"c\": 2\n}")); }));
    // Which lines start and end a block is known only after highlighting, so folding cannot be
    // tested before the run has finished.
    auto lines = e.Lines();
    ASSERT_TRUE(lines->GetLine(1)->IsBlockStart());
    ASSERT_TRUE(lines->GetLine(3)->IsBlockEnd());
    e.ChangeSelection(lines->GetLine(3)->Offset() + 2, 0); // caret inside the block
    e.ToggleLineFolding(1);
    ASSERT_TRUE(lines->GetLine(1)->Folded);
    // The caret was hidden by the fold: it moves to the start of the block's first line.
    EXPECT_EQ(e.CaretPos(), lines->GetLine(1)->Offset());
    // Moving forward onto a hidden line lands on the next visible one.
    e.ChangeSelection(lines->GetLine(2)->Offset() + 1, 0);
    EXPECT_EQ(e.CaretLineIndex(), 4);
    // With folding off the hidden line is not stepped over (everything unfolds).
    e.SetEnableLineFolding(false);
    EXPECT_FALSE(lines->GetLine(1)->Folded);
    e.ChangeSelection(lines->GetLine(2)->Offset() + 1, 0);
    EXPECT_EQ(e.CaretLineIndex(), 2);
}

// Edits go on while another thread highlights the same text, and a plain QString receives the same
// edits as a reference. Ten of the 200 insertions are undone. The inserted text has no line
// endings, so nothing is converted and the two texts can be compared directly.
TEST(CoreConcurrency, EditingWhileTheHighlighterRunsIsSafe)
{
    auto e = std::make_unique<EditorCore>();
    e->SetKeepTextIndented(false);
    e->SetEnableLineFolding(true);
    e->SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    e->SetSyntaxDefinition(CodeEditors::NewDefinition(e.get(), QStringLiteral("json")));
    QString big = QStringLiteral("[\n");
    for (int i = 0; i < 5000; ++i)
        big += QStringLiteral("  {\"k%1\": [%1, \"v\", true]},\n").arg(i);
    big += QStringLiteral("  null\n]");
    e->SetText(big);
    // The same edits on a plain string: each insert is an undo group of its
    // own, so an undo takes back exactly the last one.
    QString expected = e->Text();
    const QString inserted = QStringLiteral("{\"x\"}");
    for (int i = 0; i < 200; ++i) {
        // Multiplying by a large step scatters the edits over the text but gives the same places
        // in each run.
        const qint64 offset = (i * 7919) % e->TextLength();
        e->CurrentEventID = i + 1;
        e->Insert(offset, inserted);
        expected.insert(offset, inserted);
        if (i % 20 == 0) {
            e->Undo();
            expected.remove(offset, inserted.size());
            QApplication::processEvents();
        }
    }
    // The wait is for the newest run, as an earlier one may have been overtaken by later edits and
    // would leave lines unfinished.
    ASSERT_TRUE(EditingTest::WaitForHighlightRun(*e, e->HighlightRun()));
    EXPECT_EQ(e->Text(), expected);
    ExpectConverged(*e);
    e->SetText(big); // restarts highlighting from scratch
    e.reset();       // destroyed while highlighting may still run
    // Events still waiting from the highlighter are handled after the editor is gone, and they
    // must not reach it.
    QApplication::processEvents();
}

// Suppression is a counter, so each request needs its own release. Redraw(false) leaves it at 2,
// Redraw(true) takes one away, and a release too many stops at 0, so the next suppression still
// works.
TEST(CoreFlags, RepaintSuppressionNests)
{
    EditorCore e;
    e.SetIgnoreRepaint(true);
    e.SetIgnoreRepaint(true);
    e.Redraw(false);
    EXPECT_EQ(e.IgnoreRepaintCount(), 2);
    e.Redraw(true);
    EXPECT_EQ(e.IgnoreRepaintCount(), 1);
    e.SetIgnoreRepaint(false);
    e.SetIgnoreRepaint(false);
    EXPECT_EQ(e.IgnoreRepaintCount(), 0);
    e.InvalidateLine(5);
    EXPECT_TRUE(e.IsLineInvalid(5));
}

TEST(CoreFlags, BracketModeRejectsUnknownValues)
{
    EditorCore e;
    e.SetHighlightMatchingBracketsMode(1);
    EXPECT_EQ(e.HighlightMatchingBracketsMode(), BracketsHighlightModes::Fill);
    // The value is rejected before it is stored, so the mode set earlier stays in force.
    EXPECT_THROW(e.SetHighlightMatchingBracketsMode(2), Gearloft::InvalidArgumentException);
    EXPECT_EQ(e.HighlightMatchingBracketsMode(), BracketsHighlightModes::Fill);
}

TEST(CoreBrackets, PartnersAndEvents)
{
    EditorCore e;
    e.SetText(QStringLiteral("f(a(b)c)x ( ] )"));
    QString partner;
    // The inner pair at 3 and 5 raises and lowers the depth, so the bracket at 1 finds its partner
    // at 7.
    EXPECT_EQ(e.NextBlockCharacter(QStringLiteral("("), 1, partner), 7);
    EXPECT_EQ(partner, QStringLiteral(")"));
    EXPECT_EQ(e.PreviousBlockCharacter(QStringLiteral(")"), 7, partner), 1);
    EXPECT_EQ(e.NextBlockCharacter(QStringLiteral("("), 10, partner), 14); // ] is ignored
    // For a character that is no bracket, the partner left from the call before must be cleared.
    EXPECT_EQ(e.NextBlockCharacter(QStringLiteral("x"), 0, partner), -1);
    EXPECT_TRUE(partner.isEmpty());
    QStringList matched;
    e.OnBlockCharsMatched = [&](const QString& o, qint64 oo, const QString& c, qint64 co) {
        matched << QStringLiteral("%1%2%3%4").arg(o).arg(oo).arg(c).arg(co);
    };
    // The search starts from the closing bracket here and from the opening one below, but the
    // event names the opening bracket first both times.
    e.HighlightOpeningBlock(QStringLiteral(")"), 7);
    e.SetHighlightMatchingBracketsMode(BracketsHighlightModes::Fill);
    e.HighlightClosingBlock(QStringLiteral("("), 3);
    EXPECT_EQ(matched, (QStringList{QStringLiteral("(1)7"), QStringLiteral("(3)5")}));
    ASSERT_TRUE(e.MatchingBlockHighlight);
    // The highlight marks the partner that was found, at 5, and not the bracket at 3 from which
    // the search began.
    EXPECT_EQ(e.MatchingBlockHighlight->Offset(), 5);
}

TEST(CoreGutter, BookmarksAndIcons)
{
    EditorCore e;
    e.SetText(QStringLiteral("a\rb\rc"));
    e.AddBookmark(1);
    // Adding a bookmark twice keeps one entry, so a single toggle is enough to remove it. Lines
    // that do not exist take neither a bookmark nor an icon.
    e.AddBookmark(1);
    EXPECT_EQ(e.BookmarkTable().size(), 1);
    e.ToggleBookmark(1);
    EXPECT_FALSE(e.LineHasBookmark(1));
    e.ToggleBookmark(7); // no such line
    EXPECT_FALSE(e.LineHasBookmark(7));
    QPixmap icon(8, 8);
    icon.fill(Qt::red);
    e.SetLineIcon(9, icon); // no such line: nothing happens
    e.SetLineIcon(2, icon);
    EXPECT_FALSE(e.LineIcon(2).isNull());
    EXPECT_TRUE(e.LineIcon(9).isNull());
}

TEST(CoreGutter, WidthGrowsWithTheLineCountAndFolding)
{
    EditorCore e;
    e.SetText(QStringLiteral("1\r2\r3\r4\r5\r6\r7\r8\r9"));
    const qint64 small = e.LineNumberOffset();
    EXPECT_GE(small, 30);
    e.SetEnableLineFolding(true);
    // Folding adds a strip of 11 beside the line numbers. Hiding the gutter gives 0 even though
    // folding is still on.
    EXPECT_EQ(e.LineNumberOffset(), small + 11);
    EXPECT_EQ(e.FoldingOffset(), 11);
    e.SetDisplayGutter(false);
    EXPECT_EQ(e.LineNumberOffset(), 0);
}

TEST(CoreStyles, LookupFallsBackIgnoringCase)
{
    EditorCore e;
    auto keyword = std::make_shared<TokenStyle>(Rgb(1, 2, 3), true, false, false, 0, false);
    e.AddTokenStyle(QStringLiteral("Keyword"), keyword);
    EXPECT_EQ(e.StyleForToken(QStringLiteral("keyword"), QString()), keyword);
    // The second name is a fallback for when the first has no style: "jsonKey" is unknown, so
    // "KEYWORD" is tried and matches without regard to case. If both fail, the default style is
    // returned.
    EXPECT_EQ(e.StyleForToken(QStringLiteral("jsonKey"), QStringLiteral("KEYWORD")), keyword);
    EXPECT_EQ(e.StyleForToken(QStringLiteral("nothing"), QString()), e.DefaultTokenStyle());
    EXPECT_THROW(e.AddTokenStyle(QStringLiteral("x"), nullptr), Gearloft::NilObjectException);
    // An editor must not be without a default style: setting null still leaves one, and clearing
    // the styles keeps it, hence the count of 1.
    e.SetDefaultTokenStyle(nullptr);
    EXPECT_TRUE(e.DefaultTokenStyle());
    e.ClearTokenStyles();
    EXPECT_EQ(e.TokenStyleCount(), 1);
}

TEST(CoreStyles, LoadThemeValidatesBeforeChangingAnything)
{
    EditorCore e;
    e.AddTokenStyle(QStringLiteral("keyword"), std::make_shared<TokenStyle>());
    EXPECT_THROW(e.LoadTheme(nullptr), Gearloft::NilObjectException);
    auto broken = std::make_shared<EditorTheme>();
    EXPECT_THROW(e.LoadTheme(broken), Gearloft::InvalidArgumentException);
    // The two styles are the default and "keyword". A rejected theme must not have removed them,
    // so the check has to come before the old styles are cleared.
    EXPECT_EQ(e.TokenStyleCount(), 2);

    e.SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    e.SetText(QStringLiteral("keep me"));
    e.Insert(0, QStringLiteral(">"));
    e.ChangeSelection(2, 3);
    auto theme = e.ToEditorTheme();
    EXPECT_TRUE(theme->Name.isEmpty());
    EXPECT_EQ(theme->Version, QStringLiteral("1.0.0"));
    theme->BackColor = Rgb(10, 20, 30);
    theme->TextColor = Rgb(200, 100, 50);
    e.LoadTheme(theme);
    EXPECT_EQ(e.BackColor(), Rgb(10, 20, 30));
    EXPECT_EQ(e.TextColor(), Rgb(200, 100, 50));
    // The default style inside the theme object that was passed in ends up with the theme's text
    // colour as well.
    EXPECT_EQ(theme->DefaultTokenStyle()->TextColor, Rgb(200, 100, 50));
    EXPECT_EQ(e.Text(), QStringLiteral(">keep me"));
    EXPECT_EQ(e.SelectionStart(), 2);
    EXPECT_EQ(e.SelectionLength(), 3);
    EXPECT_TRUE(e.CanUndo());
}

TEST(CoreConcurrency, MeasuringWhileTheHighlighterRestylesIsSafe)
{
    // Geometry and scroll paths read line runs that the highlighter
    // replaces; they must all take the lines lock.
    EditorCore e;
    e.SetKeepTextIndented(false);
    e.SetEnableLineFolding(true);
    e.SetSyntaxDefinition(CodeEditors::NewDefinition(&e, QStringLiteral("json")));
    e.resize(400, 300);
    e.show();
    QString doc = QStringLiteral("{\n");
    // The second value is 0 to 39 letters long, so line widths differ and the horizontal scroll
    // range has something to measure.
    for (int i = 0; i < 3000; ++i)
        doc += QStringLiteral("  \"key%1\": [\"%2\", %1, {\"x\": null}],\n").arg(i).arg(QString(i % 40, QLatin1Char('w')));
    doc += QStringLiteral("  \"end\": true\n}");
    for (int round = 0; round < 15; ++round) {
        // Setting the text again starts highlighting anew, so the measuring calls below run while
        // lines are being restyled.
        e.SetText(doc);
        for (int k = 0; k < 5; ++k) {
            e.ResetScroll();
            e.resize(400 + (round * 37 + k * 11) % 200, 300);
            e.RefreshHorizontalScroll();
            e.ChangeSelection((round * 997 + k * 131) % e.TextLength(), 0);
            double x = 0, y = 0;
            e.XYAtCharPos(e.CaretPos(), x, y);
            e.CharPosAtXY(qint64(x), qint64(y) - 2);
            e.ScrollToEnd();
            // repaint draws at once instead of queuing an update, so painting overlaps with the
            // highlighter too.
            e.viewport()->repaint();
        }
        QApplication::processEvents();
    }
    ASSERT_TRUE(EditingTest::WaitForHighlightRun(e, e.HighlightRun()));
    EXPECT_EQ(e.Text(), doc);
    ExpectConverged(e);
}

TEST(CoreChangePath, TextRemovedSeesTheUpdatedLineTable)
{
    EditorCore e;
    e.SetText(QStringLiteral("one\rtwo\rthree"));
    // Starts at a value no line count can have, which shows that the handler ran. It must see the
    // joined line, so the line table has to be updated before the event is raised.
    qint64 linesSeen = -1;
    QString lineSeen;
    e.OnTextRemoved = [&](qint64, const QString&) {
        linesSeen = e.LineCount();
        lineSeen = e.GetLine(0);
    };
    e.PrivateRemove(3, 1, false); // joins "one" and "two"
    EXPECT_EQ(linesSeen, 2);
    EXPECT_EQ(lineSeen, QStringLiteral("onetwo\r"));
}

TEST(CoreDocument, LongTextsSwitchFoldingOffAndBack)
{
    EditorCore e;
    e.SetEnableLineFolding(true);
    e.SetText(QString(15000, QLatin1Char('\r')));  // 15001 lines
    EXPECT_FALSE(e.EnableLineFolding());
    e.SetText(QStringLiteral("a\rb"));
    // Folding returns without being requested again, so the editor keeps the requested setting
    // apart from the one in effect.
    EXPECT_TRUE(e.EnableLineFolding());
    // The limit itself: 15000 lines keep folding on.
    EditorCore atLimit;
    atLimit.SetEnableLineFolding(true);
    atLimit.SetText(QString(14999, QLatin1Char('\r')));
    ASSERT_EQ(atLimit.LineCount(), 15000);
    EXPECT_TRUE(atLimit.EnableLineFolding());
}

// Completion belongs to the run that produced it: a pass that later work
// overtook is never reported, and each run is reported once.
TEST(CoreHighlightRuns, OnlyTheLatestRunIsReported)
{
    EditorCore e;
    e.SetKeepTextIndented(false);
    e.SetSyntaxDefinition(CodeEditors::NewDefinition(&e, QStringLiteral("json")));
    ASSERT_TRUE(EditingTest::ChangeAndWaitForHighlighting(e, [&] { e.SetText(QStringLiteral("[1,\n2,\n3]")); }));
    std::vector<quint64> reported;
    // Set only after the first text is finished, so that the run for it is not recorded.
    e.OnHighlightingComplete = [&] { reported.push_back(e.CompletedHighlightRun()); };
    auto highlighter = e.HighLighterTask(false);
    ASSERT_TRUE(highlighter);
    quint64 overtaken = 0;
    // If the old pass still counted as busy, the wait for the new pass below would end at once,
    // before the new pass had taken its number.
    while (highlighter->IsBusy())
        std::this_thread::yield(); // the reported pass may not have returned yet
    {
        LinesLock lock(*e.Lines()); // the next pass waits for this lock
        e.Insert(1, QStringLiteral(" "));
        overtaken = e.HighlightRun();
        while (!highlighter->IsBusy())
            std::this_thread::yield(); // the pass has taken its run number
        // The first pass is stuck at the lock with its number already taken. This second edit
        // raises the run number, so the first pass is out of date before it can finish. The lock
        // must be released before the wait further down, or no pass could complete.
        e.Insert(1, QStringLiteral(" "));
    }
    const quint64 latest = e.HighlightRun();
    ASSERT_GT(latest, overtaken);
    ASSERT_TRUE(EditingTest::WaitForHighlightRun(e, latest));
    EXPECT_EQ(reported, (std::vector<quint64>{latest}));
    EXPECT_EQ(e.Text(), QStringLiteral("[  1,\n2,\n3]"));
    ExpectConverged(e);

    // The same message again, an older run, or a run with lines still
    // waiting: none is reported.
    auto done = [&](quint64 run) {
        MessagePtr m = Message::Create(highlighter.get());
        m->AddInfo(1, qint64(LineHighlighter::AllDone));
        m->AddInfo(2, run);
        MessageCentre::SendMessage(m);
    };
    done(latest);
    done(overtaken);
    // With a line still waiting, even the newest run number does not count as complete.
    e.ModifiedLines().AddRange(0, 1);
    done(latest);
    e.ModifiedLines().Clear();
    EXPECT_EQ(reported, (std::vector<quint64>{latest}));
}
