// Detect scores of the tools that judge plain text, and how the scores play
// out against each other.
#include "PeakMemory.h"
#include "app/ToolRegistry.h"
#include "textutil/UnicodeUtil.h"
#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace {

// One row of the tables below: the tool's registered name, the text it is given and the exact
// score expected. The text is a QString so that rows can join pieces and hold characters outside
// ASCII.
struct DetectCase {
    const char* tool;
    QString text;
    qint64 score;
};

// GoogleTest finds this function through the namespace of DetectCase and uses it to print the row
// of a failed test; without it the row would show as raw bytes.
void PrintTo(const DetectCase& c, std::ostream* os)
{
    *os << c.tool << " <- \"" << c.text.toStdString() << "\"";
}

// Pads a text to an exact length for the rows at a limit, as in "a_" plus 58 letters for 60
// characters.
QString Repeat(QChar c, int n)
{
    return QString(n, c);
}

// Highest score above 19 wins; on a tie the earlier tool keeps the lead.
QString Winner(const QString& text)
{
    QString winner;
    // With the strict comparison below, 20 is the lowest score that can win: three plain lines go
    // to the line sort with its 20, while the case converter's 15 is passed over.
    qint64 best = 19;
    for (ITool* t : ToolRegistry::All()) {
        const qint64 score = t->Detect(text);
        if (score > best) {
            best = score;
            winner = t->ToolName();
        }
    }
    // Empty when no tool scored above the start value.
    return winner;
}

const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, two UTF-16 units

// Texts of about `chars` characters, of the shapes people paste.
QString NumberArray(qsizetype chars)
{
    // Builds valid JSON of about the wanted length: the pairs "1," are added until the length is
    // reached, and a last "1]" follows the final comma. For 6 characters the result is
    // "[1,1,1,1]", 9 long.
    QString text;
    text.reserve(chars + 2);
    text += u'[';
    while (text.size() < chars)
        text += QStringLiteral("1,");
    text += u'1';
    text += u']';
    return text;
}

QString Lines(qsizetype chars, const QString& head, const QString& line, const QString& tail)
{
    // The head counts towards the length and the tail does not. The line must not be empty, or the
    // loop would never end.
    QString text;
    // The loop can overshoot by less than one line, so this covers the longest result and the text
    // is not moved while it grows.
    text.reserve(chars + line.size() + head.size() + tail.size());
    text += head;
    while (text.size() < chars)
        text += line;
    text += tail;
    return text;
}

} // namespace

// Holds no state; it only ties the tables of rows to the one test body below. Each table's first
// argument becomes part of its tests' names.
class ToolDetect : public ::testing::TestWithParam<DetectCase> {};

TEST_P(ToolDetect, Scores)
{
    const DetectCase& c = GetParam();
    ITool* tool = ToolRegistry::Find(QString::fromUtf8(c.tool));
    // A misspelt tool name in a row stops here instead of calling through a null pointer.
    ASSERT_NE(tool, nullptr) << c.tool;
    EXPECT_EQ(tool->Detect(c.text), c.score);
}

// Only the shape is judged: length and alphabet after trimming. An equals sign in the middle still
// scores, so 30 does not promise that the text decodes. The rows refused for a single character
// have 12 or 16 characters, so that their length cannot be the reason.
INSTANTIATE_TEST_SUITE_P(Base64, ToolDetect, ::testing::Values(
    DetectCase{"Base64", "QUJDREVGR0g=", 30},                  // 12 characters
    DetectCase{"Base64", "QUJDREVGR0hJSktM", 30},
    DetectCase{"Base64", "  QUJDREVGR0g=\r\n", 30},             // trimmed first
    DetectCase{"Base64", "QUJDREVG", 0},                        // 8: too short
    DetectCase{"Base64", "QUJDREVGR0hJS", 0},                   // 13: not a multiple of 4
    DetectCase{"Base64", "QUJD REVGR0hJSkt", 0},                // space
    DetectCase{"Base64", "QUJDREV\nR0hJSktM", 0},               // line feed
    DetectCase{"Base64", "QUJDREVGR0h-SktM", 0},                // URL-safe alphabet is not claimed
    DetectCase{"Base64", "a+b/c=d+e/f=", 30},
    DetectCase{"Base64", QString::fromUtf8("QUJDREVGR0h\xC3\xA9"), 0},
    DetectCase{"Base64", "", 0}));

