/*
 * Keeps a sorted list of closed line intervals. Adding a range swallows the intervals it overlaps
 * or touches, removing one trims or splits them, and both finish by merging close neighbours when
 * the list has grown past its limit. Insertion and lookup use binary search, so the list must be
 * sorted, with no two intervals touching, after each call.
 */
#include "editor/text/LineIntervalSet.h"
#include <algorithm>
#include <limits>

namespace SyntaxArea {

namespace {
// Touching or overlapping intervals become one (no overflow at the ends).
bool Joins(qint64 aLast, qint64 bFirst)
{
    // The test for the greatest value comes first because aLast + 1 would overflow there. [3, 5]
    // joins 6 but not 7.
    return aLast == std::numeric_limits<qint64>::max() || aLast + 1 >= bFirst;
}
} // namespace

void LineIntervalSet::InsertRange(qint64 first, qint64 last)
{
    if (last < first)
        return;
    // Lines mostly arrive in order: extend the last interval in place.
    if (!mIntervals.empty()) {
        Interval& back = mIntervals.back();
        if (first >= back.First && Joins(back.Last, first)) {
            back.Last = std::max(back.Last, last);
            return;
        }
    }
    // First interval that could join [first, last] (its end reaches first - 1).
    auto it = std::lower_bound(mIntervals.begin(), mIntervals.end(), first,
                               [](const Interval& i, qint64 v) { return !Joins(i.Last, v); });
    auto end = it;
    while (end != mIntervals.end() && Joins(last, end->First)) {
        first = std::min(first, end->First);
        last = std::max(last, end->Last);
        ++end;
    }
    // The swallowed intervals go and one merged interval takes their place, which keeps the order:
    // adding [4, 9] to [1, 3] and [8, 12] leaves [1, 12].
    it = mIntervals.erase(it, end);
    mIntervals.insert(it, Interval{first, last});
    if (mIntervals.size() > kMaxIntervals)
        MergeClosest();
}

void LineIntervalSet::MergeClosest()
{
    size_t best = 0;
    quint64 bestGap = std::numeric_limits<quint64>::max();
    for (size_t i = 0; i + 1 < mIntervals.size(); ++i) {
        // Unsigned subtraction keeps the gap right even between intervals at opposite ends of the
        // qint64 range.
        const quint64 gap = quint64(mIntervals[i + 1].First) - quint64(mIntervals[i].Last);
        if (gap < bestGap) {
            bestGap = gap;
            best = i;
        }
    }
    mIntervals[best].Last = mIntervals[best + 1].Last;
    mIntervals.erase(mIntervals.begin() + std::ptrdiff_t(best) + 1);
}

void LineIntervalSet::RemoveRange(qint64 first, qint64 last)
{
    if (last < first)
        return;
    std::vector<Interval> kept;
    kept.reserve(mIntervals.size() + 1);
    for (const Interval& i : mIntervals) {
        if (i.Last < first || i.First > last) {
            kept.push_back(i);
            continue;
        }
        if (i.First < first)
            kept.push_back(Interval{i.First, first - 1});
        if (i.Last > last)
            kept.push_back(Interval{last + 1, i.Last});
    }
    mIntervals.swap(kept);
    while (mIntervals.size() > kMaxIntervals)
        MergeClosest();
}

bool LineIntervalSet::Contains(qint64 line) const
{
    auto it = std::upper_bound(mIntervals.begin(), mIntervals.end(), line,
                               [](qint64 v, const Interval& i) { return v < i.First; });
    return it != mIntervals.begin() && std::prev(it)->Last >= line;
}

} // namespace SyntaxArea
