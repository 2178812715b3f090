/*
 * Parses a cron expression into one table of flags per field and searches those tables for the
 * next run times. Parse splits the text and sends each part through ParseField, ParseItem and
 * SetValue, stopping at the first error with Valid still false. NextRunsFrom then starts just
 * after the given moment and calls FindNext repeatedly, turning each wall-clock match into an
 * instant. Weekdays are stored as 0 for Sunday to 6 for both dialects, whatever numbers the user
 * wrote. Quartz specials such as L or 15W depend on the month, so they are kept apart from the
 * flags and tested day by day.
 */
#include "tools/cron/CronSchedule.h"

#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/cron/CronDescriber.h"

#include <QStringList>

// ---------------------------------------------------------------- CronField

CronField::CronField(QString label, qint64 minimum, qint64 maximum)
    : Label(std::move(label))
    , Minimum(minimum)
    , Maximum(maximum)
    , Values(static_cast<size_t>(maximum + 1), false)
{
}

qint64 CronField::Count() const
{
    qint64 n = 0;
    // Values is indexed by the value itself, so a field that starts at 1 has an unused slot 0;
    // counting from Minimum leaves it out.
    for (qint64 v = Minimum; v <= Maximum; ++v)
        n += Values[size_t(v)] ? 1 : 0;
    return n;
}

bool CronField::HasSpecials() const
{
    return LastDay || LastWeekday || LastOffset >= 0 || !NearestWeekdays.isEmpty() || !LastDays.isEmpty()
        || !NthDays.isEmpty();
}

bool CronField::IsAll() const
{
    // Specials mean the field has more to say than "every value", so it doesn't count as full even
    // if all its flags are set.
    if (HasSpecials())
        return false;
    for (qint64 v = Minimum; v <= Maximum; ++v) {
        if (!Values[size_t(v)])
            return false;
    }
    return true;
}

QList<qint64> CronField::List() const
{
    QList<qint64> list;
    for (qint64 v = Minimum; v <= Maximum; ++v) {
        if (Values[size_t(v)])
            list.append(v);
    }
    return list;
}

// Finds an even step that runs to the end of the field. Minutes 0, 15, 30, 45 qualify, as 45 + 15
// passes 59; 0, 15, 30 don't, because 45 would still fit and "every 15 minutes" would be untrue. A
// step of 1 is left to the range wording. On false, start and step keep their old values.
bool CronField::Steps(qint64& start, qint64& step) const
{
    const QList<qint64> list = List();
    if (list.size() < 2)
        return false;
    const qint64 s = list[1] - list[0];
    if (s < 2)
        return false;
    for (int i = 1; i < list.size(); ++i) {
        if (list[i] - list[i - 1] != s)
            return false;
    }
    if (list.last() + s <= Maximum)
        return false;
    start = list[0];
    step = s;
    return true;
}

// ------------------------------------------------------------------ parsing

namespace {

// Index 0 is JAN, so FieldValue adds 1 to get the month number.
const QStringList& MonthNames3()
{
    static const QStringList names = {QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"),
                                      QStringLiteral("APR"), QStringLiteral("MAY"), QStringLiteral("JUN"),
                                      QStringLiteral("JUL"), QStringLiteral("AUG"), QStringLiteral("SEP"),
                                      QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    return names;
}

const QStringList& DayNames3()
{
    static const QStringList names = {QStringLiteral("SUN"), QStringLiteral("MON"), QStringLiteral("TUE"),
                                      QStringLiteral("WED"), QStringLiteral("THU"), QStringLiteral("FRI"),
                                      QStringLiteral("SAT")};
    return names;
}

// Matches exact three-letter names in either case and gives -1 for anything else, so longer names
// are not accepted.
int NameIndex(const QStringList& names, const QString& text)
{
    if (text.size() != 3)
        return -1;
    const QString u = text.toUpper();
    for (int i = 0; i < names.size(); ++i) {
        if (names[i] == u)
            return i;
    }
    return -1;
}

// Items are quoted in messages; a very long one is cut so a message stays a line.
QString Quoted(const QString& text)
{
    constexpr int kMax = 60;
    if (text.size() <= kMax)
        return text;
    // 57 characters and three dots keep the result at 60.
    return text.left(kMax - 3) + QStringLiteral("...");
}

// Runs of spaces and tabs become one space; ends trimmed. One pass.
QString NormalizeSpaces(const QString& text)
{
    const QString t = text.trimmed();
    QString s;
    s.reserve(t.size());
    bool lastSpace = false;
    for (const QChar c : t) {
        const bool space = c == QLatin1Char(' ') || c == QLatin1Char('\t');
        if (space) {
            if (!lastSpace)
                s += QLatin1Char(' ');
        } else {
            // A line break inside the text is copied as it is, since only spaces and tabs separate
            // fields.
            s += c;
        }
        lastSpace = space;
    }
    return s;
}

} // namespace

// Takes one to five digits, so the result is at most 99999 and can't overflow. Signs are refused,
// leading zeros are fine (05 is 5), and value is written only on success.
bool CronSchedule::ToNumber(const QString& text, qint64& value)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    qint64 v = 0;
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    value = v;
    return true;
}

