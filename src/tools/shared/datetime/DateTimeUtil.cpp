#include "tools/shared/datetime/DateTimeUtil.h"

#include <QRegularExpression>
#include <QVector>
#include <cmath>
#include <mutex>

namespace DateTimeUtil {

namespace {

std::mutex& ClockMutex()
{
    static std::mutex m;
    return m;
}

std::function<double()>& ClockFunction()
{
    static std::function<double()> f;
    return f;
}

constexpr qint64 kMsPerDay = 86400000;
const qint64 kEpochJulianDay = QDate(1970, 1, 1).toJulianDay();

int OffsetAt(const QTimeZone& zone, qint64 utcMs)
{
    if (!zone.isValid())
        return 0;
    return zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC));
}

QString PadNum(qint64 value, int width)
{
    QString digits = QString::number(value < 0 ? -value : value);
    while (digits.size() < width)
        digits.prepend(QLatin1Char('0'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

const char* const kMonthNames[12] = {"January", "February", "March", "April", "May", "June",
                                     "July", "August", "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

QString OffsetText(int offset, bool colon, bool withMinutes, bool zForZero)
{
    if (offset == 0 && zForZero)
        return QStringLiteral("Z");
    const QChar sign = offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int a = std::abs(offset);
    QString s = sign + PadNum(a / 3600, 2);
    const int minutes = (a % 3600) / 60;
    if (withMinutes || minutes != 0) {
        if (colon)
            s += QLatin1Char(':');
        s += PadNum(minutes, 2);
    }
    return s;
}

struct Token {
    QChar letter; // null for literal text
    int count = 0;
    QString literal;
};

QVector<Token> Tokenize(const QString& pattern)
{
    QVector<Token> tokens;
    auto addLiteral = [&](const QString& text) {
        if (text.isEmpty())
            return;
        if (!tokens.isEmpty() && tokens.last().letter.isNull())
            tokens.last().literal += text;
        else
            tokens.append(Token{QChar(), 0, text});
    };
    const int n = pattern.size();
    int i = 0;
    while (i < n) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            if (i + 1 < n && pattern.at(i + 1) == QLatin1Char('\'')) {
                addLiteral(QStringLiteral("'"));
                i += 2;
                continue;
            }
            QString text;
            int j = i + 1;
            while (j < n) {
                if (pattern.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && pattern.at(j + 1) == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += pattern.at(j);
                ++j;
            }
            addLiteral(text);
            i = j + 1;
            continue;
        }
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            int j = i;
            while (j < n && pattern.at(j) == c)
                ++j;
            tokens.append(Token{c, j - i, QString()});
            i = j;
            continue;
        }
        addLiteral(QString(c));
        ++i;
    }
    return tokens;
}

QString FormatToken(const Token& t, const QDateTime& when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    const int count = t.count;
    const int year = date.year();
    const int dow = DayOfWeek(date); // 1 = Sunday
    auto dayName = [&](int width) -> QString {
        const QString full = QString::fromLatin1(kDayNames[dow - 1]);
        if (width == 4)
            return full;
        if (width == 5)
            return full.left(1);
        if (width == 6)
            return full.left(2);
        return full.left(3);
    };
    switch (t.letter.toLatin1()) {
    case 'G':
        return year > 0 ? QStringLiteral("AD") : QStringLiteral("BC");
    case 'y':
    case 'Y':
    case 'u':
        if (count == 2)
            return PadNum(std::abs(year) % 100, 2);
        return PadNum(year, count);
    case 'Q':
    case 'q': {
        const int quarter = (date.month() - 1) / 3 + 1;
        if (count <= 2)
            return PadNum(quarter, count);
        if (count == 3)
            return QStringLiteral("Q%1").arg(quarter);
        static const char* const ord[4] = {"1st", "2nd", "3rd", "4th"};
        return QStringLiteral("%1 quarter").arg(QLatin1String(ord[quarter - 1]));
    }
    case 'M':
    case 'L': {
        const QString name = QString::fromLatin1(kMonthNames[date.month() - 1]);
        if (count <= 2)
            return PadNum(date.month(), count);
        if (count == 3)
            return name.left(3);
        if (count == 4)
            return name;
        return name.left(1);
    }
    case 'w':
        return PadNum(WeekOfYear(date), count);
    case 'W': {
        const int firstDow = DayOfWeek(QDate(date.year(), date.month(), 1));
        return PadNum((date.day() + firstDow - 2) / 7 + 1, count);
    }
    case 'd':
        return PadNum(date.day(), count);
    case 'D':
        return PadNum(date.dayOfYear(), count);
    case 'F':
        return PadNum((date.day() - 1) / 7 + 1, count);
    case 'E':
        return dayName(count);
    case 'e':
    case 'c':
        if (count <= 2)
            return PadNum(dow, count);
        return dayName(count);
    case 'a':
    case 'b':
    case 'B':
        return time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    case 'h': {
        const int h = time.hour() % 12;
        return PadNum(h == 0 ? 12 : h, count);
    }
    case 'H':
        return PadNum(time.hour(), count);
    case 'K':
        return PadNum(time.hour() % 12, count);
    case 'k':
        return PadNum(time.hour() == 0 ? 24 : time.hour(), count);
    case 'm':
        return PadNum(time.minute(), count);
    case 's':
        return PadNum(time.second(), count);
    case 'S': {
        QString ms = PadNum(time.msec(), 3);
        if (count <= 3)
            return ms.left(count);
        return ms + QString(count - 3, QLatin1Char('0'));
    }
    case 'A':
        return PadNum(time.msecsSinceStartOfDay(), count);
    case 'z':
        if (count <= 3)
            return Abbreviation(when.timeZone(), when.toMSecsSinceEpoch());
        return when.timeZone().displayName(when, QTimeZone::LongName, QLocale::c());
    case 'Z':
        if (count <= 3)
            return OffsetText(when.offsetFromUtc(), false, true, false);
        if (count == 4)
            return QStringLiteral("GMT") + OffsetText(when.offsetFromUtc(), true, true, false);
        return OffsetText(when.offsetFromUtc(), true, true, true);
    case 'O':
        if (when.offsetFromUtc() == 0)
            return QStringLiteral("GMT");
        if (count >= 4)
            return QStringLiteral("GMT") + OffsetText(when.offsetFromUtc(), true, true, false);
        {
            const int off = when.offsetFromUtc();
            const int a = std::abs(off);
            QString s = QStringLiteral("GMT") + (off < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::number(a / 3600);
            if ((a % 3600) / 60)
                s += QLatin1Char(':') + PadNum((a % 3600) / 60, 2);
            return s;
        }
    case 'X':
    case 'x': {
        const bool z = t.letter == QLatin1Char('X');
        if (count == 1)
            return OffsetText(when.offsetFromUtc(), false, false, z);
        if (count == 2 || count == 4)
            return OffsetText(when.offsetFromUtc(), false, true, z);
        return OffsetText(when.offsetFromUtc(), true, true, z);
    }
    case 'V':
    case 'v':
        return QString::fromUtf8(when.timeZone().id());
    default:
        return QString(count, t.letter);
    }
}

QString QuoteForQt(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QString out = QStringLiteral("'");
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            out += QStringLiteral("''");
        else
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

} // namespace

double NowSeconds()
{
    {
        std::lock_guard<std::mutex> lock(ClockMutex());
        if (ClockFunction())
            return ClockFunction()();
    }
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

void SetClock(std::function<double()> clock)
{
    std::lock_guard<std::mutex> lock(ClockMutex());
    ClockFunction() = std::move(clock);
}

bool IsLeapYear(qint64 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(qint64 year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return IsLeapYear(year) ? 29 : 28;
    default:
        return 31;
    }
}

int DayOfWeek(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}

int WeekOfYear(const QDate& date)
{
    const int jan1 = DayOfWeek(QDate(date.year(), 1, 1));
    return (date.dayOfYear() + jan1 - 2) / 7 + 1;
}

qint64 MillisFromSeconds(double seconds)
{
    return static_cast<qint64>(std::floor(seconds * 1000.0 + 1e-6));
}

Fields FieldsAt(double seconds, const QTimeZone& zone)
{
    return FieldsAtMSecs(MillisFromSeconds(seconds), zone);
}

Fields FieldsAtMSecs(qint64 msecs, const QTimeZone& zone)
{
    const QDateTime dt = zone.isValid() ? QDateTime::fromMSecsSinceEpoch(msecs, zone)
                                        : QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    const QDate d = dt.date();
    const QTime t = dt.time();
    Fields f;
    f.year = d.year();
    f.month = d.month();
    f.day = d.day();
    f.hour = t.hour();
    f.minute = t.minute();
    f.second = t.second();
    f.millisecond = t.msec();
    f.dayOfWeek = DayOfWeek(d);
    f.dayOfYear = d.dayOfYear();
    f.weekOfYear = WeekOfYear(d);
    f.offsetSeconds = dt.offsetFromUtc();
    return f;
}

std::optional<Resolved> ToInstant(qint64 year, int month, int day, int hour, int minute, int second,
                                  int millisecond, const QTimeZone& zone)
{
    if (year < -9999999 || year > 9999999 || month < 1 || month > 12 || day < 1
        || day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 59 || millisecond < 0 || millisecond > 999)
        return std::nullopt;
    const QDate date(static_cast<int>(year), month, day);
    if (!date.isValid())
        return std::nullopt;
    const qint64 localMs = (date.toJulianDay() - kEpochJulianDay) * kMsPerDay
        + ((hour * 60 + minute) * 60 + second) * 1000LL + millisecond;

    const int before = OffsetAt(zone, localMs - kMsPerDay);
    const int after = OffsetAt(zone, localMs + kMsPerDay);
    qint64 valid[2];
    int nValid = 0;
    for (const int o : {before, after}) {
        const qint64 t = localMs - o * 1000LL;
        if (OffsetAt(zone, t) == o && (nValid == 0 || valid[0] != t))
            valid[nValid++] = t;
    }
    Resolved r;
    if (nValid == 2) {
        r.kind = WallKind::Overlap;
        r.msecs = std::min(valid[0], valid[1]);
        r.laterMsecs = std::max(valid[0], valid[1]);
    } else if (nValid == 1) {
        r.msecs = valid[0];
    } else if (before != after) {
        // Skipped wall-clock time: read it with the offset in force before the
        // change, which lands as far past the change as the time was into it.
        r.kind = WallKind::Gap;
        r.msecs = localMs - before * 1000LL;
        r.gapSeconds = after - before;
    } else {
        r.msecs = localMs - before * 1000LL;
    }
    return r;
}

std::optional<double> FromString(const QString& text, const QTimeZone& zone)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 64)
        return std::nullopt;
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})([-/])(\\d{1,2})\\2(\\d{1,2})"
                       "(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
                       "\\s*(Z|[+-]\\d{2}(?::?\\d{2})?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(3).toInt();
    const int day = m.captured(4).toInt();
    const int hour = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int minute = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const int second = m.captured(7).isEmpty() ? 0 : m.captured(7).toInt();
    double fraction = 0;
    if (!m.captured(8).isEmpty())
        fraction = QLocale::c().toDouble(QStringLiteral("0.") + m.captured(8));
    const QString designator = m.captured(9);

    if (designator.isEmpty()) {
        const auto r = ToInstant(year, month, day, hour, minute, second, 0, zone);
        if (!r)
            return std::nullopt;
        return static_cast<double>(r->msecs) / 1000.0 + fraction;
    }
    int offset = 0;
    if (designator.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        QString digits = designator.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hh = digits.left(2).toInt();
        const int mm = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        if (hh > 23 || mm > 59)
            return std::nullopt;
        offset = (hh * 3600 + mm * 60) * (designator.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    const auto r = ToInstant(year, month, day, hour, minute, second, 0, QTimeZone::utc());
    if (!r)
        return std::nullopt;
    return static_cast<double>(r->msecs) / 1000.0 - offset + fraction;
}

QString Abbreviation(const QTimeZone& zone, qint64 msecs)
{
    if (!zone.isValid())
        return QString();
    return zone.abbreviation(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
}

QString TranslatePattern(const QString& pattern, const QDateTime& when)
{
    const QVector<Token> tokens = Tokenize(pattern);
    bool hasAmPm = false;
    for (const Token& t : tokens)
        hasAmPm = hasAmPm || t.letter == QLatin1Char('a');
    // Literal runs are gathered and quoted once: two quoted runs side by side
    // would read as one run holding a quote character.
    QString out;
    QString pending;
    for (const Token& t : tokens) {
        if (t.letter.isNull()) {
            pending += t.literal;
            continue;
        }
        const char c = t.letter.toLatin1();
        const int n = t.count;
        QString qt;
        if ((c == 'y' || c == 'u') && (n == 2 || n == 4))
            qt = QString(n, QLatin1Char('y'));
        else if ((c == 'M' || c == 'L') && n <= 4)
            qt = QString(n, QLatin1Char('M'));
        else if (c == 'd' && n <= 2)
            qt = QString(n, QLatin1Char('d'));
        else if (c == 'E' && n <= 4)
            qt = n == 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
        else if (c == 'H' && n <= 2)
            qt = QString(n, QLatin1Char('H'));
        else if (c == 'h' && n <= 2 && hasAmPm)
            qt = QString(n, QLatin1Char('h'));
        else if ((c == 'm' || c == 's') && n <= 2)
            qt = QString(n, t.letter);
        else if (c == 'S' && n == 3)
            qt = QStringLiteral("zzz");
        else if (c == 'a')
            qt = QStringLiteral("AP");
        if (qt.isEmpty()) {
            pending += FormatToken(t, when);
            continue;
        }
        out += QuoteForQt(pending);
        pending.clear();
        out += qt;
    }
    return out + QuoteForQt(pending);
}

QString FormatPattern(const QDateTime& when, const QString& pattern)
{
    QString out;
    for (const Token& t : Tokenize(pattern))
        out += t.letter.isNull() ? t.literal : FormatToken(t, when);
    return out;
}

} // namespace DateTimeUtil
