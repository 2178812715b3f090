/*
 * Keeps a text as a list of slices into shared strings, with the running end offset of each slice
 * beside it. Lookups search those offsets to find a slice, and reads then walk on from there.
 * Edits change the slice list first; Merge then joins small neighbours and ends in Recount, which
 * brings the offsets and the total size back in step with the list. Until that has run, offsets
 * from the edited place on are stale.
 */
#include "tools/text/ui/TextChunks.h"

#include "common/Memory.h"

#include <algorithm>

TextChunks::TextChunks(const QString& whole)
{
    Append(whole);
}

// Takes the first piece whose end lies beyond i. With ends 3 and 7, offset 3 is in the second
// piece, and 7, the end of the text, falls back to the last. The list must not be empty, or the
// fallback index wraps around.
size_t TextChunks::Find(qsizetype i) const
{
    const auto it = std::upper_bound(mEnds.begin(), mEnds.end(), i);
    return it == mEnds.end() ? mPieces.size() - 1 : size_t(it - mEnds.begin());
}

QChar TextChunks::at(qsizetype i) const
{
    const size_t k = Find(i);
    const Piece& p = mPieces[k];
    return p.buffer.at(p.from + i - Start(k));
}

void TextChunks::Append(const QString& buffer, qsizetype from, qsizetype length)
{
    if (length <= 0)
        return;
    mPieces.push_back({buffer, from, length});
    mSize += length;
    mEnds.push_back(mSize);
    // Earlier neighbours were settled by earlier calls, so the new pair alone is looked at.
    if (mPieces.size() > 1)
        Merge(mPieces.size() - 2, mPieces.size() - 1);
}

void TextChunks::Append(const TextChunks& more)
{
    for (const Piece& p : more.mPieces)
        Append(p.buffer, p.from, p.length);
}

// Starts from the end of the piece before `from`, so the offsets of the pieces ahead of it must
// still be right.
void TextChunks::Recount(size_t from)
{
    mEnds.resize(mPieces.size());
    qsizetype end = Start(std::min(from, mPieces.size()));
    for (size_t k = from; k < mPieces.size(); ++k) {
        end += mPieces[k].length;
        mEnds[k] = end;
    }
    mSize = mPieces.empty() ? 0 : mEnds.back();
}

void TextChunks::Merge(size_t first, size_t last)
{
    // Neighbours that are small together become one string of their own.
    size_t k = first;
    // After a join k stays, so the joined piece is tried against its next neighbour. Lengths 1000,
    // 2000 and 3000 become 3000 and 3000, which together exceed 4096 and stay apart.
    while (k < last && k + 1 < mPieces.size()) {
        Piece& a = mPieces[k];
        const Piece& b = mPieces[k + 1];
        if (a.length + b.length > MergeUnits) {
            ++k;
            continue;
        }
        QString joined;
        joined.reserve(a.length + b.length);
        joined.append(a.View());
        joined.append(b.View());
        a = {joined, 0, joined.size()};
        mPieces.erase(mPieces.begin() + qsizetype(k) + 1);
        --last;
    }
    Recount(first);
}

