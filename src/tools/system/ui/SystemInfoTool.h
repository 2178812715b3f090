/*
 * Declares the tool entry whose CreateView supplies the system information view.
 */
#pragma once
#include "app/ITool.h"

class SystemInfoTool : public ToolBase {
public:
    SystemInfoTool();
    ToolView* CreateView() override;
};
