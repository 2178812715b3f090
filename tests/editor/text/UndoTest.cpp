/*
 * Tests the undo manager and the records that replay text edits. Some tests push Action objects,
 * which log their calls, to check grouping by event id, the dirty state and refused pushes. Others
 * use FakeEditor, whose edits change the buffer and the line manager and push a record; a replay
 * comes back through the same editor methods while the manager refuses new entries.
 * NormalisingEditor rewrites line breaks on the way in, which shows whether a replay keeps them
 * exact.
 */
#include "ModelFixture.h"
#include "editor/text/IEditor.h"
#include "editor/text/UndoRecords.h"
#include <gtest/gtest.h>

using namespace SyntaxArea;
using namespace UndoCore;

namespace {

// Writes undo or redo and its name to a log, so that tests can compare the order of calls. The log
// is not owned and has to outlive the calls.
class Action : public UndoableAction {
public:
    Action(std::vector<QString>* log, QString name, qint64 id) : mLog(log), mName(std::move(name)), mId(id) {}
    QString Description() const override { return mName; }
    void SetDescription(const QString& d) override { mName = d; }
    qint64 EventID() const override { return mId; }
    void SetEventID(qint64 id) override { mId = id; }
    void Undo() override
    {
        mLog->push_back(QStringLiteral("undo ") + mName);
        // The hook runs while the manager is still inside Undo, which lets a test push or throw at
        // that moment.
        if (OnUndo)
            OnUndo();
    }
    void Redo() override { mLog->push_back(QStringLiteral("redo ") + mName); }
    std::function<void()> OnUndo;

private:
    std::vector<QString>* mLog;
    QString mName;
    qint64 mId;
};

struct UndoFixture : ::testing::Test {
    std::vector<QString> log;
    int refreshes = 0;
    UndoManager manager;
    void SetUp() override { manager.SetRefreshCallback([this] { ++refreshes; }); }
    std::shared_ptr<Action> Make(const char* name, qint64 id) { return std::make_shared<Action>(&log, name, id); }
};

// A minimal editor that follows the editor control's edit protocol.
class FakeEditor : public IEditor {
public:
    std::shared_ptr<GapBuffer> Buffer = std::make_shared<GapBuffer>();
    std::shared_ptr<LineManager> Lines = std::make_shared<LineManager>(Buffer, 4);
    UndoManager* Undo = nullptr;
    qint64 Caret = 0;
    qint64 SelectionLength = 0; // a selection runs from the caret; placing the caret empties it
    qint64 EventId = 0;

    void SetText(const Text& t)
    {
        Buffer->SetText(t);
        // The line manager gets the new length and shares the buffer, so the buffer has to be
        // filled first.
        Lines->SetText(Buffer->Length());
    }

