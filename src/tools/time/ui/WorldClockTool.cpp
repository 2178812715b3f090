/*
 * Gives the World Clock its title, group, description, search words and short label, and creates
 * its view on request.
 */
#include "tools/time/ui/WorldClockTool.h"
#include "tools/time/ui/WorldClockUI.h"

WorldClockTool::WorldClockTool()
    : ToolBase(QStringLiteral("World Clock"),
               QStringLiteral("Time"),
               QStringLiteral("Live clocks for the cities you choose"),
               QStringLiteral("world clock time zone cities live clocks timezone"),
               QStringLiteral("WC"))
{
}

// Each call makes a new view, without a parent.
ToolView* WorldClockTool::CreateView()
{
    return new WorldClockUI();
}
