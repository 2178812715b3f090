/*
 * Turns lone carriage returns into line feeds in place, in a copy made only when the text has a
 * CR.
 */
#include "common/LineEnds.h"

namespace LineEnds {

QString LoneCRsToLF(const QString& text)
{
    qsizetype i = text.indexOf(u'\r');
    if (i < 0)
        return text;
    QString out = text;
    QChar* d = out.data();
    const qsizetype n = out.size();
    for (; i < n; ++i) {
        if (d[i] == u'\r' && (i + 1 == n || d[i + 1] != u'\n'))
            d[i] = u'\n';
    }
    return out;
}

} // namespace LineEnds