    qint64 CaretPos() const override { return Caret; }
    void SetCaretPos(qint64 o) override { Caret = o; }
    bool EnableDefinitionExtensions() const override { return false; }
    void SetEnableDefinitionExtensions(bool) override {}
    bool EnableLineFolding() const override { return false; }
    void SetEnableLineFolding(bool) override {}
    bool IndentVisually() const override { return false; }
    void SetIndentVisually(bool) override {}
    void Insert(qint64 offset, const Text& text) override
    {
        PrivateReplace(offset, 0, text);
    }
    void InvalidateLine(qint64) override {}
    qint64 MaxVisibleLines() const override { return 10; }
    LineManager* PrivateLines() override { return Lines.get(); }
    void PrivateRemove(qint64 offset, qint64 length, bool moveCaret) override
    {
        LinesLock guard(*this);
        const qint64 start = std::max<qint64>(offset, 0);
        const Text removed = Buffer->GetText(start, length);
        // Text and attributes are read before the buffer changes; afterwards the removed part
        // could no longer be recorded.
        auto attrs = Lines->GetAttributesOfLinesInRange(start, length);
        if (!Buffer->Remove(offset, length))
            return;
        // The record takes Caret as it is before the move below, and is made only when the buffer
        // did remove something. During an undo the manager turns this push away, so a replay
        // through here adds no record.
        if (Undo)
            Undo->Push(std::make_shared<UndoableDelete>(this, offset, length, removed, attrs, Caret, EventId,
                                                        QStringLiteral("Delete Text"), moveCaret));
        Lines->Remove(offset, length);
        if (moveCaret)
            Caret = std::max<qint64>(0, Caret - length);
    }
    void PrivateReplace(qint64 offset, qint64 length, const Text& text, const ReplaceOptions& options = {}) override
    {
        LinesLock guard(*this);
        const Text old = Buffer->GetText(offset, length);
        auto attrs = Lines->GetAttributesOfLinesInRange(offset, length);
        // A negative event id in the options means that the caller chose none, and the editor's
        // current one is used.
        if (Undo && options.RecordUndo)
            Undo->Push(std::make_shared<UndoableReplace>(this, offset, length, old, text, attrs, Caret,
                                                         options.EventID < 0 ? EventId : options.EventID,
                                                         QStringLiteral("Insert Text")));
        Buffer->Replace(offset, length, text);
        Lines->Replace(offset, length, text, options.MarkLinesDirty);
        Caret = offset + static_cast<qint64>(text.size());
    }
    std::shared_ptr<HighlightDefinition> RaiseRequestDefinitionExtension(const QString&) override { return nullptr; }
    void RedrawCaret() override {}
    qint64 SelectionStart() const override { return Caret; }
    void SetSelectionStart(qint64 o) override
    {
        // SetCaretPos leaves SelectionLength alone; this setter empties it. The checks for an
        // empty selection after an undo therefore depend on the record placing the caret through
        // here.
        Caret = o;
        SelectionLength = 0;
    }
    std::shared_ptr<TokenStyle> StyleForToken(const QString&, const QString&) override { return nullptr; }
    Color TextColor() const override { return 0; }
    void SetTextColor(Color) override {}
    qint64 TextLength() const override { return Buffer->Length(); }
    DataRange VisibleLineRange() const override { return DataRange(0, 10); }
    void SetVisibleLineRange(const DataRange&) override {}
};

} // namespace

TEST_F(UndoFixture, GroupsByEventId)
{
    // The three neighbours with id 7 form one step and d with id 9 another. Undo runs a step
    // backwards, c b a, and redo forwards, a b c; one redo leaves d waiting.
    manager.Push(Make("a", 7));
    manager.Push(Make("b", 7));
    manager.Push(Make("c", 7));
    manager.Push(Make("d", 9));
    manager.Undo();
    EXPECT_EQ(log, (std::vector<QString>{"undo d"}));
    manager.Undo();
    EXPECT_EQ(log, (std::vector<QString>{"undo d", "undo c", "undo b", "undo a"}));
    log.clear();
    manager.Redo();
    EXPECT_EQ(log, (std::vector<QString>{"redo a", "redo b", "redo c"}));
    EXPECT_TRUE(manager.CanRedo());
    EXPECT_EQ(manager.NextRedo()->Description(), QStringLiteral("d"));

    // Equal ids of 0 do not form a group: one undo takes y and leaves x.
    UndoManager zero;
    zero.Push(Make("x", 0));
    zero.Push(Make("y", 0));
    log.clear();
    zero.Undo();
    EXPECT_EQ(log, (std::vector<QString>{"undo y"}));
}

TEST_F(UndoFixture, MismatchedIdMovesNothingButRefreshes)
{
    manager.Push(Make("a", 7));
    const int before = refreshes;
    // The action on top has id 7, so asking for 5 takes nothing off the stack, yet the callback
    // runs once. On an empty manager, and for a null action, it does not run at all.
    manager.Undo(5);
    EXPECT_EQ(manager.UndoCount(), 1);
    EXPECT_EQ(manager.UndoStackIndex(), 1);
    EXPECT_EQ(refreshes, before + 1);
    UndoManager empty;
    int r = 0;
    empty.SetRefreshCallback([&] { ++r; });
    empty.Undo();
    empty.Redo();
    empty.Push(nullptr);
    EXPECT_EQ(r, 0);
}

