#include "tools/preview/ui/MarkdownTool.h"
#include "tools/preview/ui/MarkdownUI.h"
#include <QList>

MarkdownTool::MarkdownTool()
    : ToolBase(QStringLiteral("Markdown Preview"),
               QStringLiteral("Text"),
               QStringLiteral("Write Markdown and see it rendered as you type, copy or save the HTML"),
               QStringLiteral("markdown md preview html render editor readme commonmark"),
               QStringLiteral("MD"))
{
}

qint64 MarkdownTool::Detect(const QString& text)
{
    // Lines end at CR LF, CR or LF. The text is walked in place: the line
    // starts are tested where they stand, and no test spans a line end.
    const QStringView t(text);
    const qsizetype n = t.size();
    qsizetype nextLf = t.indexOf(u'\n');
    qsizetype nextCr = t.indexOf(u'\r');
    qint64 score = 0;
    for (qsizetype start = 0;;) {
        const QStringView line = t.mid(start);
        if (line.startsWith(u"# ") || line.startsWith(u"## ") || line.startsWith(u"### "))
            score += 25;
        else if (line.startsWith(u"- ") || line.startsWith(u"* ") || line.startsWith(u"> "))
            score += 8;
        else if (line.startsWith(u"```"))
            score += 15;
        // Nothing lowers the sum, so stop once the cap is reached.
        if (score >= 55)
            return 55;
        if (nextLf >= 0 && nextLf < start)
            nextLf = t.indexOf(u'\n', start);
        if (nextCr >= 0 && nextCr < start)
            nextCr = t.indexOf(u'\r', start);
        qsizetype end = nextLf < 0 ? nextCr : (nextCr < 0 ? nextLf : qMin(nextLf, nextCr));
        if (end < 0)
            break;
        start = end + 1;
        if (t[end] == u'\r' && start < n && t[start] == u'\n')
            ++start;
    }
    if (t.contains(u"**"))
        score += 8;
    if (t.contains(u"]("))
        score += 8;
    return qMin<qint64>(score, 55);
}

ToolView* MarkdownTool::CreateView()
{
    return new MarkdownUI();
}
