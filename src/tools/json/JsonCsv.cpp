/*
 * Converts JSON to CSV and CSV to JSON on UTF-8 bytes, with QString wrappers around the byte
 * versions. Toward CSV, the parsed tree is walked item by item into sparse cells grouped by row,
 * and the columns take the order in which their paths are first met. Toward JSON, the text is
 * split into rows of slices, the header names are made unique, and the rows are written out. Both
 * directions run the same writing template twice, first into a counter that enforces the size
 * limit, then into a buffer reserved to that size. Slices own nothing, so the input bytes and the
 * arenas must outlive them.
 */
#include "tools/json/JsonCsv.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "tools/json/JSONParser.h"
#include "tools/json/JsonAccess.h"
#include "tools/json/JsonByteWriter.h"
#include "tools/json/JsonUtf8.h"

#include <QHashFunctions>

#include <algorithm>
#include <functional>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

using JsonDetail::MemberData;
using JsonDetail::NodeData;
using Writer = JsonDetail::ByteWriter;
using Counter = JsonDetail::ByteCounter;

namespace {

// A borrowed run of bytes, not null-terminated. An empty one may have a null pointer, so code that
// reads p has to check n first.
struct Slice {
    const char* p = nullptr;
    qint64 n = 0;
};

// Bytes kept for a whole conversion (decoded strings, cells, names), packed
// into large blocks: a QByteArray per small piece costs its header and
// allocation many times over, and one written through a ByteWriter keeps
// 4 KB. Written like a ByteWriter; Take() ends a piece and gives its bytes,
// which stay put until the arena goes away.
class Arena {
public:
    // Slices point into the blocks, so a copied arena would leave them tied to the original's
    // lifetime; copying is ruled out.
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // Room may move the open piece into another block and reset mUsed, so mUsed is raised only
    // after it returns.
    void Put(char c) { *Room(1) = c; ++mUsed; }
    void Put(const char* p, qsizetype n)
    {
        if (n <= 0)
            return;
        // p may point at a piece this arena has already ended: its block has mStart above 0 and is
        // therefore not released by Room. ToJSONUtf8 relies on this when it builds suffixed names.
        std::memcpy(Room(n), p, size_t(n));
        mUsed += n;
    }
    void Put(QByteArrayView v) { Put(v.data(), v.size()); }
    void PutCodePoint(char32_t cp)
    {
        // Encoded in a local buffer first, so that Put asks for the exact number of bytes. U+00E9,
        // for example, gives C3 A9.
        char b[4];
        qsizetype n = 1;
        if (cp < 0x80) {
            b[0] = char(cp);
        } else if (cp < 0x800) {
            b[0] = char(0xC0 | (cp >> 6));
            b[1] = char(0x80 | (cp & 0x3F));
            n = 2;
        } else if (cp < 0x10000) {
            b[0] = char(0xE0 | (cp >> 12));
            b[1] = char(0x80 | ((cp >> 6) & 0x3F));
            b[2] = char(0x80 | (cp & 0x3F));
            n = 3;
        } else {
            b[0] = char(0xF0 | (cp >> 18));
            b[1] = char(0x80 | ((cp >> 12) & 0x3F));
            b[2] = char(0x80 | ((cp >> 6) & 0x3F));
            b[3] = char(0x80 | (cp & 0x3F));
            n = 4;
        }
        Put(b, n);
    }
    // The piece written since the last Take (or Drop), still open.
    Slice Open() const { return mUsed > mStart ? Slice{mBlock + mStart, mUsed - mStart} : Slice{}; }
    // The same, ended: its bytes stay put.
    Slice Take()
    {
        const Slice s = Open();
        // The next piece begins right behind this one in the same block. Nothing is copied, and
        // later writes land after the bytes just handed out.
        mStart = mUsed;
        return s;
    }
    // Gives up the open piece; the next one overwrites its bytes, so a slice obtained from Open
    // must not be used after this.
    void Drop() { mUsed = mStart; }
    Slice Keep(const char* p, qint64 n)
    {
        Put(p, n);
        return Take();
    }

private:
    static constexpr qsizetype BlockSize = 64 * 1024;

    char* Room(qsizetype n)
    {
        // On the first call mCapacity is 0, so any request for a byte or more goes on to allocate
        // a block.
        if (mUsed + n <= mCapacity)
            return mBlock + mUsed;
        // A new block; the piece written so far moves along, with room to
        // grow (a large piece put whole gets its size). A piece that had its
        // block to itself gives that block back.
        const qsizetype piece = mUsed - mStart;
        // Doubling keeps repeated small writes to one long piece cheap. With 40000 bytes open and
        // 30000 more to come, the new block holds 140000 bytes; a fresh piece of 70000 bytes gets
        // exactly 70000.
        const qsizetype capacity = std::max<qsizetype>(BlockSize, piece ? (piece + n) * 2 : n);
        std::unique_ptr<char[]> block(new char[size_t(capacity)]);
        if (piece)
            std::memcpy(block.get(), mBlock + mStart, size_t(piece));
        // Must come after the copy above, which still reads the old block. mStart is 0 only when
        // no ended piece with bytes lies in that block, so no slice handed out by Take loses its
        // bytes.
        if (mStart == 0 && !mBlocks.empty())
            mBlocks.pop_back();
        mBlock = block.get();
        mBlocks.push_back(std::move(block));
        mCapacity = capacity;
        mStart = 0;
        mUsed = piece;
        return mBlock + mUsed;
    }

