#include "tools/design/ui/ColorPickerTool.h"
#include "tools/design/ui/ColorPickerUI.h"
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
    // Trim without copying: a pasted 50 MB text is declined by length alone.
    const QStringView t = QStringView(text).trimmed();
    // More than 80 UTF-16 units is always more than 40 characters.
    if (t.size() > 80)
        return 0;
    const qsizetype length = UnicodeUtil::CodePointCount(t);
    if (length > 40)
        return 0;
    // Only a line feed splits lines here; a lone carriage return does not.
    if (t.contains(u'\n'))
        return 0;
    if (t.startsWith(u'#') && (length == 4 || length == 7))
        return 85;
    if (t.startsWith(u"rgb(", Qt::CaseInsensitive) || t.startsWith(u"hsl(", Qt::CaseInsensitive))
        return 80;
    return 0;
}

ToolView* ColorPickerTool::CreateView()
{
    return new ColorPickerUI();
}