TEST_F(UndoFixture, DirtyCounter)
{
    // The index counts steps from the clean point: 1 after the push, 0 after the undo.
    // ResetDirtyFlag makes the present state the new 0, so the undo after it leads to -1, which is
    // dirty too.
    manager.Push(Make("a", 0));
    EXPECT_TRUE(manager.IsDirty());
    manager.Undo();
    EXPECT_FALSE(manager.IsDirty());
    manager.Redo();
    EXPECT_TRUE(manager.IsDirty());
    manager.ResetDirtyFlag();
    EXPECT_FALSE(manager.IsDirty());
    manager.Undo();
    EXPECT_EQ(manager.UndoStackIndex(), -1);
    EXPECT_TRUE(manager.IsDirty());
    // The clean point was on the redo stack: a new action loses it for good.
    manager.Push(Make("b", 0));
    EXPECT_FALSE(manager.CanRedo());
    // Counting up from -1 gives 0 again, but the clean state needed a, which went with the redo
    // stack. Dirtiness therefore cannot be judged from the index alone.
    EXPECT_EQ(manager.UndoStackIndex(), 0);
    EXPECT_TRUE(manager.IsDirty());
    manager.ResetDirtyFlag();
    EXPECT_FALSE(manager.IsDirty());
    manager.Push(Make("c", 0));
    const int before = refreshes;
    manager.Reset();
    EXPECT_EQ(refreshes, before + 1);
    EXPECT_FALSE(manager.CanUndo());
    EXPECT_FALSE(manager.CanRedo());
    EXPECT_FALSE(manager.IsDirty());
}

TEST_F(UndoFixture, DisabledManagerAndRefusalWhileUndoing)
{
    auto a = Make("a", 0);
    manager.Push(a);
    manager.SetEnabled(false);
    manager.Push(Make("ignored", 0));
    // While disabled the manager hides a but still stores it: after enabling the count is 1,
    // without the ignored action.
    EXPECT_FALSE(manager.CanUndo());
    EXPECT_EQ(manager.NextUndo(), nullptr);
    manager.SetEnabled(true);
    EXPECT_EQ(manager.UndoCount(), 1);

    // The manager holds the same object as a, so the hook can be set after the push. The nested
    // push is refused: the undo count ends at 0, and only a reaches the redo stack.
    a->OnUndo = [&] {
        EXPECT_TRUE(manager.IsUndoing());
        manager.Push(Make("nested", 0));
    };
    manager.Undo();
    EXPECT_FALSE(manager.IsUndoing());
    EXPECT_EQ(manager.UndoCount(), 0);
    EXPECT_EQ(manager.RedoCount(), 1);
}

TEST_F(UndoFixture, ThrowingActionClearsUndoingMark)
{
    auto a = Make("a", 0);
    a->OnUndo = [] { throw Gearloft::RuntimeException(QStringLiteral("fail")); };
    manager.Push(a);
    EXPECT_THROW(manager.Undo(), Gearloft::RuntimeException);
    EXPECT_FALSE(manager.IsUndoing());
    // Accepted because the mark is cleared. The count of 1 is b alone, so the action that threw
    // does not stay on the undo stack.
    manager.Push(Make("b", 0));
    EXPECT_EQ(manager.UndoCount(), 1);
}

