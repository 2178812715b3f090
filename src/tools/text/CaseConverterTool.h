/*
 * Declares a ToolBase subclass with a constructor and a Detect override.
 */
#pragma once
#include "app/ITool.h"

class CaseConverterTool : public ToolBase {
public:
    CaseConverterTool();
    qint64 Detect(const QString& text) override;
};
