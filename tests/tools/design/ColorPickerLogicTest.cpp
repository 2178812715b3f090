/*
 * Checks the logic behind the colour picker apart from its widgets: writing one colour in its text
 * forms, reading a chosen notation back, and validating typed channel values. It also checks how
 * received text is matched to a notation and how strongly the tool claims a piece of text. Reading
 * is strict and scoring is loose, so text that Detect accepts may still fail to parse. The tests
 * run independently of each other.
 */
#include "tools/design/ColorPickerLogic.h"
#include "tools/design/ui/ColorPickerTool.h"
#include <gtest/gtest.h>

using ColorMath::Rgb;

TEST(ColorPickerLogic, Forms)
{
    // The texts are rounded to whole numbers, so a hue of 359.76 shows as 360 and is not wrapped
    // to 0, and the greys 117 and 118 share one HSL text. Those two greys also bracket the point
    // where black text starts to contrast better than white, at a luminance of about 0.179, which
    // is where blackLabel turns true. For 1, 2, 3 the HSL saturation is 2 / 4 = 50%, but the HSV
    // one is 2 / 3 = 67%.
    const struct { Rgb rgb; const char* hex; const char* rgbText; const char* hsl; const char* hsv; bool black; const char* contrast; } cases[] = {
        {{46, 125, 210}, "#2E7DD2", "rgb(46, 125, 210)", "hsl(211, 65%, 50%)", "hsv(211, 78%, 82%)", true,
         "Contrast: 4.22:1 with white text, 4.98:1 with black text."},
        {{255, 255, 255}, "#FFFFFF", "rgb(255, 255, 255)", "hsl(0, 0%, 100%)", "hsv(0, 0%, 100%)", true,
         "Contrast: 1.00:1 with white text, 21.00:1 with black text."},
        {{0, 0, 0}, "#000000", "rgb(0, 0, 0)", "hsl(0, 0%, 0%)", "hsv(0, 0%, 0%)", false,
         "Contrast: 21.00:1 with white text, 1.00:1 with black text."},
        {{255, 0, 1}, "#FF0001", "rgb(255, 0, 1)", "hsl(360, 100%, 50%)", "hsv(360, 100%, 100%)", true, nullptr},
        {{255, 0, 0}, "#FF0000", "rgb(255, 0, 0)", "hsl(0, 100%, 50%)", "hsv(0, 100%, 100%)", true, nullptr},
        {{117, 117, 117}, "#757575", "rgb(117, 117, 117)", "hsl(0, 0%, 46%)", "hsv(0, 0%, 46%)", false, nullptr},
        {{118, 118, 118}, "#767676", "rgb(118, 118, 118)", "hsl(0, 0%, 46%)", "hsv(0, 0%, 46%)", true, nullptr},
        // colorsys: h 25, s 75 / 85.71, l 47.06, v 82.35
        {{210, 105, 30}, "#D2691E", "rgb(210, 105, 30)", "hsl(25, 75%, 47%)", "hsv(25, 86%, 82%)", true, nullptr},
        {{1, 2, 3}, "#010203", "rgb(1, 2, 3)", "hsl(210, 50%, 1%)", "hsv(210, 67%, 1%)", false, nullptr},
    };
    for (const auto& c : cases) {
        const ColorPickerLogic::Forms f = ColorPickerLogic::FormsOf(c.rgb);
        EXPECT_EQ(f.hex, QString::fromLatin1(c.hex));
        EXPECT_EQ(f.rgb, QString::fromLatin1(c.rgbText));
        EXPECT_EQ(f.hsl, QString::fromLatin1(c.hsl));
        EXPECT_EQ(f.hsv, QString::fromLatin1(c.hsv));
        EXPECT_EQ(f.blackLabel, c.black) << c.hex;
        // Rows with a null contrast leave that line unchecked.
        if (c.contrast)
            EXPECT_EQ(f.contrastLine, QString::fromLatin1(c.contrast));
    }
    // This agrees with the first row: 1.05 / 0.249 is about 4.22 and 0.249 / 0.05 about 4.98.
    EXPECT_NEAR(ColorPickerLogic::FormsOf({46, 125, 210}).luminance, 0.199, 1e-3);
}

