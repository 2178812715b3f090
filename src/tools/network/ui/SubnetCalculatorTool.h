/*
 * Declares the subnet tool's constructor, detection score and view factory.
 */
#pragma once
#include "app/ITool.h"

class SubnetCalculatorTool : public ToolBase {
public:
    SubnetCalculatorTool();
    qint64 Detect(const QString& text) override;
    ToolView* CreateView() override;
};
