/*
 * Turns UTF-16 text into code points, keeps them with their line and position, and turns them back
 * into strings. Text enters through CharacterArray, which TextLine copies into a buffer of its
 * own; AppendLine and MKCharacters then build stores of plain values plus runs that say where each
 * stretch came from. RunOf joins the two again on each indexed read, starting from a remembered
 * hint. ToString and FromCodePoints are the way back, and the escape tests scan backwards over any
 * of the character containers. Stores hold bare pointers to lines, so a line has to stay alive and
 * in place while its characters are in use.
 */
#include "markdown/MKText.h"
#include <algorithm>
#include <array>
#include "common/Exceptions.h"
#include "common/Utf8.h"

#include <limits>
#include <stdexcept>

namespace DozevazaDed {

TextLine::TextLine(qint64 number, qint64 start, const QString& value) : Number(number), Start(start)
{
    SetValue(value);
}

// Surrogate pairs are joined on the way in, so Length() can be smaller than length: three UTF-16
// units holding one letter and one pair give a line of 2.
TextLine::TextLine(qint64 number, qint64 start, const QChar* data, qsizetype length) : Number(number), Start(start)
{
    Own(StringExtensions::CharacterArray(data, length));
}

// The initialiser copies the view as it is, which is enough for a line over borrowed storage. A
// line with its own buffer needs a second step, or the copy would point into memory that goes away
// with the original.
TextLine::TextLine(const TextLine& other)
    : Characters(other.Characters), IsDirty(other.IsDirty), Number(other.Number), Start(other.Start),
      mIsBlank(other.mIsBlank), mIsBlankCached(other.mIsBlankCached)
{
    if (other.OwnsCharacters()) Own(other.Characters);
}

// The heap buffer keeps its address when mOwn moves, so the copied view stays valid in the new
// line.
TextLine::TextLine(TextLine&& other) noexcept
    : Characters(other.Characters), IsDirty(other.IsDirty), Number(other.Number), Start(other.Start),
      mOwn(std::move(other.mOwn)), mIsBlank(other.mIsBlank), mIsBlankCached(other.mIsBlankCached)
{
    // The source has given up the buffer, so its view is emptied rather than left pointing at
    // characters that now belong to another line.
    other.Characters = {};
}

TextLine& TextLine::operator=(const TextLine& other)
{
    if (this == &other) return *this;
    IsDirty = other.IsDirty;
    Number = other.Number;
    Start = other.Start;
    mIsBlank = other.mIsBlank;
    mIsBlankCached = other.mIsBlankCached;
    // Own clears the blank flag copied above, so a line with its own characters tests them again
    // on demand; a borrowing line keeps the cached answer.
    if (other.OwnsCharacters()) {
        Own(other.Characters);
    } else {
        mOwn.reset();
        Characters = other.Characters;
    }
    return *this;
}

TextLine& TextLine::operator=(TextLine&& other) noexcept
{
    // Without this check a self-move would reach the last assignment and empty the line.
    if (this == &other) return *this;
    Characters = other.Characters;
    IsDirty = other.IsDirty;
    Number = other.Number;
    Start = other.Start;
    mOwn = std::move(other.mOwn);
    mIsBlank = other.mIsBlank;
    mIsBlankCached = other.mIsBlankCached;
    other.Characters = {};
    return *this;
}

// Copies characters into a fresh buffer and points the view at it. The old buffer is released only
// after the copy is complete, so the argument may be a view into this line's present characters.
void TextLine::Own(std::u32string_view characters)
{
    std::unique_ptr<char32_t[]> own(new char32_t[characters.size() + 1]);
    std::copy(characters.begin(), characters.end(), own.get());
    mOwn = std::move(own);
    Characters = std::u32string_view(mOwn.get(), characters.size());
    // The cached answer described the previous characters.
    mIsBlankCached = false;
}

QString TextLine::Value() const
{
    return StringExtensions::FromCodePoints(Characters);
}

// Replaces the characters only; Number, Start and IsDirty keep their values.
void TextLine::SetValue(const QString& value)
{
    Own(StringExtensions::CharacterArray(value));
}

// An empty line is blank, as is one of spaces and tabs; a no-break space makes it non-blank. The
// scan stops at the first other character and its result is kept until Own installs new text.
bool TextLine::IsBlank() const
{
    if (mIsBlankCached) return mIsBlank;
    bool blank = true;
    for (char32_t c : Characters) {
        if (c != U' ' && c != U'\t') {
            blank = false;
            break;
        }
    }
    mIsBlank = blank;
    mIsBlankCached = true;
    return blank;
}

// A line ending has local position -1, so on a line with Start 40 it gives 39, not the offset
// where the line finishes.
qint64 MKCharacter::AbsolutePosition() const
{
    if (!Line) throw Gearloft::NilObjectException(QStringLiteral("The character has no line."));
    return Line->Start + LocalPosition;
}

QString MKCharacter::ValueString() const
{
    return Value == 0 ? QString() : StringExtensions::FromCodePoint(Value);
}

// The caller must keep first and count inside base; nothing here checks them. The result shares
// base's storage, so changing that storage in place shows through the view.
MKCharacterArray MKCharacterArray::View(const MKCharacterArray& base, qsizetype first, qsizetype count)
{
    if (count <= 0) return MKCharacterArray();
    // A view of a view refers straight to the underlying storage: with base at offset 10 and first
    // 3, the new view starts at 13.
    const qsizetype from = first + (base.IsView() ? base.mViewOffset : 0);
    // Offsets and lengths of views are 32-bit, so a range ending beyond that limit is copied
    // instead.
    if (!base.mData || from + count > std::numeric_limits<qint32>::max())
        return MKCharacterArray(Vector(base.begin() + first, base.begin() + first + count));
    MKCharacterArray view;
    view.mData = base.mData;
    view.mViewOffset = static_cast<qint32>(from);
    view.mViewLength = static_cast<qint32>(count);
    return view;
}

// The range must lie within the line. Only the first character goes through push_back, which
// decides whether the last run continues or a new one starts; characters 3 to 8 (exclusive) of a
// new line add five values and one run with Base 3.
void MKCharacterStore::AppendLine(const TextLine* line, qint64 first, qint64 last)
{
    if (first >= last) return;
    push_back(MKCharacter(line->Characters[static_cast<size_t>(first)], line, first));
    // The rest follows in the run the first one is in.
    const char32_t* data = line->Characters.data();
    mValues.insert(mValues.end(), data + first + 1, data + last);
}

// Removes the values, then rebuilds the runs so that the remaining characters keep their original
// lines and positions. Cutting [3, 5) from one run of ten that starts at 0 leaves a run at 0 with
// Base 0 and a run at 3 with Base 5.
void MKCharacterStore::erase(size_t first, size_t last)
{
    if (first >= last) return;
    const size_t removed = last - first;
    const size_t n = mValues.size();
    mValues.erase(mValues.begin() + static_cast<std::ptrdiff_t>(first), mValues.begin() + static_cast<std::ptrdiff_t>(last));
    // Runs keep their part before first and their part from last on, moved down.
    std::vector<Run, MKArenaAllocator<Run>> runs(mRuns.get_allocator());
    // At most one run can have the removed range strictly inside it and split in two, hence one
    // extra slot.
    runs.reserve(mRuns.size() + 1);
    for (size_t k = 0; k < mRuns.size(); ++k) {
        const Run& r = mRuns[k];
        const size_t end = k + 1 < mRuns.size() ? mRuns[k + 1].First : n;
        if (r.First < first) runs.push_back(r);
        const size_t from = std::max(r.First, last);
        // A run that ends at or before last has no tail to keep. Base -1 marks line endings and
        // must not be advanced, or they would turn into ordinary positions.
        if (from < end)
            runs.push_back(Run{from - removed, r.Line, r.Base == -1 ? -1 : r.Base + static_cast<qint64>(from - r.First)});
    }
    mRuns = std::move(runs);
    mHint.store(0, std::memory_order_relaxed);
}

// Finds the run that holds character i, which must be below size(). Forward reads usually hit the
// hinted run or the next one; other reads use a binary search.
size_t MKCharacterStore::RunOf(size_t i) const
{
    const size_t count = mRuns.size();
    auto holds = [&](size_t k) { return k < count && mRuns[k].First <= i && (k + 1 == count || i < mRuns[k + 1].First); };
    // The hint is only a guess that holds() checks against the present runs, so a stale value
    // costs a search, not a wrong answer. That is why relaxed ordering is enough.
    const size_t hint = mHint.load(std::memory_order_relaxed);
    if (holds(hint)) return hint;
    if (holds(hint + 1)) {
        mHint.store(hint + 1, std::memory_order_relaxed);
        return hint + 1;
    }
    // Finds the first run that starts after i; the one before it holds i. With runs starting at 0,
    // 5 and 6, index 5 yields the third run, and stepping back gives the second.
    const auto it = std::upper_bound(mRuns.begin(), mRuns.end(), i, [](size_t index, const Run& r) { return index < r.First; });
    const size_t k = static_cast<size_t>(it - mRuns.begin()) - 1;
    mHint.store(k, std::memory_order_relaxed);
    return k;
}

// Used by at() for views, whose bounds are narrower than those of the store they read from.
void MKCharacterArray::OutOfRange()
{
    throw std::out_of_range("MKCharacterArray::at");
}

// Arrays without storage take both begin() and end() from this one store, so a loop over them ends
// at once.
const MKCharacterArray::Vector& MKCharacterArray::Empty()
{
    static const Vector empty{MKArenaAllocator<MKCharacter>(nullptr)};
    return empty;
}

namespace StringExtensions {

std::u32string CharacterArray(const QString& s)
{
    return CharacterArray(s.constData(), s.size());
}

std::u32string CharacterArray(const QChar* d, qsizetype n)
{
    // One unit gives at most one code point, so n is enough room; the unused tail is cut off at
    // the end.
    std::u32string out(static_cast<size_t>(n), U'\0');
    size_t k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (u < 0xD800 || u > 0xDFFF) {
            out[k++] = u;
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
            out[k++] = QChar::surrogateToUcs4(u, d[i + 1].unicode());
            // The low surrogate has been consumed with the high one: D83D DE00 becomes the single
            // value 1F600.
            ++i;
        } else {
            out[k++] = U'\uFFFD';   // lone surrogate
        }
    }
    out.resize(k);
    return out;
}

// The first pass counts UTF-16 units, the second writes them. A letter followed by U+1F600 has
// length 2 but needs 3 units. A value of 0 stays a null character here, unlike in ToString.
QString FromCodePoints(const char32_t* data, qsizetype length)
{
    if (length <= 0) return {};
    // Direct conversion: a U+FEFF anywhere, the first character included, is
    // text. Values past U+10FFFF (never made from a QString) go to the shared
    // helper.
    qsizetype units = length;
    for (qsizetype i = 0; i < length; ++i) {
        const char32_t c = data[i];
        if (c > 0xFFFF) {
            if (c > 0x10FFFF) return Gearloft::TextFromCodePoints(data, length);
            ++units;
        }
    }
    // The buffer starts uninitialised, so the loop below must write exactly the number of units
    // counted above.
    QString out(units, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < length; ++i) {
        const char32_t c = data[i];
        if (c <= 0xFFFF) {
            *to++ = static_cast<char16_t>(c);
        } else {
            *to++ = QChar::highSurrogate(c);
            *to++ = QChar::lowSurrogate(c);
        }
    }
    return out;
}

QString FromCodePoints(std::u32string_view s)
{
    return FromCodePoints(s.data(), static_cast<qsizetype>(s.size()));
}

QString FromCodePoint(char32_t c)
{
    // ASCII characters (list bullets, fence and emphasis delimiters) come from a table:
    // such a string costs no allocation and no reference count.
    static constexpr auto kASCII = [] {
        std::array<char16_t, 128> a{};
        for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char16_t>(i);
        return a;
    }();
    // fromRawData does not copy, so the table has to be static to outlive the strings that point
    // at it. Value 0 gives a string of one null character, not an empty one.
    if (c < 128) return QString::fromRawData(reinterpret_cast<const QChar*>(&kASCII[c]), 1);
    if (c < 0x10000) return QString(QChar(static_cast<char16_t>(c)));
    return Gearloft::TextFromCodePoint(c);
}

bool IsASCII(char32_t c) { return c < 128; }
bool IsASCIILetter(char32_t c) { return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'); }
bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsASCIILetterOrDigit(char32_t c) { return IsASCIILetter(c) || IsDigit(c); }
bool IsASCIILetterOrDigitOrHyphen(char32_t c) { return IsASCIILetterOrDigit(c) || c == U'-'; }
bool IsHexDigit(char32_t c) { return IsDigit(c) || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f'); }
bool IsUppercaseASCIICharacter(char32_t c) { return c < 128 && !(c >= U'a' && c <= U'z'); }
bool IsUppercaseASCIILetter(char32_t c) { return c >= U'A' && c <= U'Z'; }

bool IsExactly(const QString& s, std::initializer_list<QString> candidates)
{
    for (const QString& c : candidates)
        if (s == c) return true;
    return false;
}

QString MiddleCharacters(std::u32string_view s, qint64 start)
{
    if (start < 0) throw Gearloft::OutOfBoundsException(QStringLiteral("Negative start."));
    if (start >= static_cast<qint64>(s.size())) return {};
    return FromCodePoints(s.data() + start, static_cast<qsizetype>(s.size()) - start);
}

// A range that ends exactly at the end is allowed: for five characters, start 5 with length 0
// gives an empty string, while start 4 with length 2 raises the exception.
QString MiddleCharacters(std::u32string_view s, qint64 start, qint64 length)
{
    if (start < 0 || length < 0 || start + length > static_cast<qint64>(s.size()))
        throw Gearloft::OutOfBoundsException(QStringLiteral("Range outside the string."));
    if (length == 0) return {};
    return FromCodePoints(s.data() + start, length);
}

} // namespace StringExtensions

namespace {
// Backslashes pair up from the left, each pair being one literal backslash, so only an odd run
// leaves one over to escape the character at index. Two before an asterisk leave it active; three
// escape it.
template <typename Array, typename IsBackslash>
bool EscapedAt(const Array& chars, qint64 index, IsBackslash isBackslash)
{
    qint64 run = 0;
    for (qint64 i = index - 1; i >= 0 && isBackslash(chars[i]); --i) ++run;
    return (run % 2) == 1;
}
} // namespace

bool IsEscaped(const MKCharacterArray& chars, qint64 index)
{
    if (index < 1) return false;
    // index may equal the size because the scan starts one place before it; this tells whether a
    // character added at the end would be escaped.
    if (index > chars.size()) throw Gearloft::OutOfBoundsException(QStringLiteral("Index past the end."));
    return EscapedAt(chars, index, [](const MKCharacter& c) { return c.Value == U'\\'; });
}

bool IsMarkdownEscaped(const MKCharacterArray& chars, qint64 index)
{
    if (index < 0) throw Gearloft::OutOfBoundsException(QStringLiteral("Negative index."));
    if (index == 0 || index > chars.LastIndex()) return false;
    return EscapedAt(chars, index, [](const MKCharacter& c) { return c.Value == U'\\'; });
}

bool IsMarkdownEscaped(std::u32string_view chars, qint64 index)
{
    if (index < 0) throw Gearloft::OutOfBoundsException(QStringLiteral("Negative index."));
    // The size is made signed before the subtraction; unsigned, an empty view would wrap round to
    // a huge last index and let the scan read outside it.
    if (index == 0 || index > static_cast<qint64>(chars.size()) - 1) return false;
    return EscapedAt(chars, index, [](char32_t c) { return c == U'\\'; });
}

bool IsMarkdownEscaped(const QStringList& chars, qint64 index)
{
    if (index < 0) throw Gearloft::OutOfBoundsException(QStringLiteral("Negative index."));
    if (index == 0 || index > chars.size() - 1) return false;
    // Each list entry stands for one character, so only an entry that is exactly one backslash
    // counts.
    return EscapedAt(chars, index, [](const QString& c) { return c == QLatin1String("\\"); });
}

bool IsMarkdownWhitespace(const MKCharacter& c, bool lineEndingCounts)
{
    if (c.Value == U' ' || c.Value == U'\t' || c.Value == U'\u00A0') return true;
    return lineEndingCounts && c.IsLineEnding();
}

bool IsMarkdownWhitespace(char32_t c) { return c == U' ' || c == U'\t' || c == 0; }

bool IsPunctuation(char32_t v)
{
    // The four ranges hold 15, 7, 6 and 4 characters, 32 together; the gaps between them are the
    // digits, the capitals and the small letters.
    return (v >= 0x21 && v <= 0x2F) || (v >= 0x3A && v <= 0x40) || (v >= 0x5B && v <= 0x60) ||
           (v >= 0x7B && v <= 0x7E);
}

bool IsPunctuation(const MKCharacter& c) { return IsPunctuation(c.Value); }

MKCharacterArray MKCharacters(const QString& s, const TextLine* line, qint64 startPos)
{
    const std::u32string cps = StringExtensions::CharacterArray(s);
    return MKCharacters(cps, 0, static_cast<qint64>(cps.size()), line, startPos);
}

// The caller ensures that from + count stays within s. With from 2, count 3 and startPos 7, the
// characters s[2] to s[4] get positions 7 to 9.
MKCharacterArray MKCharacters(std::u32string_view s, qint64 from, qint64 count, const TextLine* line,
                              qint64 startPos)
{
    MKCharacterArray::Vector v;
    v.reserve(static_cast<size_t>(count));
    for (qint64 i = 0; i < count; ++i) v.push_back(MKCharacter(s[static_cast<size_t>(from + i)], line, startPos + i));
    return MKCharacterArray(std::move(v));
}

QString ToString(const MKCharacterArray& chars)
{
    return ToString(chars, 0, -1);
}

QString ToString(const MKCharacterArray& chars, qint64 start, qint64 length)
{
    if (start < 0) throw Gearloft::OutOfBoundsException(QStringLiteral("Negative start."));
    const qint64 lastIndex = chars.LastIndex();
    if (lastIndex < 0) return {};
    // Clamps the inclusive end: with five characters and start 2, length 2 ends at 3 and length 10
    // at 4. A length of 0 or a start past the end leaves last below start and gives an empty
    // string.
    qint64 last = (length == -1 || start + length - 1 >= lastIndex) ? lastIndex : start + length - 1;
    if (last < start) return {};
    qsizetype units = 0;
    bool plain = true;
    for (qint64 i = start; i <= last && plain; ++i) {
        const char32_t v = chars[i].Value;
        // A line ending has value 0 and counts as one unit, the line feed written for it below.
        units += v > 0xFFFF ? 2 : 1;
        plain = v <= 0x10FFFF;
    }
    if (!plain) {
        // Values past U+10FFFF (never made from a QString) go through the
        // shared conversion.
        std::u32string out;
        out.reserve(static_cast<size_t>(last - start + 1));
        for (qint64 i = start; i <= last; ++i) {
            const char32_t v = chars[i].Value;
            // The same line feed replacement as in the direct path, so both give the same text for
            // line endings.
            out.push_back(v == 0 ? U'\n' : v);
        }
        return StringExtensions::FromCodePoints(out);
    }
    QString text(units, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(text.data());
    for (qint64 i = start; i <= last; ++i) {
        const char32_t v = chars[i].Value;
        if (v == 0) {
            *to++ = u'\n';
        } else if (v <= 0xFFFF) {
            *to++ = static_cast<char16_t>(v);
        } else {
            *to++ = QChar::highSurrogate(v);
            *to++ = QChar::lowSurrogate(v);
        }
    }
    return text;
}

} // namespace DozevazaDed
