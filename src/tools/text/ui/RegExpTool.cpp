/*
 * Passes the fixed texts that describe the regular expression tester to ToolBase and makes a new
 * view on each CreateView call.
 */
#include "tools/text/ui/RegExpTool.h"
#include "tools/text/ui/RegExpUI.h"

RegExpTool::RegExpTool()
    : ToolBase(QStringLiteral("RegExp Tester"),
               QStringLiteral("Text"),
               QStringLiteral("Try regular expressions with highlighted matches, groups and replacement"),
               QStringLiteral("regex regexp regular expression pattern match replace test pcre"),
               QStringLiteral(".*"))
{
}

ToolView* RegExpTool::CreateView()
{
    return new RegExpUI();
}
