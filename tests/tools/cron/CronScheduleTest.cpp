/*
 * Checks the cron parser, from the value table of a single field up to whole expressions, error
 * messages and the calendar arithmetic used for runs. Tests parse a text and then read the
 * optional fields of the schedule, whose values are already normalised, for example Sunday is 0
 * whichever dialect was typed. The dialect argument decides how many fields are accepted: 0 goes
 * by the field count, 1 insists on standard cron and 2 on Quartz. Error texts are compared word
 * for word, so they are part of what is fixed here.
 */
#include "tools/cron/CronSchedule.h"

#include <gtest/gtest.h>

namespace {

// Gives the bare numbers in the tables the list type they are compared as.
QList<qint64> L(std::initializer_list<qint64> v)
{
    return QList<qint64>(v);
}

// Makes no validity check of its own, because the error table feeds it texts that must be
// rejected. Tests that go on to read fields have to check Valid themselves.
CronSchedule P(const char* text, int dialect = CronSchedule::Auto)
{
    return CronSchedule::Parse(QString::fromUtf8(text), dialect);
}

} // namespace

TEST(CronField, RecognisesOpenEndedSteps)
{
    // Steps is true only for an even series that runs on until the next value would leave the
    // field. In 0 to 59, the values 0, 15, 30 fail because 45 is missing, while 0, 30 pass because
    // 60 is out of range. A single value has no gap to measure, and 0, 10, 30 is uneven.
    struct Case {
        qint64 min, max;
        QList<qint64> values;
        bool steps;
        qint64 start, step;
    } cases[] = {
        {0, 59, L({0, 15, 30, 45}), true, 0, 15},
        {0, 59, L({0, 15, 30}), false, 0, 0},
        {0, 59, L({0, 30}), true, 0, 30},
        {0, 59, L({5, 20, 35, 50}), true, 5, 15},
        {0, 59, L({7}), false, 0, 0},
        {0, 59, L({0, 10, 30}), false, 0, 0},
        {1, 12, L({1, 4, 7, 10}), true, 1, 3},
        {0, 6, L({1, 3, 5}), true, 1, 2},
    };
    for (const Case& c : cases) {
        CronField f(QStringLiteral("F"), c.min, c.max);
        // Values is indexed by the value itself and not by its distance from the minimum, so month
        // 1 sits in slot 1 and slot 0 stays unused.
        for (const qint64 v : c.values)
            f.Values[size_t(v)] = true;
        qint64 start = -1, step = -1;
        EXPECT_EQ(f.Steps(start, step), c.steps) << c.values.size();
        // Start and step are compared only when a series was found; the zeros in the other rows
        // are fillers.
        if (c.steps) {
            EXPECT_EQ(start, c.start);
            EXPECT_EQ(step, c.step);
        }
    }
    // A new field matches nothing until it is filled. LastOffset starts at -1, which stands for no
    // L-n item.
    CronField all(QStringLiteral("Minute"), 0, 59);
    EXPECT_EQ(all.Values.size(), 60u);
    EXPECT_EQ(all.Count(), 0);
    EXPECT_FALSE(all.IsAll());
    EXPECT_EQ(all.LastOffset, -1);
    // The forwarding reference binds both to plain elements and to the temporary proxies that a
    // std::vector<bool> hands out, which an ordinary auto& would refuse.
    for (auto&& v : all.Values)
        v = true;
    qint64 s = 0, st = 0;
    EXPECT_FALSE(all.Steps(s, st));
    EXPECT_TRUE(all.IsAll());
    // The table must reach index 2099, hence 2100 slots even though the first valid year is 1970.
    EXPECT_EQ(CronField(QStringLiteral("Year"), 1970, 2099).Values.size(), 2100u);
}

