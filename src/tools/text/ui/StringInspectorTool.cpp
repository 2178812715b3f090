/*
 * Scores a text for the inspector by scanning its UTF-16 units: the first invisible code point
 * other than U+FEFF ends the scan with 20, and a text without one is read to its end and gives 0.
 */
#include "tools/text/ui/StringInspectorTool.h"
#include "tools/text/ui/StringInspectorUI.h"
#include "textutil/UnicodeUtil.h"

StringInspectorTool::StringInspectorTool()
    : ToolBase(QStringLiteral("String Inspector"),
               QStringLiteral("Text"),
               QStringLiteral("Count characters and bytes, and reveal invisible characters, code points and encodings"),
               QStringLiteral("string inspector unicode character count length bytes utf8 utf16 invisible zero width whitespace code point emoji line endings"),
               QStringLiteral("Ab"))
{
}

qint64 StringInspectorTool::Detect(const QString& text)
{
    // Nothing below U+00AD (the soft hyphen) is invisible, so such units
    // are stepped over without decoding.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (units[i] < 0xAD) {
            ++i;
            continue;
        }
        // Moves i past the whole code point, one unit or a surrogate pair; the loop has no step of
        // its own.
        const char32_t cp = UnicodeUtil::NextCodePoint(text, i);
        // U+FEFF does not count here: a text whose one invisible character is that mark scores 0.
        if (cp != 0xFEFF && UnicodeUtil::IsInvisible(cp))
            return 20;
    }
    return 0;
}

ToolView* StringInspectorTool::CreateView()
{
    return new StringInspectorUI();
}
