#include "tools/network/ui/RestClientTool.h"
#include "tools/network/ui/RestClientUI.h"
#include "tools/network/RestSpec.h"

RestClientTool::RestClientTool()
    : ToolBase(QStringLiteral("REST Client"),
               QStringLiteral("Network"),
               QStringLiteral("Send HTTP requests, inspect the response, import and export cURL commands"),
               QStringLiteral("rest api http request client get post put delete patch curl headers postman insomnia endpoint json web service"),
               QStringLiteral("API"))
{
}

qint64 RestClientTool::Detect(const QString& text)
{
    if (RestSupport::LooksLikeCurl(text))
        return 95;
    const QString t = text.trimmed();
    if ((t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
         || t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        && !t.contains(QLatin1Char(' ')) && !t.contains(QLatin1Char('\n')))
        return 30;
    return 0;
}

ToolView* RestClientTool::CreateView()
{
    return new RestClientUI();
}
