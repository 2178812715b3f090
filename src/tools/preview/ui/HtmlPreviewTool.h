/*
 * Declares the HTML tool, which scores text and creates its view.
 */
#pragma once
#include "app/ITool.h"

class HtmlPreviewTool : public ToolBase {
public:
    HtmlPreviewTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
