/*
 * Describes the REST client to the program, creates its view and scores text for it: 95 for a cURL
 * command, 30 for a lone web address, 0 otherwise.
 */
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
    const QStringView t = QStringView(text).trimmed();
    // An inner space or line feed means more than an address: two addresses on two lines score 0,
    // while one with blanks around it scores 30.
    if ((t.startsWith(u"http://", Qt::CaseInsensitive) || t.startsWith(u"https://", Qt::CaseInsensitive))
        && !t.contains(u' ') && !t.contains(u'\n'))
        return 30;
    return 0;
}

ToolView* RestClientTool::CreateView()
{
    return new RestClientUI();
}
