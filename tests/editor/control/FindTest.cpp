// Find: literal search with case and wrap options, in code-point offsets.
#include "EditingFixture.h"
#include "editor/control/FindText.h"
#include <QRegularExpression>
#include <utility>

using namespace SyntaxArea;

TEST(FindLiteralText, Table)
{
    // An offset of -1 stands for no match. Offsets and lengths count code points, not UTF-16 units
    // or UTF-8 bytes.
    struct Case {
        const char* doc;
        const char* what;
        bool ignoreCase;
        qint64 start;
        qint64 offset;
        qint64 length;
    };
    // In the row that looks for "y" after an emoji, x and an accented e, the answer is 3, where
    // counting UTF-16 units would give 4. A start past the end (4 in "abc") and an empty search
    // text both give -1 rather than an error or a match at the start. CR and LF are different
    // characters here, so "a\nb" is not found in "a\rb".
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
        // Length is compared for expected matches alone, so these tests fix no rule for its value
        // after a failed search.
        if (c.offset >= 0)
            EXPECT_EQ(m.Length, c.length) << c.doc << " / " << c.what;
    }
}

TEST(FindInEditor, StepsThroughMatchesWithSelection)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("one two one two one"));
    // A start of -1 continues from the current selection, so each hit has to be selected for the
    // next call to move on: 0, then 8, then 16. With wrap off the fourth call returns -1.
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
    // The explicit start of 2 takes precedence over the selection at 1 and skips the match at 0,
    // so the hit is the second "abc" at 4.
    EXPECT_EQ(e->Find(QStringLiteral("abc"), false, false, false, 2, false), 4);
    EXPECT_EQ(e->SelectionStart(), 1);
    EXPECT_EQ(e->SelectionLength(), 1);
}

TEST(FindInEditor, WrapHonoursTheSelectFlag)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("needle hay"));
    e->ChangeSelection(5, 0);
    // From caret 5 the rest is "e hay", so the match at 0 can be reached only by wrapping. The
    // same search is run with select off and then on, because the wrapped pass must obey the flag
    // as well.
    EXPECT_EQ(e->Find(QStringLiteral("needle"), false, true, false, -1, false), 0);
    EXPECT_EQ(e->CaretPos(), 5); // not selected
    EXPECT_EQ(e->Find(QStringLiteral("needle"), false, true, false, -1, true), 0);
    EXPECT_EQ(e->SelectionLength(), 6);
    EXPECT_EQ(e->Find(QStringLiteral("absent"), false, true, false, -1, true), -1);
    EXPECT_EQ(e->Find(QString(), false, true, false, -1, true), -1);
}

namespace {

// A search text of `n` characters: letters of both cases, pattern
// metacharacters and a few non-ASCII letters, never periodic.
QString LongNeedle(int n)
{
    // Every letter here is one UTF-16 unit and one code point, which lets the tests compare
    // QString sizes directly with match lengths.
    const QString alphabet = QStringLiteral("abcXYZ.*(?[\\$ \u00e9\u00c9\u03c3\u03a3\u0436");
    QString out;
    quint32 state = 12345;
    for (int i = 0; i < n; ++i) {
        // The fixed seed gives the same text on each run, and the unsigned arithmetic wraps at 32
        // bits by definition. The index comes from the upper half of the state because the low
        // bits of such a generator repeat after short cycles.
        state = state * 1103515245u + 12345u;
        out += alphabet.at(int((state >> 16) % quint32(alphabet.size())));
    }
    return out;
}

} // namespace

TEST(FindLiteralText, LongSearchTextInBothCaseModes)
{
    const QString needle = LongNeedle(40000);
    // The first copy lacks the needle's last character, so a search gets through 39999 characters
    // at offset 5 before it has to give up and go on to the full copy at 5 + 39999 + 5 = 40009.
    const QString doc = QStringLiteral("head ") + needle.left(39999) + QStringLiteral(" mid ") + needle
                        + QStringLiteral(" tail");
    const qint64 at = 5 + 39999 + 5;
    GapBuffer b;
    b.SetText(doc);
    struct Case {
        QString what;
        bool ignoreCase;
        qint64 offset;
    };
    const Case cases[] = {
        {needle, false, at},
        {needle.toUpper(), false, -1},
        {needle.toUpper(), true, at},
        {needle.toLower(), true, at},
        {needle.left(39999), false, 5},
        {needle + QStringLiteral("!"), false, -1},
        {needle + QStringLiteral("!"), true, -1},
    };
    for (const Case& c : cases) {
        const FindMatch m = FindLiteral(b, c.what, c.ignoreCase, 0);
        EXPECT_EQ(m.Offset, c.offset) << c.ignoreCase;
        if (c.offset >= 0)
            EXPECT_EQ(m.Length, c.what.size());
    }
    // Starting one past the only full copy must give -1, which shows that the start is honoured
    // for long search texts too.
    EXPECT_EQ(FindLiteral(b, needle, false, at + 1).Offset, -1);
}

