/*
 * Converts between digit texts and signed 64-bit integers, and recognises base prefixes. Both
 * directions work on an unsigned magnitude and treat the sign apart, because the magnitude of the
 * smallest qint64, 2^63, does not fit a qint64. The functions share no state and can be called in
 * any order; a failed parse is reported through the returned message.
 */
#include "tools/converters/NumberBaseLogic.h"

#include <QList>

namespace NumberBaseLogic {

namespace {

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Gives up to 35 whatever the base is, so the caller must still compare the value with its base.
int DigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    return -1;
}

quint64 Magnitude(qint64 value)
{
    // Subtracting from an unsigned zero wraps in a defined way, while negating the smallest qint64
    // would overflow.
    return value < 0 ? quint64(0) - static_cast<quint64>(value) : static_cast<quint64>(value);
}

} // namespace

QString ParseNumber(const QString& text, int base, qint64& result)
{
    // One pass over the trimmed text, skipping the separators as it goes, so
    // a huge paste costs no copies and stops at the first bad digit.
    const QStringView t = QStringView(text).trimmed();
    const qsizetype n = t.size();
    auto isSeparator = [](QChar c) { return c == QLatin1Char('_') || c == QLatin1Char(',') || c == QLatin1Char(' '); };
    qsizetype pos = 0;
    auto skip = [&] {
        while (pos < n && isSeparator(t[pos]))
            ++pos;
    };
    auto upperAt = [&](qsizetype i) { return t[i].toUpper(); };

    skip();
    bool negative = false;
    if (pos < n && t[pos] == QLatin1Char('-')) {
        negative = true;
        ++pos;
    } else if (pos < n && t[pos] == QLatin1Char('+')) {
        ++pos;
    }
    skip();
    // The prefix is skipped only when it fits the base: "0b1" in base 2 is 1, but in base 16 the B
    // is a digit and the result is 177. A lone "0" has nothing after it, so it stays to be read as
    // a digit.
    if (pos < n && t[pos] == QLatin1Char('0')) {
        qsizetype after = pos + 1;
        while (after < n && isSeparator(t[after]))
            ++after;
        if (after < n) {
            const QChar p = upperAt(after);
            if ((base == 16 && p == QLatin1Char('X')) || (base == 2 && p == QLatin1Char('B'))
                || (base == 8 && p == QLatin1Char('O')))
                pos = after + 1;
        }
    }
    skip();
    if (pos >= n)
        return QStringLiteral("Enter some digits.");

    // The negative side reaches one further, to 2^63.
    const quint64 limit = negative ? quint64(9223372036854775808ULL) : quint64(9223372036854775807ULL);
    quint64 magnitude = 0;
    for (; pos < n; ++pos) {
        const QChar c = t[pos];
        if (isSeparator(c))
            continue;
        const int value = DigitValue(c);
        if (value < 0 || value >= base) {
            // A surrogate pair is one character: quote it whole.
            QString ch = QString(c).toUpper();
            if (c.isHighSurrogate() && pos + 1 < n && t[pos + 1].isLowSurrogate())
                ch = t.mid(pos, 2).toString().toUpper();
            return QStringLiteral("'%1' is not a valid base %2 digit.").arg(ch).arg(base);
        }
        // Tests before multiplying, so the magnitude itself never wraps. In base 10,
        // 922337203685477580 may still take a 7, but for an 8 the quotient is 922337203685477579
        // and the number is refused.
        if (magnitude > (limit - static_cast<quint64>(value)) / static_cast<quint64>(base))
            return QStringLiteral("That number is too large for a signed 64-bit integer.");
        magnitude = magnitude * static_cast<quint64>(base) + static_cast<quint64>(value);
    }
    result = negative ? static_cast<qint64>(quint64(0) - magnitude) : static_cast<qint64>(magnitude);
    return QString();
}

QString ToBase(qint64 value, int base)
{
    if (base < 2 || base > 36)
        return QString();
    quint64 m = Magnitude(value);
    if (m == 0)
        return QStringLiteral("0");
    // The longest text is 64 binary digits and a minus sign. It is filled from the end, since the
    // remainders give the lowest digit first.
    char buffer[66];
    int at = sizeof(buffer);
    while (m > 0) {
        buffer[--at] = kDigits[m % static_cast<quint64>(base)];
        m /= static_cast<quint64>(base);
    }
    if (value < 0)
        buffer[--at] = '-';
    return QString::fromLatin1(buffer + at, int(sizeof(buffer)) - at);
}

int BitsNeeded(qint64 value)
{
    quint64 m = Magnitude(value);
    int bits = 0;
    while (m > 0) {
        ++bits;
        m >>= 1;
    }
    return bits < 1 ? 1 : bits;
}

QString BitsStatus(qint64 value)
{
    return QStringLiteral("The magnitude needs %1 bits (values are signed 64-bit).").arg(BitsNeeded(value));
}

qint64 DetectScore(const QString& text)
{
    const QStringView t = QStringView(text).trimmed();
    // The unit count goes first so that a huge text is never converted: 70 code points take at
    // most 140 UTF-16 units.
    if (t.size() > 140 || t.toString().toUcs4().size() > 70)
        return 0;
    if (t.size() < 2 || t[0] != QLatin1Char('0'))
        return 0;
    const QChar p = t[1].toLower();
    return p == QLatin1Char('x') || p == QLatin1Char('b') || p == QLatin1Char('o') ? 60 : 0;
}

// Without a known prefix a leading zero means nothing: "017" gives 10, not 8.
int BaseOfPrefixed(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        t = t.mid(1);
    if (t.size() < 2 || t.at(0) != QLatin1Char('0'))
        return 10;
    switch (t.at(1).toLower().unicode()) {
    case 'x':
        return 16;
    case 'b':
        return 2;
    case 'o':
        return 8;
    default:
        return 10;
    }
}

} // namespace NumberBaseLogic
