/*
 * Gives the HTML preview its captions and search words, scores how much a text looks like HTML,
 * and creates the view on request.
 */
#include "tools/preview/ui/HtmlPreviewTool.h"
#include "tools/preview/ui/HtmlPreviewUI.h"
#include "app/DetectText.h"
#include <QtAlgorithms>

HtmlPreviewTool::HtmlPreviewTool()
    : ToolBase(QStringLiteral("HTML Preview"),
               QStringLiteral("Text"),
               QStringLiteral("Edit HTML with syntax highlighting and see it rendered live, at desktop, tablet or phone width"),
               QStringLiteral("html preview render web page css javascript editor markup viewer browser"),
               QStringLiteral("</>"))
{
}

qint64 HtmlPreviewTool::Detect(const QString& text)
{
    // One pass over the "<" of the text, read in place instead of lowered whole.
    const quint32 found = DetectText::FindLowered(
        text,
        {QLatin1String("<!doctype html"), QLatin1String("<html"), QLatin1String("<div"), QLatin1String("<p>"),
         QLatin1String("<p "), QLatin1String("<span"), QLatin1String("<body"), QLatin1String("<h1"),
         QLatin1String("<ul"), QLatin1String("<a href"), QLatin1String("<img"), QLatin1String("<table")},
        0b11);
    // A doctype or an html tag settles it: 70 beats the 55 that the other tags can reach together.
    if (found & 0b11)
        return 70;
    // Each other pattern counts once, however often it occurs: three found give 45, four give 60,
    // cut to 55.
    const qint64 score = 15 * qPopulationCount(found >> 2);
    return qMin<qint64>(score, 55);
}

ToolView* HtmlPreviewTool::CreateView()
{
    return new HtmlPreviewUI();
}
