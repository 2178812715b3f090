/*
 * Plugs the cron view into the tool framework. The constructor hands ToolBase its descriptive
 * texts, CreateView makes a new view on each call, and Detect leaves the scoring of a text to
 * CronViewLogic.
 */
#include "tools/cron/ui/CronParserTool.h"

#include "tools/cron/ui/CronParserUI.h"
#include "tools/cron/CronViewLogic.h"

CronParserTool::CronParserTool()
    : ToolBase(QStringLiteral("Cron Parser"),
               QStringLiteral("Converters"),
               QStringLiteral("Explain a cron expression in plain English and list when it runs next"),
               QStringLiteral("cron crontab schedule scheduler quartz job expression every minute hour daily weekly next run time"),
               QStringLiteral("CR"))
{
}

ToolView* CronParserTool::CreateView()
{
    return new CronParserUI();
}

qint64 CronParserTool::Detect(const QString& text)
{
    return CronViewLogic::DetectScore(text);
}