void TextChunks::Replace(qsizetype from, qsizetype length, QStringView put)
{
    if (mPieces.empty()) {
        if (!put.isEmpty())
            Append(put.toString());
        return;
    }
    const qsizetype to = from + length;
    // The pieces the edit touches; text put in at the end of a piece goes
    // with that piece.
    const size_t i = length == 0 ? (from == 0 ? 0 : Find(from - 1)) : Find(from);
    // The piece of the last unit removed; Find(to) would draw in the next piece when the edit
    // stops at a border.
    const size_t j = length == 0 ? i : Find(to - 1);
    const Piece& first = mPieces[i];
    const Piece& last = mPieces[j];
    // Both rests are copied out with their buffers, since the erase below destroys the pieces they
    // come from.
    const Piece left{first.buffer, first.from, from - Start(i)};
    const Piece right{last.buffer, last.from + (to - Start(j)), mEnds[j] - to};
    // What is put in, as a string of its own, with the rests beside it
    // when they are small; large rests stay shared.
    QString own;
    const bool withLeft = left.length <= MergeUnits;
    const bool withRight = right.length <= MergeUnits;
    own.reserve((withLeft ? left.length : 0) + put.size() + (withRight ? right.length : 0));
    if (withLeft)
        own.append(left.View());
    own.append(put);
    if (withRight)
        own.append(right.View());
    std::vector<Piece> pieces;
    if (!withLeft)
        pieces.push_back(left);
    // A piece of length zero is never stored, so removing the whole text leaves an empty list.
    if (!own.isEmpty())
        pieces.push_back({own, 0, own.size()});
    if (!withRight)
        pieces.push_back(right);
    mPieces.erase(mPieces.begin() + qsizetype(i), mPieces.begin() + qsizetype(j) + 1);
    mPieces.insert(mPieces.begin() + qsizetype(i), pieces.begin(), pieces.end());
    // The range reaches one piece to either side, because the new pieces may be small enough to
    // join their neighbours.
    const size_t lo = i > 0 ? i - 1 : 0;
    Merge(lo, std::min(mPieces.size(), i + pieces.size() + 1) - (mPieces.empty() ? 0 : 1));
}

bool TextChunks::Equals(qsizetype from, QStringView s) const
{
    if (from < 0 || from + s.size() > mSize)
        return false;
    // Answered before Find, which needs at least one piece.
    if (s.isEmpty())
        return true;
    qsizetype at = 0;
    for (size_t k = Find(from); at < s.size(); ++k) {
        const qsizetype start = std::max<qsizetype>(0, from + at - Start(k));
        const qsizetype take = std::min(mPieces[k].length - start, s.size() - at);
        if (mPieces[k].View().mid(start, take) != s.mid(at, take))
            return false;
        at += take;
    }
    return true;
}

void TextChunks::AppendTo(QString& out, qsizetype from, qsizetype to) const
{
    from = std::max<qsizetype>(0, from);
    to = std::min(to, mSize);
    if (to <= from)
        return;
    // A large text made flat: its pages are all new.
    Gearloft::ReserveWithHugePages(out, out.size() + (to - from));
    for (size_t k = Find(from); k < mPieces.size() && Start(k) < to; ++k) {
        const qsizetype start = std::max<qsizetype>(0, from - Start(k));
        const qsizetype stop = std::min(mPieces[k].length, to - Start(k));
        out.append(mPieces[k].View().mid(start, stop - start));
    }
}

QString TextChunks::Mid(qsizetype from, qsizetype to) const
{
    QString out;
    AppendTo(out, from, to);
    return out;
}

TextChunks TextChunks::Sub(qsizetype from, qsizetype to) const
{
    TextChunks out;
    from = std::max<qsizetype>(0, from);
    to = std::min(to, mSize);
    if (to <= from)
        return out;
    for (size_t k = Find(from); k < mPieces.size() && Start(k) < to; ++k) {
        const qsizetype start = std::max<qsizetype>(0, from - Start(k));
        const qsizetype stop = std::min(mPieces[k].length, to - Start(k));
        // Append merges as it goes, so small cut ends are copied together while large pieces stay
        // shared.
        out.Append(mPieces[k].buffer, mPieces[k].from + start, stop - start);
    }
    return out;
}

QString TextChunks::Flat() const
{
    // A piece that covers just part of its buffer cannot be handed out this way and is copied by
    // Mid.
    if (mPieces.size() == 1 && mPieces[0].from == 0 && mPieces[0].length == mPieces[0].buffer.size())
        return mPieces[0].buffer;
    return Mid(0, mSize);
}

void ExactText::Append(const ExactText& more)
{
    plain.Append(more.plain);
}

QString ExactText::Flat() const
{
    return plain.Flat();
}