TEST(ColorPickerLogic, NotationsAndMessages)
{
    Rgb out;
    // The first argument selects the parser; the text's own prefix doesn't.
    EXPECT_TRUE(ColorPickerLogic::ReadNotation(u"hex", u"#abc", out));
    EXPECT_EQ(out, (Rgb{170, 187, 204}));
    EXPECT_TRUE(ColorPickerLogic::ReadNotation(u"rgb", u"rgb(1, 2, 3)", out));
    EXPECT_TRUE(ColorPickerLogic::ReadNotation(u"hsl", u"hsl(210, 100%, 56%)", out));
    EXPECT_EQ(out, (Rgb{31, 143, 255}));
    EXPECT_TRUE(ColorPickerLogic::ReadNotation(u"hsv", u"hsv(200, 50%, 80%)", out));
    EXPECT_EQ(out, (Rgb{102, 170, 204}));
    EXPECT_FALSE(ColorPickerLogic::ReadNotation(u"hex", u"#ab", out));
    EXPECT_FALSE(ColorPickerLogic::ReadNotation(u"rgb", u"", out));
    EXPECT_FALSE(ColorPickerLogic::ReadNotation(u"hsl", u"hsl(120, 101%, 50%)", out));

    // The key appears in capitals and the rest of the sentence is the same for the four notations.
    EXPECT_EQ(ColorPickerLogic::ErrorFor(u"hex"), QStringLiteral("Can't read that as a HEX color."));
    EXPECT_EQ(ColorPickerLogic::ErrorFor(u"rgb"), QStringLiteral("Can't read that as a RGB color."));
    EXPECT_EQ(ColorPickerLogic::ErrorFor(u"hsl"), QStringLiteral("Can't read that as a HSL color."));
    EXPECT_EQ(ColorPickerLogic::ErrorFor(u"hsv"), QStringLiteral("Can't read that as a HSV color."));

    EXPECT_EQ(ColorPickerLogic::SourceForReceived(u"#1e90ff"), QStringLiteral("hex"));
    EXPECT_EQ(ColorPickerLogic::SourceForReceived(u"RGB(1,2,3)"), QStringLiteral("rgb"));
    EXPECT_EQ(ColorPickerLogic::SourceForReceived(u"hsl(1,2%,3%)"), QStringLiteral("hsl"));
    // HSV text isn't recognised here and falls back to "hex", in line with Detect, which scores it
    // 0.
    EXPECT_EQ(ColorPickerLogic::SourceForReceived(u"hsv(1,2%,3%)"), QStringLiteral("hex"));
}

TEST(ColorPickerLogic, ChannelValues)
{
    // Only plain digits with optional outer whitespace are read. Large values are capped at 255
    // instead of refused, unlike in ParseRGB, and that must hold even for a number too long for 64
    // bits.
    const struct { const char* text; bool ok; qint64 value; } cases[] = {
        {"0", true, 0}, {" 12 ", true, 12}, {"007", true, 7}, {"255", true, 255}, {"300", true, 255},
        {"999", true, 255}, {"99999999999999999999999", true, 255}, {"", false, 0}, {"  ", false, 0},
        {"1a", false, 0}, {"-5", false, 0}, {"1.5", false, 0}, {"1 2", false, 0}, {"\xd9\xa3", false, 0},
    };
    for (const auto& c : cases) {
        // A successful read can't give -1, so it shows whether a failed one wrote anything.
        qint64 v = -1;
        EXPECT_EQ(ColorPickerLogic::ReadChannelValue(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -1) << c.text;
    }
    Rgb out{5, 5, 5};
    // One bad field rejects the whole colour: the valid 12 and 3 must not be stored on their own.
    EXPECT_FALSE(ColorPickerLogic::ReadChannelValues(u"12", u"", u"3", out));
    EXPECT_EQ(out, (Rgb{5, 5, 5}));
    EXPECT_TRUE(ColorPickerLogic::ReadChannelValues(u"12", u"300", u"3", out));
    EXPECT_EQ(out, (Rgb{12, 255, 3}));
}

TEST(ColorPickerTool, Detect)
{
    ColorPickerTool tool;
    // Four characters plus 36 make 40, the longest rgb( text that still scores; one more digit
    // drops it to 0.
    const QString forty = QStringLiteral("rgb(") + QString(36, QLatin1Char('1'));
    // After a hash only the count of three or six matters, so "#xyz" scores 85 although ParseHex
    // refuses it. The rgb( and hsl( prefixes match in either case and need no closing bracket, but
    // a space before the bracket or an added "a" spoils them. Outer whitespace is ignored,
    // including a final newline, while a second line of text gives 0.
    const struct { QString text; qint64 score; } cases[] = {
        {QStringLiteral("#336699"), 85}, {QStringLiteral("  #ABC \t"), 85}, {QStringLiteral("#xyz"), 85},
        {QStringLiteral("#12345"), 0}, {QStringLiteral("#1234567"), 0},
        {QStringLiteral("RGB(1,2,3)"), 80}, {QStringLiteral("hsl(1,2%,3%)"), 80}, {QStringLiteral("HSL(1"), 80},
        {QStringLiteral("rgba(1,2,3,1)"), 0}, {QStringLiteral("hsla(1,2%,3%,1)"), 0}, {QStringLiteral("hsv(1,2%,3%)"), 0},
        {QStringLiteral("rgb (1,2,3)"), 0},
        {QStringLiteral("#336699\n"), 85}, {QStringLiteral("#336699\n#112233"), 0},
        {forty, 80}, {forty + QLatin1Char('1'), 0},
        {QString(), 0}, {QStringLiteral("   \n "), 0},
        {QStringLiteral("rgb(1,\r2,3)"), 80}, // a lone CR does not split lines
        {QStringLiteral("#\U0001F600\U0001F600\U0001F600"), 85}, // characters, not UTF-16 units
        {QStringLiteral("rgb(") + QString(50000, QLatin1Char('1')), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tool.Detect(c.text), c.score) << c.text.toStdString();
}