TEST(CronSchedule, ParsesFieldsAndShortcuts)
{
    struct Case {
        const char* text;
        int dialect;
        int field; // 0 second .. 6 year
        QList<qint64> values;
    } cases[] = {
        {"*/15 * * * *", 0, 1, L({0, 15, 30, 45})},
        {"5/15 * * * *", 0, 1, L({5, 20, 35, 50})},
        {"10-30/10 * * * *", 0, 1, L({10, 20, 30})},
        {"5-5 * * * *", 0, 1, L({5})},
        {"*/99999 * * * *", 0, 1, L({0})},
        {"007 * * * *", 0, 1, L({7})},
        {"1,2,1 * * * *", 0, 1, L({1, 2})},
        {"0 0 * JAN/3 *", 0, 4, L({1, 4, 7, 10})},
        {"0 0 * jan-mar *", 0, 4, L({1, 2, 3})},
        {"0 0 * * 7", 0, 5, L({0})},
        {"0 0 * * 5-7", 0, 5, L({0, 5, 6})},
        {"0 0 * * MON-7", 0, 5, L({0, 1, 2, 3, 4, 5, 6})},
        {"0 0 * * */2", 0, 5, L({0, 2, 4, 6})},
        {"0 0 * * 1/2", 0, 5, L({0, 1, 3, 5})},
        {"0 0 * * Mon-Fri", 0, 5, L({1, 2, 3, 4, 5})},
        {"0 0 0 ? * 1", 0, 5, L({0})},
        {"0 0 0 ? * 7", 0, 5, L({6})},
        {"0 0 0 ? * MON-FRI", 0, 5, L({1, 2, 3, 4, 5})},
        {"0 0 0 ? * 1/2", 0, 5, L({0, 2, 4, 6})},
        {"0 0 0 ? * *", 0, 5, L({0, 1, 2, 3, 4, 5, 6})},
        {"0 0 0 1 1 ? 2025-2027", 0, 6, L({2025, 2026, 2027})},
        {"*/20 0 0 1 1 ?", 0, 0, L({0, 20, 40})},
        {"@DAILY", 0, 2, L({0})},
        {"\t*/5\t9-17  *   *  1-5 ", 0, 2, L({9, 10, 11, 12, 13, 14, 15, 16, 17})},
    };
    for (const Case& c : cases) {
        const CronSchedule s = P(c.text, c.dialect);
        ASSERT_TRUE(s.Valid) << c.text << ": " << s.ErrorMessage.toStdString();
        // The order of these pointers has to match the field numbers used in the table.
        const std::optional<CronField>* fields[] = {&s.Second, &s.Minute, &s.Hour, &s.Dom, &s.Mon, &s.Dow, &s.Year};
        ASSERT_TRUE(fields[c.field]->has_value()) << c.text;
        // List comes back ascending and without duplicates, whatever was typed: 1,2,1 gives 1, 2.
        EXPECT_EQ((*fields[c.field])->List(), c.values) << c.text;
    }
    // A shortcut is expanded into ordinary fields, while Shortcut keeps the spelling and case that
    // were typed. As with five-field cron, Second is filled in as 0 and Year stays unset.
    const CronSchedule daily = P("@DAILY");
    EXPECT_EQ(daily.Shortcut, QStringLiteral("@DAILY"));
    EXPECT_FALSE(daily.Quartz);
    EXPECT_EQ(daily.Second->List(), L({0}));
    EXPECT_EQ(daily.Second->Text, QStringLiteral("0"));
    EXPECT_FALSE(daily.Year.has_value());
    EXPECT_EQ(P("@annually").Dom->List(), P("@yearly").Dom->List());
    // Fields may be separated by runs of mixed tabs and spaces, and none of that ends up in the
    // stored field text.
    EXPECT_EQ(P("*/5\t9-17  * *   1-5").Minute->Text, QStringLiteral("*/5"));

    // Unlike @daily, which the Quartz dialect rejects, @reboot is accepted under all three
    // dialects. It is valid but has no fields, so code that handles a valid schedule must look at
    // IsReboot before it dereferences Minute or the others.
    for (int dialect = 0; dialect < 3; ++dialect) {
        const CronSchedule reboot = P(" @Reboot ", dialect);
        EXPECT_TRUE(reboot.Valid && reboot.IsReboot);
        EXPECT_FALSE(reboot.Quartz);
        EXPECT_TRUE(reboot.Shortcut.isEmpty());
        EXPECT_FALSE(reboot.Minute.has_value());
    }
}

