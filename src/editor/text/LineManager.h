#pragma once
// The line table: cuts the GapBuffer's text into lines (their objects made
// when first asked for), follows every edit, tracks the longest line and the re-indentation range, folds
// blocks, and reports changes as Messages (type and sender = the table).
//
// Threading: the table takes no lock itself. Everybody who reads or
// changes it beside another thread holds a LinesLock guard (the recursive
// mutex LinesMutex(), created with the table and never replaced).
#include "editor/text/GapBuffer.h"
#include "editor/text/Messages.h"
#include "editor/text/TextLine.h"
#include <QHash>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace SyntaxArea {

class IEditor;

namespace Detail {
// One line of the table. The line object is made when the line is first
// asked for (a text loaded in bulk makes none); until then the slot holds
// the line's length, line-end length and dirty mark. Once made, the object
// holds them and the packed copy is no longer read.
struct LineSlot {
    // Boxed, so a slot whose line was never made costs 16 bytes. Atomic: a
    // reader without the LinesLock on the UI thread may meet the highlighter
    // making the line (lines are made under the table's own mutex).
    std::atomic<TextLinePtr*> Made{nullptr};
    // state << 40 | length << 3 | delimiter length << 1 | dirty. A line let
    // go after highlighting (LineManager::ReleaseLine) leaves the number of
    // its LineState in the top bits.
    quint64 Packed = 0;
    static constexpr int kStateShift = 40;
    static constexpr quint64 kLengthMask = (quint64(1) << (kStateShift - 3)) - 1;

    LineSlot() = default;
    LineSlot(LineSlot&& other) noexcept
        : Made(other.Made.exchange(nullptr, std::memory_order_relaxed)), Packed(other.Packed)
    {
    }
    LineSlot& operator=(LineSlot&& other) noexcept
    {
        if (this != &other) {
            delete Made.exchange(other.Made.exchange(nullptr, std::memory_order_relaxed), std::memory_order_acq_rel);
            Packed = other.Packed;
        }
        return *this;
    }
    LineSlot(const LineSlot&) = delete;
    LineSlot& operator=(const LineSlot&) = delete;
    ~LineSlot() { delete Made.load(std::memory_order_relaxed); }

