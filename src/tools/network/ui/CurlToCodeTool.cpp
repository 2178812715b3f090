/*
 * Describes the cURL converter to the program by handing ToolBase its name, category, summary,
 * search words and icon text. Detect scores 60 for text that RestSupport takes for a cURL command
 * and 0 for other text, and CreateView makes a new CurlToCodeUI for each call.
 */
#include "tools/network/ui/CurlToCodeTool.h"
#include "tools/network/ui/CurlToCodeUI.h"
#include "tools/network/RestSpec.h"

CurlToCodeTool::CurlToCodeTool()
    : ToolBase(QStringLiteral("cURL to Code"),
               QStringLiteral("Network"),
               QStringLiteral("Turn a cURL command into JavaScript, Python, PHP, Go, C#, Java, Swift, Xojo or PowerShell"),
               QStringLiteral("curl convert code snippet fetch requests http api javascript python php go csharp java swift xojo powershell"),
               QStringLiteral("</>"))
{
}

qint64 CurlToCodeTool::Detect(const QString& text)
{
    // Below the REST Client's 95, which takes a pasted cURL command first.
    return RestSupport::LooksLikeCurl(text) ? 60 : 0;
}

ToolView* CurlToCodeTool::CreateView()
{
    return new CurlToCodeUI();
}
