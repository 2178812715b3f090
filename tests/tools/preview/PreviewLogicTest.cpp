/*
 * Checks the preview's decisions and texts by plain function calls, without creating a window or a
 * web engine. The table-driven parts feed each row to one function: counting, placing the script
 * block, splitting the window, judging a navigation. The hang checks fill a HangReading and ask
 * IsHung for a verdict at both sides of each limit. The link tests each start with a fresh
 * LinkActivations, because its answer to an address depends on the calls made before.
 */
#include "tools/preview/PreviewLogic.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <random>
#include <ostream>

using namespace PreviewLogic;

namespace {

struct CountCase {
    const char* name;
    QString text;
    // The rows below give these in this order: words, characters, lines.
    qint64 words, characters, lines;
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.name;
}


class Counts : public ::testing::TestWithParam<CountCase> {};

TEST_P(Counts, WordsCharactersAndLines)
{
    const CountCase& c = GetParam();
    // One call yields all three numbers, and the checks are non-fatal, so a wrong word count does
    // not hide a wrong line count.
    const TextCounts got = Count(c.text);
    EXPECT_EQ(got.words, c.words);
    EXPECT_EQ(got.characters, c.characters);
    EXPECT_EQ(got.lines, c.lines);
}

// Spaces and line breaks part words but a tab does not: "a\tb" is one word, while a text of blanks
// and tabs alone has none. CR, LF and the pair CR LF are each one break, yet the pair still counts
// as two characters, so "a\r\nb" has 4 characters on 2 lines. A break at the end opens one more
// line; an empty text has no line at all. A surrogate pair counts as one character: the astral row
// holds four UTF-16 units and expects 3.
INSTANTIATE_TEST_SUITE_P(
    Texts, Counts,
    ::testing::Values(CountCase{"Empty", QString(), 0, 0, 0}, CountCase{"Hello", QStringLiteral("Hello"), 1, 5, 1},
                      CountCase{"TwoWords", QStringLiteral("a b"), 2, 3, 1},
                      CountCase{"TabJoins", QStringLiteral("a\tb"), 1, 3, 1},
                      CountCase{"LineFeed", QStringLiteral("a\nb"), 2, 3, 2},
                      CountCase{"TrailingBreak", QStringLiteral("a\n"), 1, 2, 2},
                      CountCase{"CrLfIsOneBreak", QStringLiteral("a\r\nb"), 2, 4, 2},
                      CountCase{"LoneCr", QStringLiteral("a\rb\r"), 2, 4, 3},
                      CountCase{"OnlyWhiteSpace", QStringLiteral(" \t \n\t"), 0, 5, 2},
                      CountCase{"TabBeforeWord", QStringLiteral("\tword next"), 2, 10, 1},
                      CountCase{"AstralIsOne", QString::fromUtf8("\xF0\x9F\x98\x80 x"), 2, 3, 1},
                      CountCase{"Accents", QString::fromUtf8("caf\xC3\xA9 na\xC3\xAFve"), 2, 10, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Status, MarkdownAndHtmlTexts)
{
    EXPECT_EQ(MarkdownStatus(QString()), QStringLiteral("0 words, 0 characters, 0 lines"));
    EXPECT_EQ(MarkdownStatus(QStringLiteral("Hello")), QStringLiteral("1 word, 5 characters, 1 line"));
    // "word" and "line" have a singular form, "characters" keeps the plural even for 1.
    EXPECT_EQ(MarkdownStatus(QStringLiteral("a")), QStringLiteral("1 word, 1 characters, 1 line"));
    EXPECT_EQ(HtmlStatus(QString()), QStringLiteral("0 characters, 0 lines"));
    EXPECT_EQ(HtmlStatus(QStringLiteral("abc")), QStringLiteral("3 characters, 1 line"));
    EXPECT_EQ(HtmlStatus(QStringLiteral("abc\n")), QStringLiteral("4 characters, 2 lines"));
    // 1234 one-letter words joined by 1233 spaces give 2467 characters, enough to show the
    // thousands separator in both numbers.
    QStringList words;
    for (int i = 0; i < 1234; ++i)
        words << QStringLiteral("w");
    EXPECT_TRUE(MarkdownStatus(words.join(QLatin1Char(' '))).startsWith(QStringLiteral("1,234 words, 2,467 characters")));
}

// The start and the end of the page are compared literally, so a change to the content policy or
// to the frame around the fragment has to be repeated here.
TEST(MarkdownPage, WrapsTheFragmentInTheLockedPage)
{
    const QString page = MarkdownPage(QStringLiteral("<p>x</p>"));
    EXPECT_TRUE(page.startsWith(QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
        "content=\"default-src 'none'; img-src https: data:; style-src 'unsafe-inline'\"><meta name=\"color-scheme\" "
        "content=\"light dark\"><style>body{font:14px/1.55")));
    EXPECT_TRUE(page.endsWith(QStringLiteral("td,th{border-color:#58585c}}</style></head><body><div id=\"c\"><p>x</p></div></body></html>")));
    // The fragment has no braces, so this counts those of the page's own style sheet and catches a
    // rule left open.
    EXPECT_EQ(page.count(QStringLiteral("{")), page.count(QStringLiteral("}")));
    EXPECT_EQ(MarkdownPage(QString()).count(QStringLiteral("<div id=\"c\"></div>")), 1);
}

// The fragment gathers what could break a script string: quotes, a backslash, a line feed, U+2028,
// a closing script tag, a control character and text beyond ASCII. The JSON is cut out between the
// fixed head and tail, then parsed back.
TEST(MarkdownPage, UpdateScriptCarriesTheFragmentAsJson)
{
    const QString fragment = QString::fromUtf8("<p title=\"q\">a\\b\nc \xE2\x80\xA8 \xC3\xA9 \xF0\x9F\x98\x80 </script> \x01</p>");
    const QString script = MarkdownUpdateScript(fragment);
    const QString head = QStringLiteral("document.getElementById('c').innerHTML = (");
    const QString tail = QStringLiteral(").html;");
    // Fatal checks, because the cut below takes the lengths of head and tail for granted.
    ASSERT_TRUE(script.startsWith(head));
    ASSERT_TRUE(script.endsWith(tail));
    const QString json = script.mid(head.size(), script.size() - head.size() - tail.size());
    // A raw line feed is not allowed in a JSON string, and U+2028 ended a line in older
    // JavaScript; both must arrive escaped.
    EXPECT_FALSE(json.contains(QLatin1Char('\n')));
    EXPECT_FALSE(json.contains(QChar(0x2028)));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // The round trip must give back the fragment exactly, so escaping may neither drop nor alter a
    // character.
    EXPECT_EQ(doc.object().value(QStringLiteral("html")).toString(), fragment);
}

// The flag says whether a page is already there to be updated: false gives a whole page, true a
// script that swaps the fragment. Just one of page and script is filled, so a caller can tell by
// emptiness which of them to use.
TEST(MarkdownRender, ConvertsAndBuildsPageOrScript)
{
    const MarkdownRender first = RenderMarkdown(QStringLiteral("# Hi"), false);
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(first.fragment.contains(QStringLiteral("<h1>Hi</h1>")));
    EXPECT_EQ(first.page, MarkdownPage(first.fragment).toUtf8());
    EXPECT_TRUE(first.script.isEmpty());
    // The status counts the Markdown source, not the rendered text: "#" is a word of its own,
    // which makes 2 words and 4 characters.
    EXPECT_EQ(first.status, QStringLiteral("2 words, 4 characters, 1 line"));
    const MarkdownRender later = RenderMarkdown(QStringLiteral("# Hi"), true);
    EXPECT_EQ(later.script, MarkdownUpdateScript(first.fragment));
    EXPECT_TRUE(later.page.isEmpty());
    // A fragment too large for a script comes as a whole page.
    const MarkdownRender big = RenderMarkdown(QString(kMaxScriptFragment, QLatin1Char('x')), true);
    // Although an update was asked for, the script stays empty and the page is filled, so a caller
    // must be ready for a page in both cases.
    EXPECT_TRUE(big.script.isEmpty());
    EXPECT_TRUE(big.page.startsWith("<!DOCTYPE html>"));
}

TEST(Samples, LineCountsAndKeyLines)
{
    const QStringList md = MarkdownSample().split(QLatin1Char('\n'));
    // Fatal, as the checks below index into the list. Splitting gives one entry more than there
    // are line feeds, so index 6 is the seventh line.
    ASSERT_EQ(md.size(), 23);
    EXPECT_EQ(md[6], QStringLiteral("- *Emphasis*, **strong text** and `inline code`"));
    EXPECT_TRUE(md[7].startsWith(QStringLiteral("- [Links](https://")));
    EXPECT_EQ(md[17], QStringLiteral("{ \"name\": \"Gearloft\", \"tools\": 18 }"));
    const QStringList html = HtmlSample().split(QLatin1Char('\n'));
    ASSERT_EQ(html.size(), 24);
    EXPECT_EQ(html[20], QStringLiteral("    <button onclick=\"this.textContent = 'Clicked!'\">Click me</button>"));
    EXPECT_FALSE(HtmlSample().endsWith(QLatin1Char('\n')));
}

// Used by both suites that place the script block; their tables differ because the two functions
// choose different places for the same kind of text.
struct SourceCase {
    const char* name;
    QString text;
    QString expected; // "@" marks where the tag goes
};

void PrintTo(const SourceCase& c, std::ostream* os)
{
    *os << c.name;
}


class PageSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(PageSource, PutsTheScriptBlockWhereTheMarksSay)
{
    const SourceCase& c = GetParam();
    QString expected = c.expected;
    // Every "@" is replaced, so a row's text must not contain one of its own.
    expected.replace(QLatin1Char('@'), ScriptBlockTag());
    EXPECT_EQ(HtmlPageSource(c.text, false), expected);
    // With scripts allowed the source must come back unchanged, in every row.
    EXPECT_EQ(HtmlPageSource(c.text, true), c.text);
}

// The place is the end of the first tag that begins with "<head", else of the html tag, else of
// the doctype, else the very start. Because only the beginning of the name is compared, "<header
// class=a>" is taken as well. A tag without its ">" does not count, so "<html>x<head" falls back
// to the html tag. Matching ignores case but leaves the page's own letters alone, and text beyond
// ASCII in front must not shift the place.
INSTANTIATE_TEST_SUITE_P(
    Documents, PageSource,
    ::testing::Values(
        SourceCase{"AfterHead", QStringLiteral("<html><head><title>t</title>"), QStringLiteral("<html><head>@<title>t</title>")},
        SourceCase{"CapitalsKept", QStringLiteral("<HTML LANG=en><BODY>x"), QStringLiteral("<HTML LANG=en>@<BODY>x")},
        SourceCase{"DoctypeOnly", QStringLiteral("<!DOCTYPE html><p>x"), QStringLiteral("<!DOCTYPE html>@<p>x")},
        SourceCase{"Fragment", QStringLiteral("<p>hi</p>"), QStringLiteral("@<p>hi</p>")},
        SourceCase{"Empty", QString(), QStringLiteral("@")},
        SourceCase{"HeaderWinsOverEarlierHtml", QStringLiteral("<html lang=x><header class=a>h"),
                   QStringLiteral("<html lang=x><header class=a>@h")},
        SourceCase{"OpenHeadFallsBack", QStringLiteral("<html>x<head"), QStringLiteral("<html>@x<head")},
        SourceCase{"NonAsciiBefore", QString::fromUtf8("\xC3\x89t\xC3\xA9<HeAd>x"),
                   QString::fromUtf8("\xC3\x89t\xC3\xA9<HeAd>@x")}),
    [](const auto& info) { return std::string(info.param.name); });

class BrowserSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(BrowserSource, PutsTheScriptBlockBeforeThePage)
{
    const SourceCase& c = GetParam();
    QString expected = c.expected;
    expected.replace(QLatin1Char('@'), ScriptBlockTag());
    EXPECT_EQ(BrowserPageSource(c.text, false), expected);
    EXPECT_EQ(BrowserPageSource(c.text, true), c.text);
}

// Here the block goes in front of everything but a leading doctype, so no script of the page can
// come before it. A "<head>" in a comment or an "<html>" in an attribute therefore plays no part.
// Space, tab and line feed may stand before the doctype; a no-break space or a comment may not.
// The doctype ends at its first ">", even one inside quotes, and without any the block goes to the
// front.
INSTANTIATE_TEST_SUITE_P(
    Documents, BrowserSource,
    ::testing::Values(
        SourceCase{"Empty", QString(), QStringLiteral("@")},
        SourceCase{"HeadInAComment", QStringLiteral("<!-- <head> --><script>x</script>"),
                   QStringLiteral("@<!-- <head> --><script>x</script>")},
        SourceCase{"HeaderLater", QStringLiteral("<html><body><script>x</script><header>"),
                   QStringLiteral("@<html><body><script>x</script><header>")},
        SourceCase{"HtmlInAnAttribute", QStringLiteral("<p title='<html>'>"), QStringLiteral("@<p title='<html>'>")},
        SourceCase{"Doctype", QStringLiteral("<!DOCTYPE html><html><head>"), QStringLiteral("<!DOCTYPE html>@<html><head>")},
        SourceCase{"BlanksThenDoctype", QStringLiteral(" \n\t<!doctype HTML>x"), QStringLiteral(" \n\t<!doctype HTML>@x")},
        SourceCase{"QuotedDoctype", QStringLiteral("<!DOCTYPE html SYSTEM \"a>b\">x"),
                   QStringLiteral("<!DOCTYPE html SYSTEM \"a>@b\">x")},
        SourceCase{"UnclosedDoctype", QStringLiteral("<!DOCTYPE html"), QStringLiteral("@<!DOCTYPE html")},
        SourceCase{"CommentBeforeDoctype", QStringLiteral("<!-- a --><!DOCTYPE html>"),
                   QStringLiteral("@<!-- a --><!DOCTYPE html>")},
        SourceCase{"NoBreakSpaceIsNoBlank", QString(QChar(0xA0)) + QStringLiteral("<!DOCTYPE html>"),
                   QStringLiteral("@") + QString(QChar(0xA0)) + QStringLiteral("<!DOCTYPE html>")},
        SourceCase{"ScriptFirst", QStringLiteral("<script>x</script><html>"),
                   QStringLiteral("@<script>x</script><html>")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageSource, TagText)
{
    // The tables above build their expected text with ScriptBlockTag() itself, so they would
    // accept any tag; this line alone fixes its wording.
    EXPECT_EQ(ScriptBlockTag(), QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\">"));
}

struct SplitCase {
    const char* name;
    QSize size;
    // Index of the chosen width: 0 fills the row, 1 is 768 pixels, 2 is 390, and -1 for no
    // selection acts like 0.
    int viewport;
    QRect input, label, viewer;
};

void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}


class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, SharesHeightAndCentresNarrowViewers)
{
    const SplitCase& c = GetParam();
    // The fixture is called Split too and would hide the function, hence the qualified name.
    const SplitGeometry g = PreviewLogic::Split(c.size, c.viewport);
    EXPECT_EQ(g.input, c.input);
    EXPECT_EQ(g.previewLabel, c.label);
    EXPECT_EQ(g.viewer, c.viewer);
}

// Rectangles are x, y, width, height. For 744 by 776 the width less 12 on each side is 720. Of the
// height, 180 are fixed, and the remaining 596 are halved into 298 each. At height 717 the 537
// left are split into 268 and 269, the odd pixel going to the viewer. A narrower viewer is centred
// in the row: the phone in 720 starts at 12 + (720 - 390) / 2 = 177. The tablet's 768 does not fit
// into 720 and takes the full width.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Split,
    ::testing::Values(
        SplitCase{"Design", {744, 776}, 0, {12, 72, 720, 298}, {12, 378, 300, 20}, {12, 398, 720, 298}},
        SplitCase{"Panel", {744, 716}, 0, {12, 72, 720, 268}, {12, 348, 300, 20}, {12, 368, 720, 268}},
        SplitCase{"OddHeight", {744, 717}, 0, {12, 72, 720, 268}, {12, 348, 300, 20}, {12, 368, 720, 269}},
        SplitCase{"Wide", {1000, 776}, 0, {12, 72, 976, 298}, {12, 378, 300, 20}, {12, 398, 976, 298}},
        SplitCase{"TabletTooWide", {744, 776}, 1, {12, 72, 720, 298}, {12, 378, 300, 20}, {12, 398, 720, 298}},
        SplitCase{"Phone", {744, 776}, 2, {12, 72, 720, 298}, {12, 378, 300, 20}, {177, 398, 390, 298}},
        SplitCase{"WideTablet", {1000, 776}, 1, {12, 72, 976, 298}, {12, 378, 300, 20}, {116, 398, 768, 298}},
        SplitCase{"WidePhone", {1000, 776}, 2, {12, 72, 976, 298}, {12, 378, 300, 20}, {305, 398, 390, 298}},
        SplitCase{"NoSelection", {1000, 776}, -1, {12, 72, 976, 298}, {12, 378, 300, 20}, {12, 398, 976, 298}}),
    [](const auto& info) { return std::string(info.param.name); });

