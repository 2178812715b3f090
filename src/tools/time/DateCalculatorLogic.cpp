/*
 * Turns typed dates and amounts into a plain text report. Calculate parses the first date and
 * then, by mode, lists the difference to a second date, the result of adding an amount, or facts
 * about the one date. The helpers append label and value lines to a shared list, which is joined
 * at the end. Typed dates and the results of adding are held to years 1 to 9999, and amounts are
 * checked against UnitLimit before any date arithmetic.
 */
#include "tools/time/DateCalculatorLogic.h"

#include "tools/shared/datetime/DateTimeUtil.h"

#include <QDateTime>
#include "common/Format.h"

#include <QLocale>
#include <cstdlib>
#include <optional>

namespace DateCalculatorLogic {

namespace {

// The column where Add starts its values.
constexpr int kValueColumn = 24;
constexpr int kMaxDateText = 64;
// The ceiling for typed amounts. It fits in a qint64 with either sign, so negating an amount
// cannot overflow.
constexpr qint64 kHugeAmount = 1000000000000000000LL;

const QString kTooFar = QStringLiteral("That is too far away to calculate.");

// The text without white space at either end, or nothing when what remains
// is longer than `limit` (no copy of a long text is made).
std::optional<QString> TrimmedWithin(const QString& text, qsizetype limit)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).isSpace())
        ++begin;
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    if (end - begin > limit)
        return std::nullopt;
    return text.mid(begin, end - begin);
}

// QDate also accepts years before 1 and after 9999, so isValid alone is not enough.
bool InRange(const QDate& date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

QString Plain(qint64 value)
{
    return QString::number(value);
}

QString Plural(qint64 n, const char* one, const char* many)
{
    return Plain(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

// A whole number for one part of a typed date; anything else is 0, which no
// check accepts.
qint64 DatePart(const QString& part)
{
    bool ok = false;
    // A number too large for qint64 also clears ok and so becomes 0.
    const qint64 value = part.trimmed().toLongLong(&ok, 10);
    return ok ? value : 0;
}

// Date forms of the user's locale, then common English ones (the long form
// this tool writes included, so a copied result line reads back).
QDate FromLocaleText(const QString& text)
{
    // The user's own forms go first, so they decide when a text could be read in more than one
    // way.
    const QLocale locale;
    for (const QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat}) {
        const QDate d = locale.toDate(text, type);
        if (d.isValid())
            return d;
        // Text that holds a time as well is accepted, and the time is dropped.
        const QDateTime dt = locale.toDateTime(text, type);
        if (dt.isValid())
            return dt.date();
    }
    static const char* const kForms[] = {
        "dddd, MMMM d, yyyy", "dddd, MMMM d yyyy", "MMMM d, yyyy", "MMMM d yyyy", "MMM d, yyyy", "MMM d yyyy",
        "d MMMM yyyy",        "d MMM yyyy",        "d MMMM, yyyy", "d.M.yyyy",    "yyyy.M.d",
    };
    // A fixed locale, so English month names are read whatever the user's language is.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (const char* form : kForms) {
        const QDate d = english.toDate(text, QString::fromLatin1(form));
        if (d.isValid())
            return d;
    }
    return {};
}

} // namespace

// The current moment as a day in the local time zone, which can differ from the day in UTC.
QDate Today()
{
    const qint64 ms = DateTimeUtil::MillisFromSeconds(DateTimeUtil::NowSeconds());
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
}

