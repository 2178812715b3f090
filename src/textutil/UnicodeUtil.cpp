/*
 * Converts text between UTF-8 bytes, UTF-16 and whole code points, maps indexes between the last
 * two, and describes a single code point by class, name, glyph and encoded bytes. The functions
 * keep no state and read only constant tables, so calls may come in any order. Conversions report
 * no errors; where they reject input they put U+FFFD instead. Classification runs through
 * CategoryOf, on which the glyph display builds, while the hex formatters end in AppendHex.
 */
#include "textutil/UnicodeUtil.h"

#include <algorithm>
#include <iterator>

namespace UnicodeUtil {

// The loop header has no step because NextCodePoint advances i, by two for a surrogate pair. The
// inner call picks the char32_t overload.
QString SimpleLower(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();)
        AppendCodePoint(out, SimpleLower(NextCodePoint(text, i)));
    return out;
}

// Collects digits from the lowest up, pads, then writes the buffer backwards: 0xE9 with minDigits
// 4 gives "00E9". Longer values are not cut, and the 16 digits a quint64 can need fit buf.
void AppendHex(QString& out, quint64 v, int minDigits)
{
    static const char digits[] = "0123456789ABCDEF";
    char buf[17];
    int n = 0;
    do {
        buf[n++] = digits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    for (int i = n; i < minDigits; ++i)
        out.append(QLatin1Char('0'));
    while (n > 0)
        out.append(QLatin1Char(buf[--n]));
}

namespace {


// Both ends belong to the range, so a single code point has first equal to last.
struct Range {
    char32_t first;
    char32_t last;
};

// A linear scan that takes the array size from its type, so ranges can be added without keeping a
// count or an order.
template <size_t N>
bool InRanges(char32_t cp, const Range (&ranges)[N])
{
    for (const Range& r : ranges) {
        if (cp >= r.first && cp <= r.last)
            return true;
    }
    return false;
}

const Range kInvisible[] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},
    {0x17B4, 0x17B5}, {0x180B, 0x180E}, {0x200B, 0x200F}, {0x202A, 0x202E},
    {0x2060, 0x206F}, {0x3164, 0x3164}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
    {0xE0000, 0xE007F},
};