TEST(UndoRecordsTest, ReplayThroughEditor)
{
    UndoManager manager;
    FakeEditor editor;
    editor.Undo = &manager;
    editor.SetText(Text(U"hello\rworld"));
    manager.Reset();

    editor.Caret = 5;
    // Different event ids keep the three edits apart, so each Undo below reverts exactly one.
    editor.EventId = 1;
    editor.Insert(5, Text(U" there"));
    editor.EventId = 2;
    // The insertion left the caret at 11 and the deletion will move it to 6, so finding 9 after
    // the undo shows that the record stored the value from in between.
    editor.Caret = 9;
    editor.PrivateRemove(0, 3, true); // "lo there\rworld"
    EXPECT_EQ(editor.Buffer->GetAllText(), U"lo there\rworld");
    editor.EventId = 3;
    editor.PrivateReplace(9, 5, Text(U"W\r\nX"));
    EXPECT_EQ(editor.Buffer->GetAllText(), U"lo there\rW\r\nX");

    manager.Undo();
    EXPECT_EQ(editor.Buffer->GetAllText(), U"lo there\rworld");
    manager.Undo();
    EXPECT_EQ(editor.Buffer->GetAllText(), U"hello there\rworld");
    EXPECT_EQ(editor.Caret, 9); // the caret from before the deletion
    manager.Undo();
    EXPECT_EQ(editor.Buffer->GetAllText(), U"hello\rworld");
    EXPECT_FALSE(manager.IsDirty());
    EXPECT_EQ(manager.UndoCount(), 0);
    EXPECT_EQ(manager.RedoCount(), 3); // replays recorded nothing new

    manager.Redo();
    manager.Redo();
    manager.Redo();
    EXPECT_EQ(editor.Buffer->GetAllText(), U"lo there\rW\r\nX");
    {
        // Builds the lines anew from the final text and compares them with those updated edit by
        // edit. This would show a replay that changed the buffer but left the lines out of step.
        TestSupport::Model check;
        check.Set(editor.Buffer->GetAllText());
        ASSERT_EQ(editor.Lines->Count(), check.Lines->Count());
        for (qint64 i = 0; i < check.Lines->Count(); ++i)
            EXPECT_EQ(editor.Lines->GetLine(i)->Length(), check.Lines->GetLine(i)->Length());
    }

    // The caret is clamped to the text.
    auto record = std::make_shared<UndoableDelete>(&editor, 0, 2, Text(U"ab"), TextLineAttributesList{}, 999, 0,
                                                   QStringLiteral("Delete Text"));
    // The recorded caret 999 lies far behind the text, so it has to come down to the length that
    // the text has after the restore.
    record->Undo();
    EXPECT_EQ(editor.Caret, editor.Buffer->Length());
    auto negative = std::make_shared<UndoableDelete>(&editor, 0, 2, Text(U"ab"), TextLineAttributesList{}, -4, 0,
                                                     QStringLiteral("Delete Text"));
    negative->Undo();
    EXPECT_EQ(editor.Caret, 0);
}

namespace {

// Stores line breaks as CR, as the editor's change path does, except for a
// change asked to keep its text as given.
class NormalisingEditor : public FakeEditor {
public:
    void PrivateReplace(qint64 offset, qint64 length, const Text& text, const ReplaceOptions& options = {}) override
    {
        Text stored = text;
        if (options.LineEnds != LineEndForm::AsGiven) {
            stored.clear();
            // CR LF and a lone LF both become one CR; the LF of a pair is skipped once its CR is
            // stored, so x CR LF y is stored as x CR y. SetText and removals do not pass through
            // here and keep their line breaks.
            for (size_t i = 0; i < text.size(); ++i) {
                stored.push_back(text[i] == LF ? CR : text[i]);
                if (text[i] == CR && i + 1 < text.size() && text[i + 1] == LF)
                    ++i;
            }
        }
        FakeEditor::PrivateReplace(offset, length, stored, options);
    }
};

} // namespace

