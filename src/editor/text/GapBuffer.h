#pragma once
// The editor's whole text: a gap buffer of code points kept in compact cells.
//
// The cells are split into blocks of kBlockCells; each block has a width of
// its own (1, 2 or 4 bytes a cell), the narrowest that holds its characters:
// - 1 byte: ASCII as itself; 0x80..0xFF index a table of up to 128 other
//   characters shared by the whole buffer (the first ones the text used).
// - 2 bytes: BMP characters as themselves; 0xD800..0xDFFF (never stored as
//   characters) index a table of up to 2048 characters outside the BMP (and
//   raw surrogate values).
// - 4 bytes: the code point.
// A character is found by index in constant time, and ASCII is stored as
// itself at every width: code that looks for ASCII only can compare raw cells.
#include "editor/text/TextTypes.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace SyntaxArea {

// Cells of one width, read as characters: run[i] decodes, Raw(i) is the stored
// value (equal to the character for ASCII).
template <typename Cell> struct CellRun {
    const Cell* Cells = nullptr;
    size_t Size = 0;
    const char32_t* Table = nullptr;

    size_t size() const { return Size; }
    Cell Raw(size_t i) const { return Cells[i]; }
    char32_t operator[](size_t i) const
    {
        const Cell c = Cells[i];
        if constexpr (sizeof(Cell) == 1)
            return c < 0x80 ? char32_t(c) : Table[c - 0x80];
        else if constexpr (sizeof(Cell) == 2)
            return char32_t(c - 0xD800u) < 0x800u ? Table[c - 0xD800] : char32_t(c);
        else
            return c;
    }
};
using NarrowRun = CellRun<quint8>;
using WideRun = CellRun<quint16>;
using FullRun = CellRun<char32_t>;

// Gap buffer. Not thread-safe: callers that share it with the highlighter
// hold the line table's LinesLock.
class GapBuffer {
public:
    static constexpr int kBlockBits = 12;
    static constexpr qint64 kBlockCells = qint64(1) << kBlockBits;

    GapBuffer();
    ~GapBuffer();
    GapBuffer(const GapBuffer&) = delete;
    GapBuffer& operator=(const GapBuffer&) = delete;
    // Moving leaves `other` empty.
    GapBuffer(GapBuffer&& other) noexcept;
    GapBuffer& operator=(GapBuffer&& other) noexcept;

    qint64 Length() const { return mCellCount - GapLength(); }
    qint64 GapLength() const { return mGapEnd - mGapStart; }

    // The character at index, or U'\0' past the end (no bounds check needed).
    char32_t CharAt(qint64 index) const
    {
        if (index < 0 || index >= Length())
            return 0;
        const qint64 p = index < mGapStart ? index : index + (mGapEnd - mGapStart);
        const Block& b = mBlocks[size_t(p >> kBlockBits)];
        const size_t o = size_t(p & (kBlockCells - 1));
        switch (b.Shift) {
        case 0: return NarrowRun{b.Cells, 0, mNarrow.data()}[o];
        case 1: return WideRun{reinterpret_cast<const quint16*>(b.Cells), 0, mAstral.data()}[o];
        default: return reinterpret_cast<const char32_t*>(b.Cells)[o];
        }
    }
    // The character at index as a one-character text; empty past the end.
    Text GetCharAt(qint64 index) const;
    // count characters from start, clamped to the end of the text. A count
    // of 0 or less, or an empty buffer, gives the empty text. Throws
    // OutOfBoundsException when start is outside 0..Length.
    Text GetText(qint64 start, qint64 count) const;
    // Copies the characters into `out` (resized), same rules as GetText.
    void GetTextInto(qint64 start, qint64 count, Text& out) const;
    Text GetAllText() const { return GetText(0, Length()); }
    // GetText as UTF-16, straight from the cells (same as ToQString(GetText)).
    QString GetQString(qint64 start, qint64 count) const;
    // Calls f(run, offset) for the characters [start, start + count)
    // (clamped) in order, without copying: run is a NarrowRun, WideRun or
    // FullRun (so f is usually a generic lambda), offset the text index of
    // its first character. Runs end at block edges and at the gap; they are
    // valid until the next change of the buffer. An f that returns bool
    // stops the walk by returning false.
    template <typename F> void ForEachRun(qint64 start, qint64 count, F&& f) const;
    // Same, last run first (each run still reads forwards).
    template <typename F> void ForEachRunBackward(qint64 start, qint64 count, F&& f) const;

