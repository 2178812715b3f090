/*
 * Provides lenient number reading, length handling by code point and random seeding. The two code
 * point functions share one pairing test: a high surrogate directly followed by a low one is a
 * single code point, and a lone surrogate counts by itself.
 */
#include "tools/generators/GeneratorText.h"
#include <limits>

namespace GeneratorText {

qint64 TextToInt64(const QString& text)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    // Accumulate as a negative number so the minimum fits too.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    bool saturated = false;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        const int digit = c - u'0';
        if (saturated)
            continue;
        // Tests whether value * 10 - digit fits before computing it, as signed overflow is
        // undefined. After 922337203685477580 a final 8 still fits as the minimum, while a 9
        // saturates.
        if (value < (lowest + digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (saturated)
        return negative ? lowest : std::numeric_limits<qint64>::max();
    if (negative)
        return value;
    // The minimum has no positive counterpart, so negating it would overflow.
    return value == lowest ? std::numeric_limits<qint64>::max() : -value;
}

qsizetype CodePointCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString LeftCodePoints(const QString& text, qsizetype maxCodePoints)
{
    // A text never has more code points than UTF-16 units, so this case needs no scan.
    if (text.size() <= maxCodePoints)
        return text;
    qsizetype count = 0;
    qsizetype i = 0;
    while (i < text.size() && count < maxCodePoints) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            i += 2;
        else
            ++i;
        ++count;
    }
    return text.left(i);
}

std::mt19937_64 NewSeededGenerator()
{
    std::random_device device;
    // Eight values are mixed into the seed, as a single 32-bit one would allow just 2^32 different
    // sequences.
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
}

} // namespace GeneratorText
