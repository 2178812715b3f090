/*
 * Splits a gap buffer's text into a table of lines and brings the table up to date after a change
 * of the buffer. ScanLines finds the line ends in the raw cells; a bulk load turns the lengths
 * into packed slots, and a line object is made from a slot when the line is asked for and may be
 * packed again later. Offsets from a movable step line onward share one pending delta, so an edit
 * need not rewrite all later ones. The buffer has to change first, then SetText or Replace
 * follows. Folding, row lookups and the longest line rest on counts and caches that the edit paths
 * keep in step.
 */
#include "editor/text/LineManager.h"
#include "editor/text/IEditor.h"
#include <algorithm>
#include <cstring>
#include <chrono>
#include <thread>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace SyntaxArea {

namespace {
// Index of the next CR or LF at or after j, or len. Cells of every width
// store CR and LF as themselves.
template <typename Cell> size_t NextDelimiter(const Cell* p, size_t j, size_t len)
{
#ifdef __SSE2__
    constexpr size_t kStep = 16 / sizeof(Cell);
    auto equal = [](__m128i v, __m128i w) {
        if constexpr (sizeof(Cell) == 1)
            return _mm_cmpeq_epi8(v, w);
        else if constexpr (sizeof(Cell) == 2)
            return _mm_cmpeq_epi16(v, w);
        else
            return _mm_cmpeq_epi32(v, w);
    };
    auto splat = [](char32_t c) {
        if constexpr (sizeof(Cell) == 1)
            return _mm_set1_epi8(static_cast<char>(c));
        else if constexpr (sizeof(Cell) == 2)
            return _mm_set1_epi16(static_cast<short>(c));
        else
            return _mm_set1_epi32(static_cast<int>(c));
    };
    const __m128i cr = splat(CR);
    const __m128i lf = splat(LF);
    while (j + kStep <= len) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        const int mask = _mm_movemask_epi8(_mm_or_si128(equal(v, cr), equal(v, lf)));
        // The mask has one bit per byte, so the bit index is divided by the cell size: with 2-byte
        // cells a match in cell 3 sets bits 6 and 7, and 6 / 2 gives 3.
        if (mask)
            return j + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / sizeof(Cell);
        j += kStep;
    }
#endif
    for (; j < len; ++j)
        if (p[j] == CR || p[j] == LF)
            return j;
    return len;
}

// Calls line(length, delimiter length) for each line of the storage's text
// from offset for length cells: every line ending in CR, LF or CR LF, then
// the rest after the last one (possibly empty) with delimiter 0 when the text
// is not empty. A CR LF split across runs counts as one ending. Gives the
// first delimiter met, empty when there is none.
template <class F> Text ScanLines(const GapBuffer& storage, qint64 offset, qint64 length, F&& line)
{
    // Lengths handed to line include the line end: "a\r\nb" gives (3, 2) and then (1, 0).
    Text first;
    qint64 lineStart = 0;  // from offset
    qint64 pendingCR = -1; // a CR that ended the previous run
    qint64 n = 0;
    auto endLine = [&](qint64 i, qint64 delim, char32_t c) {
        if (first.empty())
            first = delim == 2 ? Text(U"\r\n") : Text(1, c);
        const qint64 end = i + delim;
        line(end - lineStart, delim);
        lineStart = end;
    };
    // Raw cells: CR and LF are stored as themselves at every width.
    storage.ForEachRun(offset, length, [&](auto run, qint64 at) {
        const auto* p = run.Cells;
        const size_t len = run.size();
        const qint64 base = at - offset;
        size_t j = 0;
        // The first cell of this run decides about the CR left over from the previous one: an LF
        // there belongs to the same line end and is skipped.
        if (pendingCR >= 0) {
            const bool lf = len > 0 && p[0] == LF;
            endLine(pendingCR, lf ? 2 : 1, CR);
            pendingCR = -1;
            j = lf ? 1 : 0;
        }
        for (; j < len; ++j) {
            j = NextDelimiter(p, j, len);
            if (j >= len)
                break;
            const char32_t c = p[j];
            if (c == CR) {
                // Whether an LF follows cannot be seen from this run, so the CR waits for the next
                // run or the end of the walk.
                if (j + 1 == len) {
                    pendingCR = base + qint64(j);
                    break;
                }
                if (p[j + 1] == LF) {
                    endLine(base + qint64(j), 2, CR);
                    ++j;
                    continue;
                }
            }
            endLine(base + qint64(j), 1, c);
        }
        n = base + qint64(len);
    });
    if (pendingCR >= 0)
        endLine(pendingCR, 1, CR);
    if (n > 0)
        line(n - lineStart, qint64(0));
    return first;
}
} // namespace