// Year first with dashes, which ParseDate reads back in any locale.
QString FieldText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Tries the word "today", then year-month-day, then the written forms. `result` is set on success
// alone, so the caller's date survives a text that cannot be read.
bool ParseDate(const QString& text, const QDate& today, QDate& result)
{
    const std::optional<QString> trimmed = TrimmedWithin(text, kMaxDateText);
    if (!trimmed)
        return false;
    const QString& t = *trimmed;
    if (t.compare(QLatin1String("today"), Qt::CaseInsensitive) == 0) {
        if (!InRange(today))
            return false;
        result = today;
        return true;
    }
    QString dashed = t;
    dashed.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QStringList parts = dashed.split(QLatin1Char('-'));
    // Three parts are taken as year, month and day, with no second try by locale. So 2026/10/19 is
    // read, while 10/19/2026 means month 19 and fails.
    if (parts.size() == 3) {
        const qint64 year = DatePart(parts[0]);
        const qint64 month = DatePart(parts[1]);
        const qint64 day = DatePart(parts[2]);
        if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
            return false;
        // Looked up for the given year: 2026-02-30 is refused, as that February has 28 days.
        if (day > DateTimeUtil::DaysInMonth(year, static_cast<int>(month)))
            return false;
        const QDate d(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
        if (!InRange(d))
            return false;
        result = d;
        return true;
    }
    if (t.isEmpty())
        return false;
    const QDate d = FromLocaleText(t);
    if (!InRange(d))
        return false;
    result = d;
    return true;
}

// Reads an optional sign and the digits after it, and stops at the first other character: "12abc"
// gives 12, and "abc" or a lone "-" gives 0.
qint64 ParseAmount(const QString& text)
{
    const QStringView t = QStringView(text).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i) {
        // Checked before multiplying, so no digit count can overflow.
        if (value >= kHugeAmount / 10) {
            // A value below 10^17 can take one more digit and stay below 10^18. From there on a
            // further digit gives the ceiling, so 18 nines are kept as they are and 19 nines
            // become 10^18.
            value = kHugeAmount;
            break;
        }
        value = value * 10 + (t[i].unicode() - '0');
    }
    return negative ? -value : value;
}

// The largest amount AddLines takes for each unit. These bounds also keep its casts to int and its
// product of weeks and 7 in range.
qint64 UnitLimit(int unit)
{
    switch (unit) {
    case Days:
        return 3000000;
    case Weeks:
        return 430000;
    case Months:
        return 100000;
    case Years:
        return 8000;
    case BusinessDays:
        // AddBusinessDays goes day by day, so this also bounds its loop: 100000 business days are
        // about 140000 steps.
        return 100000;
    default:
        return 0;
    }
}

// Counts Monday to Friday among `days` days, the start being the first of them. Each full week
// gives 5 and the rest is walked. Ten days from a Friday give 5 for the week, then Friday,
// Saturday and Sunday add 1, which makes 6.
qint64 CountWeekdays(const QDate& start, qint64 days)
{
    if (days <= 0)
        return 0;
    qint64 count = (days / 7) * 5;
    const int first = DateTimeUtil::DayOfWeek(start) - 1; // 0 = Sunday
    for (qint64 i = 0; i < days % 7; ++i) {
        const int w = static_cast<int>((first + i) % 7);
        if (w != 0 && w != 6)
            ++count;
    }
    return count;
}

// Steps one day at a time and counts down on weekdays alone. The start itself is not counted: one
// business day after a Friday is Monday, and one before a Monday is Friday. An amount of 0 returns
// the start, even on a weekend.
QDate AddBusinessDays(const QDate& start, qint64 amount)
{
    if (!start.isValid())
        return {};
    const int step = amount < 0 ? -1 : 1;
    qint64 remaining = amount < 0 ? -amount : amount;
    qint64 jd = start.toJulianDay();
    while (remaining > 0) {
        jd += step;
        // Julian day 0 was a Monday: 0..4 are Monday to Friday.
        const qint64 w = ((jd % 7) + 7) % 7;
        if (w < 5)
            --remaining;
    }
    return QDate::fromJulianDay(jd);
}

// Takes as many whole months as fit, then the days that remain. addMonths shortens to the end of a
// month: from 2026-01-31 to 2026-03-01, two months would be March 31, so one is taken back, the
// anchor is February 28 and the answer is 1 month and 1 day.
Interval CalendarDifference(const QDate& start, const QDate& end)
{
    Interval r;
    if (!start.isValid() || !end.isValid() || end <= start)
        return r;
    qint64 months = (qint64(end.year()) - start.year()) * 12 + (end.month() - start.month());
    // One step back is enough, since it lands in the month before that of `end`.
    if (start.addMonths(static_cast<int>(months)) > end)
        --months;
    const QDate anchor = start.addMonths(static_cast<int>(months));
    r.years = months / 12;
    r.months = months % 12;
    r.days = anchor.daysTo(end);
    return r;
}

QString IntervalText(const Interval& interval)
{
    QStringList parts;
    if (interval.years > 0)
        parts << Plural(interval.years, "year", "years");
    if (interval.months > 0)
        parts << Plural(interval.months, "month", "months");
    if (interval.days > 0)
        parts << Plural(interval.days, "day", "days");
    // Parts that are zero are left out, so an interval with none would otherwise be an empty text.
    return parts.isEmpty() ? QStringLiteral("0 days") : parts.join(QStringLiteral(", "));
}

