#include "tools/json/ui/JSONFormatterTool.h"

JSONFormatterTool::JSONFormatterTool()
    : ToolBase(QStringLiteral("JSON Formatter"),
               QStringLiteral("JSON"),
               QStringLiteral("Pretty-print, minify, validate and sort JSON"),
               QStringLiteral("beautify prettify minify compact validate lint sort indent"),
               QStringLiteral("{ }"))
{
}

qint64 JSONFormatterTool::Detect(const QString&)
{
    // 90 when the trimmed text starts with "{" or "[" and JSONParser reads it,
    // 25 when that raises JSONParseException: JsonFormatterLogic::Detect,
    // once the JSON engine is linked in.
    return 0;
}
