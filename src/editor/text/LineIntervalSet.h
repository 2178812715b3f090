#pragma once
// A set of line numbers kept as at most kMaxIntervals closed intervals, so
// it stays small however many lines go in. When a new interval would pass
// the limit, the two neighbours with the smallest gap between them merge:
// the set may then hold lines nobody added (a repaint does a little more),
// never lose one that was added.
#include <QtGlobal>
#include <vector>

namespace SyntaxArea {

class LineIntervalSet {
public:
    static constexpr size_t kMaxIntervals = 64;

    struct Interval {
        qint64 First;
        qint64 Last;
    };

    void Insert(qint64 line) { InsertRange(line, line); }
    // Adds [first, last]; nothing when last < first.
    void InsertRange(qint64 first, qint64 last);
    // Takes [first, last] out (a split past the limit merges as above).
    void RemoveRange(qint64 first, qint64 last);
    bool Contains(qint64 line) const;
    bool IsEmpty() const { return mIntervals.empty(); }
    void Clear() { mIntervals.clear(); }
    // Sorted, disjoint and not touching.
    const std::vector<Interval>& Intervals() const { return mIntervals; }

private:
    void MergeClosest();
    std::vector<Interval> mIntervals;
};

} // namespace SyntaxArea
