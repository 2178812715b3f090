#include "tools/text/LineSortLogic.h"

#include <gtest/gtest.h>

namespace {

using LineSort::Options;

struct Case {
    const char* name;
    const char* input;
    Options options;
    const char* output;
    const char* status;
};

Options Opt(bool dedupe, bool ignoreCase, bool trim, bool blanks, int order)
{
    Options o;
    o.dedupe = dedupe;
    o.ignoreCase = ignoreCase;
    o.trim = trim;
    o.dropBlanks = blanks;
    o.order = order;
    return o;
}

TEST(LineSortProcess, Cases)
{
    const char* sample = "pear\napple\nbanana\nApple\ncherry\nbanana\n\n10\n9\npear";
    const Case cases[] = {
        {"empty", "", Opt(false, false, false, false, 1), "", "Enter or paste a list, one item per line."},
        {"single space dropped", " ", Opt(false, false, false, true, 1), "", "1 lines in, 0 out (1 removed)."},
        {"single space dropped with trim", " ", Opt(false, false, true, true, 1), "", "1 lines in, 0 out (1 removed)."},
        {"trailing LF", "a\nb\n", Opt(false, false, false, false, 0), "a\nb", "2 lines in, 2 out."},
        {"two trailing LF", "a\nb\n\n", Opt(false, false, false, false, 0), "a\nb\n", "3 lines in, 3 out."},
        {"lone LF", "\n", Opt(false, false, false, false, 0), "", "1 lines in, 1 out."},
        {"CR ends", "b\r\na\rc", Opt(false, false, false, false, 1), "a\nb\nc", "3 lines in, 3 out."},
        {"blanks without trim", "   \n  x \ny", Opt(false, false, false, true, 0), "  x \ny", "3 lines in, 2 out (1 removed)."},
        {"dedupe exact", "apple\nApple", Opt(true, false, false, false, 0), "apple\nApple", "2 lines in, 2 out."},
        {"dedupe ignore case", "Apple\napple", Opt(true, true, false, false, 0), "Apple", "2 lines in, 1 out (1 removed)."},
        {"ignore case alone", "apple\nApple", Opt(false, true, false, false, 0), "apple\nApple", "2 lines in, 2 out."},
        {"trim makes duplicates", " a\na", Opt(true, false, true, false, 0), "a", "2 lines in, 1 out (1 removed)."},
        {"no trim keeps both", " a\na", Opt(true, false, false, false, 0), " a\na", "2 lines in, 2 out."},
        {"sample A-Z", sample, Opt(true, true, false, true, 1), "10\n9\napple\nbanana\ncherry\npear", "10 lines in, 6 out (4 removed)."},
        {"sample Numeric", sample, Opt(true, true, false, true, 4), "pear\napple\nbanana\ncherry\n9\n10", "10 lines in, 6 out (4 removed)."},
        {"sample Z-A", sample, Opt(true, true, false, true, 2), "pear\ncherry\nbanana\napple\n9\n10", "10 lines in, 6 out (4 removed)."},
        {"sample Reverse", sample, Opt(true, true, false, true, 5), "9\n10\ncherry\nbanana\napple\npear", "10 lines in, 6 out (4 removed)."},
        {"Length", "ccc\na\nbb\nd", Opt(false, false, false, false, 3), "a\nd\nbb\nccc", "4 lines in, 4 out."},
        {"Length counts code points", "\xF0\x9F\x91\x8B\xF0\x9F\x91\x8B\nabc", Opt(false, false, false, false, 3), "\xF0\x9F\x91\x8B\xF0\x9F\x91\x8B\nabc", "2 lines in, 2 out."},
        {"Numeric forms", "1e3\n-2\n nan\ninf\n 3.5x\n.5", Opt(false, false, false, false, 4), "-2\n nan\ninf\n.5\n 3.5x\n1e3", "6 lines in, 6 out."},
        {"no segment", "b\na", Opt(false, false, false, false, -1), "b\na", "2 lines in, 2 out."},
    };
    for (const Case& c : cases) {
        const auto r = LineSort::Process(QString::fromUtf8(c.input), c.options);
        EXPECT_EQ(r.output, QString::fromUtf8(c.output)) << c.name;
        EXPECT_EQ(r.status, QString::fromUtf8(c.status)) << c.name;
    }
}

TEST(LineSortProcess, ZToAIsAToZReversed)
{
    const QString in = "b\nA\na\nc\nB";
    auto a = LineSort::Process(in, Opt(false, false, false, false, 1)).output.split('\n');
    auto z = LineSort::Process(in, Opt(false, false, false, false, 2)).output.split('\n');
    EXPECT_EQ(LineSort::Reversed(a), z);
}

TEST(LineSortProcess, ShuffleKeepsEveryLineOnce)
{
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QString::number(i);
    const auto r = LineSort::Process(lines.join('\n'), Opt(false, false, false, false, 6));
    QStringList out = r.output.split('\n');
    EXPECT_EQ(out.size(), 200);
    out.sort();
    QStringList sorted = lines;
    sorted.sort();
    EXPECT_EQ(out, sorted);
}

TEST(LineSortProcess, ThousandsInStatus)
{
    QStringList lines;
    for (int i = 0; i < 1500; ++i)
        lines << "x";
    EXPECT_EQ(LineSort::Process(lines.join('\n'), Opt(true, false, false, false, 0)).status,
              "1,500 lines in, 1 out (1,499 removed).");
}

TEST(LineSortLeadingNumber, Forms)
{
    const std::pair<const char*, double> cases[] = {
        {"42", 42}, {"  -3.5 apples", -3.5}, {"+7", 7}, {"1e3", 1000}, {"2E-2", 0.02}, {"1e", 1}, {"abc", 0},
        {"nan", 0}, {"inf", 0}, {"0x10", 0}, {"", 0}, {"-", 0}, {"5.", 5}, {".5", 0.5},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(LineSort::LeadingNumber(QString::fromUtf8(text)), value) << text;
}

TEST(LineSortSample, Shape)
{
    EXPECT_EQ(LineSort::Sample().split('\n').size(), 10);
    EXPECT_EQ(LineSort::SegmentNames().size(), 7);
}

} // namespace
