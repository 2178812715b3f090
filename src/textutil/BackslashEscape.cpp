/*
 * Turns text into the escaped form of a string literal (JSON, C family, Python), a regular
 * expression, a shell word or an SQL string, and reads such forms back. Escape picks a writer by
 * style and walks the UTF-16 text with NextCodePoint; Unescape first converts the text to code
 * points, so that one index step is one character, and then picks the matching reader. Writers and
 * readers append to a QString owned by the caller and keep no state between calls. A style that is
 * not recognised is handled as JSON on the way out and by the shared literal reader on the way
 * back. The readers do not fail on malformed input: an escape they cannot read stays in the output
 * as written.
 */
#include "textutil/BackslashEscape.h"
#include "textutil/UnicodeUtil.h"

#include <limits>
#include <string>

namespace BackslashEscape {

namespace {

using UnicodeUtil::AppendHex;

void AppendSignedHex(QString& out, qint64 v, int minDigits)
{
    if (v < 0) {
        out.append(QLatin1Char('-'));
        // Subtracting in unsigned arithmetic gives the magnitude even for the smallest qint64,
        // whose negation does not fit in a qint64.
        AppendHex(out, 0 - quint64(v), minDigits);
    } else {
        AppendHex(out, quint64(v), minDigits);
    }
}

void AppendUnicodeEscape(QString& out, char32_t cp, bool longForm)
{
    if (cp < 0x10000) {
        out.append(QLatin1String("\\u"));
        AppendHex(out, cp, 4);
    } else if (longForm) {
        out.append(QLatin1String("\\U"));
        AppendHex(out, cp, 8);
    } else {
        // Past 0x10000, a code point up to 0x10FFFF leaves 20 bits, ten for each half of the pair.
        // U+1F600 gives v = 0xF600, so the halves are 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 =
        // DE00.
        const quint64 v = quint64(cp) - 0x10000;
        out.append(QLatin1String("\\u"));
        AppendHex(out, 0xD800 + v / 1024, 4);
        out.append(QLatin1String("\\u"));
        AppendHex(out, 0xDC00 + v % 1024, 4);
    }
}

// A UTF-16 unit that styles 0-2 write as itself, without looking further.
inline bool IsPlainLiteralUnit(char16_t u, bool escapeNonAscii)
{
    if (u < 128)
        return u >= 0x20 && u != 0x7F && u != '"' && u != '\\';
    // The mask matches both kinds of surrogate (D800 to DFFF). They must leave the fast path so
    // that NextCodePoint can join a pair into one character. U+2028 and U+2029 leave it because
    // all three styles write them as escapes, whatever escapeNonAscii says.
    return !escapeNonAscii && u != 0x2028 && u != 0x2029 && (u & 0xF800) != 0xD800;
}

// Styles 0 (JSON), 1 (C family) and 2 (Python).
void EscapeLiteral(QString& out, QStringView text, int style, bool escapeNonAscii)
{
    const bool json = style == Json;
    const qsizetype n = text.size();
    const char16_t* s = text.utf16();
    qsizetype i = 0;
    while (i < n) {
        // Copy a run of characters that are written as themselves in one piece.
        const qsizetype run = i;
        while (i < n && IsPlainLiteralUnit(s[i], escapeNonAscii))
            ++i;
        if (i > run)
            out.append(text.mid(run, i - run));
        if (i >= n)
            break;
        // This moves i past the whole character, so s[i] below is already the unit that follows
        // it. The loop relies on this step to advance, since the cases only append and continue.
        const char32_t cp = UnicodeUtil::NextCodePoint(text, i);
        // C reads up to three octal digits after a backslash and any number
        // of hex digits after \x, so a digit that follows such an escape
        // would be read into it.
        const char16_t next = i < n ? s[i] : 0;
        const bool octalNext = next >= u'0' && next <= u'7';
        // Octal and hex need separate tests: an 8 or an A ends an octal escape but would be taken
        // into a \x escape.
        const bool hexNext = (next >= u'0' && next <= u'9') || (next >= u'a' && next <= u'f') || (next >= u'A' && next <= u'F');
        // The apostrophe has no case here, as the literals are delimited by double quotes. A
        // continue inside the switch goes on with the outer while loop.
        switch (cp) {
        case U'"': out.append(QLatin1String("\\\"")); continue;
        case U'\\': out.append(QLatin1String("\\\\")); continue;
        case U'\n': out.append(QLatin1String("\\n")); continue;
        case U'\r': out.append(QLatin1String("\\r")); continue;
        case U'\t': out.append(QLatin1String("\\t")); continue;
        case U'\b': out.append(QLatin1String("\\b")); continue;
        case U'\f': out.append(QLatin1String("\\f")); continue;
        case U'\a': out.append(json ? QLatin1String("\\u0007") : QLatin1String("\\a")); continue;
        case U'\v': out.append(json ? QLatin1String("\\u000B") : QLatin1String("\\v")); continue;
        case 0x2028: out.append(QLatin1String("\\u2028")); continue;
        case 0x2029: out.append(QLatin1String("\\u2029")); continue;
        case 0:
            // In C, \0 followed by the digit 7 would be read as the single escape \07, so the full
            // three digits are written there. Python's \x takes exactly two digits and needs no
            // such care.
            if (json)
                out.append(QLatin1String("\\u0000"));
            else if (style == CFamily)
                out.append(octalNext ? QLatin1String("\\000") : QLatin1String("\\0"));
            else
                out.append(QLatin1String("\\x00"));
            continue;
        default:
            break;
        }
        if (cp < 0x20 || cp == 0x7F) {
            if (json) {
                out.append(QLatin1String("\\u"));
                AppendHex(out, cp, 4);
            } else if (style == CFamily && hexNext) {
                // Three octal digits end the escape by themselves. Escape (0x1B) before the letter
                // A becomes \033A, whereas \x1BA would be read as one number.
                out.append(QLatin1Char('\\'));
                out.append(QLatin1Char(char('0' + ((cp >> 6) & 7))));
                out.append(QLatin1Char(char('0' + ((cp >> 3) & 7))));
                out.append(QLatin1Char(char('0' + (cp & 7))));
            } else {
                out.append(QLatin1String("\\x"));
                AppendHex(out, cp, 2);
            }
        } else if (cp > 0x7F && escapeNonAscii) {
            // JSON has no \U escape, so characters above U+FFFF become a surrogate pair there and
            // a single \U in C and Python.
            AppendUnicodeEscape(out, cp, !json);
        } else {
            UnicodeUtil::AppendCodePoint(out, cp);
        }
    }
}

// Puts a backslash before each character of the special set and writes line feed, carriage return
// and tab as letters, which UnescapeRegex turns back. The slash is in the set because some
// languages delimit a pattern with it.
void EscapeRegex(QString& out, QStringView text)
{
    static const QLatin1String special("\\^$.|?*+()[]{}/");
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char32_t cp = UnicodeUtil::NextCodePoint(text, i);
        // The range test must come before the cast: U+0124 cut down to a char would be 0x24, the
        // dollar sign, and would be taken for a special character.
        if (cp < 128 && special.contains(QLatin1Char(char(cp)))) {
            out.append(QLatin1Char('\\'));
            out.append(QLatin1Char(char(cp)));
        } else if (cp == U'\n') {
            out.append(QLatin1String("\\n"));
        } else if (cp == U'\r') {
            out.append(QLatin1String("\\r"));
        } else if (cp == U'\t') {
            out.append(QLatin1String("\\t"));
        } else {
            UnicodeUtil::AppendCodePoint(out, cp);
        }
    }
}

void EscapeShellWord(QString& out, QStringView text)
{
    static const QLatin1String special(" !\"#$&'()*;<>?[\\]^`{|}~");
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char32_t cp = UnicodeUtil::NextCodePoint(text, i);
        if (cp == U'\t' || cp == U'\n') {
            // A backslash would make a line break a continuation (dropped) and
            // a tab still splits words; single quotes keep both as they are.
            out.append(QLatin1Char('\''));
            UnicodeUtil::AppendCodePoint(out, cp);
            out.append(QLatin1Char('\''));
            continue;
        }
        if (cp < 128 && special.contains(QLatin1Char(char(cp))))
            out.append(QLatin1Char('\\'));
        UnicodeUtil::AppendCodePoint(out, cp);
    }
}

