/*
 * Stores editable text as code points in fixed-size blocks of cells with one movable gap, so that
 * edits near the gap move few cells. A block uses one, two or four bytes a cell; the two smaller
 * widths hold a character directly or as an index into a table shared by the whole buffer, and a
 * block widens when its table is full. Replace moves the gap to the edit, makes room, swallows the
 * removed cells and writes into the gap. Edits go into a ring log by version, which loading a
 * whole text restarts. Cell indexes exceed text indexes by the gap length behind the gap.
 */
#include "editor/text/GapBuffer.h"
#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace SyntaxArea {

namespace {
constexpr qint64 kMinGap = 32;
constexpr qint64 kGrowGap = 256;
// Above this size the reserved gap grows with the text, so a resize happens
// at most once per Length/256 typed chars.
constexpr qint64 kScaledGapThreshold = 65536;
// A gap is only shrunk when it wastes more than this many cells beyond the
// usual reserve.
constexpr qint64 kShrinkSlack = 65536;
constexpr qint64 kMask = GapBuffer::kBlockCells - 1;
// A narrow cell has the 128 codes 0x80 to 0xFF for table entries and a wide cell the 2048 codes
// 0xD800 to 0xDFFF, so neither table can hold more.
constexpr int kNarrowMax = 128;
constexpr int kAstralMax = 2048;
// A power of two, since probing wraps with a mask, and twice kAstralMax, so a probe finds a free
// slot even when the table is full.
constexpr size_t kAstralSlots = 4096;

inline size_t HashOf(char32_t c) { return size_t((quint32(c) * 2654435761u) >> 16); }
// The unsigned subtraction makes one test of two: 0x41 - 0xD800 wraps to a huge value and passes,
// while 0xD800 to 0xDFFF give 0 to 0x7FF and fail, as those codes mark table entries.
inline bool IsDirectWide(char32_t c) { return c < 0x10000 && char32_t(c - 0xD800u) >= 0x800u; }
} // namespace

// ---- blocks

quint8* GapBuffer::AllocateCells(int shift)
{
    void* p = std::malloc(size_t(kBlockCells) << shift);
    if (!p)
        throw std::bad_alloc();
    return static_cast<quint8*>(p);
}

void GapBuffer::FreeBlocks(Blocks& blocks)
{
    for (Block& b : blocks)
        std::free(b.Cells);
    blocks.clear();
}

// Rounds cells up to whole blocks. Blocks that stay keep their contents and width; new ones begin
// narrow and unwritten.
void GapBuffer::Resize(Blocks& blocks, qint64 cells)
{
    const size_t want = size_t((cells + kBlockCells - 1) >> kBlockBits);
    while (blocks.size() > want) {
        std::free(blocks.back().Cells);
        blocks.pop_back();
    }
    blocks.reserve(want);
    while (blocks.size() < want)
        blocks.push_back(Block{AllocateCells(0), 0});
}

// ---- tables

int GapBuffer::FindNarrow(char32_t c) const
{
    if (mNarrowCount == 0)
        return -1;
    for (size_t h = HashOf(c) & 255;; h = (h + 1) & 255) {
        // Slots hold the table index plus one, so 0 means free. Probing may stop there because
        // entries are not removed singly; the table is only emptied as a whole.
        const int s = mNarrowSlots[h];
        if (s == 0)
            return -1;
        if (mNarrow[size_t(s - 1)] == c)
            return s - 1;
    }
}

// Returns -1 when c is new and the table is full, which tells the caller to widen the block.
// Narrow blocks share the entries, so an index once given must keep its meaning.
int GapBuffer::NarrowIndex(char32_t c)
{
    const int found = FindNarrow(c);
    if (found >= 0 || mNarrowCount == kNarrowMax)
        return found;
    size_t h = HashOf(c) & 255;
    while (mNarrowSlots[h] != 0)
        h = (h + 1) & 255;
    mNarrow[size_t(mNarrowCount)] = c;
    mNarrowSlots[h] = quint8(++mNarrowCount);
    return mNarrowCount - 1;
}

int GapBuffer::FindAstral(char32_t c) const
{
    if (mAstral.empty())
        return -1;
    for (size_t h = HashOf(c) & (kAstralSlots - 1);; h = (h + 1) & (kAstralSlots - 1)) {
        const int s = mAstralSlots[h];
        if (s == 0)
            return -1;
        if (mAstral[size_t(s - 1)] == c)
            return s - 1;
    }
}