    void Insert(qint64 index, TextView text) { Replace(index, 0, text); }
    void Insert(qint64 index, QStringView text) { Replace(index, 0, ToText(text)); }
    // False (and no change) for an index outside 0..Length or an empty text.
    bool Remove(qint64 index, qint64 count);
    // Removes count characters at index (stopping at the end), inserts text.
    // Throws OutOfBoundsException before any change for a bad index.
    void Replace(qint64 index, qint64 count, TextView text);
    void Replace(qint64 index, qint64 count, QStringView text) { Replace(index, count, ToText(text)); }
    void SetText(TextView text);
    void SetText(QStringView text);
    // SetText with the editor's line ends: LF, CR LF and ETX each become one
    // CR. Converts straight into the cells (no code-point copy of the text).
    void SetTextWithCRLineEnds(QStringView text);
    // The same with every line end made `lineBreak` (CR or LF).
    void SetTextWithLineEnds(QStringView text, char32_t lineBreak);
    // Makes `other` hold this text, cell for cell (one copy of the cells,
    // no decoding): a snapshot another thread may read while this one changes.
    void CopyTo(GapBuffer& other) const;
    // True when the buffer holds exactly the code points of `text` (a lone
    // surrogate reads as U+FFFD; with `exact` it never matches, so GetQString
    // gives `text` back). Stops at the first difference.
    bool Equals(QStringView text, bool exact = false) const;
    // Takes the text of `other` (filled elsewhere, e.g. on a worker) without
    // copying it; `other` is left empty. Counts as a SetText.
    void TakeText(GapBuffer& other);

    // One change of the text: `Removed` characters at `Offset` gave way to
    // `Inserted` ones.
    struct Edit {
        qint64 Offset = 0;
        qint64 Removed = 0;
        qint64 Inserted = 0;
    };
    // Unique per buffer in the process (keys caches; never reused).
    quint64 Id() const { return mId; }
    // Counts every change of the text (SetText included).
    quint64 Version() const { return mVersion; }
    // The changes made since `version`, oldest first. False when they are no
    // longer known (too many, or a SetText in between): caches keyed by
    // offsets are then rebuilt.
    bool EditsSince(quint64 version, std::vector<Edit>& edits) const;

    // Moves the gap at most `limit` cells toward `position` (clamped to the
    // text); the text and Version do not change, but runs handed out before
    // are no longer valid. True when the gap starts at `position`.
    bool MoveGapToward(qint64 position, qint64 limit);

    // Internals, exposed for tests and diagnostics.
    qint64 GapStart() const { return mGapStart; }
    qint64 GapEnd() const { return mGapEnd; }
    qint64 StorageSize() const { return mCellCount; }
    // Bytes held by the cells (blocks at their widths).
    qint64 CellBytes() const;
    // Width in bytes of the block holding text index `index` (1, 2 or 4).
    int CellWidthAt(qint64 index) const;

private:
    struct Block {
        quint8* Cells = nullptr; // kBlockCells cells of 1 << Shift bytes
        int Shift = 0;
    };
    using Blocks = std::vector<Block>;

    static void FreeBlocks(Blocks& blocks);
    static quint8* AllocateCells(int shift);
    // Grows `blocks` to hold `cells` cells (new blocks 1 byte wide).
    static void Resize(Blocks& blocks, qint64 cells);

    void CheckBounds(qint64 index) const;
    void EnsureBufferSize(qint64 needed);
    void PlaceGap(qint64 position);
    void SetGapEnd(qint64 value);
    qint64 GrowGap() const;
    void PrepareForText(qint64 length);
    void ResetStorage();

    // Table lookups; -1 when the character is not in the table and it is full.
    int NarrowIndex(char32_t c);
    int AstralIndex(char32_t c);
    int FindNarrow(char32_t c) const;
    int FindAstral(char32_t c) const;
    // Decodes a cell; table indexes never filled give 0 (for stale cells).
    char32_t SafeDecode(const Block& b, size_t o) const;
    // Re-encodes a whole block at a wider width.
    void Widen(Block& b, int shift);
    // Writes n characters from physical cell pos on (within the text side,
    // widening blocks as needed).
    void WriteCells(qint64 pos, const char32_t* src, qint64 n);
    // Copies cells like memmove; `dst` and `src` may be the same blocks.
    void CopyCells(Blocks& dst, qint64 to, const Blocks& src, qint64 from, qint64 n);
    void CopyPiece(Blocks& dst, qint64 to, const Blocks& src, qint64 from, qint64 n, bool backward);
    // Narrowest width that holds the cells (without adding to the tables).
    int NeededShift(const Blocks& src, qint64 from, qint64 n) const;
    template <typename F> bool ForEachPhysicalRun(qint64 from, qint64 n, F&& f) const;
    template <typename F> bool ForEachCellRun(const Blocks& blocks, qint64 from, qint64 n, F&& f) const;
    void ReleaseGapBlocks();

