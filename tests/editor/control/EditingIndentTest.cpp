// Automatic indentation, the leading-whitespace rule of deleting, and
// code-block completion.
#include "EditingFixture.h"
#include "editor/core/CodeEditors.h"

using namespace SyntaxArea;
using EditingTest::RunKeys;
using EditingTest::Visible;

namespace {

// Builds an editor whose JSON text goes in last, because the switches set before it may re-indent
// whatever is already there. With visual on, indentation is kept as each line's Indent() value;
// with it off, it is written into the text as tabs.
std::unique_ptr<Editor> JsonEditor(const QString& text, bool visual)
{
    auto e = EditingTest::MakeEditor();
    e->SetKeepTextIndented(false);
    e->SetIndentVisually(visual);
    e->SetSyntaxDefinition(CodeEditors::NewDefinition(e.get(), QStringLiteral("json")));
    e->SetText(text);
    return e;
}

} // namespace

TEST(EditingIndent, IndentStr)
{
    // One tab per level, with the result capped at 256 characters, so 300 levels give 256 tabs.
    EXPECT_EQ(Editor::IndentStr(0), QString());
    EXPECT_EQ(Editor::IndentStr(3), QStringLiteral("\t\t\t"));
    EXPECT_EQ(Editor::IndentStr(300).size(), 256);
}

// The four leading spaces leave the text and the depth moves into Indent(): 16 for the line inside
// the braces, 0 for both brace lines.
TEST(EditingIndent, VisualReindentOfJsonObject)
{
    auto e = JsonEditor(QStringLiteral("{\r    \"a\": 1\r}"), true);
    e->ReIndentText();
    EXPECT_EQ(Visible(e->Text()), QStringLiteral("{\\r\"a\": 1\\r}"));
    EXPECT_EQ(e->Lines()->GetLine(0)->Indent(), 0);
    EXPECT_EQ(e->Lines()->GetLine(1)->Indent(), 16);
    EXPECT_EQ(e->Lines()->GetLine(2)->Indent(), 0);
    e->Undo(); // one undo group for the whole pass
    EXPECT_EQ(Visible(e->Text()), QStringLiteral("{\\r    \"a\": 1\\r}"));
}

// Tabs follow the nesting: "1" sits inside two brackets and gets two, while the closing "]" goes
// back to its opener's level, its four spaces replaced by one tab.
TEST(EditingIndent, RealReindentWritesTabs)
{
    auto e = JsonEditor(QStringLiteral("{\r\"a\": [\r1\r    ]\r}"), false);
    e->ReIndentText();
    EXPECT_EQ(Visible(e->Text()), QStringLiteral("{\\r\\t\"a\": [\\r\\t\\t1\\r\\t]\\r}"));
}

TEST(EditingIndent, RealModeKeepsWhitespaceWhenNotReplacing)
{
    auto e = JsonEditor(QStringLiteral("{\r\"a\": {\r    }"), false);
    e->ReIndentText();
    ASSERT_EQ(Visible(e->Text()), QStringLiteral("{\\r\\t\"a\": {\\r\\t}"));
    // Replace the closing line by one with spaces, then indent it alone.
    const qint64 start = e->Lines()->GetLine(2)->Offset();
    e->Replace(start, e->TextLength() - start, QStringLiteral("    }"), false);
    std::optional<QString> state;
    // With false as second argument the line's own whitespace stays and the tab goes in front of
    // it, so "    }" becomes a tab, four spaces and the brace.
    EXPECT_TRUE(e->PrivateIndentLine(2, false, state));
    EXPECT_EQ(Visible(e->Text()), QStringLiteral("{\\r\\t\"a\": {\\r\\t    }"));
}

// A closing brace with nothing open must not push the depth below zero.
TEST(EditingIndent, ClosingLineWithoutOpener)
{
    auto e = JsonEditor(QStringLiteral("}"), true);
    e->ReIndentText();
    EXPECT_EQ(e->Lines()->GetLine(0)->Indent(), 0);
}

TEST(EditingIndent, NoDefinitionGivesZero)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("  a\r  b"));
    e->ReIndentText();
    EXPECT_EQ(e->Text(), QStringLiteral("  a\r  b"));
    EXPECT_EQ(e->Lines()->GetLine(1)->Indent(), 0);
}

TEST(EditingIndent, TypedClosingBraceReindentsInRealMode)
{
    auto e = JsonEditor(QStringLiteral("{\r\t\"a\": 1\r\t"), false);
    e->ReIndentText();
    e->ChangeSelection(e->TextLength(), 0);
    e->HandleInsertText(QStringLiteral("}"));
    // If the third line is absent, an empty string is compared, so the test fails instead of
    // reading that line.
    EXPECT_EQ(Visible(e->Lines()->GetLine(2) ? e->GetLine(2) : QString()), QStringLiteral("\\t}"));
}

