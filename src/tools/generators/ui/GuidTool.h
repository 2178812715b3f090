/*
 * Declares the ToolBase subclass that supplies the GUID view.
 */
#pragma once
#include "app/ITool.h"

class GuidTool : public ToolBase {
public:
    GuidTool();
    ToolView* CreateView() override;
};
