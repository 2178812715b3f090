/*
 * Declares a ToolBase subclass that overrides Detect for a given text.
 */
#pragma once
#include "app/ITool.h"

class SqlFormatterTool : public ToolBase {
public:
    SqlFormatterTool();
    qint64 Detect(const QString& text) override;
};
