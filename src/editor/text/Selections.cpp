/*
 * Keeps two kinds of range sets free of overlaps: coloured selections and line ranges waiting for
 * work. The selection manager compares a new range with each entry and merges, trims, splits or
 * removes the entry according to the relation code. The line manager joins ranges as they are
 * added and cuts lines out again one at a time, in ascending order through RemoveNextLine. Both
 * change their entries in place, so the order in which offset and length are set matters.
 */
#include "editor/text/Selections.h"
#include <algorithm>

namespace SyntaxArea {

// ---- CharSelectionManager

CharSelectionPtr CharSelectionManager::AddSelection(const CharSelectionPtr& n)
{
    // The count and the entries stay as they were when nothing is added.
    if (!n || n->Length() == 0)
        return nullptr;
    size_t i = 0;
    while (i < mSelections.size()) {
        // A copy of the pointer, because the push_back below may move the vector's storage while
        // the entry is still in use.
        const CharSelectionPtr e = mSelections[i];
        const int r = e->OverlapsSelection(*n);
        if (r == 0) {
            ++i;
            continue;
        }
        if (e->SelectionColor == n->SelectionColor) {
            // Merge the older range into the new one.
            const qint64 start = std::min(e->Offset(), n->Offset());
            const qint64 end = std::max(e->EndOffset(), n->EndOffset());
            // The caller's own object grows here. It only gains ground that belonged to E, and
            // entries do not overlap each other, so the entries already passed need no second
            // look.
            n->SetOffset(start);
            n->SetLength(end - start);
            n->StartLine = std::min(e->StartLine, n->StartLine);
            n->EndLine = std::max(e->EndLine, n->EndLine);
            mSelections.erase(mSelections.begin() + static_cast<std::ptrdiff_t>(i));
            // The index stays, since erase moved the next entry into this place.
            continue;
        }
        if (r == 1 || r == 5) {
            // N begins inside E: split off E's part from N's start on.
            auto tail = std::make_shared<CharSelection>(n->Offset(), e->EndOffset() - n->Offset(), n->StartLine,
                                                        e->EndLine, e->SelectionColor);
            tail->LosesFocus = e->LosesFocus;
            tail->Rounded = e->Rounded;
            // The loop reaches the tail later and settles it. With E [0,10[ and N [3,6[ E becomes
            // [0,3[ and the tail [3,10[, which then gives code 4 and shrinks to [6,10[. Had N
            // reached E's end, the tail would lie within N and be erased.
            mSelections.push_back(tail);
            e->SetLength(n->Offset() - e->Offset());
            e->EndLine = n->StartLine;
            ++i;
        } else if (r == 4) {
            // E runs past N's end: keep only that part.
            e->SetLength(e->EndOffset() - n->EndOffset());
            e->SetOffset(n->EndOffset());
            e->StartLine = n->EndLine;
            ++i;
        } else {
            // E lies within N.
            mSelections.erase(mSelections.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    mSelections.push_back(n);
    mSelectionCount = static_cast<qint64>(mSelections.size());
    return n;
}

void CharSelectionManager::Clear()
{
    mSelections.clear();
    mSelectionCount = 0;
}

// The result follows the list, where new ranges and split-off tails go to the end, so it is not
// sorted by offset.
std::vector<CharSelectionPtr> CharSelectionManager::SelectionsForLine(qint64 line) const
{
    std::vector<CharSelectionPtr> result;
    for (const auto& s : mSelections)
        if (s->IsLineIndexInRange(line))
            result.push_back(s);
    return result;
}

// ---- ModifiedLineRangeManager

void ModifiedLineRangeManager::AddRange(qint64 first, qint64 count)
{
    if (count <= 0)
        return;
    std::lock_guard lock(mLock);
    const qint64 end = first + count;
    size_t i = 0;
    // A range that ends exactly at first is not skipped: it touches the new lines and must be
    // joined to keep the ranges apart.
    while (i < mRanges.size() && mRanges[i].EndOffset() < first)
        ++i;
    if (i == mRanges.size() || mRanges[i].Offset() > end) {
        mRanges.insert(mRanges.begin() + static_cast<std::ptrdiff_t>(i), DataRange(first, count));
        return;
    }
    // Ranges the new lines cover completely.
    size_t j = i + 1;
    while (j < mRanges.size() && mRanges[j].EndOffset() <= end)
        ++j;
    mRanges.erase(mRanges.begin() + static_cast<std::ptrdiff_t>(i + 1), mRanges.begin() + static_cast<std::ptrdiff_t>(j));
    DataRange& g = mRanges[i];
    if (first < g.Offset()) {
        g.SetLength(g.Length() + (g.Offset() - first));
        g.SetOffset(first);
    }
    if (g.EndOffset() < end) {
        g.SetLength(end - g.Offset());
        // At most one range can still reach into the new end, because the covered ones are gone
        // and the rest are disjoint.
        if (i + 1 < mRanges.size() && mRanges[i + 1].Offset() <= g.EndOffset()) {
            g.SetLength(mRanges[i + 1].EndOffset() - g.Offset());
            mRanges.erase(mRanges.begin() + static_cast<std::ptrdiff_t>(i + 1));
        }
    }
}

bool ModifiedLineRangeManager::RemoveLine(qint64 line)
{
    std::lock_guard lock(mLock);
    for (size_t i = 0; i < mRanges.size(); ++i) {
        DataRange& e = mRanges[i];
        // The ranges are sorted, so no later one can hold the line.
        if (e.Offset() > line)
            return false;
        if (e.EndOffset() <= line)
            continue;
        // A range of one line ends up here too and is erased once its length is 0.
        if (line == e.Offset()) {
            e.SetLength(e.Length() - 1);
            e.SetOffset(line + 1);
            if (e.Length() == 0)
                mRanges.erase(mRanges.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (line == e.EndOffset() - 1) {
            e.SetLength(e.Length() - 1);
            if (e.Length() == 0)
                mRanges.erase(mRanges.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            // Removing 7 from [5,10[ gives the tail [8,10[ and leaves [5,7[. The tail is computed
            // before the range is shortened, since it needs the old end.
            const DataRange tail(line + 1, e.EndOffset() - line - 1);
            e.SetLength(line - e.Offset());
            mRanges.insert(mRanges.begin() + static_cast<std::ptrdiff_t>(i + 1), tail);
        }
        return true;
    }
    return false;
}

bool ModifiedLineRangeManager::RemoveNextLine(qint64& line)
{
    // Held across the call to RemoveLine, which locks again; that is why the mutex is recursive.
    // No other thread can take the same line in between.
    std::lock_guard lock(mLock);
    if (mRanges.empty())
        return false;
    line = mRanges.front().Offset();
    RemoveLine(line);
    return true;
}

void ModifiedLineRangeManager::Clear()
{
    std::lock_guard lock(mLock);
    mRanges.clear();
}

qint64 ModifiedLineRangeManager::RangeCount() const
{
    std::lock_guard lock(mLock);
    return static_cast<qint64>(mRanges.size());
}

std::vector<DataRange> ModifiedLineRangeManager::Ranges() const
{
    std::lock_guard lock(mLock);
    // A copy made under the lock, so the caller can walk it while other threads change the set.
    return mRanges;
}

} // namespace SyntaxArea
