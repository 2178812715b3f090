// Bracket partner search: plain span scans and the chunk-summary index.
#include "editor/core/EditorCoreBrackets.h"
#include <algorithm>

namespace SyntaxArea {

namespace {

// Finds the bracket that pairs with a given one, forwards or backwards, by counting nesting depth
// until the partner turns up at depth 0. The plain scans read character by character; BracketIndex
// gets the same answer from chunks that carry a net count and a lowest prefix per bracket kind,
// stepping over chunks that cannot hold the partner. Summaries are made lazily: a search lays out
// chunks if the text length differs from the recorded one, then validates those it visits. Edits
// must reach Replaced before the next search, since a stale summary would make it skip the wrong
// chunk.
constexpr char32_t kOpening[3] = {U'(', U'[', U'{'};
constexpr char32_t kClosing[3] = {U')', U']', U'}'};

constexpr std::array<bool, 128> kIsBracket = [] {
    std::array<bool, 128> t{};
    for (char c : {'(', ')', '[', ']', '{', '}'})
        t[size_t(c)] = true;
    return t;
}();

// The index 0 to 2 is also the slot in Chunk::pairs and in Validate's counters, so all of them
// must keep the order (), [], {}. A reversed or mixed pair gives -1, which sends the callers to
// the plain scan.
int PairOf(char32_t opening, char32_t closing)
{
    for (int p = 0; p < 3; ++p)
        if (kOpening[p] == opening && kClosing[p] == closing)
            return p;
    return -1;
}

// Reads a run's characters; for ASCII brackets the raw cells suffice (ASCII
// is stored as itself at every width, other characters never equal it).
template <typename Run> char32_t CharOf(const Run& run, size_t k, bool ascii)
{
    return ascii ? char32_t(run.Raw(k)) : run[k];
}

// Counts c into the nesting depth; true when c is the partner at depth 0.
bool MeetsPartner(char32_t c, char32_t bracket, char32_t partner, qint64& depth)
{
    // In "a(b)c)" the inner opening raises depth to 1 and its closing lowers it to 0, so the last
    // one is the partner.
    if (c == bracket) {
        ++depth;
    } else if (c == partner) {
        if (depth == 0)
            return true;
        --depth;
    }
    return false;
}

// Scans [from, to) forwards; the partner's offset at depth 0, or -1 with
// depth carried on.
qint64 ForwardRange(const GapBuffer& text, char32_t bracket, char32_t partner, qint64 from, qint64 to,
                    qint64& depth)
{
    if (from >= to)
        return -1;
    // Both characters must be ASCII, as this one flag decides how cells are read for both
    // comparisons.
    const bool ascii = bracket < 0x80 && partner < 0x80;
    qint64 found = -1;
    text.ForEachRun(from, to - from, [&](auto run, qint64 pos) {
        const size_t n = run.size();
        for (size_t k = 0; k < n; ++k) {
            if (MeetsPartner(CharOf(run, k, ascii), bracket, partner, depth)) {
                found = pos + qint64(k);
                return false;
            }
        }
        return true;
    });
    return found;
}

// Scans [from, to) backwards from to - 1.
qint64 BackwardRange(const GapBuffer& text, char32_t bracket, char32_t partner, qint64 from, qint64 to,
                     qint64& depth)
{
    if (from >= to)
        return -1;
    const bool ascii = bracket < 0x80 && partner < 0x80;
    qint64 found = -1;
    text.ForEachRunBackward(from, to - from, [&](auto run, qint64 pos) {
        // Testing before the decrement visits size - 1 down to 0 without the unsigned index
        // wrapping, and skips an empty run.
        for (size_t k = run.size(); k-- > 0;) {
            if (MeetsPartner(CharOf(run, k, ascii), bracket, partner, depth)) {
                found = pos + qint64(k);
                return false;
            }
        }
        return true;
    });
    return found;
}

} // namespace

qint64 ScanNextBracket(const GapBuffer& text, char32_t bracket, char32_t partner, qint64 offset)
{
    const qint64 total = text.Length();
    if (offset + 1 >= total)
        return -1;
    qint64 depth = 0;
    return ForwardRange(text, bracket, partner, std::max<qint64>(0, offset + 1), total, depth);
}

qint64 ScanPreviousBracket(const GapBuffer& text, char32_t bracket, char32_t partner, qint64 offset)
{
    // The character at offset is not read, and an offset of 0 or less leaves an empty range, hence
    // -1.
    qint64 depth = 0;
    return BackwardRange(text, bracket, partner, 0, std::min(offset, text.Length()), depth);
}

void BracketIndex::Reset()
{
    mChunks.clear();
    // -1 matches no real text length, so the next Layout rebuilds, and Replaced ignores edits
    // until then.
    mLength = -1;
}

void BracketIndex::Build(const GapBuffer& text)
{
    Reset();
    Layout(text);
    for (size_t i = 0; i < mChunks.size(); ++i)
        Validate(text, i);
}

void BracketIndex::Layout(const GapBuffer& text)
{
    const qint64 total = text.Length();
    // Length is the sole test here, so a replacement of equal length is noticed only if Replaced
    // was told of it.
    if (mLength == total)
        return;
    mChunks.clear();
    mChunks.reserve(size_t(total / kChunk + 1));
    for (qint64 s = 0; s < total; s += kChunk)
        mChunks.push_back(Chunk{s, std::min(kChunk, total - s), false, {}});
    mLength = total;
}

size_t BracketIndex::ChunkAt(qint64 offset) const
{
    // Finds the first chunk starting beyond offset and steps back one: with starts 0, 8192 and
    // 16384, offset 8192 gives chunk 1. Offsets past the end give the last chunk.
    auto it = std::upper_bound(mChunks.begin(), mChunks.end(), offset,
                               [](qint64 o, const Chunk& c) { return o < c.start; });
    return it == mChunks.begin() ? 0 : size_t(it - mChunks.begin()) - 1;
}

size_t BracketIndex::Validate(const GapBuffer& text, size_t i)
{
    if (mChunks[i].valid)
        return 1;
    size_t pieces = 1;
    if (mChunks[i].length > 2 * kChunk) {
        // A copy, because the erase below would leave a reference pointing at another chunk.
        const Chunk whole = mChunks[i];
        // Rounds up: 20000 characters become 3 pieces, the last holding 3616.
        pieces = size_t((whole.length + kChunk - 1) / kChunk);
        std::vector<Chunk> parts;
        parts.reserve(pieces);
        for (qint64 s = 0; s < whole.length; s += kChunk)
            parts.push_back(Chunk{whole.start + s, std::min(kChunk, whole.length - s), false, {}});
        mChunks.erase(mChunks.begin() + qint64(i));
        mChunks.insert(mChunks.begin() + qint64(i), parts.begin(), parts.end());
    }
    for (size_t k = i; k < i + pieces; ++k) {
        Chunk& c = mChunks[k];
        qint32 run[3] = {0, 0, 0};
        qint32 low[3] = {0, 0, 0};
        // Raw cells: brackets are ASCII, stored as themselves.
        text.ForEachRun(c.start, c.length, [&](auto part, qint64) {
            for (size_t i = 0; i < part.size(); ++i) {
                const quint32 ch = part.Raw(i);
                // Brackets are rare: one test skips everything else.
                if (ch >= 128 || !kIsBracket[ch])
                    continue;
                switch (ch) {
                case U'(': ++run[0]; break;
                case U'[': ++run[1]; break;
                case U'{': ++run[2]; break;
                // Only a closing bracket can set a new low. For "))((" the count runs -1, -2, -1,
                // 0, giving net 0 and minPrefix -2.
                case U')': low[0] = std::min(low[0], --run[0]); break;
                case U']': low[1] = std::min(low[1], --run[1]); break;
                case U'}': low[2] = std::min(low[2], --run[2]); break;
                default: break;
                }
            }
        });
        for (int p = 0; p < 3; ++p)
            c.pairs[size_t(p)] = Pair{run[p], low[p]};
        c.valid = true;
    }
    return pieces;
}

qint64 BracketIndex::Next(const GapBuffer& text, char32_t bracket, char32_t partner, qint64 offset)
{
    const int p = PairOf(bracket, partner);
    if (p < 0)
        return ScanNextBracket(text, bracket, partner, offset);
    const qint64 total = text.Length();
    if (total <= 0 || offset + 1 >= total)
        return -1; // an empty text has no chunk to start from
    Layout(text);
    const qint64 from = std::max<qint64>(0, offset + 1);
    // Validating first splits a long chunk, so the partial scan stays short.
    Validate(text, ChunkAt(from));
    // Looked up again because the split may have put from into a later piece.
    size_t i = ChunkAt(from);
    qint64 depth = 0;
    const qint64 firstEnd = mChunks[i].start + mChunks[i].length;
    // A summary covers a whole chunk and says nothing about part of one, so the first chunk is
    // read directly.
    qint64 r = ForwardRange(text, bracket, partner, from, firstEnd, depth);
    if (r >= 0)
        return r;
    for (++i; i < mChunks.size(); ++i) {
        Validate(text, i);
        const Chunk& c = mChunks[i];
        const Pair& s = c.pairs[size_t(p)];
        // The running depth only reaches -1 (a match) when the chunk's
        // lowest prefix takes it below zero.
        if (depth + s.minPrefix >= 0) {
            depth += s.net;
            continue;
        }
        return ForwardRange(text, bracket, partner, c.start, c.start + c.length, depth);
    }
    return -1;
}

qint64 BracketIndex::Previous(const GapBuffer& text, char32_t bracket, char32_t partner, qint64 offset)
{
    // Going backwards the partner is the opening bracket, so the arguments swap.
    const int p = PairOf(partner, bracket);
    if (p < 0)
        return ScanPreviousBracket(text, bracket, partner, offset);
    const qint64 to = std::min(offset, text.Length());
    if (to <= 0)
        return -1;
    Layout(text);
    Validate(text, ChunkAt(to - 1));
    size_t i = ChunkAt(to - 1);
    qint64 depth = 0;
    qint64 r = BackwardRange(text, bracket, partner, mChunks[i].start, to, depth);
    if (r >= 0)
        return r;
    while (i-- > 0) {
        // A split turns chunk i into several; adding pieces - 1 moves to the last of them, the one
        // nearest the search start. Chunk 4 split in three continues at 6, then 5 and 4.
        i += Validate(text, i) - 1;
        const Chunk& c = mChunks[i];
        const Pair& s = c.pairs[size_t(p)];
        // Backwards the depth changes by closing minus opening brackets;
        // its lowest value over the chunk's suffixes is minPrefix - net.
        if (depth + s.minPrefix - s.net >= 0) {
            // For a chunk "))" net and minPrefix are both -2: the test gives depth + 0, so it is
            // skipped and depth rises by 2.
            depth -= s.net;
            continue;
        }
        return BackwardRange(text, bracket, partner, c.start, c.start + c.length, depth);
    }
    return -1;
}

void BracketIndex::Replaced(qint64 offset, qint64 removed, qint64 inserted)
{
    if (mLength < 0)
        return;
    if (offset < 0 || offset > mLength || removed < 0 || inserted < 0) {
        Reset();
        return;
    }
    removed = std::min(removed, mLength - offset);
    const qint64 delta = inserted - removed;
    if (delta == 0 && removed == 0)
        return;
    if (mChunks.empty()) {
        if (inserted > 0)
            mChunks.push_back(Chunk{0, inserted, false, {}});
        mLength = inserted;
        return;
    }
    const size_t i = ChunkAt(offset);
    // The last removed character picks j, so a removal ending exactly at a chunk border leaves the
    // next chunk's summary intact.
    const size_t j = removed > 0 ? ChunkAt(offset + removed - 1) : i;
    // Chunks i to j merge into one. With three chunks of 8192, replacing 10000 characters at 100
    // by 5 merges the first two into 16384 - 9995 = 6389, which is also the third's new start.
    qint64 length = delta;
    for (size_t k = i; k <= j; ++k)
        length += mChunks[k].length;
    mChunks[i].length = length;
    mChunks[i].valid = false;
    mChunks.erase(mChunks.begin() + qint64(i) + 1, mChunks.begin() + qint64(j) + 1);
    if (delta != 0)
        for (size_t k = i + 1; k < mChunks.size(); ++k)
            mChunks[k].start += delta;
    // Dropped so that each chunk holds at least one character; this comes after the shift, which
    // still counts from i.
    if (length == 0)
        mChunks.erase(mChunks.begin() + qint64(i));
    mLength += delta;
}

} // namespace SyntaxArea
