/*
 * Describes the query tool to the application, creates its view and scores texts that look like a
 * SELECT.
 */
#include "tools/database/ui/SqlQueryTool.h"

#include "tools/database/ui/SqlQueryUI.h"
#include "app/DetectText.h"

SqlQueryTool::SqlQueryTool()
    : ToolBase(QStringLiteral("SQL Query"),
               QStringLiteral("Database"),
               QStringLiteral("Open a SQLite database and run SQL against it, with results in a table"),
               QStringLiteral("sql query sqlite database db select table rows run execute browse"),
               QStringLiteral("DB"))
{
}

ToolView* SqlQueryTool::CreateView()
{
    return new SqlQueryUI();
}

qint64 SqlQueryTool::Detect(const QString& text)
{
    const QStringView t = QStringView(text).trimmed();
    // "select a from t" scores 30 here and 65 in SqlFormatterTool; "select 1" scores 0 here and 35
    // there.
    if (DetectText::LoweredStart(t).startsWith(QLatin1String("select "))
        && DetectText::FindLowered(t, {QLatin1String(" from ")}))
        return 30;
    return 0;
}
