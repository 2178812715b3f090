/*
 * Hands ToolBase the fixed texts for a tool in the Network category. Detect ignores its argument
 * and returns 0 for each text, so scoring never favours this tool.
 */
#include "tools/network/CurlToCodeTool.h"

CurlToCodeTool::CurlToCodeTool()
    : ToolBase(QStringLiteral("cURL to Code"),
               QStringLiteral("Network"),
               QStringLiteral("Turn a cURL command into JavaScript, Python, PHP, Go, C#, Java, Swift, Xojo or PowerShell"),
               QStringLiteral("curl convert code snippet fetch requests http api javascript python php go csharp java swift xojo powershell"),
               QStringLiteral("</>"))
{
}

qint64 CurlToCodeTool::Detect(const QString&)
{
    // 60 when RestSupport::LooksLikeCurl accepts the text, once that exists.
    return 0;
}
