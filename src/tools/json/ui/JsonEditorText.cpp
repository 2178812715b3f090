/*
 * Replaces lone CRs on a copy, one character for one: CR, CR, LF becomes LF, CR, LF, with the
 * final pair left alone.
 */
#include "tools/json/ui/JsonEditorText.h"

namespace JsonEditorText {

QString ForParsing(const QString& editorText)
{
    if (!editorText.contains(QLatin1Char('\r')))
        return editorText;
    QString s = editorText;
    const qsizetype n = s.size();
    QChar* d = s.data();
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] == QLatin1Char('\r') && (i + 1 == n || d[i + 1] != QLatin1Char('\n')))
            d[i] = QLatin1Char('\n');
    }
    return s;
}

} // namespace JsonEditorText
