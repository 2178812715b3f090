/*
 * Declares a ToolBase tool whose Detect turns a text into a number.
 */
#pragma once
#include "app/ITool.h"

class BackslashEscapeTool : public ToolBase {
public:
    BackslashEscapeTool();
    qint64 Detect(const QString& text) override;
};
