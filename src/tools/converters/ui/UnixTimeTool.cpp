/*
 * Describes the Unix time converter to the tool list; CreateView builds a UnixTimeUI, and Detect
 * passes the text to UnixTimeLogic for its score.
 */
#include "tools/converters/ui/UnixTimeTool.h"
#include "tools/converters/UnixTimeLogic.h"
#include "tools/converters/ui/UnixTimeUI.h"

UnixTimeTool::UnixTimeTool()
    : ToolBase(QStringLiteral("Unix Time"),
               QStringLiteral("Converters"),
               QStringLiteral("Convert between Unix timestamps and readable dates"),
               QStringLiteral("unix epoch timestamp time date utc iso seconds milliseconds"),
               QStringLiteral("UT"))
{
}

ToolView* UnixTimeTool::CreateView()
{
    // Each call makes a new view, with no parent yet.
    return new UnixTimeUI();
}

qint64 UnixTimeTool::Detect(const QString& text)
{
    return UnixTimeLogic::DetectScore(text);
}