QString RelativeText(qint64 days)
{
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Tomorrow");
    if (days == -1)
        return QStringLiteral("Yesterday");
    if (days > 0)
        return QStringLiteral("In ") + Gearloft::FormatCount(days) + QStringLiteral(" days");
    // The words give the direction, so the count is shown without its sign.
    return Gearloft::FormatCount(-days) + QStringLiteral(" days ago");
}

QString FullDate(const QDate& date)
{
    return QLocale().toString(date, QStringLiteral("dddd, MMMM d, yyyy"));
}

QString DayName(const QDate& date)
{
    static const char* const kNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // DayOfWeek gives 1 for Sunday, hence the shift to index 0.
    return QString::fromLatin1(kNames[DateTimeUtil::DayOfWeek(date) - 1]);
}

int WeekOfYear(const QDate& date)
{
    return DateTimeUtil::WeekOfYear(date);
}

// Whole days since 1970-01-01 times 86400, without any time zone: 1970-01-02 gives 86400, and
// earlier dates are negative.
qint64 UnixSeconds(const QDate& date)
{
    return (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400;
}

// Pads the label and its colon to kValueColumn: "Hours:" gets 18 spaces. A label longer than 22
// characters would leave no space before the value.
void Add(QStringList& lines, const QString& label, const QString& value)
{
    QString line = label + QLatin1Char(':');
    while (line.size() < kValueColumn)
        line += QLatin1Char(' ');
    lines << line + value;
}

// Puts the earlier date first, then measures from the start up to but not including `counted`.
// From 2026-10-19, a Monday, to 2026-10-25 is 6 days; with the end included it is 7, of which 5
// are weekdays.
void DifferenceLines(const QDate& first, const QDate& second, bool includeEnd, QStringList& lines)
{
    const bool swapped = second < first;
    const QDate start = swapped ? second : first;
    const QDate end = swapped ? first : second;
    // Moved for the counting alone; the "To" line still shows the date that was entered.
    const QDate counted = includeEnd ? end.addDays(1) : end;
    const Interval interval = CalendarDifference(start, counted);
    const qint64 days = start.daysTo(counted);
    const qint64 weekdays = CountWeekdays(start, days);

    lines << QStringLiteral("From  ") + FullDate(start);
    lines << QStringLiteral("To    ") + FullDate(end) + (includeEnd ? QStringLiteral("  (included)") : QString());
    if (swapped)
        lines << QStringLiteral("      The dates were swapped so the start comes first.");
    lines << QString();
    Add(lines, QStringLiteral("Difference"), IntervalText(interval));
    Add(lines, QStringLiteral("Total days"), Gearloft::FormatCount(days));
    Add(lines, QStringLiteral("Weeks and days"),
        Plain(days / 7) + QLatin1String(days / 7 == 1 ? " week, " : " weeks, ") + Plural(days % 7, "day", "days"));
    Add(lines, QStringLiteral("Weekdays (Mon-Fri)"), Gearloft::FormatCount(weekdays));
    // Both counts cover the same days, so what is not a weekday is a weekend day.
    Add(lines, QStringLiteral("Weekend days"), Gearloft::FormatCount(days - weekdays));
    // Each day counts as 24 hours, so clock changes play no part.
    Add(lines, QStringLiteral("Hours"), Gearloft::FormatCount(days * 24));
}

// Checks the size before moving the date and the year after it. When either fails, `error` is set
// and `lines` is left as it was.
bool AddLines(const QDate& start, qint64 amount, int unit, QStringList& lines, QString& error)
{
    const qint64 size = amount < 0 ? -amount : amount;
    if (size > UnitLimit(unit) && unit >= Days && unit <= BusinessDays) {
        error = kTooFar;
        return false;
    }
    QDate result = start;
    switch (unit) {
    case Days:
        result = start.addDays(amount);
        break;
    case Weeks:
        result = start.addDays(amount * 7);
        break;
    case Months:
        // A day that the target month lacks becomes its last: 2026-01-31 plus one month is
        // 2026-02-28.
        result = start.addMonths(static_cast<int>(amount));
        break;
    case Years:
        result = start.addYears(static_cast<int>(amount));
        break;
    case BusinessDays:
        result = AddBusinessDays(start, amount);
        break;
    default:
        break;
    }
    // Qt's calendar reaches far beyond these years, but the dates this tool
    // reads and writes stop at 1 and 9999.
    if (!InRange(result)) {
        error = kTooFar;
        return false;
    }
    // Indexed by unit, so the order must follow the unit values from Days to BusinessDays.
    static const char* const kUnitWords[5] = {"days", "weeks", "months", "years", "business days"};
    const QString word = unit >= Days && unit <= BusinessDays ? QString::fromLatin1(kUnitWords[unit]) : QString::fromLatin1("days");
    lines << QStringLiteral("Start date:  ") + FullDate(start);
    lines << QLatin1String(amount < 0 ? "Subtract " : "Add ") + Plain(size) + QLatin1Char(' ') + word;
    lines << QString();
    lines << QStringLiteral("Result:      ") + FullDate(result);
    lines << QString();
    // Without sign, since subtracting gives an earlier date. Five business days from a Monday show
    // as 7 here.
    Add(lines, QStringLiteral("Calendar days apart"), Plain(std::llabs(start.daysTo(result))));
    Add(lines, QStringLiteral("Day of year"), Plain(result.dayOfYear()));
    Add(lines, QStringLiteral("Week of year"), Plain(WeekOfYear(result)));
    return true;
}

// The day facts come from the calendar alone, without a time zone. For 1970-01-01 the Unix time is
// 0, and Qt's day 2440588 is written as 2440587.5.
void AboutLines(const QDate& date, const QDate& today, QStringList& lines)
{
    const bool leap = DateTimeUtil::IsLeapYear(date.year());
    const qint64 unix = UnixSeconds(date);
    lines << FullDate(date);
    lines << QString();
    Add(lines, QStringLiteral("Day of week"), DayName(date));
    Add(lines, QStringLiteral("Day of year"), Plain(date.dayOfYear()) + QStringLiteral(" of ") + Plain(leap ? 366 : 365));
    Add(lines, QStringLiteral("Week of year"), Plain(WeekOfYear(date)));
    // Whole-number division groups the months by three: October gives 9 / 3 + 1 = 4.
    Add(lines, QStringLiteral("Quarter"), QStringLiteral("Q") + Plain((date.month() - 1) / 3 + 1));
    Add(lines, QStringLiteral("Days in month"), Plain(DateTimeUtil::DaysInMonth(date.year(), date.month())));
    Add(lines, QStringLiteral("Leap year"), leap ? QStringLiteral("Yes") : QStringLiteral("No"));
    Add(lines, QStringLiteral("Compared with today"), RelativeText(today.isValid() ? today.daysTo(date) : 0));
    Add(lines, QStringLiteral("Unix time (00:00 UTC)"), Plain(unix));
    // Midnight UTC is always half a Julian day: the day number of the noon
    // before it, plus .5.
    Add(lines, QStringLiteral("Julian day number"), Plain(date.toJulianDay() - 1) + QStringLiteral(".5"));
}

// The first date is needed in each mode, so it is parsed before the mode is looked at. A failure
// returns at once with a status, isError set and no report text.
Result Calculate(const Inputs& inputs, const QDate& today)
{
    Result r;
    QDate first;
    if (!ParseDate(inputs.first, today, first)) {
        r.status = QStringLiteral("Enter the first date like 2026-10-19, or click Today.");
        r.isError = true;
        return r;
    }
    QStringList lines;
    if (inputs.mode == Difference) {
        QDate second;
        if (!ParseDate(inputs.second, today, second)) {
            r.status = QStringLiteral("Enter the end date like 2026-12-25, or click Today.");
            r.isError = true;
            return r;
        }
        DifferenceLines(first, second, inputs.includeEnd, lines);
    } else if (inputs.mode == AddSubtract) {
        qint64 amount = ParseAmount(inputs.amount);
        // Flips the typed sign, so "-5" with direction 1 adds 5.
        if (inputs.direction == 1)
            amount = -amount;
        QString error;
        if (!AddLines(first, amount, inputs.unit, lines, error)) {
            r.status = error;
            r.isError = true;
            return r;
        }
    } else {
        AboutLines(first, today, lines);
    }
    r.text = lines.join(QLatin1Char('\n'));
    return r;
}

} // namespace DateCalculatorLogic
