#include "tools/text/ui/CaseConverterTool.h"
#include "tools/text/ui/CaseConverterUI.h"
#include "textutil/UnicodeUtil.h"

CaseConverterTool::CaseConverterTool()
    : ToolBase(QStringLiteral("String Case Converter"),
               QStringLiteral("Text"),
               QStringLiteral("Convert text to camelCase, snake_case, kebab-case, Title Case and more, all at once"),
               QStringLiteral("case camel snake kebab pascal constant title sentence upper lower convert identifier naming"),
               QStringLiteral("Aa"))
{
}

// Scores below the Paste and Detect threshold on purpose: an identifier is
// only a hint, never enough to open this tool on its own.
qint64 CaseConverterTool::Detect(const QString& text)
{
    const QStringView t = QStringView(text).trimmed();
    // More than 120 UTF-16 units is always more than 60 characters.
    if (t.isEmpty() || t.size() > 120 || t.contains(u'\n') || t.contains(u'\r'))
        return 0;
    if (UnicodeUtil::CodePointCount(t) > 60)
        return 0;
    if (t.indexOf(u'_', 1) >= 1)
        return 15;
    if (t.indexOf(u'-', 1) >= 1 && !t.contains(u' '))
        return 15;
    return 0;
}

ToolView* CaseConverterTool::CreateView()
{
    return new CaseConverterUI();
}
