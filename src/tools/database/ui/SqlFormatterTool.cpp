#include "tools/database/ui/SqlFormatterTool.h"

#include "tools/database/ui/SqlFormatterUI.h"

SqlFormatterTool::SqlFormatterTool()
    : ToolBase(QStringLiteral("SQL Formatter"),
               QStringLiteral("Database"),
               QStringLiteral("Pretty-print or minify SQL, with keyword case and indent options"),
               QStringLiteral("sql format formatter beautify minify query select insert update delete join pretty print database"),
               QStringLiteral("SQL"))
{
}

ToolView* SqlFormatterTool::CreateView()
{
    return new SqlFormatterUI();
}

qint64 SqlFormatterTool::Detect(const QString& text)
{
    const QString t = text.trimmed().toLower();
    static const char* const starts[] = {"select ",      "insert into ", "update ",     "delete from ",
                                         "create table ", "alter table ", "drop table ", "with "};
    bool statement = false;
    for (const char* s : starts) {
        if (t.startsWith(QLatin1String(s))) {
            statement = true;
            break;
        }
    }
    if (!statement)
        return 0;
    static const char* const clauses[] = {" from ", " set ", " values", " table ", " as "};
    for (const char* c : clauses) {
        if (t.indexOf(QLatin1String(c), 1) >= 1)
            return 65;
    }
    return 35;
}