int GapBuffer::AstralIndex(char32_t c)
{
    const int found = FindAstral(c);
    if (found >= 0 || int(mAstral.size()) == kAstralMax)
        return found;
    // Slots are allocated with the first entry; until then FindAstral returns early and does not
    // touch them.
    if (mAstralSlots.empty())
        mAstralSlots.assign(kAstralSlots, 0);
    size_t h = HashOf(c) & (kAstralSlots - 1);
    while (mAstralSlots[h] != 0)
        h = (h + 1) & (kAstralSlots - 1);
    mAstral.push_back(c);
    mAstralSlots[h] = quint16(mAstral.size());
    return int(mAstral.size()) - 1;
}

// Reads a cell that may be stale or never written. A table code beyond the current count gives 0
// instead of a read past the table: with 3 narrow entries, 0x82 gives the third and 0x83 gives 0.
char32_t GapBuffer::SafeDecode(const Block& b, size_t o) const
{
    switch (b.Shift) {
    case 0: {
        const quint8 c = b.Cells[o];
        if (c < 0x80)
            return c;
        return int(c - 0x80) < mNarrowCount ? mNarrow[c - 0x80] : 0;
    }
    case 1: {
        const quint16 c = reinterpret_cast<const quint16*>(b.Cells)[o];
        if (char32_t(c - 0xD800u) >= 0x800u)
            return c;
        return size_t(c - 0xD800) < mAstral.size() ? mAstral[c - 0xD800] : 0;
    }
    default: return reinterpret_cast<const char32_t*>(b.Cells)[o];
    }
}

// Converts into a new allocation and swaps it in only once the whole block is done, so b stays
// usable until then. shift must be greater than b.Shift.
void GapBuffer::Widen(Block& b, int shift)
{
    // Every cell is converted, stale ones too (they decode to something valid).
    quint8* fresh = AllocateCells(shift);
    bool ok = true;
    for (size_t o = 0; o < size_t(kBlockCells) && ok; ++o) {
        const char32_t c = SafeDecode(b, o);
        if (shift == 1) {
            auto* d = reinterpret_cast<quint16*>(fresh);
            if (IsDirectWide(c)) {
                d[o] = quint16(c);
            } else {
                const int k = AstralIndex(c);
                // A full table gives -1 and ends the loop. The block then goes straight to four
                // bytes a cell, which needs no table, so the second call cannot fail this way.
                ok = k >= 0;
                d[o] = quint16(0xD800 + k);
            }
        } else {
            reinterpret_cast<char32_t*>(fresh)[o] = c;
        }
    }
    if (!ok) {
        std::free(fresh);
        Widen(b, 2);
        return;
    }
    std::free(b.Cells);
    b.Cells = fresh;
    b.Shift = shift;
}

// pos is a cell index, so the caller has to split text that crosses the gap.
void GapBuffer::WriteCells(qint64 pos, const char32_t* src, qint64 n)
{
    while (n > 0) {
        Block& b = mBlocks[size_t(pos >> kBlockBits)];
        const size_t o = size_t(pos & kMask);
        const size_t m = size_t(std::min<qint64>(n, kBlockCells - qint64(o)));
        size_t i = 0;
        // Each pass writes as far as the present width allows. If a character does not fit, i
        // stays on it, Widen converts the cells already written, and the next pass goes on from
        // the same i.
        while (i < m) {
            if (b.Shift == 0) {
                quint8* d = b.Cells + o;
                for (; i < m; ++i) {
                    const char32_t c = src[i];
                    if (c < 0x80) {
                        d[i] = quint8(c);
                    } else {
                        const int k = NarrowIndex(c);
                        if (k < 0)
                            break;
                        d[i] = quint8(0x80 + k);
                    }
                }
            } else if (b.Shift == 1) {
                quint16* d = reinterpret_cast<quint16*>(b.Cells) + o;
                for (; i < m; ++i) {
                    const char32_t c = src[i];
                    if (IsDirectWide(c)) {
                        d[i] = quint16(c);
                    } else {
                        const int k = AstralIndex(c);
                        if (k < 0)
                            break;
                        d[i] = quint16(0xD800 + k);
                    }
                }
            } else {
                std::memcpy(reinterpret_cast<char32_t*>(b.Cells) + o + i, src + i, (m - i) * sizeof(char32_t));
                i = m;
            }
            if (i < m)
                Widen(b, b.Shift + 1);
        }
        pos += qint64(m);
        src += m;
        n -= qint64(m);
    }
}

