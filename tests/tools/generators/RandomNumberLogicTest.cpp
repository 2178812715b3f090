/*
 * Checks which texts count as whole numbers, which requests are refused and with what message, and
 * how the drawn values behave. Make turns short literals into a Request, and Generate takes it
 * with a seeded engine and returns a Result with the ok flag, message, output text and values.
 * Equal bounds make the output fixed for exact comparison, while wider ranges are tested by
 * bounds, distinctness and frequency.
 */
#include "tools/generators/RandomNumberLogic.h"
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

using namespace RandomNumberLogic;

namespace {
// Bounds and count stay text because reading them is part of what is tested. By default repeats
// are allowed and numbers are separated by line breaks.
Request Make(const char* min, const char* max, const char* count, bool unique = false, int separator = NewLine)
{
    Request r;
    r.minText = QString::fromUtf8(min);
    r.maxText = QString::fromUtf8(max);
    r.countText = QString::fromUtf8(count);
    r.unique = unique;
    r.separator = separator;
    return r;
}
// The expected message for badly written numbers. The validation table stands for it with a null
// pointer.
const QString kWhole = QStringLiteral("Min, Max and Count must be whole numbers (up to 15 digits).");
} // namespace

TEST(RandomNumberLogic, IsIntegerText)
{
    // Surrounding spaces and a minus sign are accepted, a plus sign is not. 15 digits pass and 16
    // fail. The escaped character is a digit outside ASCII, and it is refused.
    const struct { const char* text; bool ok; } cases[] = {
        {"7", true}, {" 7 ", true}, {"-0", true}, {"007", true}, {"-999999999999999", true}, {"999999999999999", true},
        {"1000000000000000", false}, {"+7", false}, {"1.5", false}, {"-", false}, {"", false}, {"--3", false},
        {"1 0", false}, {"10,000", false}, {"\u0661", false}, {"abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIntegerText(QString::fromUtf8(c.text)), c.ok) << c.text;
}

TEST(RandomNumberLogic, ValidationMessagesInOrder)
{
    std::mt19937_64 random(1);
    // In the last message the requested count stays plain (5000) while the number of possible
    // values has its thousands grouped (1,000).
    const struct { Request request; const char* message; } cases[] = {
        {Make("x", "1", "10"), nullptr},          // letters win over Max < Min
        {Make("1", "100", "10,000"), nullptr},
        {Make("1", "100", ""), nullptr},
        {Make("100", "1", "10"), "Min must not be greater than Max."},
        {Make("1", "100", "0"), "Count must be between 1 and 10,000."},
        {Make("1", "100", "-3"), "Count must be between 1 and 10,000."},
        {Make("1", "100", "10001"), "Count must be between 1 and 10,000."},
        {Make("5", "5", "3", true), "Can't pick 3 different numbers from only 1 possible values."},
        {Make("1", "1000", "5000", true), "Can't pick 5000 different numbers from only 1,000 possible values."},
    };
    for (const auto& c : cases) {
        const Result r = Generate(c.request, random);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message ? QString::fromUtf8(c.message) : kWhole) << c.request.countText.toStdString();
    }
}

TEST(RandomNumberLogic, SuccessStatusAndSeparators)
{
    std::mt19937_64 random(2);
    Result r = Generate(Make("5", "5", "3"), random);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.output, QStringLiteral("5\n5\n5"));
    EXPECT_EQ(r.message, QStringLiteral("Generated 3 numbers from 5 to 5."));
    // Equal bounds again fix the values, so the exact text shows just the separator.
    EXPECT_EQ(Generate(Make("-3", "-3", "2", false, Comma), random).output, QStringLiteral("-3, -3"));
    EXPECT_EQ(Generate(Make("0", "0", "2", false, Space), random).output, QStringLiteral("0 0"));
    // An unknown separator falls back to the line break.
    EXPECT_EQ(Generate(Make("0", "0", "2", false, -1), random).output, QStringLiteral("0\n0"));
    EXPECT_EQ(Generate(Make("1", "9", "1"), random).message, QStringLiteral("Generated 1 number from 1 to 9."));
    r = Generate(Make(" -20 ", "1000000", "5000"), random);
    // The count is grouped, the bounds are not, and the spaces around -20 are gone.
    EXPECT_EQ(r.message, QStringLiteral("Generated 5,000 numbers from -20 to 1000000."));
    EXPECT_EQ(r.output.split(QLatin1Char('\n')).size(), 5000);
    // 10000 is the largest count allowed; the validation test refuses 10001.
    EXPECT_TRUE(Generate(Make("1", "100", "10000"), random).ok);
}

TEST(RandomNumberLogic, NoDuplicatesOverPoolAndHashedRanges)
{
    std::mt19937_64 random(3);
    // A whole small range is a permutation.
    Result r = Generate(Make("1", "10", "10", true), random);
    ASSERT_TRUE(r.ok);
    QList<qint64> sorted = r.values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Pool (range 100,000) and hash map (range 100,001).
    for (const char* max : {"100000", "100001"}) {
        // The bounds lie on either side of the switch between the two methods, so each must
        // deliver 10000 distinct values on its own.
        r = Generate(Make("1", max, "10000", true), random);
        ASSERT_TRUE(r.ok);
        const QSet<qint64> distinct(r.values.begin(), r.values.end());
        EXPECT_EQ(distinct.size(), 10000);
        for (qint64 v : r.values)
            ASSERT_TRUE(v >= 1 && v <= QString::fromLatin1(max).toLongLong());
    }
}

TEST(RandomNumberLogic, ExtremeBoundsStayInRange)
{
    std::mt19937_64 random(4);
    for (bool unique : {false, true}) {
        // These are the widest bounds that 15 digits allow. The range holds 1,999,999,999,999,999
        // values, which still fits in 64 bits.
        const Result r = Generate(Make("-999999999999999", "999999999999999", "1000", unique), random);
        ASSERT_TRUE(r.ok);
        for (qint64 v : r.values)
            ASSERT_TRUE(v >= -999999999999999LL && v <= 999999999999999LL);
        // Both signs turn up over so wide a range.
        EXPECT_TRUE(std::any_of(r.values.begin(), r.values.end(), [](qint64 v) { return v < 0; }));
        // An offset cut to 32 bits would stay within about 4.3 billion of Min, so no value could
        // turn positive.
        EXPECT_TRUE(std::any_of(r.values.begin(), r.values.end(), [](qint64 v) { return v > 0; }));
    }
}

TEST(RandomNumberLogic, SmallRangeDrawsEveryValueIncludingBounds)
{
    std::mt19937_64 random(5);
    const Result r = Generate(Make("1", "6", "6000"), random);
    ASSERT_TRUE(r.ok);
    // Seven slots let a value index its own counter directly; slot 0 stays unused.
    int counts[7] = {};
    for (qint64 v : r.values)
        ++counts[v];
    // 6000 draws over 6 values average 1000 each with a standard deviation near 29, so 150 leaves
    // wide room. A bound that is left out of the draw would count 0.
    for (int face = 1; face <= 6; ++face)
        EXPECT_NEAR(counts[face], 1000, 150) << face;
}
