/*
 * Checks the plain functions behind the QR code view: picture sizes, export sizes, file names and
 * status texts, including a selection of -1.
 */
#include "tools/encoding/QRCodeLogic.h"

#include <gtest/gtest.h>

using namespace QRCodeLogic;

TEST(QRCodeLogicTest, SizesAndNames)
{
    struct Case {
        int type;
        int size;
        QSize expected;
    };
    // A Code 128 picture is a third as high as it is wide, rounded down, but at least 60: 220 / 3
    // gives 73, while 90 gives 60 and not 30. Type -1 is square like a QR code.
    const Case cases[] = {
        {QRCode, 220, {220, 220}},  {Code128, 220, {220, 73}},   {Code128, 256, {256, 85}},
        {Code128, 512, {512, 170}}, {Code128, 1024, {1024, 341}}, {Code128, 90, {90, 60}},
        {-1, 512, {512, 512}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeSize(c.type, c.size), c.expected) << c.type << " " << c.size;
    EXPECT_EQ(ExportSize(0), 256);
    EXPECT_EQ(ExportSize(1), 512);
    EXPECT_EQ(ExportSize(2), 1024);
    // With no valid choice the export falls back to the middle size.
    EXPECT_EQ(ExportSize(-1), 512);
    EXPECT_EQ(SuggestedFileName(Code128), "barcode.png");
    EXPECT_EQ(SuggestedFileName(QRCode), "qrcode.png");
    EXPECT_EQ(SuggestedFileName(-1), "qrcode.png");
}

TEST(QRCodeLogicTest, StatusTexts)
{
    EXPECT_EQ(EncodedStatus(QStringLiteral("abc")), "3 bytes encoded.");
    EXPECT_EQ(EncodedStatus(QStringLiteral("a")), "1 bytes encoded.");
    // Bytes are counted in UTF-8, so this one letter counts as 2.
    EXPECT_EQ(EncodedStatus(QStringLiteral("\u00E9")), "2 bytes encoded.");
    EXPECT_EQ(EncodedStatus(QString(1234, QLatin1Char('x'))), "1,234 bytes encoded.");

    const ReadOutcome none = CodesFound({});
    EXPECT_EQ(none.status, "No QR code or barcode was found in that image.");
    EXPECT_TRUE(none.isError);
    EXPECT_EQ(none.result, "");
    const ReadOutcome one = CodesFound({QStringLiteral("a")});
    EXPECT_EQ(one.status, "Found 1 code.");
    // Equal texts are kept as separate codes, one per line.
    const ReadOutcome two = CodesFound({QStringLiteral("a"), QStringLiteral("a")});
    EXPECT_EQ(two.status, "Found 2 codes.");
    EXPECT_EQ(two.result, "a\na");
    EXPECT_FALSE(two.isError);
}
