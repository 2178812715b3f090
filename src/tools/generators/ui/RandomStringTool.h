/*
 * Declares the ToolBase subclass that supplies the random string view.
 */
#pragma once
#include "app/ITool.h"

class RandomStringTool : public ToolBase {
public:
    RandomStringTool();
    ToolView* CreateView() override;
};
