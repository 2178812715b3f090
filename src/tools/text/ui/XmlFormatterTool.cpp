#include "tools/text/ui/XmlFormatterTool.h"
#include "tools/text/ui/XmlFormatterUI.h"

XmlFormatterTool::XmlFormatterTool()
    : ToolBase(QStringLiteral("XML Formatter"),
               QStringLiteral("Text"),
               QStringLiteral("Pretty-print or minify XML and check that it is well-formed"),
               QStringLiteral("xml format formatter beautify minify pretty print validate well-formed tags svg plist rss soap"),
               QStringLiteral("XML"))
{
}

qint64 XmlFormatterTool::Detect(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive))
        return 85;
    // Leave HTML pages to the HTML preview.
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("<html")) || lower.contains(QLatin1String("<!doctype html")))
        return 0;
    if (t.startsWith(QLatin1Char('<')) && t.endsWith(QLatin1Char('>')) && t.indexOf(QLatin1String("</"), 1) >= 1)
        return 35;
    return 0;
}

ToolView* XmlFormatterTool::CreateView()
{
    return new XmlFormatterUI();
}
