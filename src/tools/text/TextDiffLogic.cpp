#include "tools/text/TextDiffLogic.h"
#include "common/Format.h"

#include <QHash>

using Gearloft::FormatCount;

namespace TextDiff {

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    const qsizetype n = text.size();
    const QChar* d = text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c == u'\n' || c == u'\r') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    // A text that ends with a line end has no empty part after it.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString KeyOf(const QString& line, bool ignoreCase, bool ignoreSpace)
{
    QString key = line;
    if (ignoreSpace) {
        key.remove(QLatin1Char(' '));
        key.remove(QLatin1Char('\t'));
    }
    if (ignoreCase)
        key = key.toLower();
    return key;
}

QString EmptyPrompt()
{
    return QStringLiteral("Enter or paste the two texts to compare.");
}

namespace {

// Keys become small integers so the table fill compares numbers, not strings.
std::vector<int> KeyIds(const QStringList& lines, bool ignoreCase, bool ignoreSpace, QHash<QString, int>& ids)
{
    std::vector<int> out;
    out.reserve(size_t(lines.size()));
    for (const QString& line : lines) {
        const QString key = (ignoreCase || ignoreSpace) ? KeyOf(line, ignoreCase, ignoreSpace) : line;
        auto it = ids.find(key);
        if (it == ids.end())
            it = ids.insert(key, int(ids.size()));
        out.push_back(it.value());
    }
    return out;
}

} // namespace

Result Compare(const QString& left, const QString& right, bool ignoreCase, bool ignoreSpace,
               const std::atomic<bool>* cancel)
{
    Result r;
    const QStringList a = SplitLines(left);
    const QStringList b = SplitLines(right);
    const qint64 n = a.size();
    const qint64 m = b.size();
    r.leftLines = n;
    r.rightLines = m;
    if (n == 0 && m == 0) {
        r.state = Result::Empty;
        r.status = EmptyPrompt();
        return r;
    }
    // Both counts fit in 32 bits of a QStringList, so the product cannot overflow.
    if (n * m > MaxCells) {
        r.state = Result::TooLarge;
        r.status = QStringLiteral("These texts are too long to compare (about 2,000 lines each is the limit).");
        r.isError = true;
        return r;
    }

    std::vector<QString> outLines;
    outLines.reserve(size_t(n + m));
    auto append = [&](Kind kind, const QString& line) {
        static const QString prefixes[3] = {QStringLiteral("  "), QStringLiteral("+ "), QStringLiteral("- ")};
        r.kinds.push_back(kind);
        outLines.push_back(prefixes[kind] + line);
    };

    qint64 i = 0;
    qint64 j = 0;
    if (n > 0 && m > 0) {
        QHash<QString, int> ids;
        const std::vector<int> ka = KeyIds(a, ignoreCase, ignoreSpace, ids);
        const std::vector<int> kb = KeyIds(b, ignoreCase, ignoreSpace, ids);
        // L(i, j): length of the LCS of ka[i..] and kb[j..]. The cell count is
        // capped above, so 32-bit cells always suffice.
        const qint64 w = m + 1;
        std::vector<qint32> L(size_t((n + 1) * w), 0);
        for (qint64 ii = n - 1; ii >= 0; --ii) {
            if (cancel && (ii & 63) == 0 && cancel->load(std::memory_order_relaxed)) {
                r.state = Result::Cancelled;
                return r;
            }
            qint32* row = L.data() + ii * w;
            const qint32* below = row + w;
            const int key = ka[size_t(ii)];
            for (qint64 jj = m - 1; jj >= 0; --jj) {
                if (key == kb[size_t(jj)])
                    row[jj] = below[jj + 1] + 1;
                else
                    row[jj] = std::max(below[jj], row[jj + 1]);
            }
        }
        while (i < n && j < m) {
            if (ka[size_t(i)] == kb[size_t(j)]) {
                append(Unchanged, a[i]);
                ++i;
                ++j;
            } else if (L[size_t(i * w + j + 1)] <= L[size_t((i + 1) * w + j)]) {
                append(Removed, a[i]);
                ++i;
            } else {
                append(Added, b[j]);
                ++j;
            }
        }
    }
    for (; i < n; ++i)
        append(Removed, a[i]);
    for (; j < m; ++j)
        append(Added, b[j]);

    for (quint8 k : r.kinds) {
        if (k == Added)
            ++r.added;
        else if (k == Removed)
            ++r.removed;
        else
            ++r.unchanged;
    }
    qsizetype total = qsizetype(outLines.size());
    for (const QString& s : outLines)
        total += s.size();
    r.text.reserve(total);
    for (size_t k = 0; k < outLines.size(); ++k) {
        if (k > 0)
            r.text += QLatin1Char('\n');
        r.text += outLines[k];
    }
    r.coloured = qint64(outLines.size()) <= MaxColouredLines;
    if (r.added == 0 && r.removed == 0)
        r.summary = QStringLiteral("No differences");
    else
        r.summary = QStringLiteral("+") + FormatCount(r.added) + QStringLiteral(" added   -") + FormatCount(r.removed)
            + QStringLiteral(" removed   ") + FormatCount(r.unchanged) + QStringLiteral(" unchanged");
    r.status = QStringLiteral("Compared ") + FormatCount(n) + QStringLiteral(" and ") + FormatCount(m)
        + QStringLiteral(" lines.");
    r.state = Result::Compared;
    return r;
}

QString OriginalSample()
{
    return QStringLiteral("Gearloft\nA toolbox for programmers\nVersion 1\nJSON, Base64\nBuilt with C++ and Qt");
}

QString ChangedSample()
{
    return QStringLiteral("Gearloft\nA toolbox for developers\nVersion 2\nJSON, Base64, Hash\nBuilt with C++ and Qt");
}

} // namespace TextDiff
