#include "tools/security/ui/JWTTool.h"
#include "tools/security/ui/JWTUI.h"

JWTTool::JWTTool()
    : ToolBase(QStringLiteral("JWT Debugger"),
               QStringLiteral("Security"),
               QStringLiteral("Decode JSON Web Tokens, read their claims and check HMAC signatures"),
               QStringLiteral("jwt json web token bearer auth claims hs256 decode"),
               QStringLiteral("JWT"))
{
}

qint64 JWTTool::Detect(const QString& text)
{
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1String("eyJ"), Qt::CaseInsensitive) || t.contains(QLatin1Char(' ')))
        return 0;
    return t.count(QLatin1Char('.')) == 2 ? 95 : 0;
}

ToolView* JWTTool::CreateView()
{
    return new JWTUI();
}
