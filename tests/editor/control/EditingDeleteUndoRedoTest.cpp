// Deleting keys on LF, CR and CR LF text, undone and redone with the keys:
// an undo gives back the text from before the deletion with an empty
// selection at the caret from before it, a redo the text, caret and
// selection from after it.
#include "EditingFixture.h"
#include <QClipboard>
#include <random>

using namespace SyntaxArea;
using EditingTest::RunKeys;
using EditingTest::Visible;
using EditingTest::FormOffset;
using EditingTest::InForm;
using EditingTest::kBreakForms;

namespace {

struct State {
    QString text;
    qint64 start, length, caret;
    bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& os, const State& s)
{
    return os << '"' << Visible(s.text).toStdString() << "\" " << s.start << "+" << s.length << " caret " << s.caret;
}

State StateOf(const Editor& e)
{
    return {e.Text(), e.SelectionStart(), e.SelectionLength(), e.CaretPos()};
}

// What an undo leaves: the text as it was, the selection dropped, the caret
// where it was.
State Undone(const State& before)
{
    return {before.text, before.caret, 0, before.caret};
}

// Selects start..start+length with the caret at caret (offsets of the LF
// form unless asGiven); with a length of 0 only places the caret.
void Place(Editor& e, qint64 start, qint64 length, qint64 caret, bool asGiven)
{
    const QString text = e.Text();
    auto at = [&](qint64 lfAt) { return asGiven ? lfAt : FormOffset(text, lfAt); };
    e.ChangeSelection(at(caret), 0, false);
    if (length > 0)
        e.ChangeSelection(at(start), at(start + length) - at(start), false); // the caret stays inside
}

struct Case {
    const char* name;
    const char* text; // LF form
    qint64 start, length, caret; // LF offsets
    const char* keys;
    const char* expected; // LF form
    bool asGiven = false; // text and offsets as they are, in this one form
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"Backspace", "xx\na", 0, 0, 1, "BS", "x\na"},
    {"Delete", "xx\na", 0, 0, 1, "Del", "x\na"},
    {"DeleteBeforeBreak", "xx\na", 0, 0, 2, "Del", "xxa"},
    {"BackspaceAfterBreak", "xx\na", 0, 0, 3, "BS", "xxa"},
    {"DeleteOfEmptyLine", "a\n\nb", 0, 0, 2, "Del", "a\nb"},
    {"BackspaceOfEmptyLine", "a\n\nb", 0, 0, 3, "BS", "a\nb"},
    {"WordDelete", "one two\nthree", 0, 0, 4, "C-Del", "one \nthree"},
    {"WordDeleteBeforeBreak", "x ab\ncd y", 0, 0, 4, "C-Del", "x ab y"},
    {"WordBackspace", "one two\nthree", 0, 0, 7, "C-BS", "one \nthree"},
    {"WordBackspaceAfterBreak", "x ab\ncd y", 0, 0, 5, "C-BS", "x cd y"},
    {"DeleteOfSelectionCaretAtEnd", "ab\ncd", 1, 3, 4, "Del", "ad"},
    {"DeleteOfSelectionCaretAtStart", "ab\ncd", 1, 3, 1, "Del", "ad"},
    {"BackspaceOfSelection", "ab\ncd\nef", 2, 4, 6, "BS", "abef"},
    {"DeleteOfSelectedBreak", "ab\ncd", 2, 1, 3, "Del", "abcd"},
    {"BackspaceOfSelectedWord", "one two\nthree", 4, 3, 4, "BS", "one \nthree"},
    // Mixed text: the CR before the removed X gets an LF of its own.
    {"DeleteBetweenCrAndLf", "a\rX\nb", 0, 0, 2, "Del", "a\r\n\nb", true},
    {"BackspaceBetweenCrAndLf", "a\rX\nb", 0, 0, 3, "BS", "a\r\n\nb", true},
    {"DeleteOfCrLfAfterCr", "a\r\r\nb", 0, 0, 2, "Del", "a\rb", true},
    {"BackspaceOfCrLfBeforeLf", "a\r\n\nb", 0, 0, 3, "BS", "a\nb", true},
    {"DeleteOfSelectionEndingInCr", "ab\r\ncd", 1, 2, 3, "Del", "acd", true}, // takes the pair
};

class DeleteUndoRedo : public ::testing::TestWithParam<Case> {};

