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
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    qint64 score = 0;
    for (const QStringView line : QStringView(unified).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("# ")) || line.startsWith(QLatin1String("## "))
            || line.startsWith(QLatin1String("### ")))
            score += 25;
        else if (line.startsWith(QLatin1String("- ")) || line.startsWith(QLatin1String("* "))
                 || line.startsWith(QLatin1String("> ")))
            score += 8;
        else if (line.startsWith(QLatin1String("```")))
            score += 15;
        // Nothing lowers the sum, so stop once the cap is reached.
        if (score >= 55)
            break;
    }
    if (unified.contains(QLatin1String("**")))
        score += 8;
    if (unified.contains(QLatin1String("](")))
        score += 8;
    return qMin<qint64>(score, 55);
}

ToolView* MarkdownTool::CreateView()
{
    return new MarkdownUI();
}
