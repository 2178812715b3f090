/*
 * Turns TOML date and time text into values, and those values back into text. MaybeParseDateTime,
 * at the end, scans the bytes for a candidate token, tests it against the shared patterns and
 * passes the match to a converter. The converters read the captured groups by number, so the group
 * order in the patterns and the indexes in the converters must change together. An out-of-range
 * field throws InvalidArgumentException without a row; MaybeParseDateTime catches it and raises
 * the parser's own error with the row added.
 */
#include "editor/toml/TCDateTime.h"

#include <QTime>
#include <QTimeZone>

namespace TomlCodec {

using Gearloft::InvalidArgumentException;

const QRegularExpression& RxDateTimeString()
{
    // Groups 1 to 6 are the fields from year to second, 7 is the fraction with its point, 8 the
    // zone. The last two may be absent. The i option lets a lower-case "t" or "z" match.
    static const QRegularExpression rx(QStringLiteral(
        "(?mi-Us)^(\\d{4})-(\\d{2})-(\\d{2})[T\\x20](\\d{2}):(\\d{2}):(\\d{2})(\\.\\d{1,})?(Z|[-+]\\d{2}:\\d{2})?$"));
    return rx;
}

const QRegularExpression& RxLocalDateString()
{
    static const QRegularExpression rx(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return rx;
}

const QRegularExpression& RxTimeString()
{
    static const QRegularExpression rx(QStringLiteral("^(\\d{2}):(\\d{2}):(\\d{2})(\\.\\d{1,})?$"));
    return rx;
}

qint64 FractionToNanoseconds(QStringView fraction)
{
    qint64 ns = 0;
    int digits = 0;
    // Starts at 1 to step over the point. For ".25" two digits give 25 and the loop below
    // multiplies by ten seven more times, giving 250000000. The limit of nine digits keeps the
    // result below one second.
    for (qsizetype i = 1; i < fraction.size() && digits < 9; ++i, ++digits)
        ns = ns * 10 + (fraction[i].unicode() - '0');
    for (; digits < 9; ++digits)
        ns *= 10;
    return ns;
}

namespace {
int Field(const QRegularExpressionMatch& m, int group)
{
    return m.capturedView(group).toInt();
}

void CheckClock(int hour, int minute, int second)
{
    if (hour < 0 || hour > 23)
        throw InvalidArgumentException(QStringLiteral("Hour is out of range"));
    if (minute < 0 || minute > 59)
        throw InvalidArgumentException(QStringLiteral("Minute is out of range"));
    if (second < 0 || second > 59)
        throw InvalidArgumentException(QStringLiteral("Second is out of range"));
}

// Pads to two digits, so 7 becomes "07".
QString Two(qint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
} // namespace

TCValue RegExMatchToDateTime(const QRegularExpressionMatch& m)
{
    const int year = Field(m, 1), month = Field(m, 2), day = Field(m, 3);
    const int hour = Field(m, 4), minute = Field(m, 5), second = Field(m, 6);
    const qint64 ns = m.capturedLength(7) > 0 ? FractionToNanoseconds(m.capturedView(7)) : 0;
    // Tested ahead of the date so that a bad month gets its own message; a day the month lacks,
    // such as February 30, is caught by isValid below.
    if (month < 1 || month > 12)
        throw InvalidArgumentException(QStringLiteral("Month is out of range"));
    const QDate date(year, month, day);
    if (!date.isValid())
        throw InvalidArgumentException(QStringLiteral("Date is out of range"));
    CheckClock(hour, minute, second);

    // The zone alone decides the type of the result: with one it is a TCDateTime, without one a
    // TCLocalDateTime.
    if (m.capturedLength(8) > 0) {
        const QStringView zone = m.capturedView(8);
        if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
            return TCDateTime(date, hour, minute, second, ns, 0);
        const int hh = zone.mid(1, 2).toInt();
        const int mm = zone.mid(4, 2).toInt();
        if (hh > 23 || mm > 59)
            throw InvalidArgumentException(QStringLiteral("Offset is out of range"));
        // For "+05:30" this is 5 * 3600 + 30 * 60 = 19800. The sign is applied to the whole sum,
        // so "-05:30" gives -19800 and the minutes count in the same direction as the hours.
        int offset = hh * 3600 + mm * 60;
        if (zone[0] == QLatin1Char('-'))
            offset = -offset;
        return TCDateTime(date, hour, minute, second, ns, offset);
    }
    return TCLocalDateTime(date, hour, minute, second, ns);
}

TCLocalTime RegExMatchToLocalTime(const QRegularExpressionMatch& m)
{
    // An absent fraction has captured length 0 and counts as no nanoseconds. The ranges are left
    // to the TCLocalTime constructor, which throws.
    const qint64 ns = m.capturedLength(4) > 0 ? FractionToNanoseconds(m.capturedView(4)) : 0;
    return TCLocalTime(Field(m, 1), Field(m, 2), Field(m, 3), ns);
}

// ---------------------------------------------------------------------------

TCLocalTime::TCLocalTime(qint64 hour, qint64 minute, qint64 second, qint64 nanosecond)
{
    if (hour < 0 || hour > 23)
        throw InvalidArgumentException(QStringLiteral("Hour is out of range"));
    mHour = hour;
    if (minute < 0 || minute > 59)
        throw InvalidArgumentException(QStringLiteral("Minute is out of range"));
    mMinute = minute;
    if (second < 0 || second > 59)
        throw InvalidArgumentException(QStringLiteral("Second is out of range"));
    mSecond = second;
    if (nanosecond < 0 || nanosecond > 999'999'999)
        throw InvalidArgumentException(QStringLiteral("Nanosecond is out of range"));
    mNanosecond = nanosecond;
}

double TCLocalTime::SecondsFromMidnight() const
{
    // A negative value means "not computed yet"; the range-checked fields can never add up to one.
    // 01:30:15.5 gives 5415.5.
    if (mSecondsFromMidnight < 0)
        mSecondsFromMidnight = double(mHour) * 3600.0 + double(mMinute) * 60.0 + double(mSecond)
            + double(mNanosecond) / 1'000'000'000.0;
    return mSecondsFromMidnight;
}

QString TCLocalTime::ToString() const
{
    if (!mStringValue.isEmpty())
        return mStringValue;
    QString s = Two(mHour) + QLatin1Char(':') + Two(mMinute) + QLatin1Char(':') + Two(mSecond);
    // A fraction is shown only above one millisecond, to at most six places.
    if (mNanosecond > 1'000'000) {
        QString micro = QStringLiteral("%1").arg(mNanosecond / 1000, 6, 10, QLatin1Char('0'));
        // The loop always stops at a non-zero digit: above one millisecond the microseconds are at
        // least 1000, so "001000" is cut to "001". 250000000 ns gives ".25".
        while (micro.endsWith(QLatin1Char('0')))
            micro.chop(1);
        s += QLatin1Char('.') + micro;
    }
    mStringValue = s;
    return mStringValue;
}

// Text that does not fit the pattern throws here; text that fits but has a field out of range,
// such as 24:00:00, throws from the constructor.
TCLocalTime TCLocalTime::FromString(const QString& text)
{
    const QRegularExpressionMatch m = RxTimeString().match(text);
    if (!m.hasMatch())
        throw InvalidArgumentException(QStringLiteral("Must in in format HH:MM:SS or MHH:MM:SS.mmmmmmm"));
    return RegExMatchToLocalTime(m);
}

TCLocalTime TCLocalTime::Now()
{
    const QTime t = QDateTime::currentDateTime().time();
    // The clock is read to the millisecond, so 250 ms is stored as 250000000 ns.
    return TCLocalTime(t.hour(), t.minute(), t.second(), qint64(t.msec()) * 1'000'000);
}

// ---------------------------------------------------------------------------

QDateTime TCDateTime::ToQDateTime() const
{
    // QTime holds milliseconds, so the finer digits are dropped: 1999999 ns becomes 1 ms. A value
    // without an offset is taken as local time of the system.
    const QTime time(mHour, mMinute, mSecond, int(mNanosecond / 1'000'000));
    if (mHasOffset)
        return QDateTime(mDate, time, QTimeZone(mOffsetSeconds));
    return QDateTime(mDate, time, Qt::LocalTime);
}

QString TCDateTime::ToString() const
{
    QString s = QStringLiteral("%1-%2-%3T%4:%5:%6")
                    .arg(mDate.year(), 4, 10, QLatin1Char('0'))
                    .arg(Two(mDate.month()), Two(mDate.day()), Two(mHour), Two(mMinute), Two(mSecond));
    // Unlike TCLocalTime, this writes any fraction above zero with up to nine places: 500 ns is
    // padded to "000000500" and trimmed to ".0000005".
    if (mNanosecond > 0) {
        QString frac = QStringLiteral("%1").arg(mNanosecond, 9, 10, QLatin1Char('0'));
        while (frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        s += QLatin1Char('.') + frac;
    }
    if (mHasOffset) {
        // Offset zero is written as "Z", so a value read with "+00:00" comes back with "Z".
        if (mOffsetSeconds == 0) {
            s += QLatin1Char('Z');
        } else {
            // Division and remainder need the positive amount, or both parts would carry a minus
            // sign. -19800 gives 5 and 30, written "-05:30".
            const int a = mOffsetSeconds < 0 ? -mOffsetSeconds : mOffsetSeconds;
            s += (mOffsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+')) + Two(a / 3600) + QLatin1Char(':')
                + Two((a % 3600) / 60);
        }
    }
    return s;
}

} // namespace TomlCodec

// ---------------------------------------------------------------------------
// The date and time reader of TCParser.

#include "editor/toml/TCParser.h"

namespace TomlCodec {

// Returns false with pos untouched when the bytes are no date or time, so that ParseValue can try
// the next reader. pos moves only on success.
bool TCParser::MaybeParseDateTime(Pos& pos, TCValue& value)
{
    const Pos p = pos;
    bool separator = false;
    bool punctuation = false;
    Pos i = p;
    while (i <= mLast) {
        const char c = mBytes[i];
        if (c >= '0' && c <= '9') {
            ++i;
        } else if (c == '-' || c == '+' || c == 'Z' || c == 'z' || c == ':' || c == '.') {
            punctuation = true;
            ++i;
        } else if (c == ' ' || c == 'T' || c == 't') {
            // One blank or "T" may stand between date and time; a second one ends the token. In
            // "2024-01-02 # note" the blank is taken as a separator, the "#" stops the scan, and
            // trimmed() removes the blank again.
            if (separator)
                break;
            separator = punctuation = true;
            ++i;
        } else if (c == '\t' || c == '\n' || c == '#' || c == ',' || c == ']' || c == '}') {
            // A token of digits alone, such as 12345678, is left to the number reader.
            if (punctuation)
                break;
            return false;
        } else {
            return false;
        }
    }
    // Eight bytes is the shortest form, HH:MM:SS.
    if (i - p < 8)
        return false;
    const QString token = QString::fromLatin1(mBytes + p, i - p).trimmed();

    try {
        QRegularExpressionMatch m = RxTimeString().match(token);
        if (m.hasMatch()) {
            value = RegExMatchToLocalTime(m);
        } else if (RxLocalDateString().match(token).hasMatch()) {
            const QDate date(token.mid(0, 4).toInt(), token.mid(5, 2).toInt(), token.mid(8, 2).toInt());
            if (!date.isValid())
                throw Gearloft::InvalidArgumentException(QStringLiteral("Date is out of range"));
            // A date on its own is stored as a local date-time at midnight.
            value = TCLocalDateTime(date, 0, 0, 0, 0);
        } else if ((m = RxDateTimeString().match(token)).hasMatch()) {
            value = RegExMatchToDateTime(m);
        } else {
            return false;
        }
    } catch (const Gearloft::InvalidArgumentException& e) {
        // Out-of-range fields are a fault of the document: report its row.
        RaiseException(e.Message() + QStringLiteral(" on row ") + QString::number(mRowNumber));
    }
    pos = i;
    return true;
}

} // namespace TomlCodec