// Whole-text replacement of every apostrophe, as the shell-quoted and SQL
// forms need.
QString ReplaceApostrophes(QStringView text, QLatin1String with, bool wrap)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    if (wrap)
        out.append(QLatin1Char('\''));
    qsizetype p = 0;
    // Each round copies the text up to the next apostrophe and then the replacement; p is the
    // first unit not yet copied. Text without an apostrophe leaves at once and is copied whole
    // after the loop.
    while (true) {
        const qsizetype a = text.indexOf(u'\'', p);
        if (a < 0)
            break;
        out.append(text.mid(p, a - p));
        out.append(with);
        p = a + 1;
    }
    out.append(text.mid(p));
    if (wrap)
        out.append(QLatin1Char('\''));
    return out;
}

// Returns -1 for anything but an ASCII hex digit, which HexValue passes on as its own failure
// value.
int HexDigit(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

bool IsSurrogate(qint64 v)
{
    return v >= 0xD800 && v <= 0xDFFF;
}

// A value read from \U or \u{...}: a surrogate cannot be stored as text.
void AppendScalar(QString& out, qint64 v)
{
    UnicodeUtil::AppendCodePoint(out, IsSurrogate(v) ? UnicodeUtil::ReplacementChar : char32_t(v));
}

// Writes the first apostrophe of a doubled pair and steps over the second. A single one stays, so
// three in a row become two.
void UnescapeSql(QString& out, std::u32string_view cps)
{
    const size_t n = cps.size();
    for (size_t i = 0; i < n; ++i) {
        UnicodeUtil::AppendCodePoint(out, cps[i]);
        if (cps[i] == U'\'' && i + 1 < n && cps[i + 1] == U'\'')
            ++i;
    }
}

void UnescapeShell(QString& out, std::u32string_view cps)
{
    const size_t n = cps.size();
    size_t i = 0;
    while (i < n) {
        const char32_t c = cps[i];
        // The four characters '\'' are how Escape writes an apostrophe inside a quoted shell word;
        // they give back one apostrophe. The next branch undoes the quoted tab or line feed of
        // EscapeShellWord. Any other apostrophe is kept as it is.
        if (c == U'\'' && i + 3 < n && cps[i + 1] == U'\\' && cps[i + 2] == U'\'' && cps[i + 3] == U'\'') {
            out.append(QLatin1Char('\''));
            i += 4;
        } else if (c == U'\'' && i + 2 < n && (cps[i + 1] == U'\t' || cps[i + 1] == U'\n') && cps[i + 2] == U'\'') {
            UnicodeUtil::AppendCodePoint(out, cps[i + 1]);
            i += 3;
        } else if (c == U'\\' && i + 1 < n) {
            // Whatever follows the backslash is taken literally, even a line feed, unlike in
            // UnescapeShellQuoted, which drops it. A backslash at the very end falls to the last
            // branch and is kept.
            UnicodeUtil::AppendCodePoint(out, cps[i + 1]);
            i += 2;
        } else {
            UnicodeUtil::AppendCodePoint(out, c);
            i += 1;
        }
    }
}

// A shell word read as bash reads it: a backslash outside quotes takes the
// next character literally (a backslash before a line break joins the lines);
// inside '...' nothing is special; inside "..." a backslash escapes only
// $ ` " \ and a line break. An unclosed quote stays as written.
void UnescapeShellQuoted(QString& out, std::u32string_view cps)
{
    const size_t n = cps.size();
    size_t i = 0;
    while (i < n) {
        const char32_t c = cps[i];
        if (c == U'\\' && i + 1 < n) {
            if (cps[i + 1] != U'\n')
                UnicodeUtil::AppendCodePoint(out, cps[i + 1]);
            i += 2;
        } else if (c == U'\'' && cps.find(U'\'', i + 1) != std::u32string_view::npos) {
            // Quoted and unquoted pieces simply join up, so 'it'\''s' is read as it, then an
            // escaped apostrophe, then s, and gives it's.
            const size_t close = cps.find(U'\'', i + 1);
            for (size_t k = i + 1; k < close; ++k)
                UnicodeUtil::AppendCodePoint(out, cps[k]);
            i = close + 1;
        } else if (c == U'"') {
            // Find the closing quote first, so an unclosed one stays as written.
            size_t close = i + 1;
            // A backslash carries the scan over the next character, so an escaped quote does not
            // close the string. That step can land beyond n, hence the >= test below.
            while (close < n && cps[close] != U'"')
                close += cps[close] == U'\\' ? 2 : 1;
            if (close >= n) {
                out.append(QLatin1Char('"'));
                ++i;
                // Only the quote itself has been used up; the text after it is read again by the
                // rules for unquoted text.
                continue;
            }
            for (size_t k = i + 1; k < close; ++k) {
                const char32_t d = cps[k];
                if (d == U'\\' && k + 1 < close) {
                    const char32_t e = cps[k + 1];
                    if (e == U'$' || e == U'`' || e == U'"' || e == U'\\' || e == U'\n') {
                        if (e != U'\n')
                            UnicodeUtil::AppendCodePoint(out, e);
                        ++k;
                        continue;
                    }
                }
                // A backslash before any other character is ordinary text: it is written here, and
                // the character after it in the next round.
                UnicodeUtil::AppendCodePoint(out, d);
            }
            i = close + 1;
        } else {
            UnicodeUtil::AppendCodePoint(out, c);
            ++i;
        }
    }
}

void UnescapeRegex(QString& out, std::u32string_view cps)
{
    const size_t n = cps.size();
    size_t i = 0;
    while (i < n) {
        const char32_t c = cps[i];
        // A backslash at the very end has nothing to escape and is written like any other
        // character.
        if (c != U'\\' || i + 1 >= n) {
            UnicodeUtil::AppendCodePoint(out, c);
            ++i;
            continue;
        }
        const char32_t e = cps[i + 1];
        i += 2;
        if (e == U'n') {
            out.append(QLatin1Char('\n'));
        } else if (e == U'r') {
            out.append(QLatin1Char('\r'));
        } else if (e == U't') {
            out.append(QLatin1Char('\t'));
        } else if ((e >= '0' && e <= '9') || (e >= 'A' && e <= 'Z') || (e >= 'a' && e <= 'z')) {
            // Class escapes and back-references stay as written.
            out.append(QLatin1Char('\\'));
            out.append(QLatin1Char(char(e)));
        } else {
            // Punctuation and non-ASCII characters lose their backslash, so \. becomes a plain
            // dot.
            UnicodeUtil::AppendCodePoint(out, e);
        }
    }
}

// Styles 0-2: the shared table of C-like escapes.
void UnescapeLiteral(QString& out, std::u32string_view cps)
{
    const qint64 n = qint64(cps.size());
    qint64 i = 0;
    while (i < n) {
        const char32_t c = cps[size_t(i)];
        if (c != U'\\' || i + 1 >= n) {
            UnicodeUtil::AppendCodePoint(out, c);
            ++i;
            continue;
        }
        const char32_t e = cps[size_t(i + 1)];
        i += 2;
        switch (e) {
        case U'n': out.append(QLatin1Char('\n')); continue;
        case U'r': out.append(QLatin1Char('\r')); continue;
        case U't': out.append(QLatin1Char('\t')); continue;
        case U'b': out.append(QChar(0x08)); continue;
        case U'f': out.append(QChar(0x0C)); continue;
        case U'v': out.append(QChar(0x0B)); continue;
        case U'a': out.append(QChar(0x07)); continue;
        case U'\\':
        case U'"':
        case U'\'':
        case U'/':
            out.append(QLatin1Char(char(e)));
            continue;
        case U'x': {
            const qint64 v = HexValue(cps, i, 2);
            if (v >= 0) {
                UnicodeUtil::AppendCodePoint(out, char32_t(v));
                i += 2;
            } else {
                out.append(QLatin1String("\\x"));
            }
            continue;
        }
        case U'U': {
            const qint64 v = HexValue(cps, i, 8);
            if (v >= 0 && v <= 0x10FFFF) {
                AppendScalar(out, v);
                i += 8;
            } else {
                out.append(QLatin1String("\\U"));
            }
            continue;
        }
        case U'u': {
            const qint64 p = i;
            if (p < n && cps[size_t(p)] == U'{') {
                qint64 close = -1;
                // The closing brace is searched for up to p + 8, which leaves room for at most
                // seven digits.
                for (qint64 q = p + 1; q <= p + 8 && q < n; ++q) {
                    if (cps[size_t(q)] == U'}') {
                        close = q;
                        break;
                    }
                }
                const qint64 v = close > p + 1 ? HexValue(cps, p + 1, close - p - 1) : -1;
                if (v >= 0 && v <= 0x10FFFF) {
                    AppendScalar(out, v);
                    i = close + 1;
                } else {
                    out.append(QLatin1String("\\u"));
                }
                continue;
            }
            qint64 v = HexValue(cps, p, 4);
            if (v < 0) {
                out.append(QLatin1String("\\u"));
                continue;
            }
            i = p + 4;
            if (v >= 0xD800 && v <= 0xDBFF && p + 9 < n && cps[size_t(p + 4)] == U'\\'
                && cps[size_t(p + 5)] == U'u') {
                const qint64 low = HexValue(cps, p + 6, 4);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    v = (v - 0xD800) * 1024 + (low - 0xDC00) + 0x10000;
                    i = p + 10;
                }
            }
            AppendScalar(out, v); // a lone surrogate becomes U+FFFD
            continue;
        }
        default:
            break;
        }
        // Up to three octal digits, as in C: \0007 gives a NUL and then the digit 7. The largest
        // value, \777, is U+01FF.
        if (e >= U'0' && e <= U'7') {
            qint64 v = e - U'0';
            for (int k = 0; k < 2 && i < n && cps[size_t(i)] >= U'0' && cps[size_t(i)] <= U'7'; ++k) {
                v = v * 8 + (cps[size_t(i)] - U'0');
                ++i;
            }
            UnicodeUtil::AppendCodePoint(out, char32_t(v));
            continue;
        }
        // An unknown escape such as \d or \8 keeps its backslash, so nothing is lost.
        out.append(QLatin1Char('\\'));
        UnicodeUtil::AppendCodePoint(out, e);
    }
}

} // namespace