TEST(CronSchedule, RecordsQuartzSpecials)
{
    const CronSchedule dom = P("0 0 12 L,LW,L-2,L-5,15W,15W,1W * ?");
    ASSERT_TRUE(dom.Valid) << dom.ErrorMessage.toStdString();
    EXPECT_TRUE(dom.Dom->LastDay);
    EXPECT_TRUE(dom.Dom->LastWeekday);
    // There is room for one offset only: from L-2 and L-5 in this list, 5 is what remains.
    EXPECT_EQ(dom.Dom->LastOffset, 5);
    // Nearest-weekday items keep their typed order and their duplicates, unlike plain values.
    EXPECT_EQ(dom.Dom->NearestWeekdays, L({15, 15, 1}));
    EXPECT_FALSE(dom.Dom->IsAll());

    const CronSchedule dow = P("0 0 12 ? * 6#3,SUN#1,7#5,L,6L,fril,7L");
    ASSERT_TRUE(dow.Valid) << dow.ErrorMessage.toStdString();
    // Each item is packed as weekday times 10 plus occurrence, with Sunday as 0. 6#3 is Friday, 5,
    // so 53; SUN#1 is 0 and 1, so 1; 7#5 is Saturday, 6, so 65.
    EXPECT_EQ(dow.Dow->NthDays, L({53, 1, 65}));
    // A lone L in the day-of-week field means Saturday, 6. The other items are a day with an L
    // behind it, and 6L and fril both come out as Friday, 5.
    EXPECT_EQ(dow.Dow->LastDays, L({6, 5, 5, 6}));
    // A question mark sets Any but also fills in the whole field, so code that only tests the
    // values treats it like a star.
    EXPECT_TRUE(dow.Dom->Any);
    EXPECT_EQ(dow.Dom->Count(), 31);
    EXPECT_TRUE(dow.Dom->IsAll());
}

