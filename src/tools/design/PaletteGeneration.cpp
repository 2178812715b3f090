/*
 * Builds a list of colours from a base colour and a scheme row, then provides what is needed to
 * show and copy it: CSS lines, status texts, label colours and swatch positions. Hue schemes go
 * through HSL, while shades and tints blend the base directly in RGB. SwatchWidth, SwatchLeft and
 * HitIndex share one layout and must change together, or clicks would pick the wrong swatch.
 */
#include "tools/design/PaletteGeneration.h"
#include "tools/design/ColorMath.h"

#include <cmath>

namespace PaletteGeneration {

QStringList SchemeNames()
{
    // The row order is the case order in Palette, so the two have to be changed together.
    return {QStringLiteral("Complementary"), QStringLiteral("Analogous"), QStringLiteral("Triadic"),
            QStringLiteral("Split complementary"), QStringLiteral("Square"), QStringLiteral("Monochromatic"),
            QStringLiteral("Shades (toward black)"), QStringLiteral("Tints (toward white)")};
}

void AddHues(QList<QColor>& colors, double h, double s, double l, std::initializer_list<qint64> offsets)
{
    for (const qint64 offset : offsets)
        colors.append(ColorMath::ToColor(ColorMath::FromHSL(h + double(offset), s, l)));
}

QList<QColor> Palette(const QColor& base, qint64 scheme)
{
    const ColorMath::Hsl hsl = ColorMath::ToHSL(base);
    const double h = hsl.h, s = hsl.s, l = hsl.l;
    QList<QColor> colors;
    switch (scheme) {
    case 0: AddHues(colors, h, s, l, {0, 180}); break;
    case 1: AddHues(colors, h, s, l, {-60, -30, 0, 30, 60}); break;
    case 2: AddHues(colors, h, s, l, {0, 120, 240}); break;
    case 3: AddHues(colors, h, s, l, {0, 150, 210}); break;
    case 4: AddHues(colors, h, s, l, {0, 90, 180, 270}); break;
    case 5:
        // Hue and saturation stay while the base's own lightness is replaced by these levels.
        for (const double level : {0.15, 0.30, 0.45, 0.60, 0.75, 0.90})
            colors.append(ColorMath::ToColor(ColorMath::FromHSL(h, s, level)));
        break;
    default: {
        const QColor target = scheme == 6 ? QColor(0, 0, 0) : QColor(255, 255, 255);
        for (int i = 0; i <= 6; ++i)
            colors.append(ColorMath::Blend(base, target, (i / 7.0) * 0.85));
        break;
    }
    }
    return colors;
}

QString CssText(const QList<QColor>& colors)
{
    QString css;
    for (qsizetype i = 0; i < colors.size(); ++i) {
        if (i)
            css += QLatin1Char('\n');
        css += QStringLiteral("--color-") + QString::number(i + 1) + QStringLiteral(": ")
            + ColorMath::HexOf(colors[i]) + QLatin1Char(';');
    }
    return css;
}

QString CountStatus(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" colors. Click a swatch to copy its hex value.");
}

QString CopiedStatus(const QColor& color)
{
    return QStringLiteral("Copied ") + ColorMath::HexOf(color) + QStringLiteral(".");
}

double SwatchWidth(double width, qsizetype count)
{
    // Five swatches in a width of 500 share 500 - 32 = 468, or 93.6 each; the last starts at 406.4
    // and ends at 500.
    return count > 0 ? (width - 8.0 * double(count - 1)) / double(count) : 0;
}

double SwatchLeft(qsizetype index, double swatchWidth)
{
    return double(index) * (swatchWidth + 8);
}

qsizetype HitIndex(int x, int width, qsizetype count)
{
    if (count <= 0)
        return -1;
    // The pitch includes the gap, so a click in a gap counts for the swatch on its left: with a
    // pitch of 101.6, x = 100 gives index 0.
    const double pitch = SwatchWidth(width, count) + 8;
    if (!(pitch > 0))
        return -1;
    // floor keeps x = -1 at index -1, to be refused below; a plain cast would cut it to 0 and hit
    // the first swatch.
    const double index = std::floor(double(x) / pitch);
    if (index < 0 || index >= double(count))
        return -1;
    return qsizetype(index);
}

bool BlackLabel(const QColor& color)
{
    // A different rule from the luminance test in ColorPickerLogic: 46, 125, 210 gives about 111
    // here and so a white label, but a black one there.
    return 0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue() > 150;
}

QColor DialogStart(QStringView baseText)
{
    // The same colour as kDefaultBase; it stays in place when ParseHex fails.
    QColor c(46, 125, 210);
    ColorMath::ParseHex(baseText, c);
    return c;
}

} // namespace PaletteGeneration
