/*
 * Turns a parsed schedule into a sentence by wording the time, day, month and year separately and
 * joining what isn't empty. Describe is the entry point; below it, the phrase builders ask a field
 * for its list of values and look for a pattern, such as an even step or an unbroken run, before
 * they fall back to naming the values. An empty phrase means there is no limit worth mentioning.
 * TimePhrase also reports whether its wording already implies daily runs, which Describe needs at
 * the end. The builders read the fields without checks, so the schedule must have parsed.
 */
#include "tools/cron/CronDescriber.h"

#include "tools/cron/CronSchedule.h"

namespace CronDescriber {

namespace {

QString Num(qint64 n)
{
    return QString::number(n);
}

// Appends one clause per entry, up to the cap, then "N more".
template <typename F>
void AddSpecialClauses(QStringList& clauses, const QList<qint64>& entries, F clause)
{
    // Caps the sentence's length: 20 entries give 16 clauses and then "4 more".
    const int shown = std::min<int>(entries.size(), kMaxSpecialClauses);
    for (int i = 0; i < shown; ++i)
        clauses.append(clause(entries[i]));
    if (entries.size() > shown)
        clauses.append(QStringLiteral("%1 more").arg(entries.size() - shown));
}

} // namespace

// Joins as "1, 2 and 3". One item comes back as it is, and an empty list gives an empty string.
QString AndList(const QStringList& items)
{
    if (items.isEmpty())
        return QString();
    if (items.size() == 1)
        return items.first();
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

// Expects ascending values, as CronField::List gives. Fewer than three don't count as a run, so 1
// and 2 are named one by one rather than worded as a range.
bool Contiguous(const QList<qint64>& values)
{
    if (values.size() < 3)
        return false;
    for (int i = 1; i < values.size(); ++i) {
        if (values[i] - values[i - 1] != 1)
            return false;
    }
    return true;
}

QString EveryN(qint64 n, const QString& unit)
{
    // The unit gets a plain s, which suits the steps passed in, since CronField::Steps reports
    // none below 2.
    return QStringLiteral("every ") + Num(n) + QLatin1Char(' ') + unit + QLatin1Char('s');
}

QString OrdinalWord(qint64 n)
{
    switch (n) {
    case 1:
        return QStringLiteral("first");
    case 2:
        return QStringLiteral("second");
    case 3:
        return QStringLiteral("third");
    case 4:
        return QStringLiteral("fourth");
    // Parsed ordinals lie between 1 and 5, so what remains here is 5.
    default:
        return QStringLiteral("fifth");
    }
}

QString Pad2(qint64 n)
{
    return n < 10 ? QLatin1Char('0') + Num(n) : Num(n);
}

// Empty means seconds need no mention: the schedule is standard, or it fires at second 0 alone.
QString SecondsPhrase(const CronSchedule& s)
{
    if (!s.Quartz)
        return QString();
    const CronField& sec = *s.Second;
    if (sec.Count() == 1 && sec.Values[0])
        return QString();
    if (sec.IsAll())
        return QStringLiteral("every second");
    return MinuteListPhrase(sec, QStringLiteral("second"));
}

// Tries the shortest wording first. With unit minute, 0, 15, 30, 45 gives "every 15 minutes"; 5,
// 20, 35, 50 adds "starting at minute 5"; 1 to 5 gives "every minute from 1 through 5"; 3 alone
// gives "at minute 3". The field must hold at least one value, which a parsed plain item ensures.
QString MinuteListPhrase(const CronField& field, const QString& unit)
{
    const QList<qint64> list = field.List();
    qint64 start = 0;
    qint64 step = 0;
    if (field.Steps(start, step)) {
        QString p = EveryN(step, unit);
        if (field.Minimum < start)
            p += QStringLiteral(", starting at ") + unit + QLatin1Char(' ') + Num(start);
        return p;
    }
    if (Contiguous(list))
        return QStringLiteral("every ") + unit + QStringLiteral(" from ") + Num(list.first()) + QStringLiteral(" through ")
            + Num(list.last());
    if (list.size() == 1)
        return QStringLiteral("at ") + unit + QLatin1Char(' ') + Num(list.first());
    QStringList items;
    for (const qint64 v : list)
        items.append(Num(v));
    return QStringLiteral("at ") + unit + QStringLiteral("s ") + AndList(items);
}

// Words hours as stretches of time, for schedules that fire at several minutes within them. Hour 9
// alone therefore ends at 09:59, not at 10:00.
QString HourSpan(const CronField& hours)
{
    const QList<qint64> list = hours.List();
    if (list.size() == 1)
        return QStringLiteral("from ") + Pad2(list[0]) + QStringLiteral(":00 through ") + Pad2(list[0]) + QStringLiteral(":59");
    // Two neighbouring hours also count as a span here, though Contiguous wants three: 9 and 10
    // read "from 09:00 through 10:59".
    if (Contiguous(list) || (list.size() == 2 && list[1] - list[0] == 1))
        return QStringLiteral("from ") + Pad2(list.first()) + QStringLiteral(":00 through ") + Pad2(list.last())
            + QStringLiteral(":59");
    qint64 start = 0;
    qint64 step = 0;
    if (hours.Steps(start, step)) {
        QString p = EveryN(step, QStringLiteral("hour"));
        if (start > 0)
            p += QStringLiteral(", starting at ") + Pad2(start) + QStringLiteral(":00");
        return p;
    }
    QStringList items;
    for (const qint64 h : list)
        items.append(Pad2(h) + QStringLiteral(":00-") + Pad2(h) + QStringLiteral(":59"));
    return QStringLiteral("during ") + AndList(items);
}

// Picks a wording from how full the hour and minute fields are, with the special cases ahead of
// the general ones. It sets dailyImplied when the phrase already reads as going on day after day,
// so that Describe won't add "every day".
QString TimePhrase(const CronSchedule& s, bool& dailyImplied)
{
    const CronField& minute = *s.Minute;
    const CronField& hour = *s.Hour;
    const QList<qint64> minutes = minute.List();
    const QList<qint64> hours = hour.List();
    const QString secs = SecondsPhrase(s);
    dailyImplied = false;

    // One second, one minute and one hour make a full clock time: 30 15 10 reads "at 10:15:30".
    // Second 0 leaves secs empty and goes on to the shorter forms below.
    if (s.Quartz && !secs.isEmpty() && s.Second->Count() == 1 && minute.Count() == 1 && hour.Count() == 1) {
        return QStringLiteral("at ") + Pad2(hours[0]) + QLatin1Char(':') + Pad2(minutes[0]) + QLatin1Char(':')
            + Pad2(s.Second->List().first());
    }
    if (hour.IsAll() && minute.IsAll()) {
        dailyImplied = true;
        return secs.isEmpty() ? QStringLiteral("every minute") : secs;
    }
    QString phrase;
    qint64 start = 0;
    qint64 step = 0;
    if (hour.IsAll()) {
        dailyImplied = true;
        if (minutes.size() == 1) {
            phrase = minutes[0] == 0 ? QStringLiteral("every hour, on the hour")
                                     : QStringLiteral("at minute ") + Num(minutes[0]) + QStringLiteral(" of every hour");
        } else {
            phrase = MinuteListPhrase(minute, QStringLiteral("minute"));
            // An even step such as "every 15 minutes" stands by itself, but a list needs the hour:
            // 5 and 20 read "at minutes 5 and 20 past every hour".
            if (!minute.Steps(start, step))
                phrase += QStringLiteral(" past every hour");
        }
    } else if (minute.IsAll()) {
        dailyImplied = true;
        phrase = QStringLiteral("every minute ") + HourSpan(hour);
    } else if (minutes.size() == 1 && hours.size() <= 8 && !Contiguous(hours)) {
        // Up to eight separate hours are spelled out as clock times, so minute 30 with hours 9 and
        // 17 reads "at 09:30 and 17:30". This comes before the step test, so hours 0, 6, 12, 18
        // are listed as well.
        QStringList times;
        for (const qint64 h : hours)
            times.append(Pad2(h) + QLatin1Char(':') + Pad2(minutes[0]));
        phrase = QStringLiteral("at ") + AndList(times);
    } else if (minutes.size() == 1) {
        // Reached with more than eight hours or an unbroken run. Minute 0 with every second hour
        // has twelve hours, and reads "at minute 0, every 2 hours".
        if (hour.Steps(start, step)) {
            phrase = QStringLiteral("at minute ") + Num(minutes[0]) + QStringLiteral(", ") + EveryN(step, QStringLiteral("hour"));
            if (start > 0)
                phrase += QStringLiteral(", starting at ") + Pad2(start) + QStringLiteral(":00");
        } else {
            phrase = QStringLiteral("at minute ") + Num(minutes[0]) + QStringLiteral(", every hour from ")
                + Pad2(hours.first()) + QStringLiteral(":00 through ") + Pad2(hours.last()) + QStringLiteral(":59");
        }
    } else {
        dailyImplied = true;
        phrase = MinuteListPhrase(minute, QStringLiteral("minute")) + QStringLiteral(", ") + HourSpan(hour);
    }
    return secs.isEmpty() ? phrase : secs + QStringLiteral(", ") + phrase;
}

// Index 0 is Sunday, the numbering in which parsed weekdays are stored for both dialects.
QStringList DayNames()
{
    return {QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
            QStringLiteral("Thursday"), QStringLiteral("Friday"), QStringLiteral("Saturday")};
}

QString DomPhrase(const CronField& dom)
{
    if (dom.Any)
        return QString();
    QStringList clauses;
    // A full field says nothing about days and adds no clause. IsAll is false once a special is
    // present, so the count is tested as well to skip an empty value list.
    if (dom.Count() > 0 && !dom.IsAll()) {
        const QList<qint64> list = dom.List();
        qint64 start = 0;
        qint64 step = 0;
        if (dom.Steps(start, step)) {
            QString c = EveryN(step, QStringLiteral("day")) + QStringLiteral(" of the month");
            if (start > 1)
                c += QStringLiteral(", starting on day ") + Num(start);
            clauses.append(c);
        } else if (Contiguous(list)) {
            clauses.append(QStringLiteral("on days ") + Num(list.first()) + QStringLiteral(" through ") + Num(list.last()));
        } else if (list.size() == 1) {
            clauses.append(QStringLiteral("on day ") + Num(list[0]) + QStringLiteral(" of the month"));
        } else {
            QStringList items;
            for (const qint64 v : list)
                items.append(Num(v));
            clauses.append(QStringLiteral("on days ") + AndList(items) + QStringLiteral(" of the month"));
        }
    }
    if (dom.LastDay)
        clauses.append(QStringLiteral("on the last day of the month"));
    if (dom.LastWeekday)
        clauses.append(QStringLiteral("on the last weekday of the month"));
    // A negative offset means that no L-n item was given.
    if (dom.LastOffset >= 0) {
        clauses.append(QStringLiteral("on the day ") + Num(dom.LastOffset)
                       + (dom.LastOffset == 1 ? QStringLiteral(" day") : QStringLiteral(" days"))
                       + QStringLiteral(" before the end of the month"));
    }
    AddSpecialClauses(clauses, dom.NearestWeekdays,
                      [](qint64 d) { return QStringLiteral("on the weekday nearest day ") + Num(d); });
    // Plain days and specials add to each other within the field, so their clauses are simply
    // strung together.
    return clauses.join(QStringLiteral(" and "));
}

QString DowPhrase(const CronField& dow)
{
    if (dow.Any)
        return QString();
    const QStringList names = DayNames();
    auto name = [&](qint64 d) { return d >= 0 && d < 7 ? names[int(d)] : Num(d); };
    QStringList clauses;
    if (dow.Count() > 0 && !dow.IsAll()) {
        const QList<qint64> list = dow.List();
        // The list is ascending without repeats, so five values from 1 to 5 can only be Monday
        // through Friday.
        if (list.size() == 5 && list[0] == 1 && list[4] == 5) {
            clauses.append(QStringLiteral("on weekdays (Monday through Friday)"));
        } else if (list.size() == 2 && list[0] == 0 && list[1] == 6) {
            clauses.append(QStringLiteral("on weekends (Saturday and Sunday)"));
        } else if (Contiguous(list)) {
            clauses.append(QStringLiteral("on ") + name(list.first()) + QStringLiteral(" through ") + name(list.last()));
        } else {
            QStringList items;
            for (const qint64 v : list)
                items.append(name(v));
            clauses.append(QStringLiteral("on ") + AndList(items));
        }
    }
    AddSpecialClauses(clauses, dow.LastDays,
                      [&](qint64 d) { return QStringLiteral("on the last ") + name(d) + QStringLiteral(" of the month"); });
    // An entry packs weekday and ordinal as weekday * 10 + ordinal: 53 splits into 5 and 3, "on
    // the third Friday of the month".
    AddSpecialClauses(clauses, dow.NthDays, [&](qint64 c) {
        return QStringLiteral("on the ") + OrdinalWord(c % 10) + QLatin1Char(' ') + name(c / 10)
            + QStringLiteral(" of the month");
    });
    return clauses.join(QStringLiteral(" and "));
}

QString DayPhrase(const CronSchedule& s)
{
    const QString dom = DomPhrase(*s.Dom);
    const QString dow = DowPhrase(*s.Dow);
    // At least one side is empty, so joining them returns the other, or nothing when neither
    // limits the day.
    if (dom.isEmpty() || dow.isEmpty())
        return dom + dow;
    // Must agree with CronSchedule::DayMatches: in standard cron, two day fields that don't begin
    // with * match when either does. Otherwise both have to hold.
    if (!s.Quartz && !s.Dom->Star && !s.Dow->Star)
        return dom + QStringLiteral(", or ") + dow + QStringLiteral(" (either one is enough)");
    return dom + QStringLiteral(" and ") + dow;
}

QStringList MonthNames()
{
    return {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
            QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
            QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
            QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
}

// Months count from 1 and the names from 0, hence the - 1 on each lookup. Months 2, 5, 8, 11 read
// "every 3 months, starting in February".
QString MonthPhrase(const CronSchedule& s)
{
    const CronField& mon = *s.Mon;
    if (mon.IsAll())
        return QString();
    const QStringList names = MonthNames();
    qint64 start = 0;
    qint64 step = 0;
    if (mon.Steps(start, step)) {
        QString p = EveryN(step, QStringLiteral("month"));
        if (start > 1)
            p += QStringLiteral(", starting in ") + names[int(start - 1)];
        return p;
    }
    const QList<qint64> list = mon.List();
    if (Contiguous(list))
        return QStringLiteral("from ") + names[int(list.first() - 1)] + QStringLiteral(" through ") + names[int(list.last() - 1)];
    QStringList items;
    for (const qint64 m : list)
        items.append(names[int(m - 1)]);
    return QStringLiteral("in ") + AndList(items);
}

QString YearPhrase(const CronSchedule& s)
{
    // Without a year field there is no limit, the same as with a full one.
    if (!s.Year || s.Year->IsAll())
        return QString();
    const QList<qint64> list = s.Year->List();
    if (Contiguous(list))
        return QStringLiteral("from ") + Num(list.first()) + QStringLiteral(" through ") + Num(list.last());
    QStringList items;
    for (const qint64 y : list)
        items.append(Num(y));
    return QStringLiteral("in ") + AndList(items);
}

QString Describe(const CronSchedule& s)
{
    // Has to come before the other phrases, because a reboot schedule is valid yet has no parsed
    // fields to read.
    if (s.IsReboot)
        return QStringLiteral("Runs once, each time the system starts up. (@reboot has no repeating schedule.)");
    if (!s.Valid)
        return QString();
    bool dailyImplied = false;
    // TimePhrase must run first, since it sets the flag tested below.
    QStringList parts{TimePhrase(s, dailyImplied)};
    const QString day = DayPhrase(s);
    const QString month = MonthPhrase(s);
    const QString year = YearPhrase(s);
    for (const QString& p : {day, month, year}) {
        if (!p.isEmpty())
            parts.append(p);
    }
    // With no day, month or year limit, minute 0 and hour 9 would end at "At 09:00"; this adds ",
    // every day".
    if (day.isEmpty() && month.isEmpty() && year.isEmpty() && !dailyImplied)
        parts.append(QStringLiteral("every day"));
    QString sentence = parts.join(QStringLiteral(", "));
    if (!sentence.isEmpty())
        sentence[0] = sentence[0].toUpper();
    return sentence;
}

} // namespace CronDescriber
