/*
 * Declares a tool entry with text detection and a view factory.
 */
#pragma once
#include "app/ITool.h"

class JSONFormatterTool : public ToolBase {
public:
    JSONFormatterTool();
    qint64 Detect(const QString& text) override;
    ToolView* CreateView() override;
};
