/*
 * Pins down how text turns into HTML character references and back. Encode runs in styles 0 to 3
 * against fixed tables; Decode, DecodeEntity and LooksEncoded get references that read and
 * ampersands that must stay as written. A sweep of the BMP then ties EntityFor to both decoders,
 * and a seeded random round trip ties Encode to Decode. Expected non-ASCII text is built through
 * UnicodeUtil, so look at failures in UnicodeUtilTest.cpp first.
 */
#include "textutil/HtmlEntities.h"
#include "textutil/UnicodeUtil.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <QSet>

using namespace HtmlEntities;

namespace {

// A surrogate in cps would come out as U+FFFD, so a test that needs a lone one has to build its
// QString from QChar instead.
QString Str(std::u32string_view cps)
{
    return UnicodeUtil::FromCodePoints(cps);
}

} // namespace

TEST(HtmlEntitiesEncode, EscapesTheFiveSpecialsInEveryStyle)
{
    for (int style = 0; style <= 3; ++style) {
        EXPECT_EQ(Encode(u"a < b & c", style), "a &lt; b &amp; c") << style;
        // The quote is written by name but the apostrophe as decimal &#39; in each style, even in
        // style 3, which writes hex elsewhere.
        EXPECT_EQ(Encode(u"<>\"'&", style), "&lt;&gt;&quot;&#39;&amp;") << style;
        // Other ASCII, controls and line breaks pass unchanged.
        const QString ascii = QStringLiteral("\t\r\n\x01 !#$%()*+,-./09:;=?@AZ[\\]^_`az{|}~\x7F");
        EXPECT_EQ(Encode(ascii, style), ascii) << style;
        EXPECT_EQ(Encode(u"", style), "") << style;
    }
}

TEST(HtmlEntitiesEncode, WritesNonAsciiPerStyle)
{
    // Style 1 prefers a name and falls back to decimal: U+0101 has none and gives 257. Style 2 is
    // decimal and style 3 upper-case hex, so U+20AC is 2*4096 + 10*16 + 12 = 8364 or x20AC.
    // U+1F600 is two UTF-16 units but must give one reference, 128512, not one per surrogate.
    const struct { std::u32string text; int style; const char* expected; } cases[] = {
        {U"caf\u00E9 \u20AC", 1, "caf&eacute; &euro;"},
        {U"caf\u00E9 \u20AC", 2, "caf&#233; &#8364;"},
        {U"caf\u00E9 \u20AC", 3, "caf&#xE9; &#x20AC;"},
        {U"\u0101", 1, "&#257;"},
        {U"\u00A0", 1, "&nbsp;"},
        {U"\u2329\u232A\u03D1", 1, "&lang;&rang;&thetasym;"},
        {U"\U0001F600", 3, "&#x1F600;"},
        {U"\U0001F600", 2, "&#128512;"},
        {U"\U0001F600", 1, "&#128512;"},
        {U"\u0085", 2, "&#133;"},
        {U"\u00E9", 7, "&#233;"}, // unknown styles write decimal
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode(Str(c.text), c.style), QString::fromLatin1(c.expected)) << c.expected;
    EXPECT_EQ(Encode(Str(U"caf\u00E9 \u20AC"), 0), Str(U"caf\u00E9 \u20AC"));
}

TEST(HtmlEntitiesEncode, LoneSurrogateBecomesReplacement)
{
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    EXPECT_EQ(Encode(lone, 2), "a&#65533;b");
    EXPECT_EQ(Encode(lone, 0), Str(U"a\uFFFDb"));
}

