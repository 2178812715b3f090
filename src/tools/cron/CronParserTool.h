/*
 * Declares the cron tool entry, which scores text by parsing it.
 */
#pragma once
#include "app/ITool.h"

class CronParserTool : public ToolBase {
public:
    CronParserTool();
    qint64 Detect(const QString& text) override;
};
