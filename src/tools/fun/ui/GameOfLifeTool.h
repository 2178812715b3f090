/*
 * Declares the tool entry whose CreateView supplies the Game of Life view.
 */
#pragma once
#include "app/ITool.h"

class GameOfLifeTool : public ToolBase {
public:
    GameOfLifeTool();
    ToolView* CreateView() override;
};
