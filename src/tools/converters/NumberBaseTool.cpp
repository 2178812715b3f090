/*
 * Gives ToolBase the tool's descriptive texts and scores a pasted text by its number prefix, 60 or
 * 0.
 */
#include "tools/converters/NumberBaseTool.h"
#include "textutil/UnicodeUtil.h"

NumberBaseTool::NumberBaseTool()
    : ToolBase(QStringLiteral("Number Base"),
               QStringLiteral("Converters"),
               QStringLiteral("Convert numbers between decimal, hex, binary, octal and any base up to 36"),
               QStringLiteral("radix binary hex hexadecimal octal decimal convert"),
               QStringLiteral("0x"))
{
}

qint64 NumberBaseTool::Detect(const QString& text)
{
    const QString t = text.trimmed().toLower();
    // The limit counts code points after trimming: 70 still pass, 71 do not.
    if (UnicodeUtil::CodePointCount(t) > 70)
        return 0;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0b")) || t.startsWith(QLatin1String("0o")))
        return 60;
    return 0;
}
