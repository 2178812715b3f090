/*
 * Gives the Date Calculator its title, group, description, search words and short label, and
 * creates its view on request.
 */
#include "tools/time/ui/DateCalculatorTool.h"
#include "tools/time/ui/DateCalculatorUI.h"

DateCalculatorTool::DateCalculatorTool()
    : ToolBase(QStringLiteral("Date Calculator"),
               QStringLiteral("Time"),
               QStringLiteral("Days between dates, add or subtract time, and facts about a date"),
               QStringLiteral("date calculator days between difference add subtract business days weekday week number leap year age countdown"),
               QStringLiteral("Dc"))
{
}

// Each call makes a new view without a parent; the tool keeps no pointer to it.
ToolView* DateCalculatorTool::CreateView()
{
    return new DateCalculatorUI();
}
