/*
 * Registers the system information tool: the constructor passes its texts to ToolBase, and
 * CreateView builds a new view, which gathers the facts itself once it opens.
 */
#include "tools/system/ui/SystemInfoTool.h"
#include "tools/system/ui/SystemInfoUI.h"

SystemInfoTool::SystemInfoTool()
    : ToolBase(QStringLiteral("System Info"),
               QStringLiteral("System"),
               QStringLiteral("Operating system, CPU, display and network details for this computer"),
               QStringLiteral("system info computer hardware os version cpu cores network ip mac address display uptime about"),
               QStringLiteral("SYS"))
{
}

ToolView* SystemInfoTool::CreateView()
{
    return new SystemInfoUI();
}
