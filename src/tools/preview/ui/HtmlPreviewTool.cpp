#include "tools/preview/ui/HtmlPreviewTool.h"
#include "tools/preview/ui/HtmlPreviewUI.h"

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
    const QString t = text.toLower();
    if (t.contains(QLatin1String("<!doctype html")) || t.contains(QLatin1String("<html")))
        return 70;
    static const char* const tags[] = {"<div", "<p>", "<p ", "<span", "<body", "<h1", "<ul", "<a href", "<img", "<table"};
    qint64 score = 0;
    for (const char* tag : tags) {
        if (t.contains(QLatin1String(tag)))
            score += 15;
    }
    return qMin<qint64>(score, 55);
}

ToolView* HtmlPreviewTool::CreateView()
{
    return new HtmlPreviewUI();
}
