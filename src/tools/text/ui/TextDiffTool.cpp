/*
 * Describes the line-by-line text comparison to ToolBase and makes a new TextDiffUI each time a
 * view is asked for.
 */
#include "tools/text/ui/TextDiffTool.h"
#include "tools/text/ui/TextDiffUI.h"

TextDiffTool::TextDiffTool()
    : ToolBase(QStringLiteral("Text Diff"),
               QStringLiteral("Text"),
               QStringLiteral("Compare two texts line by line and see what changed"),
               QStringLiteral("diff compare difference text lines changes quickdiff"),
               QStringLiteral("Df"))
{
}

ToolView* TextDiffTool::CreateView()
{
    return new TextDiffUI();
}
