/*
 * Declares a ToolBase subclass whose Detect override returns a qint64.
 */
#pragma once
#include "app/ITool.h"

class LineSortTool : public ToolBase {
public:
    LineSortTool();
    qint64 Detect(const QString& text) override;
};
