#include "editor/text/GapBuffer.h"
#include <atomic>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace SyntaxArea {

namespace {
constexpr qint64 kMinGap = 32;
constexpr qint64 kGrowGap = 256;
// Above this size the reserved gap grows with the text, so a resize (which
// copies the whole text) happens at most once per Length/256 typed chars.
constexpr qint64 kScaledGapThreshold = 65536;
// A gap is only shrunk when it wastes more than this many cells beyond the
// usual reserve (a resize copies the whole text).
constexpr qint64 kShrinkSlack = 65536;
} // namespace

// ---- StorageMemoryBlock

void StorageMemoryBlock::Free::operator()(char32_t* p) const
{
    std::free(p);
}

char32_t* StorageMemoryBlock::Allocate(qint64 cells)
{
    const size_t bytes = static_cast<size_t>(cells) * sizeof(char32_t);
    constexpr size_t kHuge = size_t(2) << 20;
    void* p = nullptr;
    if (bytes >= 4 * kHuge) {
        // Big texts: 2 MB aligned and marked for huge pages, which cuts the
        // page faults of loading a large file by a factor of 512.
        p = std::aligned_alloc(kHuge, (bytes + kHuge - 1) / kHuge * kHuge);
#ifdef MADV_HUGEPAGE
        if (p)
            madvise(p, bytes, MADV_HUGEPAGE);
#endif
    } else {
        p = std::malloc(bytes);
    }
    if (!p)
        throw std::bad_alloc();
    return static_cast<char32_t*>(p);
}

StorageMemoryBlock::StorageMemoryBlock(qint64 size)
{
    if (size > 0) {
        mCells.reset(Allocate(size));
        mSize = size;
    }
}

void StorageMemoryBlock::SetSize(qint64 cells)
{
    cells = std::max<qint64>(cells, 0);
    if (cells == mSize)
        return;
    std::unique_ptr<char32_t[], Free> fresh;
    if (cells > 0) {
        fresh.reset(Allocate(cells));
        const qint64 keep = std::min(cells, mSize);
        if (keep > 0)
            std::memcpy(fresh.get(), mCells.get(), static_cast<size_t>(keep) * sizeof(char32_t));
    }
    mCells = std::move(fresh);
    mSize = cells;
}

Text StorageMemoryBlock::StringValue(qint64 index, qint64 count) const
{
    if (count <= 0 || index < 0 || index >= mSize)
        return {};
    const qint64 n = std::min(count, mSize - index);
    return Text(mCells.get() + index, static_cast<size_t>(n));
}

void StorageMemoryBlock::SetStringValue(qint64 index, qint64 count, TextView text)
{
    if (count <= 0)
        return;
    if (static_cast<qint64>(text.size()) != count)
        throw Gearloft::UnsupportedFormatException(
            QStringLiteral("The text does not have exactly %1 characters.").arg(count));
    if (index < 0 || index + count > mSize)
        throw Gearloft::OutOfBoundsException(QStringLiteral("Tried to write past the end of the storage."));
    std::memcpy(mCells.get() + index, text.data(), static_cast<size_t>(count) * sizeof(char32_t));
}

void StorageMemoryBlock::Copy(const IBufferStorage& source, qint64 sourceIndex, qint64 targetIndex, qint64 count)
{
    if (source.Size() == 0 || count <= 0 || sourceIndex < 0 || targetIndex < 0)
        return;
    qint64 n = std::min(count, source.Size() - sourceIndex);
    n = std::min(n, mSize - targetIndex);
    if (n <= 0)
        return;
    std::memmove(mCells.get() + targetIndex, source.Data() + sourceIndex, static_cast<size_t>(n) * sizeof(char32_t));
}

// ---- GapBuffer

GapBuffer::GapBuffer()
{
    static std::atomic<quint64> lastId{0};
    mId = ++lastId;
    SetStorage(GetBufferStorage(0));
}

void GapBuffer::SetStorage(std::unique_ptr<IBufferStorage> storage)
{
    mBuffer = std::move(storage);
    mCells = mBuffer->Data();
    mCellCount = mBuffer->Size();
}

std::unique_ptr<IBufferStorage> GapBuffer::GetBufferStorage(qint64 size)
{
    return std::make_unique<StorageMemoryBlock>(size);
}

void GapBuffer::SetGapEnd(qint64 value)
{
    mGapEnd = std::min(value, mBuffer->Size());
}

qint64 GapBuffer::GrowGap() const
{
    const qint64 len = Length();
    return len < kScaledGapThreshold ? kGrowGap : std::max(kGrowGap, len / 256);
}

void GapBuffer::CheckBounds(qint64 index) const
{
    if (index < 0 || index > Length())
        throw Gearloft::OutOfBoundsException(QStringLiteral("Tried to access the buffer at invalid index.\n"
                                                            "Logic length = %1, index = %2")
                                                 .arg(Length())
                                                 .arg(index));
}

