/*
 * Checks the search for upcoming runs, which takes a start in seconds since the epoch, a maximum
 * count and a time zone. One test compares it with a slow, simple walk over many zones and
 * expressions; the others use hand-picked dates for calendar rules, clock changes and the limits
 * of the search. Start times are built from wall-clock dates with At, and results are compared
 * either as instants or, through Walls, as local clock readings.
 */
#include "tools/cron/CronSchedule.h"

#include "tools/shared/datetime/DateTimeUtil.h"

#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace {

double At(const QTimeZone& zone, int y, int mo, int d, int h, int mi, int s)
{
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone).toMSecsSinceEpoch()) / 1000.0;
}

// Formats each run in its own zone. Both passes of a repeated hour look the same in this form, so
// tests that must tell them apart compare epoch seconds instead.
QStringList Walls(const QList<QDateTime>& runs)
{
    QStringList out;
    for (const QDateTime& r : runs)
        out.append(r.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return out;
}

CronSchedule P(const char* text)
{
    return CronSchedule::Parse(QString::fromLatin1(text), CronSchedule::Auto);
}

// Independent check for standard cron: walk the instants minute by minute and
// test each wall-clock minute directly; a wall-clock time no later than one
// already seen is the second pass of a repeated hour and is not listed again.
QList<qint64> BruteForce(const CronSchedule& s, double now, int count, const QTimeZone& zone)
{
    QList<qint64> runs;
    // The lowest possible value lets the first minute through, whatever its wall-clock time.
    qint64 lastWall = std::numeric_limits<qint64>::min();
    // Begins at the first whole minute strictly after now: 10:15:42 gives 10:16, and so does
    // 10:15:00 exactly, because a run at the present moment is not upcoming.
    qint64 t = (qint64(std::floor(now)) / 60 + 1) * 60;
    int offset = 0;
    // The cap ends the walk for expressions that fire rarely or not at all, so the result may hold
    // fewer runs than were asked for.
    for (int i = 0; i < 200000 && runs.size() < count; ++i, t += 60) {
        // The offset is looked up only now and then because the zone query is slow next to the
        // rest of the loop. The first pass needs its own lookup, since the walk may start between
        // two quarter hours.
        if (i == 0 || t % 900 == 0) // zones change offset on quarter hours at the finest
            offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, Qt::UTC));
        const qint64 wall = t + offset;
        // When New York falls back, the minute after 01:59 reads 01:00 again. The walk then skips
        // 60 minutes, until the clock shows a time later than any seen before.
        if (wall <= lastWall)
            continue;
        lastWall = wall;
        // Rounds down for times before 1970 too. Plain division would put a wall time of -1 on day
        // 0, while this gives day -1 and second 86399 of it.
        const qint64 days = wall >= 0 ? wall / 86400 : (wall - 86399) / 86400;
        const QDate d = QDate(1970, 1, 1).addDays(days);
        const qint64 secOfDay = wall - days * 86400;
        const int hour = int(secOfDay / 3600);
        const int minute = int(secOfDay % 3600 / 60);
        // Qt numbers Sunday as 7, and the remainder turns that into the 0 used by the day-of-week
        // field.
        const int wd = d.dayOfWeek() % 7;
        const bool dom = s.Dom->Values[size_t(d.day())];
        const bool dow = s.Dow->Values[size_t(wd)];
        // With a star in either day field both must match; otherwise one is enough. For 0 0 13 * 5
        // neither has a star, so it fires on the 13th and also on every Friday.
        const bool day = (s.Dom->Star || s.Dow->Star) ? (dom && dow) : (dom || dow);
        if (s.Minute->Values[size_t(minute)] && s.Hour->Values[size_t(hour)] && s.Mon->Values[size_t(d.month())] && day)
            runs.append(t);
    }
    return runs;
}

} // namespace

