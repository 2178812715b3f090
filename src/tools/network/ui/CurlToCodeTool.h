/*
 * Declares the cURL converter's tool object, which scores text and creates the view.
 */
#pragma once
#include "app/ITool.h"

class CurlToCodeTool : public ToolBase {
public:
    CurlToCodeTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
