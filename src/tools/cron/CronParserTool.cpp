/*
 * Scores text as a cron expression by running cheap checks first and then the real parser.
 */
#include "tools/cron/CronParserTool.h"

#include "textutil/UnicodeUtil.h"
#include "tools/cron/CronSchedule.h"

CronParserTool::CronParserTool()
    : ToolBase(QStringLiteral("Cron Parser"),
               QStringLiteral("Converters"),
               QStringLiteral("Explain a cron expression in plain English and list when it runs next"),
               QStringLiteral("cron crontab schedule scheduler quartz job expression every minute hour daily weekly next run time"),
               QStringLiteral("CR"))
{
}

qint64 CronParserTool::Detect(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(QLatin1Char('\n')))
        return 0;
    // The length test comes before Parse, so long text costs no parsing.
    if (UnicodeUtil::CodePointCount(t) > 80)
        return 0;
    if (!CronSchedule::Parse(t, CronSchedule::Auto).Valid)
        return 0;
    // Plain numbers such as 1 2 3 4 5 parse as well, so text without @, * or / gets a low score.
    if (t.startsWith(QLatin1Char('@')) || t.contains(QLatin1Char('*')) || t.contains(QLatin1Char('/')))
        return 75;
    return 25;
}