// A web or FTP scheme gives 80. Otherwise a "%" with at least two bytes after it gives 40, and
// those bytes need not be hex digits: the accented letter is two bytes in UTF-8 and passes. A
// space rules out both, which is what stops "50% off".
INSTANTIATE_TEST_SUITE_P(URLTools, ToolDetect, ::testing::Values(
    DetectCase{"URL Tools", "https://example.com/a?b=1", 80},
    DetectCase{"URL Tools", "HTTP://EXAMPLE.COM", 80},
    DetectCase{"URL Tools", "ftp://host/file.txt", 80},
    DetectCase{"URL Tools", "  https://example.com  \n", 80},
    DetectCase{"URL Tools", "https://example.com/a b", 0},
    DetectCase{"URL Tools", "https://a.org\nhttps://b.org", 0},
    DetectCase{"URL Tools", "a%20b", 40},
    DetectCase{"URL Tools", "ab%41", 40},
    DetectCase{"URL Tools", "abc%4", 0},                        // one byte after "%"
    DetectCase{"URL Tools", "%", 0},
    DetectCase{"URL Tools", QString::fromUtf8("x%\xC3\xA9"), 40}, // counted in UTF-8 bytes
    DetectCase{"URL Tools", "50% off", 0},
    DetectCase{"URL Tools", "a\t%20", 40},                      // a tab is not a space
    DetectCase{"URL Tools", "example.com", 0}));

