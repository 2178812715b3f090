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
    const QStringView t = QStringView(text).trimmed();
    if (!t.startsWith(u"eyJ", Qt::CaseInsensitive) || t.contains(u' '))
        return 0;
    // Exactly two dots: stop looking at the third.
    qsizetype dots = 0;
    for (qsizetype at = t.indexOf(u'.'); at >= 0 && dots < 3; at = t.indexOf(u'.', at + 1))
        ++dots;
    return dots == 2 ? 95 : 0;
}

ToolView* JWTTool::CreateView()
{
    return new JWTUI();
}
