/*
 * Declares a ToolBase subclass with its own Detect score.
 */
#pragma once
#include "app/ITool.h"

class HtmlPreviewTool : public ToolBase {
public:
    HtmlPreviewTool();
    qint64 Detect(const QString& text) override;
};
