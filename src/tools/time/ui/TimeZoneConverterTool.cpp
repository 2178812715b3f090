/*
 * Gives the Time Zone Converter its title, group, description, search words and short label, and
 * creates its view on request.
 */
#include "tools/time/ui/TimeZoneConverterTool.h"
#include "tools/time/ui/TimeZoneConverterUI.h"

TimeZoneConverterTool::TimeZoneConverterTool()
    : ToolBase(QStringLiteral("Time Zone Converter"),
               QStringLiteral("Time"),
               QStringLiteral("Convert a date and time between time zones, with working hours at a glance"),
               QStringLiteral("time zone timezone convert converter utc gmt meeting schedule world clock offset dst"),
               QStringLiteral("TZ"))
{
}

// Each call makes a new view without a parent; the tool keeps no pointer to it.
ToolView* TimeZoneConverterTool::CreateView()
{
    return new TimeZoneConverterUI();
}
