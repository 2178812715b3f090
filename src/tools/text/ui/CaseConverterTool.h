/*
 * Declares the case converter's tool entry, which scores text and creates the view.
 */
#pragma once
#include "app/ITool.h"

class CaseConverterTool : public ToolBase {
public:
    CaseConverterTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
