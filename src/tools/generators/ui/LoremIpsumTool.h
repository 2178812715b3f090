/*
 * Declares the ToolBase subclass that supplies the placeholder text view.
 */
#pragma once
#include "app/ITool.h"

class LoremIpsumTool : public ToolBase {
public:
    LoremIpsumTool();
    ToolView* CreateView() override;
};
