/*
 * Checks how typed times become instants and how an instant is laid out as one row of texts per
 * time zone. ParseTime turns a text and a source zone into seconds since 1970, while Convert takes
 * the same text with a list of zone ids and gives a status line and rows of six cells: zone, time,
 * date, offset, difference from the source and kind of hour. Cases sit in tables of inputs and
 * fixed expected values. Tests that depend on the present moment use FixedClock, which replaces
 * the clock in SetUp and restores it in TearDown.
 */
#include "tools/time/TimeZoneConversion.h"
#include "tools/time/TimeZones.h"
#include "tools/shared/datetime/DateTimeUtil.h"
#include "UtcZone.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// An unknown id is recorded as a failure and UTC takes its place, so the remaining cases of a
// table still run.
QTimeZone Zone(const char* id)
{
    const auto zone = TimeZones::ZoneFor(S(id));
    EXPECT_TRUE(zone.has_value()) << id;
    return zone.value_or(QTimeZone::utc());
}

double Utc(const char* iso)
{
    return double(QDateTime::fromString(S(iso), Qt::ISODate).toSecsSinceEpoch());
}

// The order is relied on: row i of the table in LosAngelesToTheDefaultList belongs to entry i, and
// the twelve-hour checks there use entries 1 and 5, Los Angeles and Kolkata.
const QStringList kDefaultList = TimeZones::ReadList(
    S("local;America/Los_Angeles;America/New_York;Europe/London;Europe/Paris;Asia/Kolkata;Asia/Tokyo;Australia/Sydney"));

class FixedClock : public ::testing::Test {
protected:
    // 21:30:00.25 UTC on 2026-10-19. The quarter second shows whether a time of now passes the
    // clock's value on unrounded.
    void SetUp() override { DateTimeUtil::SetClock([] { return 1792445400.25; }); }
    void TearDown() override { DateTimeUtil::SetClock({}); }
};
} // namespace

