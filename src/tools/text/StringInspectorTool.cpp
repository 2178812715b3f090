#include "tools/text/StringInspectorTool.h"

StringInspectorTool::StringInspectorTool()
    : ToolBase(QStringLiteral("String Inspector"),
               QStringLiteral("Text"),
               QStringLiteral("Count characters and bytes, and reveal invisible characters, code points and encodings"),
               QStringLiteral("string inspector unicode character count length bytes utf8 utf16 invisible zero width whitespace code point emoji line endings"),
               QStringLiteral("Ab"))
{
}

qint64 StringInspectorTool::Detect(const QString&)
{
    // 20 when a code point other than U+FEFF passes UnicodeUtil::IsInvisible,
    // once that is linked in.
    return 0;
}
