/*
 * Turns a typed timestamp or date into an instant, and an instant into the output texts. Read
 * decides between number and date, checks the range and fills a Reading whose millis can go to
 * ShowMillis; ShowTime is the way in for an instant held as a double. Numbers are read twice: as a
 * double for choosing the unit and checking the range, then digit by digit for the exact
 * milliseconds. No state is kept, as the zone and the current time are arguments.
 */
#include "tools/converters/UnixTimeLogic.h"

#include "tools/shared/datetime/DateTimeUtil.h"

#include <QLocale>
#include <cmath>

namespace UnixTimeLogic {

namespace {

// Sunday comes first, and ShowMillis indexes with dayOfWeek - 1, so dayOfWeek must run from 1 for
// Sunday to 7.
const char* const kWeekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Years before 0 are written "-" and four digits at least, as ISO 8601 does.
QString YearText(qint64 year)
{
    return year < 0 ? QLatin1Char('-') + Pad(-year, 4) : Pad(year, 4);
}

// The year is converted before it is written: Qt's year -1 appears as "0000" and -2 as "-0001".
QString Stamp(const DateTimeUtil::Fields& f, const QString& separator)
{
    return YearText(ShownYear(f.year)) + QLatin1Char('-') + Pad(f.month, 2) + QLatin1Char('-') + Pad(f.day, 2) + separator
        + Pad(f.hour, 2) + QLatin1Char(':') + Pad(f.minute, 2) + QLatin1Char(':') + Pad(f.second, 2);
}

// The text (already IsNumberText) read as a decimal number; a text without
// digits is 0. Leading zeros are skipped and the fraction cut to 20 digits,
// so a huge text costs one pass; a whole part past 20 digits is out of any
// range the view accepts and is unreadable rather than 0.
bool ReadNumber(QStringView text, double& value)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    int i = negative ? 1 : 0;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    const int stop = text.indexOf(QLatin1Char('.'), i);
    const int wholeEnd = stop < 0 ? text.size() : stop;
    // Leading zeros are already skipped, so they do not count towards the 20 digits.
    if (wholeEnd - i > 20)
        return false;
    QString s = negative ? QStringLiteral("-") : QString();
    s += wholeEnd > i ? text.mid(i, wholeEnd - i).toString() : QStringLiteral("0");
    if (stop >= 0 && stop + 1 < text.size())
        s += QLatin1Char('.') + text.mid(stop + 1, std::min<qsizetype>(20, text.size() - stop - 1)).toString();
    bool ok = false;
    value = QLocale::c().toDouble(s, &ok);
    return ok && std::isfinite(value);
}

// The instant of a number text (IsNumberText, already in range) in whole
// milliseconds, rounded down, from its digits: no double is involved.
qint64 ExactMillis(QStringView text, bool inMillis)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    qsizetype i = negative ? 1 : 0;
    qint64 whole = 0;
    for (; i < text.size() && text.at(i) != QLatin1Char('.'); ++i)
        whole = whole * 10 + (text.at(i).unicode() - '0');
    qint64 m = inMillis ? whole : whole * 1000;
    bool rest = false; // a non-zero digit past the last whole millisecond
    int place = 0;
    // The first ++i steps over the full stop; without one, i is already past the end and the loop
    // does not run. In seconds, "1.25" gives 1000 + 200 + 50 = 1250.
    for (++i; i < text.size(); ++i, ++place) {
        const int d = text.at(i).unicode() - '0';
        if (!inMillis && place < 3)
            m += d * (place == 0 ? 100 : place == 1 ? 10 : 1);
        else if (d != 0)
            rest = true;
    }
    // Rounding down moves a negative instant away from zero: "-1.0005" seconds gives -1001, while
    // "1.0005" gives 1000.
    return negative ? -m - (rest ? 1 : 0) : m;
}

} // namespace

qint64 DetectScore(const QString& text)
{
    const QStringView t = QStringView(text).trimmed();
    if (t.size() < 9 || t.size() > 13)
        return 0;
    for (const QChar c : t) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return 0;
    }
    return t.size() == 10 || t.size() == 13 ? 85 : 60;
}

bool IsNumberText(QStringView text)
{
    int i = 0;
    if (!text.isEmpty() && text.at(0) == QLatin1Char('-'))
        i = 1;
    // A lone "-" is no number.
    if (i >= text.size())
        return false;
    int stops = 0;
    for (; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        if (u == '.')
            ++stops;
        else if (u < '0' || u > '9')
            return false;
    }
    return stops <= 1;
}