    static quint64 Pack(qint64 length, qint64 delimiter, bool dirty, quint32 state = 0)
    {
        return (quint64(state) << kStateShift) | ((static_cast<quint64>(length) & kLengthMask) << 3) |
               (static_cast<quint64>(delimiter & 3) << 1) | (dirty ? 1u : 0u);
    }
    qint64 PackedLength() const { return static_cast<qint64>((Packed >> 3) & kLengthMask); }
    qint64 PackedDelimiter() const { return static_cast<qint64>((Packed >> 1) & 3); }
    // The LineState number of a released line (0: none; read only while no object is made).
    quint32 PackedState() const { return quint32(Packed >> kStateShift); }
    TextLine* Line() const
    {
        const TextLinePtr* p = Made.load(std::memory_order_acquire);
        return p ? p->get() : nullptr;
    }
    const TextLinePtr& Ptr() const { return *Made.load(std::memory_order_acquire); }
    void SetLine(TextLinePtr line)
    {
        delete Made.exchange(new TextLinePtr(std::move(line)), std::memory_order_acq_rel);
    }
    qint64 Length() const
    {
        const TextLine* l = Line();
        return l ? l->Length() : PackedLength();
    }
    qint64 Delimiter() const
    {
        const TextLine* l = Line();
        return l ? l->DelimiterLength : PackedDelimiter();
    }
    bool Visible() const
    {
        const TextLine* l = Line();
        return !l || l->Visible;
    }
};

// Line offsets in 5 bytes each: the low 32 bits and the high 8 bits in two
// vectors, read back as a signed 40-bit number (texts up to 2^39 characters).
// Adding wraps modulo 2^40, so a stored value may go below zero and back.
class LineOffsets {
public:
    size_t size() const { return mLow.size(); }
    bool empty() const { return mLow.empty(); }
    qint64 operator[](size_t i) const
    {
        // Sign-extended from bit 39.
        return static_cast<qint64>((quint64(mHigh[i]) << 56) | (quint64(mLow[i]) << 24)) >> 24;
    }
    void Set(size_t i, qint64 value)
    {
        mLow[i] = static_cast<quint32>(value);
        mHigh[i] = static_cast<quint8>(static_cast<quint64>(value) >> 32);
    }
    void push_back(qint64 value)
    {
        mLow.push_back(static_cast<quint32>(value));
        mHigh.push_back(static_cast<quint8>(static_cast<quint64>(value) >> 32));
    }
    void reserve(size_t n)
    {
        mLow.reserve(n);
        mHigh.reserve(n);
    }
    void resize(size_t n)
    {
        mLow.resize(n);
        mHigh.resize(n);
    }
    void clear()
    {
        mLow.clear();
        mLow.shrink_to_fit();
        mHigh.clear();
        mHigh.shrink_to_fit();
    }
    void EraseFirst()
    {
        mLow.erase(mLow.begin());
        mHigh.erase(mHigh.begin());
    }
    // Adds `delta` to the entries of [from, to).
    void Add(size_t from, size_t to, qint64 delta);
    // Moves the entries of [from, to) to start at `dest` (ranges may overlap).
    void Move(size_t from, size_t to, size_t dest);

private:
    std::vector<quint32> mLow;
    std::vector<quint8> mHigh;
};

// The table's slots and their stored offsets: two gap vectors sharing one
// gap, so inserting or removing lines shifts only the entries between the
// previous edit and this one. Offsets sit apart from the slots so walks over
// them touch 5 bytes per line.
class LineSlots {
public:
    size_t size() const { return mItems.size() - (mGapEnd - mGapStart); }
    const LineSlot& operator[](size_t i) const { return mItems[At(i)]; }
    LineSlot& operator[](size_t i) { return mItems[At(i)]; }
    qint64 Offset(size_t i) const { return mOffsets[At(i)]; }
    void SetOffset(size_t i, qint64 offset) { mOffsets.Set(At(i), offset); }
    // Adds `delta` to the stored offsets of [from, to).
    void Shift(size_t from, size_t to, qint64 delta);
    void insert(size_t pos, std::vector<LineSlot>& items, LineOffsets& offsets);
    void erase(size_t start, size_t end);
    void clear();
    template <class F> void ForEach(F&& f)
    {
        for (size_t i = 0; i < mGapStart; ++i)
            f(mItems[i]);
        for (size_t i = mGapEnd; i < mItems.size(); ++i)
            f(mItems[i]);
    }

private:
    size_t At(size_t i) const { return i < mGapStart ? i : i + (mGapEnd - mGapStart); }
    void MoveGap(size_t pos);
    std::vector<LineSlot> mItems;
    LineOffsets mOffsets;
    size_t mGapStart = 0;
    size_t mGapEnd = 0;
};

// Number of lines of each length, so the greatest length is known without
// walking the table. Short lengths are counted in a flat array.
class LengthCounts {
public:
    void Add(qint64 length);
    void Remove(qint64 length);
    void Clear();
    // Number of lines of that length.
    qint64 CountOf(qint64 length) const;
    // The greatest length held, -1 when empty.
    qint64 Max() const;

private:
    static constexpr qint64 kFlat = 4096;
    std::vector<qint64> mFlat;
    std::map<qint64, qint64> mLong;
    qint64 mTotal = 0;
    mutable qint64 mFlatTop = 0; // no flat count above this index
};
} // namespace Detail

// A line table for the whole text of a GapBuffer, made the way SetText makes
// it but on any thread (e.g. a worker that filled the buffer), so that
// LineManager::SetPreparedLines only swaps it in.
class PreparedLines {
public:
    PreparedLines() = default;
    PreparedLines(PreparedLines&&) noexcept = default;
    PreparedLines& operator=(PreparedLines&&) noexcept = default;

