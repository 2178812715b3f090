/*
 * Describes the HTML entity tool to ToolBase through fixed texts: title, category, one-line
 * description and search words, all set once in the constructor and not changed here.
 */
#include "tools/encoding/HtmlEntityTool.h"

HtmlEntityTool::HtmlEntityTool()
    : ToolBase(QStringLiteral("HTML Entities"),
               QStringLiteral("Encoding"),
               QStringLiteral("Encode and decode HTML entities: named, decimal and hex"),
               QStringLiteral("html entity entities encode decode escape unescape amp lt gt quot nbsp numeric character reference xml"),
               QStringLiteral("&;"))
{
}

qint64 HtmlEntityTool::Detect(const QString&)
{
    // 55 when HtmlEntities::LooksEncoded(text) accepts it, once that is linked in.
    return 0;
}