    std::vector<std::unique_ptr<char[]>> mBlocks;
    char* mBlock = nullptr;
    qsizetype mCapacity = 0;
    qsizetype mStart = 0; // where the piece being written begins
    qsizetype mUsed = 0;
};

// Byte strings numbered in the order they were added, found by their bytes.
// The bytes stay where the caller keeps them (the input or an Arena): a
// name costs its slice and a slot or two, not a QByteArray and a hash node.
class NameIndex {
public:
    qint64 Size() const { return qint64(mNames.size()); }
    const Slice& At(qint64 i) const { return mNames[size_t(i)]; }
    // The number of the name, or -1.
    qint64 Find(const char* p, qint64 n) const
    {
        // Without slots the mask below would wrap around to the largest size_t, so an empty index
        // answers here.
        if (mSlots.empty())
            return -1;
        // The slot count is a power of two (16, 32, 64 and so on), which lets a mask stand in for
        // the remainder.
        const size_t mask = mSlots.size() - 1;
        // Linear probing: it steps to the next slot and wraps at the end until it meets the name
        // or a free slot. It terminates because Add keeps at least half of the slots free.
        for (size_t k = Hash(p, n) & mask;; k = (k + 1) & mask) {
            const quint32 slot = mSlots[k];
            if (slot == 0)
                return -1;
            const Slice& s = mNames[slot - 1];
            // Length is compared first, and memcmp is skipped for empty names, whose pointer may
            // be null.
            if (s.n == n && (n == 0 || std::memcmp(s.p, p, size_t(n)) == 0))
                return qint64(slot - 1);
        }
    }
    // Adds a name that Find does not know; returns its number.
    qint64 Add(Slice name)
    {
        // Slots hold name numbers plus one as quint32. Stopping at half that range also keeps the
        // numbers within the qint32 that TableBuilder uses for columns.
        if (mNames.size() >= std::numeric_limits<quint32>::max() / 2)
            throw Gearloft::InvalidArgumentException(QStringLiteral("There are too many columns."));
        // Keeps the table at most half full. With 16 slots, 8 names fit; the ninth gives 18 > 16
        // and doubles the table to 32.
        if ((mNames.size() + 1) * 2 > mSlots.size())
            Grow();
        // The name has to be stored before Place, which looks it up through its slot number to
        // hash it.
        mNames.push_back(name);
        Place(quint32(mNames.size()));
        return qint64(mNames.size()) - 1;
    }

private:
    // Seeded per process, so that a crafted header cannot line its names up;
    // the mix spreads names that differ in a digit or two over all slots.
    static size_t Hash(const char* p, qint64 n)
    {
        quint64 h = std::hash<std::string_view>{}(std::string_view(p ? p : "", size_t(n)));
        h ^= quint64(QHashSeed::globalSeed());
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return size_t(h);
    }
    void Place(quint32 slot)
    {
        const Slice& s = mNames[slot - 1];
        const size_t mask = mSlots.size() - 1;
        size_t k = Hash(s.p, s.n) & mask;
        // Takes the first free slot without comparing names, so adding a name twice would give it
        // two numbers. Callers run Find first.
        while (mSlots[k] != 0)
            k = (k + 1) & mask;
        mSlots[k] = slot;
    }
    void Grow()
    {
        // The old slots are dropped and all names placed again, because a name's position depends
        // on the mask. Name numbers do not change, so columns recorded elsewhere stay valid.
        mSlots.assign(std::max<size_t>(16, mSlots.size() * 2), 0);
        for (size_t i = 0; i < mNames.size(); ++i)
            Place(quint32(i + 1));
    }