// Builds a schedule from text. On failure the result has Valid false and ErrorMessage set, so
// check Valid before using its fields.
CronSchedule CronSchedule::Parse(const QString& text, int dialect)
{
    CronSchedule s;
    // Real expressions are a few hundred characters; a huge paste is refused
    // before any copy so the view stays responsive.
    if (QStringView(text).trimmed().size() > kMaxLength) {
        s.ErrorMessage = QStringLiteral("That is too long for a cron expression (the limit is 10,000 characters).");
        return s;
    }
    QString norm = NormalizeSpaces(text);
    if (norm.isEmpty()) {
        s.ErrorMessage = QStringLiteral("Type a cron expression, for example */15 9-17 * * 1-5");
        return s;
    }
    if (norm.startsWith(QLatin1Char('@'))) {
        static const struct {
            const char* name;
            const char* expansion;
        } shortcuts[] = {{"@yearly", "0 0 1 1 *"}, {"@annually", "0 0 1 1 *"}, {"@monthly", "0 0 1 * *"},
                         {"@weekly", "0 0 * * 0"}, {"@daily", "0 0 * * *"},     {"@midnight", "0 0 * * *"},
                         {"@hourly", "0 * * * *"}, {"@reboot", nullptr}};
        // The longest shortcut has nine characters, so longer text is not lowered at all; the
        // empty string used in its place matches none of the names.
        const QString lower = norm.size() <= 12 ? norm.toLower() : QString();
        bool matched = false;
        for (const auto& sc : shortcuts) {
            if (lower != QLatin1String(sc.name))
                continue;
            matched = true;
            // Returns before the fields are created, so code that reads them must test IsReboot
            // first.
            if (!sc.expansion) {
                s.IsReboot = true;
                s.Valid = true;
                return s;
            }
            s.Shortcut = text.trimmed();
            norm = QString::fromLatin1(sc.expansion);
            break;
        }
        if (!matched) {
            s.ErrorMessage = QStringLiteral("Unknown shortcut ") + Quoted(norm)
                + QStringLiteral(". Try @yearly, @monthly, @weekly, @daily, @hourly or @reboot.");
            return s;
        }
    }
    // Safe to split on single spaces, because NormalizeSpaces left no double ones that would
    // produce empty parts.
    const QStringList parts = norm.split(QLatin1Char(' '));
    const qint64 n = parts.size();
    bool quartz = false;
    if (dialect == Standard)
        quartz = false;
    else if (dialect == QuartzDialect)
        quartz = true;
    else
        quartz = n >= 6;
    if (quartz && n != 6 && n != 7) {
        s.ErrorMessage = QStringLiteral("Quartz expressions have 6 or 7 fields (second minute hour day-of-month month "
                                        "day-of-week [year]) but this has %1.")
                             .arg(n);
        return s;
    }
    if (!quartz && n != 5) {
        s.ErrorMessage =
            QStringLiteral("Standard cron has 5 fields (minute hour day-of-month month day-of-week) but this has %1.")
                .arg(n);
        return s;
    }
    s.Quartz = quartz;
    s.Second.emplace(QStringLiteral("Second"), 0, 59);
    s.Minute.emplace(QStringLiteral("Minute"), 0, 59);
    s.Hour.emplace(QStringLiteral("Hour"), 0, 23);
    s.Dom.emplace(QStringLiteral("Day of month"), 1, 31);
    s.Mon.emplace(QStringLiteral("Month"), 1, 12);
    // Stored weekdays run from 0 to 6, though 7 may be written; SetValue does the mapping.
    s.Dow.emplace(QStringLiteral("Day of week"), 0, 6);
    int next = 0;
    if (quartz) {
        if (!s.ParseField(*s.Second, parts[0], 0))
            return s;
        next = 1;
    } else {
        // Standard cron has no seconds, so second 0 is switched on by hand; the search tests the
        // same table for both dialects and would find nothing if it were empty.
        s.Second->Values[0] = true;
        s.Second->Text = QStringLiteral("0");
    }
    // The position sets the kind passed on: 1 minute, 2 hour, 3 day of month, 4 month, 5 day of
    // week. Seconds use 0 and years 6. In Quartz, next skips the leading seconds part.
    CronField* fields[5] = {&*s.Minute, &*s.Hour, &*s.Dom, &*s.Mon, &*s.Dow};
    for (int k = 0; k < 5; ++k) {
        if (!s.ParseField(*fields[k], parts[next + k], k + 1))
            return s;
    }
    if (quartz && n == 7) {
        s.Year.emplace(QStringLiteral("Year"), 1970, 2099);
        if (!s.ParseField(*s.Year, parts[6], 6))
            return s;
    }
    if (quartz) {
        if (s.Dom->Any && s.Dow->Any) {
            s.ErrorMessage = QStringLiteral(
                "Day of month and day of week can't both be ?. Use ? in one and a value or * in the other.");
            return s;
        }
        // Together with the test above this leaves exactly one day field as ?. That field matches
        // any day, so QuartzDomMatches and QuartzDowMatches can be joined with "and" while the
        // other one decides.
        if (!s.Dom->Any && !s.Dow->Any) {
            s.ErrorMessage = QStringLiteral("In Quartz, one of day of month and day of week must be ? (for example 0 0 "
                                            "12 * * ? or 0 0 12 ? * MON).");
            return s;
        }
    }
    s.Valid = true;
    return s;
}

