#pragma once
// The editor's whole text: a gap buffer of code points (4 bytes each).
#include "editor/text/TextTypes.h"
#include <array>
#include <memory>
#include <vector>

namespace SyntaxArea {

// A run of fixed-width character cells.
class IBufferStorage {
public:
    virtual ~IBufferStorage() = default;
    // Copies cells from another storage (may be this one; ranges may overlap).
    virtual void Copy(const IBufferStorage& source, qint64 sourceIndex, qint64 targetIndex, qint64 count) = 0;
    virtual qint64 Size() const = 0;
    virtual void SetSize(qint64 cells) = 0;
    // Cells [index, index + count), stopping at the end.
    virtual Text StringValue(qint64 index, qint64 count) const = 0;
    // Writes exactly `count` characters; text of another length is refused.
    virtual void SetStringValue(qint64 index, qint64 count, TextView text) = 0;
    // Direct access to the cells.
    virtual char32_t* Data() = 0;
    virtual const char32_t* Data() const = 0;
};

class StorageMemoryBlock final : public IBufferStorage {
public:
    explicit StorageMemoryBlock(qint64 size = 0);
    void Copy(const IBufferStorage& source, qint64 sourceIndex, qint64 targetIndex, qint64 count) override;
    qint64 Size() const override { return mSize; }
    void SetSize(qint64 cells) override;
    Text StringValue(qint64 index, qint64 count) const override;
    void SetStringValue(qint64 index, qint64 count, TextView text) override;
    char32_t* Data() override { return mCells.get(); }
    const char32_t* Data() const override { return mCells.get(); }

private:
    struct Free {
        void operator()(char32_t* p) const;
    };
    static char32_t* Allocate(qint64 cells);
    std::unique_ptr<char32_t[], Free> mCells;
    qint64 mSize = 0;
};

// Gap buffer. Not thread-safe: callers that share it with the highlighter
// hold the line table's LinesLock.
class GapBuffer {
public:
    GapBuffer();

    qint64 Length() const { return mCellCount - GapLength(); }
    qint64 GapLength() const { return mGapEnd - mGapStart; }

    // The character at index, or U'\0' past the end (no bounds check needed).
    char32_t CharAt(qint64 index) const
    {
        if (index < 0 || index >= Length())
            return 0;
        return mCells[index < mGapStart ? index : index + (mGapEnd - mGapStart)];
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
    // The characters [start, start + count) (clamped) as the part before
    // and the part after the gap, without copying. Valid until the next
    // change of the buffer.
    void GetSpans(qint64 start, qint64 count, TextView& first, TextView& second) const;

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
    // True when the buffer holds exactly the code points of `text` (a lone
    // surrogate reads as U+FFFD). Stops at the first difference.
    bool Equals(QStringView text) const;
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
    // text); the text and Version do not change, but spans handed out before
    // are no longer valid. True when the gap starts at `position`.
    bool MoveGapToward(qint64 position, qint64 limit);

    // Internals, exposed for tests and diagnostics.
    qint64 GapStart() const { return mGapStart; }
    qint64 GapEnd() const { return mGapEnd; }
    qint64 StorageSize() const { return mBuffer->Size(); }

private:
    void CheckBounds(qint64 index) const;
    void EnsureBufferSize(qint64 needed);
    static std::unique_ptr<IBufferStorage> GetBufferStorage(qint64 size);
    void PlaceGap(qint64 position);
    void SetGapEnd(qint64 value);
    // Gap reserved by a resize; grows with the text above 64K characters.
    qint64 GrowGap() const;
    char32_t* PrepareForText(qint64 length);
    void SetStorage(std::unique_ptr<IBufferStorage> storage);

    void Log(qint64 offset, qint64 removed, qint64 inserted);

    static constexpr size_t kLogSize = 64;
    quint64 mId = 0;
    quint64 mVersion = 0;
    quint64 mLogBase = 0; // edits before this version are unknown
    std::array<Edit, kLogSize> mLog{};

    std::unique_ptr<IBufferStorage> mBuffer;
    // mBuffer's cells and size, kept at hand for CharAt and Length.
    const char32_t* mCells = nullptr;
    qint64 mCellCount = 0;
    qint64 mGapStart = 0;
    qint64 mGapEnd = 0;
};

} // namespace SyntaxArea