    std::vector<Slice> mNames;
    std::vector<quint32> mSlots; // name number + 1; 0 is free
};

// Tests bytes without regard to the locale. Bytes of multi-byte UTF-8 characters never match, so
// trimming cannot cut a character in two.
inline bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Only moves the ends of the slice inward; the bytes are untouched and still belong to whoever
// held them. A cell of nothing but spaces ends with n at 0.
Slice Trim(Slice s)
{
    while (s.n > 0 && IsAsciiSpace(s.p[0])) {
        ++s.p;
        --s.n;
    }
    while (s.n > 0 && IsAsciiSpace(s.p[s.n - 1]))
        --s.n;
    return s;
}

bool Contains(Slice s, QByteArrayView needle)
{
    // A search for an empty needle would succeed at position 0, and every cell would then be
    // quoted.
    if (needle.isEmpty())
        return false;
    if (needle.size() == 1)
        return s.n > 0 && std::memchr(s.p, needle.front(), size_t(s.n)) != nullptr;
    return std::string_view(s.p, size_t(s.n)).find(std::string_view(needle.data(), size_t(needle.size())))
        != std::string_view::npos;
}

template <typename Sink>
void AppendField(Sink& out, Slice cell, QByteArrayView delimiter)
{
    // Quotes are added only if the cell needs them: it contains the delimiter, a quote or a line
    // break, or has a space at either end. An empty cell stays unquoted.
    bool quote = Contains(cell, delimiter);
    for (qint64 i = 0; i < cell.n && !quote; ++i) {
        const char c = cell.p[i];
        quote = c == '"' || c == '\n' || c == '\r';
    }
    // Some CSV readers strip spaces around unquoted fields; quoting makes them part of the value.
    if (!quote && cell.n > 0)
        quote = cell.p[0] == ' ' || cell.p[cell.n - 1] == ' ';
    if (!quote) {
        out.Put(cell.p, cell.n);
        return;
    }
    out.Put('"');
    qint64 from = 0;
    for (qint64 i = 0; i < cell.n; ++i) {
        if (cell.p[i] == '"') {
            // Copies up to and including the quote, then adds a second one. For a"b the first Put
            // writes a" and the next another quote, from becomes 2, and the tail b follows, giving
            // "a""b" with the outer quotes.
            out.Put(cell.p + from, i - from + 1);
            out.Put('"');
            from = i + 1;
        }
    }
    out.Put(cell.p + from, cell.n - from);
    out.Put('"');
}

// ---- JSON to CSV -----------------------------------------------------------

class TableBuilder {
public:
    // The owner is needed to turn a bare NodeData back into a JSONNode when a value has to be
    // decoded or written as JSON.
    TableBuilder(const JSONNode& owner, bool flatten) : mOwner(owner), mFlatten(flatten) {}

    void AddItem(const NodeData& item)
    {
        ++mRow;
        // The row start is recorded before the walk, so an item without any cells, such as {},
        // still becomes a row.
        mRowStart.push_back(qint64(mCells.size()));
        mPath.clear();
        Walk(item);
    }

    QByteArray Write(QByteArrayView delimiter) const
    {
        const qint64 columns = mColumns.Size();
        const qint64 rows = qint64(mRowStart.size());
        // Dividing the limit avoids an overflow in rows * columns, and the test for columns avoids
        // dividing by zero. If the limit were 10 with 3 columns, 10 / 3 is 3, so 3 rows would pass
        // and 4 would fail.
        if (columns > 0 && rows > JsonCsv::MaxTableCells / columns)
            throw Gearloft::InvalidArgumentException(
                QStringLiteral("The table would have more than %1 cells.").arg(Gearloft::FormatCount(JsonCsv::MaxTableCells)));

        // The exact size first: sparse rows of many columns are mostly
        // delimiters, far more than the JSON they came from.
        qint64 size = 0;
        try {
            // WriteTo depends only on the table and the delimiter, so the count equals what the
            // second pass writes.
            Counter counter(JsonCsv::MaxOutputBytes);
            WriteTo(counter, delimiter);
            size = counter.Size();
        } catch (const Counter::Exceeded&) {
            throw Gearloft::InvalidArgumentException(JsonCsv::OutputTooLargeMessage(QStringLiteral("CSV")));
        }
        QByteArray result;
        result.reserve(size);
        {
            // The inner scope ends the writer before the return; its destructor cuts the array to
            // the bytes written.
            Writer out(result);
            WriteTo(out, delimiter);
        }
        return result;
    }

private:
    template <typename Sink>
    void WriteTo(Sink& out, QByteArrayView delimiter) const
    {
        const qint64 columns = mColumns.Size();
        const qint64 rows = qint64(mRowStart.size());
        for (qint64 c = 0; c < columns; ++c) {
            if (c)
                out.Put(delimiter);
            AppendField(out, mColumns.At(c), delimiter);
        }
        // One pointer per column, reused for all rows. It turns a row's sparse cells, stored in
        // the order met, into column order.
        std::vector<const Slice*> rowSlots(size_t(columns), nullptr);
        for (qint64 r = 0; r < rows; ++r) {
            // The line break comes before each row, so the text does not end with one.
            out.Put('\n');
            const qint64 begin = mRowStart[size_t(r)];
            const qint64 end = r + 1 < rows ? mRowStart[size_t(r + 1)] : qint64(mCells.size());
            for (qint64 k = begin; k < end; ++k)
                rowSlots[size_t(mCells[size_t(k)].column)] = &mCells[size_t(k)].value;
            for (qint64 c = 0; c < columns; ++c) {
                if (c)
                    out.Put(delimiter);
                // A column without a cell in this row gets only its delimiter, which looks the
                // same as a null or an empty string.
                if (const Slice* s = rowSlots[size_t(c)])
                    AppendField(out, *s, delimiter);
            }
            // Clears just the entries this row set; otherwise its values would show up in later
            // rows that lack those columns.
            for (qint64 k = begin; k < end; ++k)
                rowSlots[size_t(mCells[size_t(k)].column)] = nullptr;
        }
    }

    // The value may point into the parsed document rather than mPool, so the document has to stay
    // alive until Write is done.
    struct Cell {
        qint32 column;
        Slice value;
    };

    Slice Own(QByteArrayView bytes) { return mPool.Keep(bytes.data(), bytes.size()); }