// Work decides: a page's own work may run for seconds (a load script, a
// large page's parsing and layout) and still end; only work well past that
// is a hang. A process that holds back a new page is ended soon, one that
// is still starting later; a thread that neither works nor answers is hung
// only after long. The clock and the machine's load play no part.
TEST(HangLimit, OnlyWorkWellPastWhatAPageNeedsIsAHang)
{
    struct Case {
        // Processor time in milliseconds; -1 means it could not be read.
        qint64 work;
        // Watch ticks in a row without work or answer. At 250 ms a tick, 120 of them are 30
        // seconds and 40 are 10 seconds.
        qint64 still;
        bool newPageWaits;
        // Whether the process has answered before. It matters for work only while a new page
        // waits: the limit is then 500 ms, or 2000 ms for a process that has yet to answer. The
        // limit on silent ticks is the same either way.
        bool answered;
        bool hung;
    } cases[] = {
        // The page's own work: a load script of two seconds, or four on a
        // machine that slows it, is not a hang; ten seconds is.
        {2300, 0, false, true, false},
        {4000, 0, false, false, false},
        {9999, 0, false, true, false},
        {10000, 0, false, true, true},
        {10000, 0, false, false, true},
        {60000, 0, false, true, true},
        // A process that holds back a new page.
        {499, 0, true, true, false},
        {500, 0, true, true, true},
        // ... that has not answered since it started.
        {500, 0, true, false, false},
        {1999, 0, true, false, false},
        {2000, 0, true, false, true},
        // Neither work nor answer: waiting for something.
        {0, 119, false, true, false},
        {0, 120, false, true, true},
        {0, 39, true, true, false},
        {0, 40, true, false, true},
        // No reading of the work: silent ticks alone decide.
        {-1, 119, false, true, false},
        {-1, 120, false, true, true},
        {-1, 40, true, true, true},
        {-1, 0, true, true, false},
    };
    for (const Case& c : cases) {
        // The rows have no names, so the trace puts the values of the failing one into the
        // message.
        SCOPED_TRACE(testing::Message() << c.work << " ms, " << c.still << " still ticks, new page " << c.newPageWaits
                                        << ", answered " << c.answered);
        // A fresh reading for each row; the fields not set here keep their defaults, among them
        // the budget of 10000 ms for the page's own work.
        HangReading r;
        r.workMs = c.work;
        r.stillTicks = c.still;
        r.newPageWaits = c.newPageWaits;
        r.answeredBefore = c.answered;
        EXPECT_EQ(IsHung(r), c.hung);
    }
    // The tick limits above are counts, so their length in time changes with this value.
    EXPECT_EQ(kHangWatchTickMs, 250);
}

