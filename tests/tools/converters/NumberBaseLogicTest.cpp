/*
 * Checks reading and writing of signed 64-bit numbers in bases 2 to 36. ParseNumber returns an
 * empty string and fills its output argument on success; on failure it returns the message and
 * leaves the argument alone. ToBase goes the other way, and the round trip ties the two together.
 */
#include "tools/converters/NumberBaseLogic.h"

#include <gtest/gtest.h>

using namespace NumberBaseLogic;

namespace {
const QString kTooLarge = QStringLiteral("That number is too large for a signed 64-bit integer.");
const QString kNoDigits = QStringLiteral("Enter some digits.");
} // namespace

// Underscores, commas and spaces between digits are skipped, and a prefix is dropped only when it
// belongs to the base. So 0b101 is 5 in base 2 but B101 in base 16, and 0x in base 36 is the
// digits 0 and 33.
TEST(NumberBaseLogic, ReadsTextsInTheirBase)
{
    struct Case {
        const char* text;
        int base;
        qint64 value;
    } cases[] = {
        {"255", 10, 255},
        {"-1", 10, -1},
        {"-0", 10, 0},
        {"1_000,000", 10, 1000000},
        {"1 000", 10, 1000},
        {"  42 \n", 10, 42},
        {"ff", 16, 255},
        {"0xff", 16, 255},
        {"-0x10", 16, -16},
        {"0b101", 16, 0xB101},
        {"0b101", 2, 5},
        {"0o17", 8, 15},
        {"0x1f", 16, 31},
        {"0x", 36, 33},
        {"9223372036854775807", 10, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", 10, std::numeric_limits<qint64>::min()},
        {"7FFFFFFFFFFFFFFF", 16, std::numeric_limits<qint64>::max()},
        {"-8000000000000000", 16, std::numeric_limits<qint64>::min()},
        {"+73", 36, 255},
    };
    for (const Case& c : cases) {
        // No case expects 12345, so a successful return that forgot to store the value would show.
        qint64 v = 12345;
        EXPECT_EQ(ParseNumber(QString::fromLatin1(c.text), c.base, v), QString()) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// Problems are reported in reading order: twenty nines already overflow before the x is reached.
// Offending letters are named in upper case, and a tab, unlike a space, is not a separator.
TEST(NumberBaseLogic, ReportsTheFirstProblem)
{
    struct Case {
        const char* text;
        int base;
        QString message;
    } cases[] = {
        {"9223372036854775808", 10, kTooLarge},
        {"-9223372036854775809", 10, kTooLarge},
        {"99999999999999999999x", 10, kTooLarge}, // overflow comes before the bad digit
        {"0xff", 10, QStringLiteral("'X' is not a valid base 10 digit.")},
        {"-", 10, kNoDigits},
        {"+", 10, kNoDigits},
        {"0x", 16, kNoDigits},
        {"___", 10, kNoDigits},
        {",,", 16, kNoDigits},
        {"--5", 10, QStringLiteral("'-' is not a valid base 10 digit.")},
        {"12.5", 10, QStringLiteral("'.' is not a valid base 10 digit.")},
        {"12g4", 16, QStringLiteral("'G' is not a valid base 16 digit.")},
        {"2", 2, QStringLiteral("'2' is not a valid base 2 digit.")},
        {"1\t2", 10, QStringLiteral("'\t' is not a valid base 10 digit.")},
        {"0o8", 8, QStringLiteral("'8' is not a valid base 8 digit.")},
    };
    for (const Case& c : cases) {
        // The argument must still hold 77 afterwards, as callers may keep their last good value in
        // it.
        qint64 v = 77;
        EXPECT_EQ(ParseNumber(QString::fromLatin1(c.text), c.base, v), c.message) << c.text;
        EXPECT_EQ(v, 77) << c.text;
    }
}

// Negative numbers are a minus sign and the magnitude, not two's complement, so -10 in binary is
// -1010. A base outside 2 to 36 gives an empty string.
TEST(NumberBaseLogic, WritesEveryBase)
{
    struct Case {
        qint64 value;
        int base;
        const char* text;
    } cases[] = {
        {255, 16, "FF"},
        {255, 2, "11111111"},
        {255, 8, "377"},
        {255, 36, "73"},
        {-255, 16, "-FF"},
        {-10, 16, "-A"},
        {-10, 2, "-1010"},
        {-10, 8, "-12"},
        {0, 7, "0"},
        {-1, 2, "-1"},
        {42, 36, "16"},
        {std::numeric_limits<qint64>::max(), 16, "7FFFFFFFFFFFFFFF"},
        {std::numeric_limits<qint64>::min(), 16, "-8000000000000000"},
        {std::numeric_limits<qint64>::min(), 8, "-1000000000000000000000"},
        {255, 1, ""},
        {255, 37, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToBase(c.value, c.base), QString::fromLatin1(c.text)) << c.value << " base " << c.base;
    EXPECT_EQ(ToBase(std::numeric_limits<qint64>::min(), 2), QStringLiteral("-1") + QString(63, QLatin1Char('0')));
}

// 35 and 36 straddle the largest single digit: in base 36 they are Z and 10. The minimum survives
// only if the sign is taken into account before the range check.
TEST(NumberBaseLogic, RoundTripsThroughEveryBase)
{
    const qint64 values[] = {0, 1, -1, 35, 36, -37, 1234567890123LL, std::numeric_limits<qint64>::max(),
                             std::numeric_limits<qint64>::min()};
    for (int base = 2; base <= 36; ++base) {
        for (const qint64 v : values) {
            qint64 back = 0;
            ASSERT_EQ(ParseNumber(ToBase(v, base), base, back), QString());
            EXPECT_EQ(back, v) << "base " << base;
        }
    }
}

// Counts the bits of the magnitude without a sign bit, so 256 and -256 both need 9. Zero counts as
// one bit.
TEST(NumberBaseLogic, CountsBits)
{
    struct Case {
        qint64 value;
        int bits;
    } cases[] = {{0, 1}, {1, 1}, {-1, 1}, {255, 8}, {256, 9}, {-256, 9}, {-10, 4},
                 {std::numeric_limits<qint64>::max(), 63}, {std::numeric_limits<qint64>::min(), 64}};
    for (const Case& c : cases)
        EXPECT_EQ(BitsNeeded(c.value), c.bits) << c.value;
    EXPECT_EQ(BitsStatus(255), QStringLiteral("The magnitude needs 8 bits (values are signed 64-bit)."));
}

// The prefix may follow a sign and be in either case. Whatever has none, the empty text included,
// falls back to base 10.
TEST(NumberBaseLogic, PrefixPicksTheFieldForReceivedText)
{
    struct Case {
        const char* text;
        int base;
    } cases[] = {{"0xFF", 16}, {"0XFF", 16}, {"-0x10", 16}, {"+0b101", 2}, {"0o17", 8}, {"255", 10}, {"0", 10}, {"x0", 10}, {"", 10}};
    for (const Case& c : cases)
        EXPECT_EQ(BaseOfPrefixed(QString::fromLatin1(c.text)), c.base) << c.text;
}
