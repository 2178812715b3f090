#pragma once
// Source lines, positioned characters and the character tests of the Markdown engine.
// A character is one Unicode code point (char32_t); positions count code points.
#include "markdown/MKArena.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <atomic>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <initializer_list>

namespace DozevazaDed {

// One line of Markdown source without its line break. Immutable after construction.
// Its characters are either its own (the constructors from text) or a range of storage
// that outlives it (the lines of a whole source share one buffer: MKParser::SplitLines).
class TextLine {
public:
    TextLine() = default;
    TextLine(qint64 number, qint64 start, const QString& value);
    // From UTF-16 units (no copy into a QString first).
    TextLine(qint64 number, qint64 start, const QChar* data, qsizetype length);
    // Over characters stored elsewhere, which must outlive the line and its copies.
    TextLine(qint64 number, qint64 start, std::u32string_view characters)
        : Characters(characters), Number(number), Start(start) {}
    TextLine(const TextLine& other);
    TextLine(TextLine&& other) noexcept;
    TextLine& operator=(const TextLine& other);
    TextLine& operator=(TextLine&& other) noexcept;

    std::u32string_view Characters;   // the line split into code points
    bool IsDirty = true;
    qint64 Number = 1;           // 1-based line number
    qint64 Start = 0;            // offset of the first character in the whole source

    // The line's text (made from Characters; the line keeps no second copy).
    QString Value() const;
    void SetValue(const QString& value);
    qint64 Length() const { return static_cast<qint64>(Characters.size()); }
    qint64 Finish() const { return Start + Length(); }
    bool IsEmpty() const { return Characters.empty(); }
    bool IsBlank() const;

private:
    void Own(std::u32string_view characters);
    bool OwnsCharacters() const { return mOwn && Characters.data() == mOwn.get(); }

    std::unique_ptr<char32_t[]> mOwn;   // the characters, when the line has its own
    mutable bool mIsBlank = false;
    mutable bool mIsBlankCached = false;
};

// One character of a source line as the nodes hold it. A line ending has the empty
// value (0) and local position -1. Line is not owned: the lines live as long as the
// document that was parsed from them (MKDocument::Lines).
struct MKCharacter {
    const TextLine* Line = nullptr;
    // Packed into one word (16 bytes a character): positions up to 2^42, any code point.
    qint64 LocalPosition : 43 = 0;
    char32_t Value : 21 = 0;

    MKCharacter() = default;
    MKCharacter(char32_t value, const TextLine* line, qint64 localPosition)
        : Line(line), LocalPosition(localPosition), Value(value) {}

    static MKCharacter CreateLineEnding(const TextLine* line) { return MKCharacter(0, line, -1); }

    // Line->Start + LocalPosition; raises NilObjectException without a line.
    qint64 AbsolutePosition() const;
    bool IsLineEnding() const { return Value == 0; }
    // True for a character field that holds no character ("none").
    bool IsNull() const { return Line == nullptr; }
    // The value as a string; empty for a line ending.
    QString ValueString() const;
    bool operator==(const MKCharacter& o) const {
        return Line == o.Line && LocalPosition == o.LocalPosition && Value == o.Value;
    }
};
static_assert(sizeof(MKCharacter) == 16);

// The storage of an MKCharacterArray: the values (4 bytes a character) and runs, each
// giving the line and the position of a stretch of consecutive characters (one for
// each piece of a line, one for each line ending). Elements are read by value.
class MKCharacterStore {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = MKCharacter;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = MKCharacter;

