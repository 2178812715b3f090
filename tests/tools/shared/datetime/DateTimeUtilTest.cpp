/*
 * Checks the calendar and time-zone helpers against fixed instants whose results can be worked out
 * by hand. The same few moments return in several tests, so splitting into fields, converting wall
 * time, parsing and formatting are measured against each other. Most checks are tables with one
 * row per rule or edge. The last test replaces the clock, which is state shared by the process,
 * and has to put it back.
 */
#include "tools/shared/datetime/DateTimeUtil.h"

#include <gtest/gtest.h>

using namespace DateTimeUtil;

namespace {
// Takes an IANA name, which Qt looks up in the time-zone data it has at hand; a name missing there
// gives an invalid zone, and the tests using it then fail.
QTimeZone Zone(const char* id)
{
    return QTimeZone(QByteArray(id));
}
} // namespace

TEST(DateTimeUtil, SundayBasedWeekdaysAndWeeks)
{
    // Sunday is day 1 and week 1 is the one holding 1 January. With Sunday-based weekdays the week
    // is (day of year - 1 + weekday of 1 January - 1) / 7 + 1, so 2000-12-31 gives (365 + 6) / 7 +
    // 1 = 54.
    struct Case {
        QDate date;
        int dayOfWeek;
        int week;
    } cases[] = {
        {QDate(2024, 1, 6), 7, 1},   // Saturday
        {QDate(2024, 1, 7), 1, 2},   // Sunday starts week 2
        {QDate(2021, 1, 1), 6, 1},   // ISO would say week 53
        {QDate(2000, 12, 31), 1, 54}, // leap year that began on a Saturday
        {QDate(2023, 11, 14), 3, 46},
        {QDate(1969, 12, 31), 4, 53},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DayOfWeek(c.date), c.dayOfWeek) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(WeekOfYear(c.date), c.week) << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(DateTimeUtil, LeapYearsAndMonthLengths)
{
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2400, 2), 29);
    // A century year is a leap year only if 400 divides it, so 2100 has 28 days in February while
    // 2400 has 29.
    EXPECT_EQ(DaysInMonth(2100, 2), 28);
    EXPECT_EQ(DaysInMonth(2025, 4), 30);
    EXPECT_EQ(DaysInMonth(2025, 12), 31);
}

TEST(DateTimeUtil, MillisecondsFloorWithoutLosingExactValues)
{
    // 1.001 has no exact double, and times 1000 it falls just short of 1001, so a bare floor would
    // give 1000.
    EXPECT_EQ(MillisFromSeconds(1.001), 1001);
    EXPECT_EQ(MillisFromSeconds(-0.5), -500);
    EXPECT_EQ(MillisFromSeconds(12.5), 12500);
    EXPECT_EQ(MillisFromSeconds(-1), -1000);
    // The last second of the year 9999, whose milliseconds need 64 bits.
    EXPECT_EQ(MillisFromSeconds(253402300799.0), 253402300799000LL);
}

TEST(DateTimeUtil, FieldsInZones)
{
    // In UTC this is still 2023-12-31 23:59:59; the extra hour in Paris moves every field from the
    // year down to the hour.
    const Fields paris = FieldsAt(1704067199, Zone("Europe/Paris"));
    EXPECT_EQ(paris.year, 2024);
    EXPECT_EQ(paris.month, 1);
    EXPECT_EQ(paris.day, 1);
    EXPECT_EQ(paris.hour, 0);
    EXPECT_EQ(paris.minute, 59);
    EXPECT_EQ(paris.second, 59);
    EXPECT_EQ(paris.offsetSeconds, 3600);
    EXPECT_EQ(paris.dayOfWeek, 2);
    EXPECT_EQ(paris.dayOfYear, 1);
    EXPECT_EQ(paris.weekOfYear, 1);

    // Half a second before the epoch is 23:59:59.500 on the last day of 1969: the second is
    // floored, so the milliseconds stay positive.
    const Fields before = FieldsAt(-0.5, QTimeZone::utc());
    EXPECT_EQ(before.year, 1969);
    EXPECT_EQ(before.second, 59);
    EXPECT_EQ(before.millisecond, 500);

    const Fields india = FieldsAt(0, Zone("Asia/Kolkata"));
    EXPECT_EQ(india.offsetSeconds, 19800);
}

TEST(DateTimeUtil, WallClockToInstantReportsGapsAndOverlaps)
{
    // later counts only for an overlap and gap only for a gap; the zeros elsewhere are fillers
    // that are not compared.
    struct Case {
        const char* zone;
        int y, mo, d, h, mi;
        WallKind kind;
        qint64 seconds;
        qint64 later;
        qint64 gap;
    } cases[] = {
        {"America/New_York", 2024, 6, 1, 12, 0, WallKind::Normal, 1717257600, 0, 0},
        {"America/New_York", 2024, 3, 10, 2, 30, WallKind::Gap, 1710055800, 0, 3600},
        {"America/New_York", 2024, 11, 3, 1, 30, WallKind::Overlap, 1730611800, 1730615400, 0},
        {"Australia/Lord_Howe", 2024, 10, 6, 2, 15, WallKind::Gap, 1728143100, 0, 1800},
        {"UTC", 2026, 10, 15, 14, 30, WallKind::Normal, 1792074600, 0, 0},
    };
    for (const Case& c : cases) {
        const auto r = ToInstant(c.y, c.mo, c.d, c.h, c.mi, 0, 0, Zone(c.zone));
        ASSERT_TRUE(r.has_value()) << c.zone;
        EXPECT_EQ(r->kind, c.kind) << c.zone << " " << c.h << ":" << c.mi;
        // A time inside a gap is read with the offset from before the change: 02:30 in New York at
        // -5 h is 07:30 UTC, which the clock there shows as 03:30. In an overlap msecs is the
        // earlier of the two moments.
        EXPECT_EQ(r->msecs, c.seconds * 1000) << c.zone;
        if (c.kind == WallKind::Overlap)
            EXPECT_EQ(r->laterMsecs, c.later * 1000);
        // The gap is not always an hour: Lord Howe moves by 30 minutes, hence 1800.
        if (c.kind == WallKind::Gap)
            EXPECT_EQ(r->gapSeconds, c.gap);
    }
    EXPECT_FALSE(ToInstant(2025, 2, 29, 0, 0, 0, 0, QTimeZone::utc()).has_value());
    EXPECT_FALSE(ToInstant(2025, 13, 1, 0, 0, 0, 0, QTimeZone::utc()).has_value());
    // Hour 24 is refused and not carried over to the next day.
    EXPECT_FALSE(ToInstant(2025, 1, 1, 24, 0, 0, 0, QTimeZone::utc()).has_value());
}

