// Find: literal search with case and wrap options, in code-point offsets.
#include "EditingFixture.h"
#include "editor/control/FindText.h"

using namespace SyntaxArea;

TEST(FindLiteralText, Table)
{
    struct Case {
        const char* doc;
        const char* what;
        bool ignoreCase;
        qint64 start;
        qint64 offset;
        qint64 length;
    };
    const Case cases[] = {
        {"a.b axb", ".", false, 0, 1, 1},
        {"axb a.b", ".", false, 0, 5, 1},
        {"f(x) fx", "(x", false, 0, 1, 2},
        {"a\\b", "\\b", false, 0, 1, 2},
        {"Hello hello", "hello", false, 0, 6, 5},
        {"HELLO", "hello", true, 0, 0, 5},
        {"HELLO", "hello", false, 0, -1, 0},
        {"abcabc", "abc", false, 1, 3, 3},
        {"abc", "abc", false, 4, -1, 0},
        {"a\rb", "a\nb", false, 0, -1, 0},
        {"a\rb", "a\rb", false, 0, 0, 3},
        {"\xf0\x9f\x98\x80x\xc3\xa9y", "y", false, 0, 3, 1},
        {"\xf0\x9f\x98\x80x\xf0\x9f\x98\x80y", "\xf0\x9f\x98\x80y", false, 1, 2, 2},
        {"$^|*+?{}[]", "{}[", false, 0, 6, 3},
        {"abc", "", false, 0, -1, 0},
    };
    for (const Case& c : cases) {
        GapBuffer b;
        b.SetText(QString::fromUtf8(c.doc));
        const FindMatch m = FindLiteral(b, QString::fromUtf8(c.what), c.ignoreCase, c.start);
        EXPECT_EQ(m.Offset, c.offset) << c.doc << " / " << c.what;
        if (c.offset >= 0)
            EXPECT_EQ(m.Length, c.length) << c.doc << " / " << c.what;
    }
}

TEST(FindInEditor, StepsThroughMatchesWithSelection)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("one two one two one"));
    EXPECT_EQ(e->Find(QStringLiteral("one"), false, false, true, -1, true), 0);
    EXPECT_EQ(e->SelectionLength(), 3);
    EXPECT_EQ(e->Find(QStringLiteral("one"), false, false, true, -1, true), 8);
    EXPECT_EQ(e->Find(QStringLiteral("one"), false, false, true, -1, true), 16);
    EXPECT_EQ(e->Find(QStringLiteral("one"), false, false, true, -1, true), -1);
    EXPECT_EQ(e->SelectionStart(), 16); // a failed search leaves the selection
}

TEST(FindInEditor, WithoutSelectLeavesTheSelection)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("abc abc"));
    e->ChangeSelection(1, 1);
    EXPECT_EQ(e->Find(QStringLiteral("abc"), false, false, false, 2, false), 4);
    EXPECT_EQ(e->SelectionStart(), 1);
    EXPECT_EQ(e->SelectionLength(), 1);
}

TEST(FindInEditor, WrapHonoursTheSelectFlag)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("needle hay"));
    e->ChangeSelection(5, 0);
    EXPECT_EQ(e->Find(QStringLiteral("needle"), false, true, false, -1, false), 0);
    EXPECT_EQ(e->CaretPos(), 5); // not selected
    EXPECT_EQ(e->Find(QStringLiteral("needle"), false, true, false, -1, true), 0);
    EXPECT_EQ(e->SelectionLength(), 6);
    EXPECT_EQ(e->Find(QStringLiteral("absent"), false, true, false, -1, true), -1);
    EXPECT_EQ(e->Find(QString(), false, true, false, -1, true), -1);
}
