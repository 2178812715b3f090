#include "tools/text/LineSortLogic.h"
#include "common/Format.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

using Gearloft::FormatCount;

namespace LineSort {

QStringList SegmentNames()
{
    return {QStringLiteral("None"), QStringLiteral("A-Z"), QStringLiteral("Z-A"), QStringLiteral("Length"),
            QStringLiteral("Numeric"), QStringLiteral("Reverse"), QStringLiteral("Shuffle")};
}

QString EmptyPrompt()
{
    return QStringLiteral("Enter or paste a list, one item per line.");
}

QString Sample()
{
    return QStringLiteral("pear\napple\nbanana\nApple\ncherry\nbanana\n\n10\n9\npear");
}

QStringList Reversed(const QStringList& items)
{
    QStringList out;
    out.reserve(items.size());
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        out.append(items[i]);
    return out;
}

double LeadingNumber(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && (s[i] == u' ' || s[i] == u'\t'))
        ++i;
    QByteArray buf;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        buf.append(char(s[i++].unicode()));
    auto isDigit = [&](qsizetype k) { return k < n && s[k] >= u'0' && s[k] <= u'9'; };
    qsizetype digits = 0;
    while (isDigit(i)) {
        buf.append(char(s[i++].unicode()));
        ++digits;
    }
    if (i < n && s[i] == u'.' && isDigit(i + 1)) {
        buf.append('.');
        ++i;
        while (isDigit(i)) {
            buf.append(char(s[i++].unicode()));
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype k = i + 1;
        if (k < n && (s[k] == u'+' || s[k] == u'-'))
            ++k;
        if (isDigit(k)) {
            buf.append('e');
            buf.append(QStringView(s.mid(i + 1, k - i - 1)).toLatin1());
            while (isDigit(k))
                buf.append(char(s[k++].unicode()));
        }
    }
    bool ok = false;
    const double v = buf.toDouble(&ok);
    // Overflow gives inf, which still orders; only a failed read falls back.
    return ok || std::isinf(v) ? v : 0.0;
}

namespace {

bool IsBlank(const QString& s)
{
    for (QChar c : s) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// The text order ignores letter case; the sorts are stable, so lines that
// compare equal keep their input order.
bool TextLess(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c < 0;
}

template <typename Key>
void SortByKeys(QStringList& lines, const std::vector<Key>& keys)
{
    std::vector<qsizetype> idx(size_t(lines.size()));
    std::iota(idx.begin(), idx.end(), qsizetype(0));
    std::stable_sort(idx.begin(), idx.end(), [&](qsizetype x, qsizetype y) { return keys[size_t(x)] < keys[size_t(y)]; });
    QStringList out;
    out.reserve(lines.size());
    for (qsizetype k : idx)
        out.append(lines[k]);
    lines = std::move(out);
}

} // namespace

Result Process(const QString& input, const Options& o)
{
    Result r;
    if (input.isEmpty()) {
        r.status = EmptyPrompt();
        return r;
    }
    QString text = input;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    r.linesIn = lines.size();

    QStringList kept;
    kept.reserve(lines.size());
    for (QString& line : lines) {
        if (o.trim)
            line = line.trimmed();
        if (o.dropBlanks && IsBlank(line))
            continue;
        kept.append(std::move(line));
    }
    lines.clear();

    if (o.dedupe) {
        QSet<QString> seen;
        seen.reserve(kept.size());
        QStringList unique;
        unique.reserve(kept.size());
        for (QString& line : kept) {
            const QString key = o.ignoreCase ? line.toLower() : line;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            unique.append(std::move(line));
        }
        kept = std::move(unique);
    }

    switch (o.order) {
    case AToZ:
        std::stable_sort(kept.begin(), kept.end(), TextLess);
        break;
    case ZToA:
        std::stable_sort(kept.begin(), kept.end(), TextLess);
        kept = Reversed(kept);
        break;
    case Length: {
        std::vector<qint64> keys;
        keys.reserve(size_t(kept.size()));
        for (const QString& s : kept)
            keys.push_back(qint64(s.size() - std::count_if(s.begin(), s.end(), [](QChar c) { return c.isLowSurrogate(); })));
        SortByKeys(kept, keys);
        break;
    }
    case Numeric: {
        std::vector<double> keys;
        keys.reserve(size_t(kept.size()));
        for (const QString& s : kept)
            keys.push_back(LeadingNumber(s));
        SortByKeys(kept, keys);
        break;
    }
    case Reverse:
        kept = Reversed(kept);
        break;
    case Shuffle: {
        std::mt19937_64 rng{std::random_device{}()};
        for (qsizetype k = kept.size() - 1; k >= 1; --k) {
            std::uniform_int_distribution<qsizetype> pick(0, k);
            kept.swapItemsAt(k, pick(rng));
        }
        break;
    }
    default:
        break;
    }

    r.linesOut = kept.size();
    r.output = kept.join(QLatin1Char('\n'));
    r.status = FormatCount(r.linesIn) + QStringLiteral(" lines in, ") + FormatCount(r.linesOut) + QStringLiteral(" out");
    const qint64 removedCount = r.linesIn - r.linesOut;
    if (removedCount > 0)
        r.status += QStringLiteral(" (") + FormatCount(removedCount) + QStringLiteral(" removed)");
    r.status += QLatin1Char('.');
    return r;
}

} // namespace LineSort