TEST(DateTimeUtil, FromStringReadsDatesAndDesignators)
{
    const QTimeZone ny = Zone("America/New_York");
    // The zone applies only to texts without a designator of their own: the row ending in Z gives
    // the same instant under New York as under UTC. A date alone means midnight.
    struct Case {
        const char* text;
        const char* zone;
        double seconds;
    } cases[] = {
        {"2026-10-15 14:30:00", "UTC", 1792074600},
        {"2026-10-15T14:30:00Z", "America/New_York", 1792074600},
        {"2026-10-15t14:30:00z", "UTC", 1792074600},
        {"2026-10-15 14:30", "UTC", 1792074600},
        {"2026-10-15 20:00:00+05:30", "UTC", 1792074600},
        {"2026-10-15 09:30:00 -0500", "UTC", 1792074600},
        {"2026-10-15 14:30:00.25Z", "UTC", 1792074600.25},
        {"2026-10-15", "UTC", 1792022400},
        {"2026/10/15 14:30:00", "UTC", 1792074600},
        {"  2024-06-01 12:00:00  ", "America/New_York", 1717257600},
        {"2024-03-10 02:30:00", "America/New_York", 1710055800}, // gap: forward an hour
        {"2024-11-03 01:30:00", "America/New_York", 1730611800}, // overlap: earlier
    };
    for (const Case& c : cases) {
        const auto v = FromString(QString::fromLatin1(c.text), Zone(c.zone));
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.seconds) << c.text;
    }
    // Refused are impossible dates, times and offsets, mixed separators, a time without a date,
    // and words after the time that are not a plain offset.
    for (const char* bad : {"", "hello", "2026-13-01", "2026-02-30 10:00", "2026-10-15 25:00", "2026-10-15 14:30:00+25:00",
                            "2026-10/15", "0x10", "12:30", "2026-10-15 14:30:00 UTC+1"}) {
        EXPECT_FALSE(FromString(QString::fromLatin1(bad), ny).has_value()) << bad;
    }
    // A very long run of digits must also come back as no value.
    EXPECT_FALSE(FromString(QString(100000, QLatin1Char('2')), ny).has_value());
}

TEST(DateTimeUtil, FormatsUts35Patterns)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1704067199, Zone("Europe/Paris")); // Mon 2024-01-01 00:59:59
    // Just before one in the morning tells the hour letters apart: h gives 12, K gives 0, k gives
    // 24 and HH gives 00. Two quotes in a row print one, and e counts Monday as 2.
    struct Case {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2024-01-01 00:59:59"},
        {"EEE, d MMM yy", "Mon, 1 Jan 24"},
        {"EEEE d MMMM y", "Monday 1 January 2024"},
        {"h:mm a", "12:59 AM"},
        {"K:mm, k:mm", "0:59, 24:59"},
        {"D DDD w e", "1 001 1 2"},
        {"'week' ww 'of' yyyy, QQQ", "week 01 of 2024, Q1"},
        {"''HH''", "'00'"},
        {"xxx XXX Z", "+01:00 +01:00 +0100"},
        {"SSS", "000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPattern(when, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.text)) << c.pattern;
}

TEST(DateTimeUtil, TranslatesUts35PatternsToQtFormats)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1704067199, Zone("Europe/Paris"));
    const char* patterns[] = {"yyyy-MM-dd HH:mm:ss", "EEE, d MMM yy", "EEEE d MMMM y", "h:mm a", "hh 'o''clock' D",
                              "'T' dd/MM w", "HH:mm:ss.SSS", "K k"};
    for (const char* p : patterns) {
        const QString pattern = QString::fromLatin1(p);
        // Qt has no letters for the day of the year, the week or the K and k hours, so their
        // values must be put into the format as text. That is why the moment is passed in, and why
        // a translated format suits only that moment.
        EXPECT_EQ(when.toString(TranslatePattern(pattern, when)), FormatPattern(when, pattern)) << p;
    }
    EXPECT_EQ(TranslatePattern(QStringLiteral("yyyy-MM-dd"), when), QStringLiteral("yyyy'-'MM'-'dd"));
}

TEST(DateTimeUtil, ClockCanBeReplaced)
{
    SetClock([] { return 42.5; });
    EXPECT_DOUBLE_EQ(NowSeconds(), 42.5);
    // An empty function brings the system clock back; without it, later users of NowSeconds()
    // would still get 42.5.
    SetClock({});
    EXPECT_GT(NowSeconds(), 1.7e9);
}
