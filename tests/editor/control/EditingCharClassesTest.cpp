// Character classes, scanners, words and bracket partners.
#include "EditingFixture.h"
#include "editor/control/CharClasses.h"

using namespace SyntaxArea;

namespace {

GapBuffer Buffer(const QString& text)
{
    GapBuffer b;
    b.SetText(QStringView(text));
    return b;
}

} // namespace

TEST(EditingCharClasses, ClassTests)
{
    struct Case {
        const char* text;
        bool alpha, space, bracket;
    };
    // The tests look for a character of the class anywhere in the string, so "+ x" counts as both
    // alpha and space, and the empty string as nothing. "<" is not a bracket here.
    const Case cases[] = {
        {"a", true, false, false},      {"_", true, false, false},     {"7", true, false, false},
        {" ", false, true, false},      {"\t", false, true, false},    {"\r", false, true, false},
        {"(", false, false, true},      {"}", false, false, true},     {"<", false, false, false},
        {"", false, false, false},      {"+ x", true, true, false},    {"\xc3\xa9", true, false, false},
    };
    for (const Case& c : cases) {
        // The last case is one é written as two UTF-8 bytes; read as Latin-1 it would be two
        // characters.
        const QString s = QString::fromUtf8(c.text);
        EXPECT_EQ(Editor::IsAlpha(s), c.alpha) << c.text;
        EXPECT_EQ(Editor::IsWhitespace(s), c.space) << c.text;
        EXPECT_EQ(EditorCore::IsBlockChar(s), c.bracket) << c.text;
    }
}

TEST(EditingCharClasses, MatchesRegexSearchesAnywhere)
{
    EXPECT_TRUE(MatchesRegex(QStringLiteral("\\w"), QStringLiteral("  x ")));
    EXPECT_FALSE(MatchesRegex(QStringLiteral("\\w"), QStringLiteral(" ")));
    EXPECT_TRUE(MatchesRegex(QStringLiteral("\\s"), QStringLiteral("\r")));
    // A pattern that does not compile throws; it is not reported as "no match".
    EXPECT_THROW(MatchesRegex(QStringLiteral("(unclosed"), QStringLiteral("x")), Gearloft::InvalidArgumentException);
}

TEST(EditingCharClasses, URLs)
{
    struct Case {
        const char* text;
        bool url;
    };
    const Case cases[] = {
        {"see https://example.com/a?b=1 now", true},
        {"<http://x.org>", true},
        {"ftp://host.", true},          // the trailing dot is left out of the match
        {"ab://host", false},           // fewer than three letters
        {"http://.", false},            // only a dot follows
        {"http://,", false},
        {"1http://host", false},        // a digit right before the letters
        {"_http://host", false},
        {"no url here", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Editor::IsURL(QString::fromUtf8(c.text)), c.url) << c.text;
}

TEST(EditingCharClasses, Scanners)
{
    const GapBuffer b = Buffer(QStringLiteral("ab cd"));
    // Forward scans give the index of the character found, here the space at 2, or the text's
    // length when there is none. A start past the end, such as 9, also gives the length.
    EXPECT_EQ(Scan::NextNonAlpha(b, 0), 2);
    EXPECT_EQ(Scan::NextNonAlpha(b, 4), 5);
    EXPECT_EQ(Scan::NextNonAlpha(b, 9), 5);
    // The character at the start position does not count: b at 1 is alpha, yet the answer is the c
    // at 3.
    EXPECT_EQ(Scan::NextAlpha(b, 1), 3);
    // Backward scans give the position just after the character found: the space is at 2, so 3.
    // With nothing found they give 0.
    EXPECT_EQ(Scan::PreviousNonAlpha(b, 5), 3);
    EXPECT_EQ(Scan::PreviousNonAlpha(b, 3), 0); // the space left of 3 is not examined
    EXPECT_EQ(Scan::PreviousAlpha(b, 0), 0);
    EXPECT_EQ(Scan::PreviousAlpha(b, 1), 0);
    const GapBuffer empty;
    EXPECT_EQ(Scan::NextAlpha(empty, 0), 0);
    EXPECT_EQ(Scan::NextNonAlpha(empty, -1), 0);
    const GapBuffer spaces = Buffer(QStringLiteral("    "));
    EXPECT_EQ(Scan::NextNonWhitespace(spaces, 0, -1), 4);
    EXPECT_EQ(Scan::PreviousNonWhitespace(spaces, 4), 0);
    const GapBuffer lines = Buffer(QStringLiteral("ab\rcd\ref"));
    // The CRs are at 2 and 5, so the line holding position 8 starts at 6. From 2, the CR lies to
    // the right and is not seen, which leaves 0.
    EXPECT_EQ(Scan::PreviousLineDelimiter(lines, 8, CR), 6);
    EXPECT_EQ(Scan::PreviousLineDelimiter(lines, 2, CR), 0);
}

TEST(EditingCharClasses, Reverse)
{
    EXPECT_EQ(Reverse(QString()), QString());
    EXPECT_EQ(Reverse(QStringLiteral("a")), QStringLiteral("a"));
    EXPECT_EQ(Reverse(QStringLiteral("abc")), QStringLiteral("cba"));
    // The surrogate pair moves as one character; swapping its halves would leave invalid text.
    EXPECT_EQ(Reverse(QStringLiteral("a\U0001F600b")), QStringLiteral("b\U0001F600a"));
    // A U+FEFF that ends up first is kept.
    EXPECT_EQ(Reverse(QStringLiteral("a\uFEFF")), QStringLiteral("\uFEFFa"));
}

TEST(EditingCharClasses, GetWord)
{
    const QString text = QStringLiteral("ab cd");
    // One entry for each caret position from 0 to 5. Position 2 touches the end of "ab" and
    // position 3 the start of "cd", so both still find a word.
    const char* expected[] = {"ab", "ab", "ab", "cd", "cd", "cd"};
    for (int pos = 0; pos <= 5; ++pos)
        EXPECT_EQ(Editor::GetWord(pos, text), QString::fromLatin1(expected[pos])) << pos;
    EXPECT_EQ(Editor::GetWord(2, QStringLiteral("x\ryz w")), QStringLiteral("x"));
    const GapBuffer b = Buffer(QStringLiteral("f(foo=bar)/x"));
    // The last argument lists the characters that end a word: position 3 is inside the run between
    // ( and =, position 7 inside the one between = and ).
    EXPECT_EQ(GetWordAt(b, 3, QStringLiteral("\t()\"=/")), QStringLiteral("foo"));
    EXPECT_EQ(GetWordAt(b, 7, QStringLiteral("\t()\"=/")), QStringLiteral("bar"));
}

TEST(EditingCharClasses, CurrentWordTakesDottedRuns)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("x = obj.field + y"));
    e->ChangeSelection(9, 0);
    // The caret at 9 is inside "field", but the dot does not end the word: it runs from 4 for the
    // 9 characters of "obj.field".
    const DataRange w = e->CurrentWord();
    EXPECT_EQ(w.Offset(), 4);
    EXPECT_EQ(w.Length(), 9);
    e->ChangeSelection(2, 0); // between " " and "="
    const DataRange gap = e->CurrentWord();
    EXPECT_EQ(gap.Length(), 0);
}