// An undone removal leaves an empty selection at the caret from before it;
// a redone one puts the caret where the removal left it: behind the text
// for a Delete, at the text's start for a Backspace, wherever the caret has
// gone in between.
TEST(UndoRecordsTest, RedoPutsTheCaretWhereTheRemovalLeftIt)
{
    UndoManager manager;
    FakeEditor editor;
    editor.Undo = &manager;
    editor.SetText(Text(U"xx\ra"));
    editor.Caret = 1;
    editor.EventId = 1;
    editor.PrivateRemove(1, 1, false); // Delete: "x\ra"
    editor.Caret = 2;
    editor.EventId = 2;
    editor.PrivateRemove(1, 1, true); // Backspace: "xa"
    ASSERT_EQ(editor.Buffer->GetAllText(), U"xa");
    ASSERT_EQ(editor.Caret, 1);
    editor.SelectionLength = 1;
    manager.Undo();
    EXPECT_EQ(editor.Caret, 2);
    EXPECT_EQ(editor.SelectionLength, 0);
    editor.SelectionLength = 2;
    manager.Undo();
    EXPECT_EQ(editor.Buffer->GetAllText(), U"xx\ra");
    EXPECT_EQ(editor.Caret, 1);
    EXPECT_EQ(editor.SelectionLength, 0);
    // Moves the caret away from the removal. A bare repeat of the Delete would leave it at 4, and
    // a bare repeat of the Backspace from 0 would give max(0, 0 - 1) = 0; both redos have to end
    // at 1.
    editor.Caret = 4;
    manager.Redo();
    EXPECT_EQ(editor.Buffer->GetAllText(), U"x\ra");
    EXPECT_EQ(editor.Caret, 1);
    editor.Caret = 0;
    manager.Redo();
    EXPECT_EQ(editor.Buffer->GetAllText(), U"xa");
    EXPECT_EQ(editor.Caret, 1);

    // Records made without saying keep the Backspace side.
    UndoableDelete plain(&editor, 0, 1, Text(U"x"), TextLineAttributesList{}, 1, 0, QStringLiteral("Delete Text"));
    EXPECT_TRUE(plain.MoveCaret);
}

TEST(UndoRecordsTest, ReplayKeepsLineEndsExactly)
{
    UndoManager manager;
    NormalisingEditor editor;
    editor.Undo = &manager;
    const Text start = U"ab\r\ncd\nef\rg";
    editor.SetText(start);
    editor.EventId = 1;
    editor.PrivateRemove(2, 2, false); // the CR LF
    editor.EventId = 2;
    // The first 7 characters are abcd, LF and ef, so the CR before g stays. The replays have to
    // ask for AsGiven too: otherwise this redo would store x CR y, and the undos would turn the
    // restored LF and CR LF into CR.
    editor.PrivateReplace(0, 7, Text(U"x\r\ny"), {.LineEnds = LineEndForm::AsGiven});
    const Text last = editor.Buffer->GetAllText();
    ASSERT_EQ(last, Text(U"x\r\ny\rg"));
    manager.Undo();
    EXPECT_EQ(editor.Buffer->GetAllText(), Text(U"abcd\nef\rg"));
    manager.Undo();
    EXPECT_EQ(editor.Buffer->GetAllText(), start);
    manager.Redo();
    manager.Redo();
    EXPECT_EQ(editor.Buffer->GetAllText(), last);
}

TEST(UndoRecordsTest, RecordsOutliveTheirEditor)
{
    UndoManager manager;
    {
        // The block destroys the editor while the manager outside it still holds a record made
        // from a pointer to that editor.
        FakeEditor editor;
        editor.Undo = &manager;
        editor.SetText(Text(U"abc"));
        editor.Insert(1, Text(U"x"));
    }
    ASSERT_TRUE(manager.CanUndo());
    manager.Undo(); // the editor is gone: the record moves, the text does not
    EXPECT_EQ(manager.RedoCount(), 1);
    EXPECT_EQ(manager.UndoStackIndex(), 0);
}
