/*
 * Declares the ToolBase subclass that supplies the dice roller's view.
 */
#pragma once
#include "app/ITool.h"

class DiceRollerTool : public ToolBase {
public:
    DiceRollerTool();
    ToolView* CreateView() override;
};
