/*
 * Describes the backslash escape tool to ToolBase, builds its view on request and scores how well
 * a text suits it. Each CreateView call returns a new view without a parent.
 */
#include "tools/encoding/ui/BackslashEscapeTool.h"
#include "tools/encoding/ui/BackslashEscapeUI.h"
#include "textutil/BackslashEscape.h"

BackslashEscapeTool::BackslashEscapeTool()
    : ToolBase(QStringLiteral("Backslash Escape"),
               QStringLiteral("Encoding"),
               QStringLiteral("Escape and unescape strings for JSON, C, Python, regex, shell and SQL"),
               QStringLiteral("backslash escape unescape string quote json javascript python regex shell sql unicode \\\\n tab newline literal"),
               QStringLiteral("\\\\"))
{
}

qint64 BackslashEscapeTool::Detect(const QString& text)
{
    // Text accepted by LooksEscaped scores 40; other text scores 0.
    return BackslashEscape::LooksEscaped(text) ? 40 : 0;
}

ToolView* BackslashEscapeTool::CreateView()
{
    return new BackslashEscapeUI();
}
