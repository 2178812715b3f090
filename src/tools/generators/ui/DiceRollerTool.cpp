/*
 * Passes the descriptive strings of the dice tool to ToolBase and creates a new DiceRollerUI on
 * each CreateView call, keeping no pointer to it.
 */
#include "tools/generators/ui/DiceRollerTool.h"
#include "tools/generators/ui/DiceRollerUI.h"

DiceRollerTool::DiceRollerTool()
    : ToolBase(QStringLiteral("Dice Roller"),
               QStringLiteral("Generators"),
               QStringLiteral("Roll dice using standard notation like 2d6+3"),
               QStringLiteral("dice roll d20 d6 dnd rpg game"),
               QStringLiteral("d6"))
{
}

ToolView* DiceRollerTool::CreateView()
{
    return new DiceRollerUI();
}
