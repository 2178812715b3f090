/*
 * Scores text as a possible Unix timestamp from its digits and length alone.
 */
#include "tools/converters/UnixTimeTool.h"

UnixTimeTool::UnixTimeTool()
    : ToolBase(QStringLiteral("Unix Time"),
               QStringLiteral("Converters"),
               QStringLiteral("Convert between Unix timestamps and readable dates"),
               QStringLiteral("unix epoch timestamp time date utc iso seconds milliseconds"),
               QStringLiteral("UT"))
{
}

qint64 UnixTimeTool::Detect(const QString& text)
{
    const QString t = text.trimmed();
    for (const QChar c : t) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return 0;
    }
    // Ten digits in seconds span the years 2001 to 2286, as do 13 in milliseconds, so those
    // lengths score highest; empty text passes the loop and scores 0 here.
    switch (t.size()) {
    case 10:
    case 13:
        return 85;
    case 9:
    case 11:
    case 12:
        return 60;
    default:
        return 0;
    }
}
