#include "tools/encoding/ui/URLToolsTool.h"
#include "tools/encoding/ui/URLToolsUI.h"
#include "app/DetectText.h"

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
    // The rules read the trimmed text in lower case; only its start and the
    // few units after a "%" are lowered, not the whole text.
    const QStringView t = QStringView(text).trimmed();
    if (t.contains(u' ') || t.contains(u'\n'))
        return 0;
    const QString start = DetectText::LoweredStart(t);
    if (start.startsWith(QLatin1String("http://")) || start.startsWith(QLatin1String("https://"))
        || start.startsWith(QLatin1String("ftp://")))
        return 80;
    // A percent escape needs two bytes after the "%" in UTF-8. Every unit
    // gives at least one byte, so only a shorter rest is measured.
    const qsizetype pos = t.indexOf(u'%');
    if (pos < 0)
        return 0;
    const QStringView rest = t.mid(pos + 1);
    if (rest.size() >= 2 || rest.toString().toLower().toUtf8().size() >= 2)
        return 40;
    return 0;
}

ToolView* URLToolsTool::CreateView()
{
    return new URLToolsUI();
}