TEST(EditingDelete, LeadingWhitespaceRule)
{
    struct Case {
        const char* name;
        const char* text;
        qint64 caret;
        const char* keys;
        const char* expected;
        qint64 caretAfter;
    };
    // In the first case offset 5 is the CR and 6 to 9 are spaces, so Backspace at 10 removes all
    // five characters and leaves the caret at 5. The first line has no break to join over, so
    // nothing is deleted there. Del is refused at 2, where a leading space follows, but takes the
    // "x" at 4.
    const Case cases[] = {
        {"BackspaceJoinsIndentedLine", "line1\r    x", 10, "BS", "line1x", 5},
        {"BackspaceAtColumnZero", "line1\rx", 6, "BS", "line1x", 5},
        {"BackspaceOnFirstLineNothing", "    x", 4, "BS", "    x", 4},
        {"DeleteBeforeLeadingSpaceRefused", "a\r  x", 2, "Del", "a\r  x", 2},
        {"DeleteBeforeFirstNonBlank", "a\r  x", 4, "Del", "a\r  ", 4},
    };
    for (const Case& c : cases) {
        auto e = EditingTest::MakeEditor(QString::fromLatin1(c.text));
        // These two settings together bring the rule into force; the next test shows the same
        // Backspace without them.
        e->SetIndentVisually(false);
        e->SetKeepTextIndented(true);
        e->SetText(QString::fromLatin1(c.text)); // the switches may re-indent
        e->ChangeSelection(c.caret, 0);
        RunKeys(e.get(), QString::fromLatin1(c.keys));
        EXPECT_EQ(Visible(e->Text()), Visible(QString::fromLatin1(c.expected))) << c.name;
        EXPECT_EQ(e->CaretPos(), c.caretAfter) << c.name;
    }
}

// Same text and caret as the first case above, but only one space goes and the line break stays.
TEST(EditingDelete, DefaultSettingsDeleteOneCharacter)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("line1\r    x"));
    e->ChangeSelection(10, 0);
    RunKeys(e.get(), QStringLiteral("BS"));
    EXPECT_EQ(Visible(e->Text()), QStringLiteral("line1\\r   x"));
}

TEST(EditingDelete, DeletionsWithoutCommandGroupWithinThreeSeconds)
{
    // Declared before the editor, so it is in force when the editor is made and outlives it.
    EditingTest::Clock clock;
    auto e = EditingTest::MakeEditor(QStringLiteral("abcd"));
    e->ChangeSelection(4, 0);
    e->HandleDelete(false, false);
    clock.now += 60;
    e->HandleDelete(false, false);
    // The two deletions, 60 ticks apart, form one group, so a single undo brings back both
    // characters.
    e->Undo();
    EXPECT_EQ(e->Text(), QStringLiteral("abcd"));
    e->ChangeSelection(4, 0);
    e->HandleInsertText(QStringLiteral("x"));
    clock.now += 1;
    e->HandleDelete(false, false); // after typing: a new group
    e->Undo();
    EXPECT_EQ(e->Text(), QStringLiteral("abcdx"));
}

// The first argument picks the direction: false deletes back from the caret, true forward. Back
// from 7 takes "bar" and leaves the spaces on both sides; forward from 0 takes "foo" and stops
// before them.
TEST(EditingDelete, ByWord)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("foo bar baz"));
    e->ChangeSelection(7, 0);
    e->HandleDelete(false, true);
    EXPECT_EQ(e->Text(), QStringLiteral("foo  baz"));
    e->ChangeSelection(0, 0);
    e->HandleDelete(true, true);
    EXPECT_EQ(e->Text(), QStringLiteral("  baz"));
}

TEST(EditingCodeBlock, AltReturnAsksTheHost)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("if x"));
    QString seenLine;
    qint64 seenColumn = -1;
    bool seenEnd = false;
    // The host sees the caret's line, the column and whether the caret is at the line's end; the
    // string it returns is inserted at the caret.
    e->OnRequestCodeBlockCompletion = [&](const QString& line, qint64 column, bool atEnd) {
        seenLine = line;
        seenColumn = column;
        seenEnd = atEnd;
        return QStringLiteral(" {\r}");
    };
    e->ChangeSelection(4, 0);
    RunKeys(e.get(), QStringLiteral("A-Ret"));
    EXPECT_EQ(seenLine, QStringLiteral("if x"));
    EXPECT_EQ(seenColumn, 4);
    EXPECT_TRUE(seenEnd);
    EXPECT_EQ(Visible(e->Text()), QStringLiteral("if x {\\r}"));
    // The caret ends up behind the inserted text: 4 plus the four characters of the completion,
    // its CR included.
    EXPECT_EQ(e->CaretPos(), 8);
}
