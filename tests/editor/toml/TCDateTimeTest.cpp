/*
 * Parses short TOML documents and checks the dates and times that come out, or the error that a
 * bad one gives. ValueOf puts a text behind the key v and returns the parsed value, while ErrorOf
 * returns the exception as text, so most tests are tables of input and expected result. The last
 * test builds TCLocalTime directly, without the parser.
 */
#include "editor/toml/TomlCodec.h"

#include <gtest/gtest.h>

using namespace TomlCodec;

namespace {
TCValue ValueOf(const QString& valueText)
{
    return ParseTOML(QStringLiteral("v = ") + valueText)->Value(QStringLiteral("v"));
}

// Returns <no error> when the parse succeeds, so a missing error shows up as a wrong text in the
// comparison. Only Gearloft exceptions are caught here.
QString ErrorOf(const QString& doc)
{
    try {
        ParseTOML(doc);
    } catch (const Gearloft::Exception& e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    return QStringLiteral("<no error>");
}
} // namespace

TEST(TCDates, OffsetDateTimes)
{
    // Offsets are in seconds, and the sign covers the minutes as well: -07:30 is -(7 * 3600 + 30 *
    // 60) = -27000. Of 13 fraction digits nine are kept; the tenth is 1, so that case does not
    // tell dropping from rounding.
    struct Case {
        const char* text;
        int offset;
        qint64 ns;
    } cases[] = {
        {"1979-05-27T07:32:00Z", 0, 0},
        {"1979-05-27t07:32:00z", 0, 0},
        {"1979-05-27T00:32:00.999999-07:00", -25200, 999'999'000},
        {"1979-05-27T00:32:00-07:30", -27000, 0},
        {"1979-05-27T00:32:00+05:45", 20700, 0},
        {"1979-05-27T00:32:00.000000015Z", 0, 15},
        {"1979-05-27T00:32:00.1234567891234Z", 0, 123'456'789},
    };
    for (const Case& c : cases) {
        TCValue v = ValueOf(QString::fromLatin1(c.text));
        ASSERT_TRUE(v.IsDateTime()) << c.text;
        const TCDateTime& dt = v.AsDateTime();
        EXPECT_TRUE(dt.HasOffset());
        EXPECT_EQ(dt.OffsetSeconds(), c.offset) << c.text;
        EXPECT_EQ(dt.Nanosecond(), c.ns) << c.text;
        EXPECT_EQ(dt.Date(), QDate(1979, 5, 27));
    }
    // Copied, as the value returned by ValueOf ends with this statement. Seven hours behind UTC,
    // 07:32 is 14:32 in UTC.
    const TCDateTime dt = ValueOf(QStringLiteral("1979-05-27T07:32:00-07:00")).AsDateTime();
    EXPECT_EQ(dt.ToQDateTime().toUTC(), QDateTime(QDate(1979, 5, 27), QTime(14, 32), Qt::UTC));
}

TEST(TCDates, LocalDateTimesAndDates)
{
    for (const char* text : {"1979-05-27 07:32:00", "1979-05-27T07:32:00"}) {
        TCValue v = ValueOf(QString::fromLatin1(text));
        ASSERT_TRUE(v.IsLocalDateTime()) << text;
        EXPECT_FALSE(v.AsDateTime().HasOffset());
        EXPECT_EQ(v.AsDateTime().Hour(), 7);
        EXPECT_EQ(v.AsDateTime().Minute(), 32);
    }
    // A date alone counts as a local date-time at hour 0.
    TCValue d = ValueOf(QStringLiteral("1979-05-27"));
    ASSERT_TRUE(d.IsLocalDateTime());
    EXPECT_EQ(d.AsDateTime().Date(), QDate(1979, 5, 27));
    EXPECT_EQ(d.AsDateTime().Hour(), 0);
}

TEST(TCDates, LocalTimes)
{
    // The text form shows a fraction only above one millisecond: 1'000'000 ns is left out,
    // 1'100'000 ns appears as .0011. It has at most six digits, cut and not rounded, as .999999999
    // gives .999999, and trailing zeros are dropped.
    struct Case {
        const char* text;
        qint64 ns;
        const char* shown;
    } cases[] = {
        {"07:32:00", 0, "07:32:00"},
        {"00:32:00.999999", 999'999'000, "00:32:00.999999"},
        {"00:32:00.999999999", 999'999'999, "00:32:00.999999"},
        {"07:32:00.5", 500'000'000, "07:32:00.5"},
        {"07:32:00.0005", 500'000, "07:32:00"},
        {"07:32:00.001", 1'000'000, "07:32:00"},
        {"07:32:00.0011", 1'100'000, "07:32:00.0011"},
    };
    for (const Case& c : cases) {
        TCValue v = ValueOf(QString::fromLatin1(c.text));
        ASSERT_TRUE(v.IsLocalTime()) << c.text;
        EXPECT_EQ(v.AsLocalTime().Nanosecond(), c.ns) << c.text;
        EXPECT_EQ(v.AsLocalTime().ToString(), QString::fromLatin1(c.shown)) << c.text;
    }
    // 3600 + 60 + 1.5 = 3661.5.
    EXPECT_DOUBLE_EQ(TCLocalTime::FromString(QStringLiteral("01:01:01.5")).SecondsFromMidnight(), 3661.5);
}

TEST(TCDates, ValuesEndAtDelimiters)
{
    // A comma or closing bracket has to end a value without becoming part of it; the checks below
    // do the same for a brace, a comment and a tab.
    TCArrayPtr a = ValueOf(QStringLiteral("[07:32:00, 1979-05-27,1979-05-27T07:32:00Z]")).AsArray();
    ASSERT_EQ(a->size(), 3u);
    EXPECT_TRUE(a->at(2).IsDateTime());
    TCDictionaryPtr t = ValueOf(QStringLiteral("{a = 1979-05-27}")).AsTable();
    EXPECT_TRUE(t->Value("a").IsLocalDateTime());
    EXPECT_TRUE(ParseTOML(QStringLiteral("v = 1979-05-27 # c\nw = 07:32:00\t"))->Value("w").IsLocalTime());
}

TEST(TCDates, Failures)
{
    // Range errors name the row only. The day is checked against its month, so 30 February fails
    // like month 13. Times without seconds give an illegal character error instead of a range
    // error.
    struct Case {
        const char* doc;
        const char* error;
    } cases[] = {
        {"v = 24:00:00", "TCException: Hour is out of range on row 1"},
        {"v = 23:60:00", "TCException: Minute is out of range on row 1"},
        {"v = 23:59:60", "TCException: Second is out of range on row 1"},
        {"v = 1979-13-01", "TCException: Date is out of range on row 1"},
        {"a = 1\nv = 1979-02-30T00:00:00", "TCException: Date is out of range on row 2"},
        {"v = 1979-01-01T25:00:00Z", "TCException: Hour is out of range on row 1"},
        {"v = 1979-01-01T00:00:00+24:00", "TCException: Offset is out of range on row 1"},
        {"v = 07:32", "TCException: Illegal character on row 1, column 6"},
        {"v = 1979-05-27T07:32Z", "TCException: Illegal character on row 1, column 9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(QString::fromLatin1(c.doc)), QString::fromLatin1(c.error)) << c.doc;
}

TEST(TCDates, LocalTimeConstructorChecks)
{
    // Called directly, the checks throw InvalidArgumentException with the bare message; through
    // the parser the hour, minute and second messages arrive in a TCException with the row added.
    // Nanoseconds end at 999'999'999, as one more is a full second.
    struct Case {
        qint64 h, m, s, ns;
        const char* message;
    } cases[] = {
        {24, 0, 0, 0, "Hour is out of range"},
        {-1, 0, 0, 0, "Hour is out of range"},
        {0, 60, 0, 0, "Minute is out of range"},
        {0, 0, 60, 0, "Second is out of range"},
        {0, 0, 0, 1'000'000'000, "Nanosecond is out of range"},
    };
    for (const Case& c : cases) {
        try {
            TCLocalTime(c.h, c.m, c.s, c.ns);
            ADD_FAILURE() << c.message;
        } catch (const Gearloft::InvalidArgumentException& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
    try {
        TCLocalTime::FromString(QStringLiteral("7:32"));
        ADD_FAILURE();
    } catch (const Gearloft::InvalidArgumentException& e) {
        EXPECT_EQ(e.Message(), "Must in in format HH:MM:SS or MHH:MM:SS.mmmmmmm");
    }
}