void GapBuffer::PlaceGap(qint64 position)
{
    if (position == mGapStart || mBuffer->Size() == 0)
        return;
    char32_t* d = mBuffer->Data();
    const qint64 gap = GapLength();
    if (position < mGapStart) {
        const qint64 k = mGapStart - position;
        if (gap > 0)
            std::memmove(d + position + gap, d + position, static_cast<size_t>(k) * sizeof(char32_t));
        mGapStart -= k;
        mGapEnd -= k;
    } else {
        const qint64 k = position - mGapStart;
        if (gap > 0)
            std::memmove(d + mGapStart, d + mGapEnd, static_cast<size_t>(k) * sizeof(char32_t));
        mGapStart += k;
        mGapEnd += k;
    }
}

bool GapBuffer::MoveGapToward(qint64 position, qint64 limit)
{
    position = std::clamp<qint64>(position, 0, Length());
    limit = std::max<qint64>(limit, 1);
    if (position < mGapStart)
        PlaceGap(std::max(position, mGapStart - limit));
    else if (position > mGapStart)
        PlaceGap(std::min(position, mGapStart + limit));
    return mGapStart == position || mBuffer->Size() == 0;
}

void GapBuffer::EnsureBufferSize(qint64 needed)
{
    const qint64 gap = GapLength();
    const qint64 grow = GrowGap();
    qint64 newGap;
    if (gap < needed || gap < kMinGap) {
        newGap = std::max(needed, grow);
    } else if (Length() < kScaledGapThreshold) {
        if (gap <= grow)
            return;
        newGap = std::max(needed, kMinGap);
    } else if (gap > 4 * grow + kShrinkSlack) {
        // Big texts: give back a gap left far too wide by a large removal,
        // but keep the usual reserve, so a removal followed by typing does
        // not copy the whole text twice.
        newGap = std::max(needed, grow);
    } else {
        return;
    }
    const qint64 d = newGap - gap;
    const qint64 size = mBuffer->Size();
    auto fresh = GetBufferStorage(size + d);
    fresh->Copy(*mBuffer, 0, 0, mGapStart);
    fresh->Copy(*mBuffer, mGapEnd, mGapEnd + d, size - mGapEnd);
    SetStorage(std::move(fresh));
    mGapEnd += d;
}

void GapBuffer::Replace(qint64 index, qint64 count, TextView text)
{
    const qint64 len = static_cast<qint64>(text.size());
    CheckBounds(index);
    const qint64 removable = std::clamp<qint64>(count, 0, Length() - index);
    PlaceGap(index);
    EnsureBufferSize(len);
    SetGapEnd(mGapEnd + removable);
    if (len > 0)
        std::memcpy(mBuffer->Data() + mGapStart, text.data(), static_cast<size_t>(len) * sizeof(char32_t));
    mGapStart += len;
    if (removable > 0 || len > 0)
        Log(index, removable, len);
}

void GapBuffer::Log(qint64 offset, qint64 removed, qint64 inserted)
{
    mLog[size_t(mVersion % kLogSize)] = Edit{offset, removed, inserted};
    ++mVersion;
}

bool GapBuffer::EditsSince(quint64 version, std::vector<Edit>& edits) const
{
    edits.clear();
    if (version > mVersion || version < mLogBase || mVersion - version > kLogSize)
        return false;
    for (quint64 v = version; v < mVersion; ++v)
        edits.push_back(mLog[size_t(v % kLogSize)]);
    return true;
}

bool GapBuffer::Remove(qint64 index, qint64 count)
{
    if (index < 0 || index > Length() || Length() == 0)
        return false;
    Replace(index, count, TextView());
    return true;
}

char32_t* GapBuffer::PrepareForText(qint64 length)
{
    ++mVersion;
    mLogBase = mVersion;
    // Free the old text before allocating the new one (peak memory).
    SetStorage(GetBufferStorage(0));
    mGapStart = mGapEnd = 0;
    const qint64 gap = length < kScaledGapThreshold ? 0 : std::max(kGrowGap, length / 256);
    SetStorage(GetBufferStorage(length + gap));
    mGapStart = length / 2;
    mGapEnd = mGapStart + gap;
    return mBuffer->Data();
}

void GapBuffer::SetText(TextView text)
{
    const qint64 len = static_cast<qint64>(text.size());
    char32_t* d = PrepareForText(len);
    if (len == 0)
        return;
    std::memcpy(d, text.data(), static_cast<size_t>(mGapStart) * sizeof(char32_t));
    std::memcpy(d + mGapEnd, text.data() + mGapStart, static_cast<size_t>(len - mGapStart) * sizeof(char32_t));
}

