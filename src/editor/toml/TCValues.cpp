// Value readers of the TOML reader: strings, numbers, booleans, arrays and
// inline tables.
#include "common/Utf8.h"
#include "editor/toml/TCParser.h"

#include <charconv>
#include <limits>
#include <string>

namespace TomlCodec {

namespace {

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Tab (9), line feed (10) and carriage return (13) do not count as control bytes here. Bytes from
// 128 up pass as well, so multi-byte UTF-8 text is not refused.
inline bool IsControl(unsigned char b)
{
    return (b <= 8) || b == 11 || b == 12 || (b >= 14 && b <= 31) || b == 127;
}

// Returns 0 to 15, or -1 for a byte that is no hex digit; callers test for the negative result.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

using Gearloft::AppendUtf8;

} // namespace

// ---------------------------------------------------------------------------
// Strings

bool TCParser::MaybeParseString(Pos& pos, TCValue& value)
{
    // The opening quote picks the reader, which leaves pos just past the closing quote. On false,
    // pos and value are untouched, so another reader can be tried at the same place.
    const char c = mBytes[pos];
    if (c == '"') {
        value = ParseBasicString(pos);
        return true;
    }
    if (c == '\'') {
        value = ParseLiteralString(pos);
        return true;
    }
    return false;
}

// Plain text is not copied byte by byte: run marks where the pending stretch starts, and it is
// flushed to out when an escape, a line break or the end interrupts it. Every branch that flushes
// and goes on must also reset run, or text would be doubled or lost.
QString TCParser::ParseBasicString(Pos& pos)
{
    // An empty string "" has no third quote and so stays on the single-line path.
    const bool multi = mBytes[pos + 1] == '"' && mBytes[pos + 2] == '"';
    if (multi) {
        pos += 3;
        // A line break directly after the opening quotes is not part of the text.
        if (mBytes[pos] == '\n')
            SkipToNextRow(pos);
    } else {
        pos += 1;
    }
    QByteArray out;
    bool pieces = false; // true once an escape or a line break was added
    Pos run = pos;
    int quotes = 0;
    for (;;) {
        if (pos > mLast)
            RaiseUnexpectedEndOfDataException();
        const unsigned char c = static_cast<unsigned char>(mBytes[pos]);
        if (c == '"') {
            if (!multi) {
                // With no escape met, the text is one unbroken slice of the input and is decoded
                // without going through out.
                if (!pieces) {
                    const Pos start = run;
                    ++pos;
                    return QString::fromUtf8(mBytes + start, pos - 1 - start);
                }
                out.append(mBytes + run, pos - run);
                ++pos;
                break;
            }
            ++quotes;
            // Closing waits until the run of quotes ends, or until the fifth. In a"""" the third
            // quote is followed by another, so the fourth closes and the text is a" with one quote
            // kept.
            if (quotes == 5 || (quotes >= 3 && mBytes[pos + 1] != '"')) {
                // The last three quotes close; up to two before them are text.
                out.append(mBytes + run, pos - 2 - run);
                ++pos;
                break;
            }
            ++pos;
            continue;
        }
        quotes = 0;
        if (c == '\n') {
            if (!multi)
                RaiseUnexpectedEndOfDataException();
            out.append(mBytes + run, pos - run);
            // Line breaks are stored as CR LF: the CR is added here, and run restarts on the line
            // feed itself, so the next flush brings that along.
            out.append('\r');
            pieces = true;
            run = pos;
            SkipToNextRow(pos);
            continue;
        }
        if (c == '\\') {
            pieces = true;
            out.append(mBytes + run, pos - run);
            // Looks past blanks after the backslash, since a line-ending backslash may have
            // trailing spaces or tabs before the break.
            Pos j = pos + 1;
            while (j <= mLast && (mBytes[j] == ' ' || mBytes[j] == '\t'))
                ++j;
            if (j <= mLast && mBytes[j] == '\n') {
                // Line-ending backslash: drop the break and the blanks after it.
                pos = j;
                while (pos <= mLast && (mBytes[pos] == ' ' || mBytes[pos] == '\t' || mBytes[pos] == '\n')) {
                    if (mBytes[pos] == '\n')
                        SkipToNextRow(pos);
                    else
                        ++pos;
                }
                run = pos;
                continue;
            }
            if (j > pos + 1)
                RaiseIllegalCharacterException(pos + 1);
            ++pos;
            InterpretEscaped(pos, out);
            run = pos;
            continue;
        }
        if (IsControl(c))
            RaiseIllegalCharacterException(pos);
        ++pos;
    }
    return QString::fromUtf8(out);
}

// Expects pos on the character after the backslash and leaves it after the whole escape. The
// result is appended as UTF-8, because the caller decodes out as a whole.
void TCParser::InterpretEscaped(Pos& pos, QByteArray& out)
{
    if (pos > mLast)
        RaiseException(QStringLiteral("Unexpected end of data"));
    const char c = mBytes[pos];
    switch (c) {
    case 'b': out.append('\b'); ++pos; return;
    case 't': out.append('\t'); ++pos; return;
    case 'n': out.append('\n'); ++pos; return;
    case 'f': out.append('\f'); ++pos; return;
    case 'r': out.append('\r'); ++pos; return;
    case '"': out.append('"'); ++pos; return;
    case '\\': out.append('\\'); ++pos; return;
    case 'u':
    case 'U': {
        const int n = c == 'u' ? 4 : 8;
        // The digits occupy pos + 1 to pos + n, so all n must lie at or before mLast.
        if (mLast - pos < n)
            RaiseUnexpectedEndOfDataException();
        char32_t cp = 0;
        for (int i = 1; i <= n; ++i) {
            const int h = HexValue(mBytes[pos + i]);
            // A non-hex byte is refused rather than counted, so a closing
            // quote is never swallowed.
            if (h < 0)
                RaiseIllegalCharacterException(pos + i);
            // Each digit shifts the earlier ones up by four bits: 00E9 runs through 0, 0, 0xE and
            // 0xE9. Eight digits fill the 32 bits exactly, so none is shifted out.
            cp = (cp << 4) | char32_t(h);
        }
        // Surrogates and values above 0x10FFFF are not Unicode scalar values and have no valid
        // UTF-8 form.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            RaiseException(QStringLiteral("Invalid Unicode sequence on row %1").arg(mRowNumber));
        AppendUtf8(out, cp);
        pos += 1 + n;
        return;
    }
    default:
        RaiseIllegalCharacterException(pos);
    }
}

// Backslashes have no meaning here, so the text is a single slice from start to end, and only the
// line breaks of the multi-line form need rewriting.
QString TCParser::ParseLiteralString(Pos& pos)
{
    const bool multi = mBytes[pos + 1] == '\'' && mBytes[pos + 2] == '\'';
    if (multi) {
        pos += 3;
        if (mBytes[pos] == '\n')
            SkipToNextRow(pos);
    } else {
        pos += 1;
    }
    const Pos start = pos;
    Pos end = pos; // one past the text
    int quotes = 0;
    for (;;) {
        if (pos > mLast)
            RaiseUnexpectedEOL();
        const unsigned char c = static_cast<unsigned char>(mBytes[pos]);
        if (c == '\'') {
            if (!multi) {
                end = pos;
                ++pos;
                break;
            }
            ++quotes;
            // Same closing rule as in ParseBasicString: with five quotes after the text, pos
            // stands on the fifth, end on the third, and two quotes remain as text.
            if (quotes == 5 || (quotes >= 3 && mBytes[pos + 1] != '\'')) {
                end = pos - 2;
                ++pos;
                break;
            }
            ++pos;
            continue;
        }
        quotes = 0;
        if (c == '\n') {
            if (!multi)
                RaiseUnexpectedEndOfDataException();
            SkipToNextRow(pos);
            continue;
        }
        if (IsControl(c))
            RaiseIllegalCharacterException(pos);
        ++pos;
    }
    if (!multi)
        return QString::fromUtf8(mBytes + start, end - start);
    QByteArray text(mBytes + start, end - start);
    // Gives multi-line literals the same CR LF breaks that ParseBasicString produces.
    if (text.contains('\n'))
        text.replace("\n", "\r\n");
    return QString::fromUtf8(text);
}

// ---------------------------------------------------------------------------
// Numbers

TCParser::Pos TCParser::ScanDigits(Pos e) const
{
    // Stops at the first byte that is neither digit nor underscore. Only doubled underscores are
    // refused here; callers check the byte before the returned position for a trailing one.
    while (IsDigit(mBytes[e]) || mBytes[e] == '_') {
        if (mBytes[e] == '_' && mBytes[e + 1] == '_')
            RaiseUnderscore();
        ++e;
    }
    return e;
}

// Reads the digits after 0x, 0o or 0b and stops at the first byte that does not fit the base. The
// caller detects missing digits by pos not having moved.
qint64 TCParser::ParsePrefixed(Pos& pos, int base)
{
    MaybeRaiseInvalidUnderscoreException(pos);
    // These integers are never negative and must fit 64 signed bits.
    constexpr quint64 max = quint64(std::numeric_limits<qint64>::max());
    quint64 value = 0;
    while (pos <= mLast) {
        const char c = mBytes[pos];
        int d = -1;
        if (base == 16)
            d = HexValue(c);
        else if (c >= '0' && c < char('0' + base))
            d = c - '0';
        if (d >= 0) {
            // Tested before multiplying, so the product cannot wrap. In base 16,
            // 0x7FFFFFFFFFFFFFFF just passes, while the last digit of 0x8000000000000000 fails
            // because the value so far exceeds max / 16.
            if (value > (max - quint64(d)) / quint64(base))
                RaiseException(QStringLiteral("Integer is out of range on row %1").arg(mRowNumber));
            value = value * quint64(base) + quint64(d);
            ++pos;
        } else if (c == '_') {
            if (mBytes[pos + 1] == '_')
                RaiseUnderscore();
            ++pos;
        } else {
            break;
        }
    }
    return qint64(value);
}

// Tries the prefixed forms, then inf and nan, then decimal integers and floats. It works on copies
// of pos, so a false result leaves pos and value unchanged; malformed numbers raise instead.
bool TCParser::MaybeParseNumber(Pos& pos, TCValue& value)
{
    const Pos p = pos;
    const char c = mBytes[p];
    if (c == '0') {
        const char n = mBytes[p + 1];
        if (n == 'x' || n == 'o' || n == 'b') {
            Pos q = p + 2;
            const qint64 v = ParsePrefixed(q, n == 'x' ? 16 : n == 'o' ? 8 : 2);
            if (mBytes[q - 1] == '_')
                RaiseUnderscore();
            if (q == p + 2)
                RaiseIllegalCharacterException(p + 2);
            value = v;
            pos = q;
            return true;
        }
        // A zero not followed by a fraction or an exponent is complete by itself; for 012 the
        // value is 0 and pos is left on the 1.
        if (n != '.' && n != 'e' && n != 'E') {
            value = qint64(0);
            pos = p + 1;
            return true;
        }
    }

    // From here s points past an optional sign, while p still includes it for the later
    // conversion.
    Pos s = p;
    if (c == '+' || c == '-')
        s = p + 1;
    const bool negative = c == '-';
    if (mBytes[s] == 'i' && mBytes[s + 1] == 'n' && mBytes[s + 2] == 'f') {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        pos = s + 3;
        return true;
    }
    if (mBytes[s] == 'n' && mBytes[s + 1] == 'a' && mBytes[s + 2] == 'n') {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        value = negative ? -nan : nan;
        pos = s + 3;
        return true;
    }

    const char d = mBytes[s];
    // Covers signed zeros: +0 and -0 give the integer 0, +01 is no number, and -0.5 goes on to the
    // float path.
    if (d == '0') {
        const char n = mBytes[s + 1];
        if (IsDigit(n))
            return false;
        if (n != '.' && n != 'e' && n != 'E') {
            value = qint64(0);
            pos = s + 1;
            return true;
        }
    } else if (d < '1' || d > '9') {
        return false;
    }

    Pos e = ScanDigits(s);
    const char after = mBytes[e];
    std::string text;
    // from_chars accepts neither underscores nor a leading plus, so both are dropped while the
    // minus stays: +1_000 becomes 1000.
    auto collect = [&](Pos from, Pos to) {
        text.clear();
        for (Pos i = from; i < to; ++i)
            if (mBytes[i] != '_' && mBytes[i] != '+')
                text.push_back(mBytes[i]);
    };

    if (after != '.' && after != 'e' && after != 'E') {
        if (mBytes[e - 1] == '_')
            RaiseUnderscore();
        collect(p, e);
        qint64 v = 0;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
        // The text is only digits with an optional minus, so a failure here means overflow.
        // Because the sign is converted along with the digits, -9223372036854775808 is still
        // accepted.
        if (res.ec != std::errc() || res.ptr != text.data() + text.size())
            RaiseException(QStringLiteral("Integer is out of range on row %1").arg(mRowNumber));
        value = v;
        pos = e;
        return true;
    }

    // Refuses an underscore before the point or the exponent, as in 1_.5 or 1_e3.
    if (mBytes[e - 1] == '_')
        RaiseUnderscore();
    if (mBytes[e] == '.') {
        // At least one digit must follow the point, so 1. and 1.e5 are refused.
        if (!IsDigit(mBytes[e + 1]))
            RaiseIllegalCharacterException(e + 1);
        e = ScanDigits(e + 1);
        if (mBytes[e - 1] == '_')
            RaiseUnderscore();
    }
    if (mBytes[e] == 'e' || mBytes[e] == 'E') {
        Pos x = e + 1;
        if (mBytes[x] == '+' || mBytes[x] == '-')
            ++x;
        // Exponent digits may have leading zeros (1e06, 2.5e-05).
        if (!IsDigit(mBytes[x]))
            RaiseIllegalCharacterException(x);
        e = ScanDigits(x);
    }
    if (mBytes[e - 1] == '_')
        RaiseUnderscore();
    collect(p, e);
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity, underflow as zero.
        const auto ePos = text.find_first_of("eE");
        const bool tiny = ePos != std::string::npos && ePos + 1 < text.size() && text[ePos + 1] == '-';
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        // The sign is kept for both results: -1e400 becomes negative infinity and -1e-400 becomes
        // -0.0.
        v = text[0] == '-' ? -magnitude : magnitude;
    } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
        RaiseException(QStringLiteral("Illegal value on row %1").arg(mRowNumber));
    }
    value = v;
    pos = e;
    return true;
}

