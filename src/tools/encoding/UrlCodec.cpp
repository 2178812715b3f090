/*
 * Percent-encodes and decodes text as UTF-8 bytes and splits a URL into labelled parts. One
 * compile-time table sorts bytes into classes, and both PercentEncode and IsSafe read it, so they
 * agree on what stays literal. HexValue serves the decoder and LooksEncoded alike. ParseURL cuts
 * the raw text first and only then runs PercentDecode on each query name and value. The long loops
 * poll the cancel flag between chunks.
 */
#include "tools/encoding/UrlCodec.h"
#include "tools/encoding/EncodingCommon.h"
#include "common/Utf8.h"

#include <QByteArray>
#include <QStringList>
#include <array>

namespace UrlCodec {

namespace {

// 1: safe in both scopes, 2: safe in full-URL scope only.
constexpr std::array<unsigned char, 256> MakeSafeTable()
{
    // Zero-filled, so a byte not listed below is escaped in both scopes; that covers the space,
    // "%" itself and all bytes from 128 up.
    std::array<unsigned char, 256> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = 1;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[size_t(c)] = 1;
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = 1;
    for (char c : {'-', '_', '.', '!', '~', '*', '\'', '(', ')'})
        t[size_t(c)] = 1;
    for (char c : {';', ',', '/', '?', ':', '@', '&', '=', '+', '$', '#'})
        t[size_t(c)] = 2;
    return t;
}
constexpr std::array<unsigned char, 256> SafeTable = MakeSafeTable();

constexpr char HexDigits[] = "0123456789ABCDEF";

// Input bytes handled between two looks at the cancel flag: 1,048,576.
constexpr qsizetype ChunkBytes = 1 << 20;

} // namespace

bool IsSafe(qint64 byteValue, bool fullUrl)
{
    // The range check must precede the lookup, as the table has just 256 entries.
    if (byteValue < 0 || byteValue > 255)
        return false;
    const unsigned char s = SafeTable[size_t(byteValue)];
    return s == 1 || (s == 2 && fullUrl);
}

QString HexByte(qint64 byteValue)
{
    QString s = QString::number(byteValue, 16).toUpper();
    // Pads a single digit: 10 becomes "a", then "A", then "0A".
    if (s.size() < 2)
        s.prepend(QLatin1Char('0'));
    return s;
}

qint64 HexValue(qint64 code)
{
    if (code >= '0' && code <= '9')
        return code - '0';
    if (code >= 'A' && code <= 'F')
        return code - 'A' + 10;
    if (code >= 'a' && code <= 'f')
        return code - 'a' + 10;
    return -1;
}

QString PercentEncode(QStringView text, bool fullUrl, const std::atomic<bool>* cancel)
{
    const QByteArray bytes = text.toUtf8();
    // The highest class copied as is: component scope stops at 1, full-URL scope also takes 2. "/"
    // is class 2, so it stays "/" in a full URL and becomes "%2F" in a component.
    const unsigned char limit = fullUrl ? 2 : 1;
    const qsizetype n = bytes.size();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Measure first, then write straight into the result.
    qsizetype size = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char s = SafeTable[in[i]];
        // A literal byte takes one character and an escaped one three, so "a b" measures 1 + 3 + 1
        // = 5 for "a%20b". The test must stay identical to the one in the writing loop, or the
        // writes would miss or overrun the buffer.
        size += (s != 0 && s <= limit) ? 1 : 3;
    }
    EncodingLogic::CheckCancel(cancel);
    // Left uninitialized because the loop below fills every one of the measured characters.
    QString out(size, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype p = 0; p < n; p += ChunkBytes) {
        EncodingLogic::CheckCancel(cancel);
        const qsizetype end = qMin(n, p + ChunkBytes);
        for (qsizetype i = p; i < end; ++i) {
            const unsigned char b = in[i];
            const unsigned char s = SafeTable[b];
            if (s != 0 && s <= limit) {
                *o++ = b;
            } else {
                *o++ = u'%';
                *o++ = char16_t(HexDigits[b >> 4]);
                *o++ = char16_t(HexDigits[b & 15]);
            }
        }
    }
    return out;
}

QString PercentDecode(QStringView text, bool plusAsSpace, QString& result, const std::atomic<bool>* cancel)
{
    const QByteArray bytes = text.toUtf8();
    const qsizetype n = bytes.size();
    // Decoding never lengthens the data, as each byte gives one byte and each escape turns three
    // into one, so n bytes are enough.
    QByteArray out(n, Qt::Uninitialized);
    char* o = out.data();
    const char* in = bytes.constData();
    qsizetype p = 0;
    qsizetype nextCheck = ChunkBytes;
    while (p < n) {
        // p moves by one or three and can step over the exact mark, hence >= and a new mark
        // counted from p.
        if (p >= nextCheck) {
            EncodingLogic::CheckCancel(cancel);
            nextCheck = p + ChunkBytes;
        }
        const char c = in[p];
        if (c != '%') {
            *o++ = (c == '+' && plusAsSpace) ? ' ' : c;
            ++p;
            continue;
        }
        // Both digits must lie inside the text: for "%4", n is 2 and p is 0, so 2 > 1 reports an
        // incomplete sequence at position 1. Positions count UTF-8 bytes from 1.
        if (p + 2 > n - 1)
            return QStringLiteral("Incomplete % sequence at position ") + QString::number(p + 1) + QStringLiteral(".");
        const qint64 hi = HexValue(uchar(in[p + 1]));
        const qint64 lo = HexValue(uchar(in[p + 2]));
        if (hi < 0 || lo < 0)
            return QStringLiteral("Invalid % sequence at position ") + QString::number(p + 1) + QStringLiteral(".");
        *o++ = char(hi * 16 + lo);
        p += 3;
    }
    out.truncate(o - out.constData());
    EncodingLogic::CheckCancel(cancel);
    // Converted only once all bytes are in place, so a character spread over escapes, such as
    // "%C3%A9", comes out whole. The error returns above happen before this, which is why result
    // keeps its value on failure.
    result = Gearloft::TextFromUtf8(out);
    return {};
}

