/*
 * Declares the ASCII Art tool entry, which builds its view on request.
 */
#pragma once
#include "app/ITool.h"

class AsciiArtTool : public ToolBase {
public:
    AsciiArtTool();
    ToolView* CreateView() override;
};
