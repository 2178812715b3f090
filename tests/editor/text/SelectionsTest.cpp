/*
 * Checks the two managers that keep ranges from overlapping: coloured character selections and
 * modified line ranges. In the first, a new selection cuts away older ones of another colour and
 * absorbs overlapping ones of its own colour. The second joins ranges that overlap or touch, and
 * hands lines out one at a time, also while another thread adds more. Helpers turn each manager's
 * content into plain pairs or spans for comparison.
 */
#include "editor/text/Selections.h"
#include <gtest/gtest.h>
#include <thread>

using namespace SyntaxArea;

namespace {
constexpr Color Red = Rgb(255, 0, 0);
constexpr Color Blue = Rgb(0, 0, 255);

// Takes an end offset, not included, and turns it into the length the constructor wants.
CharSelectionPtr Sel(qint64 from, qint64 to, Color c, qint64 l0 = 0, qint64 l1 = 0)
{
    return std::make_shared<CharSelection>(from, to - from, l0, l1, c);
}

struct Span {
    qint64 from, to;
    Color color;
};

std::vector<Span> Spans(const CharSelectionManager& m)
{
    std::vector<Span> out;
    // Keeps the manager's own order, which the expected lists depend on: a new selection comes
    // last even if it starts earlier.
    for (const auto& s : m.Selections())
        out.push_back({s->Offset(), s->EndOffset(), s->SelectionColor});
    return out;
}

// Has to be in the same namespace as Span, so that comparing two vectors finds it by
// argument-dependent lookup.
bool operator==(const Span& a, const Span& b) { return a.from == b.from && a.to == b.to && a.color == b.color; }

std::vector<std::pair<qint64, qint64>> Lines(const ModifiedLineRangeManager& m)
{
    std::vector<std::pair<qint64, qint64>> out;
    for (const auto& r : m.Ranges())
        out.emplace_back(r.Offset(), r.EndOffset() - 1);
    return out;
}
using P = std::vector<std::pair<qint64, qint64>>;
} // namespace

TEST(CharSelectionManagerTest, GiveWayAndMerge)
{
    struct Case { std::vector<Span> add; std::vector<Span> want; };
    // Blue [3,6[ inside red [0,10[ leaves red [0,3[ and [6,10[; a red one wholly covered
    // disappears. Equal colours merge only when they overlap: [0,5[ and [3,9[ become [0,9[, while
    // [0,5[ and [5,9[ stay two.
    const Case cases[] = {
        {{{0, 10, Red}, {3, 6, Blue}}, {{0, 3, Red}, {6, 10, Red}, {3, 6, Blue}}},
        {{{5, 10, Red}, {0, 20, Blue}}, {{0, 20, Blue}}},
        {{{0, 10, Red}, {5, 15, Blue}}, {{0, 5, Red}, {5, 15, Blue}}},
        {{{5, 15, Red}, {0, 10, Blue}}, {{10, 15, Red}, {0, 10, Blue}}},
        {{{0, 5, Red}, {3, 9, Red}}, {{0, 9, Red}}},
        {{{0, 5, Red}, {5, 9, Red}}, {{0, 5, Red}, {5, 9, Red}}},
        {{{0, 5, Red}, {5, 9, Blue}}, {{0, 5, Red}, {5, 9, Blue}}},
    };
    for (const auto& c : cases) {
        CharSelectionManager m;
        for (const auto& a : c.add)
            m.AddSelection(Sel(a.from, a.to, a.color));
        EXPECT_TRUE(Spans(m) == c.want);
        EXPECT_EQ(m.SelectionCount(), static_cast<qint64>(c.want.size()));
    }
}

