#include "tools/text/ui/LineSortTool.h"
#include "tools/text/ui/LineSortUI.h"

LineSortTool::LineSortTool()
    : ToolBase(QStringLiteral("Line Sort and Dedupe"),
               QStringLiteral("Text"),
               QStringLiteral("Sort lines, remove duplicates and blank lines, trim, reverse or shuffle"),
               QStringLiteral("sort dedupe duplicates unique lines list order shuffle reverse"),
               QStringLiteral("A-Z"))
{
}

qint64 LineSortTool::Detect(const QString& text)
{
    return text.trimmed().count(QLatin1Char('\n')) >= 2 ? 20 : 0;
}

ToolView* LineSortTool::CreateView()
{
    return new LineSortUI();
}
