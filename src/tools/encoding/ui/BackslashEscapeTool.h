/*
 * Declares the backslash escape tool with its view and detection overrides.
 */
#pragma once
#include "app/ITool.h"

class BackslashEscapeTool : public ToolBase {
public:
    BackslashEscapeTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