TEST(CronSearch, AgreesWithAMinuteByMinuteWalkAcrossZonesAndClockChanges)
{
    const char* expressions[] = {"* * * * *", "*/15 9-17 * * 1-5", "0 */2 * * *", "30 2 * * *", "0,30 1 * * *",
                                 "0 0 13 * 5", "0 0 */2 * 5", "0 3 * * 7", "5 4 * * sun", "0 0 1 * *",
                                 "*/7 1-3 * * *", "59 23 31 12 *", "0 12 * * 1,3,5", "15 1 1-7 * 0"};
    // Lord Howe moves its clocks by only half an hour, and Kolkata has a half-hour offset without
    // clock changes, so code that assumes whole hours would fail here.
    const char* zones[] = {"UTC", "America/New_York", "Europe/London", "Australia/Lord_Howe", "Asia/Kolkata"};
    // Just before a spring-forward and a fall-back in the northern zones.
    const int starts[][3] = {{2025, 3, 8}, {2025, 10, 25}, {2025, 11, 1}, {2025, 12, 30}};
    for (const char* zoneId : zones) {
        const QTimeZone zone{QByteArray(zoneId)};
        for (const auto& st : starts) {
            // The odd minute and second make sure the start has to be rounded up to the next whole
            // minute.
            const double now = At(zone, st[0], st[1], st[2], 22, 47, 13);
            for (const char* e : expressions) {
                const CronSchedule s = P(e);
                ASSERT_TRUE(s.Valid) << e;
                const QList<QDateTime> runs = s.NextRunsFrom(now, 25, zone);
                QList<qint64> got;
                for (const QDateTime& r : runs)
                    got.append(r.toSecsSinceEpoch());
                // The walk covers about 140 days: compare what it saw.
                const QList<qint64> expected = BruteForce(s, now, 25, zone);
                // The search looks further ahead than the walk, so it may return more runs but
                // never fewer. From the March start the walk does not reach 31 December, so the
                // yearly expression is really compared only from the other three starts.
                ASSERT_GE(got.size(), expected.size()) << e;
                EXPECT_EQ(got.mid(0, expected.size()), expected) << e << " in " << zoneId << " from " << st[1] << "/" << st[2];
            }
        }
    }
}

TEST(CronSearch, ListsRunsAfterNow)
{
    const QTimeZone utc = QTimeZone::utc();
    // The weekday rows depend on the calendar: 1 February 2025 is a Saturday, so 1W moves forward
    // to the 3rd and stays in the month. For 31W, Sunday 31 August moves back to the 29th, and
    // September is skipped because it has no 31st.
    struct Case {
        const char* text;
        double now;
        QStringList first;
    } cases[] = {
        {"* * * * *", At(utc, 2025, 6, 15, 10, 15, 42), {"2025-06-15 10:16:00", "2025-06-15 10:17:00"}},
        {"* * * * * ?", At(utc, 2025, 6, 15, 10, 15, 42), {"2025-06-15 10:15:43", "2025-06-15 10:15:44"}},
        {"* * * * * ?", At(utc, 2025, 12, 31, 23, 59, 59), {"2026-01-01 00:00:00"}},
        {"0 0 29 2 *", At(utc, 2025, 6, 1, 0, 0, 0), {"2028-02-29 00:00:00", "2032-02-29 00:00:00", "2036-02-29 00:00:00"}},
        {"0 0 12 1W * ?", At(utc, 2025, 1, 15, 0, 0, 0), {"2025-02-03 12:00:00"}},
        {"0 0 12 31W * ?", At(utc, 2025, 8, 1, 0, 0, 0), {"2025-08-29 12:00:00", "2025-10-31 12:00:00"}},
        {"0 0 12 15W * ?", At(utc, 2025, 6, 1, 0, 0, 0), {"2025-06-16 12:00:00"}},
        {"0 0 12 15W * ?", At(utc, 2025, 3, 1, 0, 0, 0), {"2025-03-14 12:00:00"}},
        {"0 0 9 LW * ?", At(utc, 2025, 5, 20, 0, 0, 0), {"2025-05-30 09:00:00", "2025-06-30 09:00:00"}},
        {"0 0 12 L * ?", At(utc, 2024, 2, 2, 0, 0, 0), {"2024-02-29 12:00:00", "2024-03-31 12:00:00"}},
        {"0 0 12 L-2 * ?", At(utc, 2025, 1, 2, 0, 0, 0), {"2025-01-29 12:00:00", "2025-02-26 12:00:00"}},
        {"0 0 12 ? * 6L", At(utc, 2025, 5, 1, 0, 0, 0), {"2025-05-30 12:00:00"}},
        {"0 0 14 ? * 6#3", At(utc, 2025, 5, 1, 0, 0, 0), {"2025-05-16 14:00:00", "2025-06-20 14:00:00"}},
        {"0 0 0 1 1 ? 2037", At(utc, 2025, 5, 1, 0, 0, 0), {"2037-01-01 00:00:00"}},
    };
    for (const Case& c : cases) {
        const CronSchedule s = P(c.text);
        ASSERT_TRUE(s.Valid) << c.text;
        // The length of the expected list is also the number of runs asked for, so a row says
        // nothing about what follows its last entry.
        const QStringList got = Walls(s.NextRunsFrom(c.now, c.first.size(), utc));
        EXPECT_EQ(got, c.first) << c.text;
    }
    // The search looks ahead to the end of the twelfth year after the start. From 2025 a run in
    // 2037 is found and one in 2050 is not, and a date such as 30 February parses but gives an
    // empty list.
    const double now = At(utc, 2025, 5, 1, 0, 0, 0);
    EXPECT_EQ(P("0 0 0 1 1 ? 2037").NextRunsFrom(now, 25, utc).size(), 1);
    EXPECT_TRUE(P("0 0 0 1 1 ? 2050").NextRunsFrom(now, 25, utc).isEmpty());
    EXPECT_TRUE(P("0 0 30 2 *").NextRunsFrom(now, 25, utc).isEmpty());
    EXPECT_TRUE(P("0 0 31 4,6,9,11 *").NextRunsFrom(now, 5, utc).isEmpty());
    EXPECT_EQ(P("0 0 29 2 *").NextRunsFrom(now, 25, utc).size(), 3); // 2028, 2032, 2036 within 2037
    EXPECT_TRUE(P("@reboot").NextRunsFrom(now, 5, utc).isEmpty());
    EXPECT_TRUE(P("* * * * *").NextRunsFrom(now, 0, utc).isEmpty());
}

