/*
 * Passes the tool's name, category and descriptive texts to ToolBase and creates a new, parentless
 * GameOfLifeUI on each CreateView call.
 */
#include "tools/fun/ui/GameOfLifeTool.h"
#include "tools/fun/ui/GameOfLifeUI.h"

GameOfLifeTool::GameOfLifeTool()
    : ToolBase(QStringLiteral("Game of Life"),
               QStringLiteral("Fun Stuff"),
               QStringLiteral("Conway's cellular automaton with classic starting patterns"),
               QStringLiteral("conway life cellular automaton game glider fun"),
               QStringLiteral("GoL"))
{
}

ToolView* GameOfLifeTool::CreateView()
{
    return new GameOfLifeUI();
}
