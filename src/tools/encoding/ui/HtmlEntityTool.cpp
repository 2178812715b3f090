/*
 * Registers the HTML Entities tool, creates its view and scores 55 for a text that HtmlEntities
 * finds encoded, 0 for any other.
 */
#include "tools/encoding/ui/HtmlEntityTool.h"
#include "tools/encoding/ui/HtmlEntityUI.h"
#include "textutil/HtmlEntities.h"

HtmlEntityTool::HtmlEntityTool()
    : ToolBase(QStringLiteral("HTML Entities"),
               QStringLiteral("Encoding"),
               QStringLiteral("Encode and decode HTML entities: named, decimal and hex"),
               QStringLiteral("html entity entities encode decode escape unescape amp lt gt quot nbsp numeric character reference xml"),
               QStringLiteral("&;"))
{
}

qint64 HtmlEntityTool::Detect(const QString& text)
{
    return HtmlEntities::LooksEncoded(text) ? 55 : 0;
}

// The view is made without a parent and the tool keeps no pointer to it.
ToolView* HtmlEntityTool::CreateView()
{
    return new HtmlEntityUI();
}
