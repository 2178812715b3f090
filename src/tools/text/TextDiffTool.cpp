/*
 * Describes the line comparison tool to ToolBase and creates its view; in a build without
 * GEARLOFT_TEXT_VIEWS there is no view to create, so CreateView gives null.
 */
#include "tools/text/TextDiffTool.h"
#ifdef GEARLOFT_TEXT_VIEWS
#include "tools/text/ui/TextDiffUI.h"
#endif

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
#ifdef GEARLOFT_TEXT_VIEWS
    return new TextDiffUI();
#else
    return nullptr;
#endif
}
