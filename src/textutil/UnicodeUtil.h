#pragma once
// Code points and what can be said about a single one. Engines that index
// text work on std::u32string; QString stays at the UI boundary. These are
// the shared helpers for moving between the two and for counting.
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace UnicodeUtil {

inline constexpr char32_t ReplacementChar = 0xFFFD;

// --- Conversion and counting ------------------------------------------------

// Lenient UTF-8 decoder over raw bytes. Never fails: a byte that starts no
// usable sequence becomes U+FFFD. Continuation bytes are not checked, so
// malformed input can yield surrogates, overlong forms and values up to
// 0x13FFFF (use IsScalarValue before trusting a value).
std::u32string CodePoints(QByteArrayView utf8);

// Code points of UTF-16 text. A lone surrogate becomes U+FFFD, which is what
// the text would decode to after a round trip through UTF-8.
std::u32string CodePoints(QStringView text);

// Number of code points in the text (a surrogate pair counts once, a lone
// surrogate once).
qsizetype CodePointCount(QStringView text);

// UTF-16 index of the code point at codePointIndex (clamped to the text).
qsizetype Utf16Index(QStringView text, qsizetype codePointIndex);

// Code-point index of UTF-16 index utf16Index (clamped to the text), e.g. for
// QRegularExpression offsets. An index inside a surrogate pair maps to the
// pair's code point.
qsizetype CodePointIndex(QStringView text, qsizetype utf16Index);

// Code point starting at UTF-16 index i, advancing i past it. Requires
// i < text.size(). A lone surrogate gives U+FFFD.
inline char32_t NextCodePoint(QStringView text, qsizetype& i)
{
    const char16_t u = text[i++].unicode();
    if ((u & 0xF800) != 0xD800)
        return u;
    if (u < 0xDC00 && i < text.size()) {
        const char16_t lo = text[i].unicode();
        if ((lo & 0xFC00) == 0xDC00) {
            ++i;
            return (char32_t(u - 0xD800) << 10) + (lo - 0xDC00) + 0x10000;
        }
    }
    return ReplacementChar;
}

// True for U+0000..U+10FFFF outside the surrogate range.
constexpr bool IsScalarValue(char32_t cp)
{
    return cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF);
}

// Appends one code point; a value that is no scalar value is written as
// U+FFFD so the result can always be saved as UTF-8.
inline void AppendCodePoint(QString& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.append(QChar(char16_t((cp & 0xF800) == 0xD800 ? ReplacementChar : cp)));
    } else if (cp <= 0x10FFFF) {
        const char16_t pair[2] = {char16_t(0xD800 + ((cp - 0x10000) >> 10)),
                                  char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))};
        out.append(reinterpret_cast<const QChar*>(pair), 2);
    } else {
        out.append(QChar(char16_t(ReplacementChar)));
    }
}

// Text of one code point (U+FFFD for a value that is no scalar value).
QString CharFromCode(char32_t cp);

// Text of a code point sequence (non-scalar values become U+FFFD).
QString FromCodePoints(std::u32string_view codePoints);

// --- Case -------------------------------------------------------------------

// The simple one-to-one Unicode case mappings. QChar leaves a character
// unchanged where its full mapping has several characters; among those,
// U+0130 and the Greek letters with iota subscript have a simple mapping of
// their own, filled in here. Folding two texts with SimpleLower code point
// by code point keeps their lengths and lets them be compared case-blind.
inline char32_t SimpleLower(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c == 0x130) // İ
        return U'i';
    return char32_t(QChar::toLower(uint(c)));
}

inline char32_t SimpleUpper(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    if (c >= 0x1F80 && c <= 0x1FF3) {
        // ᾀ..ᾇ, ᾐ..ᾗ, ᾠ..ᾧ -> ᾈ..ᾏ, ᾘ..ᾟ, ᾨ..ᾯ
        if (c <= 0x1FA7 && (c & 0xF) < 8)
            return c + 8;
        // ᾳ ῃ ῳ -> ᾼ ῌ ῼ
        if (c == 0x1FB3 || c == 0x1FC3 || c == 0x1FF3)
            return c + 9;
    }
    return char32_t(QChar::toUpper(uint(c)));
}

// The text with SimpleLower applied to each code point (a lone surrogate
// becomes U+FFFD).
QString SimpleLower(QStringView text);

// --- Describing one code point ---------------------------------------------

enum class CharCategory { Control, Whitespace, Invisible, Digit, Letter, Punctuation, Symbol, Mark };

// Approximate class by fixed ranges.
CharCategory CategoryOf(char32_t cp);
QString CategoryName(CharCategory category);
// "Control", "Whitespace", "Invisible", "Digit", "Letter", "Punctuation",
// "Symbol" or "Mark".
QString Category(char32_t cp);

bool IsInvisible(char32_t cp);

// The glyph a listing shows in place of the character (one or two characters).
QString DisplayChar(char32_t cp);

// Short built-in name, or "" when there is none.
QString Name(char32_t cp);

// Appends upper-case hex digits of v, at least minDigits of them.
void AppendHex(QString& out, quint64 v, int minDigits);

// Upper-case hex digits, at least four ("00E9", "1F600").
QString Pad4(qint64 value);
// "U+0041", "U+1F600".
QString UCode(char32_t cp);
// UTF-8 bytes as two-digit hex separated by spaces ("E2 82 AC").
QString UTF8Hex(char32_t cp);
// UTF-16 code units as four-digit hex separated by spaces ("D83D DE00").
QString UTF16Hex(char32_t cp);

} // namespace UnicodeUtil