// ---------------------------------------------------------------------------
// Booleans, arrays, inline tables

bool TCParser::MaybeParseBoolean(Pos& pos, TCValue& value)
{
    // Matches the lower-case words only and does not look at the byte that follows; pos is left
    // there for the caller.
    const char* b = mBytes + pos;
    if (b[0] == 't' && b[1] == 'r' && b[2] == 'u' && b[3] == 'e') {
        value = true;
        pos += 4;
        return true;
    }
    if (b[0] == 'f' && b[1] == 'a' && b[2] == 'l' && b[3] == 's' && b[4] == 'e') {
        value = false;
        pos += 5;
        return true;
    }
    return false;
}

// commaDue is true right after an element. That refuses [,] and [1,,2] for a stray comma and [1 2]
// for a missing one, while [1, 2,] passes because the closing bracket is taken in either state.
bool TCParser::MaybeParseArray(Pos& pos, TCValue& value)
{
    if (mBytes[pos] != '[')
        return false;
    ++pos;
    auto array = std::make_shared<TCArray>();
    bool commaDue = false;
    for (;;) {
        if (pos > mLast)
            RaiseUnexpectedEndOfDataException();
        const char c = mBytes[pos];
        if (c == ',') {
            if (!commaDue)
                RaiseIllegalCharacterException(pos);
            commaDue = false;
            ++pos;
        } else if (c == ' ' || c == '\t') {
            ++pos;
        } else if (c == '\n') {
            SkipToNextRow(pos);
        } else if (c == '#') {
            MaybeParseComment(pos);
        } else if (c == ']') {
            ++pos;
            SkipWhitespace(pos);
            value = std::move(array);
            return true;
        } else {
            if (commaDue)
                RaiseIllegalCharacterException(pos);
            // Elements may be arrays or tables themselves, so the parser recurses here and nesting
            // uses stack.
            array->push_back(ParseValue(pos));
            commaDue = true;
        }
    }
}

bool TCParser::MaybeParseTable(Pos& pos, TCValue& value)
{
    if (mBytes[pos] != '{')
        return false;
    ++pos;
    // The derived type makes IsInline return true, which is how the table is later told apart from
    // one not written in braces.
    auto table = std::make_shared<TCInlineDictionary>();
    SkipWhitespace(pos);
    // The empty table needs its own exit, because the loop below starts by reading a key.
    if (pos <= mLast && mBytes[pos] == '}') {
        ++pos;
        value = std::move(table);
        return true;
    }
    bool commaDue = false;
    for (;;) {
        if (pos > mLast)
            RaiseUnexpectedEndOfDataException();
        if (!commaDue) {
            // The table stays owned by the local shared pointer, so it is freed if reading an
            // entry throws.
            ParseKeyAndValueIntoDictionary(pos, table.get());
            commaDue = true;
        } else {
            const char c = mBytes[pos];
            if (c == ',') {
                ++pos;
                commaDue = false;
            } else if (c == '}') {
                ++pos;
                value = std::move(table);
                return true;
            } else {
                RaiseIllegalCharacterException(pos);
            }
        }
        SkipWhitespace(pos);
    }
}

} // namespace TomlCodec
