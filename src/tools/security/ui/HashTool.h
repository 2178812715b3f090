#pragma once
#include "app/ITool.h"

class HashTool : public ToolBase {
public:
    HashTool();
    ToolView* CreateView() override;
};
