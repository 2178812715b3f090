/*
 * Compares and cuts strings by code point, so a surrogate pair counts as one and is not split. The
 * counting helpers turn the string into UTF-32 first, and their numbers are positions in that
 * list, not QString offsets.
 */
#include "editor/control/Autocomplete.h"
#include "common/Utf8.h"

#include <QList>

namespace SyntaxArea {

namespace {

QList<uint> Points(const QString& s)
{
    return s.toUcs4();
}

QString FromPoints(const QList<uint>& p, qsizetype from, qsizetype count)
{
    if (count <= 0 || from >= p.size())
        return QString();
    // Capped to what is left, so MidCodePoints can pass the whole length as its count.
    count = std::min(count, p.size() - from);
    return Gearloft::TextFromCodePoints(reinterpret_cast<const char32_t*>(p.constData() + from), count);
}

QString Fold(uint c)
{
    return Gearloft::TextFromCodePoint(char32_t(c)).toCaseFolded();
}

} // namespace

qint64 LongestCommonPrefixIndex(const QString& a, const QString& b)
{
    const QList<uint> pa = Points(a);
    const QList<uint> pb = Points(b);
    const qsizetype n = std::min(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        // "Foo" and "foBar" agree at 0 and 1 once folded and differ at 2, so the result is 2.
        if (pa[i] != pb[i] && Fold(pa[i]) != Fold(pb[i]))
            return i;
    }
    return n;
}

QString LastPathComponent(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.mid(dot + 1);
}

QString RightCodePoints(const QString& s, qint64 n)
{
    if (n <= 0)
        return QString();
    const QList<uint> p = Points(s);
    const qsizetype count = std::min<qsizetype>(qsizetype(n), p.size());
    return FromPoints(p, p.size() - count, count);
}

QString MidCodePoints(const QString& s, qint64 index)
{
    const QList<uint> p = Points(s);
    index = std::max<qint64>(index, 0);
    return FromPoints(p, qsizetype(index), p.size());
}

qint64 CodePointLength(const QString& s)
{
    return Points(s).size();
}

} // namespace SyntaxArea
