#include "tools/text/RegExpRun.h"

#include <gtest/gtest.h>

namespace {

using RegExpRun::Options;

QString U(const char* s) { return QString::fromUtf8(s); }

struct Case {
    const char* name;
    const char* pattern;
    const char* replacement;
    const char* text;
    Options options;
    const char* matches;
    const char* replaced;
    const char* status;
};

Options Opt(bool ic, bool ml, bool dot)
{
    Options o;
    o.ignoreCase = ic;
    o.multiline = ml;
    o.dotAll = dot;
    return o;
}

TEST(RegExpRunTest, Cases)
{
    const Case cases[] = {
        {"a over banana", "a", "", "banana", Opt(false, false, false), "#1  [1-2]  a\n#2  [3-4]  a\n#3  [5-6]  a", "bnn",
         "3 matches."},
        {"groups", "(b)(an)", "<\\2\\1>", "banana", Opt(false, false, false),
         "#1  [0-3]  ban\n      group 1: b\n      group 2: an", "<anb>ana", "1 match."},
        {"code points", "bar", "X", "café bar", Opt(false, false, false), "#1  [5-8]  bar", "café X", "1 match."},
        {"astral", "b", "", "\xF0\x9F\x91\x8B" "b", Opt(false, false, false), "#1  [1-2]  b", "\xF0\x9F\x91\x8B", "1 match."},
        {"no match", "z", "y", "abc", Opt(false, false, false), "", "abc", "No matches."},
        {"empty match", "x*", "-", "ab", Opt(false, false, false), "#1  [0-0]  \n#2  [1-1]  \n#3  [2-2]  ", "-a-b-",
         "3 matches."},
        {"unmatched group", "(a)|(b)", "[\\1\\2]", "b", Opt(false, false, false),
         "#1  [0-1]  b\n      group 1: \n      group 2: b", "[b]", "1 match."},
        {"ignore case", "A", "", "a", Opt(true, false, false), "#1  [0-1]  a", "", "1 match."},
        {"case sensitive", "A", "", "a", Opt(false, false, false), "", "a", "No matches."},
        {"multiline", "^x", "", "x\nx", Opt(false, true, false), "#1  [0-1]  x\n#2  [2-3]  x", "\n", "2 matches."},
        {"single line", "^x", "", "x\nx", Opt(false, false, false), "#1  [0-1]  x", "\nx", "1 match."},
        {"dot all", "a.b", "", "a\nb", Opt(false, false, true), "#1  [0-3]  a\nb", "", "1 match."},
        {"dot not all", "a.b", "", "a\nb", Opt(false, false, false), "", "a\nb", "No matches."},
        {"literal backslash", "a", "\\0\\9\\x", "a", Opt(false, false, false), "#1  [0-1]  a", "\\0\\9\\x", "1 match."},
    };
    for (const Case& c : cases) {
        const auto r = RegExpRun::Run(U(c.pattern), U(c.replacement), U(c.text), c.options);
        EXPECT_EQ(r.matches, U(c.matches)) << c.name;
        EXPECT_EQ(r.replaced, U(c.replaced)) << c.name;
        EXPECT_EQ(r.status, U(c.status)) << c.name;
        EXPECT_FALSE(r.isError) << c.name;
    }
}

TEST(RegExpRunTest, HighlightsInUtf16Units)
{
    const auto r = RegExpRun::Run("(b)(an)", "", "banana", {});
    ASSERT_EQ(r.highlights.size(), 3u);
    EXPECT_EQ(r.highlights[0].start, 0);
    EXPECT_EQ(r.highlights[0].length, 3);
    EXPECT_FALSE(r.highlights[0].group);
    EXPECT_EQ(r.highlights[2].start, 1);
    EXPECT_EQ(r.highlights[2].length, 2);
    EXPECT_TRUE(r.highlights[2].group);
    const auto astral = RegExpRun::Run("b", "", U("\xF0\x9F\x91\x8B" "b"), {});
    ASSERT_EQ(astral.highlights.size(), 1u);
    EXPECT_EQ(astral.highlights[0].start, 2);
}

TEST(RegExpRunTest, EmptyAndInvalidPatterns)
{
    const auto empty = RegExpRun::Run("", "x", "abc", {});
    EXPECT_EQ(empty.status, "Enter a regular expression.");
    EXPECT_FALSE(empty.isError);
    EXPECT_TRUE(empty.replaced.isEmpty());

    const auto spaces = RegExpRun::Run(" ", "", "a b", {});
    EXPECT_EQ(spaces.status, "1 match.");

    const auto bad = RegExpRun::Run("(a", "", "aaa", {});
    EXPECT_TRUE(bad.isError);
    EXPECT_TRUE(bad.status.startsWith("Invalid pattern: ")) << bad.status.toStdString();
    EXPECT_GT(bad.status.size(), QString("Invalid pattern: ").size());
    EXPECT_TRUE(bad.matches.isEmpty());
    EXPECT_TRUE(bad.replaced.isEmpty());
}

TEST(RegExpRunTest, ListsFiveHundredButReplacesAll)
{
    const QString text = QString("ab").repeated(600);
    const auto r = RegExpRun::Run("(a)", "", text, {});
    EXPECT_EQ(r.count, 500);
    EXPECT_EQ(r.status, "500 matches. (Showing the first 500.)");
    EXPECT_EQ(r.matches.count('\n'), 999);
    EXPECT_EQ(r.replaced, QString("b").repeated(600));
    EXPECT_EQ(r.highlights.size(), 1000u);

    const auto exactly = RegExpRun::Run("a", "", QString("a").repeated(500), {});
    EXPECT_EQ(exactly.status, "500 matches. (Showing the first 500.)");
}

TEST(RegExpRunTest, CatastrophicPatternFailsClearly)
{
    const QString text = QString("x").repeated(40) + "zy";
    const auto r = RegExpRun::Run("(x+x+)+y", "x", text, {});
    EXPECT_TRUE(r.isError);
    EXPECT_TRUE(r.status.startsWith("Could not run that pattern: ")) << r.status.toStdString();
    EXPECT_TRUE(r.matches.isEmpty());
    EXPECT_TRUE(r.replaced.isEmpty());
    EXPECT_TRUE(r.highlights.empty());
}

TEST(RegExpRunTest, Sample)
{
    const auto r = RegExpRun::Run(RegExpRun::SamplePattern(), RegExpRun::SampleReplacement(), RegExpRun::SampleText(), {});
    EXPECT_EQ(r.status, "2 matches.");
    const QStringList lines = r.replaced.split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "example: anna");
    EXPECT_EQ(lines[1], "mailhost: bert");
    EXPECT_EQ(lines[3], "not an email");
    EXPECT_EQ(r.matches.split('\n').size(), 6);
}

} // namespace
