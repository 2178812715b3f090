/*
 * Declares the ToolBase subclass that supplies the random number view.
 */
#pragma once
#include "app/ITool.h"

class RandomNumberTool : public ToolBase {
public:
    RandomNumberTool();
    ToolView* CreateView() override;
};
