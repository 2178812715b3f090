/*
 * Checks the entity conversion without a view: text is encoded in each of four styles, decoded
 * again and compared with what went in. The status line reports the characters in and out, and a
 * separate function picks the mode for received text. The last test builds a text longer than
 * three chunks, so that references fall across the places where it is cut.
 */
#include "tools/encoding/HtmlEntityLogic.h"

#include <gtest/gtest.h>

using namespace HtmlEntityLogic;

TEST(HtmlEntityLogicTest, SampleInEveryStyle)
{
    struct Case {
        int style;
        const char* status;
        std::vector<const char*> pieces;
    };
    // Style 0 escapes markup characters and leaves accented letters alone. The others also write
    // those as references: named, decimal or hexadecimal, so U+00E9 becomes &eacute;, &#233; or
    // &#xE9;.
    const Case cases[] = {
        {0, "57 characters in, 83 out.", {"&lt;p class=&quot;note&quot;&gt;", "Caf\xC3\xA9 &amp; cr\xC3\xA8me", "&lt;/p&gt;"}},
        {1, "57 characters in, 126 out.", {"&eacute;", "&egrave;", "&ucirc;", "&euro;", "&mdash;", "&copy;"}},
        {2, "57 characters in, 120 out.", {"&#233;", "&#232;", "&#251;", "&#8364;", "&#8212;", "&#169;"}},
        {3, "57 characters in, 122 out.", {"&#xE9;", "&#xE8;", "&#xFB;", "&#x20AC;", "&#x2014;", "&#xA9;"}},
    };
    EXPECT_EQ(ModeForReceivedText(Sample()), Encode);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const EncodingLogic::Result r = Convert(Sample(), Encode, c.style);
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(r.isError);
        for (const char* piece : c.pieces)
            EXPECT_TRUE(r.output.contains(QString::fromUtf8(piece))) << piece;
        // Decoding gives the sample back with the counts reversed.
        const EncodingLogic::Result back = Convert(r.output, Decode, 0);
        // The decoder is not told which style was used, so it has to read all of them.
        EXPECT_EQ(back.output, Sample());
    }
}

TEST(HtmlEntityLogicTest, StatusAndModes)
{
    EXPECT_EQ(Convert(u"", Encode, 0).status, "Type or paste some text.");
    EXPECT_EQ(Convert(u"", Decode, 0).status, "Type or paste some text.");
    EXPECT_EQ(Convert(u"plain", Decode, 0).status, "5 characters in, 5 out.");
    // Two UTF-16 units, yet counted as one character.
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    EXPECT_EQ(Convert(emoji, Encode, 0).status, "1 characters in, 1 out.");
    EXPECT_EQ(Convert(QString(12345, QLatin1Char('a')), Encode, 0).status, "12,345 characters in, 12,345 out.");
    EXPECT_EQ(ModeForReceivedText(u"a &lt; b"), Decode);
    // A bare ampersand is not a reference, so the text still needs encoding.
    EXPECT_EQ(ModeForReceivedText(u"fish & chips"), Encode);
    EXPECT_EQ(StyleRows().size(), 4);
}

TEST(HtmlEntityLogicTest, LargeTextsDecodeAcrossPieces)
{
    // References straddle many piece boundaries; the result must equal a
    // decode of the whole text in one go.
    QString text;
    // These 38 units decode to 19. The lone '&' right before &lt; and the unknown &bogus; have to
    // come through unchanged.
    const QString unit = QStringLiteral("x &amp; &#233;&#x1F600;&&lt;y &bogus; ");
    while (text.size() < 3 * EncodingLogic::ChunkChars + 7)
        text += unit;
    const EncodingLogic::Result r = Convert(text, Decode, 0);
    QString expected;
    const QString decodedUnit = QStringLiteral("x & \u00E9") + QString::fromUcs4(U"\U0001F600", 1)
                                + QStringLiteral("&<y &bogus; ");
    // Divides without remainder, because the loop above appends whole units.
    const qsizetype units = text.size() / unit.size();
    for (qsizetype i = 0; i < units; ++i)
        expected += decodedUnit;
    EXPECT_EQ(r.output.size(), expected.size());
    EXPECT_TRUE(r.output == expected);
    const EncodingLogic::Result enc = Convert(r.output, Encode, 3);
    EXPECT_EQ(Convert(enc.output, Decode, 0).output, r.output);
}
