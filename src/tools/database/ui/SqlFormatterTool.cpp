#include "tools/database/ui/SqlFormatterTool.h"

#include "tools/database/ui/SqlFormatterUI.h"
#include "app/DetectText.h"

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
    // Read in place: a pasted 50 MB text is neither trimmed nor lowered whole.
    const QStringView t = QStringView(text).trimmed();
    const QString start = DetectText::LoweredStart(t);
    static const char* const starts[] = {"select ",      "insert into ", "update ",     "delete from ",
                                         "create table ", "alter table ", "drop table ", "with "};
    bool statement = false;
    for (const char* s : starts) {
        if (start.startsWith(QLatin1String(s))) {
            statement = true;
            break;
        }
    }
    if (!statement)
        return 0;
    // The text starts with a keyword, so a clause found anywhere lies past its start.
    const quint32 clause = DetectText::FindLowered(
        t, {QLatin1String(" from "), QLatin1String(" set "), QLatin1String(" values"), QLatin1String(" table "),
            QLatin1String(" as ")});
    return clause ? 65 : 35;
}
