/*
 * Declares the HTML entity tool, which overrides view creation and text detection.
 */
#pragma once
#include "app/ITool.h"

class HtmlEntityTool : public ToolBase {
public:
    HtmlEntityTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