        const_iterator() = default;
        const_iterator(const MKCharacterStore* store, difference_type i) : mStore(store), mIndex(i) {}
        MKCharacter operator*() const { return (*mStore)[static_cast<size_t>(mIndex)]; }
        MKCharacter operator[](difference_type n) const { return (*mStore)[static_cast<size_t>(mIndex + n)]; }
        const_iterator& operator++() { ++mIndex; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++mIndex; return old; }
        const_iterator& operator--() { --mIndex; return *this; }
        const_iterator operator--(int) { const_iterator old = *this; --mIndex; return old; }
        const_iterator& operator+=(difference_type n) { mIndex += n; return *this; }
        const_iterator& operator-=(difference_type n) { mIndex -= n; return *this; }
        const_iterator operator+(difference_type n) const { return const_iterator(mStore, mIndex + n); }
        const_iterator operator-(difference_type n) const { return const_iterator(mStore, mIndex - n); }
        friend const_iterator operator+(difference_type n, const const_iterator& it) { return it + n; }
        difference_type operator-(const const_iterator& o) const { return mIndex - o.mIndex; }
        bool operator==(const const_iterator& o) const { return mIndex == o.mIndex; }
        bool operator!=(const const_iterator& o) const { return mIndex != o.mIndex; }
        bool operator<(const const_iterator& o) const { return mIndex < o.mIndex; }
        bool operator>(const const_iterator& o) const { return mIndex > o.mIndex; }
        bool operator<=(const const_iterator& o) const { return mIndex <= o.mIndex; }
        bool operator>=(const const_iterator& o) const { return mIndex >= o.mIndex; }

    private:
        const MKCharacterStore* mStore = nullptr;
        difference_type mIndex = 0;
    };
    using iterator = const_iterator;

    MKCharacterStore() = default;
    explicit MKCharacterStore(const MKArenaAllocator<MKCharacter>& allocator) : mValues(allocator), mRuns(allocator) {}
    template <typename It>
    MKCharacterStore(It first, It last) {
        if constexpr (std::is_base_of_v<std::random_access_iterator_tag, typename std::iterator_traits<It>::iterator_category>)
            reserve(static_cast<size_t>(last - first));
        for (; first != last; ++first) push_back(*first);
    }
    MKCharacterStore(const MKCharacterStore& o) : mValues(o.mValues), mRuns(o.mRuns) {}
    MKCharacterStore(MKCharacterStore&& o) noexcept : mValues(std::move(o.mValues)), mRuns(std::move(o.mRuns)) {}
    MKCharacterStore& operator=(const MKCharacterStore& o) {
        mValues = o.mValues;
        mRuns = o.mRuns;
        mHint.store(0, std::memory_order_relaxed);
        return *this;
    }
    MKCharacterStore& operator=(MKCharacterStore&& o) noexcept {
        mValues = std::move(o.mValues);
        mRuns = std::move(o.mRuns);
        mHint.store(0, std::memory_order_relaxed);
        return *this;
    }

    size_t size() const { return mValues.size(); }
    bool empty() const { return mValues.empty(); }
    size_t capacity() const { return mValues.capacity(); }
    // Bytes of storage held (values and runs).
    size_t Bytes() const { return mValues.capacity() * sizeof(char32_t) + mRuns.capacity() * sizeof(Run); }
    void reserve(size_t n) { mValues.reserve(n); }
    MKCharacter operator[](size_t i) const {
        const Run& r = mRuns[RunOf(i)];
        return MKCharacter(mValues[i], r.Line, r.Base == -1 ? -1 : r.Base + static_cast<qint64>(i - r.First));
    }
    MKCharacter at(size_t i) const {
        if (i >= size()) throw std::out_of_range("MKCharacterArray::at");
        return (*this)[i];
    }
    MKCharacter back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, static_cast<std::ptrdiff_t>(size())); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void push_back(const MKCharacter& c) {
        const size_t n = mValues.size();
        const qint64 position = c.LocalPosition;
        bool follows = false;
        if (!mRuns.empty()) {
            const Run& r = mRuns.back();
            follows = r.Line == c.Line && (r.Base == -1 ? position == -1 : position == r.Base + static_cast<qint64>(n - r.First));
        }
        if (!follows) mRuns.push_back(Run{n, c.Line, position});
        mValues.push_back(c.Value);
    }
    // The characters of line from first to last (exclusive), at their own positions.
    void AppendLine(const TextLine* line, qint64 first, qint64 last);
    void pop_back() {
        mValues.pop_back();
        if (!mRuns.empty() && mRuns.back().First == mValues.size()) mRuns.pop_back();
    }
    void clear() {
        mValues.clear();
        mRuns.clear();
    }
    // Removes the elements [first, last).
    void erase(size_t first, size_t last);
    template <typename It>
    void append(It first, It last) {
        for (; first != last; ++first) push_back(*first);
    }

