/*
 * Declares the tool whose Detect answers a text with a number.
 */
#pragma once
#include "app/ITool.h"

class MarkdownTool : public ToolBase {
public:
    MarkdownTool();
    qint64 Detect(const QString& text) override;
};
