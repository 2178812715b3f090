#include "tools/text/ui/XmlFormatterTool.h"
#include "tools/text/ui/XmlFormatterUI.h"
#include "app/DetectText.h"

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
    const QStringView t = QStringView(text).trimmed();
    if (t.startsWith(u"<?xml", Qt::CaseInsensitive))
        return 85;
    // Only a text between "<" and ">" can score; HTML pages are left to the
    // HTML preview. Both are read in place.
    if (!t.startsWith(u'<') || !t.endsWith(u'>'))
        return 0;
    if (DetectText::FindLowered(text, {QLatin1String("<html"), QLatin1String("<!doctype html")}))
        return 0;
    return t.indexOf(u"</", 1) >= 1 ? 35 : 0;
}

ToolView* XmlFormatterTool::CreateView()
{
    return new XmlFormatterUI();
}
