/*
 * Declares a tool that scores a text through Detect.
 */
#pragma once
#include "app/ITool.h"

class SqlQueryTool : public ToolBase {
public:
    SqlQueryTool();
    qint64 Detect(const QString& text) override;
};
