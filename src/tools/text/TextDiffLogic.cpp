#include "tools/text/TextDiffLogic.h"
#include "common/Format.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <climits>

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

QString TooLargeMessage()
{
    return QStringLiteral("These texts are too long to compare: they differ in too many places.");
}

namespace {

struct Span {
    qsizetype start;
    qsizetype length;
};

// SplitLines as positions into the text: no copy of any line.
std::vector<Span> LineSpans(const QString& text)
{
    std::vector<Span> spans;
    const qsizetype n = text.size();
    if (n == 0)
        return spans;
    const char16_t* d = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        if (c == u'\n' || c == u'\r') {
            spans.push_back({start, i - start});
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        spans.push_back({start, n - start});
    return spans;
}

QString KeyOfView(QStringView line, bool ignoreCase, bool ignoreSpace)
{
    QString key;
    if (ignoreSpace) {
        key.reserve(line.size());
        for (QChar c : line) {
            if (c != u' ' && c != u'\t')
                key.append(c);
        }
    } else {
        key = line.toString();
    }
    if (ignoreCase)
        key = std::move(key).toLower();
    return key;
}

// One edit step of the path through the comparison grid.
enum Op : quint8 { OpMatch, OpDelete, OpInsert };

// Finds the listing's path between two sequences of line numbers (equal
// numbers are equal keys). Rows i are left lines, columns j right lines; a
// point's cost is the number of removals and additions from it to the end.
// Layer e holds, for each diagonal k = i - j, the smallest i whose cost is at
// most e: costs only fall along a diagonal, so that one number describes the
// whole diagonal. Layers are built from the end (cost 0) outwards; the path is
// then walked from the start, taking a match where there is one and a removal
// where it keeps the cost minimal, which needs the layers in the opposite
// order. They are rebuilt by halves instead of being kept: memory stays linear
// and the time about doubles.
class PathFinder {
public:
    enum Outcome { Done, TooLarge, Cancelled };

    PathFinder(const std::vector<int>& a, const std::vector<int>& b, const std::atomic<bool>* cancel, qint64 maxSteps)
        : mA(a.data()), mB(b.data()), mN(int(a.size())), mM(int(b.size())), mCancel(cancel), mMaxSteps(maxSteps)
    {
        mInf = mN + 1;
    }

    Outcome Run(std::vector<quint8>& ops)
    {
        Layer zero;
        zero.lo = mN - mM;
        zero.v.assign(1, SlideBack(mN, mN - mM));
        // A path of cost D >= |n - m| never strays more than (D - |n - m|) / 2
        // diagonals beside the band between the two corners, so a search that
        // assumes a bound U only visits that many per layer. U starts small
        // and doubles its slack until the search reaches the start: texts whose
        // differences are mostly one-sided (lines only added, or changed into
        // lines of their own) cost about D layers of a few diagonals each.
        const qint64 base = std::abs(qint64(mN) - mM);
        int e = 0;
        for (qint64 slack = 64;; slack *= 2) {
            mUpper = int(std::min<qint64>(base + 2 * slack, qint64(mN) + mM));
            Layer cur = zero;
            Layer next;
            e = 0;
            while (cur.At(0, mInf) != 0 && e < mUpper) {
                ++e;
                Step(cur, next, INT_MIN / 2, INT_MAX / 2, e);
                std::swap(cur, next);
                if (mStopped)
                    return mStopped == 1 ? Cancelled : TooLarge;
            }
            if (cur.At(0, mInf) == 0)
                break;
        }
        mUpper = e;
        mOps = &ops;
        int i = 0;
        int j = 0;
        if (e > 0) {
            const Point p = Solve({0, 0}, e, 0, zero);
            if (mStopped)
                return mStopped == 1 ? Cancelled : TooLarge;
            i = p.i;
            j = p.j;
        }
        for (; i < mN && j < mM; ++i, ++j)
            ops.push_back(OpMatch);
        return Done;
    }

private:
    struct Layer {
        int lo = 0;
        std::vector<int> v;
        int At(int k, int inf) const
        {
            const qint64 idx = qint64(k) - lo;
            return idx >= 0 && idx < qint64(v.size()) ? v[size_t(idx)] : inf;
        }
    };
    struct Point {
        int i;
        int j;
    };
    static constexpr int Block = 256;

    int SlideBack(int x, int k)
    {
        int y = x - k;
        const int x0 = x;
        while (x > 0 && y > 0 && mA[x - 1] == mB[y - 1]) {
            --x;
            --y;
        }
        mSteps += x0 - x;
        return x;
    }

    // Layer e over diagonals klo..khi from layer e - 1, within the band that
    // can hold a point of cost e on a path of cost at most mUpper: at most e
    // diagonals from the end's and mUpper - e from the start's.
    void Step(const Layer& prev, Layer& next, int klo, int khi, int e)
    {
        klo = std::max({klo, -mM, mN - mM - e, -(mUpper - e)});
        khi = std::min({khi, mN, mN - mM + e, mUpper - e});
        next.lo = klo;
        next.v.resize(size_t(std::max(0, khi - klo + 1)));
        const int plo = prev.lo;
        const unsigned pn = unsigned(prev.v.size());
        const int* pv = prev.v.data();
        int* out = next.v.data();
        const int inf = mInf;
        for (int k = klo; k <= khi; ++k) {
            const int idx = k - plo;
            const int same = unsigned(idx) < pn ? pv[idx] : inf;
            // A removal leads to diagonal k + 1, an addition to k - 1.
            const int down = unsigned(idx + 1) < pn ? pv[idx + 1] : inf;
            const int right = unsigned(idx - 1) < pn ? pv[idx - 1] : inf;
            int c = same;
            if (down != inf && down - 1 >= 0 && down - 1 >= k && down - 1 < c)
                c = down - 1;
            if (right != inf && right >= k && right < c)
                c = right;
            if (c < same)
                c = SlideBack(c, k);
            out[k - klo] = c;
        }
        mSteps += std::max(0, khi - klo + 1);
        if (mCancel && mCancel->load(std::memory_order_relaxed))
            mStopped = 1;
        else if (mSteps > mMaxSteps)
            mStopped = 2;
    }

    // Walks from p, whose cost is d, until the cost is lo (> d is not asked);
    // returns the point reached by the last removal or addition. layerLo is
    // layer lo over at least the diagonals within d - lo of p's.
    Point Solve(Point p, int d, int lo, const Layer& layerLo)
    {
        if (mStopped)
            return p;
        const int k0 = p.i - p.j;
        if (d - lo <= Block) {
            std::vector<Layer> layers(size_t(d - lo));
            layers[0] = layerLo;
            for (int e = lo + 1; e < d; ++e)
                Step(layers[size_t(e - 1 - lo)], layers[size_t(e - lo)], k0 - (d - e), k0 + (d - e), e);
            if (mStopped)
                return p;
            int i = p.i;
            int j = p.j;
            for (int c = d; c > lo; --c) {
                while (i < mN && j < mM && mA[i] == mB[j]) {
                    mOps->push_back(OpMatch);
                    ++i;
                    ++j;
                }
                const Layer& below = layers[size_t(c - 1 - lo)];
                if (i < mN && i + 1 >= below.At(i - j + 1, mInf)) {
                    mOps->push_back(OpDelete);
                    ++i;
                } else {
                    mOps->push_back(OpInsert);
                    ++j;
                }
            }
            return {i, j};
        }
        const int mid = lo + (d - lo) / 2;
        Layer cur = layerLo;
        Layer next;
        for (int e = lo + 1; e <= mid; ++e) {
            Step(cur, next, k0 - (d - e), k0 + (d - e), e);
            std::swap(cur, next);
        }
        next = Layer();
        const Point q = Solve(p, d, mid, cur);
        cur = Layer();
        return Solve(q, mid, lo, layerLo);
    }

    const int* mA;
    const int* mB;
    int mN;
    int mM;
    int mInf;
    int mUpper = 0;
    const std::atomic<bool>* mCancel;
    qint64 mMaxSteps;
    qint64 mSteps = 0;
    int mStopped = 0; // 1 cancelled, 2 over the step bound
    std::vector<quint8>* mOps = nullptr;
};

} // namespace

Result Compare(const QString& left, const QString& right, bool ignoreCase, bool ignoreSpace,
               const std::atomic<bool>* cancel, qint64 maxSteps)
{
    Result r;
    auto cancelled = [&] { return cancel && cancel->load(std::memory_order_relaxed); };
    if (cancelled()) {
        r.state = Result::Cancelled;
        return r;
    }
    const std::vector<Span> a = LineSpans(left);
    const std::vector<Span> b = LineSpans(right);
    const qint64 n = qint64(a.size());
    const qint64 m = qint64(b.size());
    r.leftLines = n;
    r.rightLines = m;
    if (n == 0 && m == 0) {
        r.state = Result::Empty;
        r.status = EmptyPrompt();
        return r;
    }
    auto lineA = [&](qint64 i) { return QStringView(left).mid(a[size_t(i)].start, a[size_t(i)].length); };
    auto lineB = [&](qint64 j) { return QStringView(right).mid(b[size_t(j)].start, b[size_t(j)].length); };

    // Keys become small numbers, so the search compares numbers, not strings.
    std::vector<int> ka(static_cast<size_t>(n), 0);
    std::vector<int> kb(static_cast<size_t>(m), 0);
    size_t keyCount = 0;
    {
        std::vector<QString> keysA;
        std::vector<QString> keysB;
        const bool transform = ignoreCase || ignoreSpace;
        if (transform) {
            keysA.reserve(size_t(n));
            for (qint64 i = 0; i < n; ++i)
                keysA.push_back(KeyOfView(lineA(i), ignoreCase, ignoreSpace));
            keysB.reserve(size_t(m));
            for (qint64 j = 0; j < m; ++j)
                keysB.push_back(KeyOfView(lineB(j), ignoreCase, ignoreSpace));
        }
        QHash<QStringView, int> ids;
        ids.reserve(qsizetype(std::min<qint64>(n + m, qint64(1) << 24)));
        auto idOf = [&](QStringView key) {
            auto it = ids.find(key);
            if (it == ids.end())
                it = ids.insert(key, int(ids.size()));
            return it.value();
        };
        for (qint64 i = 0; i < n; ++i)
            ka[size_t(i)] = idOf(transform ? QStringView(keysA[size_t(i)]) : lineA(i));
        if (cancelled()) {
            r.state = Result::Cancelled;
            return r;
        }
        for (qint64 j = 0; j < m; ++j)
            kb[size_t(j)] = idOf(transform ? QStringView(keysB[size_t(j)]) : lineB(j));
        keyCount = size_t(ids.size());
    }
    if (cancelled()) {
        r.state = Result::Cancelled;
        return r;
    }

    // Lines whose key the other text lacks are always removed or added, and the
    // walk always takes them at the same moment: a left one as soon as it is
    // reached, a run of right ones as a whole, when an addition is due. The
    // search runs on the other lines, each run of lone right lines standing in
    // as one line that matches nothing.
    std::vector<quint8> seen(keyCount, 0);
    for (int id : ka)
        seen[size_t(id)] |= 1;
    for (int id : kb)
        seen[size_t(id)] |= 2;
    std::vector<int> ra;
    std::vector<qint64> mapA;
    for (qint64 i = 0; i < n; ++i) {
        if (seen[size_t(ka[size_t(i)])] & 2) {
            ra.push_back(ka[size_t(i)]);
            mapA.push_back(i);
        }
    }
    std::vector<int> rb;
    std::vector<qint64> startB; // first right line of each reduced line; the next one's start ends it
    for (qint64 j = 0; j < m; ++j) {
        const int id = kb[size_t(j)];
        if (seen[size_t(id)] & 1) {
            rb.push_back(id);
            startB.push_back(j);
        } else if (rb.empty() || rb.back() != -1 || j == 0) {
            rb.push_back(-1);
            startB.push_back(j);
        }
    }
    startB.push_back(m);
    std::vector<int>().swap(ka);
    std::vector<int>().swap(kb);
    std::vector<quint8>().swap(seen);

    std::vector<quint8> ops;
    ops.reserve(ra.size() + rb.size());
    {
        PathFinder finder(ra, rb, cancel, maxSteps);
        const PathFinder::Outcome outcome = finder.Run(ops);
        if (outcome == PathFinder::Cancelled) {
            r.state = Result::Cancelled;
            return r;
        }
        if (outcome == PathFinder::TooLarge) {
            r.state = Result::TooLarge;
            r.status = TooLargeMessage();
            r.isError = true;
            return r;
        }
    }

    // The listing, sized first so the text is built in one allocation.
    r.kinds.reserve(size_t(n + m));
    std::vector<qint64> lineOf; // the line each output entry shows: left >= 0, right as -1 - j
    lineOf.reserve(size_t(n + m));
    qint64 fi = 0;
    size_t ri = 0;
    size_t rj = 0;
    auto put = [&](Kind kind, qint64 line) {
        r.kinds.push_back(kind);
        lineOf.push_back(line);
    };
    auto flushLoneLeft = [&] {
        const qint64 until = ri < mapA.size() ? mapA[ri] : n;
        for (; fi < until; ++fi)
            put(Removed, fi);
    };
    flushLoneLeft();
    for (quint8 op : ops) {
        if (op == OpInsert) {
            for (qint64 j = startB[rj]; j < startB[rj + 1]; ++j)
                put(Added, -1 - j);
            ++rj;
            continue;
        }
        put(op == OpMatch ? Unchanged : Removed, mapA[ri]);
        fi = mapA[ri] + 1;
        ++ri;
        if (op == OpMatch)
            ++rj;
        flushLoneLeft();
    }
    std::vector<quint8>().swap(ops);

    qsizetype total = qsizetype(lineOf.size());
    for (size_t k = 0; k < lineOf.size(); ++k) {
        const qint64 l = lineOf[k];
        total += 2 + (l >= 0 ? a[size_t(l)].length : b[size_t(-1 - l)].length);
    }
    r.text.reserve(total);
    static const QLatin1StringView prefixes[3] = {QLatin1StringView("  "), QLatin1StringView("+ "),
                                                  QLatin1StringView("- ")};
    for (size_t k = 0; k < lineOf.size(); ++k) {
        if (k > 0)
            r.text += QLatin1Char('\n');
        const quint8 kind = r.kinds[k];
        r.text += prefixes[kind];
        const qint64 l = lineOf[k];
        r.text += l >= 0 ? lineA(l) : lineB(-1 - l);
        if (kind == Added)
            ++r.added;
        else if (kind == Removed)
            ++r.removed;
        else
            ++r.unchanged;
    }
    r.coloured = qint64(lineOf.size()) <= MaxColouredLines;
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