// Tab to carriage return (9 to 13) are absent because CategoryOf settles them before it consults
// this table.
const Range kWhitespace[] = {
    {0x20, 0x20}, {0xA0, 0xA0}, {0x1680, 0x1680}, {0x2000, 0x200A},
    {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

const Range kWideDigits[] = {{0x0660, 0x0669}, {0xFF10, 0xFF19}};

// The variation selectors U+FE00 to U+FE0F are listed here and not in kInvisible, so DisplayChar
// shows them on a dotted circle.
const Range kMarks[] = {{0x0300, 0x036F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}};

const Range kWidePunctuation[] = {
    {0xA1, 0xA1}, {0xA7, 0xA7}, {0xAB, 0xAB}, {0xB6, 0xB7}, {0xBB, 0xBB},
    {0xBF, 0xBF}, {0x2010, 0x2027}, {0x2030, 0x205E}, {0x3001, 0x3003},
    {0x3008, 0x3011},
};

// The first range also covers U+00A7, which kWidePunctuation claims too. CategoryOf asks that
// table first, so the sign counts as punctuation.
const Range kWideSymbols[] = {
    {0xA2, 0xA9}, {0xAC, 0xAC}, {0xAE, 0xB1}, {0xB4, 0xB4}, {0xD7, 0xD7},
    {0xF7, 0xF7}, {0x20A0, 0x20CF}, {0x2100, 0x2BFF}, {0x1F000, 0x1FAFF},
};

// Indexed by code point, so position matters: entry 9 is TAB, entry 27 is ESC.
const char* const kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "TAB", "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};

const char* const kDigitWords[10] = {
    "ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE",
};

// One row of the table that Name searches by bisection; a row out of code point order could be
// missed.
struct FixedName {
    char32_t cp;
    const char* name;
};

// Sorted by code point.
const FixedName kFixedNames[] = {
    {0x20, "SPACE"},
    {0x7F, "DEL"},
    {0x85, "NEXT LINE"},
    {0xA0, "NO-BREAK SPACE"},
    {0xAD, "SOFT HYPHEN"},
    {0x1680, "OGHAM SPACE MARK"},
    {0x2000, "EN QUAD"},
    {0x2001, "EM QUAD"},
    {0x2002, "EN SPACE"},
    {0x2003, "EM SPACE"},
    {0x2004, "THREE-PER-EM SPACE"},
    {0x2005, "FOUR-PER-EM SPACE"},
    {0x2006, "SIX-PER-EM SPACE"},
    {0x2007, "FIGURE SPACE"},
    {0x2008, "PUNCTUATION SPACE"},
    {0x2009, "THIN SPACE"},
    {0x200A, "HAIR SPACE"},
    {0x200B, "ZERO WIDTH SPACE"},
    {0x200C, "ZERO WIDTH NON-JOINER"},
    {0x200D, "ZERO WIDTH JOINER"},
    {0x200E, "LEFT-TO-RIGHT MARK"},
    {0x200F, "RIGHT-TO-LEFT MARK"},
    {0x2013, "EN DASH"},
    {0x2014, "EM DASH"},
    {0x2018, "LEFT SINGLE QUOTATION MARK"},
    {0x2019, "RIGHT SINGLE QUOTATION MARK"},
    {0x201C, "LEFT DOUBLE QUOTATION MARK"},
    {0x201D, "RIGHT DOUBLE QUOTATION MARK"},
    {0x2026, "HORIZONTAL ELLIPSIS"},
    {0x2028, "LINE SEPARATOR"},
    {0x2029, "PARAGRAPH SEPARATOR"},
    {0x202A, "LEFT-TO-RIGHT EMBEDDING"},
    {0x202B, "RIGHT-TO-LEFT EMBEDDING"},
    {0x202C, "POP DIRECTIONAL FORMATTING"},
    {0x202D, "LEFT-TO-RIGHT OVERRIDE"},
    {0x202E, "RIGHT-TO-LEFT OVERRIDE"},
    {0x202F, "NARROW NO-BREAK SPACE"},
    {0x205F, "MEDIUM MATHEMATICAL SPACE"},
    {0x2060, "WORD JOINER"},
    {0x20AC, "EURO SIGN"},
    {0x3000, "IDEOGRAPHIC SPACE"},
    {0xFE0E, "VARIATION SELECTOR-15 (text style)"},
    {0xFE0F, "VARIATION SELECTOR-16 (emoji style)"},
    {0xFEFF, "BYTE ORDER MARK / ZERO WIDTH NO-BREAK SPACE"},
    {0xFFFD, "REPLACEMENT CHARACTER"},
};

// Expects an ASCII value. ASCII signs that are not listed, such as $ + < = > and |, become Symbol
// in CategoryOf.
bool IsAsciiPunctuation(char32_t cp)
{
    switch (cp) {
    case '!': case '"': case '#': case '%': case '&': case '\'': case '(':
    case ')': case '*': case ',': case '-': case '.': case '/': case ':':
    case ';': case '?': case '@': case '[': case '\\': case ']': case '_':
    case '{': case '}':
        return true;
    default:
        return false;
    }
}

} // namespace

// Chooses the sequence length by the lead byte and requires the whole sequence to lie within the
// input. E2 82 AC gives 0x2000 | 0x80 | 0x2C = U+20AC. If the input ends after E2 82, each of the
// two bytes becomes its own U+FFFD.
std::u32string CodePoints(QByteArrayView utf8)
{
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype n = utf8.size();
    // One slot per byte is enough, since each step consumes at least one byte and writes one
    // value. The surplus is cut off at the end.
    std::u32string out(size_t(n), U'\0');
    char32_t* o = out.data();
    qsizetype p = 0;
    while (p < n) {
        const unsigned b = s[p];
        if (b < 0x80) {
            *o++ = b;
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF && p + 1 < n) {
            *o++ = ((b & 0x1F) << 6) | (s[p + 1] & 0x3F);
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF && p + 2 < n) {
            *o++ = ((b & 0x0F) << 12) | ((s[p + 1] & 0x3F) << 6) | (s[p + 2] & 0x3F);
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4 && p + 3 < n) {
            *o++ = ((b & 0x07) << 18) | ((s[p + 1] & 0x3F) << 12) | ((s[p + 2] & 0x3F) << 6)
                   | (s[p + 3] & 0x3F);
            p += 4;
        } else {
            *o++ = ReplacementChar;
            // Advancing by a single byte lets decoding resume at the next one: C0, C1, F5 to FF
            // and stray continuation bytes each cost one U+FFFD.
            ++p;
        }
    }
    out.resize(size_t(o - out.data()));
    return out;
}

std::u32string CodePoints(QStringView text)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    std::u32string out(size_t(n), U'\0');
    char32_t* o = out.data();
    for (qsizetype i = 0; i < n;) {
        const char16_t u = s[i];
        // The mask tests for U+D800 to U+DFFF in one comparison. Other units are complete code
        // points and need no call to NextCodePoint.
        if ((u & 0xF800) != 0xD800) {
            *o++ = u;
            ++i;
        } else {
            *o++ = NextCodePoint(text, i);
        }
    }
    out.resize(size_t(o - out.data()));
    return out;
}

