/*
 * Declares a tool entry that only supplies a view factory.
 */
#pragma once
#include "app/ITool.h"

class JSONViewerTool : public ToolBase {
public:
    JSONViewerTool();
    ToolView* CreateView() override;
};
