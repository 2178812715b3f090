/*
 * Declares the tool that creates the query view and scores texts.
 */
#pragma once
#include "app/ITool.h"

class SqlQueryTool : public ToolBase {
public:
    SqlQueryTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