// Finds the smallest width that holds the cells without adding table entries, so a character not
// yet in a table counts as not fitting there even if the table has room.
int GapBuffer::NeededShift(const Blocks& src, qint64 from, qint64 n) const
{
    int need = 0;
    ForEachCellRun(src, from, n, [&](auto run, qint64) {
        using Run = decltype(run);
        if (need == 2 || std::is_same_v<Run, NarrowRun>)
            return;
        for (size_t i = 0; i < run.size(); ++i) {
            const auto raw = run.Raw(i);
            if (raw < 0x80)
                continue;
            const char32_t c = run[i];
            if (FindNarrow(c) >= 0)
                continue;
            if (IsDirectWide(c) || FindAstral(c) >= 0) {
                need = std::max(need, 1);
                if (std::is_same_v<Run, WideRun>)
                    return; // a wide run never needs more
            } else {
                need = 2;
                return;
            }
        }
    });
    return need;
}

// The target range must lie within one block, which CopyCells sees to; the source range then
// touches two blocks at most.
void GapBuffer::CopyPiece(Blocks& dst, qint64 to, const Blocks& src, qint64 from, qint64 n, bool backward)
{
    Block& d = dst[size_t(to >> kBlockBits)];
    const bool same = &dst == &src;
    const qint64 dStart = to & ~kMask;
    // A source that overlaps the target block rules out the exchange, since freeing the block
    // would destroy cells still to be read.
    if (n == kBlockCells && !(same && from < dStart + kBlockCells && from + n > dStart)) {
        // The whole block is overwritten from other blocks: it takes the
        // width its new cells need (so wide blocks do not spread as the gap
        // moves through the text).
        const int need = NeededShift(src, from, n);
        if (need != d.Shift) {
            quint8* fresh = AllocateCells(need);
            std::free(d.Cells);
            d.Cells = fresh;
            d.Shift = need;
        }
    }
    // Sub-pieces split at the source's block edges.
    qint64 cut = std::min(n, kBlockCells - (from & kMask));
    struct Part {
        qint64 from, to, n;
    };
    // If the source starts 10 cells before a block edge and n is 100, the parts have 10 and 90
    // cells. Going backward, the 90 come first, before the other part can overwrite them.
    Part parts[2] = {{from, to, cut}, {from + cut, to + cut, n - cut}};
    if (backward)
        std::swap(parts[0], parts[1]);
    for (const Part& p : parts) {
        if (p.n <= 0)
            continue;
        const Block& s = src[size_t(p.from >> kBlockBits)];
        const size_t so = size_t(p.from & kMask);
        const size_t dOff = size_t(p.to & kMask);
        if (s.Shift == d.Shift) {
            std::memmove(d.Cells + (dOff << d.Shift), s.Cells + (so << s.Shift), size_t(p.n) << s.Shift);
            continue;
        }
        // Widths differ (so the blocks differ): convert each cell.
        for (qint64 i = 0; i < p.n;) {
            const char32_t c = SafeDecode(s, so + size_t(i));
            const size_t at = dOff + size_t(i);
            bool ok = true;
            if (d.Shift == 0) {
                // For ASCII k is negative, so that 0x80 + k gives c back: 0x41 becomes -0x3F and
                // then 0x41 again.
                const int k = c < 0x80 ? int(c) - 0x80 : NarrowIndex(c);
                ok = c < 0x80 || k >= 0;
                if (ok)
                    d.Cells[at] = quint8(0x80 + k);
            } else if (d.Shift == 1) {
                if (IsDirectWide(c)) {
                    reinterpret_cast<quint16*>(d.Cells)[at] = quint16(c);
                } else {
                    const int k = AstralIndex(c);
                    ok = k >= 0;
                    if (ok)
                        reinterpret_cast<quint16*>(d.Cells)[at] = quint16(0xD800 + k);
                }
            } else {
                reinterpret_cast<char32_t*>(d.Cells)[at] = c;
            }
            if (!ok) {
                Widen(d, d.Shift + 1);
                // Once the widths agree, the remaining cells go over as raw bytes. Otherwise the
                // same cell is tried again at the new width, as i has not moved.
                if (d.Shift == s.Shift) {
                    std::memcpy(d.Cells + ((dOff + size_t(i)) << d.Shift), s.Cells + ((so + size_t(i)) << s.Shift),
                                size_t(p.n - i) << s.Shift);
                    break;
                }
                continue;
            }
            ++i;
        }
    }
}

