#pragma once
// The date calculator's arithmetic and result text: days between two dates,
// adding or subtracting calendar or business time, and facts about one date.
// Dates are calendar dates (QDate), so day counts are exact and no daylight
// saving can enter a result. QtCore only.
#include <QDate>
#include <QString>
#include <QStringList>

namespace DateCalculatorLogic {

// Rows of the mode menu.
enum Mode { Difference = 0, AddSubtract = 1, About = 2 };
// Rows of the unit menu.
enum Unit { Days = 0, Weeks = 1, Months = 2, Years = 3, BusinessDays = 4 };

// What the view's controls hold when a calculation runs.
struct Inputs {
    int mode = Difference;
    QString first;
    QString second;
    bool includeEnd = false;
    QString amount;
    int unit = Days;
    int direction = 0; // 1 = subtract
};

struct Result {
    QString text;   // the result area's whole text; empty after a failure
    QString status; // the status line; empty after a success
    bool isError = false;
};

// The whole calculation for one set of inputs; `today` is the local date.
Result Calculate(const Inputs& inputs, const QDate& today);

// Today's date on the local clock (DateTimeUtil's clock, this computer's zone).
QDate Today();

// "yyyy-MM-dd", the form the date fields are filled with.
QString FieldText(const QDate& date);

// A typed date: "today" in any letter case, year-month-day with "-" or "/",
// or a date form of the user's locale. Only years 1 to 9999 are dates.
bool ParseDate(const QString& text, const QDate& today, QDate& result);

// The amount field as a signed whole number: leading digits with an optional
// sign; anything else reads as 0, and more digits than fit read as a number
// beyond every unit's limit.
qint64 ParseAmount(const QString& text);

// Largest accepted amount (absolute value) per unit; unknown units accept none.
qint64 UnitLimit(int unit);

// How many of `days` consecutive dates from `start` fall on Monday to Friday.
qint64 CountWeekdays(const QDate& start, qint64 days);

// `start` moved by `amount` Monday-to-Friday days; the start itself never
// counts, and 0 keeps it even on a weekend.
QDate AddBusinessDays(const QDate& start, qint64 amount);

// Calendar difference of start <= end: whole years, then months, then days.
// Adding months keeps the day within the target month (January 31 plus one
// month is February 28 or 29).
struct Interval {
    qint64 years = 0;
    qint64 months = 0;
    qint64 days = 0;
};
Interval CalendarDifference(const QDate& start, const QDate& end);
QString IntervalText(const Interval& interval);

QString RelativeText(qint64 days);
// Long date in the user's locale, e.g. "Monday, October 19, 2026".
QString FullDate(const QDate& date);
// English weekday name.
QString DayName(const QDate& date);
// Sunday-to-Saturday weeks, week 1 holds January 1.
int WeekOfYear(const QDate& date);
// Seconds from 1970-01-01 00:00 UTC to the date's midnight in UTC.
qint64 UnixSeconds(const QDate& date);

// One "label:" line with the value in column 25.
void Add(QStringList& lines, const QString& label, const QString& value);

void DifferenceLines(const QDate& first, const QDate& second, bool includeEnd, QStringList& lines);
// False (with the message in `error`) when no result could be computed.
bool AddLines(const QDate& start, qint64 amount, int unit, QStringList& lines, QString& error);
void AboutLines(const QDate& date, const QDate& today, QStringList& lines);

} // namespace DateCalculatorLogic
