/*
 * Checks a set of line numbers stored as sorted, separate intervals. Inserted ranges merge with
 * intervals they overlap or touch, which keeps runs of neighbouring lines small. The number of
 * intervals is bounded: past the bound the set joins close neighbours, so it may report lines that
 * were not inserted but never loses one that was. The tests read the intervals directly and also
 * query single lines with Contains.
 */
#include "editor/text/LineIntervalSet.h"
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>

using namespace SyntaxArea;

namespace {
// Turns the intervals into plain pairs that gtest can compare and print.
std::vector<std::pair<qint64, qint64>> Pairs(const LineIntervalSet& s)
{
    std::vector<std::pair<qint64, qint64>> out;
    for (const auto& i : s.Intervals())
        out.emplace_back(i.First, i.Last);
    return out;
}
} // namespace

TEST(LineIntervalSetTest, InsertsMergeWithOverlappingAndTouchingIntervals)
{
    using P = std::vector<std::pair<qint64, qint64>>;
    struct Case {
        const char* name;
        P inserts; // ranges inserted in this order
        P expected;
    };
    // Touching means the next line number: 1 and 2 join, while 1 and 3 stay apart until 2 arrives.
    // A range whose first line exceeds its last adds nothing. With the largest qint64, computing
    // the line after it would overflow.
    const Case cases[] = {
        {"one line", {{5, 5}}, {{5, 5}}},
        {"in order", {{1, 1}, {2, 2}, {3, 3}}, {{1, 3}}},
        {"reverse order", {{3, 3}, {2, 2}, {1, 1}}, {{1, 3}}},
        {"gap kept", {{1, 1}, {3, 3}}, {{1, 1}, {3, 3}}},
        {"gap filled", {{1, 1}, {3, 3}, {2, 2}}, {{1, 3}}},
        {"range swallows several", {{1, 1}, {4, 4}, {7, 8}, {20, 20}}, {{1, 1}, {4, 4}, {7, 8}, {20, 20}}},
        {"range over many", {{1, 1}, {4, 4}, {7, 8}, {20, 20}, {3, 9}}, {{1, 1}, {3, 9}, {20, 20}}},
        {"touching on both sides", {{1, 2}, {6, 7}, {3, 5}}, {{1, 7}}},
        {"inside an interval", {{1, 9}, {4, 5}}, {{1, 9}}},
        {"empty range ignored", {{5, 4}}, {}},
        {"all lines marker", {{-1, -1}, {0, 0}}, {{-1, 0}}},
        {"largest line", {{std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()}, {0, 0}},
         {{0, 0}, {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()}}},
    };
    for (const Case& c : cases) {
        LineIntervalSet s;
        for (const auto& [first, last] : c.inserts)
            s.InsertRange(first, last);
        EXPECT_EQ(Pairs(s), c.expected) << c.name;
        EXPECT_EQ(s.IsEmpty(), c.expected.empty()) << c.name;
    }
}

TEST(LineIntervalSetTest, MillionsOfLinesInOrderStayOneInterval)
{
    LineIntervalSet s;
    // Every line touches the end of the interval before it, so the set extends that one interval
    // and does not grow.
    for (qint64 i = 0; i < 4'200'000; ++i)
        s.Insert(i);
    ASSERT_EQ(Pairs(s), (std::vector<std::pair<qint64, qint64>>{{0, 4'199'999}}));
    EXPECT_TRUE(s.Contains(2'000'000));
    EXPECT_FALSE(s.Contains(4'200'000));
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_FALSE(s.Contains(0));
}

// Scattered lines: the set stays within its bound, never forgets a line, and
// what it adds lies between lines that were added.
TEST(LineIntervalSetTest, ScatteredLinesAreBoundedAndNeverLost)
{
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<qint64> pick(0, 1'000'000);
    LineIntervalSet s;
    std::set<qint64> added;
    for (int k = 0; k < 20000; ++k) {
        const qint64 line = pick(rng);
        s.Insert(line);
        added.insert(line);
        ASSERT_LE(s.Intervals().size(), LineIntervalSet::kMaxIntervals);
    }
    for (qint64 line : added)
        ASSERT_TRUE(s.Contains(line)) << line;
    // Joining fills only the space between inserted lines, so nothing below the smallest or above
    // the largest may be contained.
    EXPECT_FALSE(s.Contains(*added.begin() - 1));
    EXPECT_FALSE(s.Contains(*added.rbegin() + 1));
    // Neighbours must leave at least one line free between them; an interval ending at 3 followed
    // by one starting at 4 would fail.
    for (size_t i = 0; i + 1 < s.Intervals().size(); ++i)
        ASSERT_LT(s.Intervals()[i].Last + 1, s.Intervals()[i + 1].First);
}

TEST(LineIntervalSetTest, OverflowMergesTheClosestNeighbours)
{
    LineIntervalSet s;
    // Intervals 100 apart, except one pair only 3 apart.
    for (qint64 k = 0; k < qint64(LineIntervalSet::kMaxIntervals); ++k)
        s.Insert(k * 100);
    // The set is already full, so this insertion exceeds the bound by one and the closest pair,
    // 500 and 503, becomes one interval. The wider spaces around 450 and 601 stay open.
    s.Insert(503);
    ASSERT_EQ(s.Intervals().size(), LineIntervalSet::kMaxIntervals);
    EXPECT_TRUE(s.Contains(501)); // between 500 and 503: merged
    EXPECT_FALSE(s.Contains(450));
    EXPECT_FALSE(s.Contains(601));
}