TEST(TimeZoneConversion, ParseTimeReadsTheAcceptedForms)
{
    // The parts are a date, an optional time and an optional marker. With am, hour 12 becomes 0;
    // pm adds 12 only to hours below 12, so 12:05 pm stays 12:05 and 14:30 pm stays 14:30. Other
    // words in the marker's place, such as xx yy, change nothing.
    const struct { const char* text; const char* utc; } cases[] = {
        {"2026-10-19", "2026-10-19T00:00:00Z"},
        {"2026-10-19 14:30", "2026-10-19T14:30:00Z"},
        {"2026/10/19 14:30", "2026-10-19T14:30:00Z"},
        {"2026-10-19T14:30", "2026-10-19T14:30:00Z"},
        {"2026-10-19t14:30", "2026-10-19T14:30:00Z"},
        {"  2026-10-19 14:30\n", "2026-10-19T14:30:00Z"},
        {"2026-10-19 14:30:15", "2026-10-19T14:30:15Z"},
        {"2026-10-19 2:30 pm", "2026-10-19T14:30:00Z"},
        {"2026-10-19 2:30 PM", "2026-10-19T14:30:00Z"},
        {"2026-10-19 12:15 am", "2026-10-19T00:15:00Z"},
        {"2026-10-19 12:05 pm", "2026-10-19T12:05:00Z"},
        {"2026-10-19 14:30 pm", "2026-10-19T14:30:00Z"},
        {"2026-10-19 9:30 am", "2026-10-19T09:30:00Z"},
        {"2026-10-19 9:30 xx yy", "2026-10-19T09:30:00Z"},
        {"2026-1-5 9:05", "2026-01-05T09:05:00Z"},
        {"2024-02-29", "2024-02-29T00:00:00Z"},
        {"0006-01-01 00:00", "0006-01-01T00:00:00Z"},
        {"9998-12-31 23:59:59", "9998-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        double instant = -1;
        EXPECT_TRUE(TimeZoneConversion::ParseTime(S(c.text), QTimeZone::utc(), instant)) << c.text;
        EXPECT_EQ(instant, Utc(c.utc)) << c.text;
    }
}

TEST(TimeZoneConversion, ParseTimeIgnoresWhatFollowsTheMarker)
{
    // The tail hides a second date and an am behind 200,000 letters. If that am counted, the
    // result would be 02:30; 14:30 shows that only the pm right after the time is used. The tail
    // alone is refused because it does not begin with a date.
    const QString tail = QString(200000, QLatin1Char('x')) + QStringLiteral(" 2027-01-01T00:00 Zürich ✓ 12:00 am");
    double instant = 0;
    EXPECT_TRUE(TimeZoneConversion::ParseTime(QStringLiteral("2026-10-19 2:30 pm ") + tail, QTimeZone::utc(), instant));
    EXPECT_EQ(instant, Utc("2026-10-19T14:30:00Z"));
    EXPECT_FALSE(TimeZoneConversion::ParseTime(tail, QTimeZone::utc(), instant));
}

TEST(TimeZoneConversion, ParseTimeRefusesOtherText)
{
    // Many of these come close to an accepted form: an hour without minutes, a fourth time part,
    // pm joined to the minutes, two spaces before the time, a signed year, a zone suffix, digits
    // of another script. Others name a day or time that does not exist, such as 2025-02-29 or
    // 24:00. The last year has 20 digits, too many for a 64-bit integer.
    for (const char* text : {"2026-10-19 14", "2026-10-19 14:30:00:00", "19.10.2026 14:30", "2026-10 14:30",
                             "2026-10-19 24:00", "19-10-2026 14:30", "2026-02-30", "2025-02-29", "2026-10-19 2:30pm",
                             "2026-10-19 14:", "-2026-10-19", "+2026-10-19", "2026-10-19  14:30", "9999-01-01",
                             "0-1-1", "2026-13-01", "2026-00-10", "2026-10-32", "2026-10-19 12:60", "2026-10-19 1:2:60",
                             "yesterday", "2026-10-19 14:30Z", "2026-10-19 14:30+02:00", "2026-10-19 ١٤:30",
                             "99999999999999999999-1-1"}) {
        // A refusal must leave the caller's variable untouched, so 42 has to survive.
        double instant = 42;
        EXPECT_FALSE(TimeZoneConversion::ParseTime(S(text), QTimeZone::utc(), instant)) << text;
        EXPECT_EQ(instant, 42) << text;
    }
}

TEST_F(FixedClock, ParseTimeNowIsTheClock)
{
    // Blank text means the same as now, whose letter case and surrounding spaces do not matter.
    // The Tokyo zone must not shift the result, since the clock already gives an instant.
    for (const char* text : {"", "   ", "now", "NOW", " Now \t"}) {
        double instant = 0;
        EXPECT_TRUE(TimeZoneConversion::ParseTime(S(text), Zone("Asia/Tokyo"), instant)) << text;
        EXPECT_EQ(instant, 1792445400.25) << text;
    }
}

// Expected values from Python's zoneinfo (TimeZoneConversionVectors.py): the
// instant of the typed time in the source zone, that instant's wall clock in
// the target zone, and both offsets. Skipped times move forward by the gap,
// repeated times take the earlier instant.
TEST(TimeZoneConversion, ConversionsAcrossDaylightSavingChanges)
{
    // A skipped time: Los Angeles has no 02:30 on 2026-03-08. Read with the earlier offset of -8 h
    // it is 10:30 UTC, which clocks there show as 03:30, so sourceOffset is -25200, the offset at
    // the resulting instant. A repeated time: 01:30 on 2026-11-01 occurs at -7 h and again at -8
    // h, and the earlier one gives 08:30 UTC, not 09:30.
    const struct {
        const char* source;
        const char* text;
        const char* target;
        qint64 instant;
        const char* wall;
        qint64 sourceOffset;
        // Both offsets are those in force at the instant, looked up zone by zone. In the New York
        // case of 2026-03-08 the source is already on summer time while Los Angeles is still at
        // -28800. Past rules count too: Moscow has 14400 in June 2012, not its later 10800.
        qint64 targetOffset;
    } cases[] = {
        {"America/Los_Angeles", "2026-03-08 01:59:59", "UTC", 1772963999, "2026-03-08 09:59:59", -28800, 0},
        {"America/Los_Angeles", "2026-03-08 02:30", "UTC", 1772965800, "2026-03-08 10:30:00", -25200, 0},
        {"America/Los_Angeles", "2026-03-08 02:30", "America/Los_Angeles", 1772965800, "2026-03-08 03:30:00", -25200, -25200},
        {"America/Los_Angeles", "2026-03-08 03:00", "America/New_York", 1772964000, "2026-03-08 06:00:00", -25200, -14400},
        {"America/Los_Angeles", "2026-11-01 01:30", "UTC", 1793521800, "2026-11-01 08:30:00", -25200, 0},
        {"America/Los_Angeles", "2026-11-01 01:30", "Europe/London", 1793521800, "2026-11-01 08:30:00", -25200, 0},
        {"America/Los_Angeles", "2026-03-20 12:00", "Europe/London", 1774033200, "2026-03-20 19:00:00", -25200, 0},
        {"America/New_York", "2026-03-08 02:00", "America/Los_Angeles", 1772953200, "2026-03-07 23:00:00", -14400, -28800},
        {"Europe/London", "2026-03-29 01:30", "UTC", 1774747800, "2026-03-29 01:30:00", 3600, 0},
        {"Europe/London", "2026-03-29 01:30", "Europe/Paris", 1774747800, "2026-03-29 03:30:00", 3600, 7200},
        {"Europe/London", "2026-10-25 01:30", "UTC", 1792888200, "2026-10-25 00:30:00", 3600, 0},
        {"Europe/London", "2026-10-25 01:30", "Asia/Kolkata", 1792888200, "2026-10-25 06:00:00", 3600, 19800},
        {"Europe/Paris", "2026-03-29 02:15", "UTC", 1774746900, "2026-03-29 01:15:00", 7200, 0},
        {"Europe/Kiev", "2026-03-29 03:30", "UTC", 1774747800, "2026-03-29 01:30:00", 10800, 0},
        {"Europe/Kiev", "2026-10-25 03:30", "Europe/Berlin", 1792888200, "2026-10-25 02:30:00", 10800, 7200},
        {"Australia/Sydney", "2026-10-04 02:30", "UTC", 1791045000, "2026-10-03 16:30:00", 39600, 0},
        {"Australia/Sydney", "2026-04-05 02:30", "UTC", 1775316600, "2026-04-04 15:30:00", 39600, 0},
        {"Australia/Sydney", "2026-04-05 02:30", "Australia/Brisbane", 1775316600, "2026-04-05 01:30:00", 39600, 36000},
        {"Australia/Adelaide", "2026-10-04 02:45", "Australia/Perth", 1791047700, "2026-10-04 01:15:00", 37800, 28800},
        {"America/St_Johns", "2026-03-08 02:30", "UTC", 1772949600, "2026-03-08 06:00:00", -9000, 0},
        {"America/St_Johns", "2026-11-01 01:30", "America/Halifax", 1793505600, "2026-11-01 01:00:00", -9000, -10800},
        {"Pacific/Auckland", "2026-09-27 02:30", "UTC", 1790433000, "2026-09-26 14:30:00", 46800, 0},
        {"Pacific/Auckland", "2026-04-05 02:30", "Pacific/Fiji", 1775309400, "2026-04-05 01:30:00", 46800, 43200},
        {"America/Santiago", "2026-09-06 00:30", "UTC", 1788669000, "2026-09-06 04:30:00", -10800, 0},
        {"America/Santiago", "2026-04-04 23:30", "America/Sao_Paulo", 1775356200, "2026-04-04 23:30:00", -10800, -10800},
        {"Asia/Tehran", "2026-06-01 12:00", "Asia/Kathmandu", 1780302600, "2026-06-01 14:15:00", 12600, 20700},
        {"UTC", "2012-06-01 12:00", "Europe/Moscow", 1338552000, "2012-06-01 16:00:00", 0, 14400},
        {"UTC", "2016-06-01 12:00", "Europe/Istanbul", 1464782400, "2016-06-01 15:00:00", 0, 10800},
        {"UTC", "1999-12-31 23:59:59", "Pacific/Honolulu", 946684799, "1999-12-31 13:59:59", 0, -36000},
        {"Asia/Tokyo", "2026-01-01 00:00", "America/Anchorage", 1767193200, "2025-12-31 06:00:00", 32400, -32400},
    };
    for (const auto& c : cases) {
        const std::string where = std::string(c.source) + " " + c.text + " -> " + c.target;
        double instant = 0;
        ASSERT_TRUE(TimeZoneConversion::ParseTime(S(c.text), Zone(c.source), instant)) << where;
        EXPECT_EQ(instant, double(c.instant)) << where;

        const auto r = TimeZoneConversion::Convert(S(c.source), S(c.text), true, {S(c.target)});
        ASSERT_TRUE(r.ok) << where;
        ASSERT_EQ(r.rows.size(), 1) << where;
        const QDateTime wall = QDateTime::fromString(S(c.wall), S("yyyy-MM-dd HH:mm:ss"));
        const QStringList& cells = r.rows[0].cells;
        EXPECT_EQ(cells[1], wall.toString(S("HH:mm"))) << where;
        EXPECT_EQ(cells[2], QLocale::c().toString(wall.date(), S("ddd, MMM d"))) << where;
        EXPECT_EQ(cells[3], TimeZones::OffsetText(c.targetOffset)) << where;
        // The difference is target minus source: Perth at 28800 and Adelaide at 37800 give -9000
        // seconds, that is 2 h 30 m behind.
        EXPECT_EQ(cells[4], TimeZoneConversion::DifferenceText(c.targetOffset - c.sourceOffset)) << where;
    }
}

TEST(TimeZoneConversion, LosAngelesToTheDefaultList)
{
    const auto r = TimeZoneConversion::Convert(S("America/Los_Angeles"), S(" 2026-10-19 14:30 "), true, kDefaultList);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.statusIsError);
    EXPECT_EQ(r.status, S("Showing 2026-10-19 14:30 in Los Angeles as local time in 8 zones."));
    // All rows show the instant 21:30 UTC. Kolkata has both a date change and a half hour: 21:30 +
    // 5:30 is 03:00 on Tuesday, and 5:30 - (-7:00) puts it 12 h 30 m ahead of Los Angeles.
    const char* rows[8][6] = {
        {"This computer (UTC)", "21:30", "Mon, Oct 19", "UTC+0", "+7 h", "Early or late"},
        {"Los Angeles (America)", "14:30", "Mon, Oct 19", "UTC-7", "same time", "Working hours"},
        {"New York (America)", "17:30", "Mon, Oct 19", "UTC-4", "+3 h", "Early or late"},
        {"London (Europe)", "22:30", "Mon, Oct 19", "UTC+1", "+8 h", "Night"},
        {"Paris (Europe)", "23:30", "Mon, Oct 19", "UTC+2", "+9 h", "Night"},
        {"Kolkata (Asia)", "03:00", "Tue, Oct 20", "UTC+5:30", "+12 h 30 m", "Night"},
        {"Tokyo (Asia)", "06:30", "Tue, Oct 20", "UTC+9", "+16 h", "Night"},
        {"Sydney (Australia)", "08:30", "Tue, Oct 20", "UTC+11", "+18 h", "Early or late"},
    };
    ASSERT_EQ(r.rows.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // A row keeps the id just as it was listed, local included, while its first cell shows the
        // readable name.
        EXPECT_EQ(r.rows[i].id, kDefaultList[i]);
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(r.rows[i].cells[c], S(rows[i][c])) << i << "," << c;
    }
    double instant = 0;
    ASSERT_TRUE(TimeZoneConversion::ParseTime(S("2026-10-19 14:30"), Zone("America/Los_Angeles"), instant));
    EXPECT_EQ(instant, 1792445400.0);

    // Twelve-hour times change only the time column.
    const auto twelve = TimeZoneConversion::Convert(S("America/Los_Angeles"), S("2026-10-19 14:30"), false, kDefaultList);
    EXPECT_EQ(twelve.rows[1].cells[1], S("2:30 PM"));
    EXPECT_EQ(twelve.rows[5].cells[1], S("3:00 AM"));
    EXPECT_EQ(twelve.rows[1].cells[2], r.rows[1].cells[2]);
    EXPECT_EQ(twelve.rows[5].cells[4], r.rows[5].cells[4]);
}

