/*
 * Runs the date calculator against a fixed today and compares its text, status and error flag with
 * known answers. Calc packs its arguments into an Inputs value and passes it to Calculate; Value
 * then cuts one labelled figure out of the returned text, so table rows can check single figures
 * while other checks compare the whole text. ParseDate and CountWeekdays are also called directly.
 * A refused input is expected to give empty text together with a status message. The tests share
 * no changeable state, so their order does not matter.
 */
#include "tools/time/DateCalculatorLogic.h"
#include "UtcZone.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace DateCalculatorLogic;

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Builds expected dates through Qt's own ISO reader rather than ParseDate, so a mistake in
// ParseDate cannot hide itself. The text must be zero-padded, as in 0001-01-01; an empty string
// gives an invalid QDate.
QDate D(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Passed to every calculation in place of the system clock. The "today" rows and the distances in
// ComparedWithToday, such as 739,907 days, are counted from this Monday and must be recomputed if
// it moves.
const QDate kToday = QDate(2026, 10, 19);

// The defaults let a test name only what its mode needs: About and AddSubtract are run with an
// empty second date, and a bare AddSubtract call adds 30 days. Direction 0 adds and 1 subtracts.
Result Calc(int mode, const char* first, const char* second = "", bool include = false, const char* amount = "30",
           int unit = Days, int direction = 0)
{
    Inputs in;
    in.mode = mode;
    in.first = S(first);
    in.second = S(second);
    in.includeEnd = include;
    in.amount = S(amount);
    in.unit = unit;
    in.direction = direction;
    return Calculate(in, kToday);
}

// The value of the label/value line with this label, or "<none>".
QString Value(const Result& r, const char* label)
{
    // The colon forces a match on the whole label: "Weekdays" alone does not find the line that
    // starts "Weekdays (Mon-Fri):".
    const QString prefix = S(label) + QLatin1Char(':');
    // The first matching line wins. Its value is taken from index 24, because label, colon and
    // padding fill 24 characters: "Difference:" is 11 characters followed by 13 spaces. Lines with
    // another layout, such as "Result:", cannot be read this way.
    for (const QString& line : r.text.split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            return line.mid(24);
    // A visible marker keeps a missing label apart from a label with an empty value, and shows up
    // clearly in a failed comparison.
    return S("<none>");
}

} // namespace

TEST(DateCalculatorLogic, DifferenceOfTheQuotedDates)
{
    // The start day counts and the end day does not. October 19 to December 19 is 2 months, and 6
    // days remain. The total is 12 + 30 + 25 = 67 days, or 9 weeks and 4 days; the weeks give 45
    // weekdays and the last Monday to Thursday give 4 more, 49 in all. Hours are 67 * 24 = 1,608.
    const Result plain = Calc(Difference, "2026-10-19", "2026-12-25");
    EXPECT_EQ(plain.text, S("From  Monday, October 19, 2026\n"
                            "To    Friday, December 25, 2026\n"
                            "\n"
                            "Difference:             2 months, 6 days\n"
                            "Total days:             67\n"
                            "Weeks and days:         9 weeks, 4 days\n"
                            "Weekdays (Mon-Fri):     49\n"
                            "Weekend days:           18\n"
                            "Hours:                  1,608"));
    EXPECT_TRUE(plain.status.isEmpty());
    EXPECT_FALSE(plain.isError);

    // Including the end adds one day to the span. December 25 is a Friday, so the weekdays rise
    // from 49 to 50, the weekend days stay at 18 and the hours grow by 24.
    const Result included = Calc(Difference, "2026-10-19", "2026-12-25", true);
    EXPECT_EQ(included.text, S("From  Monday, October 19, 2026\n"
                               "To    Friday, December 25, 2026  (included)\n"
                               "\n"
                               "Difference:             2 months, 7 days\n"
                               "Total days:             68\n"
                               "Weeks and days:         9 weeks, 5 days\n"
                               "Weekdays (Mon-Fri):     50\n"
                               "Weekend days:           18\n"
                               "Hours:                  1,632"));

    // Reversed dates are put in order and the text says so. The count stays at a positive 67
    // instead of becoming -67.
    const Result swapped = Calc(Difference, "2026-12-25", "2026-10-19");
    EXPECT_TRUE(swapped.text.startsWith(S("From  Monday, October 19, 2026\n"
                                          "To    Friday, December 25, 2026\n"
                                          "      The dates were swapped so the start comes first.\n\n")));
    EXPECT_EQ(Value(swapped, "Total days"), S("67"));
}

// Day and weekday counts, checked against Python's datetime (a day-by-day count).
TEST(DateCalculatorLogic, DayCountsMatchReference)
{
    // Each row gives the counts without and with the end day. Saturday 2026-10-24 to itself is 0
    // days, or 1 day with no weekday when included. The 1582 row expects 11 days because the
    // Gregorian calendar is carried back through the changeover with no dates skipped. The century
    // from 2000 has 25 leap days, as 2100 is not a leap year: 36500 + 25 = 36525.
    const struct {
        const char* start;
        const char* end;
        qint64 days, weekdays, daysIncluded, weekdaysIncluded;
    } cases[] = {
        {"2026-10-19", "2026-12-25", 67, 49, 68, 50},
        {"2024-02-28", "2024-03-01", 2, 2, 3, 3},
        {"2023-02-28", "2023-03-01", 1, 1, 2, 2},
        {"2000-01-01", "2100-01-01", 36525, 26089, 36526, 26090},
        {"0001-01-01", "9999-12-31", 3652058, 2608614, 3652059, 2608615},
        {"1969-12-31", "1970-01-01", 1, 1, 2, 2},
        {"2026-10-24", "2026-10-25", 1, 0, 2, 0},
        {"1900-02-28", "1900-03-01", 1, 1, 2, 2},
        {"2026-12-25", "2026-10-19", 67, 49, 68, 50},
        {"2026-10-19", "2026-10-19", 0, 0, 1, 1},
        {"2026-10-24", "2026-10-24", 0, 0, 1, 0},
        {"1582-10-04", "1582-10-15", 11, 9, 12, 10},
        {"2026-01-31", "2026-03-01", 29, 20, 30, 20},
        {"9999-12-25", "9999-12-31", 6, 4, 7, 5},
    };
    QLocale grouped = QLocale::c();
    // The C locale leaves out group separators by default. Resetting the options brings them back,
    // so 36525 is expected as "36,525", the way the calculator prints it.
    grouped.setNumberOptions(QLocale::DefaultNumberOptions);
    for (const auto& c : cases) {
        for (const bool include : {false, true}) {
            SCOPED_TRACE(std::string(c.start) + " " + c.end + (include ? " included" : ""));
            const Result r = Calc(Difference, c.start, c.end, include);
            const qint64 days = include ? c.daysIncluded : c.days;
            const qint64 weekdays = include ? c.weekdaysIncluded : c.weekdays;
            EXPECT_EQ(Value(r, "Total days"), grouped.toString(days));
            EXPECT_EQ(Value(r, "Weekdays (Mon-Fri)"), grouped.toString(weekdays));
            // Weekend days are whatever the weekdays leave over, so the two lines must add up to
            // the total.
            EXPECT_EQ(Value(r, "Weekend days"), grouped.toString(days - weekdays));
            EXPECT_EQ(Value(r, "Hours"), grouped.toString(days * 24));
            // CountWeekdays takes a start and a number of days, not an end date. The row with
            // reversed dates therefore needs the earlier date picked first, and including the end
            // simply means passing one day more.
            EXPECT_EQ(CountWeekdays(std::min(D(c.start), D(c.end)), days), weekdays);
        }
    }
}

TEST(DateCalculatorLogic, CalendarDifferenceText)
{
    // Whole months are measured from the original start and shortened to the month's end. From
    // January 31, February 28 is 1 month; March 30 is that month plus 30 days; March 31 is 2 full
    // months, not 1 month and 31 days. Zero parts are dropped from the difference unless nothing
    // else is left, while the weeks text keeps both parts. The last row includes 9999-12-31, so
    // its span ends one day past the last supported date and must still come out as 9999 years.
    const struct {
        const char* start;
        const char* end;
        bool include;
        const char* difference;
        const char* weeks;
    } cases[] = {
        {"2026-10-19", "2026-10-19", false, "0 days", "0 weeks, 0 days"},
        {"2026-10-19", "2026-10-19", true, "1 day", "0 weeks, 1 day"},
        {"2026-10-19", "2026-10-26", false, "7 days", "1 week, 0 days"},
        {"2026-10-19", "2026-10-27", false, "8 days", "1 week, 1 day"},
        {"2025-10-19", "2026-12-22", false, "1 year, 2 months, 3 days", "61 weeks, 2 days"},
        {"2025-10-19", "2026-10-24", false, "1 year, 5 days", "52 weeks, 6 days"},
        {"2024-02-29", "2025-02-28", false, "1 year", "52 weeks, 1 day"},
        {"2024-02-29", "2028-02-29", false, "4 years", "208 weeks, 5 days"},
        {"2026-01-31", "2026-02-28", false, "1 month", "4 weeks, 0 days"},
        {"2026-01-31", "2026-03-30", false, "1 month, 30 days", "8 weeks, 2 days"},
        {"2026-01-31", "2026-03-31", false, "2 months", "8 weeks, 3 days"},
        {"0001-01-01", "9999-12-31", true, "9999 years", "521722 weeks, 5 days"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end);
        const Result r = Calc(Difference, c.start, c.end, c.include);
        EXPECT_EQ(Value(r, "Difference"), S(c.difference));
        EXPECT_EQ(Value(r, "Weeks and days"), S(c.weeks));
    }
}

TEST(DateCalculatorLogic, AddThirtyDays)
{
    // Only the start date is given, so the default amount of 30 days applies. 12 days reach
    // October 31 and 18 more reach November 18, which is day 304 + 18 = 322 of the year.
    const Result r = Calc(AddSubtract, "2026-10-19");
    EXPECT_EQ(r.text, S("Start date:  Monday, October 19, 2026\n"
                        "Add 30 days\n"
                        "\n"
                        "Result:      Wednesday, November 18, 2026\n"
                        "\n"
                        "Calendar days apart:    30\n"
                        "Day of year:            322\n"
                        "Week of year:           47"));
    EXPECT_TRUE(r.status.isEmpty());
}

TEST(DateCalculatorLogic, AddAndSubtractCalendarUnits)
{
    // The sign of the amount and the direction combine, and the printed line shows the outcome
    // with a positive number: -5 while subtracting becomes "Add 5 days". Rows are refused for
    // either of two reasons: the amount passes its unit's limit, or the result leaves the years 1
    // to 9999.
    const struct {
        const char* start;
        // Kept as text so that rows can hold numbers no integer type fits. 18446744073709551623 is
        // 2^64 + 7, and 92233720368547758087 is 10 * 2^63 + 7; a reader that wrapped at 64 bits
        // would take both for a harmless 7 and accept them.
        const char* amount;
        int unit;
        int direction;
        const char* line2;   // empty: the amount is refused
        const char* result;  // yyyy-MM-dd
    } cases[] = {
        {"2026-10-19", "1", Days, 0, "Add 1 days", "2026-10-20"},
        {"2026-10-19", "1", Weeks, 1, "Subtract 1 weeks", "2026-10-12"},
        {"2026-10-19", "-5", Days, 0, "Subtract 5 days", "2026-10-14"},
        {"2026-10-19", "5", Days, 1, "Subtract 5 days", "2026-10-14"},
        {"2026-10-19", "-5", Days, 1, "Add 5 days", "2026-10-24"},
        {"2026-10-19", "0", Days, 0, "Add 0 days", "2026-10-19"},
        {"2026-10-19", "-52", Weeks, 0, "Subtract 52 weeks", "2025-10-20"},
        // Month ends keep to the target month, both ways.
        {"2026-01-31", "1", Months, 0, "Add 1 months", "2026-02-28"},
        {"2024-01-31", "1", Months, 0, "Add 1 months", "2024-02-29"},
        {"2024-03-31", "1", Months, 1, "Subtract 1 months", "2024-02-29"},
        {"2026-05-31", "-1", Months, 0, "Subtract 1 months", "2026-04-30"},
        {"2024-02-29", "1", Years, 0, "Add 1 years", "2025-02-28"},
        {"2024-02-29", "4", Years, 0, "Add 4 years", "2028-02-29"},
        {"2024-02-29", "1", Years, 1, "Subtract 1 years", "2023-02-28"},
        // The limits of each unit, and the years 1 and 9999.
        {"9999-12-31", "3000000", Days, 1, "Subtract 3000000 days", "1786-04-11"},
        {"0001-01-01", "3000000", Days, 0, "Add 3000000 days", "8214-09-22"},
        {"0001-01-01", "430000", Weeks, 0, "Add 430000 weeks", "8242-02-07"},
        {"0001-01-01", "100000", Months, 0, "Add 100000 months", "8334-05-01"},
        {"9999-12-31", "-8000", Years, 0, "Subtract 8000 years", "1999-12-31"},
        {"9999-12-31", "0", Days, 0, "Add 0 days", "9999-12-31"},
        {"0001-01-01", "-1", Days, 0, "", ""},
        {"9999-12-31", "1", Days, 0, "", ""},
        {"9999-12-31", "1", Months, 0, "", ""},
        {"0001-12-31", "1", Years, 1, "", ""},
        {"2026-10-19", "3000001", Days, 0, "", ""},
        {"2026-10-19", "-3000001", Days, 0, "", ""},
        {"2026-10-19", "430001", Weeks, 1, "", ""},
        {"2026-10-19", "100001", Months, 0, "", ""},
        {"2026-10-19", "-8001", Years, 0, "", ""},
        {"2026-10-19", "100001", BusinessDays, 0, "", ""},
        {"2026-10-19", "99999999999999999999999", Days, 0, "", ""},
        {"2026-10-19", "-99999999999999999999999", Days, 1, "", ""},
        // Amounts past the 64-bit range never wrap around.
        {"2026-10-19", "92233720368547758087", Days, 0, "", ""},
        {"2026-10-19", "92233720368547758080", Days, 0, "", ""},
        {"2026-10-19", "-92233720368547758087", Days, 0, "", ""},
        {"2026-10-19", "18446744073709551623", Weeks, 0, "", ""},
        {"2026-10-19", "9223372036854775807", Years, 1, "", ""},
        {"2026-10-19", "1000000000000000007", BusinessDays, 0, "", ""},
        {"2026-10-19", "000000000000000000000000000007", Days, 0, "Add 7 days", "2026-10-26"},
        // Text that is no whole number still reads as some amount.
        {"2026-10-19", "", Days, 0, "Add 0 days", "2026-10-19"},
        {"2026-10-19", "abc", Days, 0, "Add 0 days", "2026-10-19"},
        {"2026-10-19", " 12x", Days, 0, "Add 12 days", "2026-10-31"},
        {"2026-10-19", "+3", Days, 0, "Add 3 days", "2026-10-22"},
        {"2026-10-19", "1.9", Days, 0, "Add 1 days", "2026-10-20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.amount + " unit " + std::to_string(c.unit));
        const Result r = Calc(AddSubtract, c.start, "", false, c.amount, c.unit, c.direction);
        // An empty expected line marks a refusal. There is no text to split then, so the row ends
        // after checking the message and the error flag.
        if (*c.line2 == 0) {
            EXPECT_TRUE(r.text.isEmpty());
            EXPECT_EQ(r.status, S("That is too far away to calculate."));
            EXPECT_TRUE(r.isError);
            continue;
        }
        const QStringList lines = r.text.split(QLatin1Char('\n'));
        // Guards the indexing below. On a different line count it leaves the whole test, so later
        // rows are not run.
        ASSERT_EQ(lines.size(), 8);
        EXPECT_EQ(lines[1], S(c.line2));
        // Read by position, since this value starts at index 13 and Value would cut into it at 24.
        EXPECT_EQ(lines[3], S("Result:      ") + FullDate(D(c.result)));
        // The distance has no sign, whichever way the date moved: subtracting 52 weeks gives 364,
        // not -364. It is printed without group separators, unlike the total in Difference mode.
        EXPECT_EQ(Value(r, "Calendar days apart"), QString::number(std::llabs(D(c.start).daysTo(D(c.result)))));
        EXPECT_TRUE(r.status.isEmpty());
    }
}

// Business days, checked against Python's datetime (stepping day by day).
TEST(DateCalculatorLogic, BusinessDaysMatchReference)
{
    // Counting starts on the day after the start and skips Saturdays and Sundays only: from
    // Thursday 2026-12-24, 5 business days end on December 31, with December 25 counted. An amount
    // of 0 leaves a Saturday where it is, while 1 moves it to Monday. For large amounts, 100000
    // business days are 20000 weeks, or 140000 calendar days. Friday 0001-01-05 can go back 4 days
    // to Monday January 1, but a fifth would leave the supported years.
    const struct {
        const char* start;
        qint64 amount;
        const char* result; // empty: out of range
        qint64 apart;
    } cases[] = {
        {"2026-10-19", 10, "2026-11-02", 14},
        {"2026-10-19", -1, "2026-10-16", 3},
        {"2026-10-24", 0, "2026-10-24", 0},
        {"2026-10-24", 1, "2026-10-26", 2},
        {"2026-10-25", -1, "2026-10-23", 2},
        {"2026-12-24", 5, "2026-12-31", 7},
        {"2024-02-26", 25, "2024-04-01", 35},
        {"2026-10-19", 100000, "2410-02-08", 140000},
        {"2026-10-19", -100000, "1643-06-29", 140000},
        {"0001-01-05", -3, "0001-01-02", 3},
        {"0001-01-05", -4, "0001-01-01", 4},
        {"0001-01-05", -5, "", 0},
        {"9999-12-27", 3, "9999-12-30", 3},
        {"9999-12-31", 1, "", 0},
        {"2026-10-23", 1, "2026-10-26", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::to_string(c.amount));
        // This array owns the characters handed to Calc by pointer, so it has to live until the
        // call returns. The direction stays at its default, which leaves the sign of the amount to
        // choose between adding and subtracting.
        const QByteArray amount = QByteArray::number(c.amount);
        const Result r = Calc(AddSubtract, c.start, "", false, amount.constData(), BusinessDays);
        // For these rows the apart column is only a filler and is not compared.
        if (*c.result == 0) {
            EXPECT_EQ(r.status, S("That is too far away to calculate."));
            EXPECT_TRUE(r.text.isEmpty());
            continue;
        }
        const QStringList lines = r.text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 8);
        // The sign moves into the verb, so -1 reads "Subtract 1 business days". The plural is used
        // even for one.
        EXPECT_EQ(lines[1], QString::fromLatin1(c.amount < 0 ? "Subtract %1 business days" : "Add %1 business days")
                                .arg(std::llabs(c.amount)));
        EXPECT_EQ(lines[3], S("Result:      ") + FullDate(D(c.result)));
        // The calendar distance needs its own column because weekends widen it: 25 business days
        // from Monday 2024-02-26 span 35 calendar days.
        EXPECT_EQ(Value(r, "Calendar days apart"), QString::number(c.apart));
    }
    // The quoted case in full.
    EXPECT_EQ(Calc(AddSubtract, "2026-10-19", "", false, "10", BusinessDays).text,
              S("Start date:  Monday, October 19, 2026\n"
                "Add 10 business days\n"
                "\n"
                "Result:      Monday, November 2, 2026\n"
                "\n"
                "Calendar days apart:    14\n"
                "Day of year:            306\n"
                "Week of year:           45"));
}

TEST(DateCalculatorLogic, AboutADate)
{
    // The figures agree with each other: October 19 is day 273 + 19 = 292, and it lies 20745 days
    // after 1970-01-01. That gives 20745 * 86400 = 1792368000 seconds and a Julian day of
    // 2440587.5 + 20745 = 2461332.5.
    EXPECT_EQ(Calc(About, "2026-10-19").text, S("Monday, October 19, 2026\n"
                                               "\n"
                                               "Day of week:            Monday\n"
                                               "Day of year:            292 of 365\n"
                                               "Week of year:           43\n"
                                               "Quarter:                Q4\n"
                                               "Days in month:          31\n"
                                               "Leap year:              No\n"
                                               "Compared with today:    Today\n"
                                               "Unix time (00:00 UTC):  1792368000\n"
                                               "Julian day number:      2461332.5"));

    // Against Python's datetime: seconds from 1970, ordinal + 1721424.5, day of
    // year, and Sunday-based weeks (%U, plus 1 unless January 1 is a Sunday).
    const struct {
        const char* date;
        // Needs a signed 64-bit type: year 1 lies far below zero and year 9999 far above the
        // 32-bit range.
        qint64 unix;
        // Julian days begin at noon, so midnight falls on a half. Comparing text also checks that
        // the ".5" is printed.
        const char* julian;
        // Week 1 starts on January 1 whatever the weekday, and each Sunday opens a new week. 2028
        // starts on a Saturday, so January 2 is already in week 2, and its 366 days run into week
        // 54.
        int dayOfYear, week;
        const char* weekday;
        const char* dayOfYearText;
        const char* quarter, *daysInMonth, *leap;
    } cases[] = {
        {"0001-01-01", -62135596800LL, "1721425.5", 1, 1, "Monday", "1 of 365", "Q1", "31", "No"},
        {"1969-12-31", -86400LL, "2440586.5", 365, 53, "Wednesday", "365 of 365", "Q4", "31", "No"},
        {"1970-01-01", 0LL, "2440587.5", 1, 1, "Thursday", "1 of 365", "Q1", "31", "No"},
        {"2028-01-01", 1830297600LL, "2461771.5", 1, 1, "Saturday", "1 of 366", "Q1", "31", "Yes"},
        {"2028-01-02", 1830384000LL, "2461772.5", 2, 2, "Sunday", "2 of 366", "Q1", "31", "Yes"},
        {"2028-12-31", 1861833600LL, "2462136.5", 366, 54, "Sunday", "366 of 366", "Q4", "31", "Yes"},
        {"2024-02-29", 1709164800LL, "2460369.5", 60, 9, "Thursday", "60 of 366", "Q1", "29", "Yes"},
        {"1900-02-01", -2206310400LL, "2415051.5", 32, 5, "Thursday", "32 of 365", "Q1", "28", "No"},
        {"2000-06-15", 961027200LL, "2451710.5", 167, 25, "Thursday", "167 of 366", "Q2", "30", "Yes"},
        {"9999-12-31", 253402214400LL, "5373483.5", 365, 53, "Friday", "365 of 365", "Q4", "31", "No"},
        {"2023-01-01", 1672531200LL, "2459945.5", 1, 1, "Sunday", "1 of 365", "Q1", "31", "No"},
        {"2027-12-31", 1830211200LL, "2461770.5", 365, 53, "Friday", "365 of 365", "Q4", "31", "No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        const Result r = Calc(About, c.date);
        // The heading line has no label, so it is taken as the first line of the text instead of
        // through Value.
        EXPECT_EQ(r.text.section(QLatin1Char('\n'), 0, 0), FullDate(D(c.date)));
        EXPECT_EQ(Value(r, "Day of week"), S(c.weekday));
        EXPECT_EQ(Value(r, "Day of year"), S(c.dayOfYearText));
        EXPECT_EQ(Value(r, "Week of year"), QString::number(c.week));
        EXPECT_EQ(Value(r, "Quarter"), S(c.quarter));
        EXPECT_EQ(Value(r, "Days in month"), S(c.daysInMonth));
        EXPECT_EQ(Value(r, "Leap year"), S(c.leap));
        EXPECT_EQ(Value(r, "Unix time (00:00 UTC)"), QString::number(c.unix));
        EXPECT_EQ(Value(r, "Julian day number"), S(c.julian));
        // Checks the table against Qt rather than the calculator, so a wrong number in a row shows
        // up as such.
        EXPECT_EQ(D(c.date).dayOfYear(), c.dayOfYear);
    }
    // Every value starts in column 25.
    for (const QString& line : Calc(About, "2026-10-19").text.split(QLatin1Char('\n')).mid(2)) {
        // The first two lines, the date and a blank, are skipped because they carry no label. A
        // colon at index 22 at the latest leaves room for a space at index 23 before the value at
        // 24; the longest label here, "Unix time (00:00 UTC):", just fits.
        EXPECT_EQ(line.indexOf(QLatin1Char(':')) < 23, true) << line.toStdString();
        EXPECT_NE(line.at(24), QLatin1Char(' ')) << line.toStdString();
        EXPECT_EQ(line.at(23), QLatin1Char(' ')) << line.toStdString();
    }
}

TEST(DateCalculatorLogic, ComparedWithToday)
{
    // Distances of 0 and 1 day have their own words, and numbers start at 2 days, grouped by
    // thousands. The last row sends the word "today" through the same path as a typed date, so
    // both must use the same fixed day.
    const struct {
        const char* date;
        const char* text;
    } cases[] = {
        {"2026-10-19", "Today"},          {"2026-10-20", "Tomorrow"},      {"2026-10-18", "Yesterday"},
        {"2030-01-31", "In 1,200 days"},  {"2026-10-17", "2 days ago"},    {"0001-01-01", "739,907 days ago"},
        {"today", "Today"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Value(Calc(About, c.date), "Compared with today"), S(c.text)) << c.date;
}

TEST(DateCalculatorLogic, ReadsDates)
{
    // Numeric dates go year first, with dashes or slashes, and may lack leading zeros; surrounding
    // space and the case of "today" do not matter. Dates with month names are read too. Refused
    // are days the month lacks, years outside 1 to 9999, day-first or month-first numbers, and
    // anything extra such as a time.
    const struct {
        const char* text;
        const char* date; // empty: no date
    } cases[] = {
        {"2026-10-19", "2026-10-19"},   {"2026/10/19", "2026-10-19"},  {"2026-1-5", "2026-01-05"},
        {" 2026-10-19\n", "2026-10-19"}, {"today", "2026-10-19"},      {"TODAY", "2026-10-19"},
        {"  Today  ", "2026-10-19"},    {"2024-02-29", "2024-02-29"},  {"0001-01-01", "0001-01-01"},
        {"9999-12-31", "9999-12-31"},   {"1-1-1", "0001-01-01"},
        {"Monday, October 19, 2026", "2026-10-19"}, {"October 19, 2026", "2026-10-19"},
        {"19 Oct 2026", "2026-10-19"},
        {"2026-02-29", ""}, {"2026-04-31", ""}, {"2026-13-01", ""}, {"0-01-01", ""}, {"10000-01-01", ""},
        {"2026-00-10", ""}, {"2026-10-0", ""}, {"19-10-2026", ""}, {"10/19/2026", ""}, {"", ""},
        {"   ", ""}, {"2026-10", ""}, {"2026-10-19-1", ""}, {"2026-10-19T10:00", ""}, {"2026-x-19", ""},
        {"-2026-10-19", ""}, {"nonsense", ""}, {"2026-10-99999999999999999999999", ""},
    };
    for (const auto& c : cases) {
        // Starts from a date that no row expects, so the check below can prove that a failed parse
        // leaves the caller's value untouched.
        QDate result(1999, 1, 1);
        const bool ok = ParseDate(S(c.text), kToday, result);
        EXPECT_EQ(ok, *c.date != 0) << c.text;
        EXPECT_EQ(result, *c.date ? D(c.date) : QDate(1999, 1, 1)) << c.text;
    }
    // A long text is no date, quickly.
    QDate result;
    EXPECT_FALSE(ParseDate(QString(1000000, QLatin1Char('1')), kToday, result));
}

TEST(DateCalculatorLogic, FailureMessages)
{
    // The first date is checked before the second: with both unreadable, only the first is
    // reported. The end date message is expected in Difference mode, where the second date is
    // needed.
    const struct {
        int mode;
        const char* first;
        const char* second;
        const char* message;
    } cases[] = {
        {Difference, "", "2026-12-25", "Enter the first date like 2026-10-19, or click Today."},
        {AddSubtract, "", "", "Enter the first date like 2026-10-19, or click Today."},
        {About, "", "", "Enter the first date like 2026-10-19, or click Today."},
        {About, "2026-02-29", "", "Enter the first date like 2026-10-19, or click Today."},
        {Difference, "2026-02-29", "nonsense", "Enter the first date like 2026-10-19, or click Today."},
        {Difference, "2026-10-19", "2026-04-31", "Enter the end date like 2026-12-25, or click Today."},
        {Difference, "2026-10-19", "", "Enter the end date like 2026-12-25, or click Today."},
    };
    for (const auto& c : cases) {
        const Result r = Calc(c.mode, c.first, c.second);
        // No partial text may accompany a failure, even when the first date was read and only the
        // second was refused.
        EXPECT_TRUE(r.text.isEmpty()) << c.first;
        EXPECT_EQ(r.status, S(c.message)) << c.first << " " << c.second;
        EXPECT_TRUE(r.isError);
    }
}