Reading Read(const QString& input, int unit, const QTimeZone& local)
{
    // Read through a view: a huge paste is never copied.
    const QStringView text = QStringView(input).trimmed();
    Reading r;
    if (text.isEmpty())
        return r;
    double v = 0;
    bool number = false;
    bool inMillis = false;
    if (IsNumberText(text)) {
        if (!ReadNumber(text, v)) {
            r.state = State::Unreadable;
            return r;
        }
        number = true;
        // An explicit unit overrides the threshold. In automatic mode 1760000000 is taken as
        // seconds and 1760000000000 as milliseconds.
        inMillis = unit == UnitMillis || (unit != UnitSeconds && std::fabs(v) >= kAutoThreshold);
        if (inMillis)
            v /= 1000.0;
    } else {
        // No date text the reader accepts is this long.
        const auto parsed = text.size() > 64 ? std::nullopt : DateTimeUtil::FromString(text.toString(), local);
        if (!parsed) {
            r.state = State::Unreadable;
            return r;
        }
        v = *parsed;
    }
    // Written as a negated <= so that NaN is refused too. The check is in seconds for both units
    // and must come before ExactMillis, whose qint64 arithmetic relies on the bounded size.
    if (!(std::fabs(v) <= kRangeLimit)) {
        r.state = State::Unreadable;
        return r;
    }
    r.state = State::Shown;
    r.seconds = v;
    // A date text is read to whole milliseconds, so rounding finds them back.
    r.millis = number ? ExactMillis(text, inMillis) : std::llround(v * 1000.0);
    return r;
}

QString EmptyMessage()
{
    return QStringLiteral("Enter a timestamp or a date.");
}

QString UnreadableMessage()
{
    return QStringLiteral("Can't read that as a timestamp or date.");
}

QString SampleText()
{
    return QStringLiteral("1760000000");
}

QStringList Outputs::List() const
{
    return {local, utc, relative, seconds, millis, dayOfYear, week, weekday, leap};
}

Outputs ShowTime(double instant, double now, const QTimeZone& local)
{
    return ShowMillis(DateTimeUtil::MillisFromSeconds(instant), now, local);
}

Outputs ShowMillis(qint64 millis, double now, const QTimeZone& local)
{
    // Day of year, week, weekday and leap year below come from the local fields, so they can
    // differ from the UTC date near midnight.
    const DateTimeUtil::Fields l = DateTimeUtil::FieldsAtMSecs(millis, local);
    const DateTimeUtil::Fields u = DateTimeUtil::FieldsAtMSecs(millis, QTimeZone::utc());
    // Floor division: -1 ms lies in second -1.
    const qint64 seconds = millis / 1000 - (millis % 1000 < 0 ? 1 : 0);
    Outputs o;
    o.local = Stamp(l, QStringLiteral(" ")) + QStringLiteral(" (") + OffsetText(l.offsetSeconds) + QLatin1Char(')');
    o.utc = Stamp(u, QStringLiteral("T")) + QLatin1Char('Z');
    o.relative = Describe(double(millis) / 1000.0 - now);
    o.seconds = QString::number(seconds);
    o.millis = QString::number(millis);
    o.dayOfYear = QString::number(l.dayOfYear);
    o.week = QString::number(l.weekOfYear);
    o.weekday = QString::fromLatin1(kWeekdays[l.dayOfWeek - 1]);
    o.leap = DateTimeUtil::IsLeapYear(ShownYear(l.year)) ? QStringLiteral("true") : QStringLiteral("false");
    return o;
}

qint64 ShownYear(qint64 qtYear)
{
    return qtYear < 0 ? qtYear + 1 : qtYear;
}

// A minus sign would count as a character, Pad(-5, 4) giving "00-5", so YearText passes the
// magnitude.
QString Pad(qint64 value, qint64 width)
{
    QString s = QString::number(value);
    if (s.size() < width)
        s.prepend(QString(int(width - s.size()), QLatin1Char('0')));
    return s;
}

QString OffsetText(qint64 offsetSeconds)
{
    const QString sign = offsetSeconds < 0 ? QStringLiteral("-") : QStringLiteral("+");
    // Splitting the absolute value keeps both parts positive: -12600 gives "UTC-03:30".
    const qint64 a = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    return QStringLiteral("UTC") + sign + Pad(a / 3600, 2) + QLatin1Char(':') + Pad((a % 3600) / 60, 2);
}

// Positive differences lie in the future. Counts are rounded down, so 90 gives "in 1 minute" and
// -7200 "2 hours ago".
QString Describe(double d)
{
    const double m = std::fabs(d);
    if (m < 5)
        return QStringLiteral("just now");
    qint64 n = 0;
    const char* unit = "";
    if (m < 60) {
        n = qint64(std::floor(m));
        unit = "second";
    } else if (m < 3600) {
        n = qint64(std::floor(m / 60));
        unit = "minute";
    } else if (m < 86400) {
        n = qint64(std::floor(m / 3600));
        unit = "hour";
    } else if (m < 2592000) {
        n = qint64(std::floor(m / 86400));
        unit = "day";
    } else if (m < 31536000) {
        // A month is 30 days and a year 365, so 360 days read as 12 months.
        n = qint64(std::floor(m / 2592000));
        unit = "month";
    } else {
        n = qint64(std::floor(m / 31536000));
        unit = "year";
    }
    QString phrase = QString::number(n) + QLatin1Char(' ') + QLatin1String(unit);
    if (n != 1)
        phrase += QLatin1Char('s');
    return d < 0 ? phrase + QStringLiteral(" ago") : QStringLiteral("in ") + phrase;
}

QString NowText(double nowSeconds)
{
    // floor, not truncation: -0.5 gives "-1".
    return QString::number(static_cast<qint64>(std::floor(nowSeconds)));
}

} // namespace UnixTimeLogic
