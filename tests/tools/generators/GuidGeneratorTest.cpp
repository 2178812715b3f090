/*
 * Checks the lenient number parser and the GUID generator without any user interface. The GUID
 * tests begin with fixed bytes, so that stamping and formatting can be compared exactly, and then
 * judge random GUIDs by pattern and distinctness. Stamp sets the version and variant bits and
 * Format turns the sixteen bytes into text. ClampCount runs before StatusText, which is given a
 * count already in range.
 */
#include "tools/generators/GeneratorText.h"
#include "tools/generators/GuidGenerator.h"
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <limits>

TEST(GeneratorText, TextToInt64IsLenient)
{
    // Leading spaces and a sign are accepted, reading stops at the first character that isn't a
    // digit, and text without digits gives 0. Numbers too large for 64 bits stick to the nearest
    // limit instead of wrapping round.
    const struct { const char* text; qint64 value; } cases[] = {
        {"1", 1}, {"  42 ", 42}, {"-7", -7}, {"+5", 5}, {"", 0}, {"abc", 0}, {"-", 0},
        {"12abc", 12}, {"3.9", 3}, {"007", 7}, {"99999999", 99999999},
        {"99999999999999999999999", std::numeric_limits<qint64>::max()},
        {"-99999999999999999999999", std::numeric_limits<qint64>::min()},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeneratorText::TextToInt64(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(GuidGenerator, FormatsKnownBytesInEveryForm)
{
    GuidGenerator::Bytes bytes;
    // i * 17 gives 0x00, 0x11 and so on up to 0xFF, so both digits of a byte show its index and a
    // misplaced byte stands out.
    for (int i = 0; i < 16; ++i)
        bytes[i] = quint8(i * 17);
    const GuidGenerator::Bytes stamped = GuidGenerator::Stamp(bytes);
    // Byte 6 (0x66) -> 0x46, byte 8 (0x88) -> 0x88.
    EXPECT_EQ(stamped[6], 0x46);
    EXPECT_EQ(stamped[8], 0x88);
    // Unknown forms such as -1 and 7 fall back to lowercase with hyphens.
    const struct { int form; const char* text; } cases[] = {
        {GuidGenerator::Lowercase, "00112233-4455-4677-8899-aabbccddeeff"},
        {GuidGenerator::Uppercase, "00112233-4455-4677-8899-AABBCCDDEEFF"},
        {GuidGenerator::NoHyphens, "00112233445546778899aabbccddeeff"},
        {GuidGenerator::Braces, "{00112233-4455-4677-8899-AABBCCDDEEFF}"},
        {-1, "00112233-4455-4677-8899-aabbccddeeff"},
        {7, "00112233-4455-4677-8899-aabbccddeeff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuidGenerator::Format(stamped, c.form), QString::fromLatin1(c.text)) << c.form;
}

TEST(GuidGenerator, StampSetsVersionAndVariantForEveryByteValue)
{
    for (int v = 0; v < 256; ++v) {
        GuidGenerator::Bytes bytes{};
        bytes[6] = quint8(v);
        bytes[8] = quint8(v);
        const auto s = GuidGenerator::Stamp(bytes);
        // Byte 6 gets 0100 as its top four bits and byte 8 gets 10 as its top two, while the
        // remaining bits survive. For 0xFF that gives 0x4F and 0xBF.
        EXPECT_EQ(s[6] >> 4, 4);
        EXPECT_EQ(s[6] & 0x0F, v & 0x0F);
        EXPECT_EQ(s[8] >> 6, 2);
        EXPECT_EQ(s[8] & 0x3F, v & 0x3F);
    }
}

TEST(GuidGenerator, NewGuidsAreWellFormedAndDistinct)
{
    const QRegularExpression lower(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QRegularExpression braces(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString g = GuidGenerator::NewGuid(GuidGenerator::Lowercase);
        EXPECT_TRUE(lower.match(g).hasMatch()) << g.toStdString();
        seen.insert(g);
        const QString b = GuidGenerator::NewGuid(GuidGenerator::Braces);
        EXPECT_TRUE(braces.match(b).hasMatch()) << b.toStdString();
        const QString n = GuidGenerator::NewGuid(GuidGenerator::NoHyphens);
        EXPECT_EQ(n.size(), 32);
        // Without hyphens the version digit follows 8 + 4 digits, at index 12.
        EXPECT_EQ(n[12], QLatin1Char('4'));
    }
    // A set drops repeats, so 500 entries mean that no lowercase GUID came up twice.
    EXPECT_EQ(seen.size(), 500);
}

TEST(GuidGenerator, CountIsClampedAndStatusIsSingularForOne)
{
    const struct { qint64 value; qint64 count; const char* status; } cases[] = {
        {0, 1, "Generated 1 GUID."}, {-7, 1, "Generated 1 GUID."}, {1, 1, "Generated 1 GUID."},
        {2, 2, "Generated 2 GUIDs."}, {1000, 1000, "Generated 1000 GUIDs."}, {1001, 1000, "Generated 1000 GUIDs."},
        {99999999, 1000, "Generated 1000 GUIDs."},
    };
    for (const auto& c : cases) {
        // Requests outside 1 to 1000 move to the nearer end, and the status words the limited
        // count, not the requested one.
        const qint64 count = GuidGenerator::ClampCount(c.value);
        EXPECT_EQ(count, c.count) << c.value;
        EXPECT_EQ(GuidGenerator::StatusText(count), QString::fromLatin1(c.status));
    }
}