TEST_P(DeleteUndoRedo, GivesBackTextAndCaret)
{
    const Case& c = GetParam();
    for (const char* form : kBreakForms) {
        if (c.asGiven && form != kBreakForms[0])
            break;
        const QString lineBreak = QString::fromLatin1(c.asGiven ? "\n" : form);
        SCOPED_TRACE("line break " + Visible(lineBreak).toStdString());
        EditingTest::Clock clock(true);
        auto e = EditingTest::MakeEditor(InForm(QString::fromLatin1(c.text), lineBreak));
        Place(*e, c.start, c.length, c.caret, c.asGiven);
        const State before = StateOf(*e);
        RunKeys(e.get(), QString::fromLatin1(c.keys));
        const State after = StateOf(*e);
        ASSERT_EQ(Visible(after.text), Visible(InForm(QString::fromLatin1(c.expected), lineBreak)));
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            RunKeys(e.get(), QStringLiteral("C-Z"));
            EXPECT_EQ(StateOf(*e), Undone(before));
            RunKeys(e.get(), QStringLiteral("C-Y"));
            EXPECT_EQ(StateOf(*e), after);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DeleteUndoRedo, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A seeded run of caret moves and edits: each edit is undone and redone at
// once, and now and then the last few edits are undone and redone together.
void RandomEdits(const QString& start, unsigned seed, int steps)
{
    SCOPED_TRACE(Visible(start).toStdString() + " seed " + std::to_string(seed));
    EditingTest::Clock clock(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("p\nq"));
    auto e = EditingTest::MakeEditor(start);
    std::mt19937 random(seed);
    const char* const moves[] = {"Left", "Right", "S-Left", "S-Right", "CS-Left", "CS-Right", "Home", "End",
                                 "S-Home", "S-End", "Up", "S-Down", "C-A"};
    const char* const edits[] = {"BS", "Del", "C-BS", "C-Del", "BS", "Del", "'a'", "Ret", "Tab", "C-X", "C-V"};
    struct Edit {
        State before, after;
    };
    std::vector<Edit> history;
    std::shared_ptr<UndoCore::UndoableAction> last;
    for (int i = 0; i < steps; ++i) {
        const bool edit = random() % 2 == 0;
        const QString key = QString::fromLatin1(edit ? edits[random() % std::size(edits)]
                                                     : moves[random() % std::size(moves)]);
        const State before = StateOf(*e);
        SCOPED_TRACE(::testing::PrintToString(before) + " step " + std::to_string(i) + " " + key.toStdString());
        if (!edit) {
            if (random() % 4 == 0) {
                const qint64 at = std::uniform_int_distribution<qint64>(0, e->TextLength())(random);
                e->ChangeSelection(at, 0, false); // a click; inside a CR LF it is moved out
            } else {
                RunKeys(e.get(), key);
            }
            continue;
        }
        clock.now += 1000; // each edit its own undo group
        RunKeys(e.get(), key);
        const State after = StateOf(*e);
        // Typing over a selection of the same text changes nothing but
        // is an edit all the same.
        if (e->UndoManager()->NextUndo() == last) {
            ASSERT_EQ(after.text, before.text);
            continue;
        }
        last = e->UndoManager()->NextUndo();
        RunKeys(e.get(), QStringLiteral("C-Z"));
        ASSERT_EQ(StateOf(*e), Undone(before));
        RunKeys(e.get(), QStringLiteral("C-Y"));
        ASSERT_EQ(StateOf(*e), after);
        history.push_back({before, after});
        if (random() % 8 == 0) {
            const size_t depth = std::min<size_t>(history.size(), 1 + random() % 6);
            for (size_t d = 0; d < depth; ++d) {
                RunKeys(e.get(), QStringLiteral("C-Z"));
                ASSERT_EQ(StateOf(*e), Undone(history[history.size() - 1 - d].before)) << "undo " << d;
            }
            for (size_t d = depth; d-- > 0;) {
                RunKeys(e.get(), QStringLiteral("C-Y"));
                ASSERT_EQ(StateOf(*e), history[history.size() - 1 - d].after) << "redo " << d;
            }
        }
    }
    EXPECT_GT(history.size(), size_t(steps / 4)); // the run edited enough to mean something
}

TEST(DeleteUndoRedoSessions, RandomEditsInEveryForm)
{
    const QString lfText = QStringLiteral("one two\nthree\n\n four(five)\n\nsix\n");
    unsigned seed = 21;
    for (const char* form : kBreakForms)
        RandomEdits(InForm(lfText, QString::fromLatin1(form)), seed++, 500);
    RandomEdits(QStringLiteral("a\rb\nc\r\n\n\r\rd e\r\nf"), seed, 500);
}

} // namespace
