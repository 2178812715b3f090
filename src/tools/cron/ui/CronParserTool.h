/*
 * Declares the tool class that creates cron views and scores text.
 */
#pragma once
#include "app/ITool.h"

class CronParserTool : public ToolBase {
public:
    CronParserTool();
    ToolView* CreateView() override;
    qint64 Detect(const QString& text) override;
};
