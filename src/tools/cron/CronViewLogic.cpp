/*
 * Turns a typed cron expression and the choices around it into display text: an explanation, a row
 * per field, upcoming runs, a status line and text to copy. Recalculate drives this, parsing with
 * CronSchedule and passing the parsed fields to FieldMeaning and the run times to FormatWhen and
 * FromNow. The remaining functions supply the example and time zone lists, pick a zone or run
 * count from a row or segment index, and score whether a text looks like cron. No state is kept
 * between calls, and the caller passes in the current time.
 */
#include "tools/cron/CronViewLogic.h"

#include "common/Format.h"
#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/cron/CronDescriber.h"
#include "tools/cron/CronSchedule.h"

#include <QRegularExpression>
#include <cmath>

namespace CronViewLogic {

namespace {

// Sunday sits at index 0, the numbering used for the weekday values that reach DayAbbr.
const char* const kDayAbbr[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthAbbr[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A value outside 0 to 6 comes back as plain digits, so the table is never read out of range.
QString DayAbbr(qint64 d)
{
    return d >= 0 && d < 7 ? QString::fromLatin1(kDayAbbr[d]) : QString::number(d);
}

// Appends at most kMaxSpecialClauses entries, each worded by the callback, then one part counting
// the rest; three entries past the cap add "3 more".
void AddEntries(QStringList& parts, const QList<qint64>& entries, const std::function<QString(qint64)>& text)
{
    const int shown = std::min<int>(entries.size(), CronDescriber::kMaxSpecialClauses);
    for (int i = 0; i < shown; ++i)
        parts.append(text(entries[i]));
    if (entries.size() > shown)
        parts.append(QStringLiteral("%1 more").arg(entries.size() - shown));
}

} // namespace

// Rates how likely the text is to be a cron expression: 0 for no, 25 for possible, 75 for strong.
// The cheap checks run first, so long or multi-line text never reaches the parser.
qint64 DetectScore(const QString& text)
{
    const QStringView t = QStringView(text).trimmed();
    if (t.isEmpty() || t.contains(QLatin1Char('\n')))
        return 0;
    // The limit is 80 code points. One code point takes at most two UTF-16 units, so anything over
    // 160 units must exceed it and is rejected without the conversion.
    if (t.size() > 160 || t.toString().toUcs4().size() > 80)
        return 0;
    if (!CronSchedule::Parse(t.toString(), CronSchedule::Auto).Valid)
        return 0;
    if (t.startsWith(QLatin1Char('@')) || t.contains(QLatin1Char('*')) || t.contains(QLatin1Char('/')))
        return 75;
    // Plain numbers such as "0 9 1 1 1" also parse as a schedule, so without a cron-specific
    // character the score stays low.
    return 25;
}

QStringList Examples()
{
    // Each row is label, bar, expression. ExampleLabel and ExampleExpression cut at the first bar,
    // so a label must not contain one.
    return {QStringLiteral("Every minute|* * * * *"),
            QStringLiteral("Every 5 minutes|*/5 * * * *"),
            QStringLiteral("Every 15 minutes, 9 to 5 on weekdays|*/15 9-17 * * 1-5"),
            QStringLiteral("Every hour|0 * * * *"),
            QStringLiteral("Every day at midnight|0 0 * * *"),
            QStringLiteral("Every day at 6:30|30 6 * * *"),
            QStringLiteral("Weekdays at 9:00|0 9 * * 1-5"),
            QStringLiteral("Sundays at 3:00|0 3 * * 0"),
            QStringLiteral("First of every month|0 0 1 * *"),
            QStringLiteral("Every quarter|0 0 1 */3 *"),
            QStringLiteral("Every January 1|0 0 1 1 *"),
            QStringLiteral("@daily shortcut|@daily"),
            QStringLiteral("Quartz: every 30 seconds|*/30 * * * * ?"),
            QStringLiteral("Quartz: weekdays at 10:15|0 15 10 ? * MON-FRI"),
            QStringLiteral("Quartz: last day of the month at noon|0 0 12 L * ?"),
            QStringLiteral("Quartz: third Friday at 14:00|0 0 14 ? * 6#3"),
            QStringLiteral("Quartz: last weekday of the month|0 0 9 LW * ?")};
}

QString ExampleLabel(const QString& row)
{
    return row.section(QLatin1Char('|'), 0, 0);
}

QString ExampleExpression(const QString& row)
{
    // A row without a bar yields an empty expression, while ExampleLabel returns that whole row as
    // the label.
    const qsizetype bar = row.indexOf(QLatin1Char('|'));
    return bar < 0 ? QString() : row.mid(bar + 1);
}

QStringList ZoneRows()
{
    // ZoneFor recognises the first two rows by position, so they must stay at 0 and 1. It passes
    // the text of later rows to QTimeZone, so those must be IANA zone names.
    return {QStringLiteral("Local time"),       QStringLiteral("UTC"),
            QStringLiteral("America/New_York"), QStringLiteral("America/Chicago"),
            QStringLiteral("America/Denver"),   QStringLiteral("America/Los_Angeles"),
            QStringLiteral("America/Sao_Paulo"), QStringLiteral("Europe/London"),
            QStringLiteral("Europe/Paris"),     QStringLiteral("Europe/Berlin"),
            QStringLiteral("Asia/Dubai"),       QStringLiteral("Asia/Kolkata"),
            QStringLiteral("Asia/Shanghai"),    QStringLiteral("Asia/Tokyo"),
            QStringLiteral("Australia/Sydney")};
}

// Row 0, a negative index and a name QTimeZone does not know all end in the system zone.
QTimeZone ZoneFor(int rowIndex, const QString& rowText)
{
    if (rowIndex == 1)
        return QTimeZone::utc();
    if (rowIndex > 1) {
        const QTimeZone z(rowText.toUtf8());
        if (z.isValid())
            return z;
    }
    return QTimeZone::systemTimeZone();
}

// Expects a value of zero or more; a negative one would get a zero in front of its minus sign.
QString Pad2(qint64 value)
{
    return value < 10 ? QLatin1Char('0') + QString::number(value) : QString::number(value);
}

int RunCount(int segmentIndex)
{
    switch (segmentIndex) {
    case 0:
        return 5;
    case 2:
        return 25;
    // Segment 1 and any unexpected index give 10 runs.
    default:
        return 10;
    }
}

// Words one parsed field. Kind 4 shows values as month names, kind 5 as weekday names, and any
// other kind as numbers. Plain values come first, then the special clauses, all joined by
// semicolons.
QString FieldMeaning(const CronField& field, int kind)
{
    if (field.Any)
        return QStringLiteral("no specific value");
    if (field.IsAll())
        return QStringLiteral("every value (%1 to %2)").arg(field.Minimum).arg(field.Maximum);
    QStringList parts;
    // A field may hold only special clauses, such as L, and then has no plain values to list.
    if (field.Count() > 0) {
        const QStringList months = CronDescriber::MonthNames();
        const QList<qint64> list = field.List();
        QStringList items;
        for (int i = 0; i < list.size(); ++i) {
            if (i == 16) {
                items.append(QStringLiteral("..."));
                break;
            }
            const qint64 v = list[i];
            // Month values run from 1 to 12 while the name list starts at 0, hence the minus 1.
            if (kind == 4)
                items.append(months[int(v - 1)].left(3));
            else if (kind == 5)
                items.append(DayAbbr(v));
            else
                items.append(QString::number(v));
        }
        parts.append(items.join(QStringLiteral(", ")));
    }
    if (field.LastDay)
        parts.append(QStringLiteral("last day"));
    if (field.LastWeekday)
        parts.append(QStringLiteral("last weekday"));
    if (field.LastOffset >= 0)
        parts.append(QString::number(field.LastOffset) + QStringLiteral(" before the last day"));
    AddEntries(parts, field.NearestWeekdays,
               [](qint64 n) { return QStringLiteral("weekday nearest the ") + QString::number(n) + QStringLiteral("th"); });
    AddEntries(parts, field.LastDays, [](qint64 d) { return QStringLiteral("last ") + DayAbbr(d); });
    // Entries pack weekday x 10 + k, so 53 splits into k = 3 and weekday 5 and reads "#3 Fri".
    AddEntries(parts, field.NthDays,
               [](qint64 c) { return QLatin1Char('#') + QString::number(c % 10) + QLatin1Char(' ') + DayAbbr(c / 10); });
    return parts.join(QStringLiteral(";  "));
}

// Prints the clock time of the moment's own zone. The moment must be valid, because an invalid
// date has month 0 and would index before the start of kMonthAbbr.
QString FormatWhen(const QDateTime& moment, bool withSeconds)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    QString s = DayAbbr(DateTimeUtil::DayOfWeek(d) - 1) + QLatin1Char(' ') + QString::fromLatin1(kMonthAbbr[d.month() - 1])
        + QLatin1Char(' ') + QString::number(d.day()) + QStringLiteral(", ") + QString::number(d.year())
        + QStringLiteral("   ") + Pad2(t.hour()) + QLatin1Char(':') + Pad2(t.minute());
    if (withSeconds)
        s += QLatin1Char(':') + Pad2(t.second());
    return s;
}

// Rounds to whole seconds first, then truncates at each larger unit: 59.6 s becomes "in 1 minute",
// and 5400 s gives 90 minutes, shown as "in 1 h 30 min". Zero and negative spans read "now". From
// 60 days on, the leftover hours are dropped.
QString FromNow(double seconds)
{
    const qint64 s = std::llround(seconds);
    if (s < 1)
        return QStringLiteral("now");
    if (s < 60)
        return QStringLiteral("in %1 %2").arg(s).arg(s == 1 ? QStringLiteral("second") : QStringLiteral("seconds"));
    const qint64 m = s / 60;
    if (m < 60)
        return QStringLiteral("in %1 %2").arg(m).arg(m == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
    const qint64 h = m / 60;
    if (h < 24) {
        QString r = QStringLiteral("in %1 h").arg(h);
        if (m % 60 > 0)
            r += QStringLiteral(" %1 min").arg(m % 60);
        return r;
    }
    const qint64 d = h / 24;
    if (d < 60) {
        QString r = QStringLiteral("in %1 %2").arg(d).arg(d == 1 ? QStringLiteral("day") : QStringLiteral("days"));
        if (h % 24 > 0)
            r += QStringLiteral(" %1 h").arg(h % 24);
        return r;
    }
    return QStringLiteral("in ") + Gearloft::FormatCount(d) + QStringLiteral(" days");
}

QString FirstLine(const QString& text, bool* hasLine)
{
    // Trimming first drops leading blank lines, so the result is empty only when the whole text is
    // blank. hasLine may be null.
    QString t = text.trimmed();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (hasLine)
        *hasLine = true; // splitting always yields at least one (maybe empty) line
    return t.section(QLatin1Char('\n'), 0, 0).trimmed();
}

// Builds the whole result in one pass, returning early for blank input, a parse error, a reboot
// schedule and a schedule with no runs. Each early return leaves the later members of Result at
// their defaults.
Result Recalculate(const QString& expression, int dialect, int countSegment, int zoneRow, const QString& zoneText,
                   double nowSeconds)
{
    Result r;
    if (QStringView(expression).trimmed().isEmpty()) {
        r.explain = QStringLiteral("Type a cron expression, or choose one from Examples.");
        return r;
    }
    const CronSchedule schedule = CronSchedule::Parse(expression, dialect);
    if (!schedule.Valid) {
        r.explain = schedule.ErrorMessage;
        r.explainIsError = true;
        return r;
    }
    const QString description = schedule.Describe();
    r.explain = description;
    r.copyEnabled = true;
    // A reboot schedule has no clock times to list, so it returns before the optional fields below
    // are dereferenced.
    if (schedule.IsReboot) {
        r.copyText = description;
        return r;
    }
    auto addRow = [&](const CronField& f, int kind) { r.fieldRows.append({f.Label, f.Text, FieldMeaning(f, kind)}); };
    // Seconds are shown only for Quartz. Year is tested separately because it is optional even
    // there, as in the six-field form.
    if (schedule.Quartz)
        addRow(*schedule.Second, 0);
    addRow(*schedule.Minute, 0);
    addRow(*schedule.Hour, 0);
    addRow(*schedule.Dom, 0);
    addRow(*schedule.Mon, 4);
    addRow(*schedule.Dow, 5);
    if (schedule.Year)
        addRow(*schedule.Year, 0);

    const QTimeZone zone = ZoneFor(zoneRow, zoneText);
    // The same nowSeconds starts the search and is subtracted for each "in ..." text, so both
    // count from one moment.
    const QList<QDateTime> runs = schedule.NextRunsFrom(nowSeconds, RunCount(countSegment), zone);
    QStringList lines{description, QString()};
    for (int i = 0; i < runs.size(); ++i) {
        const QString when = FormatWhen(runs[i], schedule.Quartz);
        const QString left = FromNow(double(runs[i].toMSecsSinceEpoch()) / 1000.0 - nowSeconds);
        r.runRows.append({QString::number(i + 1), when, left});
        lines.append(when + QStringLiteral("   (") + left + QLatin1Char(')'));
    }
    r.copyText = lines.join(QLatin1Char('\n'));
    if (runs.isEmpty()) {
        // The 12 repeats CronSchedule::kHorizonYears; change both together.
        r.status = QStringLiteral("This schedule never fires in the next 12 years.");
        r.statusIsError = true;
        return r;
    }
    // The abbreviation is taken at the first run rather than at the present, since daylight saving
    // may change in between.
    const QString abbreviation = DateTimeUtil::Abbreviation(zone, runs.first().toMSecsSinceEpoch());
    // Uses the same split as ZoneFor, where rows at or below 0 mean the system zone.
    const QString zoneName = zoneRow <= 0 ? QStringLiteral("your local time") : zoneText;
    r.status = QStringLiteral("Times are in ") + zoneName
        + (abbreviation.isEmpty() ? QString() : QStringLiteral(" (") + abbreviation + QLatin1Char(')'))
        + (schedule.Quartz ? QStringLiteral(", Quartz dialect.") : QStringLiteral(", standard cron."));
    return r;
}

} // namespace CronViewLogic
