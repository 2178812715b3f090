#pragma once
// UTF-8 helpers shared by the engines.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

namespace Gearloft {

// Appends one code point to a UTF-8 byte array. The caller passes a Unicode
// scalar value (surrogates are written as their three bytes).
inline void AppendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

// Text from UTF-8 bytes the user gave, keeping a leading U+FEFF:
// QString::fromUtf8 drops it, which silently changes decoded data. Bad
// sequences become U+FFFD as with fromUtf8.
inline QString TextFromUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// Text from code points, keeping leading U+FEFFs that QString::fromUcs4 drops
// in the same way.
inline QString TextFromCodePoints(const char32_t* p, qsizetype n)
{
    qsizetype boms = 0;
    while (boms < n && p[boms] == 0xFEFF)
        ++boms;
    if (boms == 0)
        return QString::fromUcs4(p, n);
    return QString(boms, QChar(0xFEFF)) + QString::fromUcs4(p + boms, n - boms);
}

inline QString TextFromCodePoint(char32_t cp) { return TextFromCodePoints(&cp, 1); }

} // namespace Gearloft
