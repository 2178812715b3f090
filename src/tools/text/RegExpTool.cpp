/*
 * Describes the RegExp Tester to the toolbox and makes its view; without GEARLOFT_TEXT_VIEWS the
 * UI class is not even included and CreateView returns null, which callers must expect.
 */
#include "tools/text/RegExpTool.h"
#ifdef GEARLOFT_TEXT_VIEWS
#include "tools/text/ui/RegExpUI.h"
#endif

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
#ifdef GEARLOFT_TEXT_VIEWS
    return new RegExpUI();
#else
    return nullptr;
#endif
}
