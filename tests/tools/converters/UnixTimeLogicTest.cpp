/*
 * Checks the path from typed text to displayed fields: Read turns text and a unit into a Reading
 * with a state, seconds and whole milliseconds, and ShowMillis or ShowTime turns an instant into
 * Outputs. The current time and the zone are passed in as arguments, so results do not depend on
 * when or where the tests run. Fixed tables cover the edges, and the last two tests compare the
 * calendar with its own year lengths and with Python.
 */
#include "tools/converters/UnixTimeLogic.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <random>

using namespace UnixTimeLogic;

namespace {
const QTimeZone kUtc = QTimeZone::utc();
// A fixed offset in seconds east of UTC, which needs no time zone database, unlike the named zones
// used further down.
const QTimeZone kOneHourAhead(3600);
} // namespace

// Accepts an optional minus, ASCII digits and at most one point. A point alone passes, and Read
// then takes it as 0, but an empty text or a lone minus does not.
TEST(UnixTimeLogic, RecognisesPlainNumbers)
{
    for (const char* yes : {"1760000000", "-1", "12.5", ".", "-.", "5.", "0000000000"})
        EXPECT_TRUE(IsNumberText(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", "-", "1.2.3", "+5", "1e3", "1,000", "1 0", "0x10", "--1", "\xef\xbc\x91"})
        EXPECT_FALSE(IsNumberText(QString::fromUtf8(no))) << no;
}

// Auto switches to milliseconds at a magnitude of 100000000000: 99999999999 stays seconds, and one
// more becomes 100000000 seconds. The upper limit is the last second of year 9999 and applies
// after the unit, so 253402300800 fails as seconds but passes in Auto. A date is read the same way
// under any unit.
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
        // The seconds are compared only for a shown reading; the zeros in the other rows are not
        // checked.
        if (c.state == State::Shown)
            EXPECT_DOUBLE_EQ(r.seconds, c.seconds) << c.text;
    }
    // Leading zeros do not count towards the size limit.
    const Reading padded = Read(QString(40, QLatin1Char('0')) + QStringLiteral("5"), UnitSeconds, kUtc);
    // Forty zeros and a 5 must read as 5, where a limit on the plain text length would refuse
    // them.
    EXPECT_EQ(padded.state, State::Shown);
    EXPECT_DOUBLE_EQ(padded.seconds, 5);
}

// All fields but the UTC text and the two counts follow the given zone. At one hour ahead,
// 1704067199 is already 1 January 2024, so the day is 1 and the leap field true while the UTC text
// still says 2023. Fractions round down: -0.5 is second -1 but millisecond -500.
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
        // takeAt also removes the relative text, which leaves the list lined up with the eight
        // expected fields. Instant and current time are equal here, so the difference is zero.
        EXPECT_EQ(got.takeAt(2), QStringLiteral("just now"));
        EXPECT_EQ(got, c.fields) << c.instant;
    }
    EXPECT_EQ(ShowTime(1700000000, 1700000000 - 7200, kUtc).relative, QStringLiteral("in 2 hours"));
}

