/*
 * Checks the English wording made from cron schedules, starting with the small joining helpers and
 * ending with whole sentences. P parses an expression, a phrase function turns the schedule into
 * text, and the result is compared with an exact string, so a change of wording or punctuation in
 * the describer has to be repeated in these tables. Time, day, month and year phrases are checked
 * apart first, and Describe then shows how they are joined. Failure messages carry the expression,
 * which identifies the table row.
 */
#include "tools/cron/CronDescriber.h"
#include "tools/cron/CronSchedule.h"

#include <gtest/gtest.h>

using namespace CronDescriber;

namespace {
CronSchedule P(const char* text, int dialect = CronSchedule::Auto)
{
    const CronSchedule s = CronSchedule::Parse(QString::fromLatin1(text), dialect);
    // This is a non-fatal check: a rejected text is reported together with the parser's own
    // message, and the schedule is still returned to the caller.
    EXPECT_TRUE(s.Valid || s.IsReboot) << text << ": " << s.ErrorMessage.toStdString();
    return s;
}
} // namespace

TEST(CronDescriber, WordingHelpers)
{
    EXPECT_EQ(AndList({}), QString());
    EXPECT_EQ(AndList({"a"}), QStringLiteral("a"));
    EXPECT_EQ(AndList({"09:00", "17:00"}), QStringLiteral("09:00 and 17:00"));
    EXPECT_EQ(AndList({"minute 5", "minute 10", "minute 20"}), QStringLiteral("minute 5, minute 10 and minute 20"));
    // A run needs at least three consecutive values to count as contiguous. That is why 1-2 in the
    // day field reads "on days 1 and 2 of the month" while 1-5 reads "on days 1 through 5".
    EXPECT_TRUE(Contiguous({5, 6, 7}));
    EXPECT_FALSE(Contiguous({5, 6}));
    EXPECT_FALSE(Contiguous({5, 7, 8}));
    EXPECT_FALSE(Contiguous({}));
    EXPECT_EQ(EveryN(2, QStringLiteral("hour")), QStringLiteral("every 2 hours"));
    EXPECT_EQ(OrdinalWord(3), QStringLiteral("third"));
    EXPECT_EQ(OrdinalWord(5), QStringLiteral("fifth"));
    // An ordinal outside the known range is not an error; 0 falls through to the same word as 5.
    EXPECT_EQ(OrdinalWord(0), QStringLiteral("fifth"));
    EXPECT_EQ(Pad2(0), QStringLiteral("00"));
    EXPECT_EQ(Pad2(9), QStringLiteral("09"));
    EXPECT_EQ(Pad2(10), QStringLiteral("10"));
}