// Needs the prefix, exactly two dots and no space; nothing is decoded, so "eyJa.b.c" is enough. At
// 95 it is the strongest claim in these tables.
INSTANTIATE_TEST_SUITE_P(JWT, ToolDetect, ::testing::Values(
    DetectCase{"JWT Debugger", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln", 95},
    DetectCase{"JWT Debugger", "EYJa.b.c", 95},                 // prefix ignores case
    DetectCase{"JWT Debugger", "eyja.b.c", 95},
    DetectCase{"JWT Debugger", " \neyJa.b.c\n", 95},
    DetectCase{"JWT Debugger", "eyJa.b", 0},
    DetectCase{"JWT Debugger", "eyJa.b.c.d", 0},
    DetectCase{"JWT Debugger", "eyJ a.b.c", 0},
    DetectCase{"JWT Debugger", "abc.def.ghi", 0}));

// The rule comes down to at least two line feeds after trimming. "a\n\nb" has two and scores,
// while "\n\na\nb\n\n" keeps only one. The 20 is just enough to win when no other tool claims the
// text.
INSTANTIATE_TEST_SUITE_P(LineSort, ToolDetect, ::testing::Values(
    DetectCase{"Line Sort and Dedupe", "a\nb\nc", 20},
    DetectCase{"Line Sort and Dedupe", "a\r\nb\r\nc", 20},
    DetectCase{"Line Sort and Dedupe", "a\n\nb", 20},           // a blank line still counts
    DetectCase{"Line Sort and Dedupe", "a\nb", 0},
    DetectCase{"Line Sort and Dedupe", "\n\na\nb\n\n", 0},      // outer blank lines are trimmed
    DetectCase{"Line Sort and Dedupe", "a\rb\rc", 0},           // only line feeds split
    DetectCase{"Line Sort and Dedupe", "", 0}));

// The limit of 60 counts code points, not UTF-16 units: with the emoji, 2 + 57 + 1 makes 60
// although the string is 61 units long. Trimming comes before the rules, so outer spaces do no
// harm, but an inner line break rules the text out.
INSTANTIATE_TEST_SUITE_P(CaseConverter, ToolDetect, ::testing::Values(
    DetectCase{"String Case Converter", "my_variable", 15},
    DetectCase{"String Case Converter", "my-variable", 15},
    DetectCase{"String Case Converter", "a_b c", 15},           // "_" allows spaces
    DetectCase{"String Case Converter", "a-b c", 0},            // "-" does not
    DetectCase{"String Case Converter", "_private", 0},         // only after the first character
    DetectCase{"String Case Converter", "-flag", 0},
    DetectCase{"String Case Converter", "plainword", 0},
    DetectCase{"String Case Converter", "a_b\nc", 0},
    DetectCase{"String Case Converter", "  snake_case  ", 15},
    DetectCase{"String Case Converter", "a_" + Repeat('x', 58), 15},          // 60 characters
    DetectCase{"String Case Converter", "a_" + Repeat('x', 59), 0},           // 61
    DetectCase{"String Case Converter", "a_" + Repeat('x', 57) + kEmoji, 15}, // 60 code points
    DetectCase{"String Case Converter", "", 0}));

// An XML declaration settles it at 85, even with an html root. Without one the text must begin
// with "<", end with ">" and have a closing tag further in, which gives 35. HTML documents get
// nothing there and are left to the HTML preview's 70.
INSTANTIATE_TEST_SUITE_P(XmlFormatter, ToolDetect, ::testing::Values(
    DetectCase{"XML Formatter", "<?xml version=\"1.0\"?><a/>", 85},
    DetectCase{"XML Formatter", "\n  <?XML version=\"1.0\"?>", 85},
    DetectCase{"XML Formatter", "<?xml version=\"1.0\"?><html></html>", 85},
    DetectCase{"XML Formatter", "<a><b>x</b></a>", 35},
    DetectCase{"XML Formatter", "<a></a>", 35},
    DetectCase{"XML Formatter", "</a>", 0},                     // "</" only at the start
    DetectCase{"XML Formatter", "<a/>", 0},
    DetectCase{"XML Formatter", "<a></a> tail", 0},
    DetectCase{"XML Formatter", "<HTML><body></body></HTML>", 0},
    DetectCase{"XML Formatter", "<!DOCTYPE html><p></p>", 0},
    DetectCase{"XML Formatter", "", 0}));

// A doctype or html tag gives 70 at once. Otherwise each different known tag adds 15, with or
// without attributes, up to 55: "<div><p>a<span><ul>" has four, so 60 becomes 55. The cap keeps a
// mere fragment below a full document.
INSTANTIATE_TEST_SUITE_P(HtmlPreview, ToolDetect, ::testing::Values(
    DetectCase{"HTML Preview", "<!DOCTYPE html><title>x</title>", 70},
    DetectCase{"HTML Preview", "<HTML></HTML>", 70},
    DetectCase{"HTML Preview", "<div>x</div>", 15},
    DetectCase{"HTML Preview", "<div><div><div>", 15},          // each tag counts once
    DetectCase{"HTML Preview", "<P>a</P> <span>b</span>", 30},
    DetectCase{"HTML Preview", "<p class=\"x\">a</p>", 15},
    DetectCase{"HTML Preview", "<div><p>a<span><ul>", 55},      // 60, capped
    DetectCase{"HTML Preview", "<div><p><p x><span><body><h1><ul><a href=\"\"><img><table>", 55},
    DetectCase{"HTML Preview", "<a href=\"x\">", 15},
    DetectCase{"HTML Preview", "plain text", 0}));

// Points add up over the text: 25 for each heading of one to three "#" and a space at the line
// start, 8 for each list or quote line, and 8 for bold text or a link. So "# a\r\n- b\r- c" gives
// 25 + 8 + 8 = 41, and the sum stops at 55.
INSTANTIATE_TEST_SUITE_P(Markdown, ToolDetect, ::testing::Values(
    DetectCase{"Markdown Preview", "# Title", 25},
    DetectCase{"Markdown Preview", "## a\n### b", 50},
    DetectCase{"Markdown Preview", "# a\n## b\n### c", 55},     // 75, capped
    DetectCase{"Markdown Preview", "- a\n* b\n> c", 24},
    DetectCase{"Markdown Preview", "```\ncode\n```", 30},
    DetectCase{"Markdown Preview", "**bold**", 8},
    DetectCase{"Markdown Preview", "see [x](y)", 8},
    DetectCase{"Markdown Preview", "- a **b** [c](d)", 24},
    DetectCase{"Markdown Preview", "# a\n## b\n**x**", 55},     // 58, capped
    DetectCase{"Markdown Preview", "# a\r\n- b\r- c", 41},      // all line endings split
    DetectCase{"Markdown Preview", "#### deep", 0},
    DetectCase{"Markdown Preview", "#tag", 0},
    DetectCase{"Markdown Preview", "  # indented", 0},
    DetectCase{"Markdown Preview", "", 0}));

// Prefix and length decide, and the digits are not checked: a bare "0x" scores, and so does a text
// with an emoji in it. The limit of 70 is in code points, prefix included.
INSTANTIATE_TEST_SUITE_P(NumberBase, ToolDetect, ::testing::Values(
    DetectCase{"Number Base", "0x1F", 60},
    DetectCase{"Number Base", "0B1010", 60},
    DetectCase{"Number Base", "0o17", 60},
    DetectCase{"Number Base", "  0xff\n", 60},
    DetectCase{"Number Base", "0x", 60},
    DetectCase{"Number Base", "0x" + Repeat('f', 68), 60},         // 70 characters
    DetectCase{"Number Base", "0x" + Repeat('f', 69), 0},          // 71
    DetectCase{"Number Base", "0x" + Repeat('f', 67) + kEmoji, 60}, // 70 code points, 71 UTF-16 units
    DetectCase{"Number Base", "1F", 0},
    DetectCase{"Number Base", "x0", 0}));

// The number of digits decides. 10 digits fit seconds and 13 fit milliseconds, so these get 85; 9,
// 11 and 12 get 60, and anything shorter or longer gets 0. The signed, decimal and Arabic-Indic
// rows all have 10 characters, so only the demand for ASCII digits can refuse them.
INSTANTIATE_TEST_SUITE_P(UnixTime, ToolDetect, ::testing::Values(
    DetectCase{"Unix Time", "12345678", 0},
    DetectCase{"Unix Time", "123456789", 60},
    DetectCase{"Unix Time", "1700000000", 85},
    DetectCase{"Unix Time", "17000000000", 60},
    DetectCase{"Unix Time", "170000000000", 60},
    DetectCase{"Unix Time", "1700000000000", 85},
    DetectCase{"Unix Time", "17000000000000", 0},
    DetectCase{"Unix Time", "  1700000000\n", 85},
    DetectCase{"Unix Time", "-170000000", 0},
    DetectCase{"Unix Time", "17000000.0", 0},
    DetectCase{"Unix Time", QString::fromUtf8("\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6\xD9\xA7\xD9\xA8\xD9\xA9\xD9\xA0"), 0},
    DetectCase{"Unix Time", "", 0}));

// A leading statement word followed by a space gives the formatter 35, and a fitting second word
// such as "from", "set" or "values" adds 30, so "select a from b" gets 65. A tab after the first
// word is not accepted. The query tool claims only a select with a "from", at 30, and so stays
// behind the formatter on the same text.
INSTANTIATE_TEST_SUITE_P(Sql, ToolDetect, ::testing::Values(
    DetectCase{"SQL Formatter", "SELECT a FROM b", 65},
    DetectCase{"SQL Formatter", "  Select * From t ", 65},
    DetectCase{"SQL Formatter", "select a", 35},
    DetectCase{"SQL Formatter", "update t set a = 1", 65},
    DetectCase{"SQL Formatter", "insert into t values (1)", 65},
    DetectCase{"SQL Formatter", "insert into t(a) select 1", 35},
    DetectCase{"SQL Formatter", "delete from t", 65},
    DetectCase{"SQL Formatter", "create table t (a int)", 65},
    DetectCase{"SQL Formatter", "with x as (select 1) select * from x", 65},
    DetectCase{"SQL Formatter", "selected from here", 0},
    DetectCase{"SQL Formatter", "select", 0},
    DetectCase{"SQL Formatter", "select\ta from b", 0},
    DetectCase{"SQL Query", "select a from b", 30},
    DetectCase{"SQL Query", "SELECT * FROM t", 30},
    DetectCase{"SQL Query", "select a", 0},
    DetectCase{"SQL Query", "update t set a = 1 from b", 0}));

// A "#" counts with exactly 3 or 6 digits after it. For "rgb(" and "hsl(" the opening and a length
// of up to 40 characters are enough: 4 + 36 passes without a closing bracket, 4 + 37 does not.
INSTANTIATE_TEST_SUITE_P(ColorPicker, ToolDetect, ::testing::Values(
    DetectCase{"Color Picker", "#fff", 85},
    DetectCase{"Color Picker", "#FFFFFF", 85},
    DetectCase{"Color Picker", "  #abc\n", 85},
    DetectCase{"Color Picker", "#ff", 0},
    DetectCase{"Color Picker", "#ffff", 0},
    DetectCase{"Color Picker", "#ffffff80", 0},
    DetectCase{"Color Picker", "rgb(1, 2, 3)", 80},
    DetectCase{"Color Picker", "HSL(120, 50%, 50%)", 80},
    DetectCase{"Color Picker", "rgb(" + Repeat('1', 36), 80},   // 40 characters
    DetectCase{"Color Picker", "rgb(" + Repeat('1', 37), 0},    // 41
    DetectCase{"Color Picker", "rgba(1, 2, 3, 0.5)", 0},
    DetectCase{"Color Picker", "#abc\n#def", 0},
    DetectCase{"Color Picker", "red", 0}));

// Takes the same single web addresses as the URL tools but not FTP, and its 30 leaves the lead to
// their 80.
INSTANTIATE_TEST_SUITE_P(RestClient, ToolDetect, ::testing::Values(
    DetectCase{"REST Client", "https://api.example.com/items", 30},
    DetectCase{"REST Client", "HTTP://example.com", 30},
    DetectCase{"REST Client", "  https://example.com\n", 30},
    DetectCase{"REST Client", "https://example.com/a b", 0},
    DetectCase{"REST Client", "https://a.org\nhttps://b.org", 0},
    DetectCase{"REST Client", "ftp://example.com", 0},
    DetectCase{"REST Client", "example.com", 0}));

// Guards against a tool starting to claim pasted text unnoticed. One that is given a rule has to
// leave this list and get a table of its own.
TEST(ToolDetectOthers, ToolsWithoutARuleScoreZero)
{
    const char* const silent[] = {"Dice Roller", "GUID Generator", "Lorem Ipsum", "Random Numbers",
                                  "Random String Generator", "JSON Viewer", "Barcodes", "Hash Generator",
                                  "RegExp Tester", "Text Diff", "Date Calculator", "Time Zone Converter",
                                  "World Clock", "Color Palette Generator", "Contrast Checker",
                                  "Clipboard Inspector", "System Info", "ASCII Art", "Fractal Explorer",
                                  "Game of Life"};
    // Mostly texts that other tools do claim, plus an empty one and a dice roll, which even the
    // dice roller must leave alone.
    const QString samples[] = {"", "a\nb\nc", "{\"a\": 1}", "https://example.com", "#fff", "1700000000",
                               "SELECT a FROM b", "d20", "# Title"};
    for (const char* name : silent) {
        ITool* tool = ToolRegistry::Find(QString::fromUtf8(name));
        ASSERT_NE(tool, nullptr) << name;
        for (const QString& s : samples)
            EXPECT_EQ(tool->Detect(s), 0) << name << " <- " << s.toStdString();
    }
}

TEST(ToolDetectOthers, StrongestClaimWins)
{
    struct Case {
        const char* text;
        const char* winner;
    };
    // The full registry competes for each text, so a changed score in one tool can turn a row that
    // is meant for another. An empty winner means that no score got past the threshold.
    const Case cases[] = {
        {"https://example.com/path?q=1", "URL Tools"},       // 80 over the REST client's 30
        {"alpha\nbeta\ngamma", "Line Sort and Dedupe"},
        {"SELECT name FROM users", "SQL Formatter"},         // 65 over the SQL query tool's 30
        {"<!DOCTYPE html><html><body><p>x</p></body></html>", "HTML Preview"},
        {"# Heading\n\nSome text\n- item", "Markdown Preview"}, // 33 over the line sort's 20
        {"#ffcc00", "Color Picker"},
        {"0xFF", "Number Base"},
        {"1700000000", "Unix Time"},
        {"<?xml version=\"1.0\"?>\n<a>\n</a>", "XML Formatter"},
        {"eyJhbGciOiJIUzI1NiJ9.e30.c2ln", "JWT Debugger"},
        {"SGVsbG8gd29ybGQh", "Base64"},
        // The case converter's 15 never reaches the threshold.
        {"my_variable_name", ""},
        {"hello", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Winner(QString::fromUtf8(c.text)), QString::fromUtf8(c.winner)) << c.text;
}

// Rules that lean on the text utilities.
INSTANTIATE_TEST_SUITE_P(TextUtilities, ToolDetect, ::testing::Values(
    DetectCase{"Backslash Escape", "line one\\nline two", 40},
    DetectCase{"Backslash Escape", "say \\\"hi\\\"", 40},
    DetectCase{"Backslash Escape", "C:\\Users\\me", 0},                   // no escape sequence
    DetectCase{"Backslash Escape", "a\\nb\nc", 0},                       // a real line break
    DetectCase{"HTML Entities", "Fish &amp; chips &lt;b&gt;", 55},
    DetectCase{"HTML Entities", "plain text", 0},
    DetectCase{"String Inspector", QString::fromUtf8("zero\xE2\x80\x8Bwidth"), 20}, // U+200B
    DetectCase{"String Inspector", QString::fromUtf8("\xEF\xBB\xBFplain"), 0},      // a BOM alone does not count
    DetectCase{"String Inspector", "plain", 0}));

// Rules that lean on the JSON engine.
INSTANTIATE_TEST_SUITE_P(Json, ToolDetect, ::testing::Values(
    DetectCase{"JSON Formatter", "  {\"a\": [1, 2]}\n", 90},
    DetectCase{"JSON Formatter", "[1, 2,", 25},
    DetectCase{"JSON Formatter", "\"just a string\"", 0},
    DetectCase{"JSON and CSV", "name,age\nAda,36\nBob,41", 45},
    DetectCase{"JSON and CSV", "[1,2]\n[3,4]", 0},
    DetectCase{"JSON and CSV", "name,age\nAda", 0}));

TEST(ToolDetectOthers, JsonOpensTheFormatter)
{
    // The object earns the formatter 90, while the JSON viewer stays at 0 and so cannot compete
    // for it.
    EXPECT_EQ(Winner("{\"name\": \"Ada\", \"langs\": [\"en\"]}"), "JSON Formatter");
}

// Lower-case tests follow QString::toLower, not case folding: a long s
// (U+017F) folds to "s" but stays itself in lower case, and U+0130 lowers to
// "i" and a combining dot.
INSTANTIATE_TEST_SUITE_P(LowerCase, ToolDetect, ::testing::Values(
    DetectCase{"SQL Formatter", QString::fromUtf8("\xC5\xBF" "elect a from b"), 0},
    DetectCase{"SQL Formatter", QString::fromUtf8("update t \xC5\xBF" "et a = 1"), 35},
    DetectCase{"SQL Formatter", "SELECT a\tFROM b WHERE c AS d", 65},
    DetectCase{"SQL Query", QString::fromUtf8("select a \xC5\xBF" "rom b"), 0},
    DetectCase{"HTML Preview", QString::fromUtf8("<d\xC4\xB0v>"), 0},
    DetectCase{"HTML Preview", "<DiV><IMG src=x>", 30},
    DetectCase{"XML Formatter", QString::fromUtf8("<a><Html></Html></a>"), 0},
    DetectCase{"XML Formatter", QString::fromUtf8("<a><\xC4\xA7tml></a>"), 35},
    DetectCase{"URL Tools", QString::fromUtf8("\xC4\xB0%2"), 0},      // one byte after the "%"
    DetectCase{"URL Tools", QString::fromUtf8("a%\xC4\xB0"), 40},
    DetectCase{"URL Tools", "a%B", 0}));

// Compares the tool with UnicodeUtil over the whole basic plane. The wanted score comes from
// IsInvisible itself, so this shows that the two agree, not which characters ought to be
// invisible.
TEST(ToolDetectOthers, StringInspectorReadsEveryUnit)
{
    // The counter is wider than 16 bits on purpose: a char16_t would wrap to 0 after 0xFFFF and
    // the loop would never end.
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        // Surrogates are halves of a pair and no characters on their own.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString text = QStringLiteral("abc") + QChar(char16_t(c));
        // The byte order mark is left out by hand, as the tool gives it no score even at the end
        // of a text.
        const qint64 want = c != 0xFEFF && UnicodeUtil::IsInvisible(c) ? 20 : 0;
        // Stops at the first wrong character, shown in hex, instead of reporting thousands of
        // them.
        ASSERT_EQ(ToolRegistry::Find(QStringLiteral("String Inspector"))->Detect(text), want) << std::hex << unsigned(c);
    }
    const char32_t tag = 0xE0041;   // a tag letter, beyond the BMP
    // The letter takes two UTF-16 units, so the tool has to join the pair before it can tell that
    // it is invisible.
    EXPECT_EQ(ToolRegistry::Find(QStringLiteral("String Inspector"))->Detect("a" + QString::fromUcs4(&tag, 1)), 20);
}

// Every tool judges a big pasted text in place: none copies, lowers, splits
// or parses it into a tree, so the memory it adds stays far below the text's
// own size.
TEST(ToolDetectOthers, BigTextsAreJudgedWithoutCopies)
{
    if (!ResetPeakMemory())
        GTEST_SKIP() << "the peak memory figure cannot be reset here";
#if defined(__GLIBC__)
    // Big blocks always come fresh from the system, so a copy shows in the
    // peak even when an earlier one was freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // At two bytes a character this is about 7800 KB of text. A tool may add a quarter of that,
    // roughly 1950 KB, which leaves room for noise but not for a full copy.
    const qsizetype chars = 4 * 1000 * 1000;
    // All texts are built before the first measurement, so their own memory is already part of
    // each starting figure. The shapes lead the tools into different rules: JSON, log lines, XML
    // with and without a declaration, and SQL.
    const QString shapes[] = {
        NumberArray(chars),
        Lines(chars, "[\n", "  {\"id\": 1, \"name\": \"item\", \"tags\": [\"a\", \"b\"]},\n", "  {}\n]\n"),
        Lines(chars, "", "2024-05-01 12:00:00 INFO [worker-3] GET /api/items?id=5 took 12 ms\n", ""),
        Lines(chars, "<?xml version=\"1.0\"?>\n<items>\n", "  <item id=\"1\"><name>item</name></item>\n", "</items>\n"),
        Lines(chars, "<items>\n", "  <item id=\"1\"><name>item</name></item>\n", "</items>\n"),
        Lines(chars, "select a from b where c in (\n", "  1, 2, 3,\n", "  4)\n"),
    };
    for (const QString& text : shapes) {
        const qint64 textKb = text.size() * 2 / 1024;
        for (ITool* tool : ToolRegistry::All()) {
            // Done anew for each tool, because the peak only ever rises and an earlier tool's high
            // mark would be charged to the next one.
            ASSERT_TRUE(ResetPeakMemory());
            // Has to be read after the reset and right before the call, so that the difference
            // covers this one Detect.
            const qint64 before = StatusKb("VmRSS:");
            // The score does not matter here; only the memory used on the way to it is measured.
            tool->Detect(text);
            // The peak, not the current figure, is compared, so a copy that Detect has already
            // freed still counts.
            const qint64 added = StatusKb("VmHWM:") - before;
            EXPECT_LT(added, textKb / 4) << tool->ToolName().toStdString() << " on " << text.left(30).toStdString();
        }
    }
}
