/*
 * Checks palette building, the CSS and status texts and the swatch layout without opening a view.
 * Palettes are compared as hex strings in order, so the position of the base colour within a
 * scheme is checked too. The layout tests cover width, position and hit index with numbers that
 * have to agree, since a click must find the swatch that was drawn there.
 */
#include "tools/design/PaletteGeneration.h"
#include "tools/design/ColorMath.h"
#include <gtest/gtest.h>

using namespace PaletteGeneration;

namespace {
// Text makes a failed comparison readable, and avoids QColor's own equality, which also depends on
// the colour model a value was built with.
QStringList Hexes(const QList<QColor>& colors)
{
    QStringList out;
    for (const QColor& c : colors)
        out << ColorMath::HexOf(c);
    return out;
}
// A bad literal is reported but does not stop the test, because gtest's fatal assertions need a
// function returning void.
QColor Hex(const char* text)
{
    QColor c;
    EXPECT_TRUE(ColorMath::ParseHex(QString::fromLatin1(text), c)) << text;
    return c;
}
QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromLatin1(s);
    return out;
}
} // namespace

TEST(PaletteGeneration, SchemesOfTheDefaultBase)
{
    // Rows 0 to 4 turn the base hue of 211 degrees. Row 1 uses 151, 181, 211, 241 and 271, so the
    // base comes third, not first. Row 5 keeps the hue and sets the lightness to 15, 30, 45, 60,
    // 75 and 90%. The row -1 gives the same palette as row 7.
    const struct { qint64 row; QStringList colors; } cases[] = {
        {0, L({"#2E7DD2", "#D2832E"})},
        {1, L({"#2ED283", "#2ECFD2", "#2E7DD2", "#312ED2", "#832ED2"})},
        {2, L({"#2E7DD2", "#D22E7D", "#7DD22E"})},
        {3, L({"#2E7DD2", "#D2312E", "#CFD22E"})},
        {4, L({"#2E7DD2", "#D22ECF", "#D2832E", "#2ED231"})},
        {5, L({"#0E253F", "#1B4B7E", "#2970BD", "#5797DB", "#96BEE8", "#D5E5F6"})},
        {6, L({"#2E7DD2", "#286DB8", "#225E9F", "#1D4F85", "#17406C", "#123152", "#0C2139"})},
        {7, L({"#2E7DD2", "#478CD7", "#609CDC", "#7AACE2", "#93BCE7", "#ACCBED", "#C6DBF2"})},
        {-1, L({"#2E7DD2", "#478CD7", "#609CDC", "#7AACE2", "#93BCE7", "#ACCBED", "#C6DBF2"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hexes(Palette(Hex("#2E7DD2"), c.row)), c.colors) << c.row;
}

TEST(PaletteGeneration, OtherBases)
{
    // A grey has no saturation, so turning its hue gives the same grey five times. The darker
    // steps of row 6 fit a factor of 1 - 0.85 * k / 7 with the fraction dropped: for k = 1, 128 *
    // 0.8786 = 112.46 gives 112 (#70).
    const struct { const char* base; qint64 row; QStringList colors; } cases[] = {
        {"#D2691E", 1, L({"#D21E87", "#D21E2D", "#D2691E", "#D2C31E", "#87D21E"})},
        {"#FF0000", 0, L({"#FF0000", "#00FFFF"})},
        {"#FF0000", 2, L({"#FF0000", "#00FF00", "#0000FF"})},
        {"#808080", 1, L({"#808080", "#808080", "#808080", "#808080", "#808080"})},
        {"#808080", 6, L({"#808080", "#707070", "#606060", "#515151", "#414141", "#323232", "#222222"})},
        {"#808080", 7, L({"#808080", "#8F8F8F", "#9E9E9E", "#AEAEAE", "#BDBDBD", "#CDCDCD", "#DCDCDC"})},
        {"#000000", 7, L({"#000000", "#1E1E1E", "#3D3D3D", "#5C5C5C", "#7B7B7B", "#9A9A9A", "#B9B9B9"})},
        {"#FFFFFF", 6, L({"#FFFFFF", "#E0E0E0", "#C1C1C1", "#A2A2A2", "#838383", "#646464", "#454545"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hexes(Palette(Hex(c.base), c.row)), c.colors) << c.base << " row " << c.row;

    // Monochromatic of any grey: the same six greys.
    for (const char* grey : {"#000000", "#808080", "#FFFFFF"}) {
        const QStringList mono = Hexes(Palette(Hex(grey), 5));
        // Fatal, because the indexing below needs six entries.
        ASSERT_EQ(mono.size(), 6);
        EXPECT_EQ(mono[0], QStringLiteral("#262626"));
        EXPECT_EQ(mono[2], QStringLiteral("#737373"));
        EXPECT_EQ(mono[3], QStringLiteral("#999999"));
        EXPECT_EQ(mono[4], QStringLiteral("#BFBFBF"));
    }
    const qsizetype counts[] = {2, 5, 3, 3, 4, 6, 7, 7};
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(Palette(Hex("#123456"), row).size(), counts[row]);
}

TEST(PaletteGeneration, CssAndStatus)
{
    const QList<QColor> colors = Palette(Hex("#2E7DD2"), 1);
    EXPECT_EQ(CssText(colors),
              QStringLiteral("--color-1: #2ED283;\n--color-2: #2ECFD2;\n--color-3: #2E7DD2;\n--color-4: #312ED2;\n"
                             "--color-5: #832ED2;"));
    // No colours give an empty text, and the last variable of a filled list has no line break
    // after it.
    EXPECT_EQ(CssText({}), QString());
    EXPECT_EQ(CountStatus(5), QStringLiteral("5 colors. Click a swatch to copy its hex value."));
    EXPECT_EQ(CopiedStatus(QColor(46, 125, 210)), QStringLiteral("Copied #2E7DD2."));
    EXPECT_EQ(SchemeNames().size(), 8);
}

TEST(PaletteGeneration, SwatchGeometry)
{
    // The gap is 8: (736 - 3 * 8) / 4 = 178, and the fourth swatch starts at 3 * (178 + 8) = 558.
    EXPECT_DOUBLE_EQ(SwatchWidth(736, 4), 178);
    EXPECT_DOUBLE_EQ(SwatchLeft(3, 178), 558);
    EXPECT_DOUBLE_EQ(SwatchWidth(736, 5), 140.8);
    EXPECT_DOUBLE_EQ(SwatchLeft(4, 140.8), 595.2);
    // A gap belongs to the swatch on its left: with four swatches the first ends at 178, yet 180
    // still hits index 0 and 186 starts index 1. An empty palette and points beyond either end
    // give -1.
    const struct { int x, width; qsizetype n, index; } hits[] = {
        {180, 736, 4, 0}, {186, 736, 4, 1}, {148, 736, 5, 0}, {149, 736, 5, 1}, {735, 736, 5, 4},
        {0, 736, 0, -1}, {-1, 736, 4, -1}, {800, 736, 4, -1},
    };
    for (const auto& h : hits)
        EXPECT_EQ(HitIndex(h.x, h.width, h.n), h.index) << h.x << " of " << h.n;

    // On greys the switch to a black label lies between 149 and 151. The colour picker follows a
    // different rule: it puts a black label on (46, 125, 210), where this one chooses white.
    const struct { QColor c; bool black; } labels[] = {
        {QColor(46, 125, 210), false}, {QColor(151, 151, 151), true}, {QColor(149, 149, 149), false},
        {QColor(255, 255, 255), true}, {QColor(0, 0, 0), false}, {Hex("#2ED283"), true}, {Hex("#2ECFD2"), true},
        {Hex("#312ED2"), false},
    };
    for (const auto& l : labels)
        EXPECT_EQ(BlackLabel(l.c), l.black) << ColorMath::HexOf(l.c).toStdString();

    EXPECT_EQ(DialogStart(u"nope"), QColor(46, 125, 210));
    EXPECT_EQ(DialogStart(u" #fff "), QColor(255, 255, 255));
}
