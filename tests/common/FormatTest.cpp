/*
 * Checks the exact text of grouped integers, and the class name and message reported for
 * exceptions.
 */
#include "common/Format.h"
#include "common/Exceptions.h"
#include <gtest/gtest.h>
#include <limits>

TEST(FormatCount, GroupsThousandsWithComma)
{
    // 999 and 1000 sit either side of the first comma; the minimum has no positive qint64
    // counterpart, so negating it would overflow.
    const struct { qint64 value; const char* text; } cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {-1234567, "-1,234,567"},
        {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Gearloft::FormatCount(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(Exceptions, CarryClassName)
{
    Gearloft::OutOfBoundsException e(QStringLiteral("index 5"));
    EXPECT_EQ(Gearloft::ExceptionClassName(e), "OutOfBoundsException");
    EXPECT_EQ(Gearloft::ExceptionMessage(e), "index 5");
    std::invalid_argument std(std::string("bad"));
    // A standard exception must report this name, not std::invalid_argument.
    EXPECT_EQ(Gearloft::ExceptionClassName(std), "InvalidArgumentException");
}