    // Splits the whole text of `text` into lines.
    void Prepare(const GapBuffer& text);
    // Number of lines, and the text length they describe (-1: not prepared).
    qint64 Count() const { return static_cast<qint64>(mOffsets.size()); }
    qint64 TextLength() const { return mTextLength; }

private:
    friend class LineManager;
    std::vector<Detail::LineSlot> mSlots;
    Detail::LineOffsets mOffsets;
    Detail::LengthCounts mCounts;
    Text mLineEnding;
    qint64 mLongestIndex = -1;
    qint64 mLongestLength = 0;
    qint64 mTextLength = -1;
};

class LineManager : public std::enable_shared_from_this<LineManager> {
public:
    // Message kinds (info entry 1) sent by the table.
    enum MessageKind : qint64 {
        LineCountChanged = 1,      // info 2: the new Count
        LinesChanged = 2,          // info 2: first line, info 3: number of lines
        MaxLineLengthChanged = 3,  // info 2: index of the longest line (may be -1)
        LineSymbolsRemoved = 4,    // info 2: TextLineList of lines that held symbols
    };

    LineManager(std::shared_ptr<GapBuffer> storage, qint64 tabWidth);
    ~LineManager();
    LineManager(const LineManager&) = delete;
    LineManager& operator=(const LineManager&) = delete;

    std::recursive_mutex& LinesMutex() const { return mLinesLock; }
    // True while some thread waits in a LinesLock for the table: background
    // work lets go of the lock at its next step so the waiter gets in.
    bool LockWanted() const { return mLockWaiters.load(std::memory_order_relaxed) > 0; }
    // Takes LinesMutex() into `lock` (deferred, not yet owning) within about
    // `milliseconds`, counting as a waiter meanwhile so background work steps
    // aside; false when the mutex stayed held (a long piece of work).
    bool TryLockFor(std::unique_lock<std::recursive_mutex>& lock, int milliseconds) const;
    const std::shared_ptr<GapBuffer>& TextStorage() const { return mTextStorage; }

    // ---- whole text
    // Rebuilds the table from the first `length` characters of the storage.
    void SetText(qint64 length);
    // SetText(TextLength()) with a table prepared from the same text: the
    // table is taken whole. A table made for another length is refused
    // (SetText runs instead). `prepared` is left empty.
    void SetPreparedLines(PreparedLines& prepared);
    void Clear();

    // ---- text changes (the storage already holds the new text)
    // offset/length: the removed range of the old text; text: what replaced it.
    void Replace(qint64 offset, qint64 length, TextView text, bool markDirty = true);
    void Insert(qint64 offset, TextView text, bool markDirty = true) { Replace(offset, 0, text, markDirty); }
    void Remove(qint64 offset, qint64 length) { Replace(offset, length, TextView(), true); }

    // ---- lookups
    qint64 Count() const { return static_cast<qint64>(mLines.size()); }
    qint64 TextLength() const { return mTextStorage->Length(); }
    // The line at index (its Offset exact at the time of the call), or null.
    // Lines are only valid until the next change of the table.
    TextLinePtr GetLine(qint64 index) const;
    // Document offset of a line's first character without touching the line.
    qint64 LineOffset(qint64 index) const;
    // Brings the Offset of every line object made so far up to date, for
    // callers that hold lines across edits (O(Count)).
    void SettleLineOffsets() const;
    // Offset 0 -> 0; TextLength + adjust -> the last line (Count when the
    // text ends with a delimiter, 0 for an empty table); else the line
    // holding the offset (-1 before line 0 or for an empty table).
    qint64 GetLineNumberForOffset(qint64 offset, qint64 adjust = 0) const;
    // The delimiter found first by the most recent split (CR, LF or CR LF).
    const Text& LineEnding() const { return mLineEnding; }

    // ---- attributes kept across edits (undo)
    TextLineAttributesList GetAttributesOfLinesInRange(qint64 offset, qint64 length);
    void SetAttributesOfLinesInRange(qint64 offset, qint64 length, const TextLineAttributesList& attributes);