void GapBuffer::CopyCells(Blocks& dst, qint64 to, const Blocks& src, qint64 from, qint64 n)
{
    if (n <= 0 || (&dst == &src && to == from))
        return;
    if (&dst == &src && to > from) {
        // Backwards, block by block of the target, like memmove.
        qint64 left = n;
        while (left > 0) {
            const qint64 end = to + left;
            // m is the part of the last target block up to end: an end 5 cells into a block gives
            // 5, an end on a block edge gives the whole block.
            const qint64 m = std::min(left, ((end - 1) & kMask) + 1);
            CopyPiece(dst, end - m, src, from + left - m, m, true);
            left -= m;
        }
        return;
    }
    qint64 done = 0;
    while (done < n) {
        const qint64 d = to + done;
        const qint64 m = std::min(n - done, kBlockCells - (d & kMask));
        CopyPiece(dst, d, src, from + done, m, false);
        done += m;
    }
}

void GapBuffer::ReleaseGapBlocks()
{
    // Blocks wholly inside the gap hold nothing: back to one byte a cell.
    for (qint64 j = (mGapStart + kMask) >> kBlockBits; (j + 1) << kBlockBits <= mGapEnd; ++j) {
        Block& b = mBlocks[size_t(j)];
        if (b.Shift != 0) {
            // Allocating before freeing leaves the block whole if the allocation throws.
            quint8* fresh = AllocateCells(0);
            std::free(b.Cells);
            b.Cells = fresh;
            b.Shift = 0;
        }
    }
}

// Counts the gap's cells along with the text's, but not the tables.
qint64 GapBuffer::CellBytes() const
{
    qint64 sum = 0;
    for (const Block& b : mBlocks)
        sum += kBlockCells << b.Shift;
    return sum;
}

int GapBuffer::CellWidthAt(qint64 index) const
{
    if (index < 0 || index >= Length())
        return 0;
    const qint64 p = index < mGapStart ? index : index + GapLength();
    return 1 << mBlocks[size_t(p >> kBlockBits)].Shift;
}

// ---- GapBuffer

GapBuffer::GapBuffer()
{
    static std::atomic<quint64> lastId{0};
    mId = ++lastId;
}

GapBuffer::~GapBuffer()
{
    FreeBlocks(mBlocks);
}

GapBuffer::GapBuffer(GapBuffer&& other) noexcept
{
    *this = std::move(other);
}

// The id, version and log come along with the text, so a version noted on the source can be passed
// to EditsSince here. The source is left with no cells and empty tables.
GapBuffer& GapBuffer::operator=(GapBuffer&& other) noexcept
{
    if (&other == this)
        return *this;
    FreeBlocks(mBlocks);
    mId = other.mId;
    mVersion = other.mVersion;
    mLogBase = other.mLogBase;
    mLog = other.mLog;
    mBlocks = std::move(other.mBlocks);
    mCellCount = std::exchange(other.mCellCount, 0);
    mGapStart = std::exchange(other.mGapStart, 0);
    mGapEnd = std::exchange(other.mGapEnd, 0);
    mNarrow = other.mNarrow;
    mNarrowCount = std::exchange(other.mNarrowCount, 0);
    mNarrowSlots = other.mNarrowSlots;
    other.mNarrowSlots.fill(0);
    mAstral = std::move(other.mAstral);
    mAstralSlots = std::move(other.mAstralSlots);
    other.mBlocks.clear();
    other.mAstral.clear();
    other.mAstralSlots.clear();
    return *this;
}

void GapBuffer::CopyTo(GapBuffer& other) const
{
    if (&other == this)
        return;
    // The target keeps its own id but starts a new version with an empty log, so EditsSince
    // refuses versions from before the copy.
    ++other.mVersion;
    other.mLogBase = other.mVersion;
    other.ResetStorage();
    other.mBlocks.reserve(mBlocks.size());
    for (const Block& b : mBlocks) {
        Block copy;
        copy.Shift = b.Shift;
        copy.Cells = AllocateCells(b.Shift);
        // Cells are copied raw, table codes included, so the tables below have to be copied
        // unchanged too.
        std::memcpy(copy.Cells, b.Cells, size_t(kBlockCells) << b.Shift);
        other.mBlocks.push_back(copy);
    }
    other.mCellCount = mCellCount;
    other.mGapStart = mGapStart;
    other.mGapEnd = mGapEnd;
    other.mNarrow = mNarrow;
    other.mNarrowCount = mNarrowCount;
    other.mNarrowSlots = mNarrowSlots;
    other.mAstral = mAstral;
    other.mAstralSlots = mAstralSlots;
}

