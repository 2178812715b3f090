/*
 * Declares the tool entry whose CreateView supplies the clipboard inspector's view.
 */
#pragma once
#include "app/ITool.h"

class ClipboardInspectorTool : public ToolBase {
public:
    ClipboardInspectorTool();
    ToolView* CreateView() override;
};