void GapBuffer::SetText(QStringView text)
{
    const qint64 len = CodePointCount(text);
    char32_t* d = PrepareForText(len);
    if (len == 0)
        return;
    const qint64 half = mGapStart;
    const qint64 gap = GapLength();
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    if (len == n) {
        // No surrogate pairs: widen each unit (a lone surrogate becomes U+FFFD).
        auto widen = [](const char16_t* from, char32_t* to, qint64 count) {
            for (qint64 i = 0; i < count; ++i) {
                const char32_t c = from[i];
                to[i] = (c & 0xF800) == 0xD800 ? U'\uFFFD' : c;
            }
        };
        widen(s, d, half);
        widen(s + half, d + half + gap, len - half);
        return;
    }
    qint64 out = 0;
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
        d[out < half ? out : out + gap] = c;
        ++out;
    }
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
} // namespace

void GapBuffer::SetTextWithCRLineEnds(QStringView text)
{
    constexpr char32_t CR = U'\r', LF = U'\n', ETX = char32_t(3);
    // First pass: the length once each line end is one CR.
    qint64 len = 0;
    char32_t previous = 0;
    ForEachCodePoint(text, [&](char32_t c) {
        if (!(c == LF && previous == CR))
            ++len;
        previous = c;
        return true;
    });
    char32_t* d = PrepareForText(len);
    if (len == 0)
        return;
    const qint64 half = mGapStart;
    const qint64 gap = GapLength();
    qint64 out = 0;
    previous = 0;
    ForEachCodePoint(text, [&](char32_t c) {
        const bool joined = c == LF && previous == CR;
        previous = c;
        if (joined)
            return true;
        if (c == LF || c == ETX)
            c = CR;
        d[out < half ? out : out + gap] = c;
        ++out;
        return true;
    });
}

void GapBuffer::TakeText(GapBuffer& other)
{
    if (&other == this)
        return;
    ++mVersion;
    mLogBase = mVersion;
    SetStorage(std::move(other.mBuffer));
    mGapStart = other.mGapStart;
    mGapEnd = other.mGapEnd;
    ++other.mVersion;
    other.mLogBase = other.mVersion;
    other.SetStorage(GetBufferStorage(0));
    other.mGapStart = other.mGapEnd = 0;
}

bool GapBuffer::Equals(QStringView text) const
{
    // Each UTF-16 unit gives at most one code point.
    if (text.size() < Length())
        return false;
    qint64 i = 0;
    const qint64 n = Length();
    const bool same = ForEachCodePoint(text, [&](char32_t c) {
        if (i >= n || CharAt(i) != c)
            return false;
        ++i;
        return true;
    });
    return same && i == n;
}

void GapBuffer::GetTextInto(qint64 start, qint64 count, Text& out) const
{
    out.clear();
    const qint64 len = Length();
    if (count <= 0 || len == 0)
        return;
    CheckBounds(start);
    count = std::min(count, len - start);
    if (count <= 0)
        return;
    out.resize(static_cast<size_t>(count));
    const char32_t* d = mBuffer->Data();
    char32_t* o = out.data();
    const qint64 end = start + count;
    if (end <= mGapStart) {
        std::memcpy(o, d + start, static_cast<size_t>(count) * sizeof(char32_t));
    } else if (start >= mGapStart) {
        std::memcpy(o, d + start + GapLength(), static_cast<size_t>(count) * sizeof(char32_t));
    } else {
        const qint64 first = mGapStart - start;
        std::memcpy(o, d + start, static_cast<size_t>(first) * sizeof(char32_t));
        std::memcpy(o + first, d + mGapEnd, static_cast<size_t>(count - first) * sizeof(char32_t));
    }
}

void GapBuffer::GetSpans(qint64 start, qint64 count, TextView& first, TextView& second) const
{
    first = second = TextView();
    const qint64 len = Length();
    start = std::clamp<qint64>(start, 0, len);
    count = std::clamp<qint64>(count, 0, len - start);
    if (count == 0)
        return;
    const char32_t* d = mBuffer->Data();
    const qint64 end = start + count;
    if (end <= mGapStart) {
        first = TextView(d + start, static_cast<size_t>(count));
    } else if (start >= mGapStart) {
        first = TextView(d + start + GapLength(), static_cast<size_t>(count));
    } else {
        first = TextView(d + start, static_cast<size_t>(mGapStart - start));
        second = TextView(d + mGapEnd, static_cast<size_t>(end - mGapStart));
    }
}

Text GapBuffer::GetText(qint64 start, qint64 count) const
{
    Text out;
    GetTextInto(start, count, out);
    return out;
}

Text GapBuffer::GetCharAt(qint64 index) const
{
    if (index < 0 || index >= Length())
        return {};
    return Text(1, CharAt(index));
}

} // namespace SyntaxArea
