/*
 * Feeds short strings to StringInspection::Analyze and compares its statistics, per-character
 * rows, hint and status with the exact display text. Statistics are found by label, so a renamed
 * label fails just as a wrong value does. Single rows are also built directly through CharRow, and
 * ListAsText is run on what Analyze returned. The tests share no state and may run in any order.
 */
#include "tools/text/StringInspection.h"
#include "textutil/UnicodeUtil.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The first statistic with a matching label wins. A missing label records a failure and yields an
// empty string, so the calling test carries on instead of reading past the list.
QString Stat(const StringInspection::Result& r, const char* label)
{
    for (const auto& s : r.stats)
        if (s.label == QLatin1String(label))
            return s.value;
    ADD_FAILURE() << "no stat " << label;
    return {};
}

TEST(StringInspectionTest, EmptyText)
{
    const auto r = StringInspection::Analyze(QString());
    ASSERT_EQ(r.stats.size(), 19u);
    EXPECT_EQ(Stat(r, "Characters (code points)"), "0");
    EXPECT_EQ(Stat(r, "Lines"), "0");
    EXPECT_EQ(Stat(r, "Whitespace"), "0  (0 tabs)");
    EXPECT_EQ(Stat(r, "Line endings"), "LF 0,  CRLF 0,  CR 0");
    EXPECT_EQ(Stat(r, "Longest line"), "0 characters");
    EXPECT_EQ(Stat(r, "Starts with a byte order mark"), "No");
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.hint, "Categories are approximate.");
    EXPECT_EQ(r.status, "Type or paste some text to inspect it.");
    EXPECT_FALSE(r.statusIsError);
}

struct StatCase {
    const char* text;
    const char* label;
    const char* value;
};

TEST(StringInspectionTest, Statistics)
{
    // A final line end opens one more, empty line: "a\r\nb\r\n" has 3 lines, 6 code points and 4
    // white space characters, and its longest line is 1 because line ends are not counted. U+00A0
    // neither separates words nor counts as a trailing space. Its literal is split before "b"
    // because a hex escape would otherwise take the b as another digit.
    const StatCase cases[] = {
        {"a\r\nb\r\n", "Characters (code points)", "6"},
        {"a\r\nb\r\n", "Lines", "3"},
        {"a\r\nb\r\n", "Words", "2"},
        {"a\r\nb\r\n", "Whitespace", "4  (0 tabs)"},
        {"a\r\nb\r\n", "Line endings", "LF 0,  CRLF 2,  CR 0"},
        {"a\r\nb\r\n", "Longest line", "1 characters"},
        {"x\ny\r\n", "Line endings", "LF 1,  CRLF 1,  CR 0   (mixed)"},
        {"x\r", "Line endings", "LF 0,  CRLF 0,  CR 1"},
        {"\xF0\x9F\x91\x8B", "UTF-8 bytes", "4"},
        {"\xF0\x9F\x91\x8B", "UTF-16 code units", "2"},
        {"\xF0\x9F\x91\x8B", "Symbols (including emoji)", "1"},
        {"\xF0\x9F\x91\x8B", "Non-ASCII characters", "1"},
        {"e\xCC\x81", "Letters", "1"},
        {"e\xCC\x81", "Combining marks", "1"},
        {"a  b", "Words", "2"},
        {"a\xC2\xA0" "b", "Words", "1"},
        {"a\tb", "Words", "2"},
        {"a\tb", "Whitespace", "1  (1 tabs)"},
        {"x \ny\t\nz\xC2\xA0", "Lines with trailing spaces", "2"},
        {"abca", "Unique characters", "3"},
        {"a\x01", "Control characters", "1"},
    };
    for (const StatCase& c : cases)
        EXPECT_EQ(Stat(StringInspection::Analyze(U(c.text)), c.label), U(c.value)) << c.text << " / " << c.label;
}