TEST_F(FixedClock, ConvertStatusAndErrors)
{
    // The status counts rows, not listed ids: an unknown zone gets no row, a repeated zone gets
    // one each time, and an empty list still succeeds with 0. The typed text goes into the status,
    // so empty text leaves two spaces after Showing.
    const struct {
        const char* source;
        const char* text;
        QStringList zones;
        // Unknown zones, unreadable times and far dates have a message each, and none of them
        // gives rows. The early limit is exact to the second: 0005-04-19 09:46:40 UTC, which is
        // 62,000,000,000 seconds before 1970, is accepted, and one second earlier is refused.
        bool ok;
        const char* status;
        int rows;
    } cases[] = {
        {"local", "now", kDefaultList, true, "Showing now in This computer as local time in 8 zones.", 8},
        {"local", "", kDefaultList, true, "Showing  in This computer as local time in 8 zones.", 8},
        {"Europe/Paris", "2026-10-19", {S("Mars/Olympus_Mons"), S("Asia/Tokyo")}, true,
         "Showing 2026-10-19 in Paris as local time in 1 zones.", 1},
        {"UTC", "2026-10-19", {}, true, "Showing 2026-10-19 in UTC as local time in 0 zones.", 0},
        {"Asia/Tokyo", "2026-10-19", {S("Asia/Tokyo"), S("asia/tokyo_x"), S("Asia/Tokyo")}, true,
         "Showing 2026-10-19 in Tokyo as local time in 2 zones.", 2},
        {"Mars/Olympus_Mons", "2026-10-19", kDefaultList, false, "This computer does not know that time zone.", 0},
        {"UTC", "2026-10-19 14", kDefaultList, false, "Enter a time like 2026-10-19 14:30, or click Now.", 0},
        {"UTC", "0004-06-01 12:00", kDefaultList, false, "That date is too far away. Use a year from 1 to 9998.", 0},
        {"UTC", "0005-04-19 09:46:39", kDefaultList, false, "That date is too far away. Use a year from 1 to 9998.", 0},
        {"UTC", "0005-04-19 09:46:40", {S("UTC")}, true, "Showing 0005-04-19 09:46:40 in UTC as local time in 1 zones.", 1},
        {"UTC", "0006-01-01 00:00", {S("UTC")}, true, "Showing 0006-01-01 00:00 in UTC as local time in 1 zones.", 1},
        {"Pacific/Fiji", "9998-12-31 23:59", {S("Pacific/Honolulu")}, true,
         "Showing 9998-12-31 23:59 in Fiji as local time in 1 zones.", 1},
    };
    for (const auto& c : cases) {
        const auto r = TimeZoneConversion::Convert(S(c.source), S(c.text), true, c.zones);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_EQ(r.statusIsError, !c.ok) << c.text;
        EXPECT_EQ(r.status, S(c.status)) << c.text;
        EXPECT_EQ(r.rows.size(), c.rows) << c.text;
    }
    // "now" converts the clock's instant: 14:30 in Los Angeles.
    const auto now = TimeZoneConversion::Convert(S("Asia/Tokyo"), S("NOW"), true, {S("America/Los_Angeles")});
    ASSERT_EQ(now.rows.size(), 1);
    EXPECT_EQ(now.rows[0].cells[1], S("14:30"));
    EXPECT_EQ(now.rows[0].cells[4], S("-16 h"));
    // Far dates still give rows.
    const auto early = TimeZoneConversion::Convert(S("UTC"), S("0006-01-01 00:00"), true, {S("UTC")});
    EXPECT_EQ(early.rows[0].cells[1], S("00:00"));
}

