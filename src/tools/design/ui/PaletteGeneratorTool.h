/*
 * Declares the Color Palette Generator tool and its view factory.
 */
#pragma once
#include "app/ITool.h"

class PaletteGeneratorTool : public ToolBase {
public:
    PaletteGeneratorTool();
    ToolView* CreateView() override;
};