    // ---- settled lines
    // Lets the object of a line go when nobody else holds it and its whole
    // state fits a LineState (see TextLine::SaveState): the slot keeps the
    // number of an interned state, and GetLine makes an equal line again.
    // Far lines of a big highlighted text then cost their slot only. The
    // caller holds the LinesLock, on the thread that may read lines without
    // it (the UI thread). A highlighted line whose runs are still there has
    // them dropped first (TextLine::DropRuns), so call it for lines away
    // from the screen. True when the object went.
    bool ReleaseLine(qint64 index);
    // ReleaseLine for made lines in [first, last); the number released.
    qint64 ReleaseLines(qint64 first, qint64 last);
    // Made line objects (a walk over the table).
    qint64 MadeLineCount() const;
    const LineStateTable& LineStates() const { return mStates; }

    // ---- longest line
    TextLinePtr GetLongestLine() const;
    qint64 LongestLineIdx() const { return mLongestLineIndex; }
    void RescanLengths();

    // ---- dirty marks
    void ClearDirtyLines();
    void MarkAllLinesAsChanged();

    // ---- re-indentation range [First, Last], empty when First > Last
    void LineNeedsIndentation(qint64 line);
    void LineIsIndented(qint64 line);
    void IndentationFinished();
    qint64 FirstLineForIndentation() const { return mFirstLineForIndentation; }
    qint64 LastLineForIndentation() const { return mLastLineForIndentation; }

    qint64 TabWidth() const { return mTabwidth; }
    void SetTabWidth(qint64 tabWidth);

    // ---- folding, visibility and block navigation
    qint64 InvisibleLines();
    // Folds/unfolds the block the line opens or closes; its start line or -1.
    qint64 ToggleLineFolding(qint64 line);
    void FoldAll();
    void UnfoldAll();
    void RevealLine(qint64 line);
    qint64 NextVisibleLine(qint64 line);
    qint64 PreviousVisibleLine(qint64 line);
    // Row of a line (hidden lines: the row of the visible line above).
    qint64 GetNumberOfVisibleLinesUpToLine(qint64 line);
    // Line shown at a row (Count - 1 past the last row).
    qint64 GetNumberOfLinesNeededToView(qint64 row);
    qint64 NextBlockEndLine(qint64 line, bool anyLine);
    qint64 PreviousBlockStartLine(qint64 line, bool anyLine);

protected:
    // Table maintenance.
    void AppendLine(const TextLinePtr& line);
    void InsertLine(qint64 index, const TextLinePtr& line);
    void RemoveLine(qint64 index);
    // Removes [start, end); negative start / end < 1 count from the end.
    void RemoveLineSlice(qint64 start, qint64 end);
    void RemoveLineSymbols(qint64 first, qint64 last);
    // Lines from fromLine on get consecutive offsets starting at offset.
    void FixOffsets(qint64 fromLine, qint64 offset);
    qint64 CreateLines(qint64 atLine, qint64 offset, qint64 length, qint64 indent, qint64 isContinuedFromLine,
                       bool markDirty);
    qint64 GetNumberOfAffectedLines(qint64 line, qint64 offset, qint64 length) const;
    qint64 FindLineNumberForOffset(qint64 offset) const;
    qint64 CalculateInvisibleLines();

    void NotifyLineCountChanged();
    void NotifyLineChangedRange(qint64 first, qint64 count);
    void NotifyMaxLineLengthChanged(qint64 index);

private:
    // Line lengths (line end included) with their line-end lengths, packed.
    struct Split {
        std::vector<quint64> Entries; // length << 2 | delimiter length
        void Add(qint64 length, qint64 delimiter) { Entries.push_back((quint64(length) << 2) | quint64(delimiter)); }
        size_t size() const { return Entries.size(); }
        qint64 Length(size_t k) const { return qint64(Entries[k] >> 2); }
        qint64 Delimiter(size_t k) const { return qint64(Entries[k] & 3); }
    };
    void FindLineLengths(qint64 offset, qint64 length, Split& split);
    qint64 CreateLinesImpl(qint64 atLine, qint64 offset, qint64 length, qint64 indent, qint64 isContinuedFromLine,
                           bool markDirty, bool replaceAtLine);
    std::vector<TextLinePtr> LinesInRange(qint64 offset, qint64 length);
    void LongestLineCheck(qint64 index);
    // RescanLengths without the walk when the counts settle it.
    void SettleLongestLine();
    void ClearRowCaches();
    void SetLineVisible(TextLine* line, bool visible);
    // Sets a line's visibility without making a line that stays visible.
    void SetVisibleAt(qint64 index, bool visible);
    void CountSlotIn(const Detail::LineSlot& slot);
    void CountSlotOut(const Detail::LineSlot& slot);
    MessagePtr NewMessage(qint64 kind) const;
    void Send(const MessagePtr& message) const;