namespace Detail {

void LineSlots::MoveGap(size_t pos)
{
    // Slots between pos and the gap slide to the gap's other side. Offsets must make the same
    // move, as both arrays share one index. With the gap at 5..8 (end exclusive) and pos 3, slots
    // 3 and 4 go to 6 and 7 and the gap becomes 3..6.
    if (pos < mGapStart) {
        const auto from = static_cast<std::ptrdiff_t>(pos);
        const auto to = static_cast<std::ptrdiff_t>(mGapStart);
        const auto dest = static_cast<std::ptrdiff_t>(mGapEnd);
        std::move_backward(mItems.begin() + from, mItems.begin() + to, mItems.begin() + dest);
        mOffsets.Move(pos, mGapStart, mGapEnd - (mGapStart - pos));
        mGapEnd -= mGapStart - pos;
        mGapStart = pos;
    } else if (pos > mGapStart) {
        const size_t k = pos - mGapStart;
        const auto from = static_cast<std::ptrdiff_t>(mGapEnd);
        const auto to = static_cast<std::ptrdiff_t>(mGapEnd + k);
        const auto dest = static_cast<std::ptrdiff_t>(mGapStart);
        std::move(mItems.begin() + from, mItems.begin() + to, mItems.begin() + dest);
        mOffsets.Move(mGapEnd, mGapEnd + k, mGapStart);
        mGapStart += k;
        mGapEnd += k;
    }
}

void LineOffsets::Add(size_t from, size_t to, qint64 delta)
{
    // A plain loop the compiler can vectorise: the low parts add, the carry
    // out of them goes to the high part (modulo 2^40 as a whole).
    quint32* low = mLow.data();
    quint8* high = mHigh.data();
    const auto dLow = static_cast<quint32>(delta);
    const auto dHigh = static_cast<quint8>(static_cast<quint64>(delta) >> 32);
    for (size_t i = from; i < to; ++i) {
        // sum < dLow tells that the low part wrapped. It holds for negative deltas too: adding -1
        // to a low part of 5 gives 4 with a carry, which cancels the 0xFF added to the high part.
        const quint32 sum = low[i] + dLow;
        high[i] = static_cast<quint8>(high[i] + dHigh + (sum < dLow ? 1 : 0));
        low[i] = sum;
    }
}

void LineOffsets::Move(size_t from, size_t to, size_t dest)
{
    if (from >= to || from == dest)
        return;
    const size_t n = to - from;
    std::memmove(mLow.data() + dest, mLow.data() + from, n * sizeof(quint32));
    std::memmove(mHigh.data() + dest, mHigh.data() + from, n * sizeof(quint8));
}

void LineSlots::Shift(size_t from, size_t to, qint64 delta)
{
    // Two plain runs, before and after the gap.
    if (from >= to)
        return;
    // from and to are line indexes. From the gap on, a line's place in the arrays is its index
    // plus the gap size, so the second call adds that to both ends.
    if (from < mGapStart)
        mOffsets.Add(from, std::min(to, mGapStart), delta);
    if (to > mGapStart)
        mOffsets.Add(std::max(from, mGapStart) + (mGapEnd - mGapStart), to + (mGapEnd - mGapStart), delta);
}

void LineSlots::insert(size_t pos, std::vector<LineSlot>& items, LineOffsets& offsets)
{
    const size_t n = items.size();
    if (n == 0)
        return;
    if (mItems.empty()) {
        // A text loaded into an empty table: the vectors are taken over, the
        // spare room added at their end.
        const size_t spare = std::max(n / 16, size_t(64));
        // Bulk loads reserve this same spare room beforehand, so the resizes below then move no
        // slot.
        mItems = std::move(items);
        mOffsets = std::move(offsets);
        mItems.resize(n + spare);
        mOffsets.resize(n + spare);
        mGapStart = n;
        mGapEnd = n + spare;
        return;
    }
    // With 1000 lines, a full table and 10 new lines, the new gap is 10 + 64 = 74 slots, of which
    // 64 remain after the insert.
    if (mGapEnd - mGapStart < n) {
        // Grow, leaving spare room of 1/16 of the new table (at least 64)
        // beyond the inserted lines, so growth stays amortized and the first
        // edit after loading a text does not reallocate the whole table.
        const size_t gap = n + std::max((size() + n) / 16, size_t(64));
        const size_t count = size();
        // Hides the parameter of the same name inside this branch; the new lines are still in the
        // parameter and are moved in by the loop at the end.
        std::vector<LineSlot> items;
        LineOffsets offs;
        items.reserve(count + gap);
        offs.reserve(count + gap);
        for (size_t i = 0; i < pos; ++i) {
            items.push_back(std::move((*this)[i]));
            offs.push_back(Offset(i));
        }
        items.resize(pos + gap);
        offs.resize(pos + gap);
        for (size_t i = pos; i < count; ++i) {
            items.push_back(std::move((*this)[i]));
            offs.push_back(Offset(i));
        }
        mItems = std::move(items);
        mOffsets = std::move(offs);
        mGapStart = pos;
        mGapEnd = pos + gap;
    } else {
        MoveGap(pos);
    }
    for (size_t k = 0; k < n; ++k) {
        mItems[mGapStart + k] = std::move(items[k]);
        mOffsets.Set(mGapStart + k, offsets[k]);
    }
    mGapStart += n;
}

void LineSlots::erase(size_t start, size_t end)
{
    if (start >= end)
        return;
    // With the gap at start, the lines to erase lie directly after it, and widening the gap is
    // enough to drop them. Their slots are overwritten with empty ones first, so the gap does not
    // go on holding line objects.
    MoveGap(start);
    for (size_t i = mGapEnd; i < mGapEnd + (end - start); ++i)
        mItems[i] = LineSlot();
    mGapEnd += end - start;
}

void LineSlots::clear()
{
    mItems.clear();
    mItems.shrink_to_fit();
    mOffsets.clear();
    mGapStart = mGapEnd = 0;
}

// Counts how many lines have each length: short lengths in a flat array made at first use, others
// in an ordered map. mFlatTop is an upper bound of the short lengths present; Remove leaves it
// alone and Max lowers it.
void LengthCounts::Add(qint64 length)
{
    ++mTotal;
    if (length < kFlat) {
        if (mFlat.empty())
            mFlat.assign(static_cast<size_t>(kFlat), 0);
        ++mFlat[static_cast<size_t>(length)];
        mFlatTop = std::max(mFlatTop, length);
    } else {
        ++mLong[length];
    }
}

// The length must have been added before. Code that changes a line's length removes the old one
// first and then adds the new one.
void LengthCounts::Remove(qint64 length)
{
    --mTotal;
    if (length < kFlat) {
        --mFlat[static_cast<size_t>(length)];
    } else {
        // Entries that reach zero are erased, because Max takes the last key of the map as a
        // length in use.
        auto it = mLong.find(length);
        if (it != mLong.end() && --it->second <= 0)
            mLong.erase(it);
    }
}

void LengthCounts::Clear()
{
    mFlat.clear();
    mLong.clear();
    mTotal = 0;
    mFlatTop = 0;
}

qint64 LengthCounts::CountOf(qint64 length) const
{
    if (length < 0)
        return 0;
    if (length < kFlat)
        return mFlat.empty() ? 0 : mFlat[static_cast<size_t>(length)];
    auto it = mLong.find(length);
    return it == mLong.end() ? 0 : it->second;
}

qint64 LengthCounts::Max() const
{
    if (mTotal <= 0)
        return -1;
    if (!mLong.empty())
        return mLong.rbegin()->first;
    // The top only moves down here, so the walk is paid for by the adds.
    while (mFlatTop > 0 && mFlat[static_cast<size_t>(mFlatTop)] == 0)
        --mFlatTop;
    return mFlatTop;
}

} // namespace Detail

LinesLock::LinesLock(IEditor& editor)
{
    if (LineManager* lines = editor.PrivateLines()) {
        mMutex = &lines->LinesMutex();
        Acquire(*lines);
    }
}

