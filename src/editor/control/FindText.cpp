/*
 * Finds literal text in the gap buffer and escapes text for use inside a regular expression. The
 * search turns the wanted string into code points, folds it if case is ignored, and builds a table
 * of its repeated prefixes. It then reads the document once, folding characters as they pass, and
 * never steps back.
 */
#include "editor/control/FindText.h"
#include <algorithm>
#include <vector>

namespace SyntaxArea {

namespace {

// Case-insensitive matching compares the simple case folds of code points,
// one character to one character.
char32_t Fold(char32_t c)
{
    // ASCII takes the short path; other characters need Qt's table.
    return c < 0x80 ? (c >= U'A' && c <= U'Z' ? c + 32 : c) : QChar::toCaseFolded(c);
}

} // namespace

QString EscapeFindPattern(const QString& text)
{
    static const QString special = QStringLiteral("\\()[]{}?*+|^$.");
    QString out;
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

FindMatch FindLiteral(const GapBuffer& document, const QString& what, bool ignoreCase, qint64 start)
{
    FindMatch result;
    if (what.isEmpty())
        return result;
    const qint64 total = document.Length();
    start = std::max<qint64>(start, 0);
    if (start > total)
        return result;
    Text needle = ToText(what);
    if (ignoreCase)
        std::transform(needle.begin(), needle.end(), needle.begin(), Fold);
    const qint64 m = qint64(needle.size());
    if (m > total - start)
        return result;
    // Knuth-Morris-Pratt over the document's runs: linear in both lengths.
    std::vector<qint64> border(size_t(m), 0);
    // Each entry is the longest proper prefix that also ends there: abab gives 0, 0, 1, 2.
    for (qint64 i = 1, k = 0; i < m; ++i) {
        while (k > 0 && needle[size_t(i)] != needle[size_t(k)])
            k = border[size_t(k - 1)];
        if (needle[size_t(i)] == needle[size_t(k)])
            ++k;
        border[size_t(i)] = k;
    }
    // Kept outside the lambda so that a match may span two runs.
    qint64 k = 0;
    document.ForEachRun(start, total - start, [&](auto run, qint64 at) {
        for (size_t i = 0; i < run.size(); ++i) {
            const char32_t c = ignoreCase ? Fold(run[i]) : char32_t(run[i]);
            while (k > 0 && c != needle[size_t(k)])
                k = border[size_t(k - 1)];
            if (c == needle[size_t(k)] && ++k == m) {
                // With at 100, i 4 and m 3, the match starts at 102. Stopping here also keeps k
                // from indexing past the needle.
                result.Offset = at + qint64(i) + 1 - m;
                result.Length = m;
                return false;
            }
        }
        return true;
    });
    return result;
}

} // namespace SyntaxArea
