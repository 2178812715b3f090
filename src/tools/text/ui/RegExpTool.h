/*
 * Declares the regular expression tool, which leaves Detect to its base.
 */
#pragma once
#include "app/ITool.h"

class RegExpTool : public ToolBase {
public:
    RegExpTool();
    ToolView* CreateView() override;
};