// Leaves version and log alone; the callers raise the version themselves.
void GapBuffer::ResetStorage()
{
    FreeBlocks(mBlocks);
    mCellCount = mGapStart = mGapEnd = 0;
    mNarrow.fill(0);
    mNarrowCount = 0;
    mNarrowSlots.fill(0);
    mAstral = {};
    mAstralSlots = {};
}

void GapBuffer::SetGapEnd(qint64 value)
{
    mGapEnd = std::min(value, mCellCount);
}

qint64 GapBuffer::GrowGap() const
{
    const qint64 len = Length();
    return len < kScaledGapThreshold ? kGrowGap : std::max(kGrowGap, len / 256);
}

// An index equal to Length() passes, since text may be inserted at the very end.
void GapBuffer::CheckBounds(qint64 index) const
{
    if (index < 0 || index > Length())
        throw Gearloft::OutOfBoundsException(QStringLiteral("Tried to access the buffer at invalid index.\n"
                                                            "Logic length = %1, index = %2")
                                                 .arg(Length())
                                                 .arg(index));
}

// Moves only the cells between the old and new gap positions; text and version stay the same. With
// the gap at cells 10 to 13 and position 7, cells 7 to 9 go to 11 to 13 and the gap becomes 7 to
// 10.
void GapBuffer::PlaceGap(qint64 position)
{
    if (position == mGapStart || mCellCount == 0)
        return;
    const qint64 gap = GapLength();
    if (position < mGapStart) {
        const qint64 k = mGapStart - position;
        CopyCells(mBlocks, position + gap, mBlocks, position, k);
        mGapStart -= k;
        mGapEnd -= k;
    } else {
        const qint64 k = position - mGapStart;
        CopyCells(mBlocks, mGapStart, mBlocks, mGapEnd, k);
        mGapStart += k;
        mGapEnd += k;
    }
    if (gap >= kBlockCells)
        ReleaseGapBlocks();
}

// Moves the gap in steps of at most limit cells; true means it has arrived or there are no cells.
// A limit below 1 counts as 1, so repeated calls get there.
bool GapBuffer::MoveGapToward(qint64 position, qint64 limit)
{
    position = std::clamp<qint64>(position, 0, Length());
    limit = std::max<qint64>(limit, 1);
    if (position < mGapStart)
        PlaceGap(std::max(position, mGapStart - limit));
    else if (position > mGapStart)
        PlaceGap(std::min(position, mGapStart + limit));
    return mGapStart == position || mCellCount == 0;
}