TEST(FindLiteralText, RepetitiveLongSearchText)
{
    // Many partial matches before the real one.
    const QString needle = QString(40000, QLatin1Char('a')) + QLatin1Char('b');
    GapBuffer b;
    b.SetText(QString(80000, QLatin1Char('a')) + QStringLiteral("ab"));
    // The document holds 80001 letters a and then b at offset 80001. The needle needs 40000 of
    // them right before the b, so it starts at 40001. A search that compares afresh at each offset
    // would do about 40000 times 40000 steps here.
    EXPECT_EQ(FindLiteral(b, needle, false, 0).Offset, 80000 + 1 - 40000);
    EXPECT_EQ(FindLiteral(b, needle.toUpper(), true, 0).Offset, 80000 + 1 - 40000);
    EXPECT_EQ(FindLiteral(b, needle + QLatin1Char('a'), false, 0).Offset, -1);
}

TEST(FindLiteralText, CaseFoldingAgreesWithTheRegularExpressionMatch)
{
    // For every character and its case partners: a one-character search
    // matches exactly where a case-insensitive pattern of it does, both ways.
    GapBuffer b;
    auto pattern = [](const QString& what) {
        return QRegularExpression(EscapeFindPattern(what), QRegularExpression::UseUnicodePropertiesOption
                                                               | QRegularExpression::CaseInsensitiveOption);
    };
    int compared = 0;
    for (char32_t c = 0x20; c < 0x20000; ++c) {
        // Surrogates are not characters on their own and cannot be turned into a valid
        // one-character string.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const char32_t partners[] = {QChar::toLower(c), QChar::toUpper(c), QChar::toTitleCase(c),
                                     QChar::toCaseFolded(c)};
        const QString one = QString::fromUcs4(&c, 1);
        for (char32_t d : partners) {
            if (d == c)
                continue;
            const QString other = QString::fromUcs4(&d, 1);
            // Both directions are tried because folding just the search text or just the document
            // would pass one way and fail the other.
            for (const auto& [what, subject] : {std::pair(one, other), std::pair(other, one)}) {
                b.SetText(subject);
                EXPECT_EQ(FindLiteral(b, what, true, 0).Found(), pattern(what).match(subject).hasMatch())
                    << std::hex << quint32(what.toUcs4().at(0)) << " in " << quint32(subject.toUcs4().at(0));
            }
            ++compared;
        }
    }
    // Guards against a loop that passes because it compared nothing. A partner reached by two
    // mappings counts twice, as A does for a through upper and title case.
    EXPECT_GT(compared, 2000);
}

TEST(FindInEditor, LongSearchTextWithAndWithoutWrap)
{
    const QString needle = LongNeedle(40000);
    auto e = EditingTest::MakeEditor(QStringLiteral("xx\r") + needle + QStringLiteral("\ryy"));
    for (bool ignoreCase : {false, true}) {
        const QString what = ignoreCase ? needle.toUpper() : needle;
        EXPECT_EQ(e->Find(what, ignoreCase, false, false, 0, true), 3) << ignoreCase;
        EXPECT_EQ(e->SelectionLength(), 40000);
        // The failed search leaves the match at 3 selected, so the wrapping search in the next
        // step starts from the same place and has to come round to the same match.
        EXPECT_EQ(e->Find(what, ignoreCase, false, false, -1, true), -1) << ignoreCase;
        EXPECT_EQ(e->Find(what, ignoreCase, true, false, -1, true), 3) << ignoreCase;
        EXPECT_EQ(e->SelectionStart(), 3);
        e->ChangeSelection(0, 0);
    }
    EXPECT_EQ(e->Find(needle.toUpper(), false, true, false, 0, true), -1);
}
