/*
 * Declares the Contrast Checker tool and its view factory.
 */
#pragma once
#include "app/ITool.h"

class ContrastCheckerTool : public ToolBase {
public:
    ContrastCheckerTool();
    ToolView* CreateView() override;
};
