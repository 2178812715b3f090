/*
 * Turns counts and byte sizes into display text with fixed comma grouping, whatever the locale;
 * sizes reuse the count formatter for their whole part.
 */
#include "common/Format.h"

#include <cmath>

namespace Gearloft {

QString FormatCount(qint64 value)
{
    const bool negative = value < 0;
    // Work in unsigned so the most negative value does not overflow.
    quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // For 1234567, n is 7, so commas precede i = 1 and i = 4.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return negative ? QLatin1Char('-') + out : out;
}

namespace {
QString OneDecimal(double value)
{
    // Rounding to tenths before splitting carries into the whole part: 1.96 gives 20 tenths, hence
    // 2.0.
    const qint64 tenths = qint64(std::llround(value * 10.0));
    return FormatCount(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
}
} // namespace

QString FormatBytes(qint64 bytes)
{
    // Negative values end here too, so OneDecimal never sees a negative remainder.
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return OneDecimal(double(bytes) / 1024.0) + QStringLiteral(" KB");
    return OneDecimal(double(bytes) / 1048576.0) + QStringLiteral(" MB");
}

} // namespace Gearloft