private:
    struct Run {
        size_t First;           // index of its first character
        const TextLine* Line;
        qint64 Base;            // position of its first character; -1: all are -1 (line endings)
    };
    size_t RunOf(size_t i) const;

    std::vector<char32_t, MKArenaAllocator<char32_t>> mValues;
    std::vector<Run, MKArenaAllocator<Run>> mRuns;
    mutable std::atomic<size_t> mHint{0};   // the run found last (reads go mostly forward)
};

// An array of characters with shared ownership: copying an MKCharacterArray shares the
// same storage (so a setext heading and its paragraph, or a link and its link data,
// hold one array). Use Copy() for an independent copy. Storage made while a document
// is parsed lives in that document's arena.
//
// An array may also be a view of a range of another one (View), which the text runs
// use instead of copying their container's characters. A view reads through to that
// storage; taking characters off either end only narrows it, and any other change, or
// a copy of the array, first gives it storage of its own.
class MKCharacterArray {
public:
    using Vector = MKCharacterStore;
    MKCharacterArray() = default;
    MKCharacterArray(const MKCharacterArray& other) : mData(other.Shared()) {}
    MKCharacterArray& operator=(const MKCharacterArray& other) {
        if (this != &other) {
            mData = other.Shared();
            mViewOffset = 0;
            mViewLength = -1;
        }
        return *this;
    }
    MKCharacterArray(MKCharacterArray&& other) noexcept
        : mData(std::move(other.mData)), mViewOffset(other.mViewOffset), mViewLength(other.mViewLength) {
        other.mViewOffset = 0;
        other.mViewLength = -1;
    }
    MKCharacterArray& operator=(MKCharacterArray&& other) noexcept {
        if (this != &other) {
            mData = std::move(other.mData);
            mViewOffset = other.mViewOffset;
            mViewLength = other.mViewLength;
            other.mViewOffset = 0;
            other.mViewLength = -1;
        }
        return *this;
    }
    explicit MKCharacterArray(Vector v) : mData(MKMakeShared<Vector>(std::move(v))) {}
    // count characters of base from first, without copying them (a copy when the range
    // is too large for a view).
    static MKCharacterArray View(const MKCharacterArray& base, qsizetype first, qsizetype count);

    MKCharacterArray Copy() const {
        if (IsView()) return MKCharacterArray(Vector(begin(), end()));
        return mData ? MKCharacterArray(*mData) : MKCharacterArray();
    }
    bool SharesWith(const MKCharacterArray& other) const { return mData && mData == other.mData && !IsView() && !other.IsView(); }

    qsizetype size() const {
        if (IsView()) return mViewLength;
        return mData ? static_cast<qsizetype>(mData->size()) : 0;
    }
    bool empty() const { return size() == 0; }
    qint64 LastIndex() const { return static_cast<qint64>(size()) - 1; }
    MKCharacter operator[](qsizetype i) const { return (*mData)[static_cast<size_t>(i + mViewOffset)]; }
    MKCharacter at(qsizetype i) const {
        if (IsView() && (i < 0 || i >= mViewLength)) OutOfRange();
        return mData->at(static_cast<size_t>(i + mViewOffset));
    }
    MKCharacter front() const { return (*this)[0]; }
    MKCharacter back() const { return (*this)[size() - 1]; }
    void push_back(const MKCharacter& c) { Data().push_back(c); }
    void pop_back() {
        if (IsView()) --mViewLength;
        else Data().pop_back();
    }
    void clear() {
        if (IsView()) mViewLength = 0;
        else if (mData) mData->clear();
    }
    void reserve(qsizetype n) { Data().reserve(static_cast<size_t>(n)); }
    // Removes the elements [first, last).
    void erase(qsizetype first, qsizetype last) {
        if (first >= last) return;
        if (IsView() && (first == 0 || last == mViewLength)) {
            if (first == 0) mViewOffset += static_cast<qint32>(last);
            mViewLength -= static_cast<qint32>(last - first);
            return;
        }
        if (!mData) return;
        Data().erase(static_cast<size_t>(first), static_cast<size_t>(last));
    }
    void append(const MKCharacterArray& other) {
        if (other.empty()) return;
        if (&other == this) {
            const MKCharacterArray copy = Copy();
            append(copy);
            return;
        }
        Data().append(other.begin(), other.end());
    }
    Vector::const_iterator begin() const {
        return mData ? mData->cbegin() + (IsView() ? mViewOffset : 0) : Empty().cbegin();
    }
    Vector::const_iterator end() const {
        if (!mData) return Empty().cend();
        return IsView() ? mData->cbegin() + mViewOffset + mViewLength : mData->cend();
    }
    // The underlying vector (allocated on demand; a view gets its own first).
    Vector& Data() {
        Own();
        if (!mData) mData = MKMakeShared<Vector>();
        return *mData;
    }

private:
    bool IsView() const { return mViewLength >= 0; }
    // Turns a view into storage of its own.
    void Own() const {
        if (!IsView()) return;
        auto own = MKMakeShared<Vector>(begin(), end());
        mData = std::move(own);
        mViewOffset = 0;
        mViewLength = -1;
    }
    std::shared_ptr<Vector> Shared() const {
        Own();
        if (!mData) mData = MKMakeShared<Vector>();
        return mData;
    }
    [[noreturn]] static void OutOfRange();
    static const Vector& Empty();
    mutable std::shared_ptr<Vector> mData;
    // For a view: mData is the viewed storage, read from mViewOffset on.
    mutable qint32 mViewOffset = 0;
    mutable qint32 mViewLength = -1;
};

