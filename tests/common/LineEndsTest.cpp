/*
 * Runs LoneCRsToLF over a table of inputs and checks both the text and its length.
 */
#include "common/LineEnds.h"
#include <gtest/gtest.h>

TEST(LineEnds, LoneCRsBecomeLFAndPairsStay)
{
    struct Case {
        QString in;
        QString out;
    };
    // In "\r\r\n\r" only the middle CR has an LF after it, so the outer two change and the pair
    // stays.
    const Case cases[] = {
        {QString(), QString()},
        {QStringLiteral("no breaks"), QStringLiteral("no breaks")},
        {QStringLiteral("a\rb"), QStringLiteral("a\nb")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb")},
        {QStringLiteral("\r\r\n\r"), QStringLiteral("\n\r\n\n")},
        {QStringLiteral("a\n\rb\r"), QStringLiteral("a\n\nb\n")},
    };
    for (const Case& c : cases) {
        const QString got = LineEnds::LoneCRsToLF(c.in);
        EXPECT_EQ(got, c.out) << c.in.toStdString();
        EXPECT_EQ(got.size(), c.in.size());
    }
}
