#include "tools/security/ui/HashTool.h"
#include "tools/security/ui/HashUI.h"

HashTool::HashTool()
    : ToolBase(QStringLiteral("Hash Generator"),
               QStringLiteral("Security"),
               QStringLiteral("MD5, SHA-1, SHA-2, SHA-3 and HMAC digests of text or files"),
               QStringLiteral("hash md5 sha sha1 sha256 sha512 hmac digest checksum"),
               QStringLiteral("#"))
{
}

ToolView* HashTool::CreateView()
{
    return new HashUI();
}