bool CronSchedule::ParseField(CronField& field, const QString& fieldText, int kind)
{
    field.Text = fieldText;
    field.Star = fieldText.startsWith(QLatin1Char('*'));
    qsizetype start = 0;
    while (true) {
        const qsizetype comma = fieldText.indexOf(QLatin1Char(','), start);
        const qsizetype end = comma < 0 ? fieldText.size() : comma;
        // Catches a comma at the start, at the end or doubled: for "1," the second item begins at
        // the text's end and so has no length.
        if (end == start) {
            ErrorMessage = field.Label + QStringLiteral(": there is an empty item in the list (a stray comma).");
            return false;
        }
        if (!ParseItem(field, fieldText.mid(start, end - start), kind))
            return false;
        if (comma < 0)
            return true;
        start = comma + 1;
    }
}

bool CronSchedule::ParseItem(CronField& field, const QString& item, int kind)
{
    const QString u = item.toUpper();
    const QString label = field.Label;
    if (u == QLatin1String("?")) {
        if (Quartz && (kind == 3 || kind == 5)) {
            // The flags are filled as well as Any, so the field also looks full to code that reads
            // only its values.
            field.Any = true;
            for (qint64 v = field.Minimum; v <= field.Maximum; ++v)
                field.Values[size_t(v)] = true;
            return true;
        }
        ErrorMessage = label + QStringLiteral(": ? is only used in the day fields of Quartz expressions.");
        return false;
    }
    if (Quartz && kind == 3) {
        if (u == QLatin1String("L")) {
            field.LastDay = true;
            return true;
        }
        // Has to come before the W test below, which would take the L for a day number and report
        // an error.
        if (u == QLatin1String("LW")) {
            field.LastWeekday = true;
            return true;
        }
        if (u.startsWith(QLatin1String("L-"))) {
            qint64 n = 0;
            if (!ToNumber(u.mid(2), n) || n < 1 || n > 30) {
                ErrorMessage = label + QStringLiteral(": L-n needs a number from 1 to 30 (got ") + Quoted(item)
                    + QStringLiteral(").");
                return false;
            }
            field.LastOffset = n;
            return true;
        }
        if (u.endsWith(QLatin1Char('W'))) {
            qint64 n = 0;
            if (!ToNumber(u.left(u.size() - 1), n) || n < 1 || n > 31) {
                ErrorMessage = label + QStringLiteral(": nW needs a day from 1 to 31 (got ") + Quoted(item)
                    + QStringLiteral(").");
                return false;
            }
            field.NearestWeekdays.append(n);
            return true;
        }
    }
    if (Quartz && kind == 5) {
        if (u == QLatin1String("L")) {
            field.LastDays.append(6);
            return true;
        }
        const qsizetype hash = u.indexOf(QLatin1Char('#'));
        if (hash > 0) {
            const QStringList pieces = u.split(QLatin1Char('#'));
            qint64 d = 0;
            qint64 k = 0;
            if (pieces.size() != 2 || !DayOfWeekValue(pieces[0], d) || !ToNumber(pieces[1], k) || k < 1 || k > 5) {
                ErrorMessage = label + QStringLiteral(": ") + Quoted(item)
                    + QStringLiteral(" should look like 6#3 (the third Friday) with a day and a number from 1 to 5.");
                return false;
            }
            // Packs both numbers into one: 6#3 has Friday stored as 5, so 5 * 10 + 3 gives 53.
            // Readers take them apart with / 10 and % 10.
            field.NthDays.append(d * 10 + k);
            return true;
        }
        if (u.endsWith(QLatin1Char('L'))) {
            qint64 d = 0;
            // 6L becomes weekday 5, Friday, because DayOfWeekValue already returns the stored
            // numbering.
            if (!DayOfWeekValue(u.left(u.size() - 1), d)) {
                ErrorMessage = label + QStringLiteral(": ") + Quoted(item)
                    + QStringLiteral(" should look like 6L (the last Friday of the month).");
                return false;
            }
            field.LastDays.append(d);
            return true;
        }
    }

    // Plain forms: body [/ step]; body is *, a value, or value-value.
    QString body = u;
    qint64 step = 1;
    bool hasStep = false;
    const qsizetype slash = u.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        body = u.left(slash);
        if (!ToNumber(u.mid(slash + 1), step) || step < 1) {
            ErrorMessage = label + QStringLiteral(": the step after / must be a whole number of 1 or more (got ")
                + Quoted(item) + QStringLiteral(").");
            return false;
        }
        hasStep = true;
    }
    qint64 lo = field.Minimum;
    qint64 hi = field.Maximum;
    // These are the numbers a user may write: 1 to 7 in Quartz, 0 to 7 in standard cron, where
    // both 0 and 7 mean Sunday.
    if (kind == 5) {
        lo = Quartz ? 1 : 0;
        hi = 7;
    }
    qint64 first = 0;
    qint64 last = 0;
    const qsizetype dash = body.indexOf(QLatin1Char('-'));
    if (body == QLatin1String("*")) {
        first = lo;
        // In standard cron * stops at 6, since 7 is just a second way to write Sunday.
        last = (kind == 5 && !Quartz) ? 6 : hi;
    } else if (dash > 0) {
        const QStringList ends = body.split(QLatin1Char('-'));
        if (ends.size() != 2) {
            ErrorMessage = label + QStringLiteral(": ") + Quoted(item) + QStringLiteral(" isn't a valid range.");
            return false;
        }
        if (!FieldValue(field, kind, ends[0], first))
            return false;
        if (!FieldValue(field, kind, ends[1], last))
            return false;
        // Ends are compared as written, before the weekday mapping. In standard cron 5-7 runs from
        // Friday to Sunday, but FRI-SUN is 5 to 0 and is refused.
        if (last < first) {
            ErrorMessage = label + QStringLiteral(": the range ") + Quoted(item) + QStringLiteral(" goes backwards.");
            return false;
        }
    } else {
        if (!FieldValue(field, kind, body, first))
            return false;
        // A single value with a step runs on to the top of the field: minute 5/15 gives 5, 20, 35,
        // 50, while a plain 5 gives just 5.
        last = hasStep ? hi : first;
    }
    // Flags are only switched on, so the items of a list add up and duplicates do no harm.
    for (qint64 v = first; v <= last; v += step)
        SetValue(field, kind, v);
    return true;
}

