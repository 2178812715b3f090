/*
 * Pins down the contract of the TimeZones functions: the fixed identifier list, the names shown
 * for a zone, lookup by identifier, offsets at an instant, and the text form of offsets and zone
 * lists. Most tests walk a table of inputs and expected results, streaming the input into the
 * failure message so the failing row can be told apart. Lookups go through ZoneFor, and the zone
 * it returns is what OffsetSeconds takes. UtcZone.h is included for its effect: it sets the
 * process to UTC, which the expected name of the local zone depends on.
 */
#include "tools/time/TimeZones.h"
#include "UtcZone.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// The trailing Z in the text makes Qt read it as UTC, so the result does not depend on the
// computer's zone.
double At(const char* isoUtc)
{
    return double(QDateTime::fromString(S(isoUtc), Qt::ISODate).toSecsSinceEpoch());
}
} // namespace

TEST(TimeZones, IdentifiersAreTheFixedListAndAFreshCopy)
{
    QStringList ids = TimeZones::Identifiers();
    // ASSERT, not EXPECT: first() and last() below need a list that is not empty.
    ASSERT_EQ(ids.size(), 63);
    EXPECT_EQ(ids.first(), S("UTC"));
    EXPECT_EQ(ids.last(), S("Pacific/Fiji"));
    EXPECT_TRUE(ids.contains(S("Europe/Kiev")));
    EXPECT_FALSE(ids.contains(S("local")));
    // Changes only this copy; the next call must still give 63 entries, without "local".
    ids.insert(0, S("local"));
    EXPECT_EQ(TimeZones::Identifiers().size(), 63);
    // Every zone of the list is known to this computer.
    for (const QString& id : TimeZones::Identifiers())
        EXPECT_TRUE(TimeZones::ZoneFor(id).has_value()) << id.toStdString();
}

TEST(TimeZones, Names)
{
    // The city is the part after the last slash and the region the part before the first, with
    // underscores turned into spaces. No lookup is involved, so a zone that does not exist still
    // gets a name. GMT has no slash and serves as both parts, while UTC stands alone in either
    // case.
    const struct { const char* id; const char* city; const char* display; } cases[] = {
        {"America/Los_Angeles", "Los Angeles", "Los Angeles (America)"},
        {"America/Argentina/Buenos_Aires", "Buenos Aires", "Buenos Aires (America)"},
        {"America/St_Johns", "St Johns", "St Johns (America)"},
        {"Pacific/Honolulu", "Honolulu", "Honolulu (Pacific)"},
        {"Mars/Olympus_Mons", "Olympus Mons", "Olympus Mons (Mars)"},
        {"utc", "UTC", "UTC"},
        {"UTC", "UTC", "UTC"},
        {"GMT", "GMT", "GMT (GMT)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeZones::CityName(S(c.id)), S(c.city)) << c.id;
        EXPECT_EQ(TimeZones::DisplayName(S(c.id)), S(c.display)) << c.id;
    }
    EXPECT_EQ(TimeZones::CityName(S("LOCAL")), S("This computer"));
    // This computer is in UTC here (UtcZone.h).
    EXPECT_EQ(TimeZones::DisplayName(S("local")), S("This computer (UTC)"));
}

TEST(TimeZones, ZoneFor)
{
    const auto local = TimeZones::ZoneFor(S("LOCAL"));
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->id(), QTimeZone::systemTimeZone().id());
    // Text shaped like a path or with stray separators must give no zone, not a near match.
    for (const char* unknown : {"Mars/Olympus_Mons", "", "../../etc/passwd", "/etc/localtime", "Europe/Paris;x",
                                "Europe//Paris", "Europe/./Paris"})
        EXPECT_FALSE(TimeZones::ZoneFor(S(unknown)).has_value()) << unknown;
    const auto paris = TimeZones::ZoneFor(S("Europe/Paris"));
    ASSERT_TRUE(paris.has_value());
    EXPECT_EQ(paris->id(), QByteArray("Europe/Paris"));
}

