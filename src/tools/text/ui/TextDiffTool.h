/*
 * Declares the text comparison tool, which makes its view on request.
 */
#pragma once
#include "app/ITool.h"

class TextDiffTool : public ToolBase {
public:
    TextDiffTool();
    ToolView* CreateView() override;
};
