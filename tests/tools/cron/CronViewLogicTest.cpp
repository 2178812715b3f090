/*
 * Checks the logic behind the cron view without any widgets: field meanings, countdowns, example
 * and zone tables, and the recognition of cron text. Recalculate brings these together, turning
 * the typed text and the chosen dialect, run count and zone into one Result with explanation,
 * field rows, run rows, status and text to copy. The current time is passed in as a number, which
 * lets the tests expect exact countdowns.
 */
#include "tools/cron/CronViewLogic.h"

#include "tools/cron/CronSchedule.h"
#include "common/Format.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace CronViewLogic;

namespace {
CronSchedule P(const char* text)
{
    return CronSchedule::Parse(QString::fromLatin1(text), CronSchedule::Auto);
}
// Handed to Recalculate in place of the real clock, so expected dates and waiting times stay the
// same whenever the tests run.
const double kNow = 1749982542; // Sunday 2025-06-15 10:15:42 UTC
} // namespace

TEST(CronViewLogic, FieldMeanings)
{
    struct Case {
        const char* text;
        int row; // 0 second .. 6 year
        // Selects how values are written: 4 gives month names, 5 gives day names, and 0 leaves
        // plain numbers.
        int kind;
        const char* meaning;
    } cases[] = {
        {"*/2 * * * *", 1, 0, "0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, ..."},
        {"*/2 * * * *", 2, 0, "every value (0 to 23)"},
        {"0 9 * 1,7 1-5", 4, 4, "Jan, Jul"},
        {"0 9 * 1,7 1-5", 4, 4, "Jan, Jul"},
        {"0 9 * 1,7 1-5", 5, 5, "Mon, Tue, Wed, Thu, Fri"},
        {"0 0 12 ? * 6#3", 3, 0, "no specific value"},
        {"0 0 12 ? * 6#3", 5, 5, "#3 Fri"},
        {"0 0 12 L-3 * ?", 3, 0, "3 before the last day"},
        {"0 0 12 LW * ?", 3, 0, "last weekday"},
        {"0 0 12 1W * ?", 3, 0, "weekday nearest the 1th"},
        {"0 0 12 1,15,L * ?", 3, 0, "1, 15;  last day"},
        {"0 0 12 ? * 2,6L", 5, 5, "Mon;  last Fri"},
        {"0 0 12 * * ? *", 6, 0, "every value (1970 to 2099)"},
        {"0 0 12 * 1-12 ?", 4, 4, "every value (1 to 12)"},
    };
    // At most 16 values are listed before the dots, so the even minutes stop at 30. Plain values
    // come first, and specials follow after a semicolon and two spaces. A full field reads as
    // every value even when it was typed as a range such as 1-12.
    for (const Case& c : cases) {
        const CronSchedule s = P(c.text);
        ASSERT_TRUE(s.Valid) << c.text;
        const std::optional<CronField>* fields[] = {&s.Second, &s.Minute, &s.Hour, &s.Dom, &s.Mon, &s.Dow, &s.Year};
        // The first star follows the pointer to the optional and the second takes the field out of
        // it. A row must therefore name a field that its expression really has.
        EXPECT_EQ(FieldMeaning(**fields[c.row], c.kind), QString::fromLatin1(c.meaning)) << c.text;
    }
}

