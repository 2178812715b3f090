/*
 * Declares the line sorting tool, which scores text and creates its view.
 */
#pragma once
#include "app/ITool.h"

class LineSortTool : public ToolBase {
public:
    LineSortTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
