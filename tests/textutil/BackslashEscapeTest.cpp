/*
 * Checks that text can be written as an escaped literal for JSON, C-family code, Python, regular
 * expressions, shell and SQL, and read back unchanged. Tables of fixed cases pin Escape, Unescape,
 * LooksEscaped and the hex helpers one by one. Seeded random tests then join Escape to Unescape,
 * feed Unescape broken input and check that the results are well-formed UTF-16. Very long inputs
 * guard against running time that grows faster than the text, and the last test hands escaped
 * words to a real shell. The tests share no state, so they can run in any order.
 */
#include "textutil/BackslashEscape.h"
#include "textutil/UnicodeUtil.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace BackslashEscape;

namespace {

// Lets the tables be written as UTF-32, where a character past the BMP such as U+1F600 is one
// element, while the functions under test take a QString that holds it as two units.
QString Str(std::u32string_view cps)
{
    return UnicodeUtil::FromCodePoints(cps);
}

// One row for Escape; text, style, nonAscii and quotes are in the order of its parameters, so a
// swapped pair of flags in a row still compiles.
struct EscapeCase {
    std::u32string text;
    // A plain int, so that a row can also pass a number that names no style, such as 9.
    int style;
    bool nonAscii;
    bool quotes;
    std::u32string expected;
};

} // namespace

