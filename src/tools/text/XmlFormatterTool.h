/*
 * Declares a ToolBase subclass whose Detect override answers a text with a number.
 */
#pragma once
#include "app/ITool.h"

class XmlFormatterTool : public ToolBase {
public:
    XmlFormatterTool();
    qint64 Detect(const QString& text) override;
};