TEST(StringInspectionTest, Rows)
{
    auto r = StringInspection::Analyze(U("\xF0\x9F\x91\x8B"));
    ASSERT_EQ(r.rows.size(), 1u);
    // One code point gives one row even when UTF-16 needs two units: U+1F44B is decimal 128075,
    // four UTF-8 bytes and the pair D83D DC4B.
    EXPECT_EQ(r.rows[0], (QStringList{"1", U("\xF0\x9F\x91\x8B"), "U+1F44B", "128075", "F0 9F 91 8B", "D83D DC4B", "Symbol", ""}));

    r = StringInspection::Analyze(U("e\xCC\x81"));
    ASSERT_EQ(r.rows.size(), 2u);
    // A combining mark is shown on a dotted circle (U+25CC), so that it does not attach to
    // whatever stands before it.
    EXPECT_EQ(r.rows[1][1], QString(QChar(0x25CC)) + QChar(0x301));
    EXPECT_EQ(r.rows[1][6], "Mark");

    r = StringInspection::Analyze(QString("\t"));
    EXPECT_EQ(r.rows[0][1], QString(QChar(0x2409)));
    EXPECT_EQ(r.rows[0][6], "Whitespace");
    EXPECT_EQ(r.rows[0][7], "TAB");

    EXPECT_EQ(StringInspection::CharRow(0, 0xA0)[7], "NO-BREAK SPACE   &nbsp;");
    EXPECT_EQ(StringInspection::CharRow(0, 0xE9)[7].endsWith("&eacute;"), true);
    EXPECT_EQ(StringInspection::CharRow(0, 0x2014)[7], "EM DASH   &mdash;");
    EXPECT_EQ(StringInspection::CharRow(0, 'a')[7], "LATIN SMALL LETTER A");
    // The ampersand is the character that starts an entity, and its own row shows no entity text.
    EXPECT_EQ(StringInspection::CharRow(0, '&')[7].contains('&'), false);
}

TEST(StringInspectionTest, RowLimitAndHint)
{
    auto r = StringInspection::Analyze(QString(2000, 'x'));
    EXPECT_EQ(r.rows.size(), 2000u);
    EXPECT_EQ(r.hint, "Categories are approximate.");
    // One character past the limit cuts the rows but not the statistics, which still count the
    // whole text.
    r = StringInspection::Analyze(QString(2001, 'x'));
    EXPECT_EQ(r.rows.size(), 2000u);
    EXPECT_EQ(r.hint, "Showing the first 2,000 of 2,001 characters. Categories are approximate.");
    EXPECT_EQ(Stat(r, "Characters (code points)"), "2,001");
}

TEST(StringInspectionTest, StatusAndSample)
{
    auto r = StringInspection::Analyze(QString(QChar(0xFEFF)) + "x");
    EXPECT_EQ(Stat(r, "Starts with a byte order mark"), "Yes");
    EXPECT_EQ(Stat(r, "Invisible / formatting characters"), "1");
    EXPECT_TRUE(r.statusIsError);
    EXPECT_EQ(r.status, "1 invisible or control character(s) found. See the Characters tab.");
    r = StringInspection::Analyze("plain");
    EXPECT_TRUE(r.status.isEmpty());
    EXPECT_FALSE(r.statusIsError);
    r = StringInspection::Analyze(StringInspection::Sample());
    EXPECT_EQ(r.status, "2 invisible or control character(s) found. See the Characters tab.");
    EXPECT_EQ(Stat(r, "Starts with a byte order mark"), "No");
    // Three LF and one CRLF make four line ends, hence the five lines expected below.
    EXPECT_EQ(Stat(r, "Line endings"), "LF 3,  CRLF 1,  CR 0   (mixed)");
    EXPECT_EQ(Stat(r, "Lines"), "5");
}

TEST(StringInspectionTest, ListAsText)
{
    const auto r = StringInspection::Analyze("ab");
    std::vector<QStringList> stats;
    for (const auto& s : r.stats)
        stats.push_back({s.label, s.value});
    const QString summary = StringInspection::ListAsText(StringInspection::SummaryHeaders(), stats);
    EXPECT_TRUE(summary.startsWith("Statistic\tValue\n"));
    // One header and 19 statistics make 20 lines, joined by 19 line ends with none after the last.
    EXPECT_EQ(summary.count('\n'), 19);
    EXPECT_FALSE(summary.endsWith('\n'));
    const QString chars = StringInspection::ListAsText(StringInspection::CharsHeaders(), r.rows);
    EXPECT_EQ(chars.split('\n').size(), 3);
    // Seven tabs separate eight columns, as many as the cells of a row.
    EXPECT_EQ(chars.split('\n')[0].count('\t'), 7);
}

} // namespace
