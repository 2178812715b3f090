/*
 * Checks the escape tool's rules apart from its window: which options apply, what a conversion
 * returns with its status, and which mode received text selects. The last test compares the
 * chunked conversion of a long text with a single call to the underlying escaper, which must give
 * the same result.
 */
#include "tools/encoding/BackslashEscapeLogic.h"
#include "textutil/BackslashEscape.h"

#include <gtest/gtest.h>

using namespace BackslashEscapeLogic;

TEST(BackslashEscapeLogicTest, ControlsFollowModeAndTarget)
{
    struct Case {
        int mode;
        int style;
        bool nonAscii;
        const char* caption;
    };
    // The non-ASCII option depends on both inputs: in Escape it is on for styles 0 and 2 and off
    // for 3 and 5, and in Unescape it is off even for style 0.
    const Case cases[] = {
        {Escape, 0, true, "Add quotes"},   {Escape, 2, true, "Add quotes"},   {Escape, 3, false, "Add quotes"},
        {Escape, 5, false, "Add quotes"},  {Unescape, 0, false, "Remove quotes"}, {Unescape, 4, false, "Remove quotes"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NonAsciiEnabled(c.mode, c.style), c.nonAscii) << c.mode << " " << c.style;
        EXPECT_EQ(WrapCaption(c.mode), c.caption);
    }
    EXPECT_EQ(ClampStyle(9), 5);
    EXPECT_EQ(ClampStyle(-3), 0);
    EXPECT_EQ(ClampStyle(2), 2);
    EXPECT_EQ(StyleRows().size(), 6);
}

TEST(BackslashEscapeLogicTest, ConvertAndStatus)
{
    // Quotes are added even around nothing, double for style 0 and single for style 4, while style
    // 3 adds none. The status still prompts for text.
    EXPECT_EQ(Convert(u"", Escape, 0, false, true).output, "\"\"");
    EXPECT_EQ(Convert(u"", Escape, 0, false, true).status, "Type or paste some text.");
    EXPECT_EQ(Convert(u"", Escape, 4, false, true).output, "''");
    EXPECT_EQ(Convert(u"", Escape, 3, false, true).output, "");
    const EncodingLogic::Result r = Convert(u"a\"b\tc", Escape, 0, false, false);
    EXPECT_EQ(r.output, "a\\\"b\\tc");
    // The quote and the tab each grow to two characters, so 5 become 7.
    EXPECT_EQ(r.status, "5 characters in, 7 out.");
    EXPECT_EQ(Convert(r.output, Unescape, 0, false, false).output, "a\"b\tc");
    EXPECT_EQ(Convert(QString(1234, QLatin1Char('\t')), Escape, 0, false, false).status,
              "1,234 characters in, 2,468 out.");
}

TEST(BackslashEscapeLogicTest, SampleAndReceivedMode)
{
    const QString sample = Sample();
    EXPECT_TRUE(sample.contains(QLatin1Char('\n')));
    EXPECT_TRUE(sample.endsWith(QStringLiteral("  C:\\temp\\notes.txt")));
    EXPECT_TRUE(sample.contains(QString::fromUcs4(U"caf\u00E9 \U0001F44B", 6)));
    // The path in the sample contains "\t" and "\n" as typed characters, yet the sample as a whole
    // must not switch the mode to Unescape.
    EXPECT_EQ(ModeForReceivedText(sample, Escape), Escape);
    EXPECT_EQ(ModeForReceivedText(u"a\\nb", Escape), Unescape);
    // Text without a hint keeps the current mode.
    EXPECT_EQ(ModeForReceivedText(u"plain", Unescape), Unescape);
}

TEST(BackslashEscapeLogicTest, LargeTextsEscapeLikeOneRun)
{
    QString text;
    const QString unit = QStringLiteral("say \"hi\"\t'x' caf\u00E9 ") + QString::fromUcs4(U"\U0001F44B", 1)
                         + QStringLiteral(" $HOME;\n");
    // More than two chunks long, so the text has to be split at least twice.
    while (text.size() < 2 * EncodingLogic::ChunkChars + 3)
        text += unit;
    for (int style = 0; style <= 5; ++style) {
        for (bool quotes : {false, true}) {
            SCOPED_TRACE(style * 10 + quotes);
            const EncodingLogic::Result r = Convert(text, Escape, style, true, quotes);
            // A plain truth check keeps these very long strings out of the failure message.
            EXPECT_TRUE(r.output == BackslashEscape::Escape(text, style, true, quotes));
        }
    }
}
