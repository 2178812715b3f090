/*
 * Presents the JSON formatter to the application: it hands its descriptive strings to ToolBase,
 * passes detection straight on to JsonFormatterLogic, and builds a new JSONFormatterUI on each
 * call for a view.
 */
#include "tools/json/ui/JSONFormatterTool.h"
#include "tools/json/JsonFormatterLogic.h"
#include "tools/json/ui/JSONFormatterUI.h"

JSONFormatterTool::JSONFormatterTool()
    : ToolBase(QStringLiteral("JSON Formatter"),
               QStringLiteral("JSON"),
               QStringLiteral("Pretty-print, minify, validate and sort JSON"),
               QStringLiteral("beautify prettify minify compact validate lint sort indent"),
               QStringLiteral("{ }"))
{
}

qint64 JSONFormatterTool::Detect(const QString& text)
{
    return JsonFormatterLogic::Detect(text);
}

ToolView* JSONFormatterTool::CreateView()
{
    return new JSONFormatterUI();
}
