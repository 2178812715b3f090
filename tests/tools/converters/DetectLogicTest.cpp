/*
 * Pins the scores with which the number base and Unix time logic rate a text as their own, 0
 * meaning no match.
 */
#include "tools/converters/NumberBaseLogic.h"
#include "tools/converters/UnixTimeLogic.h"

#include <gtest/gtest.h>

// Only the prefix and the trimmed length count: 0xyz still scores, and 2 + 68 characters pass
// where 2 + 69 do not.
TEST(NumberBaseLogic, DetectsPrefixedLiterals)
{
    struct Case {
        QString text;
        qint64 score;
    } cases[] = {
        {"0xFF", 60}, {"0b1010", 60}, {"0o17", 60}, {"  0XFF \n", 60}, {"0x", 60}, {"0xyz", 60}, {"255", 0},
        {"x0", 0}, {"#ff", 0}, {"", 0}, {"0x" + QString(68, QLatin1Char('f')), 60}, {"0x" + QString(69, QLatin1Char('f')), 0},
        {"  0x" + QString(68, QLatin1Char('f')) + "  ", 60},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberBaseLogic::DetectScore(c.text), c.score) << c.text.toStdString();
}

// Ten or 13 digits score 85, while 9, 11 or 12 score 60. The last entry holds ten non-ASCII
// characters, hence fromUtf8 below.
TEST(UnixTimeLogic, DetectsTimestamps)
{
    struct Case {
        const char* text;
        qint64 score;
    } cases[] = {
        {"1760000000", 85}, {"1760000000000", 85}, {" \n1760000000 \n", 85}, {"176000000", 60}, {"17600000000", 60},
        {"176000000000", 60}, {"17600000", 0}, {"17600000000000", 0}, {"", 0}, {"   ", 0}, {"-1760000000", 0},
        {"1760000000.5", 0}, {"1,760,000,000", 0}, {"1760 000000", 0}, {"2026-10-15 14:30:00", 0}, {"0000000000", 85},
        {"\xef\xbc\x91\xef\xbc\x97\xef\xbc\x96\xef\xbc\x90\xef\xbc\x90\xef\xbc\x90\xef\xbc\x90\xef\xbc\x90\xef\xbc\x90\xef\xbc\x90", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnixTimeLogic::DetectScore(QString::fromUtf8(c.text)), c.score) << c.text;
}