// A lower budget for the page's own work (the page tests' hook) moves that
// limit only: a process that holds back a new page keeps its own.
TEST(HangLimit, ALowerOwnWorkBudgetMovesThatLimitOnly)
{
    struct Case {
        qint64 work;
        bool newPageWaits;
        bool answered;
        bool hung;
    } cases[] = {
        {999, false, true, false}, {1000, false, true, true},  {1000, false, false, true},
        {499, true, true, false},  {500, true, true, true},    {1999, true, false, false},
        {2000, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.work << " ms, new page " << c.newPageWaits << ", answered " << c.answered);
        HangReading r;
        r.workMs = c.work;
        r.newPageWaits = c.newPageWaits;
        r.answeredBefore = c.answered;
        // Set in every row, also where a new page waits: there 999 ms would be within this budget,
        // yet 500 ms already counts as a hang.
        r.ownWorkLimitMs = 1000;
        EXPECT_EQ(IsHung(r), c.hung);
    }
    // The default that applies when nobody lowers the budget.
    EXPECT_EQ(HangReading().ownWorkLimitMs, 10000);
}

// On a machine busy with other work the processor takes longer for the same
// work of the page: the budgets stretch by the processor's slowdown, up to
// a bound, so that a verdict does not change with the load, and a page that
// never ends its work is still closed.
TEST(HangLimit, TheBudgetsStretchWithTheProcessorsSlowdown)
{
    // The limit is the budget times the slowdown, held between 1 and 4: at 2.0 the 10000 ms become
    // 20000, and at 9.0 they stop at 40000. A factor of 0.5 does not shorten the budget, and one
    // that is not a number counts as 1. The 500 ms for a waiting new page stretch alike, to 1000
    // at 2.0. Without a reading of the work the factor changes nothing.
    struct Case {
        qint64 work;
        double slowdown;
        bool newPageWaits;
        bool hung;
    } cases[] = {
        {9999, 1.0, false, false}, {10000, 1.0, false, true},  {19999, 2.0, false, false},
        {20000, 2.0, false, true}, {39999, 4.0, false, false}, {40000, 9.0, false, true},
        {10000, 0.5, false, true}, {999, 2.0, true, false},    {1000, 2.0, true, true},
        {-1, 3.0, false, false},   {10000, std::nan(""), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.work << " ms at slowdown " << c.slowdown << ", new page "
                                        << c.newPageWaits);
        HangReading r;
        r.workMs = c.work;
        r.slowdown = c.slowdown;
        r.newPageWaits = c.newPageWaits;
        // Fixed, so that the rows with a waiting page use the 500 ms limit and not the one for a
        // process still starting.
        r.answeredBefore = true;
        EXPECT_EQ(IsHung(r), c.hung);
    }
}

