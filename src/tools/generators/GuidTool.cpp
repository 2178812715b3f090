/*
 * Passes the tool's name, category and descriptive texts to ToolBase and creates a new, parentless
 * GuidUI on each CreateView call.
 */
#include "tools/generators/GuidTool.h"
#include "tools/generators/GuidUI.h"

GuidTool::GuidTool()
    : ToolBase(QStringLiteral("GUID Generator"),
               QStringLiteral("Generators"),
               QStringLiteral("Generate random version 4 GUIDs (UUIDs) in several formats"),
               QStringLiteral("guid uuid unique identifier random"),
               QStringLiteral("ID"))
{
}

ToolView* GuidTool::CreateView()
{
    return new GuidUI();
}