TEST(TimeZoneConversion, DifferenceAndHoursTexts)
{
    // Seconds are cut off, not rounded, and minutes appear only when they are not 0. The sign is
    // taken before the cut, so 45 gives +0 h and -45 gives -0 h; only an exact 0 is the same time.
    // Hours do not wrap at a day: 93600 / 3600 = 26.
    const struct { qint64 seconds; const char* text; } differences[] = {
        {0, "same time"}, {10800, "+3 h"},       {-34200, "-9 h 30 m"}, {1800, "+0 h 30 m"}, {20700, "+5 h 45 m"},
        {30, "+0 h"},     {-3600, "-1 h"},       {45, "+0 h"},          {-45, "-0 h"},       {93600, "+26 h"},
    };
    for (const auto& d : differences)
        EXPECT_EQ(TimeZoneConversion::DifferenceText(d.seconds), S(d.text)) << d.seconds;
    // Working hours are 9 to 16, early or late covers 7 to 8 and 17 to 21, and night runs from 22
    // to 6. Only the whole hour is passed, so minutes play no part.
    const char* hours[24] = {"Night", "Night", "Night", "Night", "Night", "Night", "Night", "Early or late",
                             "Early or late", "Working hours", "Working hours", "Working hours", "Working hours",
                             "Working hours", "Working hours", "Working hours", "Working hours", "Early or late",
                             "Early or late", "Early or late", "Early or late", "Early or late", "Night", "Night"};
    for (int h = 0; h < 24; ++h)
        EXPECT_EQ(TimeZoneConversion::HoursText(h), S(hours[h])) << h;
}