TEST(CronSchedule, ReportsTheFirstProblem)
{
    // Which message wins depends on the order of the checks. Fields are read from left to right,
    // so x in the minute hides 99 in the hour. Within an item the step comes first: 5-1/x
    // complains about the step and not about the backwards range. The Quartz rule about question
    // marks comes last, so a bad minute is reported even when both day fields are stars. Numbers
    // may have at most five digits, which is why 000007 is refused although 007 is accepted
    // elsewhere.
    struct Case {
        const char* text;
        int dialect;
        const char* message;
    } cases[] = {
        {"", 0, "Type a cron expression, for example */15 9-17 * * 1-5"},
        {" \t\n ", 0, "Type a cron expression, for example */15 9-17 * * 1-5"},
        {"@daily now", 0, "Unknown shortcut @daily now. Try @yearly, @monthly, @weekly, @daily, @hourly or @reboot."},
        {"@daily", 2, "Quartz expressions have 6 or 7 fields (second minute hour day-of-month month day-of-week [year]) but this has 5."},
        {"* * * *", 0, "Standard cron has 5 fields (minute hour day-of-month month day-of-week) but this has 4."},
        {"* * * * * * * *", 0, "Quartz expressions have 6 or 7 fields (second minute hour day-of-month month day-of-week [year]) but this has 8."},
        {"0 * * * * ?", 1, "Standard cron has 5 fields (minute hour day-of-month month day-of-week) but this has 6."},
        {"1,,2 * * * *", 0, "Minute: there is an empty item in the list (a stray comma)."},
        {"1, * * * *", 0, "Minute: there is an empty item in the list (a stray comma)."},
        {",1 * * * *", 0, "Minute: there is an empty item in the list (a stray comma)."},
        {"x 99 * * *", 0, "Minute: \"X\" is not a number."},
        {"5-x * * * *", 0, "Minute: \"X\" is not a number."},
        {"*/0 * * * *", 0, "Minute: the step after / must be a whole number of 1 or more (got */0)."},
        {"*/100000 * * * *", 0, "Minute: the step after / must be a whole number of 1 or more (got */100000)."},
        {"5-1/x * * * *", 0, "Minute: the step after / must be a whole number of 1 or more (got 5-1/x)."},
        {"x/0 * * * *", 0, "Minute: the step after / must be a whole number of 1 or more (got x/0)."},
        {"1-2-3 * * * *", 0, "Minute: 1-2-3 isn't a valid range."},
        {"30-10 * * * *", 0, "Minute: the range 30-10 goes backwards."},
        {"75 * * * *", 0, "Minute must be from 0 to 59 (got 75)."},
        {"000007 * * * *", 0, "Minute: \"000007\" is not a number."},
        {"-5 * * * *", 0, "Minute: \"-5\" is not a number."},
        {"** * * * *", 0, "Minute: \"**\" is not a number."},
        {"5- * * * *", 0, "Minute: \"\" is not a number."},
        {"/5 * * * *", 0, "Minute: \"\" is not a number."},
        {"0 0 * * 8", 0, "Day of week must be from 0 to 7 (got 8)."},
        {"0 0 * * SAT-SUN", 0, "Day of week: the range SAT-SUN goes backwards."},
        {"0 0 * JANUARY *", 0, "Month: \"JANUARY\" is not a number or a three-letter name."},
        {"0 0 * 13 *", 0, "Month must be from 1 to 12 (got 13)."},
        {"0 0 * MAR-JAN *", 0, "Month: the range MAR-JAN goes backwards."},
        {"0 0 ? * *", 0, "Day of month: ? is only used in the day fields of Quartz expressions."},
        {"0 ? 0 ? * 1", 0, "Minute: ? is only used in the day fields of Quartz expressions."},
        {"0 0 L * *", 0, "Day of month: \"L\" is not a number."},
        {"0 0 0 ? * 0", 0, "Day of week must be from 1 to 7 (got 0)."},
        {"0 0 0 1 1 ? 1969", 0, "Year must be from 1970 to 2099 (got 1969)."},
        {"0 0 0 l-0 * ?", 0, "Day of month: L-n needs a number from 1 to 30 (got l-0)."},
        {"0 0 0 L-31 * ?", 0, "Day of month: L-n needs a number from 1 to 30 (got L-31)."},
        {"0 0 0 L- * ?", 0, "Day of month: L-n needs a number from 1 to 30 (got L-)."},
        {"0 0 0 L-3W * ?", 0, "Day of month: L-n needs a number from 1 to 30 (got L-3W)."},
        {"0 0 0 0W * ?", 0, "Day of month: nW needs a day from 1 to 31 (got 0W)."},
        {"0 0 0 32W * ?", 0, "Day of month: nW needs a day from 1 to 31 (got 32W)."},
        {"0 0 0 W * ?", 0, "Day of month: nW needs a day from 1 to 31 (got W)."},
        {"0 0 0 1-15W * ?", 0, "Day of month: nW needs a day from 1 to 31 (got 1-15W)."},
        {"0 0 0 ?/2 * ?", 0, "Day of month: \"?\" is not a number."},
        {"0 0 0 ? * ?/2", 0, "Day of week: \"?\" is not a number or a three-letter name."},
        {"0 0 0 ? * 6#0", 0, "Day of week: 6#0 should look like 6#3 (the third Friday) with a day and a number from 1 to 5."},
        {"0 0 0 ? * 8#1", 0, "Day of week: 8#1 should look like 6#3 (the third Friday) with a day and a number from 1 to 5."},
        {"0 0 0 ? * 6#3#1", 0, "Day of week: 6#3#1 should look like 6#3 (the third Friday) with a day and a number from 1 to 5."},
        {"0 0 0 ? * 6#", 0, "Day of week: 6# should look like 6#3 (the third Friday) with a day and a number from 1 to 5."},
        {"0 0 0 ? * #3", 0, "Day of week: \"#3\" is not a number or a three-letter name."},
        {"0 0 0 ? * 0L", 0, "Day of week: 0L should look like 6L (the last Friday of the month)."},
        {"0 0 0 ? * 15W", 0, "Day of week: \"15W\" is not a number or a three-letter name."},
        {"0 0 0 ? * L-2", 0, "Day of week: \"L\" is not a number or a three-letter name."},
        {"0 0 12 * * *", 0, "In Quartz, one of day of month and day of week must be ? (for example 0 0 12 * * ? or 0 0 12 ? * MON)."},
        {"0 0 12 ? * ?", 0, "Day of month and day of week can't both be ?. Use ? in one and a value or * in the other."},
        {"0 x 12 * * *", 0, "Minute: \"X\" is not a number."},
        {"1,2,x * * * *", 0, "Minute: \"X\" is not a number."},
    };
    for (const Case& c : cases) {
        const CronSchedule s = P(c.text, c.dialect);
        EXPECT_FALSE(s.Valid) << c.text;
        EXPECT_EQ(s.ErrorMessage, QString::fromUtf8(c.message)) << c.text;
    }
    // The shortcut is remembered even though the chosen dialect refuses it, but no fields are
    // filled in.
    const CronSchedule shortcut = P("@daily", 2);
    EXPECT_EQ(shortcut.Shortcut, QStringLiteral("@daily"));
    EXPECT_FALSE(shortcut.Minute.has_value());
    // A failed parse can leave some fields set: after the bad minute, day of week is present and
    // the year is not. The presence of a field therefore says nothing about validity.
    const CronSchedule field = P("0 x 12 * * * 2030");
    EXPECT_TRUE(field.Quartz);
    EXPECT_TRUE(field.Dow.has_value());
    EXPECT_FALSE(field.Year.has_value());
    // A huge item is quoted cut short, not whole.
    const CronSchedule huge = CronSchedule::Parse(QString(100000, QLatin1Char('x')) + QStringLiteral(" * * * *"), 0);
    EXPECT_LT(huge.ErrorMessage.size(), 100);
}