TEST(CronDescriber, TimeOfDay)
{
    struct Case {
        const char* text;
        const char* phrase;
        // True when the time phrase needs no "every day" after it. Describe gives "At 06:30, every
        // day" for a false row, but plain "Every 5 minutes" for a true one.
        bool daily;
    } cases[] = {
        {"* * * * *", "every minute", true},
        {"*/5 * * * *", "every 5 minutes", true},
        {"0 * * * *", "every hour, on the hour", true},
        {"15 * * * *", "at minute 15 of every hour", true},
        {"5,35 * * * *", "every 30 minutes, starting at minute 5", true},
        {"0,20 * * * *", "at minutes 0 and 20 past every hour", true},
        {"0-14 * * * *", "every minute from 0 through 14 past every hour", true},
        {"* 9-17 * * *", "every minute from 09:00 through 17:59", true},
        {"* */2 * * *", "every minute every 2 hours", true},
        {"* 9,12,17 * * *", "every minute during 09:00-09:59, 12:00-12:59 and 17:00-17:59", true},
        {"* 9 * * *", "every minute from 09:00 through 09:59", true},
        {"* 9,10 * * *", "every minute from 09:00 through 10:59", true},
        {"* 9,17 * * *", "every minute every 8 hours, starting at 09:00", true},
        {"* 1-23/3 * * *", "every minute every 3 hours, starting at 01:00", true},
        {"30 6 * * *", "at 06:30", false},
        {"0 0,12 * * *", "at 00:00 and 12:00", false},
        {"0 9,10 * * *", "at 09:00 and 10:00", false},
        {"0 */6 * * *", "at 00:00, 06:00, 12:00 and 18:00", false},
        {"0 */2 * * *", "at minute 0, every 2 hours", false},
        {"0 1-23/2 * * *", "at minute 0, every 2 hours, starting at 01:00", false},
        {"0 9-17 * * 1-5", "at minute 0, every hour from 09:00 through 17:59", false},
        {"0 9 * * 1-5", "at 09:00", false},
        {"*/15 9-17 * * 1-5", "every 15 minutes, from 09:00 through 17:59", true},
        {"0,30 9 * * *", "every 30 minutes, from 09:00 through 09:59", true},
        {"5,6 9 * * *", "at minutes 5 and 6, from 09:00 through 09:59", true},
        {"30 15 10 * * ?", "at 10:15:30", false},
        {"0 15 10 ? * MON-FRI", "at 10:15", false},
        {"0 0 12 L * ?", "at 12:00", false},
        {"*/30 * * * * ?", "every 30 seconds", true},
        {"* * * * * ?", "every second", true},
        {"15 * * * * ?", "at second 15", true},
        {"30 */5 * * * ?", "at second 30, every 5 minutes", true},
        {"10-20 0 12 * * ?", "every second from 10 through 20, at 12:00", false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected value, so a TimePhrase that forgets to
        // write it fails the check below.
        bool daily = !c.daily;
        EXPECT_EQ(TimePhrase(P(c.text), daily), QString::fromLatin1(c.phrase)) << c.text;
        EXPECT_EQ(daily, c.daily) << c.text;
    }
}

TEST(CronDescriber, Days)
{
    // An empty phrase means the day fields restrict nothing, which also holds for spelled-out full
    // ranges such as 1-31 or 0-7. A step is recognised by whether it runs to the end of the month:
    // 1,17 has its next value at 33 and reads as every 16 days, while 1,16 would go on to 31 and
    // is therefore listed. Six-field rows use Quartz day numbers, where 1 is Sunday, so 2-6 means
    // Monday through Friday.
    struct Case {
        const char* text;
        const char* phrase;
    } cases[] = {
        {"0 0 * * *", ""},
        {"0 0 1-31 * *", ""},
        {"0 0 15 * *", "on day 15 of the month"},
        {"0 0 1,15 * *", "on days 1 and 15 of the month"},
        {"0 0 15,1 * *", "on days 1 and 15 of the month"},
        {"0 0 1,10,20 * *", "on days 1, 10 and 20 of the month"},
        {"0 0 1-2 * *", "on days 1 and 2 of the month"},
        {"0 0 1-5 * *", "on days 1 through 5"},
        {"0 0 */2 * *", "every 2 days of the month"},
        {"0 0 5/10 * *", "every 10 days of the month, starting on day 5"},
        {"0 0 5-31/10 * *", "every 10 days of the month, starting on day 5"},
        {"0 0 1-10/3 * *", "on days 1, 4, 7 and 10 of the month"},
        {"0 0 1,16 * *", "on days 1 and 16 of the month"},
        {"0 0 1,17 * *", "every 16 days of the month"},
        {"0 0 0 L * ?", "on the last day of the month"},
        {"0 0 0 LW * ?", "on the last weekday of the month"},
        {"0 0 0 L-3 * ?", "on the day 3 days before the end of the month"},
        {"0 0 0 L-1 * ?", "on the day 1 day before the end of the month"},
        {"0 0 0 15W * ?", "on the weekday nearest day 15"},
        {"0 0 0 1,L * ?", "on day 1 of the month and on the last day of the month"},
        {"0 0 0 L,1 * ?", "on day 1 of the month and on the last day of the month"},
        {"0 0 0 15W,L * ?", "on the last day of the month and on the weekday nearest day 15"},
        {"0 0 * * 0-7", ""},
        {"0 0 * * 1-5", "on weekdays (Monday through Friday)"},
        {"0 0 * * MON-FRI", "on weekdays (Monday through Friday)"},
        {"0 0 0 ? * 2-6", "on weekdays (Monday through Friday)"},
        {"0 0 * * 6,0", "on weekends (Saturday and Sunday)"},
        {"0 0 * * 6-7", "on weekends (Saturday and Sunday)"},
        {"0 0 0 ? * 1,7", "on weekends (Saturday and Sunday)"},
        {"0 0 * * 7", "on Sunday"},
        {"0 0 * * 1,3,5", "on Monday, Wednesday and Friday"},
        {"0 0 * * 2-4", "on Tuesday through Thursday"},
        {"0 0 * * 1-6", "on Monday through Saturday"},
        {"0 0 * * 5-7", "on Sunday, Friday and Saturday"},
        {"0 0 * * */2", "on Sunday, Tuesday, Thursday and Saturday"},
        {"0 0 0 ? * 6#3", "on the third Friday of the month"},
        {"0 0 0 ? * 2#1", "on the first Monday of the month"},
        {"0 0 0 ? * FRIL", "on the last Friday of the month"},
        {"0 0 0 ? * 5L", "on the last Thursday of the month"},
        {"0 0 0 ? * L", "on the last Saturday of the month"},
        {"0 0 0 ? * 2,6L", "on Monday and on the last Friday of the month"},
        {"0 0 0 ? * 6#3,6L", "on the last Friday of the month and on the third Friday of the month"},
        {"0 0 1,15 * 1", "on days 1 and 15 of the month, or on Monday (either one is enough)"},
        {"0 0 13 * 5", "on day 13 of the month, or on Friday (either one is enough)"},
        {"0 0 */2 * 1", "every 2 days of the month and on Monday"},
        {"0 0 1 * */2", "on day 1 of the month and on Sunday, Tuesday, Thursday and Saturday"},
        {"0 0 1-31 * 1", "on Monday"},
        {"0 0 1 * 0-6", "on day 1 of the month"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayPhrase(P(c.text)), QString::fromLatin1(c.phrase)) << c.text;
}

TEST(CronDescriber, MonthsAndYears)
{
    // Months follow the same step rule as the other fields: 2/3 gives 2, 5, 8 and 11, and the next
    // value, 14, is past December, so it reads as a step. The months 1,3,5 stop early, since 7
    // would still fit, and are named one by one.
    struct Case {
        const char* text;
        const char* month;
        const char* year;
    } cases[] = {
        {"0 0 0 1 * ?", "", ""},
        {"0 0 0 1 */3 ?", "every 3 months", ""},
        {"0 0 0 1 2/3 ?", "every 3 months, starting in February", ""},
        {"0 0 0 1 1,3,5 ?", "in January, March and May", ""},
        {"0 0 0 1 1-6 ? *", "from January through June", ""},
        {"0 0 0 1 1,2 ? 2025-2030", "in January and February", "from 2025 through 2030"},
        {"0 0 0 1 6 ? 2025,2027", "in June", "in 2025 and 2027"},
        {"0 0 0 1 6 ? 2024/4", "in June", ""},
        {"0 0 0 1 6 ? 2024,2028,2032", "in June", "in 2024, 2028 and 2032"},
    };
    for (const Case& c : cases) {
        const CronSchedule s = P(c.text);
        EXPECT_EQ(MonthPhrase(s), QString::fromLatin1(c.month)) << c.text;
        // The open-ended year step is left out of the exact comparison because it expands to every
        // fourth year up to 2096, which makes a long list. Only the beginning of its phrase is
        // checked, after the loop.
        if (QByteArray(c.text) != "0 0 0 1 6 ? 2024/4")
            EXPECT_EQ(YearPhrase(s), QString::fromLatin1(c.year)) << c.text;
    }
    EXPECT_TRUE(YearPhrase(P("0 0 0 1 6 ? 2024/4")).startsWith(QStringLiteral("in 2024, 2028, 2032")));
    EXPECT_EQ(MonthNames().size(), 12);
    EXPECT_EQ(MonthNames().first(), QStringLiteral("January"));
}

TEST(CronDescriber, Sentences)
{
    // Sentences are the phrases joined by commas in the order time, days, months, years, with a
    // capital first letter and without a final full stop. The @reboot text is a fixed sentence of
    // its own and is the exception to all of this.
    struct Case {
        const char* text;
        const char* sentence;
    } cases[] = {
        {"* * * * *", "Every minute"},
        {"*/5 * * * *", "Every 5 minutes"},
        {"0 * * * *", "Every hour, on the hour"},
        {"30 6 * * *", "At 06:30, every day"},
        {"0 0 * * *", "At 00:00, every day"},
        {"0 */2 * * *", "At minute 0, every 2 hours, every day"},
        {"0 9 * * 1-5", "At 09:00, on weekdays (Monday through Friday)"},
        {"*/15 9-17 * * 1-5", "Every 15 minutes, from 09:00 through 17:59, on weekdays (Monday through Friday)"},
        {"@daily", "At 00:00, every day"},
        {"@hourly", "Every hour, on the hour"},
        {"@reboot", "Runs once, each time the system starts up. (@reboot has no repeating schedule.)"},
        {"0 15 10 ? * MON-FRI", "At 10:15, on weekdays (Monday through Friday)"},
        {"0 0 12 L * ?", "At 12:00, on the last day of the month"},
        {"*/30 * * * * ?", "Every 30 seconds"},
        {"0 0 1 */3 *", "At 00:00, on day 1 of the month, every 3 months"},
        {"0 0 0 1 1 ? 2030", "At 00:00, on day 1 of the month, in January, in 2030"},
        {"* * * 6 *", "Every minute, in June"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P(c.text).Describe(), QString::fromLatin1(c.sentence)) << c.text;
    // A schedule that failed to parse describes itself as an empty string, so callers can show the
    // error message instead.
    EXPECT_EQ(CronSchedule::Parse(QStringLiteral("nope"), 0).Describe(), QString());
}

TEST(CronDescriber, RepeatedSpecialsAreCounted)
{
    // Repeated specials are kept by the parser, so forty copies of 15W would produce forty clauses
    // if the phrase were not capped.
    QStringList items;
    for (int i = 0; i < 40; ++i)
        items.append(QStringLiteral("15W"));
    const CronSchedule s = CronSchedule::Parse(QStringLiteral("0 0 12 ") + items.join(QLatin1Char(',')) + QStringLiteral(" * ?"), 0);
    // This has to be fatal, because Dom is an optional and is dereferenced right below.
    ASSERT_TRUE(s.Valid);
    const QString dom = DomPhrase(*s.Dom);
    // The two checks together fix the cap: 40 clauses less the 24 that are only counted leaves 16,
    // so a new kMaxSpecialClauses also changes the number in the ending.
    EXPECT_EQ(dom.count(QStringLiteral("nearest day 15")), kMaxSpecialClauses);
    EXPECT_TRUE(dom.endsWith(QStringLiteral(" and 24 more")));
}