// Single-character tests and small string helpers.
namespace StringExtensions {
std::u32string CharacterArray(const QString& s);
std::u32string CharacterArray(const QChar* data, qsizetype length);
QString FromCodePoints(std::u32string_view s);
QString FromCodePoints(const char32_t* data, qsizetype length);
QString FromCodePoint(char32_t c);
bool IsASCII(char32_t c);
bool IsASCIILetter(char32_t c);
bool IsASCIILetterOrDigit(char32_t c);
bool IsASCIILetterOrDigitOrHyphen(char32_t c);
bool IsDigit(char32_t c);
bool IsHexDigit(char32_t c);
// ASCII characters that upper-casing leaves unchanged (not a-z). The empty value of a
// line ending (0) passes.
bool IsUppercaseASCIICharacter(char32_t c);
bool IsUppercaseASCIILetter(char32_t c);
bool IsExactly(const QString& s, std::initializer_list<QString> candidates);
// Characters of s from start to the end; empty when start is at or past the end.
QString MiddleCharacters(std::u32string_view s, qint64 start);
// length characters of s from start; raises OutOfBoundsException past the end.
QString MiddleCharacters(std::u32string_view s, qint64 start, qint64 length);
} // namespace StringExtensions

// True when the character at index follows an odd run of backslashes. index may equal
// the number of characters; raises OutOfBoundsException for larger or negative ones.
bool IsEscaped(const MKCharacterArray& chars, qint64 index);
// The same test, False when index is 0 or past the last index.
bool IsMarkdownEscaped(const MKCharacterArray& chars, qint64 index);
bool IsMarkdownEscaped(std::u32string_view chars, qint64 index);
bool IsMarkdownEscaped(const QStringList& chars, qint64 index);
// Space, tab or U+00A0; a line ending counts when lineEndingCounts is True.
bool IsMarkdownWhitespace(const MKCharacter& c, bool lineEndingCounts);
// Space, tab or the empty value (0) of a line ending; U+00A0 does not count.
bool IsMarkdownWhitespace(char32_t c);
// One of the 32 ASCII punctuation characters.
bool IsPunctuation(const MKCharacter& c);
bool IsPunctuation(char32_t c);
// One positioned character per character of s, at local positions startPos upward.
MKCharacterArray MKCharacters(const QString& s, const TextLine* line, qint64 startPos);
MKCharacterArray MKCharacters(std::u32string_view s, qint64 from, qint64 count, const TextLine* line, qint64 startPos);
// Values joined, each line ending written as a line feed.
QString ToString(const MKCharacterArray& chars);
// The same from start; length -1, or a range past the end, stops at the last character.
QString ToString(const MKCharacterArray& chars, qint64 start, qint64 length);

} // namespace DozevazaDed