TEST(CronSearch, DropsSkippedTimesAndTakesTheEarlierOfRepeatedOnes)
{
    const QTimeZone ny{QByteArray("America/New_York")};
    // 02:30 does not exist on 2025-03-09 in New York.
    const QStringList spring = Walls(P("30 2 * * *").NextRunsFrom(At(ny, 2025, 3, 8, 12, 0, 0), 2, ny));
    // The run on the 9th is dropped and not moved to another hour, so the list begins with the
    // next day.
    EXPECT_EQ(spring, QStringList({"2025-03-10 02:30:00", "2025-03-11 02:30:00"}));
    // 01:30 happens twice on 2025-11-02: listed once, at the earlier instant.
    const QList<QDateTime> fall = P("30 1 * * *").NextRunsFrom(At(ny, 2025, 11, 1, 12, 0, 0), 2, ny);
    ASSERT_EQ(fall.size(), 2);
    EXPECT_EQ(fall[0].toSecsSinceEpoch(), 1762061400); // 01:30 EDT
    // Four hours behind UTC is daylight time, which proves that the first of the two passes was
    // chosen.
    EXPECT_EQ(fall[0].offsetFromUtc(), -4 * 3600);
    // Starting inside the repeated hour, on its second pass: runs already past
    // by the clock are not listed again, and the list stays ascending.
    const double secondPass = 1762063200 + 600; // 01:10 EST
    const QList<QDateTime> runs = P("*/20 * * * *").NextRunsFrom(secondPass, 4, ny);
    ASSERT_EQ(runs.size(), 4);
    // Exact times are not fixed here, only that the first run is after now and that each later one
    // is strictly greater, which also rules out duplicates.
    EXPECT_GT(double(runs[0].toSecsSinceEpoch()), secondPass);
    for (int i = 1; i < runs.size(); ++i)
        EXPECT_GT(runs[i].toSecsSinceEpoch(), runs[i - 1].toSecsSinceEpoch());
}

TEST(CronSearch, StopsWithinItsBudget)
{
    // Never fires, and would scan second by second without the cap.
    const CronSchedule s = P("* * * 31 2 ?");
    ASSERT_TRUE(s.Valid);
    // February never has a 31st, so the search has to give up by itself and return an empty list.
    EXPECT_TRUE(s.NextRunsFrom(At(QTimeZone::utc(), 2025, 1, 1, 0, 0, 0), 25, QTimeZone::utc()).isEmpty());
    // The repeated items all name the same day, so there is one run a month. Getting all 25 shows
    // that duplicates neither add runs nor use up the budget before the list is full.
    const CronSchedule many = P("0 0 12 15W,15W,15W,15W,15W,15W,15W,15W,15W,15W,15W,15W,15W,15W,15W,15W,15W,15W * ?");
    EXPECT_EQ(many.NextRunsFrom(At(QTimeZone::utc(), 2025, 1, 1, 0, 0, 0), 25, QTimeZone::utc()).size(), 25);
}