TEST(EditingCharClasses, BracketPartners)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("x(y(z)w)v"));
    QString partner;
    // The inner pair at 3 and 5 is counted and skipped, so the bracket at 1 pairs with the one at
    // 7.
    EXPECT_EQ(e->NextBlockCharacter(QStringLiteral("("), 1, partner), 7);
    EXPECT_EQ(partner, QStringLiteral(")"));
    EXPECT_EQ(e->PreviousBlockCharacter(QStringLiteral(")"), 7, partner), 1);
    EXPECT_EQ(partner, QStringLiteral("("));
    // A character that is no bracket gives -1 and also empties partner, which still held "(" from
    // the call before.
    EXPECT_EQ(e->NextBlockCharacter(QStringLiteral("x"), 0, partner), -1);
    EXPECT_TRUE(partner.isEmpty());

    e->SetText(QStringLiteral("([)"));
    // Only brackets of the same kind are counted, so the open [ does not get in the way.
    EXPECT_EQ(e->NextBlockCharacter(QStringLiteral("("), 0, partner), 2);
    e->SetText(QStringLiteral("(("));
    // The second ( needs a partner of its own, and the text ends before either is closed.
    EXPECT_EQ(e->NextBlockCharacter(QStringLiteral("("), 0, partner), -1);
}

TEST(EditingCharClasses, TypedClosingBracketMatchesItsPartner)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("(ab"));
    std::vector<std::pair<qint64, qint64>> matched;
    // Keeps only the offsets of the opening and the closing bracket.
    e->OnBlockCharsMatched = [&](const QString&, qint64 o, const QString&, qint64 c) { matched.emplace_back(o, c); };
    e->ChangeSelection(3, 0);
    e->HandleInsertText(QStringLiteral(")"));
    ASSERT_EQ(matched.size(), 1u);
    EXPECT_EQ(matched[0], std::make_pair(qint64(0), qint64(3)));
    matched.clear();
    e->HandleInsertText(QStringLiteral("ab"));
    EXPECT_TRUE(matched.empty());
}

TEST(EditingSelection, ChangeSelectionNormalises)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("0123456789"));
    // Ten characters leave room for only 2 after position 8, so the length is cut from 5.
    e->ChangeSelection(8, 5);
    EXPECT_EQ(e->SelectionStart(), 8);
    EXPECT_EQ(e->SelectionLength(), 2);
    e->ChangeSelection(12, 0);
    EXPECT_EQ(e->CaretPos(), 10);
    // A negative length selects backwards: 5 less 3 gives a start of 2 and a length of 3.
    e->ChangeSelection(5, -3);
    EXPECT_EQ(e->SelectionStart(), 2);
    EXPECT_EQ(e->SelectionLength(), 3);
    e->ChangeSelection(4, 0);
    // The caret stays at 4 because that lies inside the new selection, 2 to 7. The next one, 5 to
    // 8, leaves 4 out, so the caret moves to its start.
    e->ChangeSelection(2, 5);
    EXPECT_EQ(e->CaretPos(), 4);
    e->ChangeSelection(5, 3);
    EXPECT_EQ(e->CaretPos(), 5);
}
