/*
 * Declares the HTML entity tool, a ToolBase with its own Detect.
 */
#pragma once
#include "app/ITool.h"

class HtmlEntityTool : public ToolBase {
public:
    HtmlEntityTool();
    qint64 Detect(const QString& text) override;
};