TEST(CronSchedule, NumbersAndCalendarHelpers)
{
    // ToNumber takes one to five digits and nothing else, so signs, fractions and exponents fail.
    // Leading zeros count towards the length: 00059 is 59.
    qint64 v = -1;
    EXPECT_TRUE(CronSchedule::ToNumber(QStringLiteral("0"), v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(CronSchedule::ToNumber(QStringLiteral("00059"), v));
    EXPECT_EQ(v, 59);
    EXPECT_TRUE(CronSchedule::ToNumber(QStringLiteral("99999"), v));
    EXPECT_EQ(v, 99999);
    for (const char* bad : {"", "123456", "-1", "+1", "1.5", "1e3"})
        EXPECT_FALSE(CronSchedule::ToNumber(QString::fromLatin1(bad), v)) << bad;
    // Century years are leap years only when they divide by 400, so 2000 and 2400 have 29 days in
    // February and 2100 has 28.
    EXPECT_EQ(CronSchedule::DaysInMonth(2000, 2), 29);
    EXPECT_EQ(CronSchedule::DaysInMonth(2400, 2), 29);
    EXPECT_EQ(CronSchedule::DaysInMonth(2100, 2), 28);
    // Weekdays run from 0 for Sunday to 6 for Saturday.
    EXPECT_EQ(CronSchedule::WeekdayOf(2025, 6, 15), 0);
    EXPECT_EQ(CronSchedule::WeekdayOf(2025, 2, 1), 6);
    EXPECT_EQ(CronSchedule::WeekdayOf(2000, 1, 1), 6);
    // The last day of May 2025 is a Saturday, so the answer is the 30th; the last day of August is
    // a Sunday, so it steps back two days to the 29th.
    EXPECT_EQ(CronSchedule::LastWeekdayOfMonth(2025, 5), 30);
    EXPECT_EQ(CronSchedule::LastWeekdayOfMonth(2025, 8), 29);
    // A Saturday normally moves back to Friday and a Sunday on to Monday, but the result never
    // leaves the month. Saturday the 1st therefore goes forward to Monday the 3rd, and Sunday the
    // 31st goes back to Friday the 29th.
    EXPECT_EQ(CronSchedule::NearestWeekday(2025, 2, 1), 3);
    EXPECT_EQ(CronSchedule::NearestWeekday(2025, 6, 15), 16);
    EXPECT_EQ(CronSchedule::NearestWeekday(2025, 3, 15), 14);
    EXPECT_EQ(CronSchedule::NearestWeekday(2025, 8, 31), 29);
    // Zero means that the month has no such day, so callers must test for it before using the
    // result as a date.
    EXPECT_EQ(CronSchedule::NearestWeekday(2025, 6, 31), 0);
}

TEST(CronSchedule, RefusesHugeTexts)
{
    // The tail is 8 characters long, so the text is exactly at the limit and gets as far as the
    // number check. The quoted item is cut to 57 characters plus three dots, 60 in all.
    const QString huge = QString(CronSchedule::kMaxLength - 8, QLatin1Char('1')) + QStringLiteral(" * * * *");
    EXPECT_EQ(CronSchedule::Parse(huge, 0).ErrorMessage, QStringLiteral("Minute: \"") + QString(57, QLatin1Char('1'))
                                                             + QStringLiteral("...\" is not a number."));
    // With the added x the text is one character over the limit even when the outer blanks are not
    // counted, so the length error replaces the number error. The expected message spells the
    // limit out, so it has to follow any change to kMaxLength.
    const CronSchedule tooLong = CronSchedule::Parse(QStringLiteral("  ") + huge + QStringLiteral("x  "), 0);
    EXPECT_FALSE(tooLong.Valid);
    EXPECT_EQ(tooLong.ErrorMessage, QStringLiteral("That is too long for a cron expression (the limit is 10,000 characters)."));
}
