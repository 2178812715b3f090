/*
 * Checks the range types of the editor: plain ranges, styled text segments, placeholders and
 * character selections. Ranges are half-open, so the end offset lies outside, and the tables of
 * cases concentrate on borders and empty ranges, where the answers differ most easily. The segment
 * tests also check that clones and split-off tails keep their type and style.
 */
#include "editor/text/Ranges.h"
#include <gtest/gtest.h>

using namespace SyntaxArea;

namespace {
// Counts calls of the protected hook, which a test cannot observe otherwise.
class CountingRange : public DataRange {
public:
    using DataRange::DataRange;
    int Calls = 0;

protected:
    void LengthChanged() override { ++Calls; }
};
} // namespace

TEST(DataRangeTest, ContainmentAndOverlap)
{
    // An empty range contains nothing, not even its own offset. The range of length 4 at 3 ends
    // before 7.
    EXPECT_FALSE(DataRange(5, 0).InRange(5));
    EXPECT_TRUE(DataRange(3, 4).InRange(6));
    EXPECT_FALSE(DataRange(3, 4).InRange(7));
    EXPECT_EQ(DataRange(3, 4).DebugDescription(), QStringLiteral("[3,7["));

    struct Case { qint64 ao, al, bo, bl; bool overlaps, touches; };
    // Sharing a border is touching, not overlapping: [0,5[ and [5,8[. An empty range overlaps only
    // when it lies strictly inside the other: 5 is inside [2,8[ but at the very start of [5,8[.
    const Case cases[] = {
        {0, 5, 5, 3, false, true},
        {5, 0, 2, 6, true, true},
        {5, 0, 5, 3, false, true},
        {5, 0, 5, 0, false, true},
        {0, 5, 7, 1, false, false},
        {0, 10, 2, 3, true, true},
    };
    for (const auto& c : cases) {
        DataRange a(c.ao, c.al), b(c.bo, c.bl);
        EXPECT_EQ(a.OverlapsRange(b), c.overlaps) << c.ao << "," << c.al << " vs " << c.bo << "," << c.bl;
        EXPECT_EQ(a.OverlapsOrTouchesRange(b), c.touches) << c.ao << "," << c.al << " vs " << c.bo << "," << c.bl;
    }
    const DataRange* none = nullptr;
    // A null range throws instead of counting as no overlap.
    EXPECT_THROW(DataRange(0, 1).OverlapsRange(none), Gearloft::NilObjectException);
}

TEST(DataRangeTest, LengthChangedOnlyOnRealChange)
{
    CountingRange r(1, 4);
    EXPECT_EQ(r.Calls, 0);
    // Setting the same length again, or moving the range, must not call the hook.
    r.SetLength(4);
    r.SetOffset(9);
    EXPECT_EQ(r.Calls, 0);
    r.SetLength(5);
    EXPECT_EQ(r.Calls, 1);
}

TEST(TextSegmentTest, SplitAndClone)
{
    TextSegment s(10, 8, SegmentText, Rgb(1, 2, 3), Rgb(4, 5, 6), true, false, true, true);
    s.Width = 40;
    // [10,18[ is cut after 3 characters: the segment itself shrinks to [10,13[ and the returned
    // tail is [13,18[. The measured width of 40 fits neither part, so both go back to -1.
    auto tail = s.SplitAtLength(3);
    EXPECT_EQ(s.Offset(), 10);
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(tail->Offset(), 13);
    EXPECT_EQ(tail->Length(), 5);
    EXPECT_EQ(s.Width, -1);
    EXPECT_EQ(tail->Width, -1);
    EXPECT_EQ(tail->TextColor, Rgb(1, 2, 3));
    EXPECT_TRUE(tail->Bold && tail->Underline && tail->HasBackgroundColor);
}

