/*
 * Declares a tool entry with text detection and a view factory.
 */
#pragma once
#include "app/ITool.h"

class JsonCsvTool : public ToolBase {
public:
    JsonCsvTool();
    qint64 Detect(const QString& text) override;
    ToolView* CreateView() override;
};
