/*
 * Declares the tool entry that scores digit-only text as a timestamp.
 */
#pragma once
#include "app/ITool.h"

class UnixTimeTool : public ToolBase {
public:
    UnixTimeTool();
    qint64 Detect(const QString& text) override;
};