// Leftover seconds are cut, not rounded: 1830 is 30 minutes and 30 seconds and gives +00:30. The
// sign comes from the offset itself, so -59 keeps its minus although hours and minutes are both
// zero.
TEST(UnixTimeLogic, WritesOffsets)
{
    struct Case {
        qint64 offset;
        const char* text;
    } cases[] = {{19800, "UTC+05:30"}, {-12600, "UTC-03:30"}, {50400, "UTC+14:00"}, {0, "UTC+00:00"}, {1830, "UTC+00:30"}, {-59, "UTC-00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(OffsetText(c.offset), QString::fromLatin1(c.text)) << c.offset;
}

// Positive differences lie in the future. Each unit is cut to a whole count, with a month of 30
// days and a year of 365, so 31535999 seconds is still 12 months and one more second makes a year.
// Below 5 seconds either way the text is "just now".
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

// Pad fills with zeros up to a minimum width and never shortens. It treats the sign as one more
// character, so -5 at width 3 gets its zero in front of the minus. NowText rounds down, also below
// zero.
TEST(UnixTimeLogic, PadsAndWritesNow)
{
    EXPECT_EQ(Pad(7, 2), QStringLiteral("07"));
    EXPECT_EQ(Pad(5, 4), QStringLiteral("0005"));
    EXPECT_EQ(Pad(123, 2), QStringLiteral("123"));
    EXPECT_EQ(Pad(-5, 3), QStringLiteral("0-5"));
    EXPECT_EQ(NowText(1760000000.9), QStringLiteral("1760000000"));
    EXPECT_EQ(NowText(-0.5), QStringLiteral("-1"));
}

// Milliseconds come from the typed digits, never from floor(seconds x 1000).
TEST(UnixTimeLogic, MillisecondsAreTheTypedOnes)
{
    // Digits finer than a millisecond round down, towards the past: -1.0005 seconds is -1000.5 ms
    // and becomes -1001, whose whole second is -2. Cutting towards zero would give -1000 and -1.
    const struct {
        const char* text;
        int unit;
        qint64 millis;
        const char* secondsText;
    } cases[] = {
        {"135543870371", UnitAuto, 135543870371, "135543870"},
        {"1355438703710", UnitAuto, 1355438703710, "1355438703"},
        {"1355438703.71", UnitSeconds, 1355438703710, "1355438703"},
        {"1355438703.7109", UnitSeconds, 1355438703710, "1355438703"},
        {"-1.0005", UnitSeconds, -1001, "-2"},
        {"-1.000", UnitSeconds, -1000, "-1"},
        {"-0.5", UnitAuto, -500, "-1"},
        {"12.5", UnitMillis, 12, "0"},
        {"-12.5", UnitMillis, -13, "-1"},
        {"-100000000001", UnitAuto, -100000000001, "-100000001"},
        {"2026-10-15 14:30:00", UnitAuto, 1792074600000, "1792074600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Reading r = Read(QString::fromLatin1(c.text), c.unit, kUtc);
        ASSERT_EQ(r.state, State::Shown);
        EXPECT_EQ(r.millis, c.millis);
        // The current time is passed as 0 because the relative text is not checked here.
        const Outputs o = ShowMillis(r.millis, 0, kUtc);
        EXPECT_EQ(o.millis, QString::number(c.millis));
        EXPECT_EQ(o.seconds, QString::fromLatin1(c.secondsText));
    }
}

// Before year 1 the year is counted astronomically (1 BC is year 0), so the
// leap-year field agrees with the length of the year the date lies in.
TEST(UnixTimeLogic, YearsBeforeOneAgreeWithTheirLength)
{
    // Each boundary is tested from both sides. Year 0 is a leap year, so its first second lies 366
    // * 86400 = 31622400 before the start of year 1.
    const struct {
        qint64 seconds;
        const char* utc;
        const char* dayOfYear;
        const char* leap;
    } cases[] = {
        {-62135596801, "0000-12-31T23:59:59Z", "366", "true"},
        {-62135596800, "0001-01-01T00:00:00Z", "1", "false"},
        {-62167219200, "0000-01-01T00:00:00Z", "1", "true"},
        {-62167219201, "-0001-12-31T23:59:59Z", "365", "false"},
        {-62261827201, "-0004-12-31T23:59:59Z", "366", "true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const Outputs o = ShowMillis(c.seconds * 1000, 0, kUtc);
        EXPECT_EQ(o.utc, QString::fromLatin1(c.utc));
        EXPECT_EQ(o.dayOfYear, QString::fromLatin1(c.dayOfYear));
        EXPECT_EQ(o.leap, QString::fromLatin1(c.leap));
    }
    // Every year back to the range limit: December 31 is day 366 exactly in leap years.
    qint64 lastSecondOfYear = -62135596801; // the last second of year 0
    // Starts at year 0 and goes back one year per step. The assertion stops the walk at the first
    // mismatch, since later steps build on the day count just read.
    for (int k = 0; k < 6000; ++k) {
        const Outputs o = ShowMillis(lastSecondOfYear * 1000, 0, kUtc);
        ASSERT_EQ(o.dayOfYear == QStringLiteral("366"), o.leap == QStringLiteral("true")) << o.utc.toStdString();
        // On 31 December the day of the year is also the year's length, so subtracting that many
        // days lands on the last second of the year before. From year 0 this is 366 days, to
        // -62167219201, the year -1 entry in the table above.
        lastSecondOfYear -= qint64(o.dayOfYear.toLongLong()) * 86400;
    }
}

// Python's datetime, on exact integers, as an independent calendar.
TEST(UnixTimeLogic, AgreesWithPythonDatetime)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 here";
    // A fixed seed keeps the inputs the same from run to run, so a failure can be repeated.
    std::mt19937_64 rng(8);
    struct Input {
        QString text;
        int unit;
    };
    QList<Input> inputs;
    // Milliseconds in Auto (2001-2039, where doubles lost one), and seconds
    // with a fraction, from year 1 to 9999.
    std::uniform_int_distribution<qint64> millis(978307200000, 2208988800000);
    std::uniform_int_distribution<qint64> seconds(-62135596800, 253402300799);
    std::uniform_int_distribution<int> fraction(0, 999);
    for (int i = 0; i < 1500; ++i)
        inputs.append({QString::number(millis(rng)), UnitAuto});
    // The fraction is padded to three digits, so 7 becomes .007. It is appended as text, so a
    // drawn -5 with 250 reads -5.250, further from zero, and exercises rounding down on negative
    // numbers.
    for (int i = 0; i < 1500; ++i)
        inputs.append({QString::number(seconds(rng)) + QLatin1Char('.')
                           + QStringLiteral("%1").arg(fraction(rng), 3, 10, QLatin1Char('0')),
                       UnitSeconds});
    // One input per line, with the unit as the second word, which is the form the script splits
    // on.
    QByteArray stdinText;
    for (const Input& in : inputs)
        stdinText += in.text.toLatin1() + ' ' + (in.unit == UnitSeconds ? "s" : "ms") + '\n';
    QProcess p;
    // Decimal with ROUND_FLOOR and integer division keep the script free of floating point and
    // round down as Read does. The rjust call restores leading zeros where strftime writes early
    // years with fewer than four digits. The slice drops the empty piece after the last newline.
    p.start(python, {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from datetime import datetime, timedelta
from decimal import Decimal, ROUND_FLOOR
epoch = datetime(1970, 1, 1)
for line in sys.stdin.read().split('\n')[:-1]:
    text, unit = line.split(' ')
    ms = Decimal(text) * (1000 if unit == 's' else 1)
    ms = int(ms.to_integral_value(rounding=ROUND_FLOOR))
    d = epoch + timedelta(milliseconds=ms)
    doy = d.timetuple().tm_yday
    leap = d.year % 4 == 0 and (d.year % 100 != 0 or d.year % 400 == 0)
    print(ms, ms // 1000, d.strftime('%Y-%m-%dT%H:%M:%SZ').rjust(20, '0'), doy,
          d.strftime('%A'), 'true' if leap else 'false')
)")});
    ASSERT_TRUE(p.waitForStarted(-1));
    p.write(stdinText);
    // The script reads its input to the end before printing, so the channel has to be closed after
    // the write; otherwise it would go on waiting, and the unlimited wait below would not return.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    // The output ends in a newline, so the split yields one extra empty piece; hence at least as
    // many lines as inputs, not exactly as many.
    ASSERT_GE(lines.size(), inputs.size());
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(inputs[i].text.toStdString());
        const Reading r = Read(inputs[i].text, inputs[i].unit, kUtc);
        ASSERT_EQ(r.state, State::Shown);
        const Outputs o = ShowMillis(r.millis, 0, kUtc);
        // The order must match the script's print call. The zone's own text, the relative text and
        // the week have no counterpart there and are left out.
        const QString got = QStringList{o.millis, o.seconds, o.utc, o.dayOfYear, o.weekday, o.leap}.join(u' ');
        EXPECT_EQ(got, QString::fromLatin1(lines[i]));
    }
}
