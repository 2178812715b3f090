/*
 * Declares the number base tool entry, which creates its own view.
 */
#pragma once
#include "app/ITool.h"

class NumberBaseTool : public ToolBase {
public:
    NumberBaseTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
