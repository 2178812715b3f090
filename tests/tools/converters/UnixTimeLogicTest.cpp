#include "tools/converters/UnixTimeLogic.h"

#include <gtest/gtest.h>

using namespace UnixTimeLogic;

namespace {
const QTimeZone kUtc = QTimeZone::utc();
const QTimeZone kOneHourAhead(3600);
} // namespace

TEST(UnixTimeLogic, RecognisesPlainNumbers)
{
    for (const char* yes : {"1760000000", "-1", "12.5", ".", "-.", "5.", "0000000000"})
        EXPECT_TRUE(IsNumberText(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", "-", "1.2.3", "+5", "1e3", "1,000", "1 0", "0x10", "--1", "\xef\xbc\x91"})
        EXPECT_FALSE(IsNumberText(QString::fromUtf8(no))) << no;
}

TEST(UnixTimeLogic, ReadsNumbersInTheChosenUnit)
{
    struct Case {
        const char* text;
        int unit;
        State state;
        double seconds;
    } cases[] = {
        {"1760000000", UnitAuto, State::Shown, 1760000000},
        {"1760000000000", UnitAuto, State::Shown, 1760000000},
        {"99999999999", UnitAuto, State::Shown, 99999999999},
        {"100000000000", UnitAuto, State::Shown, 100000000},
        {"-100000000000", UnitAuto, State::Shown, -100000000},
        {"253402300799", UnitSeconds, State::Shown, 253402300799},
        {"253402300800", UnitSeconds, State::Unreadable, 0},
        {"253402300800", UnitAuto, State::Shown, 253402300.8},
        {"1760000000", UnitMillis, State::Shown, 1760000},
        {"12345678901234567890", UnitAuto, State::Unreadable, 0},
        {"12345678901234567890", UnitMillis, State::Unreadable, 0},
        {"123456789012345678901234567890", UnitMillis, State::Unreadable, 0},
        {"12.5", UnitSeconds, State::Shown, 12.5},
        {".", UnitSeconds, State::Shown, 0},
        {"-.", UnitAuto, State::Shown, 0},
        {"  1760000000 ", UnitAuto, State::Shown, 1760000000},
        {"   ", UnitAuto, State::Empty, 0},
        {"", UnitMillis, State::Empty, 0},
        {"2026-10-15 14:30:00", UnitMillis, State::Shown, 1792074600},
        {"1,000", UnitAuto, State::Unreadable, 0},
        {"+5", UnitAuto, State::Unreadable, 0},
        {"-", UnitAuto, State::Unreadable, 0},
        {"tomorrow", UnitAuto, State::Unreadable, 0},
    };
    for (const Case& c : cases) {
        const Reading r = Read(QString::fromLatin1(c.text), c.unit, kUtc);
        EXPECT_EQ(r.state, c.state) << c.text;
        if (c.state == State::Shown)
            EXPECT_DOUBLE_EQ(r.seconds, c.seconds) << c.text;
    }
    // Leading zeros do not count towards the size limit.
    const Reading padded = Read(QString(40, QLatin1Char('0')) + QStringLiteral("5"), UnitSeconds, kUtc);
    EXPECT_EQ(padded.state, State::Shown);
    EXPECT_DOUBLE_EQ(padded.seconds, 5);
}

TEST(UnixTimeLogic, WritesTheNineFields)
{
    struct Case {
        double instant;
        QTimeZone zone;
        QStringList fields; // all but Relative
    } cases[] = {
        {1700000000, kOneHourAhead,
         {"2023-11-14 23:13:20 (UTC+01:00)", "2023-11-14T22:13:20Z", "1700000000", "1700000000000", "318", "46", "Tuesday", "false"}},
        {1704067199, kOneHourAhead,
         {"2024-01-01 00:59:59 (UTC+01:00)", "2023-12-31T23:59:59Z", "1704067199", "1704067199000", "1", "1", "Monday", "true"}},
        {1704067199, QTimeZone(QByteArray("Europe/Paris")),
         {"2024-01-01 00:59:59 (UTC+01:00)", "2023-12-31T23:59:59Z", "1704067199", "1704067199000", "1", "1", "Monday", "true"}},
        {-1, kUtc,
         {"1969-12-31 23:59:59 (UTC+00:00)", "1969-12-31T23:59:59Z", "-1", "-1000", "365", "53", "Wednesday", "false"}},
        {-0.5, kUtc,
         {"1969-12-31 23:59:59 (UTC+00:00)", "1969-12-31T23:59:59Z", "-1", "-500", "365", "53", "Wednesday", "false"}},
        {12.5, kUtc,
         {"1970-01-01 00:00:12 (UTC+00:00)", "1970-01-01T00:00:12Z", "12", "12500", "1", "1", "Thursday", "false"}},
        {1.001, kUtc,
         {"1970-01-01 00:00:01 (UTC+00:00)", "1970-01-01T00:00:01Z", "1", "1001", "1", "1", "Thursday", "false"}},
        {253402300799, kUtc,
         {"9999-12-31 23:59:59 (UTC+00:00)", "9999-12-31T23:59:59Z", "253402300799", "253402300799000", "365", "53", "Friday", "false"}},
        {1760000000, QTimeZone(QByteArray("Asia/Kolkata")),
         {"2025-10-09 14:23:20 (UTC+05:30)", "2025-10-09T08:53:20Z", "1760000000", "1760000000000", "282", "41", "Thursday", "false"}},
    };
    for (const Case& c : cases) {
        QStringList got = ShowTime(c.instant, c.instant, c.zone).List();
        EXPECT_EQ(got.takeAt(2), QStringLiteral("just now"));
        EXPECT_EQ(got, c.fields) << c.instant;
    }
    EXPECT_EQ(ShowTime(1700000000, 1700000000 - 7200, kUtc).relative, QStringLiteral("in 2 hours"));
}

TEST(UnixTimeLogic, WritesOffsets)
{
    struct Case {
        qint64 offset;
        const char* text;
    } cases[] = {{19800, "UTC+05:30"}, {-12600, "UTC-03:30"}, {50400, "UTC+14:00"}, {0, "UTC+00:00"}, {1830, "UTC+00:30"}, {-59, "UTC-00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(OffsetText(c.offset), QString::fromLatin1(c.text)) << c.offset;
}

TEST(UnixTimeLogic, DescribesDifferences)
{
    struct Case {
        double d;
        const char* text;
    } cases[] = {
        {0, "just now"}, {4.999, "just now"}, {-4.999, "just now"}, {5, "in 5 seconds"}, {-59.9, "59 seconds ago"},
        {60, "in 1 minute"}, {119.9, "in 1 minute"}, {-3599, "59 minutes ago"}, {3600, "in 1 hour"},
        {-86399, "23 hours ago"}, {86400, "in 1 day"}, {2591999, "in 29 days"}, {-2592000, "1 month ago"},
        {31535999, "in 12 months"}, {31536000, "in 1 year"}, {-100000000, "3 years ago"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(c.d), QString::fromLatin1(c.text)) << c.d;
}

TEST(UnixTimeLogic, PadsAndWritesNow)
{
    EXPECT_EQ(Pad(7, 2), QStringLiteral("07"));
    EXPECT_EQ(Pad(5, 4), QStringLiteral("0005"));
    EXPECT_EQ(Pad(123, 2), QStringLiteral("123"));
    EXPECT_EQ(Pad(-5, 3), QStringLiteral("0-5"));
    EXPECT_EQ(NowText(1760000000.9), QStringLiteral("1760000000"));
    EXPECT_EQ(NowText(-0.5), QStringLiteral("-1"));
}
