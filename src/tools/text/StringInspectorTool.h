/*
 * Declares the String Inspector as a ToolBase with its own Detect.
 */
#pragma once
#include "app/ITool.h"

class StringInspectorTool : public ToolBase {
public:
    StringInspectorTool();
    qint64 Detect(const QString& text) override;
};