bool LooksEncoded(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    const qsizetype n = bytes.size();
    // Needs two bytes after the "%", so the search ends once a hit lies too near the end. A "%"
    // without digits is passed over: "100% a%20" is accepted for its second one.
    for (qsizetype i = bytes.indexOf('%'); i >= 0 && i <= n - 3; i = bytes.indexOf('%', i + 1)) {
        if (HexValue(uchar(bytes[i + 1])) >= 0 && HexValue(uchar(bytes[i + 2])) >= 0)
            return true;
    }
    return false;
}

qint64 LastIndexOfChar(QStringView text, QStringView character)
{
    // Walks code points from the end, so the index counts characters.
    if (character.isEmpty())
        return -1;
    // Counts code points first, taking a surrogate pair as one, so the backward walk can number
    // them. With an emoji between "a" and "b", "b" gets index 2, although its UTF-16 index is 3.
    qint64 count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++count;
    }
    qint64 index = count;
    qsizetype end = text.size();
    while (end > 0) {
        qsizetype start = end - 1;
        if (text[start].isLowSurrogate() && start > 0 && text[start - 1].isHighSurrogate())
            --start;
        --index;
        if (text.mid(start, end - start).compare(character, Qt::CaseInsensitive) == 0)
            return index;
        end = start;
    }
    return -1;
}

QString ParseURL(QStringView text)
{
    // Every search is for an ASCII character, so UTF-16 indexes cut the text
    // at the same places as code-point indexes would.
    QStringView rest = text;
    QStringView fragment;
    QStringView query;
    QStringView scheme;
    QStringView authority;
    QStringView path;
    QStringView user;
    QStringView port;

    // The fragment is cut off before the query, so a "?" after "#" stays in the fragment: "a#b?c"
    // has the fragment "b?c" and no query. Cutting the query next keeps a "://" inside it from
    // being taken for the scheme separator.
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0) {
        fragment = rest.mid(hash + 1);
        rest = rest.left(hash);
    }
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        query = rest.mid(question + 1);
        rest = rest.left(question);
    }
    const qsizetype sep = rest.indexOf(QLatin1String("://"));
    // A separator at index 0 has no scheme before it, so the text is treated like one without a
    // separator: all of it becomes the path and the host stays empty.
    if (sep > 0) {
        scheme = rest.left(sep);
        const QStringView remainder = rest.mid(sep + 3);
        const qsizetype slash = remainder.indexOf(u'/');
        if (slash >= 0) {
            authority = remainder.left(slash);
            path = remainder.mid(slash);
        } else {
            authority = remainder;
        }
    } else {
        path = rest;
    }
    // The last "@" divides user from host, so "a@b@host" gives user "a@b". This must come before
    // the port search, or the colon in "u:p@host" would be taken for the port's.
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        user = authority.left(at);
        authority = authority.mid(at + 1);
    }
    QStringView host = authority;
    const qsizetype colon = authority.lastIndexOf(u':');
    if (colon >= 0) {
        // A colon inside brackets belongs to an IPv6 address: "[::1]" has its last colon before
        // "]" and so no port, while "[::1]:80" gives port 80. Without a bracket the index is -1
        // and the colon counts.
        const qsizetype bracket = authority.lastIndexOf(u']');
        if (bracket < colon) {
            host = authority.left(colon);
            port = authority.mid(colon + 1);
        }
    }

    QString out;
    out.reserve(text.size() * 2 + 96);
    auto line = [&out](QLatin1String label, QStringView value, bool first = false) {
        if (!first)
            out.append(QLatin1Char('\n'));
        out.append(label);
        out.append(value);
    };
    line(QLatin1String("Scheme:    "), scheme, true);
    line(QLatin1String("User:      "), user);
    line(QLatin1String("Host:      "), host);
    line(QLatin1String("Port:      "), port);
    line(QLatin1String("Path:      "), path);
    line(QLatin1String("Query:     "), query);
    line(QLatin1String("Fragment:  "), fragment);
    if (!query.isEmpty()) {
        out.append(QLatin1String("\n\nQuery parameters:"));
        // Pieces are split while still encoded, so "%26" or "%3D" in a value does not divide it.
        // Only the first "=" separates, making "a=b=c" the name "a" with value "b=c".
        for (const QStringView piece : query.split(u'&', Qt::SkipEmptyParts)) {
            const qsizetype eq = piece.indexOf(u'=');
            const QStringView rawName = eq >= 0 ? piece.left(eq) : piece;
            const QStringView rawValue = eq >= 0 ? piece.mid(eq + 1) : QStringView();
            QString name;
            QString value;
            // A name or value that fails to decode is shown as it was typed, and the other half is
            // still decoded on its own.
            if (!PercentDecode(rawName, true, name).isEmpty())
                name = rawName.toString();
            if (!PercentDecode(rawValue, true, value).isEmpty())
                value = rawValue.toString();
            out.append(QLatin1String("\n  "));
            out.append(name);
            out.append(QLatin1String(" = "));
            out.append(value);
        }
    }
    return out;
}

} // namespace UrlCodec