    // Finds or creates the column and stores the value for the current row. The name may sit in
    // the reused mPath, so a new column keeps its own copy in mPool.
    void AddCell(const char* name, qint64 nameLen, Slice value)
    {
        qint32 column = qint32(mColumns.Find(name, nameLen));
        if (column < 0) {
            // Column names are paths: deep keys can make them long, and the
            // header row alone must stay writable.
            mColumnBytes += nameLen + 1;
            // Checked before the name is stored, so the pool does not grow past the limit on names
            // alone. The extra byte per name stands for a delimiter.
            if (mColumnBytes > JsonCsv::MaxOutputBytes)
                throw Gearloft::InvalidArgumentException(JsonCsv::OutputTooLargeMessage(QStringLiteral("CSV")));
            column = qint32(mColumns.Add(mPool.Keep(name, nameLen)));
            // Row numbers start at 0, so -1 matches no row and the first write to a new column
            // goes on to add a cell.
            mColumnRow.push_back(-1);
            mColumnPos.push_back(0);
        }
        // The row already has this column: the cell is replaced in place, keeping one cell per
        // column and row. Flattened, {"a.b":1,"a":{"b":2}} reaches a.b twice and ends with 2.
        if (mColumnRow[size_t(column)] == mRow) {
            mCells[size_t(mColumnPos[size_t(column)])].value = value;   // a later write wins
        } else {
            mColumnRow[size_t(column)] = mRow;
            mColumnPos[size_t(column)] = qint64(mCells.size());
            mCells.push_back(Cell{column, value});
        }
    }

    Slice CellOf(const NodeData& n)
    {
        switch (n.kind) {
        // Decoding yields a temporary, so its bytes are copied into the pool. Strings without a
        // backslash need no decoding and are referenced where they stand.
        case JSONNode::String:
            if (n.flags & JsonDetail::HasBackslash)
                return Own(JsonDetail::Access::Make(mOwner, n).DecodedStringUtf8());
            return Slice{n.Raw(), n.size};
        case JSONNode::Null:
            return Slice{};
        default:
            return Slice{n.Raw(), n.size};
        }
    }

    // Recursion is bounded by the reader's nesting limit.
    void Walk(const NodeData& n)
    {
        if (n.IsContainer()) {
            // An item's own members are spread over columns even without flattening; a container
            // below them becomes one cell of compact JSON. So {"a":{"b":1}} gives column a with
            // {"b":1}, or column a.b with 1 when flattened.
            if (!mFlatten && !mPath.isEmpty()) {
                // Written into one reused buffer: a fresh one per cell would
                // keep a writer's 4 KB for every nested value of a wide row.
                mScratch.resize(0);
                JsonDetail::Access::Make(mOwner, n).WriteTo(mScratch, QByteArrayView(), 0, false);
                AddCell(mPath.constData(), mPath.size(), Own(mScratch));
                return;
            }
            const MemberData* m = n.Members();
            for (qint64 i = 0; i < n.size; ++i) {
                // The path is shared by the whole recursion. Its length is noted here and restored
                // after the child, so siblings start from the same prefix.
                const qsizetype mark = mPath.size();
                if (n.kind == JSONNode::Object) {
                    if (!mPath.isEmpty())
                        mPath.append('.');
                    mPath.append(m[i].key, m[i].keyLen);
                } else if (mPath.isEmpty()) {
                    // Elements of an item that is itself an array count from 1, deeper ones from
                    // 0: [5,[6]] flattened gives columns 1 and 2.0.
                    mPath.append(QByteArray::number(i + 1));
                } else {
                    mPath.append('.');
                    mPath.append(QByteArray::number(i));
                }
                Walk(m[i].value);
                mPath.truncate(mark);
            }
            return;
        }
        // A bare scalar item, such as the 7 in [7], has no path to name its column, so it goes
        // under value.
        if (mPath.isEmpty())
            AddCell("value", 5, CellOf(n));
        else
            AddCell(mPath.constData(), mPath.size(), CellOf(n));
    }

    JSONNode mOwner;
    bool mFlatten;
    qint64 mRow = -1;
    QByteArray mPath;
    QByteArray mScratch;
    NameIndex mColumns;               // names kept in mPool
    std::vector<qint64> mColumnRow;   // last row that wrote the column
    std::vector<qint64> mColumnPos;   // index of that cell in mCells
    std::vector<Cell> mCells;         // every row's cells, row after row
    std::vector<qint64> mRowStart;
    Arena mPool;                      // names, decoded strings and compact JSON
    qint64 mColumnBytes = 0;          // the header row's size, about
};

// ---- CSV reader --------------------------------------------------------------

struct CsvRows {
    // Fields of all rows lie one after another, and rowStart gives the index of each row's first.
    // Fields may be slices of the text given to ReadCsv, which must therefore outlive this struct.
    std::vector<Slice> fields;
    std::vector<qint64> rowStart;
    Arena pool;                       // fields that are not a slice of the text