TEST(TimeZones, OffsetSeconds)
{
    const struct { const char* id; const char* when; qint64 offset; } cases[] = {
        {"Asia/Kolkata", "2026-01-15T00:00:00Z", 19800},       {"Asia/Kolkata", "2026-07-15T00:00:00Z", 19800},
        {"Asia/Kathmandu", "2026-01-15T00:00:00Z", 20700},     {"Asia/Kathmandu", "2026-12-31T23:59:59Z", 20700},
        {"America/St_Johns", "2026-01-15T12:00:00Z", -12600},  {"America/St_Johns", "2026-07-15T12:00:00Z", -9000},
        {"Europe/London", "2026-01-15T12:00:00Z", 0},          {"Europe/London", "2026-07-15T12:00:00Z", 3600},
        // Around Los Angeles' spring change at 10:00 UTC.
        {"America/Los_Angeles", "2026-03-08T09:59:59Z", -28800}, {"America/Los_Angeles", "2026-03-08T10:00:00Z", -25200},
        {"Australia/Sydney", "2026-04-04T15:59:59Z", 39600},   {"Australia/Sydney", "2026-04-04T16:00:00Z", 36000},
        {"UTC", "2026-07-15T12:00:00Z", 0},
    };
    for (const auto& c : cases) {
        const auto zone = TimeZones::ZoneFor(S(c.id));
        ASSERT_TRUE(zone.has_value()) << c.id;
        EXPECT_EQ(TimeZones::OffsetSeconds(*zone, At(c.when)), c.offset) << c.id << " " << c.when;
    }
    // Can be dereferenced unchecked: the loop above has already asserted this zone.
    const auto la = TimeZones::ZoneFor(S("America/Los_Angeles"));
    EXPECT_EQ(TimeZones::OffsetSeconds(*la, 1.9), TimeZones::OffsetSeconds(*la, 1.0));
    // One second before the change the old offset is still in force, also with a fraction.
    EXPECT_EQ(TimeZones::OffsetSeconds(*la, At("2026-03-08T10:00:00Z") - 0.5), -28800);
}

TEST(TimeZones, OffsetText)
{
    // Seconds left over are dropped, and the sign comes from the whole value, not from the hours:
    // -1800 has zero hours but keeps its minus, and so does -59. 20700 is 5 * 3600 + 45 * 60,
    // hence 5:45.
    const struct { qint64 seconds; const char* text; } cases[] = {
        {0, "UTC+0"},       {3600, "UTC+1"},       {-18000, "UTC-5"},   {19800, "UTC+5:30"},
        {20700, "UTC+5:45"}, {-12600, "UTC-3:30"}, {300, "UTC+0:05"},   {46800, "UTC+13"},
        {-1800, "UTC-0:30"}, {-59, "UTC-0"},       {59, "UTC+0"},       {3659, "UTC+1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeZones::OffsetText(c.seconds), S(c.text)) << c.seconds;
}

TEST(TimeZones, ListText)
{
    // Reading drops empty entries and nothing else: spaces, unknown zones and entries differing
    // only in case stay as they are.
    const struct { const char* text; QStringList ids; } reads[] = {
        {"", {}},
        {";;Europe/Paris;", {S("Europe/Paris")}},
        {"Europe/Paris;europe/paris", {S("Europe/Paris"), S("europe/paris")}},
        {"local; Asia/Tokyo ;Mars/X", {S("local"), S(" Asia/Tokyo "), S("Mars/X")}},
    };
    for (const auto& r : reads)
        EXPECT_EQ(TimeZones::ReadList(S(r.text)), r.ids) << r.text;
    EXPECT_EQ(TimeZones::WriteList({}), QString());
    EXPECT_EQ(TimeZones::WriteList({S("local"), S("Asia/Tokyo"), S("Asia/Tokyo")}), S("local;Asia/Tokyo;Asia/Tokyo"));
}