// Reads a name or number in the numbering the user writes, not the stored one: MON is 2 in Quartz
// and 1 in standard cron. SetValue converts it later, which lets ranges be compared and stepped
// first. On failure it sets ErrorMessage.
bool CronSchedule::FieldValue(CronField& field, int kind, const QString& text, qint64& value)
{
    const QString t = text.toUpper();
    if (kind == 4) {
        const int i = NameIndex(MonthNames3(), t);
        if (i >= 0) {
            value = i + 1;
            return true;
        }
    }
    if (kind == 5) {
        const int i = NameIndex(DayNames3(), t);
        if (i >= 0) {
            value = Quartz ? i + 1 : i;
            return true;
        }
    }
    qint64 n = 0;
    if (!ToNumber(t, n)) {
        const QString quoted = QLatin1Char('"') + Quoted(t) + QLatin1Char('"');
        if (kind == 4 || kind == 5)
            ErrorMessage = field.Label + QStringLiteral(": ") + quoted + QStringLiteral(" is not a number or a three-letter name.");
        else
            ErrorMessage = field.Label + QStringLiteral(": ") + quoted + QStringLiteral(" is not a number.");
        return false;
    }
    qint64 lo = field.Minimum;
    qint64 hi = field.Maximum;
    if (kind == 5) {
        lo = Quartz ? 1 : 0;
        hi = 7;
    }
    if (n < lo || n > hi) {
        ErrorMessage = field.Label + QStringLiteral(" must be from %1 to %2 (got %3).").arg(lo).arg(hi).arg(n);
        return false;
    }
    value = n;
    return true;
}

