/*
 * Describes the Color Picker through ToolBase and scores how much a text looks like a single
 * colour, 0 meaning no match.
 */
#include "tools/design/ColorPickerTool.h"
#include "textutil/UnicodeUtil.h"

ColorPickerTool::ColorPickerTool()
    : ToolBase(QStringLiteral("Color Picker"),
               QStringLiteral("Design"),
               QStringLiteral("Pick a color and convert it between hex, RGB, HSL and HSV"),
               QStringLiteral("color colour hex rgb hsl hsv picker contrast swatch"),
               QStringLiteral("RGB"))
{
}

qint64 ColorPickerTool::Detect(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')))
        return 0;
    // Runs after trimming and lower-casing, so " RGB(" still matches below.
    const qsizetype length = UnicodeUtil::CodePointCount(t);
    if (length > 40)
        return 0;
    // "#abc" has length 4 and "#aabbcc" 7; the digits themselves are not checked.
    if (t.startsWith(QLatin1Char('#')) && (length == 4 || length == 7))
        return 85;
    if (t.startsWith(QLatin1String("rgb(")) || t.startsWith(QLatin1String("hsl(")))
        return 80;
    return 0;
}