TEST(HangLimit, SlowdownFromTheTimesOfAFixedPieceOfWork)
{
    // No runs, or no reference time to compare with, gives the neutral factor 1 instead of a
    // division by zero.
    EXPECT_EQ(Slowdown(0, 0, 100), 1.0);
    EXPECT_EQ(Slowdown(300, 3, 0), 1.0);
    EXPECT_EQ(Slowdown(300, 3, 100), 1.0);
    // Total time over number of runs, over the reference: 600 / 3 = 200, which is twice 100.
    // Faster runs, as 150 / 3 = 50, are held at 1, and huge times at the upper bound.
    EXPECT_EQ(Slowdown(600, 3, 100), 2.0);
    EXPECT_EQ(Slowdown(150, 3, 100), 1.0);
    EXPECT_EQ(Slowdown(1e12, 3, 100), kMaxHangSlowdown);
}

TEST(HangLimit, ProcessorTimeFromProcStat)
{
    // After the name in parentheses come the state and ten numbers, then the user and the system
    // time in clock ticks: 150 + 25 = 175. The name must be skipped up to its last closing
    // parenthesis, since it may itself contain spaces and parentheses.
    EXPECT_EQ(ProcStatCpuTicks("4242 (QtWebEngineProcess) S 1 2 3 4 5 6 7 8 9 10 150 25 0 0 20 0 1 0"), 175);
    // A name with spaces and parentheses of its own.
    EXPECT_EQ(ProcStatCpuTicks("7 (a) b (c) R 1 2 3 4 5 6 7 8 9 10 3 4 0 0\n"), 7);
    // Empty, cut short, not a number or negative: each gives -1, so a failed reading cannot pass
    // for a process that did no work.
    for (const char* bad : {"", "7 (name", "7 (name) S 1 2 3", "7 (n) S 1 2 3 4 5 6 7 8 9 10 x 4", "7 (n) S 1 2 3 4 5 6 7 8 9 10 -3 4"})
        EXPECT_EQ(ProcStatCpuTicks(bad), -1) << bad;
}