TEST(CronViewLogic, TimeLeft)
{
    // Seconds are rounded first and then cut down to whole units: 59.6 becomes 60 and reads as 1
    // minute, while 119 is still 1 minute. At most two units are shown, and from 60 days on the
    // hours are dropped, so 59 days 23 h is the last value with both. Zero and negative waits read
    // as now.
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0.4, "now"}, {-30, "now"}, {1, "in 1 second"}, {59.4, "in 59 seconds"}, {59.6, "in 1 minute"},
        {119, "in 1 minute"}, {3599, "in 59 minutes"}, {3600, "in 1 h"}, {3660, "in 1 h 1 min"},
        {86399, "in 23 h 59 min"}, {86400, "in 1 day"}, {90000, "in 1 day 1 h"}, {5180400, "in 59 days 23 h"},
        {5184000, "in 60 days"}, {126230400, "in 1,461 days"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromNow(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(CronViewLogic, FormatsRunTimes)
{
    const QDateTime t = QDateTime(QDate(2026, 1, 5), QTime(9, 30, 5), QTimeZone::utc());
    // The second argument only adds the seconds. Quartz runs are shown with them and standard cron
    // runs without.
    EXPECT_EQ(FormatWhen(t, false), QStringLiteral("Mon Jan 5, 2026   09:30"));
    EXPECT_EQ(FormatWhen(t, true), QStringLiteral("Mon Jan 5, 2026   09:30:05"));
    EXPECT_EQ(Pad2(7), QStringLiteral("07"));
    EXPECT_EQ(Pad2(42), QStringLiteral("42"));
}

TEST(CronViewLogic, TablesAndZones)
{
    const QStringList examples = Examples();
    // The checks below pick examples by position, so inserting or reordering rows means updating
    // these indexes as well as the count.
    ASSERT_EQ(examples.size(), 17);
    EXPECT_EQ(ExampleLabel(examples[9]), QStringLiteral("Every quarter"));
    EXPECT_EQ(ExampleExpression(examples[9]), QStringLiteral("0 0 1 */3 *"));
    EXPECT_EQ(ExampleExpression(examples[15]), QStringLiteral("0 0 14 ? * 6#3"));
    for (const QString& row : examples)
        EXPECT_TRUE(CronSchedule::Parse(ExampleExpression(row), 0).Valid) << row.toStdString();
    const QStringList zones = ZoneRows();
    ASSERT_EQ(zones.size(), 15);
    // Starts at 2 because the first two rows, local time and UTC, are chosen by their index; the
    // rows after them must be zone names that Qt can resolve.
    for (int i = 2; i < zones.size(); ++i)
        EXPECT_TRUE(QTimeZone(zones[i].toUtf8()).isValid()) << zones[i].toStdString();
    EXPECT_EQ(ZoneFor(1, QStringLiteral("UTC")).offsetFromUtc(QDateTime::currentDateTimeUtc()), 0);
    EXPECT_EQ(ZoneFor(8, QStringLiteral("Europe/Paris")).id(), QByteArray("Europe/Paris"));
    // An unknown zone name falls back to the system zone without an error, and so does an index of
    // -1, meaning no selection.
    EXPECT_EQ(ZoneFor(5, QStringLiteral("Mars/Olympus")), QTimeZone::systemTimeZone());
    EXPECT_EQ(ZoneFor(-1, QString()), QTimeZone::systemTimeZone());
    EXPECT_EQ(RunCount(0), 5);
    EXPECT_EQ(RunCount(1), 10);
    EXPECT_EQ(RunCount(2), 25);
    // Returns the first line that is not blank, without its outer spaces. A lone carriage return
    // ends a line too.
    EXPECT_EQ(FirstLine(QStringLiteral("\n\n  */5 * * * *  \n0 0 * * *")), QStringLiteral("*/5 * * * *"));
    EXPECT_EQ(FirstLine(QStringLiteral("a\rb")), QStringLiteral("a"));
    EXPECT_EQ(FirstLine(QStringLiteral(" \n \n")), QString());
}

TEST(CronViewLogic, RecalculateOutcomes)
{
    // Blank input is a hint and not an error, so the error flag stays off while there is still
    // nothing to copy.
    const Result blank = Recalculate(QStringLiteral("   "), 0, 1, 0, QStringLiteral("Local time"), kNow);
    EXPECT_EQ(blank.explain, QStringLiteral("Type a cron expression, or choose one from Examples."));
    EXPECT_FALSE(blank.explainIsError);
    EXPECT_FALSE(blank.copyEnabled);
    EXPECT_TRUE(blank.fieldRows.isEmpty() && blank.runRows.isEmpty() && blank.status.isEmpty() && blank.copyText.isEmpty());

    const Result bad = Recalculate(QStringLiteral("30-10 * * * *"), 0, 1, 0, QString(), kNow);
    EXPECT_EQ(bad.explain, QStringLiteral("Minute: the range 30-10 goes backwards."));
    EXPECT_TRUE(bad.explainIsError);
    EXPECT_FALSE(bad.copyEnabled);
    EXPECT_TRUE(bad.status.isEmpty() && bad.copyText.isEmpty());

    const Result reboot = Recalculate(QStringLiteral("@reboot"), 0, 1, 0, QString(), kNow);
    EXPECT_EQ(reboot.copyText, QStringLiteral("Runs once, each time the system starts up. (@reboot has no repeating schedule.)"));
    EXPECT_TRUE(reboot.copyEnabled);
    EXPECT_TRUE(reboot.fieldRows.isEmpty() && reboot.runRows.isEmpty() && reboot.status.isEmpty());

    // A schedule without runs is still valid: its explanation and fields are shown and can be
    // copied, and only the status line reports the problem.
    const Result never = Recalculate(QStringLiteral("0 0 30 2 *"), 0, 2, 1, QStringLiteral("UTC"), kNow);
    // Standard cron shows five rows, leaving out the second that was filled in as 0. The Quartz
    // case below has six, because no year was typed.
    EXPECT_EQ(never.fieldRows.size(), 5);
    EXPECT_TRUE(never.runRows.isEmpty());
    EXPECT_TRUE(never.copyEnabled);
    EXPECT_EQ(never.status, QStringLiteral("This schedule never fires in the next 12 years."));
    EXPECT_TRUE(never.statusIsError);
    EXPECT_EQ(never.copyText, never.explain + QLatin1Char('\n'));

    const Result weekdays = Recalculate(QStringLiteral("*/15 9-17 * * 1-5"), 0, 0, 1, QStringLiteral("UTC"), kNow);
    EXPECT_EQ(weekdays.runRows.size(), 5);
    // From Sunday 10:15:42 to Monday 09:00 is 22 hours, 44 minutes and 18 seconds, and the seconds
    // are cut off.
    EXPECT_EQ(weekdays.runRows[0], QStringList({"1", "Mon Jun 16, 2025   09:00", "in 22 h 44 min"}));
    EXPECT_EQ(weekdays.status, QStringLiteral("Times are in UTC (UTC), standard cron."));
    EXPECT_FALSE(weekdays.statusIsError);
    EXPECT_TRUE(weekdays.copyText.startsWith(
        weekdays.explain + QStringLiteral("\n\nMon Jun 16, 2025   09:00   (in 22 h 44 min)\nMon Jun 16, 2025   09:15   (in 22 h 59 min)\n")));

    const Result quartz = Recalculate(QStringLiteral("0 0 12 ? * 6#3"), 0, 1, 8, QStringLiteral("Europe/Paris"), kNow);
    ASSERT_EQ(quartz.fieldRows.size(), 6);
    EXPECT_EQ(quartz.fieldRows[0][0], QStringLiteral("Second"));
    EXPECT_EQ(quartz.fieldRows[5], QStringList({"Day of week", "6#3", "#3 Fri"}));
    ASSERT_EQ(quartz.runRows.size(), 10);
    EXPECT_EQ(quartz.runRows[0][1], QStringLiteral("Fri Jun 20, 2025   12:00:00"));
    // The abbreviation depends on the season; the runs begin in June, so Paris shows its summer
    // time.
    EXPECT_EQ(quartz.status, QStringLiteral("Times are in Europe/Paris (CEST), Quartz dialect."));

    const Result local = Recalculate(QStringLiteral("0 0 1 1 *"), 0, 2, 0, QStringLiteral("Local time"), kNow);
    // Only the beginning can be compared, because the rest depends on the zone of the computer
    // running the test.
    EXPECT_TRUE(local.status.startsWith(QStringLiteral("Times are in your local time")));
    // Index 2 asks for 25 runs, but a yearly schedule has only 12 before the search ends.
    EXPECT_EQ(local.runRows.size(), 12); // 2026 .. 2037
    // 2030-01-01 00:00 in this computer's zone (1,660 days in UTC).
    const qint64 toLocal2030 = QDateTime(QDate(2030, 1, 1), QTime(0, 0)).toSecsSinceEpoch() - qint64(kNow);
    // Row 4 is the fifth run, 2030. The wait is far beyond 60 days, so it is given in whole days
    // with grouped digits, and it is computed here because it can differ by a day between zones.
    EXPECT_EQ(local.runRows[4][2], QStringLiteral("in ") + Gearloft::FormatCount(toLocal2030 / 86400) + QStringLiteral(" days"));
}

TEST(CronViewLogic, DetectsCronText)
{
    // Builds an expression of exactly 80 characters: 3 for the step, 69 spaces and 8 for the tail.
    // That is the longest text that still scores.
    QString padded = QStringLiteral("*/5");
    padded += QString(80 - 3 - 8, QLatin1Char(' ')) + QStringLiteral(" * * * *");
    // The limit applies to the trimmed text, so one trailing blank does no harm, while an extra
    // space inside makes 81 characters and scores 0. That insert changes padded itself, but the
    // rows before it already hold their copies, since a braced list is evaluated from left to
    // right.
    struct Case {
        QString text;
        qint64 score;
    } cases[] = {
        {"", 0}, {" \t\n ", 0}, {"*/5 * * * *\n", 75}, {"0 0 * * *\n30 6 * * *", 0}, {padded, 75}, {padded + " ", 75},
        {" " + padded.insert(4, ' '), 0}, {"@daily", 75}, {"@MIDNIGHT", 75}, {"@reboot", 75}, {"@sometimes", 0},
        {"0 15 10 ? * MON-FRI", 75}, {"0 15 10 1 6 ?", 25}, {"30 6 1 1 1", 25}, {"hello world", 0}, {"a b c", 0},
        {"0 0 1-5/2 1 1", 75},
    };
    // A star, step, range or known shortcut earns 75. Plain numbers, even with a question mark at
    // the end, get only 25, and two expressions on separate lines get nothing.
    for (const Case& c : cases)
        EXPECT_EQ(DetectScore(c.text), c.score) << c.text.toStdString();
}
