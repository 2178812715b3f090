#pragma once
// Date and time helpers shared by the time tools: the present moment from a
// replaceable clock, calendar fields of an instant in a zone (Sunday-based
// weekdays and weeks), wall-clock-to-instant conversion that says whether the
// time fell into a gap or an overlap, a date-text reader and UTS #35 patterns.
// QtCore only.
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <optional>

namespace DateTimeUtil {

// Seconds since 1970-01-01 00:00:00 UTC, with fraction.
double NowSeconds();
// Replace the clock (tests); an empty function restores the real one.
void SetClock(std::function<double()> clock);

bool IsLeapYear(qint64 year);
int DaysInMonth(qint64 year, int month);

// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(const QDate& date);
// Sunday-to-Saturday weeks, week 1 holds January 1; 1 to 54 (not ISO 8601).
int WeekOfYear(const QDate& date);

// Calendar fields of one instant in one zone.
struct Fields {
    qint64 year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 5;   // 1 = Sunday
    int dayOfYear = 1;
    int weekOfYear = 1;
    int offsetSeconds = 0; // east of Greenwich is positive
};

// Floor of seconds x 1000 with a tiny bias so 1.001 s stays 1001 ms.
qint64 MillisFromSeconds(double seconds);
Fields FieldsAt(double seconds, const QTimeZone& zone);
Fields FieldsAtMSecs(qint64 msecs, const QTimeZone& zone);

enum class WallKind { Normal, Gap, Overlap };

struct Resolved {
    qint64 msecs = 0;        // the instant chosen
    WallKind kind = WallKind::Normal;
    qint64 gapSeconds = 0;   // Gap: how far the wall clock was moved forward
    qint64 laterMsecs = 0;   // Overlap: the second instant with the same wall clock
};

// A wall-clock time in a zone as an instant. Fields out of range give nothing.
// A time in a gap moves forward by the gap's width; in an overlap the earlier
// instant is chosen (the later one is reported too).
std::optional<Resolved> ToInstant(qint64 year, int month, int day, int hour, int minute, int second,
                                  int millisecond, const QTimeZone& zone);

// Reads "2026-10-15 14:30:00" and its ISO 8601 relatives (T separator, no
// seconds, fraction, date alone, a trailing "Z" or +hh:mm / +hhmm / +hh).
// Without a designator the text is wall-clock time in the given zone. Returns
// seconds since 1970, or nothing for a text it cannot read.
std::optional<double> FromString(const QString& text, const QTimeZone& zone);

// The zone's abbreviation at the instant ("CET", "EDT"); may be an offset text.
QString Abbreviation(const QTimeZone& zone, qint64 msecs);

// Translate a UTS #35 date pattern to a QDateTime::toString format. Fields
// Qt has no letter for (day of year, week of year, 12/24 variants...) are
// written from the given date as quoted literals.
QString TranslatePattern(const QString& pattern, const QDateTime& when);
// Format a date-time with a UTS #35 pattern, English names.
QString FormatPattern(const QDateTime& when, const QString& pattern);

} // namespace DateTimeUtil