// Subtracts one unit for each valid pair: the text a, U+1F600, b has four units and one pair, so
// three code points.
qsizetype CodePointCount(QStringView text)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if ((s[i] & 0xFC00) == 0xD800 && (s[i + 1] & 0xFC00) == 0xDC00) {
            ++pairs;
            // Skips the low half, which cannot begin another pair.
            ++i;
        }
    }
    return n - pairs;
}

// Walks from the start, so the cost grows with the index. In a, U+1F600, b index 2 gives 3. A
// negative index gives 0, one past the end gives text.size().
qsizetype Utf16Index(QStringView text, qsizetype codePointIndex)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (qsizetype k = 0; k < codePointIndex && i < n; ++k)
        NextCodePoint(text, i);
    return i;
}

// Undoes Utf16Index for indexes on a code point boundary. In a, U+1F600, b index 3 gives 3 - 1 =
// 2, while index 2, inside the pair, gives 1.
qsizetype CodePointIndex(QStringView text, qsizetype utf16Index)
{
    utf16Index = std::clamp<qsizetype>(utf16Index, 0, text.size());
    // Every pair that starts before the index is one unit too many; an index
    // inside a pair thus lands on the pair itself.
    qsizetype pairs = 0;
    const char16_t* s = text.utf16();
    for (qsizetype i = 0; i + 1 < text.size() && i < utf16Index; ++i) {
        if ((s[i] & 0xFC00) == 0xD800 && (s[i + 1] & 0xFC00) == 0xDC00) {
            ++pairs;
            ++i;
        }
    }
    return utf16Index - pairs;
}

QString CharFromCode(char32_t cp)
{
    QString s;
    AppendCodePoint(s, cp);
    return s;
}

