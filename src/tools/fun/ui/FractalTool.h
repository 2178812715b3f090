/*
 * Declares the Fractal Explorer tool entry, which builds its view on request.
 */
#pragma once
#include "app/ITool.h"

class FractalTool : public ToolBase {
public:
    FractalTool();
    ToolView* CreateView() override;
};
