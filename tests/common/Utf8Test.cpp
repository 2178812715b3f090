/*
 * Checks that decoding UTF-8 bytes or code points into a QString keeps every leading U+FEFF.
 */
#include "common/Utf8.h"

#include <gtest/gtest.h>

using namespace Gearloft;

TEST(Utf8Test, TextFromUtf8KeepsLeadingByteOrderMarks)
{
    const QString bom(QChar(0xFEFF));
    // The first literal is split because a, b and c would otherwise be read as further hex digits.
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF" "abc"), bom + QStringLiteral("abc")},
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"), bom + bom},
        {QByteArray("a\xEF\xBB\xBF"), QStringLiteral("a") + bom},
        {QByteArray("\xC3\xA9\xFF"), QStringLiteral("\u00E9\uFFFD")},
        {QByteArray(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFromUtf8(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(Utf8Test, TextFromCodePointsKeepsLeadingByteOrderMarks)
{
    // 0x1F600 needs a surrogate pair, so these four code points make five UTF-16 units.
    const char32_t two[] = {0xFEFF, 0xFEFF, U'x', 0x1F600};
    EXPECT_EQ(TextFromCodePoints(two, 4), QStringLiteral("\uFEFF\uFEFFx\U0001F600"));
    EXPECT_EQ(TextFromCodePoint(0xFEFF), QStringLiteral("\uFEFF"));
    EXPECT_EQ(TextFromCodePoints(two, 0), QString());
}