void GapBuffer::EnsureBufferSize(qint64 needed)
{
    const qint64 gap = GapLength();
    const qint64 grow = GrowGap();
    qint64 newGap;
    if (gap < needed || gap < kMinGap) {
        newGap = std::max(needed, grow);
    } else if (Length() < kScaledGapThreshold) {
        // Small texts give back a gap over 256 at once: 300 free cells with needed 5 become 32.
        if (gap <= grow)
            return;
        newGap = std::max(needed, kMinGap);
    } else if (gap > 4 * grow + kShrinkSlack) {
        // Big texts: give back a gap left far too wide by a large removal,
        // but keep the usual reserve, so a removal followed by typing does
        // not resize twice.
        newGap = std::max(needed, grow);
    } else {
        return;
    }
    qint64 d = newGap - gap;
    if (Length() >= kScaledGapThreshold) {
        // Whole blocks: the blocks behind the gap then move as they are.
        d = d > 0 ? (d + kMask) & ~kMask : -((-d) & ~kMask);
        if (d == 0)
            return;
    }
    const qint64 size = mCellCount;
    const qint64 newSize = size + d;
    const size_t count = size_t((newSize + kMask) >> kBlockBits);
    Blocks fresh(count);
    // Names the old block that becomes each new one unchanged, or -1 where fresh cells are needed.
    // Blocks before the gap keep their number; those behind it shift along when d is a whole
    // number of blocks.
    std::vector<qint64> takeFrom(count, -1);
    const bool aligned = (d & kMask) == 0;
    for (size_t j = 0; j < count; ++j) {
        const qint64 start = qint64(j) << kBlockBits;
        if (start + kBlockCells <= mGapStart)
            takeFrom[j] = qint64(j);
        else if (aligned && start >= mGapEnd + d)
            takeFrom[j] = qint64(j) - (d >> kBlockBits);
        if (takeFrom[j] < 0)
            fresh[j] = Block{AllocateCells(0), 0};
    }
    // The old blocks are only read until both copies are done, so an exception here leaves the
    // text as it was.
    try {
        const qint64 headDone = mGapStart & ~kMask;
        CopyCells(fresh, headDone, mBlocks, headDone, mGapStart - headDone);
        const qint64 tailTo = mGapEnd + d;
        const qint64 tailCount = size - mGapEnd;
        // When aligned, only the cells up to the first block edge are copied, as the blocks after
        // it are handed over whole.
        const qint64 tailCopied = aligned ? std::min(tailCount, ((tailTo + kMask) & ~kMask) - tailTo) : tailCount;
        CopyCells(fresh, tailTo, mBlocks, mGapEnd, tailCopied);
    } catch (...) {
        FreeBlocks(fresh);
        throw;
    }
    for (size_t j = 0; j < count; ++j) {
        if (takeFrom[j] >= 0) {
            fresh[j] = mBlocks[size_t(takeFrom[j])];
            // Ownership has passed to fresh; the null keeps FreeBlocks from releasing these cells,
            // as free ignores a null pointer.
            mBlocks[size_t(takeFrom[j])].Cells = nullptr;
        }
    }
    FreeBlocks(mBlocks);
    mBlocks = std::move(fresh);
    mCellCount = newSize;
    mGapEnd += d;
}

// A count that is negative or reaches past the end is clamped, but a bad index throws before
// anything changes.
void GapBuffer::Replace(qint64 index, qint64 count, TextView text)
{
    const qint64 len = static_cast<qint64>(text.size());
    CheckBounds(index);
    const qint64 removable = std::clamp<qint64>(count, 0, Length() - index);
    PlaceGap(index);
    EnsureBufferSize(len);
    // Cells are removed by letting the gap swallow them. Replacing 2 characters at index 3 by one,
    // the gap starts at 3, its end grows by 2, and after the write it starts at 4.
    SetGapEnd(mGapEnd + removable);
    WriteCells(mGapStart, text.data(), len);
    mGapStart += len;
    if (removable >= kBlockCells)
        ReleaseGapBlocks();
    if (removable > 0 || len > 0)
        Log(index, removable, len);
}

// The edit that leads from version v to v + 1 sits in slot v % kLogSize, so the slot is filled
// before the version goes up.
void GapBuffer::Log(qint64 offset, qint64 removed, qint64 inserted)
{
    mLog[size_t(mVersion % kLogSize)] = Edit{offset, removed, inserted};
    ++mVersion;
}

// False means the edits cannot be replayed: the version lies ahead, before the last log restart,
// or its edits are overwritten. Going from version 7 to 10 gives edits 7, 8 and 9, oldest first;
// the current version gives true and no edits.
bool GapBuffer::EditsSince(quint64 version, std::vector<Edit>& edits) const
{
    edits.clear();
    if (version > mVersion || version < mLogBase || mVersion - version > kLogSize)
        return false;
    for (quint64 v = version; v < mVersion; ++v)
        edits.push_back(mLog[size_t(v % kLogSize)]);
    return true;
}

// A bad index gives false here instead of the exception from Replace. True does not prove that
// text went away, as a count of 0 returns it too.
bool GapBuffer::Remove(qint64 index, qint64 count)
{
    if (index < 0 || index > Length() || Length() == 0)
        return false;
    Replace(index, count, TextView());
    return true;
}

// Leaves the cells unwritten; the caller must fill both sides of the gap. For 100,000 characters
// the gap is 390 cells, from 50,000 up to 50,390.
void GapBuffer::PrepareForText(qint64 length)
{
    ++mVersion;
    mLogBase = mVersion;
    // Free the old text before allocating the new one (peak memory).
    ResetStorage();
    const qint64 gap = length < kScaledGapThreshold ? 0 : std::max(kGrowGap, length / 256);
    Resize(mBlocks, length + gap);
    mCellCount = length + gap;
    mGapStart = length / 2;
    mGapEnd = mGapStart + gap;
}