// Used for the Quartz # and L items; unlike FieldValue, it returns the stored numbering, so both 6
// and FRI give 5. It leaves the error message to the caller.
bool CronSchedule::DayOfWeekValue(const QString& text, qint64& value)
{
    const int i = NameIndex(DayNames3(), text);
    if (i >= 0) {
        value = i;
        return true;
    }
    qint64 n = 0;
    if (ToNumber(text, n) && n >= 1 && n <= 7) {
        value = n - 1;
        return true;
    }
    return false;
}

void CronSchedule::SetValue(CronField& field, int kind, qint64 v) const
{
    if (kind == 5) {
        // Maps written weekdays to stored ones: Quartz 6 becomes 5, and standard 7 becomes 0.
        const qint64 stored = Quartz ? v - 1 : (v == 7 ? 0 : v);
        if (stored >= 0 && stored <= 6)
            field.Values[size_t(stored)] = true;
        return;
    }
    if (v >= field.Minimum && v <= field.Maximum)
        field.Values[size_t(v)] = true;
}

QString CronSchedule::Describe() const
{
    return CronDescriber::Describe(*this);
}

// ------------------------------------------------------------------- search

// The Quartz day specials folded into bit masks once per search, so a step of
// the search allocates nothing and costs the same however many items repeat.
struct CronSchedule::DayRules {
    quint32 nearest = 0;     // bit n: an nW item for day n
    quint8 lastDays = 0;     // bit d: a dL item for weekday d
    quint8 nth[7] = {};      // nth[d] bit k: a d#k item
};

int CronSchedule::DaysInMonth(qint64 year, qint64 month)
{
    return DateTimeUtil::DaysInMonth(year, int(month));
}

