/*
 * Checks the parts of the world clock that need no window: where each card and its close box lie,
 * which day word a card shows, and the complete set of texts on a card's face. Positions come from
 * an index and the canvas width alone, so the tables hold plain pixel numbers. Faces are built
 * from a zone identifier, an instant and the 12 or 24 hour choice. Their day word compares the
 * card's date with this computer's, which UtcZone.h fixes to UTC.
 */
#include "tools/time/WorldClockCards.h"
#include "tools/time/TimeZones.h"
#include "UtcZone.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

double Utc(const char* iso)
{
    return double(QDateTime::fromString(S(iso), Qt::ISODate).toSecsSinceEpoch());
}

// Keeps the instant and changes only the zone it is seen in, so the calendar date may differ from
// the one written in the text. The identifier must be a known one, as the lookup is dereferenced
// without a check.
QDateTime In(const char* id, const char* iso)
{
    return QDateTime::fromString(S(iso), Qt::ISODate).toTimeZone(*TimeZones::ZoneFor(S(id)));
}
} // namespace

TEST(WorldClockCards, Grid)
{
    // Cards are 132 high with gaps of 12, and there are as many columns as fit at 230 or wider. At
    // 714 three fit: (714 - 24) / 3 = 230. At 713 only two do: (713 - 12) / 2 = 350, rounded down,
    // so card 1 starts at 350 + 12 = 362. A canvas under 230 still has one column, as narrow as
    // itself. Rows are 132 + 12 = 144 apart.
    const struct { qint64 index, width, x, y, w; } cases[] = {
        {0, 736, 0, 0, 237},   {1, 736, 249, 0, 237}, {2, 736, 498, 0, 237}, {3, 736, 0, 144, 237},
        {5, 736, 498, 144, 237}, {2, 714, 484, 0, 230}, {1, 713, 362, 0, 350}, {2, 713, 0, 144, 350},
        {0, 471, 0, 0, 471},   {1, 471, 0, 144, 471}, {1, 472, 242, 0, 230}, {3, 956, 726, 0, 230},
        {0, 100, 0, 0, 100},   {4, 100, 0, 576, 100}, {0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto cell = WorldClockCards::CardRect(c.index, c.width);
        EXPECT_EQ(cell.x, c.x) << c.index << " @ " << c.width;
        EXPECT_EQ(cell.y, c.y) << c.index << " @ " << c.width;
        EXPECT_EQ(cell.w, c.w) << c.index << " @ " << c.width;
        EXPECT_EQ(cell.h, 132);
    }
}

TEST(WorldClockCards, CloseBoxes)
{
    // Width 736: cards 237 wide at x 0, 249, 498; the second row at y 144.
    const struct { qint64 count, x, y, hit; } cases[] = {
        {3, 237 - 34, 4, 0},    {3, 237 - 4, 34, 0},    {3, 237 - 35, 20, -1},  {3, 237 - 3, 20, -1},
        {3, 220, 3, -1},        {3, 220, 35, -1},       {3, 243, 20, -1},       {3, 249 + 220, 20, 1},
        {3, 498 + 220, 20, 2},  {3, 220, 144 + 20, -1}, {4, 220, 144 + 20, 3},  {0, 220, 20, -1},
        {3, 100, 60, -1},
    };
    // The box reaches from 34 to 4 pixels left of the card's right edge and from y 4 to 34, ends
    // included; 35 and 3 miss. A place in the grid counts only if a card is there: the same point
    // in the second row misses with three cards and hits card 3 with four.
    for (const auto& c : cases)
        EXPECT_EQ(WorldClockCards::CloseBoxAt(c.count, 736, c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST(WorldClockCards, DayWord)
{
    // The word follows calendar dates, not elapsed hours. The first row is almost 24 hours apart
    // yet one date. The Los Angeles row runs from 00:30 on March 7 to 00:30 on March 9, only 47
    // hours because of the spring change, and must still be two days. The London row spans 25
    // hours and is one day. In the last row a single instant is October 20 in Kiritimati and
    // October 18 in Pago Pago.
    const struct { const char* cardZone; const char* cardAt; const char* localZone; const char* localAt; const char* word; } cases[] = {
        {"UTC", "2026-10-19T00:00:00Z", "UTC", "2026-10-19T23:59:59Z", "Today"},
        {"Asia/Tokyo", "2026-10-19T16:00:00Z", "UTC", "2026-10-19T16:00:00Z", "Tomorrow"},
        {"America/Los_Angeles", "2026-10-19T02:00:00Z", "UTC", "2026-10-19T02:00:00Z", "Yesterday"},
        {"UTC", "2026-10-21T01:00:00Z", "UTC", "2026-10-19T23:00:00Z", "In 2 days"},
        {"UTC", "2026-10-16T12:00:00Z", "UTC", "2026-10-19T12:00:00Z", "3 days ago"},
        {"UTC", "2027-10-19T12:00:00Z", "UTC", "2026-10-19T12:00:00Z", "In 365 days"},
        // Across daylight-saving changes: whole calendar days all the same.
        {"America/Los_Angeles", "2026-03-09T07:30:00Z", "America/Los_Angeles", "2026-03-07T08:30:00Z", "In 2 days"},
        {"Europe/London", "2026-10-24T23:30:00Z", "Europe/London", "2026-10-26T00:30:00Z", "Yesterday"},
        {"Pacific/Kiritimati", "2026-10-19T10:30:00Z", "Pacific/Pago_Pago", "2026-10-19T10:30:00Z", "In 2 days"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorldClockCards::DayWord(In(c.cardZone, c.cardAt), In(c.localZone, c.localAt)), S(c.word))
            << c.cardZone << " " << c.cardAt;
}

TEST(WorldClockCards, DayAndNight)
{
    for (int h = 0; h < 24; ++h)
        EXPECT_EQ(WorldClockCards::IsDay(h), h >= 6 && h <= 17) << h;
    // 5:59 moon, 6:00 sun, 17:59 sun, 18:00 moon.
    const struct { const char* at; bool day; } cases[] = {
        {"2026-10-19T05:59:59Z", false}, {"2026-10-19T06:00:00Z", true},
        {"2026-10-19T17:59:59Z", true},  {"2026-10-19T18:00:00Z", false},
    };
    // Goes through FaceFor to show that the hour is cut, not rounded: 17:59:59 still counts as
    // hour 17.
    for (const auto& c : cases)
        EXPECT_EQ(WorldClockCards::FaceFor(S("UTC"), Utc(c.at), true).day, c.day) << c.at;
}

TEST(WorldClockCards, Faces)
{
    // The 24 hour form pads the hour to two digits, the 12 hour form does not: 09:05 against 3:05.
    // Half past midnight reads 12:30 AM and noon 12:00 PM.
    const struct {
        const char* id;
        const char* at;
        bool hour24;
        const char* city;
        const char* offset;
        const char* time;
        const char* marker;
        const char* date;
        bool day;
    } cases[] = {
        {"Europe/London", "2026-10-19T14:05:00Z", true, "London", "UTC+1  (daylight time)", "15:05", "",
         "Mon, Oct 19  -  Today", true},
        {"Europe/London", "2026-10-19T14:05:00Z", false, "London", "UTC+1  (daylight time)", "3:05", "PM",
         "Mon, Oct 19  -  Today", true},
        {"Europe/London", "2026-12-19T09:05:00Z", true, "London", "UTC+0", "09:05", "", "Sat, Dec 19  -  Today", true},
        {"Asia/Kolkata", "2026-10-19T14:05:00Z", false, "Kolkata", "UTC+5:30", "7:35", "PM", "Mon, Oct 19  -  Today", false},
        {"Pacific/Auckland", "2026-10-19T14:05:00Z", true, "Auckland", "UTC+13  (daylight time)", "03:05", "",
         "Tue, Oct 20  -  Tomorrow", false},
        {"America/Los_Angeles", "2026-10-19T02:00:00Z", false, "Los Angeles", "UTC-7  (daylight time)", "7:00", "PM",
         "Sun, Oct 18  -  Yesterday", false},
        {"America/Argentina/Buenos_Aires", "2026-10-19T12:00:00Z", false, "Buenos Aires", "UTC-3", "9:00", "AM",
         "Mon, Oct 19  -  Today", true},
        {"local", "2026-10-19T00:30:00Z", false, "This computer", "UTC+0", "12:30", "AM", "Mon, Oct 19  -  Today", false},
        {"UTC", "2026-10-19T12:00:00Z", false, "UTC", "UTC+0", "12:00", "PM", "Mon, Oct 19  -  Today", true},
    };
    for (const auto& c : cases) {
        const auto face = WorldClockCards::FaceFor(S(c.id), Utc(c.at), c.hour24);
        // The texts are compared only for a valid face; a failure here ends the whole test, so
        // later rows are not reached.
        ASSERT_TRUE(face.valid) << c.id;
        EXPECT_EQ(face.city, S(c.city)) << c.id;
        EXPECT_EQ(face.offset, S(c.offset)) << c.id;
        EXPECT_EQ(face.time, S(c.time)) << c.id;
        EXPECT_EQ(face.marker, S(c.marker)) << c.id;
        EXPECT_EQ(face.date, S(c.date)) << c.id;
        EXPECT_EQ(face.day, c.day) << c.id;
    }
    // An unknown zone is reported through the valid flag.
    EXPECT_FALSE(WorldClockCards::FaceFor(S("Mars/Olympus_Mons"), Utc("2026-10-19T14:05:00Z"), true).valid);
}
