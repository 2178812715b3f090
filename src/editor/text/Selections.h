#pragma once
// The editor's highlighted character ranges, and the set of lines waiting
// for background highlighting.
#include "editor/text/Ranges.h"
#include <mutex>
#include <vector>

namespace SyntaxArea {

// Coloured ranges added by the editor's host. UI thread only, no lock.
class CharSelectionManager {
public:
    // Adds the range: other-coloured overlapping ranges give way to it,
    // same-coloured ones merge into it. Null for a range of length 0.
    CharSelectionPtr AddSelection(const CharSelectionPtr& selection);
    void Clear();
    // The entries (not copies) whose line span includes the line.
    std::vector<CharSelectionPtr> SelectionsForLine(qint64 line) const;
    qint64 SelectionCount() const { return mSelectionCount; }
    const std::vector<CharSelectionPtr>& Selections() const { return mSelections; }

private:
    std::vector<CharSelectionPtr> mSelections;
    qint64 mSelectionCount = 0;
};

// Sorted, disjoint, non-touching line ranges of lines whose highlighting is
// out of date. Shared by the UI thread (AddRange, Clear) and the
// highlighter thread; every operation takes the internal recursive lock,
// which is always the innermost lock (nothing is called while it is held).
class ModifiedLineRangeManager {
public:
    ModifiedLineRangeManager() = default;
    // Marks lines first .. first + count - 1; a count of 0 does nothing.
    void AddRange(qint64 first, qint64 count);
    // True when the line was in the set.
    bool RemoveLine(qint64 line);
    // Takes out the lowest line; false (line untouched) when empty.
    bool RemoveNextLine(qint64& line);
    void Clear();
    qint64 RangeCount() const;
    bool IsEmpty() const { return RangeCount() == 0; }
    std::vector<DataRange> Ranges() const;

private:
    mutable std::recursive_mutex mLock;
    std::vector<DataRange> mRanges;
};

} // namespace SyntaxArea
