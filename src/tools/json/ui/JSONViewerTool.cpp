/*
 * Presents the JSON viewer to the application and builds a new JSONViewerUI on each call, with no
 * Detect override of its own.
 */
#include "tools/json/ui/JSONViewerTool.h"
#include "tools/json/ui/JSONViewerUI.h"

JSONViewerTool::JSONViewerTool()
    : ToolBase(QStringLiteral("JSON Viewer"),
               QStringLiteral("JSON"),
               QStringLiteral("Explore JSON as a collapsible tree and search it"),
               QStringLiteral("tree explore browse inspect search path"),
               QStringLiteral("[ ]"))
{
}

ToolView* JSONViewerTool::CreateView()
{
    return new JSONViewerUI();
}
