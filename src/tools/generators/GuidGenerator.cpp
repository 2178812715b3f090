/*
 * Builds GUID text in three steps: RandomBytes draws 16 bytes, Stamp fixes the version and variant
 * bits, and Format writes the hex digits. NewGuid chains them in that order. Format doesn't stamp
 * by itself, so bytes passed to it directly must be stamped first.
 */
#include "tools/generators/GuidGenerator.h"
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>

namespace GuidGenerator {

Bytes RandomBytes()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    Bytes bytes;
    // Four 32-bit words fill exactly 16 bytes, and their byte order doesn't matter for random
    // data.
    std::memcpy(bytes.data(), words, bytes.size());
    return bytes;
}

Bytes Stamp(Bytes bytes)
{
    // Keeps the low four bits: 0xF3 becomes 0x43, so the third group starts with a 4.
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

QString Format(const Bytes& bytes, int form)
{
    static const char digits[] = "0123456789abcdef";
    QString hyphenated;
    hyphenated.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Breaks the 32 digits into groups of 8, 4, 4, 4 and 12.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            hyphenated += QLatin1Char('-');
        hyphenated += QLatin1Char(digits[bytes[i] >> 4]);
        hyphenated += QLatin1Char(digits[bytes[i] & 0x0F]);
    }
    switch (form) {
    case Uppercase:
        return hyphenated.toUpper();
    case NoHyphens:
        return hyphenated.remove(QLatin1Char('-'));
    case Braces:
        return QLatin1Char('{') + hyphenated.toUpper() + QLatin1Char('}');
    default:
        return hyphenated;
    }
}

QString NewGuid(int form)
{
    return Format(Stamp(RandomBytes()), form);
}

qint64 ClampCount(qint64 value)
{
    return std::max<qint64>(1, std::min<qint64>(MaxCount, value));
}

QString StatusText(qint64 count)
{
    return QStringLiteral("Generated ") + QString::number(count) + (count == 1 ? QStringLiteral(" GUID.") : QStringLiteral(" GUIDs."));
}

} // namespace GuidGenerator