QString Hex4(qint64 value)
{
    QString s;
    AppendSignedHex(s, value, 4);
    return s;
}

QString Hex2(qint64 value)
{
    QString s;
    AppendSignedHex(s, value, 2);
    return s;
}

QString UnicodeEscape(char32_t cp, bool longForm)
{
    QString s;
    AppendUnicodeEscape(s, cp, longForm);
    return s;
}

QString Escape(QStringView text, int style, bool escapeNonAscii, bool addQuotes)
{
    // Inside single quotes the shell treats nothing as special, so only the apostrophe needs work:
    // close the quotes, write an escaped apostrophe, open them again. The word it's becomes
    // 'it'\''s'.
    if (style == Shell && addQuotes)
        return ReplaceApostrophes(text, QLatin1String("'\\''"), true);
    if (style == Sql)
        return ReplaceApostrophes(text, QLatin1String("''"), addQuotes);

    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    // Regular expressions ignore addQuotes, and escapeNonAscii matters only to the literal styles
    // below.
    if (style == Regex) {
        EscapeRegex(out, text);
    } else if (style == Shell) {
        EscapeShellWord(out, text);
    } else {
        const int literalStyle = (style == CFamily || style == Python) ? style : int(Json);
        if (addQuotes)
            out.append(QLatin1Char('"'));
        EscapeLiteral(out, text, literalStyle, escapeNonAscii);
        if (addQuotes)
            out.append(QLatin1Char('"'));
    }
    return out;
}

