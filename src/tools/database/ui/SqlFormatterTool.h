/*
 * Declares the tool that creates the formatter view and scores texts.
 */
#pragma once
#include "app/ITool.h"

class SqlFormatterTool : public ToolBase {
public:
    SqlFormatterTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