// Measures first, then writes through a raw pointer into uninitialised storage. Both loops must
// agree on which values take two units, or characters would stay unset or the buffer would be
// overrun. U+1F600 has the offset 0xF600 and gives D83D and DE00.
QString FromCodePoints(std::u32string_view codePoints)
{
    qsizetype length = qsizetype(codePoints.size());
    for (char32_t cp : codePoints)
        length += (cp >= 0x10000 && cp <= 0x10FFFF);
    QString out(length, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (char32_t cp : codePoints) {
        if (cp < 0x10000) {
            *o++ = (cp & 0xF800) == 0xD800 ? char16_t(ReplacementChar) : char16_t(cp);
        } else if (cp <= 0x10FFFF) {
            *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            *o++ = char16_t(ReplacementChar);
        }
    }
    return out;
}

bool IsInvisible(char32_t cp)
{
    return InRanges(cp, kInvisible);
}

// The first match wins, so the order of the tests is part of the result. A value that no test
// claims ends up as Letter.
CharCategory CategoryOf(char32_t cp)
{
    // 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. The other values
    // below 32, DEL and U+0080 to U+009F count as controls.
    if (cp < 32 || (cp >= 127 && cp <= 159))
        return (cp >= 9 && cp <= 13) ? CharCategory::Whitespace : CharCategory::Control;
    if (InRanges(cp, kWhitespace))
        return CharCategory::Whitespace;
    if (IsInvisible(cp))
        return CharCategory::Invisible;
    if (cp >= '0' && cp <= '9')
        return CharCategory::Digit;
    // ASCII is fully decided by this point, so the wide tables below need no ASCII entries.
    if (cp < 128) {
        if ((cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'))
            return CharCategory::Letter;
        return IsAsciiPunctuation(cp) ? CharCategory::Punctuation : CharCategory::Symbol;
    }
    if (InRanges(cp, kWideDigits))
        return CharCategory::Digit;
    if (InRanges(cp, kMarks))
        return CharCategory::Mark;
    if (InRanges(cp, kWidePunctuation))
        return CharCategory::Punctuation;
    if (InRanges(cp, kWideSymbols))
        return CharCategory::Symbol;
    return CharCategory::Letter;
}

QString CategoryName(CharCategory category)
{
    switch (category) {
    case CharCategory::Control: return QStringLiteral("Control");
    case CharCategory::Whitespace: return QStringLiteral("Whitespace");
    case CharCategory::Invisible: return QStringLiteral("Invisible");
    case CharCategory::Digit: return QStringLiteral("Digit");
    case CharCategory::Letter: return QStringLiteral("Letter");
    case CharCategory::Punctuation: return QStringLiteral("Punctuation");
    case CharCategory::Symbol: return QStringLiteral("Symbol");
    case CharCategory::Mark: return QStringLiteral("Mark");
    }
    // Reached only by a value cast to CharCategory that matches no enumerator; the fallback agrees
    // with the one in CategoryOf.
    return QStringLiteral("Letter");
}

QString Category(char32_t cp)
{
    return CategoryName(CategoryOf(cp));
}

// ASCII controls, space and DEL come first because the category switch would give them a less
// specific glyph: TAB gives U+2409 here, but as Whitespace it would become a middle dot.
QString DisplayChar(char32_t cp)
{
    if (cp < 32)
        return QString(QChar(char16_t(0x2400 + cp)));
    if (cp == 32)
        return QString(QChar(char16_t(0x2423)));
    if (cp == 127)
        return QString(QChar(char16_t(0x2421)));
    switch (CategoryOf(cp)) {
    case CharCategory::Control:
    case CharCategory::Invisible:
        return QString(QChar(char16_t(0x25AF)));
    case CharCategory::Whitespace:
        return QString(QChar(char16_t(0x00B7)));
    // A mark combines with the character before it, so it gets the dotted circle U+25CC as a base.
    // This is the case that returns more than one character.
    case CharCategory::Mark: {
        QString s(QChar(char16_t(0x25CC)));
        AppendCodePoint(s, cp);
        return s;
    }
    default:
        return CharFromCode(cp);
    }
}

// Controls, ASCII letters and digits are named by rule, a short list by bisection. Characters
// outside both, such as é or "!", give an empty string.
QString Name(char32_t cp)
{
    if (cp < 32)
        return QString::fromLatin1(kControlNames[cp]);
    if (cp >= 'A' && cp <= 'Z')
        return QStringLiteral("LATIN CAPITAL LETTER ") + QChar(char16_t(cp));
    if (cp >= 'a' && cp <= 'z')
        return QStringLiteral("LATIN SMALL LETTER ") + QChar(char16_t(cp - 'a' + 'A'));
    if (cp >= '0' && cp <= '9')
        return QStringLiteral("DIGIT ") + QLatin1String(kDigitWords[cp - '0']);
    const FixedName* first = std::begin(kFixedNames);
    const FixedName* last = std::end(kFixedNames);
    const FixedName* it = std::lower_bound(first, last, cp,
                                           [](const FixedName& f, char32_t v) { return f.cp < v; });
    // lower_bound yields the first row not below cp, which may belong to another character: U+2010
    // lands on the row for U+2013.
    if (it != last && it->cp == cp)
        return QString::fromLatin1(it->name);
    return QString();
}

QString Pad4(qint64 value)
{
    QString s;
    if (value < 0) {
        s.append(QLatin1Char('-'));
        // Negating in unsigned arithmetic is defined even for the smallest qint64, whose magnitude
        // the signed type cannot hold. A value of -1 gives "-0001".
        AppendHex(s, 0 - quint64(value), 4);
    } else {
        AppendHex(s, quint64(value), 4);
    }
    return s;
}

QString UCode(char32_t cp)
{
    QString s = QStringLiteral("U+");
    AppendHex(s, cp, 4);
    return s;
}

// Splits the value into groups of six bits: U+20AC gives E0 + 2, 80 + 2 and 80 + 2C, printed as
// "E2 82 AC". Surrogates are treated like other values, so 0xD800 gives "ED A0 80".
QString UTF8Hex(char32_t cp)
{
    const quint64 v = cp;
    // Wider than a byte because the lead can exceed FF: 0x400000 gives 0xF0 + 16 = 0x100, printed
    // with three digits.
    quint64 bytes[4];
    int n;
    if (v < 0x80) {
        bytes[0] = v;
        n = 1;
    } else if (v < 0x800) {
        bytes[0] = 0xC0 + v / 64;
        bytes[1] = 0x80 + v % 64;
        n = 2;
    } else if (v < 0x10000) {
        bytes[0] = 0xE0 + v / 4096;
        bytes[1] = 0x80 + (v / 64) % 64;
        bytes[2] = 0x80 + v % 64;
        n = 3;
    } else {
        // The lead is not masked: values past U+10FFFF show what they are.
        bytes[0] = 0xF0 + v / 262144;
        bytes[1] = 0x80 + (v / 4096) % 64;
        bytes[2] = 0x80 + (v / 64) % 64;
        bytes[3] = 0x80 + v % 64;
        n = 4;
    }
    QString s;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            s.append(QLatin1Char(' '));
        AppendHex(s, bytes[i], 2);
    }
    return s;
}

// Splits the offset above 0x10000 into a high part and the low ten bits: U+1F600 leaves 0xF600, so
// D800 + 3D and DC00 + 200 print as "D83D DE00". A surrogate value is printed as it is.
QString UTF16Hex(char32_t cp)
{
    QString s;
    if (cp < 0x10000) {
        AppendHex(s, cp, 4);
    } else {
        const quint64 v = quint64(cp) - 0x10000;
        AppendHex(s, 0xD800 + v / 1024, 4);
        s.append(QLatin1Char(' '));
        AppendHex(s, 0xDC00 + v % 1024, 4);
    }
    return s;
}

} // namespace UnicodeUtil
