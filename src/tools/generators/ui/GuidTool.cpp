/*
 * Passes the descriptive strings of the GUID tool to ToolBase and creates a new GuidUI on each
 * CreateView call, keeping no pointer to it.
 */
#include "tools/generators/ui/GuidTool.h"
#include "tools/generators/ui/GuidUI.h"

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