TEST(TextPlaceholderTest, StrictRangeCloneAndDefaultColour)
{
    TextPlaceholder p(4, 6, 5, 3, Rgb(9, 9, 9), 0, false, true, false, true);
    EXPECT_EQ(p.PlaceholderBackgroundColor, Rgb(233, 239, 250));
    EXPECT_EQ(p.Type, SegmentPlaceholder);
    // Unlike a plain segment, a placeholder leaves out its own start: for [4,10[ the offsets 5 to
    // 9 are inside, 4 is not.
    EXPECT_FALSE(p.InRange(4));
    EXPECT_TRUE(p.InRange(5));
    EXPECT_TRUE(p.InRange(9));
    EXPECT_FALSE(p.InRange(10));
    TextSegment plain(4, 6, 0, 0, 0, false, false, false, false);
    EXPECT_TRUE(plain.InRange(4));
    EXPECT_FALSE(plain.InRange(10));

    // Cloning through the base type must still give a placeholder, or its text range and colour
    // would be lost.
    auto clone = std::dynamic_pointer_cast<TextPlaceholder>(p.Clone());
    ASSERT_TRUE(clone);
    EXPECT_FALSE(clone->HasBackgroundColor);
    EXPECT_EQ(clone->TextRange.Offset(), 5);
    EXPECT_EQ(clone->PlaceholderBackgroundColor, p.PlaceholderBackgroundColor);
    // The clone has a text range of its own, so moving it leaves the original at 5.
    clone->TextRange.SetOffset(1);
    EXPECT_EQ(p.TextRange.Offset(), 5);

    // A split placeholder stays a placeholder.
    auto tail = p.SplitAtLength(2);
    EXPECT_TRUE(std::dynamic_pointer_cast<TextPlaceholder>(tail));
}

TEST(CharSelectionTest, OverlapCodes)
{
    struct Case { qint64 ao, al, bo, bl; int code; };
    // The codes tell how b lies on a: 0 apart or only touching, 7 equal, 5 b strictly inside a, 2
    // a strictly inside b, 6 a inside b with the same start, 3 a inside b with the same end. Code
    // 1 means b covers the end of a, and 4 that it covers the start. So [0,10[ against [5,15[
    // gives 1.
    const Case cases[] = {
        {0, 10, 0, 10, 7}, {0, 10, 5, 5, 1}, {0, 10, 5, 10, 1}, {0, 10, 2, 3, 5}, {0, 10, 10, 5, 0},
        {5, 5, 0, 10, 3},  {0, 5, 0, 10, 6}, {2, 3, 0, 10, 2},  {5, 10, 0, 10, 4}, {0, 15, 0, 10, 4},
    };
    for (const auto& c : cases) {
        CharSelection a(c.ao, c.al, 0, 0, 0), b(c.bo, c.bl, 0, 0, 0);
        EXPECT_EQ(a.OverlapsSelection(b), c.code) << c.ao << "," << c.al << " vs " << c.bo << "," << c.bl;
    }
    // The third and fourth arguments are the first and last line, both included, unlike the end of
    // a character range.
    CharSelection s(0, 1, 2, 4, 0);
    EXPECT_TRUE(s.LosesFocus);
    EXPECT_FALSE(s.Rounded);
    for (qint64 line : {2, 3, 4})
        EXPECT_TRUE(s.IsLineIndexInRange(line));
    EXPECT_FALSE(s.IsLineIndexInRange(1));
    EXPECT_FALSE(s.IsLineIndexInRange(5));
}

TEST(RangesTest, FontNameReadsLikeAString)
{
    TextSegment a;
    EXPECT_TRUE(a.LastFont.isEmpty());
    EXPECT_TRUE(a.LastFont == QString());
    EXPECT_TRUE(a.LastFont != QStringLiteral("Mono"));
    a.LastFont = QStringLiteral("Mono");
    a.LastSize = 12;
    EXPECT_TRUE(a.LastFont == QStringLiteral("Mono"));
    EXPECT_FALSE(a.LastFont != QStringLiteral("Mono"));
    EXPECT_EQ(QString(a.LastFont), QStringLiteral("Mono"));
    EXPECT_EQ(a.LastFont.ToString(), QStringLiteral("Mono"));
    // Clones keep the font; equal names share one copy.
    TextSegmentPtr b = a.Clone();
    EXPECT_TRUE(b->LastFont == a.LastFont);
    EXPECT_EQ(b->LastSize, 12);
    TextSegment c;
    // Joined at run time, so the text has storage of its own; the comparison must go by content.
    c.LastFont = QString(QStringLiteral("Mo") + QStringLiteral("no"));
    EXPECT_TRUE(c.LastFont == a.LastFont);
    c.LastFont = QStringLiteral("Sans");
    EXPECT_FALSE(c.LastFont == a.LastFont);
    // Assigning an empty string clears the font again.
    c.LastFont = QString();
    EXPECT_TRUE(c.LastFont.isEmpty());
}