    qint64 RowCount() const { return qint64(rowStart.size()); }
    qint64 RowBegin(qint64 r) const { return rowStart[size_t(r)]; }
    qint64 RowEnd(qint64 r) const
    {
        // The last row has no successor to mark its end, so it runs to the end of fields.
        return r + 1 < RowCount() ? rowStart[size_t(r + 1)] : qint64(fields.size());
    }
};

// The field being read: a slice of the text while its bytes are contiguous
// there, else an owned copy (after a doubled or closing quote).
class FieldBuilder {
public:
    explicit FieldBuilder(Arena& pool) : mPool(pool) {}
    // Takes the byte at p[i]. In "a""b" the a is at 1 and the kept quote at 2, so the slice grows
    // to 2 bytes; b at 4 is not at 3, where the slice ends, so a" is copied to the pool and b
    // added there.
    void Append(const char* p, qint64 i)
    {
        if (!mOwned) {
            if (mLen == 0) {
                mStart = p + i;
                mLen = 1;
                return;
            }
            if (mStart + mLen == p + i) {
                ++mLen;
                return;
            }
            mPool.Put(mStart, mLen);
            // From here on bytes go to the pool until Take or Reset. mLen keeps counting, so
            // IsEmpty works in both states.
            mOwned = true;
        }
        mPool.Put(p[i]);
        ++mLen;
    }
    bool IsEmpty() const { return mLen == 0; }
    Slice Take()
    {
        // An owned field is the pool's open piece, so nothing else may write to that pool while a
        // field is being read.
        const Slice s = mOwned ? mPool.Take() : Slice{mStart, mLen};
        mOwned = false;
        mStart = nullptr;
        mLen = 0;
        return s;
    }
    void Reset()
    {
        // Drops the unfinished copy; left open, its bytes would become the start of the next owned
        // field.
        if (mOwned)
            mPool.Drop();
        mOwned = false;
        mStart = nullptr;
        mLen = 0;
    }

private:
    Arena& mPool;
    const char* mStart = nullptr;
    qint64 mLen = 0;
    bool mOwned = false;
};

// Splits the text in one pass without rejecting anything. Rows may differ in length, and a quote
// left open makes the rest of the text part of that field. An empty delimiter gives one field per
// row.
void ReadCsv(const char* p, qint64 n, QByteArrayView delimiter, CsvRows& rows)
{
    FieldBuilder field(rows.pool);
    bool inQuotes = false;
    bool rowStarted = false;
    qint64 rowFields = 0;
    const qint64 dl = delimiter.size();
    const char d0 = dl ? delimiter.front() : 0;

    auto endField = [&]() {
        // Recorded with the first field rather than at the line start, so a line that yields no
        // field leaves no row behind.
        if (rowFields == 0)
            rows.rowStart.push_back(qint64(rows.fields.size()));
        rows.fields.push_back(field.Take());
        ++rowFields;
    };
    // Empty lines (nothing read since the last row end) give no row.
    auto endRow = [&]() {
        // rowStarted covers rows whose only content is an empty field: a line holding just ""
        // gives one empty field, and a, gives two because the delimiter sets it. A blank line sets
        // nothing and is skipped.
        if (rowStarted || !field.IsEmpty() || rowFields > 0)
            endField();
        field.Reset();
        rowFields = 0;
        rowStarted = false;
    };

    qint64 i = 0;
    while (i < n) {
        const char c = p[i];
        if (inQuotes) {
            // Inside quotes delimiters and line breaks are plain data, which is why this state is
            // handled before the other tests.
            if (c != '"') {
                field.Append(p, i);
                ++i;
            } else if (i + 1 < n && p[i + 1] == '"') {
                field.Append(p, i);
                i += 2;
            } else {
                // The closing quote only leaves the quoted state. Bytes up to the next delimiter
                // still join the field, so "a"b reads as ab.
                inQuotes = false;
                ++i;
            }
            continue;
        }
        // A quote opens a quoted field only while the field is empty; in 5" it is an ordinary
        // byte.
        if (c == '"' && field.IsEmpty()) {
            inQuotes = true;
            rowStarted = true;
            ++i;
            continue;
        }
        // The first byte is compared before memcmp as a cheap filter, and the length test keeps a
        // delimiter of several bytes from being read past the end.
        if (dl && c == d0 && i + dl <= n && std::memcmp(p + i, delimiter.data(), size_t(dl)) == 0) {
            endField();
            rowStarted = true;
            i += dl;
            continue;
        }
        if (c == '\n' || c == '\r') {
            i += (c == '\r' && i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
            endRow();
            continue;
        }
        field.Append(p, i);
        rowStarted = true;
        ++i;
    }
    // Ends a last row that has no line break. After a final line break nothing is pending, and
    // this adds no row.
    endRow();
}

// ---- CSV to JSON ------------------------------------------------------------

template <typename Sink>
void AppendJSONString(Sink& out, const char* p, qint64 n)
{
    static const char hex[] = "0123456789ABCDEF";
    out.Put('"');
    qint64 i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
            // Copy a run of plain ASCII at once.
            qint64 j = i + 1;
            while (j < n) {
                const unsigned char c = static_cast<unsigned char>(p[j]);
                if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\')
                    break;
                ++j;
            }
            out.Put(p + i, j - i);
            i = j;
            continue;
        }
        // DecodeLenient moves i past what it read; none of the branches below advance it, and the
        // loop depends on that.
        char32_t cp = JsonUtf8::DecodeLenient(p, n, i);
        switch (cp) {
        case '"': out.Put("\\\"", 2); continue;
        case '\\': out.Put("\\\\", 2); continue;
        case '\n': out.Put("\\n", 2); continue;
        case '\r': out.Put("\\r", 2); continue;
        case '\t': out.Put("\\t", 2); continue;
        case '\b': out.Put("\\b", 2); continue;
        case '\f': out.Put("\\f", 2); continue;
        default: break;
        }
        if (cp < 0x20) {
            const char esc[6] = {'\\', 'u', '0', '0', hex[(cp >> 4) & 0xF], hex[cp & 0xF]};
            out.Put(esc, 6);
            continue;
        }
        // Surrogates and values beyond U+10FFFF cannot be written as valid UTF-8, so the
        // replacement character takes their place.
        if (!JsonUtf8::IsScalarValue(cp))
            cp = 0xFFFD;
        out.PutCodePoint(cp);
    }
    out.Put('"');
}

