/*
 * Passes the descriptive strings of the random number tool to ToolBase and creates a new
 * RandomNumberUI on each CreateView call, keeping no pointer to it.
 */
#include "tools/generators/ui/RandomNumberTool.h"
#include "tools/generators/ui/RandomNumberUI.h"

RandomNumberTool::RandomNumberTool()
    : ToolBase(QStringLiteral("Random Numbers"),
               QStringLiteral("Generators"),
               QStringLiteral("Generate random whole numbers in a range, optionally without duplicates"),
               QStringLiteral("random number integer range lottery pick"),
               QStringLiteral("?"))
{
}

ToolView* RandomNumberTool::CreateView()
{
    return new RandomNumberUI();
}