void GapBuffer::SetText(TextView text)
{
    const qint64 len = static_cast<qint64>(text.size());
    PrepareForText(len);
    WriteCells(0, text.data(), mGapStart);
    WriteCells(mGapEnd, text.data() + mGapStart, len - mGapStart);
}

namespace {
// Calls f(c) for each code point of text; lone surrogates give U+FFFD.
template <typename F> bool ForEachCodePoint(QStringView text, F&& f)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                c = QChar::surrogateToUcs4(static_cast<char16_t>(c), s[i + 1]);
                ++i;
            } else {
                c = U'\uFFFD';
            }
        }
        if (!f(c))
            return false;
    }
    return true;
}

// Collects code points in a small buffer and hands them on in batches.
template <typename Flush> class Batcher {
public:
    explicit Batcher(Flush flush) : mFlush(std::move(flush)) {}
    void Add(char32_t c)
    {
        mBuffer[mCount++] = c;
        if (mCount == mBuffer.size())
            Done();
    }
    // Has to be called once more after the last Add, or the characters still in the buffer are
    // lost.
    void Done()
    {
        if (mCount)
            mFlush(mBuffer.data(), qint64(mCount));
        mCount = 0;
    }

private:
    Flush mFlush;
    std::array<char32_t, 4096> mBuffer;
    size_t mCount = 0;
};
} // namespace

void GapBuffer::SetText(QStringView text)
{
    // The storage is sized from this count, so it has to agree with what ForEachCodePoint delivers
    // below.
    const qint64 len = CodePointCount(text);
    PrepareForText(len);
    qint64 out = 0;
    Batcher batch([&](const char32_t* s, qint64 n) {
        // Text index out.. -> cells, split at the gap.
        const qint64 before = std::clamp<qint64>(mGapStart - out, 0, n);
        // With the gap at 50,000 to 50,390 and 49,152 characters written, a batch of 4096 puts 848
        // before the gap and 3248 from cell 50,390 on.
        WriteCells(out, s, before);
        WriteCells(out + before + GapLength(), s + before, n - before);
        out += n;
    });
    ForEachCodePoint(text, [&](char32_t c) {
        batch.Add(c);
        return true;
    });
    batch.Done();
}

void GapBuffer::SetTextWithCRLineEnds(QStringView text)
{
    SetTextWithLineEnds(text, CR);
}

// CR LF, a lone CR, a lone LF and character 3 each become one lineBreak, so a, CR, LF, b, LF takes
// 4 cells.
void GapBuffer::SetTextWithLineEnds(QStringView text, char32_t lineBreak)
{
    constexpr char32_t ETX = char32_t(3);
    // First pass: the length once each line end is one character.
    qint64 len = 0;
    char32_t previous = 0;
    ForEachCodePoint(text, [&](char32_t c) {
        if (!(c == LF && previous == CR))
            ++len;
        previous = c;
        return true;
    });
    PrepareForText(len);
    qint64 out = 0;
    Batcher batch([&](const char32_t* s, qint64 n) {
        const qint64 before = std::clamp<qint64>(mGapStart - out, 0, n);
        WriteCells(out, s, before);
        WriteCells(out + before + GapLength(), s + before, n - before);
        out += n;
    });
    previous = 0;
    ForEachCodePoint(text, [&](char32_t c) {
        const bool joined = c == LF && previous == CR;
        // Stored before c is replaced, so the pair test sees the original characters and skips the
        // same ones as the first pass; otherwise len would not match.
        previous = c;
        if (joined)
            return true;
        if (c == CR || c == LF || c == ETX)
            c = lineBreak;
        batch.Add(c);
        return true;
    });
    batch.Done();
}

// Takes over the blocks without copying cells. This buffer is emptied first, so the swaps leave
// the other one empty. Both keep their ids and refuse earlier versions in EditsSince.
void GapBuffer::TakeText(GapBuffer& other)
{
    if (&other == this)
        return;
    ++mVersion;
    mLogBase = mVersion;
    ResetStorage();
    std::swap(mBlocks, other.mBlocks);
    std::swap(mCellCount, other.mCellCount);
    std::swap(mGapStart, other.mGapStart);
    std::swap(mGapEnd, other.mGapEnd);
    std::swap(mNarrow, other.mNarrow);
    std::swap(mNarrowCount, other.mNarrowCount);
    std::swap(mNarrowSlots, other.mNarrowSlots);
    std::swap(mAstral, other.mAstral);
    std::swap(mAstralSlots, other.mAstralSlots);
    ++other.mVersion;
    other.mLogBase = other.mVersion;
}