// Returns 0 for Sunday to 6 for Saturday. The month must be 1 to 12, since it indexes the table.
int CronSchedule::WeekdayOf(qint64 year, qint64 month, qint64 day)
{
    static const int table[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day affects only the dates after
    // it.
    if (month < 3)
        year -= 1;
    // For 1 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, which leaves 5, a Friday.
    qint64 r = (year + year / 4 - year / 100 + year / 400 + table[month - 1] + day) % 7;
    if (r < 0)
        r += 7;
    return int(r);
}

// A month ending on Saturday steps back one day and one ending on Sunday two, so both land on
// Friday.
int CronSchedule::LastWeekdayOfMonth(qint64 year, qint64 month)
{
    const int last = DaysInMonth(year, month);
    const int wd = WeekdayOf(year, month, last);
    if (wd == 6)
        return last - 1;
    if (wd == 0)
        return last - 2;
    return last;
}

int CronSchedule::NearestWeekday(qint64 year, qint64 month, qint64 day)
{
    const int length = DaysInMonth(year, month);
    // 0 equals no real day, so an item like 31W is skipped in months that are too short.
    if (day > length)
        return 0;
    const int wd = WeekdayOf(year, month, day);
    if (wd >= 1 && wd <= 5)
        return int(day);
    // The move stays inside the month: Saturday normally goes back to Friday, but Saturday the 1st
    // goes on to Monday the 3rd. Likewise Sunday goes on to Monday, except on the last day, when
    // it goes back to Friday.
    if (wd == 6)
        return day == 1 ? 3 : int(day - 1);
    return day == length ? int(day - 2) : int(day + 1);
}

// Carries overflow upward from seconds to years; values that are too small aren't handled. 31
// December 23:59:60 becomes 1 January 00:00:00 of the next year.
void CronSchedule::Normalize(qint64& year, qint64& month, qint64& day, qint64& hour, qint64& minute, qint64& second)
{
    while (second >= 60) {
        second -= 60;
        ++minute;
    }
    while (minute >= 60) {
        minute -= 60;
        ++hour;
    }
    while (hour >= 24) {
        hour -= 24;
        ++day;
    }
    // The month is wrapped before the day is checked, because DaysInMonth needs a real month.
    while (month > 12) {
        month -= 12;
        ++year;
    }
    while (day > DaysInMonth(year, month)) {
        day -= DaysInMonth(year, month);
        ++month;
        while (month > 12) {
            month -= 12;
            ++year;
        }
    }
}

bool CronSchedule::YearMatches(qint64 year) const
{
    if (!Year)
        return true;
    // The year table ends at 2099, so this also keeps the lookup below within bounds.
    if (year < 1970 || year > 2099)
        return false;
    return Year->Values[size_t(year)];
}

bool CronSchedule::DayMatches(const DayRules& rules, qint64 year, qint64 month, qint64 day) const
{
    const int weekday = WeekdayOf(year, month, day);
    if (Quartz)
        return QuartzDomMatches(rules, year, month, day) && QuartzDowMatches(rules, year, month, day, weekday);
    const bool dom = Dom->Values[size_t(day)];
    const bool dow = Dow->Values[size_t(weekday)];
    // When a field begins with *, both must match, so a plain * leaves the decision to the other.
    // With neither starred, 13 and 5 match the 13th and also every Friday.
    if (Dom->Star || Dow->Star)
        return dom && dow;
    return dom || dow;
}

bool CronSchedule::QuartzDomMatches(const DayRules& rules, qint64 year, qint64 month, qint64 day) const
{
    if (Dom->Any || Dom->Values[size_t(day)])
        return true;
    const int length = DaysInMonth(year, month);
    if (Dom->LastDay && day == length)
        return true;
    // With L-3 in a 30-day month this is day 27.
    if (Dom->LastOffset >= 0 && day == length - Dom->LastOffset)
        return true;
    if (Dom->LastWeekday && day == LastWeekdayOfMonth(year, month))
        return true;
    if (rules.nearest) {
        for (int n = 1; n <= 31; ++n) {
            if ((rules.nearest >> n) & 1u) {
                if (day == NearestWeekday(year, month, n))
                    return true;
            }
        }
    }
    return false;
}

bool CronSchedule::QuartzDowMatches(const DayRules& rules, qint64 year, qint64 month, qint64 day, int weekday) const
{
    if (Dow->Any || Dow->Values[size_t(weekday)])
        return true;
    // A weekday is the last of its kind when a week later falls outside the month: in a 31-day
    // month day 25 qualifies (32), while day 24 doesn't (31).
    if (((rules.lastDays >> weekday) & 1u) && day + 7 > DaysInMonth(year, month))
        return true;
    // Days 1 to 7 give 1 and days 15 to 21 give 3, so this is which occurrence of the weekday the
    // day is.
    const int k = int((day - 1) / 7 + 1);
    return (rules.nth[weekday] >> k) & 1u;
}

// Moves the given time forward to the first match, which may be the starting time itself, and
// leaves the result in the same variables. The largest unit that doesn't fit is raised by one and
// the smaller ones go back to their start, so whole years, months or days are skipped at once.
// False means nothing was found before the limits.
bool CronSchedule::FindNext(const DayRules& rules, qint64& year, qint64& month, qint64& day, qint64& hour,
                            qint64& minute, qint64& second, qint64 lastYear) const
{
    qint64 iterations = 0;
    while (true) {
        if (year > lastYear)
            return false;
        // A second bound besides lastYear, so the loop ends after a fixed number of steps whatever
        // the schedule.
        if (++iterations > kIterationCap)
            return false;
        // Must come before the lookups: a step may have left hour 24 or minute 60, which would
        // index past the end of a table.
        Normalize(year, month, day, hour, minute, second);
        // Tested again because the carry may just have moved into a later year.
        if (year > lastYear)
            return false;
        if (!YearMatches(year)) {
            ++year;
            month = 1;
            day = 1;
            hour = minute = second = 0;
        } else if (!Mon->Values[size_t(month)]) {
            ++month;
            day = 1;
            hour = minute = second = 0;
        } else if (!DayMatches(rules, year, month, day)) {
            ++day;
            hour = minute = second = 0;
        } else if (!Hour->Values[size_t(hour)]) {
            ++hour;
            minute = second = 0;
        } else if (!Minute->Values[size_t(minute)]) {
            ++minute;
            second = 0;
        } else if (!Second->Values[size_t(second)]) {
            ++second;
        } else {
            return true;
        }
    }
}

// Takes the current time as the start; a reboot schedule has no times to list.
QList<QDateTime> CronSchedule::NextRuns(qint64 count, const QTimeZone& zone) const
{
    if (IsReboot)
        return {};
    return NextRunsFrom(DateTimeUtil::NowSeconds(), count, zone);
}

// Returns up to count runs, in ascending order and strictly later than nowSeconds. The list is
// shorter when the horizon or the iteration cap is reached, and empty for an invalid schedule.
QList<QDateTime> CronSchedule::NextRunsFrom(double nowSeconds, qint64 count, const QTimeZone& zone) const
{
    QList<QDateTime> runs;
    if (IsReboot || !Valid || count <= 0)
        return runs;
    DayRules rules;
    // Parsing limits the shifts: days reach at most 31 and fit in 32 bits, while weekdays reach 6
    // and ordinals 5. Entry 53 sets bit 3 in nth[5].
    if (Quartz) {
        for (const qint64 n : Dom->NearestWeekdays)
            rules.nearest |= 1u << n;
        for (const qint64 d : Dow->LastDays)
            rules.lastDays |= quint8(1u << d);
        for (const qint64 c : Dow->NthDays)
            rules.nth[c / 10] |= quint8(1u << (c % 10));
    }
    const QTimeZone z = zone.isValid() ? zone : QTimeZone::utc();
    const qint64 nowMs = DateTimeUtil::MillisFromSeconds(nowSeconds);
    const DateTimeUtil::Fields start = DateTimeUtil::FieldsAtMSecs(nowMs, z);
    qint64 year = start.year, month = start.month, day = start.day;
    qint64 hour = start.hour, minute = start.minute, second = start.second;
    // Starts at the next possible time: in standard cron 10:07:30 becomes 10:08:00, in Quartz
    // 10:07:31. A 60 that results is carried over by Normalize.
    if (Quartz) {
        ++second;
    } else {
        second = 0;
        ++minute;
    }
    const qint64 lastYear = start.year + kHorizonYears;
    // Starting from now makes the test below refuse the present moment as well as repeats.
    qint64 lastMs = nowMs;
    while (runs.size() < count) {
        if (!FindNext(rules, year, month, day, hour, minute, second, lastYear))
            break;
        // A wall-clock run the zone skips is dropped; in a repeated hour the
        // earlier instant counts; nothing at or before now, nothing twice.
        const auto r = DateTimeUtil::ToInstant(year, int(month), int(day), int(hour), int(minute), int(second), 0, z);
        if (r && r->kind != DateTimeUtil::WallKind::Gap && r->msecs > lastMs) {
            runs.append(QDateTime::fromMSecsSinceEpoch(r->msecs, z));
            lastMs = r->msecs;
        }
        // Steps on even when the run was dropped; otherwise FindNext would return the same time
        // again and the loop would never end.
        if (Quartz)
            ++second;
        else
            ++minute;
    }
    return runs;
}
