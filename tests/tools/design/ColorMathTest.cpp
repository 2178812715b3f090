/*
 * Runs tables of inputs and expected results through ColorMath, from pulling numbers out of free
 * text to parsing colours, measuring contrast, blending and converting to HSL and back. The
 * parsers report success as a bool and write through an output argument, so the tests of failing
 * input fill that argument with a marker colour first and check that it survives. Several expected
 * values come from Python's colorsys or a separate WCAG implementation, so they don't depend on
 * the code under test. The tests share no state and can run in any order.
 */
#include "tools/design/ColorMath.h"
#include <gtest/gtest.h>
#include <cmath>

using ColorMath::Rgb;

namespace {
std::string S(const QString& s)
{
    return s.toStdString();
}
} // namespace

TEST(ColorMath, Numbers)
{
    // A hyphen straight after a digit separates, while one after a space is a sign: "5-3" gives 5
    // and 3, "5 -3" gives 5 and -3. In "5--3" the first hyphen separates and the second is the
    // sign. Exponents aren't read, so "1e3" is 1 and 3, and a comma splits numbers instead of
    // marking decimals.
    const struct { const char* text; QList<double> numbers; } cases[] = {
        {"rgb(255, 128, 0)", {255, 128, 0}},
        {"hsl(-30, 50%, 50%)", {-30, 50, 50}},
        {"5-3", {5, 3}},
        {"5 -3", {5, -3}},
        {"5--3", {5, -3}},
        {"1 --5", {1, 5}},
        {"1e3", {1, 3}},
        {"1,5", {1, 5}},
        {".5", {0.5}},
        {"rgb(255, 0, 0).", {255, 0, 0, 0}}, // the final full stop is a fourth number
        {"1.2.3", {1.2}},                    // malformed: its well-formed start
        {"-.", {0}},
        {"12\u00b0 34", {12, 34}},
        {"-", {}},
        {"abc", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorMath::Numbers(QString::fromUtf8(c.text)), c.numbers) << c.text;

    // Too long for a double: infinite with its sign, or 0 when all zeros.
    const QList<double> huge = ColorMath::Numbers(QStringLiteral("-1") + QString(400, QLatin1Char('0')));
    // ASSERT ends the test on a wrong size, so the next line can't index an empty list.
    ASSERT_EQ(huge.size(), 1);
    EXPECT_TRUE(std::isinf(huge[0]) && huge[0] < 0);
    // This is 1e-401, far below the smallest positive double, so it reads as 0 but still counts as
    // a number.
    const QList<double> tiny = ColorMath::Numbers(QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1"));
    ASSERT_EQ(tiny.size(), 1);
    EXPECT_EQ(tiny[0], 0);
}

TEST(ColorMath, ParseHex)
{
    // The hash is optional, either case works and surrounding whitespace is dropped. Three digits
    // are each doubled: "#369" becomes 33, 66, 99 in hex, which is 51, 102, 153.
    const struct { const char* text; Rgb rgb; } good[] = {
        {"#FFF", {255, 255, 255}}, {"  #0a0B0c ", {10, 11, 12}}, {"abc", {170, 187, 204}},
        {"#1E90FF", {30, 144, 255}}, {"#336699", {51, 102, 153}}, {"336699", {51, 102, 153}},
        {"#369", {51, 102, 153}}, {"369", {51, 102, 153}}, {"\t#AbCdEf\r\n", {171, 205, 239}},
    };
    for (const auto& c : good) {
        Rgb out{1, 2, 3};
        EXPECT_TRUE(ColorMath::ParseHex(QString::fromUtf8(c.text), out)) << c.text;
        EXPECT_EQ(out, c.rgb) << c.text;
    }
    // Only three or six digits pass, so the eight-digit form with alpha fails too. Whitespace is
    // accepted around the text but not inside it, and the last entry shows that three characters
    // outside ASCII don't count as digits.
    const char* bad[] = {"#ffff", "##fff", "0xffffff", "ff 00 ff", "#12345g", "#", "", "12345", "1234567",
                         "# 336699", "&h336699", "#33669g", "#xyz", "#ffffffff", "\xef\xbc\xa1\xef\xbc\xa2\xef\xbc\xa3"};
    for (const char* text : bad) {
        Rgb out{1, 2, 3};
        EXPECT_FALSE(ColorMath::ParseHex(QString::fromUtf8(text), out)) << text;
        EXPECT_EQ(out, (Rgb{1, 2, 3})) << "untouched after " << text;
    }
    // The QColor overload must keep the caller's colour on failure as well.
    QColor kept(9, 8, 7);
    EXPECT_FALSE(ColorMath::ParseHex(u"#12", kept));
    EXPECT_EQ(kept, QColor(9, 8, 7));
}

TEST(ColorMath, ParseRgbHslHsv)
{
    enum Kind { RGB, HSL, HSV };
    // ParseRGB looks only at the numbers, so the name and percent signs don't matter, but there
    // must be exactly three. The range is checked before rounding: 254.6 becomes 255, while 255.4
    // and -0.4 fail although they would round into range. Hue wraps, so -120 is 240, pure blue,
    // whereas saturation, lightness and value outside 0 to 100 fail. A bare 0.5 means half a
    // percent: a lightness of 0.005 times 255 is about 1.3, hence 1, 1, 1.
    const struct { Kind kind; const char* text; bool ok; Rgb rgb; } cases[] = {
        {RGB, "255 0 0", true, {255, 0, 0}},
        {RGB, "rgb(30,144,255)", true, {30, 144, 255}},
        {RGB, "rgb(254.6, 0, 0)", true, {255, 0, 0}},
        {RGB, "rgb(100%, 0%, 0%)", true, {100, 0, 0}},
        {RGB, "hsv(1, 2, 3)", true, {1, 2, 3}},
        {RGB, "rgb(255.4, 0, 0)", false, {}},
        {RGB, "rgb(-0.4, 0, 0)", false, {}},
        {RGB, "rgba(1, 2, 3, 0.5)", false, {}},
        {RGB, "rgb(30 144 255 / 50%)", false, {}},
        {RGB, "rgb(0, 0)", false, {}},
        {RGB, "rgb(255, 0, 0).", false, {}},
        {RGB, "", false, {}},
        {HSL, "hsl(0, 100%, 50%)", true, {255, 0, 0}},
        {HSL, "hsl(360, 100%, 50%)", true, {255, 0, 0}},
        {HSL, "hsl(720, 100%, 50%)", true, {255, 0, 0}},
        {HSL, "hsl(-120, 100%, 50%)", true, {0, 0, 255}},
        {HSL, "hsl(210, 100%, 56%)", true, {31, 143, 255}},
        {HSL, "hsl(120, 0.5, 0.5)", true, {1, 1, 1}},
        // Checked against Python's colorsys.hls_to_rgb, rounded.
        {HSL, "hsl(120, 50%, 25%)", true, {32, 96, 32}},
        {HSL, "hsl(300, 20%, 80%)", true, {214, 194, 214}},
        {HSL, "hsl(120, 101%, 50%)", false, {}},
        {HSL, "hsl(120, 50%, -1%)", false, {}},
        {HSL, "hsl(1" "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
              "0000000000000000000000, 100%, 50%)", true, {255, 0, 0}}, // a hue beyond doubles reads as 0
        {HSV, "hsv(0, 0%, 100%)", true, {255, 255, 255}},
        {HSV, "hsv(240, 100%, 100%)", true, {0, 0, 255}},
        {HSV, "hsv(200, 50%, 80%)", true, {102, 170, 204}},
        {HSV, "hsv(0, 100%, 0%)", true, {0, 0, 0}},
        // colorsys.hsv_to_rgb(330/360, .25, .9) = 229.5, 172.125, 200.81
        {HSV, "hsv(330, 25%, 90%)", true, {230, 172, 201}},
        {HSV, "hsv(0, 100%, 101%)", false, {}},
    };
    for (const auto& c : cases) {
        Rgb out{7, 7, 7};
        const QString text = QString::fromUtf8(c.text);
        const bool ok = c.kind == RGB ? ColorMath::ParseRGB(text, out)
            : c.kind == HSL          ? ColorMath::ParseHSL(text, out)
                                     : ColorMath::ParseHSV(text, out);
        EXPECT_EQ(ok, c.ok) << c.text;
        // Failing rows carry an empty rgb, so they are compared with the marker instead.
        EXPECT_EQ(out, (c.ok ? c.rgb : Rgb{7, 7, 7})) << c.text;
    }
}

TEST(ColorMath, HueClampLinearHexByte)
{
    // For 30, 144, 255 blue is largest, so the hue is 240 + 60 * (30 - 144) / 225 = 209.6. For
    // 255, 0, 1 the raw angle is about -0.235, which is moved up by 360. Greys have no hue and
    // give 0.
    const struct { Rgb rgb; double hue; } hues[] = {
        {{255, 0, 0}, 0}, {{255, 255, 0}, 60}, {{0, 255, 255}, 180}, {{255, 0, 255}, 300},
        {{30, 144, 255}, 209.6}, {{128, 128, 128}, 0}, {{0, 0, 0}, 0}, {{255, 0, 1}, 359.7647},
        {{46, 125, 210}, 211.0976},
    };
    for (const auto& c : hues)
        EXPECT_NEAR(ColorMath::HueOf(c.rgb.r, c.rgb.g, c.rgb.b), c.hue, 1e-4) << c.hue;

    // Halves round up, as 127.5 shows. NaN must be handled explicitly because it compares false
    // with both limits; it gives 0.
    const struct { double x; qint64 v; } clamps[] = {
        {-3.2, 0}, {300, 255}, {254.6, 255}, {127.5, 128}, {0.49, 0}, {NAN, 0}, {INFINITY, 255}, {-INFINITY, 0}};
    for (const auto& c : clamps)
        EXPECT_EQ(ColorMath::Clamp255(c.x), c.v) << c.x;

    EXPECT_EQ(ColorMath::Linear(0), 0);
    EXPECT_EQ(ColorMath::Linear(255), 1);
    // The switch from the straight segment to the power curve lies between 10 / 255 (about 0.0392)
    // and 11 / 255 (about 0.0431), so these two lines pin both sides of it.
    EXPECT_DOUBLE_EQ(ColorMath::Linear(10), 10 / 255.0 / 12.92);
    EXPECT_DOUBLE_EQ(ColorMath::Linear(11), std::pow((11 / 255.0 + 0.055) / 1.055, 2.4));

    // Two digits are a minimum width, not a limit: 256 gives "100". A caller building a six-digit
    // colour has to keep its values within 0 to 255.
    const struct { qint64 n; const char* hex; } bytes[] = {{0, "00"}, {5, "05"}, {10, "0A"}, {255, "FF"}, {256, "100"}};
    for (const auto& c : bytes)
        EXPECT_EQ(ColorMath::HexByte(c.n), QString::fromLatin1(c.hex));
}

TEST(ColorMath, HexOfRoundTrip)
{
    EXPECT_EQ(ColorMath::HexOf(QColor(51, 102, 153)), QStringLiteral("#336699"));
    EXPECT_EQ(ColorMath::HexOf(QColor(171, 205, 239)), QStringLiteral("#ABCDEF"));
    // The channels follow different formulas, so swapping two of them would show up in the
    // comparison.
    for (int v = 0; v < 256; v += 3) {
        const QColor c(v, 255 - v, (v * 7) % 256);
        QColor back;
        ASSERT_TRUE(ColorMath::ParseHex(ColorMath::HexOf(c), back));
        EXPECT_EQ(back, c);
    }
}

TEST(ColorMath, LuminanceAndContrast)
{
    const QColor black(0, 0, 0), white(255, 255, 255);
    EXPECT_EQ(ColorMath::Luminance(black), 0);
    EXPECT_EQ(ColorMath::Luminance(white), 1);
    // Contrast is (lighter + 0.05) / (darker + 0.05), here 1.05 / 0.05 = 21. The order of the
    // arguments must not matter.
    EXPECT_DOUBLE_EQ(ColorMath::ContrastRatio(black, white), 21);
    EXPECT_DOUBLE_EQ(ColorMath::ContrastRatio(white, black), 21);
    // Ratios from an independent WCAG 2 implementation (Python).
    const struct { const char* a; const char* b; double ratio; } pairs[] = {
        {"595959", "FFFFFF", 7.004729}, {"9F9F9F", "121212", 7.077829}, {"3C78C3", "FFFFFF", 4.499923},
        {"242424", "AEAEAE", 6.996659}, {"000000", "595959", 2.997975}, {"767676", "FFFFFF", 4.542225},
        {"2E7DD2", "FFFFFF", 4.216661}, {"FF0000", "00FF00", 2.913938}, {"336699", "F0E68C", 4.684691},
        {"1E90FF", "000000", 6.488507}, {"777777", "FFFFFF", 4.478089}, {"7A7A7A", "7A7A7A", 1},
    };
    for (const auto& p : pairs) {
        QColor a, b;
        ASSERT_TRUE(ColorMath::ParseHex(QString::fromLatin1(p.a), a));
        ASSERT_TRUE(ColorMath::ParseHex(QString::fromLatin1(p.b), b));
        EXPECT_NEAR(ColorMath::ContrastRatio(a, b), p.ratio, 1e-6) << p.a << " on " << p.b;
        EXPECT_DOUBLE_EQ(ColorMath::ContrastRatio(a, b), ColorMath::ContrastRatio(b, a));
    }
}

TEST(ColorMath, Blend)
{
    // t is the share of the second colour. 119 * 0.99 = 117.81 becomes 117, and the midpoint 127.5
    // becomes 127, unlike Clamp255, which would give 128.
    const struct { QColor a, b; double t; QColor out; } cases[] = {
        {QColor(119, 119, 119), QColor(0, 0, 0), 0.01, QColor(117, 117, 117)}, // cut, not rounded
        {QColor(10, 20, 30), QColor(200, 100, 0), 0, QColor(10, 20, 30)},
        {QColor(10, 20, 30), QColor(200, 100, 0), 1, QColor(200, 100, 0)},
        {QColor(0, 0, 0), QColor(255, 255, 255), 0.5, QColor(127, 127, 127)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorMath::Blend(c.a, c.b, c.t), c.out) << c.t;
}

TEST(ColorMath, ToHslMatchesColorsys)
{
    // colorsys.rgb_to_hls, hue in degrees and s, l in percent.
    const struct { QColor c; double h, s, l; } cases[] = {
        {QColor(46, 125, 210), 211.0976, 64.5669, 50.1961},
        {QColor(30, 144, 255), 209.6, 100, 55.8824},
        {QColor(210, 105, 30), 25, 75, 47.0588},
        {QColor(255, 0, 1), 359.7647, 100, 50},
        {QColor(117, 117, 117), 0, 0, 45.8824},
    };
    for (const auto& c : cases) {
        const ColorMath::Hsl hsl = ColorMath::ToHSL(c.c);
        EXPECT_NEAR(hsl.h, c.h, 1e-4);
        // ToHSL returns s and l as fractions from 0 to 1, while the table holds percent.
        EXPECT_NEAR(hsl.s * 100, c.s, 1e-4);
        EXPECT_NEAR(hsl.l * 100, c.l, 1e-4);
    }
    // Through HSL and back gives every colour unchanged.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 51) {
                // The steps 15, 17 and 51 all divide 255, so both ends of each channel are
                // covered. The round trip relies on passing the unrounded doubles straight to
                // FromHSL; whole degrees and percents would lose colours.
                const ColorMath::Hsl hsl = ColorMath::ToHSL(QColor(r, g, b));
                EXPECT_EQ(ColorMath::FromHSL(hsl.h, hsl.s, hsl.l), (Rgb{r, g, b}));
            }
}
