/*
 * Checks the text written for one key and its value, first against fixed lines and then by parsing
 * it again. The round trip pairs awkward keys with awkward strings and expects both back
 * unchanged, so the writer's quoting and escaping must agree with the parser's rules.
 */
#include "editor/toml/TomlCodec.h"

#include <gtest/gtest.h>

using namespace TomlCodec;

TEST(TCWriter, Lines)
{
    EXPECT_EQ(KeyValue("bold", true), "bold = true");
    EXPECT_EQ(KeyValue("italic", false), "italic = false");
    EXPECT_EQ(KeyValue("name", QString()), "name = \"\"");
    EXPECT_EQ(KeyValue("name", "Nova Dark"), "name = \"Nova Dark\"");
    EXPECT_EQ(KeyValue("a b", "x"), "\"a b\" = \"x\"");
    EXPECT_EQ(KeyValue("q", "say \"hi\"\\"), "q = \"say \\\"hi\\\"\\\\\"");
}

TEST(TCWriter, EveryStringReadsBack)
{
    // Line breaks have to be written as escapes, since the parser turns raw ones into CR LF and
    // the lone LF and CR here would not survive.
    const QString values[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("tab\there"),
        QStringLiteral("quote \" and backslash \\ end"),
        QStringLiteral("line\nbreak\r\nand\rcr"),
        QStringLiteral("ctl \x01\x1f\x7f\b\f"),
        QStringLiteral("\u00E9\u4E2D") + QString::fromUcs4(U"\U0001F600"),
        QStringLiteral("\"\"\"triple"),
    };
    // The key a.b must be quoted, or it would be read back as a table a that holds b.
    const QString keys[] = {QStringLiteral("k"), QStringLiteral("a.b"), QStringLiteral("*default"),
                            QStringLiteral("with \"quote\""), QString()};
    for (const QString& key : keys) {
        for (const QString& v : values) {
            const QString line = KeyValue(key, v);
            TCDictionaryPtr d = ParseTOML(line);
            ASSERT_EQ(d->Count(), 1) << line.toStdString();
            EXPECT_EQ(d->Entries()[0].first, key) << line.toStdString();
            EXPECT_EQ(d->Entries()[0].second.AsString(), v) << line.toStdString();
        }
    }
    EXPECT_TRUE(ParseTOML(KeyValue("bold", true))->Value("bold").AsBoolean());
}

TEST(TCWriter, Colors)
{
    EXPECT_EQ(KeyValue("backColor", TCColor{0, 255, 0, 0}), "backColor = \"&h00FF0000\"");
    // Each field becomes two upper-case hex digits in field order, so 1 is written as 01.
    EXPECT_EQ(KeyValue("c", TCColor{0x80, 1, 2, 0xAB}), "c = \"&h800102AB\"");
    EXPECT_EQ(ColorText(TCColor{0, 255, 255, 255}), "&h00FFFFFF");
    EXPECT_EQ(ColorText(TCColor{}), "&h00000000");
}
