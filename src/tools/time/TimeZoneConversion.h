#pragma once
// The converter's engine: reading a typed wall-clock time in a zone, and one
// conversion of it into the rows of a list of zones with the status line.
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVector>

namespace TimeZoneConversion {

// The instants a conversion accepts (seconds since 1970).
constexpr double MinInstant = -62000000000.0;
constexpr double MaxInstant = 253402000000.0;

// Reads "2026-10-19 14:30" and its relatives (T or "/" separators, seconds,
// am/pm, a date alone, empty or "now") as wall-clock time in `zone`. Writes
// `instant` only when it returns true.
bool ParseTime(const QString& text, const QTimeZone& zone, double& instant);

// "same time", "+3 h", "-9 h 30 m".
QString DifferenceText(qint64 seconds);
// "Working hours", "Early or late" or "Night" for an hour of the day.
QString HoursText(qint64 hour);

struct Row {
    QString id;         // the zone identifier behind the row
    QStringList cells;  // zone, time, date, offset, difference, hours
};

struct Result {
    bool ok = false;    // false: keep the previous rows, show the error
    QVector<Row> rows;
    QString status;
    bool statusIsError = false;
};

// The typed text read in the source zone, shown in every zone of `zones`
// that this computer knows (in order; unknown ones get no row).
Result Convert(const QString& sourceId, const QString& timeText, bool hour24, const QStringList& zones);

} // namespace TimeZoneConversion