TEST(HtmlEntitiesDecode, ReplacesReferencesThatDecode)
{
    const struct { std::u32string text; std::u32string expected; } cases[] = {
        {U"1 &lt; 2 &amp;&amp; 3 &gt; 2", U"1 < 2 && 3 > 2"},
        {U"&#65;&#x42;&#X43;", U"ABC"},
        {U"&Eacute;&eacute;", U"\u00C9\u00E9"},
        {U"&thetasym;", U"\u03D1"},
        {U"&lang;&rang;", U"\u2329\u232A"},
        {U"&#1114111;", U"\U0010FFFF"},
        {U"&#x1F600;&#x1f600;", U"\U0001F600\U0001F600"},
        {U"&apos;&APOS;&Apos;", U"'''"},
        {U"&#0000000065;", U"A"},          // 11 characters between & and ;
        {U"&a&amp;", U"&a&"},
        {U"&&amp;", U"&&"},
        {U"&amp;lt;", U"&lt;"},          // decoded text is not read again
        {U"x&nbsp;y", U"x\u00A0y"},
        {U"", U""},
        {U"\U0001F600&amp;\U0001F600", U"\U0001F600&\U0001F600"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(Str(c.text)), Str(c.expected)) << Str(c.text).toStdString();
}

TEST(HtmlEntitiesDecode, LeavesOtherAmpersandsAsWritten)
{
    // Case counts in &EACUTE;, though not in apos. A number takes digits with no sign or space,
    // and must be a scalar value other than 0. The body is also bounded: &#0000000065; has 11
    // characters and decodes in the test above, while &#00000000065; has 12 and stays.
    const char* const unchanged[] = {
        "&EACUTE;", "&amp", "&;", "&#;", "&#x;", "&#0;", "&#xD800;", "&#xDFFF;", "&#x110000;",
        "&#12a;", "&#-5;", "&# 65;", "&#+65;", "&#x-41;", "&#00000000065;", "&unknown;",
        "&aposx;", "a & b", "&", "&&&&", "&#99999999999;", "&#xFFFFFFFFF;", "&\U0001F600;",
        "&verylongname;",
    };
    for (const char* s : unchanged) {
        const QString text = QString::fromUtf8(s);
        EXPECT_EQ(Decode(text), text) << s;
        // LooksEncoded must agree with Decode and say no where nothing would be replaced.
        EXPECT_FALSE(LooksEncoded(text)) << s;
    }
}

TEST(HtmlEntitiesDecode, DecodeEntityReadsOneBody)
{
    // DecodeEntity gets the part between & and ; and, unlike Decode, also reads bodies longer than
    // 11 characters.
    EXPECT_EQ(DecodeEntity(u"eacute"), Str(U"\u00E9"));
    EXPECT_EQ(DecodeEntity(u"#x20ac"), Str(U"\u20AC"));
    EXPECT_EQ(DecodeEntity(u"#000000000000000000000000065"), "A"); // long runs still read
    EXPECT_EQ(DecodeEntity(u"#99999999999999999999999999"), "");    // and never overflow
    EXPECT_EQ(DecodeEntity(u""), "");
    EXPECT_EQ(DecodeEntity(u"#"), "");
}

TEST(HtmlEntitiesDecode, LooksEncodedWhenOneReferenceDecodes)
{
    EXPECT_FALSE(LooksEncoded(u""));
    EXPECT_FALSE(LooksEncoded(u"a & b"));
    EXPECT_FALSE(LooksEncoded(u"&#0;"));
    EXPECT_TRUE(LooksEncoded(u"&amp;"));
    EXPECT_TRUE(LooksEncoded(u"Tom &amp Jerry &#39;"));
    EXPECT_TRUE(LooksEncoded(u"&&&&&&&&&&&&&&&&&quot;"));
}

TEST(HtmlEntitiesDecode, PathologicalInputStaysLinear)
{
    // A search from each "&" to the end would be quadratic here.
    const QString amps(1'000'000, QLatin1Char('&'));
    EXPECT_EQ(Decode(amps), amps);
    EXPECT_FALSE(LooksEncoded(amps));
    const QString tail = amps + QStringLiteral(";");
    EXPECT_EQ(Decode(tail), tail);
    const QString numbers = QStringLiteral("&#").repeated(400'000) + QStringLiteral("&#65;");
    EXPECT_EQ(Decode(numbers), QStringLiteral("&#").repeated(400'000) + QStringLiteral("A"));
}

TEST(HtmlEntitiesTable, HoldsTheFullEntitySet)
{
    QSet<QString> names;
    int count = 0;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        const QString name = EntityFor(cp);
        if (name.isEmpty())
            continue;
        ++count;
        names.insert(name);
        EXPECT_EQ(DecodeEntity(name), UnicodeUtil::CharFromCode(cp)) << name.toStdString();
        EXPECT_EQ(Decode(QLatin1Char('&') + name + QLatin1Char(';')), UnicodeUtil::CharFromCode(cp));
    }
    // Equal totals show that no two code points share a name.
    EXPECT_EQ(count, 252);
    EXPECT_EQ(names.size(), 252);
    EXPECT_FALSE(names.contains(QStringLiteral("apos")));
    EXPECT_EQ(EntityFor(0xE9), "eacute");
    EXPECT_EQ(EntityFor(0xC9), "Eacute");
    EXPECT_EQ(EntityFor(0x22), "quot");
    EXPECT_EQ(EntityFor(9830), "diams");
    // Decode accepts &apos; but the table has no name for U+0027, which fits Encode writing it as
    // &#39;.
    EXPECT_EQ(EntityFor(0x27), "");
    EXPECT_EQ(EntityFor(0x41), "");
    EXPECT_EQ(EntityFor(0x1F600), "");
    // Latin-1 block from nbsp to yuml is complete.
    for (char32_t cp = 160; cp <= 255; ++cp)
        EXPECT_FALSE(EntityFor(cp).isEmpty()) << unsigned(cp);
}

TEST(HtmlEntitiesRoundTrip, DecodeUndoesEveryStyle)
{
    // The fixed seed repeats the same texts on each run. The pool mixes the specials with # and ;
    // so a text can look like a reference by itself; it survives because Encode turns its & into
    // &amp;.
    QRandomGenerator rng(7);
    const char32_t pool[] = {'a', '&', '<', '>', '"', '\'', ';', '#', '\n', 0xE9, 0xA0, 0x2329,
                             0x20AC, 0x0101, 0x1F600, 0x10FFFF, 0xFFFD};
    for (int round = 0; round < 200; ++round) {
        std::u32string cps;
        const int len = rng.bounded(20);
        for (int i = 0; i < len; ++i)
            cps.push_back(pool[rng.bounded(int(std::size(pool)))]);
        const QString text = Str(cps);
        for (int style = 0; style <= 3; ++style)
            EXPECT_EQ(Decode(Encode(text, style)), text) << style;
    }
}
