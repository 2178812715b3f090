/*
 * Pins down the parts of the feed code that need no network: ParseRelease turns text into a
 * release or null, DownloadURL picks an address from it, and CompareVersions orders version texts.
 * Two tables cover feeds that must be rejected and pairs of versions; the single tests cover what
 * an accepted release holds. The parser is expected to report bad input through a null result, so
 * callers need one check and no exception handling.
 */
#include "about/ReleaseFeed.h"
#include <gtest/gtest.h>

using namespace ReleaseFeed;

namespace {

struct UnusableCase {
    const char* name;
    const char* json;
};

void PrintTo(const UnusableCase& c, std::ostream* os)
{
    *os << c.name;
}


class UnusableFeed : public ::testing::TestWithParam<UnusableCase> {};

// The JSON text is printed with a failure, as the row name alone may not show what was accepted.
TEST_P(UnusableFeed, YieldsNothing)
{
    EXPECT_EQ(ParseRelease(QString::fromUtf8(GetParam().json)), nullptr) << GetParam().json;
}

// A wrong shape in an optional member spoils the whole release, not only that member: a valid
// version does not help when downloads is null or url is an array. Member names are
// case-sensitive, so Version is not version.
INSTANTIATE_TEST_SUITE_P(Shapes, UnusableFeed,
    ::testing::Values(
        UnusableCase{"Empty", ""},
        UnusableCase{"Blanks", " \t\r\n "},
        UnusableCase{"Malformed", R"({"version": "1.2.0")"},
        UnusableCase{"TopLevelArray", R"([{"version":"1.2.0"}])"},
        UnusableCase{"TopLevelString", R"("1.2.0")"},
        UnusableCase{"TopLevelNumber", "12"},
        UnusableCase{"NoVersion", R"({"product":"QZV"})"},
        UnusableCase{"BlankVersion", R"({"version":"   "})"},
        UnusableCase{"NullVersion", R"({"version":null})"},
        UnusableCase{"ObjectVersion", R"({"version":{"major":1}})"},
        UnusableCase{"VersionCaseMatters", R"({"Version":"1.2.0"})"},
        UnusableCase{"NotesObjectWithMember", R"({"version":"1.2.0","notes":{"a":"b"}})"},
        UnusableCase{"NotesNestedArray", R"({"version":"1.2.0","notes":[["a"]]})"},
        UnusableCase{"DownloadsString", R"({"version":"1.2.0","downloads":"x"})"},
        UnusableCase{"DownloadsNumber", R"({"version":"1.2.0","downloads":3})"},
        UnusableCase{"DownloadsNull", R"({"version":"1.2.0","downloads":null})"},
        UnusableCase{"DownloadsTrue", R"({"version":"1.2.0","downloads":true})"},
        UnusableCase{"DownloadsNonEmptyArray", R"({"version":"1.2.0","downloads":["x"]})"},
        UnusableCase{"DownloadValueObject", R"({"version":"1.2.0","downloads":{"linux":{}}})"},
        UnusableCase{"UrlArray", R"({"version":"1.2.0","url":["x"]})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The raw string passes the backslash and the t on to the JSON parser, which turns them into a
// tab. That tab and the blanks around the version go; the other texts keep their blanks.
TEST(ReleaseFeedParse, TrimsVersionOnly)
{
    auto r = ParseRelease(QStringLiteral(R"({"version":"  1.2.0\t","product":" QZV ","released":" 2026-03-01 ","url":" https://x/ "})"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Version, "1.2.0");
    EXPECT_EQ(r->Product, " QZV ");
    EXPECT_EQ(r->ReleaseDate, " 2026-03-01 ");
    EXPECT_EQ(r->PageURL, " https://x/ ");
}

// Unknown members are ignored. With neither a download nor a page address, the download address is
// empty.
TEST(ReleaseFeedParse, OnlyVersionLeavesTheRestEmpty)
{
    auto r = ParseRelease(QStringLiteral(R"({"version":"2.0","extra":[1,2]})"));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->Product.isEmpty());
    EXPECT_TRUE(r->ReleaseDate.isEmpty());
    EXPECT_TRUE(r->PageURL.isEmpty());
    EXPECT_TRUE(r->Notes.isEmpty());
    EXPECT_TRUE(r->Downloads.IsEmpty());
    EXPECT_EQ(r->DownloadURL(CurrentPlatform()), QString());
}

// A list becomes lines joined with a carriage return and a line feed, while a single text keeps
// its own line ends and blanks. An empty object counts as no notes, although one with a member is
// rejected.
TEST(ReleaseFeedParse, NotesForms)
{
    struct Case {
        const char* notes;
        const char* expected;
    } cases[] = {
        {R"(["One","Two","Three"])", "One\r\nTwo\r\nThree"},
        {R"([])", ""},
        {R"({})", ""},
        {R"("Line 1\nLine 2 ")", "Line 1\nLine 2 "},
        {R"(["  padded  "])", "  padded  "},
    };
    for (const auto& c : cases) {
        auto r = ParseRelease(QStringLiteral(R"({"version":"1.2","notes":%1})").arg(QString::fromUtf8(c.notes)));
        ASSERT_NE(r, nullptr) << c.notes;
        EXPECT_EQ(r->Notes, QString::fromUtf8(c.expected)) << c.notes;
    }
}

// Numbers and booleans become their text, so 20260301 stays eight digits. The null gives an empty
// line, which is why two line breaks stand between true and 1.5.
TEST(ReleaseFeedParse, ScalarsWhereTextIsExpected)
{
    auto r = ParseRelease(QStringLiteral(R"({"version":2,"released":20260301,"notes":[true,null,1.5]})"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Version, "2");
    EXPECT_EQ(r->ReleaseDate, "20260301");
    EXPECT_EQ(r->Notes, "true\r\n\r\n1.5");
}

// The platform name is looked up without regard to case. The page address steps in only when the
// platform has no entry; an entry that is there but empty is returned as it is.
TEST(ReleaseFeedParse, DownloadsAndFallback)
{
    const QString page = QStringLiteral(R"("url":"https://example.org/release")");
    struct Case {
        const char* downloads;
        const char* platform;
        const char* expected;
    } cases[] = {
        {R"({"linux":"https://example.org/g.tar.gz"})", "linux", "https://example.org/g.tar.gz"},
        {R"({"LINUX":"https://example.org/g.tar.gz"})", "linux", "https://example.org/g.tar.gz"},
        {R"({"Win":"https://example.org/g.exe"})", "win", "https://example.org/g.exe"},
        {R"({"win":"https://example.org/g.exe"})", "linux", "https://example.org/release"},
        {R"({"linux":""})", "linux", ""},
        {R"({})", "linux", "https://example.org/release"},
        {R"([])", "linux", "https://example.org/release"},
    };
    for (const auto& c : cases) {
        // Passing both texts in one call replaces the markers in one pass, so a percent sign
        // inside the first could not be taken for a marker.
        auto r = ParseRelease(QStringLiteral(R"({"version":"1.2",%1,"downloads":%2})").arg(page, QString::fromUtf8(c.downloads)));
        ASSERT_NE(r, nullptr) << c.downloads;
        EXPECT_EQ(r->DownloadURL(QString::fromUtf8(c.platform)), QString::fromUtf8(c.expected)) << c.downloads;
    }
}

// Which of the two values survives is left open, so code must not rely on the order. Only the
// single entry is fixed.
TEST(ReleaseFeedParse, KeysDifferingInCaseKeepOneEntry)
{
    auto r = ParseRelease(QStringLiteral(R"({"version":"1","downloads":{"linux":"a","Linux":"b"}})"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Downloads.Count(), 1);
    const QString value = r->DownloadURL(QStringLiteral("LINUX"));
    EXPECT_TRUE(value == "a" || value == "b");
}

// The mark is dropped before parsing, so a text holding nothing else counts as empty and gives
// null.
TEST(ReleaseFeedParse, ByteOrderMarkIsIgnored)
{
    auto r = ParseRelease(QString(QChar(0xFEFF)) + QStringLiteral(R"({"version":"1.2.0"})"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Version, "1.2.0");
    EXPECT_EQ(ParseRelease(QString(QChar(0xFEFF))), nullptr);
}

// An exception would fail the test as well. The 5000 nested arrays try the depth of the parser,
// the second text lacks its closing brace, and the third is a lone code point that is not JSON.
TEST(ReleaseFeedParse, HostileInputNeverThrows)
{
    const QString deep = QString(5000, QLatin1Char('[')) + QString(5000, QLatin1Char(']'));
    EXPECT_EQ(ParseRelease(deep), nullptr);
    EXPECT_EQ(ParseRelease(QStringLiteral("{\"version\":\"1\"")), nullptr);
    EXPECT_EQ(ParseRelease(QString(QChar(0xFFFF))), nullptr);
}

struct VersionCase {
    const char* a;
    const char* b;
    qint64 expected;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << '"' << c.a << "\" vs \"" << c.b << '"';
}


class VersionOrder : public ::testing::TestWithParam<VersionCase> {};

// Compares both ways round: if a against b gives 1, b against a must give -1, and equal pairs give
// 0 twice. A table row therefore states one direction only.
TEST_P(VersionOrder, ComparesAndIsAntisymmetric)
{
    const auto& c = GetParam();
    const QString a = QString::fromUtf8(c.a);
    const QString b = QString::fromUtf8(c.b);
    EXPECT_EQ(CompareVersions(a, b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareVersions(b, a), -c.expected) << c.b << " vs " << c.a;
}

// Missing and empty parts count as 0, so 1.2 equals 1.2.0 and 1..2 equals 1.0.2. A part is read up
// to the first character that does not fit: 3-beta is 3 and abc is 0. A leading v is dropped in
// later parts too. A number too large for 64 bits stops at 9223372036854775807 instead of wrapping
// round, so it still ranks above 1.
INSTANTIATE_TEST_SUITE_P(Table, VersionOrder,
    ::testing::Values(
        VersionCase{"1.10", "1.9", 1},
        VersionCase{"1.2", "1.2.0", 0},
        VersionCase{"v1.2.0", "1.2.0", 0},
        VersionCase{"V1.2.0", "1.2.0", 0},
        VersionCase{"2.0", "10.0", -1},
        VersionCase{" 1.1.0 ", "1.1.0", 0},
        VersionCase{"1.1.1", "1.1.0", 1},
        VersionCase{"1.1.0.1", "1.1.0", 1},
        VersionCase{"1.0.9", "1.1.0", -1},
        VersionCase{"1.v2", "1.2", 0},
        VersionCase{"", "0", 0},
        VersionCase{"", "0.0.1", -1},
        VersionCase{"1..2", "1.0.2", 0},
        VersionCase{"3-beta", "3", 0},
        VersionCase{"abc", "0", 0},
        VersionCase{"-1", "0", -1},
        VersionCase{"99999999999999999999999", "9223372036854775807", 0},
        VersionCase{"99999999999999999999999", "1", 1},
        VersionCase{"1. 2", "1.2", 0},
        VersionCase{"1.02", "1.2", 0}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// Holds for a Linux build only; on another platform this expectation has to change.
TEST(ReleaseFeedPlatform, IsLinux)
{
    EXPECT_EQ(CurrentPlatform(), "linux");
    EXPECT_EQ(CurrentPlatform(), CurrentPlatform());
}

} // namespace
