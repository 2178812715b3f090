/*
 * Declares a ToolBase subclass with its own Detect score.
 */
#pragma once
#include "app/ITool.h"

class NumberBaseTool : public ToolBase {
public:
    NumberBaseTool();
    qint64 Detect(const QString& text) override;
};
