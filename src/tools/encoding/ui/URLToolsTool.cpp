#include "tools/encoding/ui/URLToolsTool.h"
#include "tools/encoding/ui/URLToolsUI.h"

URLToolsTool::URLToolsTool()
    : ToolBase(QStringLiteral("URL Tools"),
               QStringLiteral("Encoding"),
               QStringLiteral("Encode, decode and take apart URLs and query strings"),
               QStringLiteral("url uri percent encode decode parse query string escape"),
               QStringLiteral("%"))
{
}

qint64 URLToolsTool::Detect(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t.contains(QLatin1Char(' ')) || t.contains(QLatin1Char('\n')))
        return 0;
    if (t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"))
        || t.startsWith(QLatin1String("ftp://")))
        return 80;
    // A percent escape needs two bytes after the "%".
    const QByteArray utf8 = t.toUtf8();
    const qsizetype pos = utf8.indexOf('%');
    if (pos >= 0 && pos + 2 < utf8.size())
        return 40;
    return 0;
}

ToolView* URLToolsTool::CreateView()
{
    return new URLToolsUI();
}
