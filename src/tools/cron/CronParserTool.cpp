#include "tools/cron/CronParserTool.h"

CronParserTool::CronParserTool()
    : ToolBase(QStringLiteral("Cron Parser"),
               QStringLiteral("Converters"),
               QStringLiteral("Explain a cron expression in plain English and list when it runs next"),
               QStringLiteral("cron crontab schedule scheduler quartz job expression every minute hour daily weekly next run time"),
               QStringLiteral("CR"))
{
}

qint64 CronParserTool::Detect(const QString&)
{
    // 75 or 25 for a short one-line text that CronSchedule::Parse(text, 0)
    // reads as a valid schedule, once the cron engine exists.
    return 0;
}