// Decodes the UTF-16 text in step with the cells. A lone surrogate gives false when exact;
// otherwise it matches a cell holding U+FFFD, which is what SetText stores for it.
bool GapBuffer::Equals(QStringView text, bool exact) const
{
    // Each UTF-16 unit gives at most one code point.
    const qint64 n = Length();
    if (text.size() < n)
        return false;
    const char16_t* s = text.utf16();
    const qsizetype units = text.size();
    qsizetype u = 0;
    bool same = true;
    ForEachRun(0, n, [&](auto run, qint64) {
        for (size_t i = 0; same && i < run.size(); ++i) {
            if (u >= units) {
                same = false;
                break;
            }
            char32_t c = s[u++];
            if (QChar::isSurrogate(c)) {
                if (QChar::isHighSurrogate(c) && u < units && QChar::isLowSurrogate(s[u])) {
                    c = QChar::surrogateToUcs4(static_cast<char16_t>(c), s[u++]);
                } else if (exact) {
                    same = false;
                    break;
                } else {
                    c = U'\uFFFD';
                }
            }
            same = run[i] == c;
        }
        return same;
    });
    // Units left over after the last cell mean that the text is longer than the buffer's.
    return same && u == units;
}

void GapBuffer::GetTextInto(qint64 start, qint64 count, Text& out) const
{
    out.clear();
    const qint64 len = Length();
    // An empty request or an empty buffer returns before the bounds check, so a bad start does not
    // throw then.
    if (count <= 0 || len == 0)
        return;
    CheckBounds(start);
    count = std::min(count, len - start);
    if (count <= 0)
        return;
    out.resize(static_cast<size_t>(count));
    char32_t* o = out.data();
    ForEachRun(start, count, [&](auto run, qint64 at) {
        char32_t* to = o + (at - start);
        if constexpr (std::is_same_v<decltype(run), FullRun>) {
            std::memcpy(to, run.Cells, run.size() * sizeof(char32_t));
        } else {
            for (size_t i = 0; i < run.size(); ++i)
                to[i] = run[i];
        }
    });
}

QString GapBuffer::GetQString(qint64 start, qint64 count) const
{
    const qint64 len = Length();
    if (count <= 0 || len == 0)
        return {};
    CheckBounds(start);
    count = std::min(count, len - start);
    if (count <= 0)
        return {};
    QString out(qsizetype(count), Qt::Uninitialized);
    qsizetype at = 0;
    qint64 read = 0;
    ForEachRun(start, count, [&](auto run, qint64) {
        // Fetched anew for each run, because a resize in an earlier run may have moved the data.
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        for (size_t i = 0; i < run.size(); ++i) {
            char32_t c = run[i];
            if (c < 0xD800) {
                o[at++] = char16_t(c);
                continue;
            }
            // WriteCells stores whatever values it is given, so cells can hold surrogates or
            // values above 0x10FFFF, which have no valid UTF-16 form.
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                c = U'\uFFFD';
            if (c < 0x10000) {
                o[at++] = char16_t(c);
                continue;
            }
            // A pair: make room for what is left, one more unit each.
            const qsizetype need = at + 2 + qsizetype(count - read - qint64(i) - 1);
            // With 10 characters to read and a pair first, need is 0 + 2 + 9 = 11. In longer texts
            // the extra sixteenth of count keeps each further pair from forcing a resize.
            if (need > out.size()) {
                out.resize(need + qsizetype(count / 16));
                o = reinterpret_cast<char16_t*>(out.data());
            }
            o[at++] = QChar::highSurrogate(c);
            o[at++] = QChar::lowSurrogate(c);
        }
        read += qint64(run.size());
    });
    out.truncate(at);
    return out;
}

Text GapBuffer::GetText(qint64 start, qint64 count) const
{
    Text out;
    GetTextInto(start, count, out);
    return out;
}

Text GapBuffer::GetCharAt(qint64 index) const
{
    // An index out of range, Length() included, gives an empty text rather than an exception.
    if (index < 0 || index >= Length())
        return {};
    return Text(1, CharAt(index));
}

} // namespace SyntaxArea