TEST(BackslashEscapeEscape, WritesEachTarget)
{
    // Texts with a NUL need an explicit length, because a string built from a bare literal would
    // stop at the NUL. Literals such as "\x1B" "A" are split so that the compiler doesn't take the
    // A as a further hex digit. In the C rows, NUL before 7 becomes \000 and the 7 follows, while
    // NUL before 8 can stay \0, as 8 is no octal digit. ESC before A becomes \033, but before g
    // the short \x1B is enough.
    const EscapeCase cases[] = {
        // Empty text.
        {U"", Json, true, false, U""},
        {U"", Json, false, true, U"\"\""},
        {U"", CFamily, false, true, U"\"\""},
        {U"", Python, false, true, U"\"\""},
        {U"", Regex, true, true, U""},
        {U"", Shell, false, true, U"''"},
        {U"", Sql, false, true, U"''"},
        {U"", Shell, false, false, U""},
        // Simple escapes shared by the literal styles; the apostrophe and slash pass.
        {U"say \"hi\"\\ it's a/b", Json, false, false, U"say \\\"hi\\\"\\\\ it's a/b"},
        {U"\n\r\t\b\f", CFamily, false, false, U"\\n\\r\\t\\b\\f"},
        {U"\a\v", Json, false, false, U"\\u0007\\u000B"},
        {U"\a\v", CFamily, false, false, U"\\a\\v"},
        {U"\a\v", Python, false, false, U"\\a\\v"},
        // NUL, other controls and DEL.
        {std::u32string(1, U'\0'), Json, false, false, U"\\u0000"},
        {std::u32string(1, U'\0'), CFamily, false, false, U"\\0"},
        {std::u32string(1, U'\0'), Python, false, false, U"\\x00"},
        {U"\x1B\x7F", Json, false, false, U"\\u001B\\u007F"},
        {U"\x1B\x7F", CFamily, false, false, U"\\x1B\\x7F"},
        {U"\x1B\x7F", Python, false, false, U"\\x1B\\x7F"},
        // C reads up to three octal digits, and hex digits after \x without end:
        // an escape that a digit follows is written so the digit stays apart.
        {std::u32string(U"\0" "1", 2), CFamily, false, false, U"\\0001"},
        {std::u32string(U"\0" "7\0" "8", 4), CFamily, false, false, U"\\0007\\08"},
        {U"\x1B" "A\x1B" "f\x1B" "9\x1B" "g", CFamily, false, false, U"\\033A\\033f\\0339\\x1Bg"},
        {U"\x7F" "0", CFamily, false, false, U"\\1770"},
        {std::u32string(U"\0" "1", 2), Python, false, false, U"\\x001"},
        // Non-ASCII.
        {U"\u00E9", Json, true, false, U"\\u00E9"},
        {U"\u00E9", CFamily, true, false, U"\\u00E9"},
        {U"\u00E9", Python, true, false, U"\\u00E9"},
        {U"\u00E9\u0085", Json, false, false, U"\u00E9\u0085"},
        {U"\U0001F600", Json, true, false, U"\\uD83D\\uDE00"},
        {U"\U0001F600", CFamily, true, false, U"\\U0001F600"},
        {U"\U0001F600", Python, true, true, U"\"\\U0001F600\""},
        {U"\u2028\u2029", Json, false, false, U"\\u2028\\u2029"},
        {U"\u2028", Python, false, false, U"\\u2028"},
        {U"a\"b", Json, false, true, U"\"a\\\"b\""},
        // Regular expression: neither flag applies.
        {U"a.b*c", Regex, false, false, U"a\\.b\\*c"},
        {U"\\^$.|?*+()[]{}/", Regex, true, true, U"\\\\\\^\\$\\.\\|\\?\\*\\+\\(\\)\\[\\]\\{\\}\\/"},
        {U"a-b\t\n\r\u00E9\"", Regex, true, true, U"a-b\\t\\n\\r\u00E9\""},
        // Shell.
        {U"a b", Shell, false, false, U"a\\ b"},
        // A tab or line break stays one word: quoted, never bare.
        {U"\t\n", Shell, false, false, U"'\t''\n'"},
        {U"!\"#$&'()*;<>?[\\]^`{|}~", Shell, false, false,
         U"\\!\\\"\\#\\$\\&\\'\\(\\)\\*\\;\\<\\>\\?\\[\\\\\\]\\^\\`\\{\\|\\}\\~"},
        {U"a-b_c=d%e", Shell, false, false, U"a-b_c=d%e"},
        {U"it's", Shell, false, true, U"'it'\\''s'"},
        {U"a\\b \n\u00E9", Shell, true, true, U"'a\\b \n\u00E9'"},
        // SQL.
        {U"it's", Sql, false, false, U"it''s"},
        {U"it's", Sql, false, true, U"'it''s'"},
        {U"a\\b\"\n", Sql, true, false, U"a\\b\"\n"},
        // Unknown style values write JSON.
        {U"\u00E9\"", 9, true, false, U"\\u00E9\\\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Escape(Str(c.text), c.style, c.nonAscii, c.quotes), Str(c.expected))
            << Str(c.text).toStdString() << " style " << c.style;
}

TEST(BackslashEscapeEscape, LoneSurrogateBecomesReplacement)
{
    // Built straight from one UTF-16 unit, a low surrogate with no high one before it.
    const QString lone = QString(QChar(0xDC00));
    // The replacement character is itself non-ASCII, so with nonAscii on it is escaped in turn;
    // the regex style below writes it as it is.
    EXPECT_EQ(Escape(lone, Json, true, false), "\\uFFFD");
    EXPECT_EQ(Escape(lone, Regex, false, false), Str(U"\uFFFD"));
}

TEST(BackslashEscapeHelpers, FormatHexAndUnicodeEscapes)
{
    EXPECT_EQ(Hex4(0x41), "0041");
    EXPECT_EQ(Hex4(0), "0000");
    // The width is a minimum: shorter values are padded with zeros, and longer ones keep all their
    // digits instead of being cut to four.
    EXPECT_EQ(Hex4(0x10000), "10000");
    EXPECT_EQ(Hex2(7), "07");
    EXPECT_EQ(Hex2(0xABC), "ABC");
    EXPECT_EQ(UnicodeEscape(0xE9, true), "\\u00E9");
    EXPECT_EQ(UnicodeEscape(0x1F600, true), "\\U0001F600");
    // The surrogate pair comes from 0x1F600 - 0x10000 = 0xF600: the upper ten bits, 0x3D, added to
    // 0xD800 give D83D, and the lower ten, 0x200, added to 0xDC00 give DE00.
    EXPECT_EQ(UnicodeEscape(0x1F600, false), "\\uD83D\\uDE00");
    EXPECT_EQ(UnicodeEscape(0x10FFFF, false), "\\uDBFF\\uDFFF");
}

TEST(BackslashEscapeLooksEscaped, RecognisesOneLineEscapes)
{
    const struct { const char* text; bool expected; } cases[] = {
        {"", false},
        {"plain text", false},
        {"a\\nb", true},
        {"a\\tb", true},
        {"a\\rb", true},
        {"say \\\"hi", true},
        {"\\u00e9", true},
        {"\\u2028", true},
        {"\\U00E9", true},
        {"\\u0041", true},
        {"\\u0141", false},
        {"\\u01", false},
        {"\\u0", false},
        {"\\u", false},
        {"\\x41", true},
        {"\\X", true},
        {"C:\\Temp", true},
        {"C:\\Users", false},
        {"\\\\", false},
        {"\\", false},
        {"\\d+\\.", false},
        {"a\\nb\nc", false},
        {"a\\nb\r", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksEscaped(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(BackslashEscapeHexValue, ReadsExactDigitRuns)
{
    // Six code points, so start 6 is the end: an empty run there is 0, but from 7 on it is -1. A
    // run must consist of hex digits throughout; asking for five from 0 reaches the hyphen and
    // gives -1, not the value of the first four.
    const std::u32string cps = U"12aF-g";
    const struct { qint64 start; qint64 count; qint64 expected; } cases[] = {
        {0, 0, 0}, {0, 2, 0x12}, {0, 4, 0x12AF}, {2, 2, 0xAF}, {0, 5, -1}, {4, 1, -1},
        {5, 1, -1}, {3, 4, -1}, {6, 0, 0}, {7, 0, -1}, {-1, 1, -1}, {0, -1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexValue(cps, c.start, c.count), c.expected) << c.start << "," << c.count;
    // Fifteen hex digits take 60 bits and fit a signed 64-bit result; forty would take 160.
    const std::u32string many(40, U'F');
    EXPECT_EQ(HexValue(many, 0, 15), 0xFFFFFFFFFFFFFFFLL);
    EXPECT_EQ(HexValue(many, 0, 40), -1); // too large for 64 bits
}

// One row for Unescape, with the fields in the order of its parameters.
struct UnescapeCase {
    std::u32string text;
    int style;
    bool removeQuotes;
    std::u32string expected;
};

TEST(BackslashEscapeUnescape, ReadsLiteralEscapes)
{
    const UnescapeCase cases[] = {
        {U"\\u00e9\\u00E9", Json, false, U"\u00E9\u00E9"},
        {U"\\uD83D\\uDE00", Json, false, U"\U0001F600"},
        {U"\\uD83D", Json, false, U"\uFFFD"},
        {U"\\uDE00", Json, false, U"\uFFFD"},
        {U"\\uD83D\\u0041", Json, false, U"\uFFFDA"},
        {U"\\uD83D\\uD83D\\uDE00", Json, false, U"\uFFFD\U0001F600"},
        {U"\\uD83D\\uDE0", Json, false, U"\uFFFD\\uDE0"},
        {U"\\u{1F600}", Json, false, U"\U0001F600"},
        {U"\\u{41}x", Json, false, U"Ax"},
        {U"\\u{}", Json, false, U"\\u{}"},
        {U"\\u{0001F600}", Json, false, U"\\u{0001F600}"},
        {U"\\u{110000}", Json, false, U"\\u{110000}"},
        {U"\\u{12", Json, false, U"\\u{12"},
        {U"\\u{D800}", Json, false, U"\uFFFD"},
        {U"\\u12", Json, false, U"\\u12"},
        {U"\\uZZZZ", Json, false, U"\\uZZZZ"},
        {U"\\x41", Json, false, U"A"},
        {U"\\xff", Json, false, U"\u00FF"},
        {U"\\x4", Json, false, U"\\x4"},
        {U"\\xZZ", Json, false, U"\\xZZ"},
        {U"\\U0001F600", CFamily, false, U"\U0001F600"},
        {U"\\U00110000", CFamily, false, U"\\U00110000"},
        {U"\\U0000D800", Python, false, U"\uFFFD"},
        {U"\\U0041", Python, false, U"\\U0041"},
        {U"\\101", CFamily, false, U"A"},
        {U"\\0", CFamily, false, std::u32string(1, U'\0')},
        {U"\\08", CFamily, false, std::u32string(1, U'\0') + U"8"},
        {U"\\1234", CFamily, false, U"S4"},
        {U"\\400", CFamily, false, U"\u0100"},
        {U"\\777", CFamily, false, U"\u01FF"},
        {U"\\n\\r\\t\\b\\f\\v\\a", Python, false, U"\n\r\t\b\f\v\a"},
        {U"\\\\\\\"\\'\\/", Json, false, U"\\\"'/"},
        {U"\\\\n", Json, false, U"\\n"},
        {U"\\q\\N", Json, false, U"\\q\\N"},
        {U"end\\", Json, false, U"end\\"},
        {U"\\", Json, false, U"\\"},
        {U"\\\u00E9", Json, false, U"\\\u00E9"},
        {U"\\b", 42, false, U"\b"}, // other style values read the shared table
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unescape(Str(c.text), c.style, c.removeQuotes), Str(c.expected))
            << Str(c.text).toStdString() << " style " << c.style;
}

TEST(BackslashEscapeUnescape, ReadsRegexShellAndSql)
{
    // Regex escapes with a meaning of their own, such as \d, \b and \1, keep their backslash; only
    // escaped literals and \n, \r, \t are resolved. For the shell, with removeQuotes on, a
    // backslash is literal inside single quotes, and inside double quotes it acts before $ but not
    // before n. A quote that is never closed stays as text. In SQL a doubled apostrophe becomes
    // one, so ''' leaves two.
    const UnescapeCase cases[] = {
        {U"a\\.b\\d", Regex, false, U"a.b\\d"},
        {U"\\n\\r\\t", Regex, false, U"\n\r\t"},
        {U"\\b\\1\\W\\/\\\\", Regex, false, U"\\b\\1\\W/\\"},
        {U"\\\u00E9x\\", Regex, false, U"\u00E9x\\"},
        {U"'it'\\''s'", Shell, true, U"it's"},
        {U"a\\ b", Shell, false, U"a b"},
        {U"'\t'a'\n'", Shell, false, U"\ta\n"},
        {U"\\\\\\'\\n", Shell, false, U"\\'n"},
        {U"x\\", Shell, false, U"x\\"},
        {U"'\\''", Shell, false, U"'"},
        {U"'\\'", Shell, false, U"''"},
        // With quotes expected the shell's own quoting rules apply.
        {U"'a\\nb'", Shell, true, U"a\\nb"},
        {U"'a'\\ b\\\\c", Shell, true, U"a b\\c"},
        {U"\"a\\$b\\nc\\\"\\\\\"", Shell, true, U"a$b\\nc\"\\"},
        {U"x\"'y'\"", Shell, true, U"x'y'"},
        {U"it's", Shell, true, U"it's"},
        {U"\"open\\\"", Shell, true, U"\"open\""},
        {U"a\\\nb", Shell, true, U"ab"},
        {U"'it''s'", Sql, true, U"it's"},
        {U"'it''s'", Sql, false, U"'it's'"},
        {U"'''", Sql, false, U"''"},
        {U"a\\nb", Sql, false, U"a\\nb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unescape(Str(c.text), c.style, c.removeQuotes), Str(c.expected))
            << Str(c.text).toStdString() << " style " << c.style;
}

TEST(BackslashEscapeUnescape, RemovesOneMatchingPairOfQuotes)
{
    // A single quote mark can't be both ends of a pair, so it stays. Three in a row lose the outer
    // two and keep the middle one. Equal first and last characters are not enough, as xax shows,
    // and the regex style keeps its quotes because Escape adds none there.
    const UnescapeCase cases[] = {
        {U"\"", Json, true, U"\""},
        {U"\"\"", Json, true, U""},
        {U"''", Json, true, U""},
        {U"\"abc'", Json, true, U"\"abc'"},
        {U"\"a\\\"b\"", Json, true, U"a\"b"},
        {U"'abc'", Regex, true, U"'abc'"},
        {U"\"\"\"", Json, true, U"\""},
        {U"\"x\"", Json, false, U"\"x\""},
        {U"xax", Json, true, U"xax"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unescape(Str(c.text), c.style, c.removeQuotes), Str(c.expected))
            << Str(c.text).toStdString();
}

TEST(BackslashEscapeRoundTrip, UnescapeUndoesEscapeForEveryTarget)
{
    // Random texts rich in what each target treats specially: digits after
    // NUL and other controls, quotes, shell and regex characters, line breaks,
    // non-ASCII and code points past the BMP.
    QRandomGenerator rng(11);
    // No surrogates here: they would come back as U+FFFD and could not equal the input.
    const char32_t pool[] = {'a', 'Z', 'f', 'F', 'g', '0', '1', '7', '8', '9', 'x', 'u', 'U', 'n', '{', '}',
                             ' ', '\\', '"', '\'', '/', '.', '*', '$', '`', '!', '#', ';', '|', '~', '\n',
                             '\r', '\t', 0, 7, 0x0B, 0x1B, 0x7F, 0xE9, 0x85, 0x2028, 0x20AC, 0x1F600, 0x10FFFF};
    // Walks the styles by number, so one numbered after Sql would not be covered.
    for (int style = Json; style <= Sql; ++style) {
        for (int round = 0; round < 400; ++round) {
            std::u32string cps;
            // Gives 0 to 19, so empty texts are tried too.
            const int len = rng.bounded(20);
            for (int i = 0; i < len; ++i)
                cps.push_back(pool[rng.bounded(int(std::size(pool)))]);
            const QString text = Str(cps);
            for (bool nonAscii : {false, true}) {
                for (bool quotes : {false, true}) {
                    const QString escaped = Escape(text, style, nonAscii, quotes);
                    // Unescape must get the same quotes flag as Escape, since it decides whether
                    // the outer quotes come off and, for the shell, which rules apply.
                    EXPECT_EQ(Unescape(escaped, style, quotes), text)
                        << "style " << style << " quotes " << quotes << " escaped " << escaped.toStdString();
                }
            }
        }
    }
}

TEST(BackslashEscapeUnescape, PathologicalInputStaysLinear)
{
    // An odd count: 500,000 pairs each give one backslash, and the last, with nothing after it, is
    // kept, which makes 500,001. No time limit is asserted, so quadratic work would show as a very
    // slow run and not as a failed check.
    const QString slashes(1'000'001, QLatin1Char('\\'));
    EXPECT_EQ(Unescape(slashes, Json, false), QString(500'001, QLatin1Char('\\')));
    // No brace is ever closed, so a search to the end of the text from each one would be
    // quadratic.
    const QString braces = QStringLiteral("\\u{").repeated(300'000);
    EXPECT_EQ(Unescape(braces, Json, false), braces);
    // Each high surrogate is followed by another high one, so none finds a partner and each gives
    // one U+FFFD.
    const QString highs = QStringLiteral("\\uD800").repeated(300'000);
    EXPECT_EQ(Unescape(highs, Json, false), QString(300'000, QChar(0xFFFD)));
    EXPECT_FALSE(LooksEscaped(QString(1'000'000, QLatin1Char('\\')) + QLatin1Char('\n')));
}

TEST(BackslashEscapeUnescape, RandomInputGivesWellFormedText)
{
    // Whatever the input, the result can be saved as UTF-8: no lone surrogate.
    QRandomGenerator rng(5);
    const char16_t pool[] = {u'\\', u'u', u'U', u'x', u'{', u'}', u'D', u'8', u'0', u'F', u'1',
                             u'\'', u'"', u'7', 0xD800, 0xDC00, 0xE9};
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int len = rng.bounded(24);
        for (int i = 0; i < len; ++i)
            text.append(QChar(pool[rng.bounded(int(std::size(pool)))]));
        for (int style = 0; style <= 5; ++style) {
            for (bool quotes : {false, true}) {
                const QString out = Unescape(text, style, quotes);
                EXPECT_TRUE(out.isValidUtf16()) << style;
                // Escape is checked only for the styles up to Regex and for the unquoted shell
                // form; for the others this test asserts nothing about its output. The quotes
                // value also serves as nonAscii, so the two flags are tried both on or both off.
                if (style <= Regex || (style == Shell && !quotes)) {
                    EXPECT_TRUE(Escape(text, style, quotes, quotes).isValidUtf16()) << style;
                }
            }
        }
    }
}

// What a real shell makes of the escaped word: the text itself, as one word.
TEST(BackslashEscapeShell, EscapedWordsPasteIntoAShellUnchanged)
{
    if (!QFile::exists(QStringLiteral("/bin/sh")))
        GTEST_SKIP() << "no /bin/sh";
    const QStringList texts = {QStringLiteral("a b\tc\nd"), QStringLiteral("it's \"$HOME\" `id` ; rm -rf *"),
                               QStringLiteral("\n\n'\t'"), QString::fromUtf8("caf\u00e9 {a,b} ~user [x] #c !1")};
    for (const QString& text : texts) {
        for (bool quoted : {false, true}) {
            QProcess sh;
            const QString word = Escape(text, Shell, false, quoted);
            // printf repeats its format for each argument, so the bar marks where every word ends:
            // a b left bare would print a|b| and not a b|. Passing the arguments as a list means
            // that only sh itself interprets the word.
            sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s|' ") + word});
            // Waits without a time limit; if the shell can't be started this is false, and the
            // test stops before reading any output.
            ASSERT_TRUE(sh.waitForFinished(-1));
            EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()), text + QLatin1Char('|')) << word.toStdString();
        }
    }
}