    void Log(qint64 offset, qint64 removed, qint64 inserted);

    static constexpr size_t kLogSize = 64;
    quint64 mId = 0;
    quint64 mVersion = 0;
    quint64 mLogBase = 0; // edits before this version are unknown
    std::array<Edit, kLogSize> mLog{};

    Blocks mBlocks;
    qint64 mCellCount = 0;
    qint64 mGapStart = 0;
    qint64 mGapEnd = 0;

    // Characters behind the escape cells, and their lookup (open addressing,
    // slot = index + 1, 0 = empty).
    std::array<char32_t, 128> mNarrow{};
    int mNarrowCount = 0;
    std::array<quint8, 256> mNarrowSlots{};
    std::vector<char32_t> mAstral;
    std::vector<quint16> mAstralSlots;
};

namespace Detail {
// Calls f(run, at); false when f returned false (stop).
template <typename F, typename Run> bool CallRun(F& f, const Run& run, qint64 at)
{
    if constexpr (std::is_void_v<decltype(f(run, at))>) {
        f(run, at);
        return true;
    } else {
        return bool(f(run, at));
    }
}
} // namespace Detail

template <typename F> bool GapBuffer::ForEachCellRun(const Blocks& blocks, qint64 from, qint64 n, F&& f) const
{
    while (n > 0) {
        const Block& b = blocks[size_t(from >> kBlockBits)];
        const size_t o = size_t(from & (kBlockCells - 1));
        const qint64 m = std::min<qint64>(n, kBlockCells - qint64(o));
        bool more;
        switch (b.Shift) {
        case 0: more = Detail::CallRun(f, NarrowRun{b.Cells + o, size_t(m), mNarrow.data()}, from); break;
        case 1:
            more = Detail::CallRun(f, WideRun{reinterpret_cast<const quint16*>(b.Cells) + o, size_t(m), mAstral.data()},
                                   from);
            break;
        default:
            more = Detail::CallRun(f, FullRun{reinterpret_cast<const char32_t*>(b.Cells) + o, size_t(m), nullptr}, from);
            break;
        }
        if (!more)
            return false;
        from += m;
        n -= m;
    }
    return true;
}

template <typename F> bool GapBuffer::ForEachPhysicalRun(qint64 from, qint64 n, F&& f) const
{
    // Physical cells [from, from + n) lie on one side of the gap.
    return ForEachCellRun(mBlocks, from, n, std::forward<F>(f));
}

template <typename F> void GapBuffer::ForEachRun(qint64 start, qint64 count, F&& f) const
{
    const qint64 len = Length();
    start = std::clamp<qint64>(start, 0, len);
    count = std::clamp<qint64>(count, 0, len - start);
    const qint64 end = start + count;
    const qint64 gap = GapLength();
    if (start < mGapStart) {
        const qint64 n = std::min(end, mGapStart) - start;
        if (!ForEachPhysicalRun(start, n, [&](auto run, qint64 p) { return Detail::CallRun(f, run, p); }))
            return;
    }
    if (end > mGapStart) {
        const qint64 s = std::max(start, mGapStart);
        ForEachPhysicalRun(s + gap, end - s, [&](auto run, qint64 p) { return Detail::CallRun(f, run, p - gap); });
    }
}

template <typename F> void GapBuffer::ForEachRunBackward(qint64 start, qint64 count, F&& f) const
{
    const qint64 len = Length();
    start = std::clamp<qint64>(start, 0, len);
    count = std::clamp<qint64>(count, 0, len - start);
    qint64 end = start + count;
    const qint64 gap = GapLength();
    while (end > start) {
        // The run that ends at `end`.
        const qint64 last = end - 1;
        const qint64 p = last < mGapStart ? last : last + gap;
        const qint64 runStart = (p >> kBlockBits) << kBlockBits; // physical
        qint64 lo = last < mGapStart ? runStart : std::max(runStart, mGapEnd) - gap;
        lo = std::max(lo, start);
        if (last >= mGapStart)
            lo = std::max(lo, mGapStart);
        const qint64 from = lo < mGapStart ? lo : lo + gap;
        if (!ForEachPhysicalRun(from, end - lo, [&](auto run, qint64) { return Detail::CallRun(f, run, lo); }))
            return;
        end = lo;
    }
}

} // namespace SyntaxArea