    // Lazy offsets: lines at index >= mStepLine lack mStepDelta in their
    // stored offset, so an edit shifts the rest of the table in O(1) and
    // the correction is applied as the step moves.
    void MoveStep(qint64 line) const;
    void InsertLinesAt(qint64 index, std::vector<Detail::LineSlot>& items, Detail::LineOffsets& offsets);
    void EraseLines(qint64 start, qint64 end);
    const Detail::LineSlot& SlotAt(qint64 index) const { return mLines[static_cast<size_t>(index)]; }
    // The line object, made on first use, its Offset brought up to date.
    TextLine* Raw(qint64 index) const;
    // The line object if it was made, else null (its state is the default).
    TextLine* Peek(qint64 index) const { return SlotAt(index).Line(); }
    // Block marks of a line, made or released; false for a line never made
    // (it opens and closes nothing).
    struct BlockMarks {
        bool Start = false;
        bool End = false;
        bool Folded = false;
    };
    bool MarksAt(qint64 index, const RegExPtr& rule, BlockMarks& marks) const;
    void CompactLineStates();
    qint64 LengthAt(qint64 index) const { return SlotAt(index).Length(); }

    friend class LinesLock;
    mutable std::recursive_mutex mLinesLock;
    mutable std::mutex mMakeMutex; // making line objects (see LineSlot)
    mutable std::atomic<int> mLockWaiters{0};
    std::shared_ptr<GapBuffer> mTextStorage;
    mutable Detail::LineSlots mLines;
    mutable qint64 mStepLine = 0;
    mutable qint64 mStepDelta = 0;
    Text mLineEnding;
    qint64 mLongestLineIndex = 0;
    qint64 mLongestLineLength = 0;
    bool mNeedsLongestRescan = false;
    qint64 mFirstLineForIndentation = 0;
    qint64 mLastLineForIndentation = 0;
    qint64 mTabwidth = 0;
    // Kept up to date with every change of a line's Visible flag.
    qint64 mInvisibleCount = 0;
    Detail::LengthCounts mLengthCounts;
    // States of released lines (ReleaseLine); compacted when it doubles.
    LineStateTable mStates;
    quint32 mStatesCompactAt = 4096;
    QHash<qint64, qint64> mVisibleCache;
    QHash<qint64, qint64> mNeededCache;
};

using LineManagerPtr = std::shared_ptr<LineManager>;

// Scope guard over a line table's LinesMutex (recursive).
class LinesLock {
public:
    explicit LinesLock(const LineManager& lines) : mMutex(&lines.LinesMutex()) { Acquire(lines); }
    // Locks the editor's line table (PrivateLines); no lock when it has none.
    explicit LinesLock(IEditor& editor);
    ~LinesLock()
    {
        if (mMutex)
            mMutex->unlock();
    }
    LinesLock(const LinesLock&) = delete;
    LinesLock& operator=(const LinesLock&) = delete;

private:
    void Acquire(const LineManager& lines)
    {
        if (mMutex->try_lock())
            return;
        lines.mLockWaiters.fetch_add(1, std::memory_order_relaxed);
        mMutex->lock();
        lines.mLockWaiters.fetch_sub(1, std::memory_order_relaxed);
    }
    std::recursive_mutex* mMutex = nullptr;
};

} // namespace SyntaxArea
