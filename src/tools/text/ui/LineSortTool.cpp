/*
 * Describes the line sorting tool to the application, creates its view and scores how well a text
 * suits it.
 */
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
    // Two line feeds inside the trimmed text: stop at the second.
    const QStringView t = QStringView(text).trimmed();
    const qsizetype first = t.indexOf(u'\n');
    // "a\nb\nc" has line feeds at 1 and 3 and scores 20; "a\nb" has one and scores 0, as do blank
    // lines at the ends, trimmed off before.
    return first >= 0 && t.indexOf(u'\n', first + 1) >= 0 ? 20 : 0;
}

ToolView* LineSortTool::CreateView()
{
    return new LineSortUI();
}
