/*
 * Presents the JSON and CSV converter to the application: descriptive strings go to ToolBase,
 * detection is answered by JsonCsvLogic, and each call for a view builds a new JsonCsvUI.
 */
#include "tools/json/ui/JsonCsvTool.h"
#include "tools/json/JsonCsvLogic.h"
#include "tools/json/ui/JsonCsvUI.h"

JsonCsvTool::JsonCsvTool()
    : ToolBase(QStringLiteral("JSON and CSV"),
               QStringLiteral("JSON"),
               QStringLiteral("Convert JSON to CSV and CSV to JSON, with nested data flattened"),
               QStringLiteral("json csv convert table spreadsheet excel comma delimited tsv rows columns flatten"),
               QStringLiteral("CSV"))
{
}

qint64 JsonCsvTool::Detect(const QString& text)
{
    return JsonCsvLogic::Detect(text);
}

ToolView* JsonCsvTool::CreateView()
{
    return new JsonCsvUI();
}
