/*
 * Declares the tool entry that creates the Date Calculator's view.
 */
#pragma once
#include "app/ITool.h"

class DateCalculatorTool : public ToolBase {
public:
    DateCalculatorTool();
    ToolView* CreateView() override;
};
