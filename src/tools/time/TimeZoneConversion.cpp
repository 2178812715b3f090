/*
 * Turns a typed wall-clock time in one zone into rows showing the same instant in other zones.
 * Convert resolves the source zone, lets ParseTime turn the text into seconds since 1970, checks
 * the range and then builds a row for each listed zone it can resolve. ParseTime only splits,
 * reads and range-checks the text; DateTimeUtil applies the zone. Nothing is kept between calls,
 * and a failed step leaves Convert early with an error status and `ok` still false.
 */
#include "tools/time/TimeZoneConversion.h"

#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/time/TimeZones.h"

#include <QDateTime>
#include <cmath>

namespace TimeZoneConversion {

namespace {

// A field of decimal digits only; signs, blanks and letters are refused.
bool ReadField(const QString& text, qint64& value)
{
    // At most nine digits keeps the value under one billion, so toLongLong cannot overflow. The
    // empty test is what refuses "2026--19" and "14:", whose splits leave an empty field.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    value = text.toLongLong();
    return true;
}

} // namespace

bool ParseTime(const QString& text, const QTimeZone& zone, double& instant)
{
    // Read through a view: a pasted text can be long and is never copied.
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("now"), Qt::CaseInsensitive) == 0) {
        // The present instant is the same in every zone, so `zone` plays no part on this path.
        instant = DateTimeUtil::NowSeconds();
        return true;
    }
    // A letter T separates like a space and "/" reads as "-". Only the first
    // three tokens count, so the rest of a long text is never looked at.
    QStringList tokens;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= t.size() && tokens.size() < 3; ++i) {
        const QChar c = i < t.size() ? t.at(i) : QLatin1Char(' ');
        if (c == QLatin1Char(' ') || c == QLatin1Char('T') || c == QLatin1Char('t')) {
            tokens.append(t.mid(start, i - start).toString().replace(QLatin1Char('/'), QLatin1Char('-')));
            start = i + 1;
        }
    }
    // The text is not empty here and the loop closes at least one token, so index 0 exists.
    const QStringList date = tokens.at(0).split(QLatin1Char('-'));
    if (date.size() != 3)
        return false;
    QStringList time{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};
    QString marker;
    if (tokens.size() > 1) {
        time = tokens.at(1).split(QLatin1Char(':'));
        if (time.size() != 2 && time.size() != 3)
            return false;
        if (time.size() == 2)
            time.append(QStringLiteral("0"));
        // The marker must stand apart from the time: "2:30pm" stays one token, and its minute
        // field "30pm" is refused by ReadField.
        if (tokens.size() > 2)
            marker = tokens.at(2).toLower();
    }
    qint64 year, month, day, hour, minute, second;
    if (!ReadField(date.at(0), year) || !ReadField(date.at(1), month) || !ReadField(date.at(2), day)
        || !ReadField(time.at(0), hour) || !ReadField(time.at(1), minute) || !ReadField(time.at(2), second))
        return false;
    // 2 pm becomes 14, 12 pm stays 12 and 12 am becomes 0. An hour above 12 is left as typed, so
    // "14:30 pm" is 14:30.
    if (marker == QLatin1String("pm") && hour < 12)
        hour += 12;
    else if (marker == QLatin1String("am") && hour == 12)
        hour = 0;
    // Comes after the am/pm step, so the hour tested is the 24-hour one. The casts to int below
    // rely on these bounds.
    if (year < 1 || year > 9998 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23
        || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;

    // A day past the month's end (30 February) is refused. A wall-clock time
    // that a daylight-saving change skips is read with the offset in force
    // before the change, so it lands as far past the change as the gap is wide
    // (02:30 in a one-hour spring gap is 03:30); a time that the change repeats
    // is the earlier of its two instants.
    const auto resolved = DateTimeUtil::ToInstant(year, int(month), int(day), int(hour), int(minute), int(second),
                                                  0, zone);
    if (!resolved)
        return false;
    const QDateTime check = QDateTime::fromMSecsSinceEpoch(resolved->msecs, Qt::UTC);
    if (!check.isValid())
        return false;
    instant = static_cast<double>(resolved->msecs) / 1000.0;
    return true;
}

