/*
 * Declares the Color Picker tool: its view factory and its text scoring.
 */
#pragma once
#include "app/ITool.h"

class ColorPickerTool : public ToolBase {
public:
    ColorPickerTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
