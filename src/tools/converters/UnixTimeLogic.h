#pragma once
// Reading a Unix timestamp or a date text and writing the Unix Time view's
// nine output texts. QtCore only; the zone and "now" come from the caller.
#include <QString>
#include <QStringList>
#include <QTimeZone>

namespace UnixTimeLogic {

enum Unit { UnitAuto = 0, UnitSeconds = 1, UnitMillis = 2 };

constexpr double kAutoThreshold = 100000000000.0;
constexpr double kRangeLimit = 253402300799.0;

enum class State { Empty, Shown, Unreadable };

struct Reading {
    State state = State::Empty;
    double seconds = 0;
    // The instant in whole milliseconds (floor), taken from the typed digits
    // themselves: seconds x 1000 in doubles can come out one less.
    qint64 millis = 0;
};

// "Paste and Detect" score: 85 for 10 or 13 ASCII digits, 60 for 9, 11 or 12.
qint64 DetectScore(const QString& text);
// An optional leading "-", then digits and at most one full stop.
bool IsNumberText(QStringView text);
// The trimmed input read in the unit (numbers) or as a local date text.
Reading Read(const QString& input, int unit, const QTimeZone& local);

QString EmptyMessage();
QString UnreadableMessage();
QString SampleText();

// The nine output texts, in the order of the view's rows.
struct Outputs {
    QString local, utc, relative, seconds, millis, dayOfYear, week, weekday, leap;
    QStringList List() const;
};
Outputs ShowTime(double instant, double now, const QTimeZone& local);
// The same for an instant in whole milliseconds, used as it is.
Outputs ShowMillis(qint64 millis, double now, const QTimeZone& local);
// Year numbers as shown: astronomical, so the year before 1 is 0 and the
// Gregorian leap rule holds for it (Qt counts 1 BC as -1).
qint64 ShownYear(qint64 qtYear);

QString Pad(qint64 value, qint64 width);
QString OffsetText(qint64 offsetSeconds);
QString Describe(double difference);
// floor(seconds) with the format "0": the text Now puts into the input.
QString NowText(double nowSeconds);

} // namespace UnixTimeLogic
