/*
 * Declares the Color Picker's tool entry and its text scoring.
 */
#pragma once
#include "app/ITool.h"

class ColorPickerTool : public ToolBase {
public:
    ColorPickerTool();
    qint64 Detect(const QString& text) override;
};
