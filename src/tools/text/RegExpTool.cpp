#include "tools/text/RegExpTool.h"

RegExpTool::RegExpTool()
    : ToolBase(QStringLiteral("RegExp Tester"),
               QStringLiteral("Text"),
               QStringLiteral("Try regular expressions with highlighted matches, groups and replacement"),
               QStringLiteral("regex regexp regular expression pattern match replace test pcre"),
               QStringLiteral(".*"))
{
}