bool LineManager::TryLockFor(std::unique_lock<std::recursive_mutex>& lock, int milliseconds) const
{
    if (lock.try_lock())
        return true;
    // recursive_mutex has no timed wait, so the lock is polled about every 100 microseconds until
    // the deadline. mLockWaiters is raised for just that time, which lets other threads see that
    // someone is waiting.
    mLockWaiters.fetch_add(1, std::memory_order_relaxed);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bool got = false;
    while (!(got = lock.try_lock()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    mLockWaiters.fetch_sub(1, std::memory_order_relaxed);
    return got;
}

LineManager::LineManager(std::shared_ptr<GapBuffer> storage, qint64 tabWidth)
    : mTextStorage(storage ? std::move(storage) : std::make_shared<GapBuffer>()), mLineEnding(1, CR),
      mTabwidth(tabWidth)
{
}

LineManager::~LineManager() = default;

// ---- messages

MessagePtr LineManager::NewMessage(qint64 kind) const
{
    auto m = Message::Create(this);
    m->AddInfo(1, kind);
    return m;
}

void LineManager::Send(const MessagePtr& message) const
{
    MessageCentre::SendMessage(message);
}

void LineManager::NotifyLineCountChanged()
{
    auto m = NewMessage(LineCountChanged);
    m->AddInfo(2, Count());
    Send(m);
}

void LineManager::NotifyLineChangedRange(qint64 first, qint64 count)
{
    if (count < 1)
        return;
    auto m = NewMessage(LinesChanged);
    m->AddInfo(2, first);
    m->AddInfo(3, count);
    Send(m);
}

void LineManager::NotifyMaxLineLengthChanged(qint64 index)
{
    auto m = NewMessage(MaxLineLengthChanged);
    m->AddInfo(2, index);
    Send(m);
}

// Tells listeners which lines with symbols are about to go. It reads the table by index, so it has
// to run before the slots are erased or replaced.
void LineManager::RemoveLineSymbols(qint64 first, qint64 last)
{
    TextLineList lines;
    const qint64 from = std::max<qint64>(first, 0);
    const qint64 to = std::min(last, Count() - 1);
    for (qint64 i = from; i <= to; ++i) {
        TextLine* l = Peek(i);
        if (l && l->LineSymbols && !l->LineSymbols->isEmpty())
            lines.push_back(SlotAt(i).Ptr());
    }
    if (lines.empty())
        return;
    // weak_from_this gives a null pointer, where shared_from_this would throw, when no shared_ptr
    // owns the table. A span of up to three lines is reported at once, a longer one is queued.
    auto m = Message::Create(this, weak_from_this().lock());
    m->AddInfo(1, qint64(LineSymbolsRemoved));
    m->AddInfo(2, QVariant::fromValue(lines));
    if (last - first <= 2)
        MessageCentre::SendMessage(m);
    else
        MessageCentre::QueueMessage(m);
}

// ---- lazy offsets

qint64 LineManager::LineOffset(qint64 index) const
{
    if (index < 0 || index >= Count())
        return -1;
    const qint64 stored = mLines.Offset(static_cast<size_t>(index));
    return index >= mStepLine ? stored + mStepDelta : stored;
}

void LineManager::SettleLineOffsets() const
{
    const qint64 count = Count();
    for (qint64 i = 0; i < count; ++i)
        if (TextLine* l = Peek(i))
            l->SetOffset(LineOffset(i));
}

TextLine* LineManager::Raw(qint64 index) const
{
    // The index must be in range; nothing here checks it. A line object's own offset may be stale
    // after edits elsewhere, so it is refreshed on each call here rather than by the edit.
    Detail::LineSlot& slot = mLines[static_cast<size_t>(index)];
    const qint64 offset = LineOffset(index);
    TextLine* line = slot.Line();
    if (!line) {
        // Looked at again under the mutex: another thread may have made the line between the first
        // look and the lock, and two objects for one line must not arise.
        std::lock_guard<std::mutex> guard(mMakeMutex);
        line = slot.Line();
        if (!line) {
            auto made = std::make_shared<TextLine>(offset, slot.PackedLength(), slot.PackedDelimiter(), mTabwidth, 0, -1);
            made->IsDirty = (slot.Packed & 1) != 0;
            if (const quint32 state = slot.PackedState())
                made->RestoreState(mStates.At(state));
            line = made.get();
            slot.SetLine(std::move(made));
        }
    }
    // Written only when it moved: readers on two threads agree on the value.
    if (line->Offset() != offset)
        line->SetOffset(offset);
    return line;
}

bool LineManager::MarksAt(qint64 index, const RegExPtr& rule, BlockMarks& marks) const
{
    // Answers from the line object or from the saved state, so a fold search can cross packed
    // lines without making objects for them. On false, marks is left untouched.
    const Detail::LineSlot& slot = SlotAt(index);
    if (const TextLine* line = slot.Line()) {
        marks.Start = line->IsBlockStart(rule);
        marks.End = line->IsBlockEnd(rule);
        marks.Folded = line->Folded;
        return true;
    }
    const quint32 state = slot.PackedState();
    if (state == LineStateTable::kNone)
        return false;
    const LineState& s = mStates.At(state);
    marks.Start = s.IsBlockStart(rule);
    marks.End = s.IsBlockEnd(rule);
    marks.Folded = false;
    return true;
}

// ---- settled lines

bool LineManager::ReleaseLine(qint64 index)
{
    // Turns a line object back into a packed slot. Each refusal below leaves the object in place.
    if (index < 0 || index >= Count())
        return false;
    Detail::LineSlot& slot = mLines[static_cast<size_t>(index)];
    TextLine* line = slot.Line();
    // Only the table holds it (lines made in shared blocks never qualify);
    // the longest line keeps its measured widths.
    if (!line || slot.Ptr().use_count() != 1 || index == mLongestLineIndex)
        return false;
    if (line->IsHighlighted() && !line->RunsDropped())
        line->DropRuns();
    LineState state;
    if (!line->SaveState(state, mTabwidth))
        return false;
    // kNone can mean two things here: a state equal to a new line's, which needs no entry, or a
    // table without room, in which case packing would lose the state.
    const quint32 number = mStates.Intern(state);
    if (number == LineStateTable::kNone && !state.IsNew())
        return false; // the table is full
    // Packed is written in full before the object goes, as readers turn to it once the object is
    // gone.
    slot.Packed = Detail::LineSlot::Pack(line->Length(), line->DelimiterLength, line->IsDirty, number);
    delete slot.Made.exchange(nullptr, std::memory_order_acq_rel);
    // Has to come after the delete: compaction keeps the states of slots without an object, so
    // this slot's number would otherwise not be marked as used.
    if (mStates.Count() >= mStatesCompactAt)
        CompactLineStates();
    return true;
}

qint64 LineManager::ReleaseLines(qint64 first, qint64 last)
{
    first = std::max<qint64>(first, 0);
    last = std::min(last, Count());
    qint64 released = 0;
    for (qint64 i = first; i < last; ++i)
        if (Peek(i) && ReleaseLine(i))
            ++released;
    return released;
}

qint64 LineManager::MadeLineCount() const
{
    qint64 n = 0;
    mLines.ForEach([&n](Detail::LineSlot& s) { n += s.Line() ? 1 : 0; });
    return n;
}

void LineManager::CompactLineStates()
{
    // Entries of states no line holds any more go (old definitions' contexts
    // among them); the slots get the new numbers.
    std::vector<bool> used(size_t(mStates.Count()) + 1, false);
    mLines.ForEach([&used](Detail::LineSlot& s) {
        if (!s.Line())
            used[s.PackedState()] = true;
    });
    const std::vector<quint32> renumber = mStates.Compact(used);
    mLines.ForEach([&renumber](Detail::LineSlot& s) {
        if (!s.Line())
            s.Packed = Detail::LineSlot::Pack(s.PackedLength(), s.PackedDelimiter(), (s.Packed & 1) != 0,
                                              renumber[s.PackedState()]);
    });
    // The next compaction waits until the table has about doubled: 3000 states left give 6000, 500
    // left give 4096.
    mStatesCompactAt = std::max<quint32>(4096, 2 * mStates.Count());
}

void LineManager::MoveStep(qint64 line) const
{
    const qint64 count = Count();
    line = std::clamp<qint64>(line, 0, count);
    if (mStepDelta != 0) {
        if (line > mStepLine)
            mLines.Shift(static_cast<size_t>(mStepLine), static_cast<size_t>(line), mStepDelta);
        else
            mLines.Shift(static_cast<size_t>(line), static_cast<size_t>(mStepLine), -mStepDelta);
    }
    // At the end of the table no line is left to add the delta to, so it is dropped.
    mStepLine = line;
    if (mStepLine >= count)
        mStepDelta = 0;
}

// Makes fromLine start at offset and shifts the lines after it by the same amount, through the
// delta alone. A line past the end, as after an edit in the last line, is ignored.
void LineManager::FixOffsets(qint64 fromLine, qint64 offset)
{
    if (fromLine < 0 || fromLine >= Count())
        return;
    const qint64 d = offset - LineOffset(fromLine);
    if (d == 0)
        return;
    MoveStep(fromLine);
    mStepDelta += d;
}

// made and offsets run in parallel, and offsets holds true text positions. Lines that land at or
// after the step will have the delta added on reading, so it is taken off first; lines before it
// push the step down.
void LineManager::InsertLinesAt(qint64 index, std::vector<Detail::LineSlot>& made, Detail::LineOffsets& offsets)
{
    if (made.empty())
        return;
    const qint64 n = static_cast<qint64>(made.size());
    if (index >= mStepLine) {
        if (mStepDelta != 0)
            offsets.Add(0, offsets.size(), -mStepDelta);
    } else {
        mStepLine += n;
    }
    for (const auto& s : made)
        CountSlotIn(s);
    mLines.insert(static_cast<size_t>(index), made, offsets);
    if (mLongestLineIndex >= index)
        mLongestLineIndex += n;
}

// A step inside the erased lines moves to start, where the first remaining line after them now
// stands: erasing 5..8 (end exclusive) turns a step of 10 into 7 and one of 6 into 5. Later lines
// keep their offsets until FixOffsets corrects them.
void LineManager::EraseLines(qint64 start, qint64 end)
{
    if (start >= end)
        return;
    const qint64 n = end - start;
    if (mStepLine >= end)
        mStepLine -= n;
    else if (mStepLine > start)
        mStepLine = start;
    // Must come before the erase, while the slots still have their lengths and visibility.
    for (qint64 i = start; i < end; ++i)
        CountSlotOut(SlotAt(i));
    mLines.erase(static_cast<size_t>(start), static_cast<size_t>(end));
    if (mLongestLineIndex >= end)
        mLongestLineIndex -= n;
    else if (mLongestLineIndex >= start)
        mNeedsLongestRescan = true;
    if (mStepLine >= Count())
        mStepDelta = 0;
}

// ---- table maintenance

void LineManager::CountSlotIn(const Detail::LineSlot& slot)
{
    // A slot is counted by its present length and visibility. Code that changes either while the
    // slot is in the table must adjust the counts too, or the longest line and the hidden count
    // drift.
    mLengthCounts.Add(slot.Length());
    if (!slot.Visible())
        ++mInvisibleCount;
}

void LineManager::CountSlotOut(const Detail::LineSlot& slot)
{
    mLengthCounts.Remove(slot.Length());
    if (!slot.Visible())
        --mInvisibleCount;
}

void LineManager::SetVisibleAt(qint64 index, bool visible)
{
    if (visible && !Peek(index))
        return; // a line not made yet is visible
    SetLineVisible(Raw(index), visible);
}

void LineManager::SetLineVisible(TextLine* line, bool visible)
{
    if (line->Visible != visible) {
        line->Visible = visible;
        mInvisibleCount += visible ? -1 : 1;
    }
}

void LineManager::LongestLineCheck(qint64 index)
{
    const qint64 length = LengthAt(index);
    // Strictly greater, so of several equally long lines the one found first stays.
    if (mLongestLineLength < length) {
        mLongestLineIndex = index;
        mLongestLineLength = length;
        NotifyMaxLineLengthChanged(mLongestLineIndex);
    }
}

void LineManager::AppendLine(const TextLinePtr& line)
{
    InsertLine(Count(), line);
}

void LineManager::InsertLine(qint64 index, const TextLinePtr& line)
{
    index = std::clamp<qint64>(index, 0, Count());
    std::vector<Detail::LineSlot> made(1);
    made[0].SetLine(line);
    Detail::LineOffsets offsets;
    offsets.push_back(line->Offset());
    InsertLinesAt(index, made, offsets);
    LongestLineCheck(index);
}

void LineManager::RemoveLine(qint64 index)
{
    if (index < 0 || index >= Count())
        return;
    RemoveLineSymbols(index, index);
    if (index == mLongestLineIndex)
        mNeedsLongestRescan = true;
    EraseLines(index, index + 1);
}

void LineManager::RemoveLineSlice(qint64 start, qint64 end)
{
    const qint64 lastIndex = Count() - 1;
    if (start < 0)
        start += lastIndex + 1;
    if (end < 1)
        end += lastIndex + 1;
    start = std::max<qint64>(start, 0);
    end = std::min(end, Count());
    if (start >= end)
        return;
    RemoveLineSymbols(start, end - 1);
    if (start <= mLongestLineIndex && mLongestLineIndex <= end)
        mNeedsLongestRescan = true;
    EraseLines(start, end);
}

void LineManager::FindLineLengths(qint64 offset, qint64 length, Split& split)
{
    Text first =
        ScanLines(*mTextStorage, offset, length, [&split](qint64 length, qint64 delim) { split.Add(length, delim); });
    // The first line end in the scanned part becomes the table's line ending, for edits as well as
    // loads; text without one leaves it as it was.
    if (!first.empty())
        mLineEnding = std::move(first);
    else if (mLineEnding.empty())
        mLineEnding = Text(U"\r\n");
}

qint64 LineManager::CreateLines(qint64 atLine, qint64 offset, qint64 length, qint64 indent,
                                qint64 isContinuedFromLine, bool markDirty)
{
    return CreateLinesImpl(atLine, offset, length, indent, isContinuedFromLine, markDirty, false);
}

// Splits part of the buffer into lines and puts them at atLine, or in place of that line when
// replaceAtLine is set. Returns how many lines were made, which can be 0. Offsets of the lines
// after them are left to the caller.
qint64 LineManager::CreateLinesImpl(qint64 atLine, qint64 offset, qint64 length, qint64 indent,
                                    qint64 isContinuedFromLine, bool markDirty, bool replaceAtLine)
{
    // The split reads the storage's cells directly (no copy).
    const qint64 total = mTextStorage->Length();
    const qint64 from = std::clamp<qint64>(offset, 0, total);
    const qint64 textLength = std::clamp<qint64>(length, 0, total - from);
    Split split;
    // Room for short lines up front (pages are only touched when used).
    split.Entries.reserve(static_cast<size_t>(textLength / 8 + 16));
    FindLineLengths(offset, length, split);

    const size_t entries = split.size();
    // A text loaded in bulk makes no line objects: each slot keeps the
    // line's length and the object is made when the line is first asked for.
    const bool lazy = entries >= 64 && indent == 0 && isContinuedFromLine < 0;
    std::vector<Detail::LineSlot> made;
    Detail::LineOffsets offsets;
    made.reserve(entries + std::max(entries / 16, size_t(64)));
    offsets.reserve(entries + std::max(entries / 16, size_t(64)));
    qint64 sum = 0;
    // Other batches of many lines are made in blocks that share one
    // allocation and one reference count: no allocation per line.
    constexpr size_t kBlockLines = 4096;
    std::shared_ptr<std::vector<TextLine>> block;
    // Fills a slot in one of three ways: packed for a plain bulk load, an object of its own in a
    // small batch, or an object in a shared block.
    auto makeLine = [&](qint64 at, qint64 length, qint64 delimiter) {
        Detail::LineSlot slot;
        if (lazy) {
            slot.Packed = Detail::LineSlot::Pack(length, delimiter, markDirty);
        } else if (entries < 64) {
            slot.SetLine(std::make_shared<TextLine>(at, length, delimiter, mTabwidth, indent, isContinuedFromLine));
        } else {
            // A block must not grow past its reserved capacity, since the slots point into it.
            // 10000 lines give blocks of 4096, 4096 and 1808.
            if (!block || block->size() == block->capacity()) {
                block = std::make_shared<std::vector<TextLine>>();
                block->reserve(std::min(kBlockLines, entries - made.size()));
            }
            block->emplace_back(at, length, delimiter, mTabwidth, indent, isContinuedFromLine);
            // Points at the element but shares the block's reference count, so the block lives as
            // long as one of its lines is held.
            slot.SetLine(TextLinePtr(block, &block->back()));
        }
        if (slot.Line() && markDirty)
            slot.Line()->IsDirty = true;
        made.push_back(std::move(slot));
        offsets.push_back(at);
    };
    // The last entry is the rest after the final line end and is left out here; writing k + 1 also
    // keeps the loop empty when there are no entries.
    for (size_t k = 0; k + 1 < entries; ++k) {
        makeLine(offset + sum, split.Length(k), split.Delimiter(k));
        sum += split.Length(k);
    }
    // The remainder after the last delimiter becomes a line only at the end
    // of the table (the line being replaced does not count).
    if ((replaceAtLine ? atLine + 1 : atLine) >= Count())
        makeLine(offset + sum, textLength - sum, 0);
    if (markDirty && !made.empty()) {
        Detail::LineSlot& lastMade = made.back();
        if (lastMade.Line())
            lastMade.Line()->IsDirty = false;
        else
            lastMade.Packed &= ~quint64(1);
    }
    // Taken now, because made loses its slots to the table below.
    const qint64 n = static_cast<qint64>(made.size());

    if (replaceAtLine) {
        // Reuse the replaced line's slot: one shift of the table at most.
        MoveStep(atLine + 1);
        // No line end was found and other lines follow, so the replaced line goes without a
        // successor.
        if (made.empty()) {
            EraseLines(atLine, atLine + 1);
        } else {
            CountSlotOut(SlotAt(atLine));
            CountSlotIn(made.front());
            mLines[static_cast<size_t>(atLine)] = std::move(made.front());
            mLines.SetOffset(static_cast<size_t>(atLine), offsets[0]); // below the step: stored exact
            made.erase(made.begin());
            offsets.EraseFirst();
            InsertLinesAt(atLine + 1, made, offsets);
        }
    } else {
        InsertLinesAt(atLine, made, offsets);
    }
    for (qint64 k = 0; k < n; ++k)
        LongestLineCheck(atLine + k);
    NotifyLineChangedRange(atLine, n);
    return n;
}

qint64 LineManager::GetNumberOfAffectedLines(qint64 line, qint64 offset, qint64 length) const
{
    // Counts the old lines a removal touches, from line on. Taking away a line's end joins it with
    // the next, hence 2: in "abc\r" at offset 0, removing 2 characters at 2 reaches the end at 4.
    // The table must still describe the old text.
    const Detail::LineSlot& l = SlotAt(line);
    if (length == 0 || l.Delimiter() == 0)
        return 1;
    const qint64 end = LineOffset(line) + l.Length();
    if (offset + length < end)
        return 1;
    if (offset + length == end)
        return 2;
    // The line of the old text holding the end of the removal (looked up in
    // the table, not against the new text length, so a removal that happens
    // to end at the new length does not drag in every following line).
    return FindLineNumberForOffset(offset + length) - line + 1;
}

// ---- whole text

void LineManager::Clear()
{
    RemoveLineSymbols(0, Count() - 1);
    mLines.clear();
    mStepLine = 0;
    mStepDelta = 0;
    mLongestLineIndex = -1;
    mLongestLineLength = 0;
    mNeedsLongestRescan = false;
    mLengthCounts.Clear();
    mStates.Clear();
    mStatesCompactAt = 4096;
    mLineEnding = Text(1, CR);
    mInvisibleCount = 0;
    ClearRowCaches();
    mFirstLineForIndentation = 0;
    mLastLineForIndentation = -1;
}

void LineManager::SetText(qint64 length)
{
    // The buffer must hold its new text already. Empty text still gives one empty line, as the
    // rest after the last line end is kept at the end of the table.
    Clear();
    CreateLines(0, 0, std::clamp<qint64>(length, 0, TextLength()), 0, -1, false);
    NotifyLineCountChanged();
    NotifyMaxLineLengthChanged(mLongestLineIndex);
}

void LineManager::SetPreparedLines(PreparedLines& prepared)
{
    // Lines prepared for a text of another length, or never prepared, are thrown away and the
    // split is done here. Equal length is the whole test, so the caller has to pass lines made
    // from this very text.
    if (prepared.mTextLength != TextLength() || prepared.mOffsets.empty()) {
        prepared = PreparedLines();
        SetText(TextLength());
        return;
    }
    Clear();
    // The same state CreateLines leaves after Clear, made on the preparing
    // thread; the vectors carry the spare room insert keeps, so nothing is
    // copied here.
    const qint64 n = prepared.Count();
    mLines.insert(0, prepared.mSlots, prepared.mOffsets);
    mLengthCounts = std::move(prepared.mCounts);
    if (!prepared.mLineEnding.empty())
        mLineEnding = std::move(prepared.mLineEnding);
    mLongestLineIndex = prepared.mLongestIndex;
    mLongestLineLength = prepared.mLongestLength;
    prepared = PreparedLines();
    NotifyLineChangedRange(0, n);
    NotifyLineCountChanged();
    NotifyMaxLineLengthChanged(mLongestLineIndex);
}

void PreparedLines::Prepare(const GapBuffer& text)
{
    *this = PreparedLines();
    // Counted first, so the vectors are made once with the spare room the
    // table keeps (taking them over then moves no slot).
    size_t lines = 0;
    // Two passes over the text: this one counts, the next fills. The buffer must not change
    // between them.
    ScanLines(text, 0, text.Length(), [&lines](qint64, qint64) { ++lines; });
    if (lines == 0)
        lines = 1; // the empty text is one empty line
    const size_t room = lines + std::max(lines / 16, size_t(64));
    mSlots.reserve(room);
    mOffsets.reserve(room);
    qint64 offset = 0;
    auto add = [this, &offset](qint64 length, qint64 delim) {
        if (length > mLongestLength) {
            mLongestLength = length;
            mLongestIndex = static_cast<qint64>(mOffsets.size());
        }
        mCounts.Add(length);
        mSlots.emplace_back().Packed = Detail::LineSlot::Pack(length, delim, false);
        mOffsets.push_back(offset);
        offset += length;
    };
    mLineEnding = ScanLines(text, 0, text.Length(), add);
    if (mOffsets.empty())
        add(0, 0);
    if (mLineEnding.empty())
        mLineEnding = Text(1, CR);
    mTextLength = text.Length();
}

// ---- text changes

void LineManager::Replace(qint64 offset, qint64 length, TextView text, bool markDirty)
{
    // The buffer already holds the new text while the table still describes the old one. The lines
    // touched are merged into the first, then that line is adjusted for one plain character or
    // split again from the buffer; later offsets, the longest line and the caches follow.
    qint64 textLength = static_cast<qint64>(text.size());
    // The removed range cannot reach past the text the table describes.
    const qint64 tableLength = Count() > 0 ? LineOffset(Count() - 1) + LengthAt(Count() - 1) : 0;
    length = std::clamp<qint64>(length, 0, std::max<qint64>(0, tableLength - offset));

    // Text that puts an LF right after a line ending in a lone CR joins the
    // two into one CR LF delimiter: widen the change to take in the CR.
    {
        const qint64 line = offset > 0 ? FindLineNumberForOffset(offset) : 0;
        if (line > 0 && line < Count() && offset == LineOffset(line) && SlotAt(line - 1).Delimiter() == 1 &&
            mTextStorage->CharAt(offset - 1) == CR && mTextStorage->CharAt(offset) == LF) {
            offset -= 1;
            length += 1;
            textLength += 1;
            text = TextView(); // only the length matters from here on
        }
    }

    // m may be -1 or Count() when no line holds the offset; the lines are then left alone and just
    // the closing steps run.
    const qint64 m = GetLineNumberForOffset(offset, length);
    if (markDirty)
        LineNeedsIndentation(m);
    const qint64 oldCount = Count();

    if (m >= 0 && m < Count()) {
        // With the step right after line m, its stored offset is exact and FixOffsets(m + 1) just
        // changes the delta, so typing on in one line costs no shift of the offsets.
        MoveStep(m + 1);
        TextLine* first = Raw(m);
        const TextLinePtr firstPtr = SlotAt(m).Ptr(); // kept alive while its slot is replaced
        const qint64 firstOldEnd = first->Offset() + first->Length();
        const qint64 firstOldDelimiter = first->DelimiterLength;
        HighlightContextPtr rememberedContext;

        if (length > 0) {
            const qint64 g = std::max<qint64>(1, GetNumberOfAffectedLines(m, offset, length));
            const qint64 lastIndex = std::min(m + g - 1, Count() - 1);
            TextLine* last = Raw(lastIndex);
            if (g > 1 && InvisibleLines() >= 1)
                ClearRowCaches();
            // Kept from the last touched line, which may be erased below, and given to line m
            // after a rebuild.
            rememberedContext = last->Context;
            const qint64 lastEnd = LineOffset(lastIndex) + last->Length();
            // The first line takes over the text and line end of the touched lines, still at their
            // old length. Removing the character at 2 from "ab\r" and "cd\r" merges them to 6
            // characters, and the new length is then 5.
            mLengthCounts.Remove(first->Length());
            first->SetLength(lastEnd - first->Offset());
            mLengthCounts.Add(first->Length());
            first->DelimiterLength = last->DelimiterLength;
            RemoveLineSlice(m + 1, lastIndex + 1);
            // Within one line the paths below rebuild or adjust the runs.
            if (lastIndex > m)
                first->InvalidateWords();
        }

        const bool oneChar = textLength == 1 && !text.empty() && text[0] != CR && text[0] != LF;
        // A character typed between CR and LF splits the pair and needs the rebuild: in "ab\r\n"
        // at offset 0, offset 3 is past 4 - 2, offset 2 is not.
        const bool insideDelimiter = offset > firstOldEnd - firstOldDelimiter;
        if (length == 0 && oneChar && !insideDelimiter) {
            // One typed character: the line grows by one.
            RemoveLineSymbols(m, m);
            mLengthCounts.Remove(first->Length());
            first->SetLength(first->Length() + 1);
            mLengthCounts.Add(first->Length());
            // The next line now begins where this one ends; the shared delta carries that to the
            // lines below.
            FixOffsets(m + 1, first->Offset() + first->Length());
            if (!first->AbsorbTailEdit(offset - first->Offset(), 1))
                first->InvalidateWords();
            NotifyLineChangedRange(m, 1);
            LongestLineCheck(m);
        } else if (length == 1 && textLength == 0 && offset < firstOldEnd - firstOldDelimiter) {
            // One removed character that was not part of a line end.
            RemoveLineSymbols(m, m);
            mLengthCounts.Remove(first->Length());
            first->SetLength(first->Length() - 1);
            mLengthCounts.Add(first->Length());
            FixOffsets(m + 1, first->Offset() + first->Length());
            if (!first->AbsorbTailEdit(offset - first->Offset(), -1))
                first->InvalidateWords();
            NotifyLineChangedRange(m, 1);
            // Shortened, the line may no longer be the longest; the search for the new one waits
            // until the table is complete.
            if (m == mLongestLineIndex)
                mNeedsLongestRescan = true;
        } else {
            // Rebuild the (merged) line from the new text.
            if (first->Folded && offset == first->Offset() + first->Length() - first->DelimiterLength)
                ToggleLineFolding(m);
            const qint64 firstOffset = first->Offset();
            const qint64 newLength = first->Length() + textLength - length;
            // Replaces line m (as RemoveLine followed by CreateLines would).
            RemoveLineSymbols(m, m);
            if (m == mLongestLineIndex)
                mNeedsLongestRescan = true;
            const qint64 n = CreateLinesImpl(m, firstOffset, newLength, first->Indent(), first->IsContinuedFromLine,
                                             markDirty, true);
            // The slot now holds a new line; the old object lives on through firstPtr, so it can
            // still be read here.
            if (n > 0)
                Raw(m)->AdoptLine(*first);
            const qint64 r = std::max<qint64>(m + n - 1, 0);
            if (newLength != 0 && r < Count())
                FixOffsets(m + n, LineOffset(r) + LengthAt(r));
            if (rememberedContext && m < Count()) {
                Raw(m)->Context = rememberedContext;
                NotifyLineChangedRange(m, 1);
            }
            if (mInvisibleCount > 0)
                ClearRowCaches(); // a hidden line may have been replaced
        }
    }

    if (mNeedsLongestRescan)
        SettleLongestLine();
    if (Count() != oldCount) {
        // Row conversions cached for the old lines no longer hold.
        ClearRowCaches();
        NotifyLineCountChanged();
    }
}

// ---- lookups

TextLinePtr LineManager::GetLine(qint64 index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    // Raw makes the object if needed, so Ptr has something to share. A caller that keeps the
    // pointer also keeps ReleaseLine from packing the line.
    Raw(index);
    return SlotAt(index).Ptr();
}

qint64 LineManager::FindLineNumberForOffset(qint64 offset) const
{
    // An offset past the text gives the last line, one before the first line gives -1.
    qint64 lo = 0;
    qint64 hi = Count() - 1;
    if (hi < 0 || offset < LineOffset(0))
        return -1;
    // Last line whose offset <= offset (offsets strictly increase).
    while (lo < hi) {
        // Rounded up so that lo = mid moves on: with lo 4 and hi 5, mid is 5; rounding down would
        // give 4 again and again.
        const qint64 mid = lo + (hi - lo + 1) / 2;
        if (LineOffset(mid) <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

qint64 LineManager::GetLineNumberForOffset(qint64 offset, qint64 adjust) const
{
    if (offset == 0)
        return 0;
    // adjust stands for characters the buffer has already lost but the table still counts. When
    // the last line has a line end, the answer is Count(), one past that line.
    if (offset == TextLength() + adjust) {
        if (Count() == 0)
            return 0;
        return SlotAt(Count() - 1).Delimiter() > 0 ? Count() : Count() - 1;
    }
    return FindLineNumberForOffset(offset);
}

std::vector<TextLinePtr> LineManager::LinesInRange(qint64 offset, qint64 length)
{
    std::vector<TextLinePtr> result;
    const qint64 i = GetLineNumberForOffset(offset, length);
    if (i < 0 || i >= Count())
        return result;
    // A line that starts exactly at the end of the range is included.
    for (qint64 j = i; j < Count() && LineOffset(j) <= offset + length; ++j)
        result.push_back(GetLine(j));
    return result;
}

TextLineAttributesList LineManager::GetAttributesOfLinesInRange(qint64 offset, qint64 length)
{
    TextLineAttributesList result;
    for (const auto& line : LinesInRange(offset, length))
        result.push_back(line->GetAttributes());
    return result;
}

void LineManager::SetAttributesOfLinesInRange(qint64 offset, qint64 length, const TextLineAttributesList& attributes)
{
    // Attributes pair with lines by position; surplus ones on either side and null entries are
    // skipped.
    const auto lines = LinesInRange(offset, length);
    const size_t n = std::min(lines.size(), attributes.size());
    for (size_t k = 0; k < n; ++k)
        if (attributes[k])
            lines[k]->SetAttributes(attributes[k]);
}

// ---- longest line

TextLinePtr LineManager::GetLongestLine() const
{
    return GetLine(mLongestLineIndex);
}

void LineManager::RescanLengths()
{
    mLongestLineIndex = -1;
    // Starting at -1 lets an empty line of length 0 win; the strict comparison below keeps the
    // first of equals.
    mLongestLineLength = -1;
    for (qint64 i = 0; i < Count(); ++i) {
        const qint64 len = LengthAt(i);
        if (len > mLongestLineLength) {
            mLongestLineIndex = i;
            mLongestLineLength = len;
        }
    }
    mNeedsLongestRescan = false;
    if (mLongestLineIndex >= 0)
        NotifyMaxLineLengthChanged(mLongestLineIndex);
}

void LineManager::SettleLongestLine()
{
    // Same outcome as RescanLengths (the first line of the greatest
    // length), walking only when that line is not already known.
    const qint64 maxLength = mLengthCounts.Max();
    if (maxLength < 0 || Count() == 0) {
        RescanLengths();
        return;
    }
    // The known line can stay when no other has its length. With two or more, an earlier one may
    // exist, so the walk from the top finds the first.
    qint64 index = -1;
    if (mLongestLineIndex >= 0 && mLongestLineIndex < Count() && LengthAt(mLongestLineIndex) == maxLength &&
        mLengthCounts.CountOf(maxLength) == 1) {
        index = mLongestLineIndex;
    } else {
        const qint64 count = Count();
        for (qint64 i = 0; i < count; ++i) {
            if (LengthAt(i) == maxLength) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            RescanLengths(); // the counts disagree with the table: trust the table
            return;
        }
    }
    mLongestLineIndex = index;
    mLongestLineLength = maxLength;
    mNeedsLongestRescan = false;
    NotifyMaxLineLengthChanged(mLongestLineIndex);
}

// ---- dirty marks, indentation, tab width

void LineManager::ClearDirtyLines()
{
    mLines.ForEach([](Detail::LineSlot& s) {
        if (s.Line())
            s.Line()->IsDirty = false;
        else
            s.Packed &= ~quint64(1);
    });
}

void LineManager::MarkAllLinesAsChanged()
{
    NotifyLineChangedRange(0, Count());
}

void LineManager::LineNeedsIndentation(qint64 line)
{
    if (line < 0 || line >= Count())
        return;
    // Keeps one range around the marked lines, so lines between them that need nothing can lie in
    // it too; NeedsIndentation on the line itself tells them apart.
    mFirstLineForIndentation = std::min(mFirstLineForIndentation, line);
    mLastLineForIndentation = std::max(mLastLineForIndentation, line);
    Raw(line)->NeedsIndentation = true;
}

void LineManager::LineIsIndented(qint64 line)
{
    if (line == mFirstLineForIndentation)
        mFirstLineForIndentation = line + 1;
}

void LineManager::IndentationFinished()
{
    // With the start past the last line and the end at -1, the next marked line becomes both.
    mFirstLineForIndentation = Count();
    mLastLineForIndentation = -1;
}

void LineManager::SetTabWidth(qint64 tabWidth)
{
    mTabwidth = tabWidth;
    // Lines not made yet take the width when they are made.
    mLines.ForEach([tabWidth](Detail::LineSlot& s) {
        if (s.Line())
            s.Line()->SetTabWidth(tabWidth);
    });
}

// ---- folding

void LineManager::ClearRowCaches()
{
    // Both caches translate between lines and rows, so they must go when a line is hidden, shown,
    // added or removed.
    mVisibleCache.clear();
    mNeededCache.clear();
}

qint64 LineManager::CalculateInvisibleLines()
{
    // Full recount; InvisibleLines keeps the same number up to date.
    ClearRowCaches();
    qint64 n = 0;
    mLines.ForEach([&n](Detail::LineSlot& s) { n += s.Visible() ? 0 : 1; });
    return n;
}

qint64 LineManager::InvisibleLines()
{
    return mInvisibleCount;
}

qint64 LineManager::NextBlockEndLine(qint64 line, bool anyLine)
{
    TextLinePtr l = GetLine(line);
    if (!l || (!anyLine && !l->IsBlockStart()))
        return -1;
    const RegExPtr rule = l->BlockStartRule();
    qint64 depth = 0;
    const qint64 last = Count() - 1;
    for (qint64 i = line + 1; i <= last; ++i) {
        BlockMarks c;
        if (!MarksAt(i, rule, c))
            continue; // not made yet: opens and closes nothing
        const bool f = c.End;
        if (depth == 0 && f)
            return i;
        const bool g = c.Start;
        // A line that both ends and starts a block leaves the depth as it is.
        if (g && !f)
            ++depth;
        else if (f && !g)
            --depth;
    }
    return -1;
}

qint64 LineManager::PreviousBlockStartLine(qint64 line, bool anyLine)
{
    // The mirror of NextBlockEndLine. Rules match by identity, as an end line carries the rule
    // object of its block's start.
    TextLinePtr l = GetLine(line);
    if (!l || (!anyLine && !l->IsBlockEnd()))
        return -1;
    const RegExPtr rule = l->BlockEndRule();
    qint64 depth = 0;
    for (qint64 i = line - 1; i >= 0; --i) {
        BlockMarks c;
        if (!MarksAt(i, rule, c))
            continue;
        const bool e = c.Start;
        if (depth == 0 && e)
            return i;
        const bool f = c.End;
        if (f && !e)
            ++depth;
        else if (e && !f)
            --depth;
    }
    return -1;
}

qint64 LineManager::ToggleLineFolding(qint64 line)
{
    // Flips the block that starts or ends at this line and returns its start line, or -1 when no
    // complete block is found. A folded line that opens no block any more is handled first.
    TextLinePtr l = GetLine(line);
    if (!l)
        return -1;
    if (l->Folded && !l->IsBlockStart()) {
        // The line was folded but its text no longer opens a block: unfold
        // it, or the lines below would stay hidden for good.
        l->Folded = false;
        qint64 end = NextBlockEndLine(line, true);
        if (end < 0)
            end = Count() - 1;
        // The top of the stack says whether lines at the present depth are shown. An inner block
        // that is folded pushes false, so its lines stay hidden.
        std::vector<bool> stack{true};
        for (qint64 i = line + 1; i <= end; ++i) {
            SetVisibleAt(i, stack.back());
            BlockMarks c;
            if (!MarksAt(i, nullptr, c))
                continue;
            const bool j = c.Start;
            const bool k = c.End;
            if (j && !k)
                stack.push_back(stack.back() && !c.Folded);
            else if (k && !j && stack.size() > 1)
                stack.pop_back();
        }
        ClearRowCaches();
        NotifyLineCountChanged();
        return line;
    }
    if (!l->IsBlockStart() && !l->IsBlockEnd())
        return -1;
    qint64 start, end;
    RegExPtr rule;
    TextLinePtr s;
    if (l->IsBlockStart()) {
        end = NextBlockEndLine(line, false);
        if (end < 0)
            return -1;
        rule = l->BlockStartRule();
        start = line;
        s = l;
    } else {
        start = PreviousBlockStartLine(line, false);
        if (start < 0)
            return -1;
        rule = l->BlockEndRule();
        end = line;
        s = GetLine(start);
    }
    // The fold is kept on the start line, also when the call came from the end line.
    s->Folded = !s->Folded;
    if (s->Folded) {
        for (qint64 i = start + 1; i <= end; ++i)
            SetVisibleAt(i, false);
    } else {
        std::vector<bool> stack{true};
        for (qint64 i = start + 1; i <= end; ++i) {
            SetVisibleAt(i, stack.back());
            BlockMarks c;
            if (!MarksAt(i, rule, c))
                continue;
            const bool j = c.Start;
            const bool k = c.End;
            if (j && !k)
                stack.push_back(stack.back() && !c.Folded);
            else if (k && !j && stack.size() > 1)
                stack.pop_back();
        }
    }
    ClearRowCaches();
    // Count() has not changed, but the number of visible rows may have, and listeners learn of
    // that through this message.
    NotifyLineCountChanged();
    return start;
}

void LineManager::FoldAll()
{
    const qint64 last = Count() - 1;
    for (qint64 i = 0; i <= last; ++i) {
        // Outer blocks come first; folding an inner one then meets hidden lines, which
        // SetLineVisible does not count again. A start without an end stays open.
        TextLinePtr l = GetLine(i);
        if (l && l->IsBlockStart() && !l->Folded)
            ToggleLineFolding(i);
    }
}

void LineManager::UnfoldAll()
{
    const qint64 before = Count() - InvisibleLines();
    mLines.ForEach([](Detail::LineSlot& s) {
        if (s.Line()) {
            s.Line()->Folded = false;
            s.Line()->Visible = true;
        }
    });
    mInvisibleCount = 0;
    ClearRowCaches();
    if (Count() - InvisibleLines() != before)
        NotifyLineCountChanged();
}

void LineManager::RevealLine(qint64 line)
{
    // Walks up from the line and opens folds, its own included, until a line is visible. Inner
    // folds open before outer ones, so their lines are shown when the outer block works out what
    // to show.
    for (qint64 i = std::min(line, Count() - 1); i >= 0; --i) {
        if (const TextLine* l = Peek(i); l && l->Folded)
            ToggleLineFolding(i);
        if (SlotAt(i).Visible())
            break;
    }
}

qint64 LineManager::NextVisibleLine(qint64 line)
{
    // With nothing hidden the line comes back unchanged, even out of range. Otherwise the search
    // turns upwards when no visible line follows.
    if (InvisibleLines() == 0)
        return line;
    for (qint64 i = std::max<qint64>(line, 0); i < Count(); ++i)
        if (SlotAt(i).Visible())
            return i;
    return PreviousVisibleLine(line);
}

qint64 LineManager::PreviousVisibleLine(qint64 line)
{
    if (InvisibleLines() == 0)
        return line;
    for (qint64 i = std::min(line, Count() - 1); i >= 0; --i)
        if (SlotAt(i).Visible())
            return i;
    return -1;
}

qint64 LineManager::GetNumberOfVisibleLinesUpToLine(qint64 line)
{
    if (InvisibleLines() == 0)
        return line;
    auto it = mVisibleCache.constFind(line);
    if (it != mVisibleCache.cend())
        return it.value();
    qint64 hidden = 0;
    const qint64 to = std::min(line, Count() - 1);
    for (qint64 i = 0; i <= to; ++i)
        if (!SlotAt(i).Visible())
            ++hidden;
    const qint64 row = line - hidden;
    mVisibleCache.insert(line, row);
    return row;
}

qint64 LineManager::GetNumberOfLinesNeededToView(qint64 row)
{
    if (InvisibleLines() == 0)
        return row;
    auto it = mNeededCache.constFind(row);
    if (it != mNeededCache.cend())
        return it.value();
    qint64 result = Count() - 1;
    qint64 visible = 0;
    for (qint64 i = 0; i < Count(); ++i) {
        if (SlotAt(i).Visible() && ++visible > row) {
            result = i;
            break;
        }
    }
    mNeededCache.insert(row, result);
    return result;
}

} // namespace SyntaxArea