// Only s is folded to lower case, so word must be given in lower case already.
bool EqualsIgnoringAsciiCase(Slice s, const char* word)
{
    const qint64 n = qint64(std::strlen(word));
    if (s.n != n)
        return false;
    for (qint64 i = 0; i < n; ++i) {
        char c = s.p[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        if (c != word[i])
            return false;
    }
    return true;
}

// Accepts exactly the JSON number form, so a match can be copied into the output unquoted. Forms
// such as +1, .5 and 1. are refused, and nothing is trimmed here.
bool NumberText(const char* p, qint64 n)
{
    qint64 i = 0;
    auto digit = [&](qint64 k) { return k < n && p[k] >= '0' && p[k] <= '9'; };
    if (n == 0)
        return false;
    if (p[i] == '-')
        ++i;
    if (!digit(i))
        return false;
    // A leading zero must stand alone before the fraction or exponent. For 007 i stops at 1 while
    // n is 3, so the result is false and such codes keep their zeros as strings.
    if (p[i] == '0') {
        ++i;
    } else {
        while (digit(i))
            ++i;
    }
    if (i < n && p[i] == '.') {
        ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        if (i < n && (p[i] == '+' || p[i] == '-'))
            ++i;
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    // Anything left over, as in 12px, means the text is not a number.
    return i == n;
}

template <typename Sink>
void AppendJSONValue(Sink& out, Slice cell, bool typed)
{
    if (typed) {
        // Trimming serves only the tests and the typed output. A cell that stays a string is
        // written from the untrimmed original, so its outer spaces survive.
        const Slice t = Trim(cell);
        for (const char* word : {"true", "false", "null"}) {
            if (EqualsIgnoringAsciiCase(t, word)) {
                // Writes the lower-case word rather than the cell, because JSON accepts only that
                // spelling: TRUE becomes true.
                out.Put(word, qsizetype(std::strlen(word)));
                return;
            }
        }
        if (NumberText(t.p, t.n)) {
            // Copied digit for digit without conversion, so 1.50 and very long numbers lose
            // nothing.
            out.Put(t.p, t.n);
            return;
        }
    }
    AppendJSONString(out, cell.p, cell.n);
}

// The JSON array of a CSV text: rows of values, or objects keyed by the
// header names when header is set.
template <typename Sink>
void WriteJsonRows(Sink& out, const CsvRows& rows, const NameIndex& names, bool header, bool typed,
                   QByteArrayView indent)
{
    // An empty indent means compact output: the line break and space become empty views, and the
    // Put calls below add nothing for them.
    const bool pretty = !indent.isEmpty();
    const QByteArrayView lineBreak = pretty ? QByteArrayView("\n") : QByteArrayView();
    const QByteArrayView space = pretty ? QByteArrayView(" ") : QByteArrayView();
    out.Put('[');
    bool anyItem = false;
    auto beginItem = [&]() {
        if (anyItem)
            out.Put(',');
        out.Put(lineBreak);
        anyItem = true;
    };

    if (!header) {
        for (qint64 r = 0; r < rows.RowCount(); ++r) {
            beginItem();
            out.Put(indent);
            out.Put('[');
            for (qint64 k = rows.RowBegin(r); k < rows.RowEnd(r); ++k) {
                if (k > rows.RowBegin(r)) {
                    out.Put(',');
                    out.Put(space);
                }
                AppendJSONValue(out, rows.fields[size_t(k)], typed);
            }
            out.Put(']');
        }
    } else {
        // Row 0 holds the header, so data starts at 1; a text with only a header gives an empty
        // array.
        for (qint64 r = 1; r < rows.RowCount(); ++r) {
            beginItem();
            out.Put(indent);
            out.Put('{');
            out.Put(lineBreak);
            for (qint64 k = rows.RowBegin(r); k < rows.RowEnd(r); ++k) {
                const qint64 position = k - rows.RowBegin(r);
                if (position > 0) {
                    out.Put(',');
                    out.Put(lineBreak);
                }
                out.Put(indent);
                out.Put(indent);
                // Rows need not match the header. A shorter row leaves out the missing keys, and a
                // longer one names its extra fields by position: with 2 names, the third field
                // gets column3.
                if (position < names.Size()) {
                    const Slice& name = names.At(position);
                    AppendJSONString(out, name.p, name.n);
                } else {
                    const QByteArray extra = QByteArrayLiteral("column") + QByteArray::number(position + 1);
                    AppendJSONString(out, extra.constData(), extra.size());
                }
                out.Put(':');
                out.Put(space);
                AppendJSONValue(out, rows.fields[size_t(k)], typed);
            }
            out.Put(lineBreak);
            out.Put(indent);
            out.Put('}');
        }
    }
    // With no items the brackets stay together as [], even when indenting.
    if (anyItem)
        out.Put(lineBreak);
    out.Put(']');
}

template <typename Char>
QString DetectIn(const Char* p, qsizetype n)
{
    qint64 counts[4] = {0, 0, 0, 0};
    int lines = 1;
    for (qsizetype i = 0; i < n; ++i) {
        const Char c = p[i];
        if (c == Char('\n') || c == Char('\r')) {
            if (c == Char('\r') && i + 1 < n && p[i + 1] == Char('\n'))
                ++i;
            // lines starts at 1, so the fifth line break makes it 6 and ends the scan: only the
            // first five lines are counted, blank ones included.
            if (++lines > 5)
                break;
            continue;
        }
        if (c == Char(','))
            ++counts[0];
        else if (c == Char(';'))
            ++counts[1];
        else if (c == Char('\t'))
            ++counts[2];
        else if (c == Char('|'))
            ++counts[3];
    }
    static const char* const candidates[4] = {",", ";", "\t", "|"};
    int pick = 0;
    qint64 best = 0;
    for (int k = 0; k < 4; ++k) {
        // The strict comparison lets the earlier candidate win a tie, and comma remains when none
        // occurs. For a;b;c,d the semicolon wins by 2 to 1.
        if (counts[k] > best) {
            best = counts[k];
            pick = k;
        }
    }
    return QString::fromLatin1(candidates[pick]);
}

} // namespace

namespace JsonCsv {

QString OutputTooLargeMessage(const QString& what)
{
    return QStringLiteral("The ") + what + QStringLiteral(" would be larger than 200 MB, the most this tool writes.");
}

// An array gives one row per element and an object a single row; any other root is refused. The
// root stays in scope until Write returns because cells may refer to its bytes.
QByteArray ToCSVUtf8(const QByteArray& json, QByteArrayView delimiter, bool flatten)
{
    JSONParser parser;
    const JSONNode root = parser.Parse(json);
    const NodeData& r = JsonDetail::Access::Of(root);
    TableBuilder table(root, flatten);
    if (r.kind == JSONNode::Array) {
        const MemberData* m = r.Members();
        for (qint64 i = 0; i < r.size; ++i)
            table.AddItem(m[i].value);
    } else if (r.kind == JSONNode::Object) {
        table.AddItem(r);
    } else {
        throw Gearloft::InvalidArgumentException(
            QStringLiteral("The JSON needs to be an array of objects (or one object) to become a table."));
    }
    return table.Write(delimiter);
}

QString ToCSV(const QString& json, const QString& delimiter, bool flatten)
{
    // The delimiter's converted bytes are a temporary that lives until the end of this whole
    // expression, so the view passed on stays valid throughout the call.
    return JsonUtf8::ToQString(ToCSVUtf8(json.toUtf8(), JsonUtf8::FromQString(delimiter), flatten));
}

// Gives one node the text a cell would hold before CSV quoting: strings decoded, null empty,
// containers as compact JSON, and other values as written.
QString CellText(const JSONNode& node)
{
    switch (node.Kind()) {
    case JSONNode::String: return node.DecodedString();
    case JSONNode::Null: return QString();
    case JSONNode::Object:
    case JSONNode::Array: return node.ToJSON(QString(), false);
    default: return node.Raw();
    }
}

QString CSVField(const QString& cell, const QString& delimiter)
{
    const QByteArray c = JsonUtf8::FromQString(cell);
    QByteArray out;
    {
        // The writer enlarges the array ahead of need, so out has its real size only once this
        // scope ends.
        Writer w(out);
        AppendField(w, Slice{c.constData(), c.size()}, JsonUtf8::FromQString(delimiter));
    }
    return JsonUtf8::ToQString(out);
}

QList<QStringList> ParseCSV(const QString& text, const QString& delimiter)
{
    // Held in a local because the fields are slices of it; they are turned into QStrings before it
    // goes away.
    const QByteArray bytes = JsonUtf8::FromQString(text);
    const QByteArray delim = JsonUtf8::FromQString(delimiter);
    CsvRows rows;
    ReadCsv(bytes.constData(), bytes.size(), delim, rows);
    QList<QStringList> result;
    result.reserve(rows.RowCount());
    for (qint64 r = 0; r < rows.RowCount(); ++r) {
        QStringList row;
        for (qint64 k = rows.RowBegin(r); k < rows.RowEnd(r); ++k)
            row.append(JsonUtf8::ToQString(rows.fields[size_t(k)].p, rows.fields[size_t(k)].n));
        result.append(row);
    }
    return result;
}

QString DetectDelimiter(const QString& text)
{
    // Scans the UTF-16 units directly. The characters looked for are ASCII, so no conversion to
    // UTF-8 is needed.
    return DetectIn(reinterpret_cast<const char16_t*>(text.constData()), text.size());
}

QByteArray ToJSONUtf8(const QByteArray& csv, QByteArrayView delimiter, bool header, bool typed, QByteArrayView indent)
{
    CsvRows rows;
    ReadCsv(csv.constData(), csv.size(), delimiter, rows);
    if (rows.RowCount() == 0)
        return QByteArrayLiteral("[]");

    // Header names, one per column in order. They and the set below keep
    // slices of the text or of one arena: a wide header costs a few bytes per
    // name beyond the name itself.
    NameIndex names;
    // Holds the generated names only; header names used unchanged stay slices of the text or of
    // rows.pool.
    Arena namePool;
    if (header) {
        // Trimmed, blanks named by position, duplicates suffixed.
        NameIndex suffixed;                     // names met again, with
        std::vector<qint64> lastSuffix;         // the last suffix tried (linear for many repeats)
        for (qint64 k = rows.RowBegin(0); k < rows.RowEnd(0); ++k) {
            // Names are trimmed before the duplicate check, so a and " a " count as the same name.
            Slice name = Trim(rows.fields[size_t(k)]);
            if (name.n == 0) {
                namePool.Put("column", 6);
                // Positions count from 1, so a blank second header field becomes column2. That
                // name then goes through the duplicate check like a typed one.
                namePool.Put(QByteArray::number(k - rows.RowBegin(0) + 1));
                name = namePool.Take();
            }
            Slice candidate = name;
            if (names.Find(name.p, name.n) >= 0) {
                qint64 entry = suffixed.Find(name.p, name.n);
                if (entry < 0) {
                    entry = suffixed.Add(name);
                    lastSuffix.push_back(1);
                }
                // Taken after the push_back above, which may move the vector's elements. The
                // stored value lets the next repeat continue from the last suffix tried.
                qint64& counter = lastSuffix[size_t(entry)];
                for (;;) {
                    // The counter begins at 1, so the first suffix is _2. The header a,a_2,a finds
                    // a_2 taken for its third name, drops it and settles on a_3.
                    ++counter;
                    namePool.Put(name.p, name.n);
                    namePool.Put('_');
                    namePool.Put(QByteArray::number(counter));
                    // Read after the three Puts, since any of them may move the piece. It stays
                    // open so that a name already taken can be dropped and its room reused.
                    const Slice open = namePool.Open();
                    if (names.Find(open.p, open.n) < 0)
                        break;
                    namePool.Drop();
                }
                candidate = namePool.Take();
            }
            // The candidate is known to be new here, as Add requires. One name is added per header
            // field, so a name's number is also its column position.
            names.Add(candidate);
        }
    }

    // The exact size first: every row repeats the header names, so a long
    // header and many rows would otherwise fill memory before failing.
    qint64 size = 0;
    try {
        Counter counter(MaxOutputBytes);
        // The same arguments go to both passes, so the size found here fits the second one
        // exactly.
        WriteJsonRows(counter, rows, names, header, typed, indent);
        size = counter.Size();
    } catch (const Counter::Exceeded&) {
        throw Gearloft::InvalidArgumentException(OutputTooLargeMessage(QStringLiteral("JSON")));
    }
    QByteArray result;
    result.reserve(size);
    {
        Writer out(result);
        WriteJsonRows(out, rows, names, header, typed, indent);
    }
    return result;
}

QString ToJSON(const QString& csv, const QString& delimiter, bool header, bool typed, const QString& indent)
{
    return JsonUtf8::ToQString(ToJSONUtf8(JsonUtf8::FromQString(csv), JsonUtf8::FromQString(delimiter), header, typed,
                                        JsonUtf8::FromQString(indent)));
}

QString JSONValue(const QString& cell, bool typed)
{
    const QByteArray c = JsonUtf8::FromQString(cell);
    QByteArray out;
    {
        Writer w(out);
        // Applies the same typing rules as a whole conversion, so a single cell comes out as it
        // would inside the array.
        AppendJSONValue(w, Slice{c.constData(), c.size()}, typed);
    }
    return JsonUtf8::ToQString(out);
}

// Tests the text as it stands: " 1" is refused here, although a typed cell with that content is
// trimmed and written as a number.
bool LooksLikeNumber(QByteArrayView text) { return NumberText(text.data(), text.size()); }

bool LooksLikeNumber(const QString& text) { return LooksLikeNumber(QByteArrayView(text.toUtf8())); }

QString JSONString(const QString& text)
{
    const QByteArray t = JsonUtf8::FromQString(text);
    QByteArray out;
    {
        Writer w(out);
        AppendJSONString(w, t.constData(), t.size());
    }
    return JsonUtf8::ToQString(out);
}

} // namespace JsonCsv
