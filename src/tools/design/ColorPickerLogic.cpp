/*
 * Turns one colour into all the texts the picker shows, and turns edited or received text back
 * into a colour. A received text is first given a source name by SourceForReceived; ReadNotation
 * uses such a name to choose the ColorMath reader, and ErrorFor words the failure. The channel
 * fields are read separately and more strictly, as plain digits. Failed reads leave the output
 * colour unchanged.
 */
#include "tools/design/ColorPickerLogic.h"

#include <algorithm>
#include <cmath>

namespace ColorPickerLogic {

namespace {
QString Whole(double x)
{
    return QString::number(static_cast<qint64>(std::round(x)));
}
} // namespace

Forms FormsOf(const ColorMath::Rgb& c)
{
    Forms f;
    f.hex = ColorMath::HexOf(c);
    f.luminance = ColorMath::Luminance(c);
    // Near 0.179 black and white contrast equally: (L + 0.05) squared equals 1.05 * 0.05, so L is
    // about 0.1791. Above it black is the more readable label.
    f.blackLabel = f.luminance > 0.179;

    const double h = ColorMath::HueOf(c.r, c.g, c.b);
    const double mx = std::max({c.r, c.g, c.b}) / 255.0;
    const double mn = std::min({c.r, c.g, c.b}) / 255.0;
    const double d = mx - mn;
    const double l = (mx + mn) / 2;
    // HSL and HSV measure saturation differently, so both are worked out: 46, 125, 210 has 65%
    // here and 78% in sv. The zero tests avoid dividing by zero for greys and black.
    const double s = d != 0 ? d / (1 - std::abs(2 * l - 1)) : 0;
    const double sv = mx != 0 ? d / mx : 0;

    f.rgb = QStringLiteral("rgb(%1, %2, %3)").arg(c.r).arg(c.g).arg(c.b);
    // Rounding can write a hue of 360, as for 255, 0, 1 at about 359.76; FromHue wraps it to 0
    // when it is read back.
    f.hsl = QStringLiteral("hsl(%1, %2%, %3%)").arg(Whole(h), Whole(100 * s), Whole(100 * l));
    f.hsv = QStringLiteral("hsv(%1, %2%, %3%)").arg(Whole(h), Whole(100 * sv), Whole(100 * mx));

    const double L = f.luminance;
    // White has luminance 1 and black 0, so these are ContrastRatio's formula with one side fixed.
    f.contrastLine = QStringLiteral("Contrast: ") + ColorMath::Fixed2(1.05 / (L + 0.05))
        + QStringLiteral(":1 with white text, ") + ColorMath::Fixed2((L + 0.05) / 0.05)
        + QStringLiteral(":1 with black text.");
    return f;
}

bool ReadNotation(QStringView source, QStringView text, ColorMath::Rgb& out)
{
    if (source == u"hex")
        return ColorMath::ParseHex(text, out);
    if (source == u"rgb")
        return ColorMath::ParseRGB(text, out);
    if (source == u"hsl")
        return ColorMath::ParseHSL(text, out);
    if (source == u"hsv")
        return ColorMath::ParseHSV(text, out);
    return false;
}

QString ErrorFor(QStringView source)
{
    return QStringLiteral("Can't read that as a ") + source.toString().toUpper() + QStringLiteral(" color.");
}

bool ReadChannelValue(QStringView text, qint64& value)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return false;
    qint64 v = 0;
    for (const QChar c : t) {
        // Signs, points and inner spaces are refused, unlike in ColorMath::Numbers.
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
        // Saturate early: anything past 255 shows as 255.
        v = std::min<qint64>(v * 10 + (c.unicode() - u'0'), 256);
    }
    // "300" runs 3, 30, 256 and ends here as 255. The cap in the loop keeps v from overflowing
    // however many digits are typed.
    value = std::min<qint64>(v, 255);
    return true;
}

bool ReadChannelValues(QStringView red, QStringView green, QStringView blue, ColorMath::Rgb& out)
{
    // Collected in a local so that a bad blue field cannot leave out with new red and green
    // values.
    ColorMath::Rgb c;
    if (!ReadChannelValue(red, c.r) || !ReadChannelValue(green, c.g) || !ReadChannelValue(blue, c.b))
        return false;
    out = c;
    return true;
}

QString SourceForReceived(QStringView trimmedText)
{
    if (trimmedText.startsWith(u"rgb(", Qt::CaseInsensitive))
        return QStringLiteral("rgb");
    if (trimmedText.startsWith(u"hsl(", Qt::CaseInsensitive))
        return QStringLiteral("hsl");
    return QStringLiteral("hex");
}

} // namespace ColorPickerLogic
