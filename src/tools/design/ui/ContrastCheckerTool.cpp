/*
 * Hands ToolBase the fixed texts that describe the Contrast Checker, and makes a new
 * ContrastCheckerUI on each CreateView call, so no view is shared between calls.
 */
#include "tools/design/ui/ContrastCheckerTool.h"
#include "tools/design/ui/ContrastCheckerUI.h"

ContrastCheckerTool::ContrastCheckerTool()
    : ToolBase(QStringLiteral("Contrast Checker"),
               QStringLiteral("Design"),
               QStringLiteral("Check text and background contrast for light and dark mode against the WCAG guidelines"),
               QStringLiteral("contrast wcag accessibility a11y color colour ratio aa aaa text background dark mode light"),
               QStringLiteral("Aa"))
{
}

ToolView* ContrastCheckerTool::CreateView()
{
    return new ContrastCheckerUI();
}
