#include "tools/json/ui/JsonCsvTool.h"

JsonCsvTool::JsonCsvTool()
    : ToolBase(QStringLiteral("JSON and CSV"),
               QStringLiteral("JSON"),
               QStringLiteral("Convert JSON to CSV and CSV to JSON, with nested data flattened"),
               QStringLiteral("json csv convert table spreadsheet excel comma delimited tsv rows columns flatten"),
               QStringLiteral("CSV"))
{
}

qint64 JsonCsvTool::Detect(const QString&)
{
    // 45 for a table whose first lines split alike by JsonCsv::DetectDelimiter:
    // JsonCsvLogic::Detect, once the JSON engine is linked in.
    return 0;
}
