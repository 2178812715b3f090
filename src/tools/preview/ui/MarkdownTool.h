/*
 * Declares the Markdown tool, scoring text by its markup up to 55.
 */
#pragma once
#include "app/ITool.h"

class MarkdownTool : public ToolBase {
public:
    MarkdownTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