TEST(CharSelectionManagerTest, MergeKeepsLineSpanAndNewObject)
{
    CharSelectionManager m;
    m.AddSelection(Sel(0, 10, Red, 0, 2));
    auto n = Sel(5, 30, Red, 1, 6);
    // The new object survives the merge and grows over the old one, so a caller may go on using
    // its pointer. Its lines become 0 to 6, from 0 to 2 and 1 to 6.
    EXPECT_EQ(m.AddSelection(n), n);
    ASSERT_EQ(m.Selections().size(), 1u);
    EXPECT_EQ(m.Selections()[0], n);
    EXPECT_EQ(n->Offset(), 0);
    EXPECT_EQ(n->EndOffset(), 30);
    EXPECT_EQ(n->StartLine, 0);
    EXPECT_EQ(n->EndLine, 6);

    // An empty selection is not added and gives null.
    EXPECT_EQ(m.AddSelection(Sel(3, 3, Blue)), nullptr);
    EXPECT_EQ(m.SelectionCount(), 1);
    EXPECT_EQ(m.SelectionsForLine(6).size(), 1u);
    EXPECT_TRUE(m.SelectionsForLine(7).empty());
    m.Clear();
    EXPECT_EQ(m.SelectionCount(), 0);
    EXPECT_TRUE(m.SelectionsForLine(0).empty());
}

TEST(ModifiedLineRangeManagerTest, AddRanges)
{
    struct Case { std::vector<std::pair<qint64, qint64>> add; P want; };
    const Case cases[] = {
        {{{5, 0}}, {}},
        {{{0, 3}, {3, 2}}, {{0, 4}}},
        {{{0, 3}, {4, 2}}, {{0, 2}, {4, 5}}},
        {{{10, 2}, {20, 2}, {30, 2}, {11, 10}}, {{10, 21}, {30, 31}}},
        {{{0, 3}, {5, 5}, {3, 2}}, {{0, 9}}},
        {{{5, 2}, {0, 2}}, {{0, 1}, {5, 6}}},
        {{{5, 2}, {0, 100}}, {{0, 99}}},
    };
    for (const auto& c : cases) {
        ModifiedLineRangeManager m;
        for (const auto& a : c.add)
            m.AddRange(a.first, a.second);
        EXPECT_EQ(Lines(m), c.want);
    }
}

TEST(ModifiedLineRangeManagerTest, RemoveLines)
{
    struct Case { qint64 line; bool result; P want; };
    const Case cases[] = {
        {3, true, {{4, 7}}}, {7, true, {{3, 6}}}, {5, true, {{3, 4}, {6, 7}}}, {9, false, {{3, 7}}}, {1, false, {{3, 7}}},
    };
    for (const auto& c : cases) {
        ModifiedLineRangeManager m;
        m.AddRange(3, 5);
        EXPECT_EQ(m.RemoveLine(c.line), c.result);
        EXPECT_EQ(Lines(m), c.want);
    }
    ModifiedLineRangeManager m;
    m.AddRange(2, 2);
    m.AddRange(8, 1);
    std::vector<qint64> out;
    qint64 line = -5;
    // Lines come out lowest first, across ranges. Once nothing is left the call returns false and
    // leaves the variable as it was, hence the 77 below.
    while (m.RemoveNextLine(line))
        out.push_back(line);
    EXPECT_EQ(out, (std::vector<qint64>{2, 3, 8}));
    EXPECT_EQ(m.RangeCount(), 0);
    line = 77;
    EXPECT_FALSE(m.RemoveNextLine(line));
    EXPECT_EQ(line, 77);
}

TEST(ModifiedLineRangeManagerTest, ConcurrentAddAndDrain)
{
    ModifiedLineRangeManager m;
    std::atomic<bool> done{false};
    std::atomic<qint64> drained{0};
    std::thread drainer([&] {
        qint64 line;
        // The flag is read before the count. Once it is set no more lines are added, so a count of
        // 0 then really means the end.
        while (!done || m.RangeCount() > 0) {
            if (m.RemoveNextLine(line))
                ++drained;
        }
    });
    for (int i = 0; i < 20000; ++i)
        m.AddRange(i * 3, 2);
    m.Clear();
    m.AddRange(0, 10);
    // Set only after the last ten lines are in, so the drainer cannot leave without them.
    done = true;
    drainer.join();
    EXPECT_EQ(m.RangeCount(), 0);
    // Only a lower bound: how many earlier lines were drained before Clear depends on timing, but
    // the last ten must all be.
    EXPECT_GE(drained.load(), 10);
}