// Works on the absolute value: with -34200 the remainder would be negative and the minutes would
// fail the test for m > 0. As 34200 it gives 9 hours and 30 minutes, hence "-9 h 30 m". Seconds
// short of a full minute are dropped.
QString DifferenceText(qint64 seconds)
{
    if (seconds == 0)
        return QStringLiteral("same time");
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const qint64 a = seconds < 0 ? -seconds : seconds;
    const qint64 h = a / 3600;
    const qint64 m = (a % 3600) / 60;
    QString text = sign + QString::number(h) + QStringLiteral(" h");
    if (m > 0)
        text += QLatin1Char(' ') + QString::number(m) + QStringLiteral(" m");
    return text;
}

// The bands are whole hours, so 16 covers everything up to 16:59. What neither test catches, 22 to
// 6, is night.
QString HoursText(qint64 hour)
{
    if (hour >= 9 && hour <= 16)
        return QStringLiteral("Working hours");
    if (hour == 7 || hour == 8 || (hour >= 17 && hour <= 21))
        return QStringLiteral("Early or late");
    return QStringLiteral("Night");
}

Result Convert(const QString& sourceId, const QString& timeText, bool hour24, const QStringList& zones)
{
    Result result;
    const auto source = TimeZones::ZoneFor(sourceId);
    if (!source) {
        result.status = QStringLiteral("This computer does not know that time zone.");
        result.statusIsError = true;
        return result;
    }
    double instant = 0;
    if (!ParseTime(timeText, *source, instant)) {
        result.status = QStringLiteral("Enter a time like 2026-10-19 14:30, or click Now.");
        result.statusIsError = true;
        return result;
    }
    // The finite test is needed beside the limits, because a NaN compares false with both and
    // would slip through to the conversion to milliseconds.
    if (!std::isfinite(instant) || instant < MinInstant || instant > MaxInstant) {
        result.status = QStringLiteral("That date is too far away. Use a year from 1 to 9998.");
        result.statusIsError = true;
        return result;
    }
    const qint64 msecs = DateTimeUtil::MillisFromSeconds(instant);
    // Both offsets are taken at the converted instant, not at today's date, so the differences
    // follow the daylight saving of that day. London is usually 5 hours ahead of New York, but 4
    // in the weeks when only one of them has changed its clocks.
    const qint64 srcOffset = TimeZones::OffsetSeconds(*source, instant);
    const QString timePattern = hour24 ? QStringLiteral("HH:mm") : QStringLiteral("h:mm a");
    for (const QString& id : zones) {
        const auto zone = TimeZones::ZoneFor(id);
        if (!zone)
            continue;
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(msecs, *zone);
        if (!t.isValid())
            continue;
        const qint64 offset = TimeZones::OffsetSeconds(*zone, instant);
        Row row;
        row.id = id;
        row.cells = {TimeZones::DisplayName(id),
                     DateTimeUtil::FormatPattern(t, timePattern),
                     DateTimeUtil::FormatPattern(t, QStringLiteral("EEE, MMM d")),
                     TimeZones::OffsetText(offset),
                     DifferenceText(offset - srcOffset),
                     HoursText(t.time().hour())};
        result.rows.append(row);
    }
    // Reached even when no zone gave a row: an empty list is a success with no rows, not an error.
    result.ok = true;
    const QStringView typed = QStringView(timeText).trimmed();
    const QString city = TimeZones::CityName(sourceId);
    const QString count = QString::number(result.rows.size());
    // The fixed words take 37 characters, so 48 leaves 11 for the row count and a long typed text
    // is appended without the string having to grow.
    result.status.reserve(typed.size() + city.size() + 48);
    result.status.append(QLatin1String("Showing ")).append(typed).append(QLatin1String(" in ")).append(city)
        .append(QLatin1String(" as local time in ")).append(count).append(QLatin1String(" zones."));
    return result;
}

} // namespace TimeZoneConversion
