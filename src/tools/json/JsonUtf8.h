#pragma once
// Small UTF-8 helpers shared by the JSON engine.
#include "common/Utf8.h"
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace JsonUtf8 {

inline bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Number of code points in UTF-8 bytes (counts every byte that is not a
// continuation byte, so a cut-off character counts as one).
inline qint64 CountCodePoints(const char* p, qint64 n)
{
    qint64 count = 0;
    for (qint64 i = 0; i < n; ++i)
        count += !IsContinuation(static_cast<unsigned char>(p[i]));
    return count;
}

// Byte index of the code point with index cp (or n when there are fewer).
inline qint64 ByteIndexOfCodePoint(const char* p, qint64 n, qint64 cp)
{
    qint64 seen = 0;
    for (qint64 i = 0; i < n; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(p[i]))) {
            if (seen == cp)
                return i;
            ++seen;
        }
    }
    return n;
}

inline void AppendCodePoint(QByteArray& out, char32_t cp)
{
    Gearloft::AppendUtf8(out, cp);
}

// Lenient decoding of one code point at p[i] (the text utilities' rule):
// lead bytes C2-DF, E0-EF, F0-F4 take 2, 3, 4 bytes when that many remain,
// without testing the continuation bytes; any other byte gives U+FFFD and
// takes one byte. Surrogates and values above U+10FFFF come out as decoded.
inline char32_t DecodeLenient(const char* p, qint64 n, qint64& i)
{
    const unsigned char b = static_cast<unsigned char>(p[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    auto at = [&](qint64 k) { return char32_t(static_cast<unsigned char>(p[i + k]) & 0x3F); };
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n) {
        char32_t cp = (char32_t(b & 0x1F) << 6) | at(1);
        i += 2;
        return cp;
    }
    if (b >= 0xE0 && b <= 0xEF && i + 2 < n) {
        char32_t cp = (char32_t(b & 0x0F) << 12) | (at(1) << 6) | at(2);
        i += 3;
        return cp;
    }
    if (b >= 0xF0 && b <= 0xF4 && i + 3 < n) {
        char32_t cp = (char32_t(b & 0x07) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
        i += 4;
        return cp;
    }
    ++i;
    return 0xFFFD;
}

inline bool IsScalarValue(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

inline bool IsAscii(const char* p, qint64 n)
{
    for (qint64 i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

} // namespace JsonUtf8

namespace JsonUtf8 {

// UTF-8 of a QString with every unpaired surrogate written as U+FFFD (Qt's
// own conversion would write "?").
inline QByteArray FromQString(const QString& s)
{
    const QChar* d = s.constData();
    const qsizetype n = s.size();
    qsizetype i = 0;
    for (; i < n; ++i) {
        if (d[i].isSurrogate()) {
            if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            break;
        }
    }
    if (i == n)
        return s.toUtf8();
    QString fixed = s;
    for (qsizetype k = i; k < n; ++k) {
        if (!fixed[k].isSurrogate())
            continue;
        if (fixed[k].isHighSurrogate() && k + 1 < n && fixed[k + 1].isLowSurrogate()) {
            ++k;
            continue;
        }
        fixed[k] = QChar(0xFFFD);
    }
    return fixed.toUtf8();
}

} // namespace JsonUtf8

namespace JsonUtf8 {

// QString from UTF-8 that keeps a leading U+FEFF (QString::fromUtf8 drops
// it, which would change text taken from the middle of a document).
inline QString ToQString(const char* p, qint64 n)
{
    qsizetype boms = 0;
    while (n - boms * 3 >= 3 && static_cast<unsigned char>(p[boms * 3]) == 0xEF
           && static_cast<unsigned char>(p[boms * 3 + 1]) == 0xBB
           && static_cast<unsigned char>(p[boms * 3 + 2]) == 0xBF)
        ++boms;
    if (boms == 0)
        return QString::fromUtf8(p, n);
    return QString(boms, QChar(0xFEFF)) + QString::fromUtf8(p + boms * 3, n - boms * 3);
}

inline QString ToQString(const QByteArray& b) { return ToQString(b.constData(), b.size()); }

} // namespace JsonUtf8
