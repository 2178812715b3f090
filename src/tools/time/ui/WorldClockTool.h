/*
 * Declares the tool entry that creates the World Clock's view.
 */
#pragma once
#include "app/ITool.h"

class WorldClockTool : public ToolBase {
public:
    WorldClockTool();
    ToolView* CreateView() override;
};