// Guesses from the first telling backslash whether a text is already in escaped form. A real line
// break rules it out at once, since an escaped text would carry it as \n or \r.
bool LooksEscaped(QStringView text)
{
    if (text.contains(u'\n') || text.contains(u'\r'))
        return false;
    const qsizetype n = text.size();
    for (qsizetype i = text.indexOf(u'\\'); i >= 0 && i + 1 < n; i = text.indexOf(u'\\', i + 1)) {
        const char16_t e = text[i + 1].unicode();
        switch (e) {
        case u'n': case u'N':
        case u't': case u'T':
        case u'r': case u'R':
        case u'x': case u'X':
        case u'"':
            return true;
        case u'u': case u'U':
            if (i + 2 < n && text[i + 2] == u'2')
                return true;
            if (i + 3 < n && text[i + 2] == u'0' && text[i + 3] == u'0')
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// Reads exactly count hex digits from start, or returns -1 if the range does not fit or a
// character is not a hex digit. A valid value is never negative, so -1 is unambiguous.
qint64 HexValue(std::u32string_view codePoints, qint64 start, qint64 count)
{
    const qint64 size = qint64(codePoints.size());
    // Comparing count with size - start, after start is known to lie within the text, avoids the
    // overflow that start + count could have.
    if (start < 0 || count < 0 || start > size || count > size - start)
        return -1;
    qint64 value = 0;
    for (qint64 k = 0; k < count; ++k) {
        const int d = HexDigit(codePoints[size_t(start + k)]);
        if (d < 0)
            return -1;
        // More digits than a 64-bit value holds count as unreadable.
        if (value > (std::numeric_limits<qint64>::max() - d) / 16)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

QString Unescape(QStringView text, int style, bool removeQuotes)
{
    std::u32string cps = UnicodeUtil::CodePoints(text);
    // body is only a view into cps, which therefore has to live until the reader is done.
    std::u32string_view body(cps);
    QString out;
    out.reserve(qsizetype(body.size()));
    // In the shell quotes are syntax: with quotes expected, the whole text is
    // read by the shell's quoting rules ('a\nb' keeps its backslash). A regular
    // expression has no quotes, as Escape writes none for it.
    if (style == Shell && removeQuotes) {
        UnescapeShellQuoted(out, body);
        return out;
    }
    // Takes off one matching pair of either quote character, for the literal and SQL styles. The
    // length test keeps a text that is a single quote from counting as both its own start and end.
    if (removeQuotes && style != Regex && body.size() >= 2 && body.front() == body.back()
        && (body.front() == U'"' || body.front() == U'\'')) {
        body = body.substr(1, body.size() - 2);
    }
    switch (style) {
    case Sql: UnescapeSql(out, body); break;
    case Shell: UnescapeShell(out, body); break;
    case Regex: UnescapeRegex(out, body); break;
    default: UnescapeLiteral(out, body); break;
    }
    return out;
}

} // namespace BackslashEscape