// Fractions are rounded, not cut, so 599.6 becomes 600. Negative values end at the top of the
// page. Not-a-number and infinity have no integer value, and converting them directly would be
// undefined, so they give 0 as well.
TEST(ScrollOffset, WholePixelsAndNonsense)
{
    EXPECT_EQ(ScrollOffset(600.0), 600);
    EXPECT_EQ(ScrollOffset(599.6), 600);
    EXPECT_EQ(ScrollOffset(-3.0), 0);
    EXPECT_EQ(ScrollOffset(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ScrollOffset(std::numeric_limits<double>::infinity()), 0);
}

struct NavCase {
    const char* name;
    QString url;
    NavigationKind kind;
    bool mainFrame;
    // Whether the navigation comes from the user's own action; it is separate from the kind, so a
    // link click made without the user can be told apart.
    bool user;
    NavigationAction expected;
};

void PrintTo(const NavCase& c, std::ostream* os)
{
    *os << c.name;
}


class Navigation : public ::testing::TestWithParam<NavCase> {};

// The page whose load was asked for and the page now shown. Every row is judged against both,
// which lets one table cover a new load and a move within the old page.
const QUrl kPending(QStringLiteral("gearloft-preview://html/page-2.html"));
const QUrl kCurrent(QStringLiteral("gearloft-preview://html/page-1.html"));

TEST_P(Navigation, FollowsOnlyItsOwnPagesAndHandsUserLinksOut)
{
    const NavCase& c = GetParam();
    NavigationRequest r;
    r.url = QUrl(c.url);
    r.kind = c.kind;
    r.mainFrame = c.mainFrame;
    r.userInitiated = c.user;
    r.pendingPage = kPending;
    r.currentPage = kCurrent;
    // Compared as int, so that a failure prints plain numbers.
    EXPECT_EQ(int(DecideNavigation(r)), int(c.expected));
}

using K = NavigationKind;
using A = NavigationAction;
// The pending page loads in the main frame only. The current page is allowed again just for a jump
// to a fragment, and not as a reload. A link leaves for the outside only if it is http with a
// host, https with a host or mailto, was clicked, and came from the user; a click inside a frame
// counts too. A redirect, form or script is refused even with the user flag set. In a frame,
// about:srcdoc loads, as its content is part of the page itself.
INSTANTIATE_TEST_SUITE_P(
    Requests, Navigation,
    ::testing::Values(
        NavCase{"OwnLoad", QStringLiteral("gearloft-preview://html/page-2.html"), K::Typed, true, false, A::Load},
        NavCase{"OwnLoadInFrame", QStringLiteral("gearloft-preview://html/page-2.html"), K::Other, false, false, A::Refuse},
        NavCase{"OldPageAgain", QStringLiteral("gearloft-preview://html/page-1.html"), K::Typed, true, false, A::Refuse},
        NavCase{"Fragment", QStringLiteral("gearloft-preview://html/page-1.html#sec"), K::LinkClicked, true, true, A::Load},
        NavCase{"ScriptFragment", QStringLiteral("gearloft-preview://html/page-1.html#x"), K::Other, true, false, A::Load},
        NavCase{"FragmentReload", QStringLiteral("gearloft-preview://html/page-1.html#x"), K::Reload, true, false, A::Refuse},
        NavCase{"Https", QStringLiteral("https://example.com/a"), K::LinkClicked, true, true, A::OpenOutside},
        NavCase{"HttpsCapitals", QStringLiteral("HTTPS://EXAMPLE.COM/"), K::LinkClicked, true, true, A::OpenOutside},
        NavCase{"Http", QStringLiteral("http://example.com/"), K::LinkClicked, true, true, A::OpenOutside},
        NavCase{"Mailto", QStringLiteral("mailto:someone@example.com"), K::LinkClicked, true, true, A::OpenOutside},
        NavCase{"LinkInFrame", QStringLiteral("https://example.com/"), K::LinkClicked, false, true, A::OpenOutside},
        NavCase{"NoClick", QStringLiteral("https://example.com/"), K::LinkClicked, true, false, A::Refuse},
        NavCase{"Redirect", QStringLiteral("https://example.com/"), K::Redirect, true, true, A::Refuse},
        NavCase{"ScriptNavigation", QStringLiteral("https://example.com/"), K::Other, true, true, A::Refuse},
        NavCase{"FormPost", QStringLiteral("https://example.com/"), K::FormSubmitted, true, true, A::Refuse},
        NavCase{"FrameLoad", QStringLiteral("https://example.com/"), K::Other, false, false, A::Refuse},
        NavCase{"File", QStringLiteral("file:///etc/passwd"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"Data", QStringLiteral("data:text/html,<p>x"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"JavaScript", QStringLiteral("javascript:alert(1)"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"Relative", QStringLiteral("gearloft-preview://html/other.html"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"OtherScheme", QStringLiteral("ftp://example.com/"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"HostlessHttps", QStringLiteral("https:"), K::LinkClicked, true, true, A::Refuse},
        NavCase{"SrcdocFrame", QStringLiteral("about:srcdoc"), K::Other, false, false, A::Load},
        NavCase{"BlankMain", QStringLiteral("about:blank"), K::Other, true, false, A::Refuse}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Link activations ----------------------------------------------

const QUrl kLink(QStringLiteral("https://example.com/link"));
// An address the activated link does not name, such as one a page's script might try at the same
// moment.
const QUrl kOther(QStringLiteral("http://127.0.0.1:9/other"));
using Verdict = LinkActivations::Verdict;

TEST(LinkActivations, NothingLeavesWithoutAnActivation)
{
    LinkActivations a;
    EXPECT_EQ(a.Offer(kLink), Verdict::Refuse);
}

// Resolve returns an empty address because nothing was offered yet, so the opening is left to the
// next matching Offer. A refused address does not use up the permission, but the first match does.
TEST(LinkActivations, TheActivatedLinkLeavesOnce)
{
    LinkActivations a;
    const quint64 id = a.Begin();
    EXPECT_TRUE(a.Resolve(id, kLink).isEmpty());
    EXPECT_EQ(a.Offer(kOther), Verdict::Refuse);
    EXPECT_EQ(a.Offer(kLink), Verdict::Open);
    EXPECT_EQ(a.Offer(kLink), Verdict::Refuse);
}

// Between Begin and Resolve the target is not known, so each offer has to wait. Resolve then
// returns the matching address for the caller to open, which spends the activation: two waiting
// offers of the same link still open it once.
TEST(LinkActivations, ANavigationBeforeTheAnswerWaitsForIt)
{
    LinkActivations a;
    const quint64 id = a.Begin();
    EXPECT_EQ(a.Offer(kOther), Verdict::Wait);
    EXPECT_EQ(a.Offer(kLink), Verdict::Wait);
    EXPECT_EQ(a.Offer(kLink), Verdict::Wait);
    EXPECT_EQ(a.Resolve(id, kLink), kLink);
    EXPECT_EQ(a.Offer(kLink), Verdict::Refuse);
    EXPECT_EQ(a.Offer(kOther), Verdict::Refuse);
}

TEST(LinkActivations, AClickOnNoLinkLetsNothingOut)
{
    LinkActivations a;
    const quint64 id = a.Begin();
    EXPECT_EQ(a.Offer(kOther), Verdict::Wait);
    EXPECT_TRUE(a.Resolve(id, QUrl()).isEmpty());
    EXPECT_EQ(a.Offer(kOther), Verdict::Refuse);
}

// A second Begin replaces the first, so the answer to the old id is ignored and offers go on
// waiting. The second answer names kOther while kLink is what waited, so nothing is returned. That
// would leave kOther free to open, but Reset drops it.
TEST(LinkActivations, AnOlderAnswerOrANewPageCountsNoMore)
{
    LinkActivations a;
    const quint64 first = a.Begin();
    const quint64 second = a.Begin();
    EXPECT_TRUE(a.Resolve(first, kLink).isEmpty());
    EXPECT_EQ(a.Offer(kLink), Verdict::Wait);
    EXPECT_TRUE(a.Resolve(second, kOther).isEmpty());
    a.Reset();
    EXPECT_EQ(a.Offer(kOther), Verdict::Refuse);
}

} // namespace
