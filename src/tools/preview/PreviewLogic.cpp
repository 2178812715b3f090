#include "tools/preview/PreviewLogic.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "markdown/ToHTML.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace PreviewLogic {

namespace {

const QString kStyle = QStringLiteral(
    "body{font:14px/1.55 -apple-system,BlinkMacSystemFont,Segoe UI,Roboto,sans-serif;margin:16px 20px;color:#1d1d1f;background:#fff}"
    "h1,h2{border-bottom:1px solid #d8d8dc;padding-bottom:.3em}"
    "h1,h2,h3,h4{line-height:1.25;margin:1.2em 0 .5em}"
    "code{font:12.5px/1.4 Menlo,Consolas,monospace;background:rgba(127,127,127,.18);padding:.15em .35em;border-radius:5px}"
    "pre{background:rgba(127,127,127,.14);padding:12px 14px;border-radius:8px;overflow:auto}"
    "pre code{background:none;padding:0}"
    "blockquote{margin:1em 0;padding:0 1em;color:#6b6b70;border-left:4px solid #c8c8cc}"
    "a{color:#0a66d8}"
    "img{max-width:100%}"
    "hr{border:0;border-top:1px solid #d8d8dc}"
    "table{border-collapse:collapse}"
    "td,th{border:1px solid #c8c8cc;padding:5px 10px}"
    "@media (prefers-color-scheme:dark){body{color:#e6e6e8;background:#1e1e20}h1,h2,hr{border-color:#48484c}"
    "blockquote{color:#a0a0a8;border-color:#58585c}a{color:#6cb2ff}td,th{border-color:#58585c}}");

const QString kPageHead = QStringLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src https: data:; style-src 'unsafe-inline'\">"
    "<meta name=\"color-scheme\" content=\"light dark\">"
    "<style>");
const QString kPageBody = QStringLiteral("</style></head><body><div id=\"c\">");
const QString kPageTail = QStringLiteral("</div></body></html>");

inline char16_t LowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// First place of an ASCII mark in the text, ignoring the case of ASCII
// letters only, so positions always refer to the text as typed.
qsizetype FindAsciiNoCase(QStringView text, QLatin1StringView mark)
{
    const qsizetype n = mark.size();
    if (n == 0 || text.size() < n)
        return -1;
    const char16_t first = char16_t(mark.at(0).unicode());
    const qsizetype last = text.size() - n;
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i <= last; ++i) {
        if (LowerAscii(data[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < n && LowerAscii(data[i + k]) == char16_t(mark.at(k).unicode()))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

QString Plural(qint64 n, const char* one, const char* many)
{
    return Gearloft::FormatCount(n) + QLatin1String(n == 1 ? one : many);
}

// Asks for huge pages for a large buffer not yet written to: faulting in
// 4 KB pages one by one takes most of the time of filling it.
void AdviseHuge([[maybe_unused]] const void* data, [[maybe_unused]] size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    if (bytes < 4 * kHuge)
        return;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// Room for n items, on huge pages when large.
template <typename T>
void ReserveHuge(std::vector<T>& v, size_t n)
{
    v.reserve(n);
    AdviseHuge(v.data(), n * sizeof(T));
}

// How many lines Lines would make of a text.
qsizetype LineCount(QStringView t);

// The lines of a text, each with its line break (CR LF, CR or LF): where
// each starts (and where the text ends), and a hash of each.
struct Lines {
    QStringView text;
    std::vector<qsizetype> starts;
    std::vector<size_t> hashes;

    explicit Lines(QStringView t) : text(t)
    {
        const qsizetype n = t.size();
        const char16_t* d = t.utf16();
        const size_t count = size_t(LineCount(t)) + 2;
        ReserveHuge(starts, count);
        ReserveHuge(hashes, count);
        starts.push_back(0);
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = d[i];
            if (c > u'\r' || (c != u'\r' && c != u'\n'))
                continue;
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            if (i + 1 < n)
                starts.push_back(i + 1);
        }
        if (n > 0)
            starts.push_back(n);
        for (qsizetype i = 0; i < Count(); ++i)
            hashes.push_back(qHash(Line(i)));
    }
    qsizetype Count() const { return qsizetype(starts.size()) - 1; }
    QStringView Line(qsizetype i) const { return text.mid(starts[i], starts[i + 1] - starts[i]); }
    // Whether line i here is line j of other, unit for unit.
    bool Same(qsizetype i, const Lines& other, qsizetype j) const
    {
        const qsizetype len = starts[size_t(i) + 1] - starts[size_t(i)];
        return len == other.starts[size_t(j) + 1] - other.starts[size_t(j)]
            && std::memcmp(text.utf16() + starts[size_t(i)], other.text.utf16() + other.starts[size_t(j)],
                           size_t(len) * sizeof(char16_t))
            == 0;
    }
};

// A copy of text in a buffer of its own.
QString FreshCopy(const QString& text)
{
    QString copy(text.size(), Qt::Uninitialized);
    char16_t* data = reinterpret_cast<char16_t*>(copy.data());
    const size_t bytes = size_t(text.size()) * sizeof(char16_t);
    AdviseHuge(data, bytes);
    std::memcpy(data, text.utf16(), bytes);
    return copy;
}

// How many units from the start of a and b are equal (up to len).
qsizetype EqualHead(const char16_t* a, const char16_t* b, qsizetype len)
{
    constexpr qsizetype kBlock = 32;
    qsizetype i = 0;
    while (i + kBlock <= len && std::memcmp(a + i, b + i, kBlock * sizeof(char16_t)) == 0)
        i += kBlock;
    while (i < len && a[i] == b[i])
        ++i;
    return i;
}

// How many units before the ends a and b are equal (up to len).
qsizetype EqualTail(const char16_t* aEnd, const char16_t* bEnd, qsizetype len)
{
    constexpr qsizetype kBlock = 32;
    qsizetype i = 0;
    while (i + kBlock <= len
           && std::memcmp(aEnd - i - kBlock, bEnd - i - kBlock, kBlock * sizeof(char16_t)) == 0)
        i += kBlock;
    while (i < len && aEnd[-i - 1] == bEnd[-i - 1])
        ++i;
    return i;
}

// How many lines Lines would make of a text.
qsizetype LineCount(QStringView t)
{
    qsizetype breaks = 0;
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c == u'\n' || (c == u'\r' && (i + 1 == n || t[i + 1] != u'\n')))
            ++breaks;
    }
    return (n > 0 && t[n - 1] != u'\n' && t[n - 1] != u'\r') ? breaks + 1 : breaks;
}

// The bounds of the diffs: steps left, and changes each may have.
struct DiffBounds {
    qint64 budget;
    qsizetype edits;
};

// The lines found once in each text, paired, the longest run of them in
// the same order in both (by a longest increasing subsequence).
std::vector<std::pair<qsizetype, qsizetype>> UniqueLinePairs(const Lines& a, const Lines& b)
{
    // Per hash of a's lines: the one line of a and of b that has it, or
    // kNone or kMany. A hash two lines share makes neither unique. (Line
    // numbers fit 32 bits: the texts are far below 4 G units.)
    constexpr quint32 kNone = 0xFFFFFFFFu;
    constexpr quint32 kMany = 0xFFFFFFFEu;
    struct Slot {
        size_t hash;
        quint32 inA;
        quint32 inB;
    };
    size_t capacity = 16;
    while (capacity < size_t(a.Count()) * 3 / 2)
        capacity *= 2;
    std::vector<Slot> table;
    ReserveHuge(table, capacity);
    table.resize(capacity, Slot{0, kNone, kNone});
    const size_t mask = capacity - 1;
    auto find = [&](size_t hash) -> Slot& {
        size_t at = (hash ^ (hash >> 29)) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        while (table[at].inA != kNone && table[at].hash != hash)
            at = (at + 1) & mask;
        return table[at];
    };
    for (qsizetype i = 0; i < a.Count(); ++i) {
        Slot& slot = find(a.hashes[size_t(i)]);
        slot.hash = a.hashes[size_t(i)];
        slot.inA = slot.inA == kNone ? quint32(i) : kMany;
    }
    for (qsizetype j = 0; j < b.Count(); ++j) {
        Slot& slot = find(b.hashes[size_t(j)]);
        if (slot.inA != kNone)
            slot.inB = slot.inB == kNone ? quint32(j) : kMany;
    }
    std::vector<std::pair<qsizetype, qsizetype>> pairs;
    ReserveHuge(pairs, size_t(std::min(a.Count(), b.Count())));
    for (qsizetype i = 0; i < a.Count(); ++i) {
        const Slot& slot = find(a.hashes[size_t(i)]);
        if (slot.inA != kMany && slot.inB < kMany && a.Same(i, b, slot.inB))
            pairs.emplace_back(i, qsizetype(slot.inB));
    }
    std::vector<Slot>().swap(table);
    // Longest increasing run of the second indices.
    std::vector<size_t> tails;       // index into pairs of the last of each length
    ReserveHuge(tails, pairs.size());
    std::vector<qsizetype> previous;
    ReserveHuge(previous, pairs.size());
    previous.resize(pairs.size(), -1);
    for (size_t k = 0; k < pairs.size(); ++k) {
        // Mostly the pairs come in order and the run just grows.
        const auto at = tails.empty() || pairs[tails.back()].second < pairs[k].second
            ? tails.end()
            : std::lower_bound(tails.begin(), tails.end(), pairs[k].second,
                               [&](size_t t, qsizetype v) { return pairs[t].second < v; });
        if (at != tails.begin())
            previous[k] = qsizetype(*(at - 1));
        if (at == tails.end())
            tails.push_back(k);
        else
            *at = k;
    }
    std::vector<std::pair<qsizetype, qsizetype>> run;
    ReserveHuge(run, tails.size());
    run.resize(tails.size());
    for (qsizetype k = tails.empty() ? -1 : qsizetype(tails.back()), m = qsizetype(run.size()) - 1; k >= 0;
         k = previous[size_t(k)], --m)
        run[size_t(m)] = pairs[size_t(k)];
    return run;
}

// Whether a diff of sequences this long may end within the bounds.
bool MayDiff(qsizetype na, qsizetype nb, const DiffBounds& bounds)
{
    return std::min(na, nb) <= bounds.budget + bounds.edits && std::abs(na - nb) <= bounds.edits;
}

using Pairs = std::vector<std::pair<qsizetype, qsizetype>>;

// The equal items (index in a, index in b) of a shortest edit script between
// two sequences of na and nb items, in order (the greedy diff by furthest
// reaching paths). Nothing when it would take more changes than the bounds
// allow or more steps than they have left; the steps taken come off them.
template <typename Same>
std::optional<Pairs> Diff(qsizetype na, qsizetype nb, Same same, DiffBounds& bounds)
{
    if (na == 0 || nb == 0)
        return Pairs();
    if (!MayDiff(na, nb, bounds))
        return std::nullopt;
    qint64& budget = bounds.budget;
    const qsizetype maxD = std::min<qsizetype>(bounds.edits, na + nb);
    // v[k + off]: the furthest x on diagonal k = x - y; trace[d] keeps the
    // diagonals -d..d as they were after step d.
    const qsizetype off = maxD + 1;
    std::vector<qsizetype> v(2 * maxD + 3, 0);
    std::vector<std::vector<qsizetype>> trace;
    for (qsizetype d = 0; d <= maxD; ++d) {
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = (k == -d || (k != d && v[k - 1 + off] < v[k + 1 + off])) ? v[k + 1 + off]
                                                                                     : v[k - 1 + off] + 1;
            qsizetype y = x - k;
            const qsizetype from = x;
            while (x < na && y < nb && same(x, y)) {
                ++x;
                ++y;
            }
            v[k + off] = x;
            budget -= x - from + 1;
            if (budget < 0)
                return std::nullopt;
            if (x < na || y < nb)
                continue;
            // Back from the end: each step's snake gives its equal items.
            Pairs pairs;
            for (qsizetype e = d; e > 0; --e) {
                const std::vector<qsizetype>& before = trace[e - 1];
                auto at = [&](qsizetype kk) { return before[kk + e - 1]; };
                const qsizetype kk = x - y;
                const bool down = kk == -e || (kk != e && at(kk - 1) < at(kk + 1));
                const qsizetype prevK = down ? kk + 1 : kk - 1;
                const qsizetype prevX = at(prevK);
                const qsizetype midX = down ? prevX : prevX + 1;
                while (x > midX) {
                    --x;
                    --y;
                    pairs.emplace_back(x, y);
                }
                x = prevX;
                y = prevX - prevK;
            }
            while (x > 0) {
                --x;
                --y;
                pairs.emplace_back(x, y);
            }
            std::reverse(pairs.begin(), pairs.end());
            return pairs;
        }
        trace.emplace_back(v.begin() + (off - d), v.begin() + (off + d + 1));
    }
    return std::nullopt;
}

} // namespace

QString MarkdownPage(const QString& fragment)
{
    QString page;
    page.reserve(kPageHead.size() + kStyle.size() + kPageBody.size() + fragment.size() + kPageTail.size());
    page += kPageHead;
    page += kStyle;
    page += kPageBody;
    page += fragment;
    page += kPageTail;
    return page;
}

QString JsonString(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    out += QLatin1Char('"');
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            // Control characters must be escaped; the two line separators
            // end a line in older script engines, so escape them too.
            if (c < 0x20 || c == 0x2028 || c == 0x2029) {
                out += QLatin1String("\\u");
                out += QLatin1Char(hex[(c >> 12) & 15]);
                out += QLatin1Char(hex[(c >> 8) & 15]);
                out += QLatin1Char(hex[(c >> 4) & 15]);
                out += QLatin1Char(hex[c & 15]);
            } else {
                out += qc;
            }
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString MarkdownUpdateScript(const QString& fragment)
{
    return QStringLiteral("document.getElementById('c').innerHTML = ({\"html\":") + JsonString(fragment)
        + QStringLiteral("}).html;");
}

TextCounts Count(const QString& text)
{
    TextCounts counts;
    bool inWord = false;
    qint64 breaks = 0;
    const qsizetype n = text.size();
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(data[i - 1]))
            continue; // the pair counts once, at its high half
        ++counts.characters;
        if (c == u'\r') {
            ++breaks;
            if (i + 1 < n && data[i + 1] == u'\n') {
                ++i;
                ++counts.characters;
            }
            inWord = false;
        } else if (c == u'\n') {
            ++breaks;
            inWord = false;
        } else if (c == u' ') {
            inWord = false;
        } else if (!inWord) {
            // Only spaces and line endings split words; a piece made only of
            // other white space (a tab alone) is trimmed to nothing.
            if (!QChar::isSpace(c)) {
                inWord = true;
                ++counts.words;
            } else {
                qsizetype j = i + 1;
                while (j < n && data[j] != u' ' && data[j] != u'\r' && data[j] != u'\n' && QChar::isSpace(data[j]))
                    ++j;
                if (j < n && data[j] != u' ' && data[j] != u'\r' && data[j] != u'\n') {
                    inWord = true;
                    ++counts.words;
                }
                counts.characters += j - i - 1;
                i = j - 1;
            }
        }
    }
    counts.lines = n == 0 ? 0 : breaks + 1;
    return counts;
}

QString MarkdownStatus(const QString& text)
{
    const TextCounts c = Count(text);
    return Plural(c.words, " word, ", " words, ") + Gearloft::FormatCount(c.characters)
        + QLatin1String(" characters, ") + Plural(c.lines, " line", " lines");
}

QString HtmlStatus(const QString& text)
{
    const TextCounts c = Count(text);
    return Gearloft::FormatCount(c.characters) + QLatin1String(" characters, ") + Plural(c.lines, " line", " lines");
}

MarkdownRender RenderMarkdown(const QString& text, bool pageLoaded)
{
    MarkdownRender r;
    try {
        r.fragment = DozevazaDed::ToHTML(text);
    } catch (const std::bad_alloc&) {
        r.error = QStringLiteral("Could not render this Markdown: out of memory");
        return r;
    } catch (const std::exception& e) {
        r.error = QStringLiteral("Could not render this Markdown: ") + Gearloft::ExceptionMessage(e);
        return r;
    }
    if (pageLoaded && r.fragment.size() <= kMaxScriptFragment)
        r.script = MarkdownUpdateScript(r.fragment);
    else
        r.page = MarkdownPage(r.fragment).toUtf8();
    r.status = MarkdownStatus(text);
    r.ok = true;
    return r;
}

QString MarkdownSample()
{
    return QStringList{
        QStringLiteral("# Markdown Preview"),
        QString(),
        QStringLiteral("Write **Markdown** on the left and see it rendered on the right as you type."),
        QString(),
        QStringLiteral("## What works"),
        QString(),
        QStringLiteral("- *Emphasis*, **strong text** and `inline code`"),
        QStringLiteral("- [Links](https://www.markdownguide.org/basic-syntax/) open in your browser"),
        QStringLiteral("- Lists, quotes and code blocks"),
        QString(),
        QStringLiteral("1. First step"),
        QStringLiteral("2. Second step"),
        QStringLiteral("3. Third step"),
        QString(),
        QStringLiteral("> A block quote makes a good aside."),
        QString(),
        QStringLiteral("```json"),
        QStringLiteral("{ \"name\": \"Gearloft\", \"tools\": 18 }"),
        QStringLiteral("```"),
        QString(),
        QStringLiteral("---"),
        QString(),
        QStringLiteral("Open a .md file, paste from the clipboard, or just start typing."),
    }.join(QLatin1Char('\n'));
}

QString ScriptBlockTag()
{
    return QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\">");
}

QString HtmlPageSource(const QString& text, bool runScripts)
{
    if (runScripts)
        return text;
    static const char* const marks[] = {"<head", "<html", "<!doctype"};
    for (const char* mark : marks) {
        const qsizetype at = FindAsciiNoCase(text, QLatin1StringView(mark));
        if (at < 0)
            continue;
        const qsizetype close = text.indexOf(QLatin1Char('>'), at);
        if (close < 0)
            continue;
        return text.left(close + 1) + ScriptBlockTag() + text.mid(close + 1);
    }
    return ScriptBlockTag() + text;
}

QString BrowserPageSource(const QString& text, bool runScripts)
{
    if (runScripts)
        return text;
    // Only blanks may come before a doctype, and its first ">" always ends
    // it (even inside a quoted identifier); the doctype keeps the page's
    // standards mode and the tag still opens the head. Anything else goes
    // after the tag.
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
            break;
        ++i;
    }
    if (FindAsciiNoCase(QStringView(text).mid(i, 9), QLatin1StringView("<!doctype")) == 0) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), i);
        if (close >= 0)
            return text.left(close + 1) + ScriptBlockTag() + text.mid(close + 1);
    }
    return ScriptBlockTag() + text;
}

QString TypedBreaksToLF(const QString& given, const QString& text)
{
    return TypedBreaksToLF(given, text, kMaxDiffWork, kMaxDiffEdits);
}

QString TypedBreaksToLF(const QString& given, const QString& text, qint64 maxWork, qsizetype maxEdits)
{
    if (!text.contains(QLatin1Char('\r')) || text == given)
        return text;
    const qsizetype n = text.size();
    const qsizetype g = given.size();
    auto isLoneCR = [&](qsizetype i) { return text[i] == u'\r' && (i + 1 == n || text[i + 1] != u'\n'); };
    auto wasLoneCR = [&](qsizetype i) { return given[i] == u'\r' && (i + 1 == g || given[i + 1] != u'\n'); };
    // A lone CR and the CR of a CR LF are different breaks.
    auto same = [&](qsizetype gi, qsizetype tj) {
        return given[gi] == text[tj] && (text[tj] != u'\r' || wasLoneCR(gi) == isLoneCR(tj));
    };
    // How many items from gFrom and tFrom on are the same (up to len): the
    // units are, and so is the kind of the last CR (its next unit may not be).
    const char16_t* gd = reinterpret_cast<const char16_t*>(given.utf16());
    const char16_t* td = reinterpret_cast<const char16_t*>(text.utf16());
    auto sameHead = [&](qsizetype gFrom, qsizetype tFrom, qsizetype len) {
        qsizetype k = EqualHead(gd + gFrom, td + tFrom, len);
        if (k > 0 && !same(gFrom + k - 1, tFrom + k - 1))
            --k;
        return k;
    };
    // How many items before gTo and tTo are the same (up to len): the units
    // are, and so is the kind of a CR right before them.
    auto sameTail = [&](qsizetype gTo, qsizetype tTo, qsizetype len) {
        const qsizetype k = EqualTail(gd + gTo, td + tTo, len);
        return k > 0 && !same(gTo - 1, tTo - 1) ? 0 : k;
    };
    // The lone CRs the edit added become LF.
    QString out;
    char16_t* data = nullptr;
    auto markRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            if (!isLoneCR(i))
                continue;
            if (!data) {
                out = FreshCopy(text);
                data = reinterpret_cast<char16_t*>(out.data());
            }
            data[i] = u'\n';
        }
    };
    // Marks what a characters' diff of the two stretches finds added; false
    // (and nothing marked) past the bounds.
    auto markDiff = [&](qsizetype gFrom, qsizetype gTo, qsizetype tFrom, qsizetype tTo, DiffBounds& bounds) {
        const qsizetype shorter = std::min(gTo - gFrom, tTo - tFrom);
        const qsizetype head = sameHead(gFrom, tFrom, shorter);
        const qsizetype tail = sameTail(gTo, tTo, shorter - head);
        gFrom += head;
        tFrom += head;
        gTo -= tail;
        tTo -= tail;
        const std::optional<Pairs> pairs = Diff(
            gTo - gFrom, tTo - tFrom, [&](qsizetype i, qsizetype j) { return same(gFrom + i, tFrom + j); }, bounds);
        if (!pairs)
            return false;
        // The text around the stretch is the file's too, as far as the
        // added stretches may move (below).
        constexpr qsizetype kMaxMove = 1024;
        const qsizetype wFrom = std::max<qsizetype>(0, tFrom - kMaxMove);
        const qsizetype len = std::min(n, tTo + kMaxMove) - wFrom;
        std::vector<char> kept(size_t(len), 1);
        for (qsizetype i = tFrom - wFrom; i < tTo - wFrom; ++i)
            kept[size_t(i)] = 0;
        for (const auto& pair : *pairs)
            kept[size_t(tFrom - wFrom + pair.second)] = 1;
        // An added stretch that could as well sit a little earlier or later
        // (it repeats what is next to it) is put where it ends with a line
        // break, the latest such place: a line added whole keeps the file's
        // break before it.
        auto alike = [&](qsizetype a, qsizetype b) {
            a += wFrom;
            b += wFrom;
            return text[a] == text[b] && (text[a] != u'\r' || isLoneCR(a) == isLoneCR(b));
        };
        auto endsLine = [&](qsizetype i) { return text[wFrom + i] == u'\r' || text[wFrom + i] == u'\n'; };
        for (qsizetype s = tFrom - wFrom; s < tTo - wFrom;) {
            if (kept[size_t(s)]) {
                ++s;
                continue;
            }
            qsizetype e = s;
            while (e < len && !kept[size_t(e)])
                ++e;
            qsizetype left = 0;
            while (s - left > 0 && kept[size_t(s - left - 1)] && alike(s - left - 1, e - left - 1))
                ++left;
            qsizetype right = 0;
            while (e + right < len && kept[size_t(e + right)] && alike(s + right, e + right))
                ++right;
            qsizetype shift = 0;
            for (qsizetype o = right; o >= -left; --o) {
                if (endsLine(e + o - 1)) {
                    shift = o;
                    break;
                }
            }
            for (qsizetype k = 0; k < shift; ++k) {
                kept[size_t(s + k)] = 1;
                kept[size_t(e + k)] = 0;
            }
            for (qsizetype k = 1; k <= -shift; ++k) {
                kept[size_t(e - k)] = 1;
                kept[size_t(s - k)] = 0;
            }
            s = e + std::max<qsizetype>(shift, 0);
        }
        for (qsizetype i = 0; i < len; ++i) {
            if (!kept[size_t(i)])
                markRange(wFrom + i, wFrom + i + 1);
        }
        return true;
    };

    // What the two share at the start and the end is the file's, as loaded.
    const qsizetype shorter = std::min(n, g);
    const qsizetype head = sameHead(0, 0, shorter);
    const qsizetype tail = sameTail(g, n, shorter - head);
    const QStringView textMid = QStringView(text).mid(head, n - tail - head);
    if (!textMid.contains(QLatin1Char('\r')))
        return text;
    const QStringView givenMid = QStringView(given).mid(head, g - tail - head);

    // The smallest edit between the rest: a diff by characters.
    DiffBounds bounds{maxWork, maxEdits};
    if (!markDiff(head, g - tail, head, n - tail, bounds)) {
        // Too many changes, or too long a stretch, for that. Lines found
        // once in each text, in the same order, are taken as left as they
        // were; between them goes a diff by characters, or else one by lines
        // and then by characters within each stretch of changed lines.
        // Stretches apart by less than a short line are diffed as one, so a
        // short line that looks alike (an empty one) does not split an edit.
        // Changed lines past all that are paired in order when there are as
        // many on each side; otherwise their lone CRs become LF.
        const Lines a(givenMid);
        const Lines b(textMid);
        // The lines' diff may walk long runs of equal lines a few times over.
        DiffBounds lineBounds{maxWork + 16 * qint64(a.Count() + b.Count()), maxEdits};
        auto gAt = [&](qsizetype i) { return head + a.starts[size_t(i)]; };
        auto tAt = [&](qsizetype j) { return head + b.starts[size_t(j)]; };
        auto sameLine = [&](qsizetype i, qsizetype j) {
            return a.hashes[size_t(i)] == b.hashes[size_t(j)] && a.Same(i, b, j);
        };
        // A diff by characters that may take no more than its share.
        auto tryDiff = [&](qsizetype gFrom, qsizetype gTo, qsizetype tFrom, qsizetype tTo) {
            if (bounds.budget <= 0)
                return false;
            DiffBounds share{std::min<qint64>(bounds.budget, 4 * qint64(gTo - gFrom + tTo - tFrom) + 4096),
                             bounds.edits};
            const qint64 before = share.budget;
            const bool done = markDiff(gFrom, gTo, tFrom, tTo, share);
            bounds.budget -= before - std::max<qint64>(share.budget, 0);
            return done;
        };
        auto markPaired = [&](qsizetype ia0, qsizetype ia1, qsizetype ib0, qsizetype ib1) {
            if (ia1 - ia0 != ib1 - ib0) {
                markRange(tAt(ib0), tAt(ib1));
                return;
            }
            for (qsizetype k = 0; k < ib1 - ib0; ++k) {
                const qsizetype ge = gAt(ia0 + k + 1);
                const qsizetype ts = tAt(ib0 + k);
                const qsizetype te = tAt(ib0 + k + 1);
                const qsizetype crs = QStringView(text).mid(ts, te - ts).count(u'\r');
                // A line whose one lone CR ends it, as its pair does: the file's.
                if (crs == 0 || (crs == 1 && isLoneCR(te - 1) && wasLoneCR(ge - 1)))
                    continue;
                if (!tryDiff(gAt(ia0 + k), ge, ts, te))
                    markRange(ts, te);
            }
        };
        auto markLines = [&](qsizetype ia0, qsizetype ia1, qsizetype ib0, qsizetype ib1) {
            if (ib1 == ib0 || tryDiff(gAt(ia0), gAt(ia1), tAt(ib0), tAt(ib1)))
                return;
            const std::optional<Pairs> pairs =
                Diff(ia1 - ia0, ib1 - ib0, [&](qsizetype i, qsizetype j) { return sameLine(ia0 + i, ib0 + j); },
                     lineBounds);
            if (!pairs) {
                markPaired(ia0, ia1, ib0, ib1);
                return;
            }
            constexpr qsizetype kJoinBelow = 80;
            struct Stretch {
                qsizetype ia0, ia1, ib0, ib1;
            };
            std::vector<Stretch> stretches;
            qsizetype i = ia0;
            qsizetype j = ib0;
            for (size_t m = 0; m <= pairs->size(); ++m) {
                const qsizetype ei = m < pairs->size() ? ia0 + (*pairs)[m].first : ia1;
                const qsizetype ej = m < pairs->size() ? ib0 + (*pairs)[m].second : ib1;
                if (ei > i || ej > j) {
                    if (!stretches.empty() && tAt(j) - tAt(stretches.back().ib1) < kJoinBelow) {
                        stretches.back().ia1 = ei;
                        stretches.back().ib1 = ej;
                    } else {
                        stretches.push_back(Stretch{i, ei, j, ej});
                    }
                }
                i = ei + 1;
                j = ej + 1;
            }
            for (const Stretch& st : stretches) {
                if (st.ib1 > st.ib0 && !tryDiff(gAt(st.ia0), gAt(st.ia1), tAt(st.ib0), tAt(st.ib1)))
                    markPaired(st.ia0, st.ia1, st.ib0, st.ib1);
            }
        };
        qsizetype ia = 0;
        qsizetype ib = 0;
        for (const auto& anchor : UniqueLinePairs(a, b)) {
            markLines(ia, anchor.first, ib, anchor.second);
            ia = anchor.first + 1;
            ib = anchor.second + 1;
        }
        markLines(ia, a.Count(), ib, b.Count());
    }
    if (!data)
        return text;
    // In a run of CRs the added breaks come first: a kept CR right before an
    // LF would make one CR LF break of two. (Which CRs of a run the edit
    // kept is the diff's choice; any order is as small an edit.)
    qsizetype from = head;
    while (from > 0 && text[from - 1] == u'\r')
        --from;
    for (qsizetype i = from; i < n - tail;) {
        if (text[i] != u'\r') {
            ++i;
            continue;
        }
        const qsizetype start = i;
        qsizetype typed = 0;
        for (; i < n && text[i] == u'\r'; ++i)
            typed += data[i] == u'\n';
        for (qsizetype k = start; k < i; ++k)
            data[k] = k < start + typed ? u'\n' : u'\r';
    }
    return out;
}

HtmlRender RenderHtml(const QString& text, bool runScripts)
{
    return HtmlRender{HtmlPageSource(text, runScripts).toUtf8(), HtmlStatus(text)};
}

QString HtmlSample()
{
    return QStringList{
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("  <meta charset=\"utf-8\">"),
        QStringLiteral("  <title>Hello</title>"),
        QStringLiteral("  <style>"),
        QStringLiteral("    body { font-family: -apple-system, Helvetica, sans-serif; margin: 2rem; }"),
        QStringLiteral("    h1 { color: #0a66d8; }"),
        QStringLiteral("    .card { border: 1px solid #ccc; border-radius: 10px; padding: 1rem; max-width: 24rem; }"),
        QStringLiteral("    button { padding: .4rem .9rem; border-radius: 6px; }"),
        QStringLiteral("  </style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("  <h1>Hello, Gearloft!</h1>"),
        QStringLiteral("  <div class=\"card\">"),
        QStringLiteral("    <p>Edit the HTML above and this preview updates as you type.</p>"),
        QStringLiteral("    <ul>"),
        QStringLiteral("      <li>Resize the preview with Tablet or Phone</li>"),
        QStringLiteral("      <li>Tick <b>Run scripts</b> to try the button</li>"),
        QStringLiteral("    </ul>"),
        QStringLiteral("    <button onclick=\"this.textContent = 'Clicked!'\">Click me</button>"),
        QStringLiteral("  </div>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    }.join(QLatin1Char('\n'));
}

SplitGeometry Split(QSize size, int viewport)
{
    const int h = size.height();
    const int w = size.width();
    const int half = (h - 180) / 2;
    SplitGeometry g;
    g.input = QRect(12, 72, w - 24, half);
    g.previewLabel = QRect(12, 72 + half + 8, 300, 20);
    const int viewerTop = g.previewLabel.top() + 20;
    const int avail = w - 24;
    int target = avail;
    if (viewport == 1)
        target = 768;
    else if (viewport == 2)
        target = 390;
    const int width = qMin(avail, target);
    g.viewer = QRect((avail - width) / 2 + 12, viewerTop, width, (h - 80) - viewerTop);
    return g;
}

qint64 HangLimitMs(qint64 baseMs, double loadAverage, int processors)
{
    if (!std::isfinite(loadAverage) || processors < 1)
        return baseMs;
    const double busy = std::clamp(loadAverage / processors, 1.0, 8.0);
    return qint64(std::llround(double(baseMs) * busy));
}

bool IsHung(const HangReading& r)
{
    constexpr qint64 kOwnWorkMs = 10000;
    constexpr qint64 kHeldBackWorkMs = 500;
    constexpr qint64 kStartingWorkMs = 2000;
    constexpr qint64 kStillTicks = 30000 / kHangWatchTickMs;
    constexpr qint64 kStillBeforeNewPageTicks = 10000 / kHangWatchTickMs;
    const qint64 work = !r.newPageWaits ? kOwnWorkMs : r.answeredBefore ? kHeldBackWorkMs : kStartingWorkMs;
    if (r.workMs >= work)
        return true;
    return r.stillTicks >= (r.newPageWaits ? kStillBeforeNewPageTicks : kStillTicks);
}

qint64 ProcStatCpuTicks(const QByteArray& stat)
{
    // "pid (name) state ppid ..."; the name may hold spaces and ')', so the
    // fields are counted from the last ')'. utime and stime are fields 14
    // and 15, the 12th and 13th after the name.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() < 13)
        return -1;
    bool userOk = false;
    bool systemOk = false;
    const qint64 user = fields[11].toLongLong(&userOk);
    const qint64 system = fields[12].toLongLong(&systemOk);
    if (!userOk || !systemOk || user < 0 || system < 0)
        return -1;
    return user + system;
}

qint64 ScrollOffset(double y)
{
    if (!std::isfinite(y) || y <= 0)
        return 0;
    if (y >= 9.0e15)
        return qint64(9.0e15);
    return qint64(std::llround(y));
}

bool OpensOutside(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.isValid()
        && !url.host().isEmpty();
}

quint64 LinkActivations::Begin()
{
    mOpen = ++mLast;
    mLink.clear();
    mWaiting.clear();
    return mOpen;
}

QUrl LinkActivations::Resolve(quint64 id, const QUrl& link)
{
    if (id == 0 || id != mOpen)
        return {};
    mOpen = 0;
    const QList<QUrl> waiting = std::exchange(mWaiting, {});
    if (link.isEmpty() || !link.isValid())
        return {};
    if (waiting.contains(link))
        return link;
    mLink = link;
    return {};
}

LinkActivations::Verdict LinkActivations::Offer(const QUrl& url)
{
    if (!mLink.isEmpty() && url == mLink) {
        mLink.clear();
        return Verdict::Open;
    }
    if (mOpen != 0) {
        if (mWaiting.size() < kMaxWaiting && !mWaiting.contains(url))
            mWaiting.append(url);
        return Verdict::Wait;
    }
    return Verdict::Refuse;
}

void LinkActivations::Reset()
{
    mOpen = 0;
    mLink.clear();
    mWaiting.clear();
}

NavigationAction DecideNavigation(const NavigationRequest& r)
{
    // The view's own load of its page.
    if (r.mainFrame && !r.pendingPage.isEmpty() && r.url == r.pendingPage)
        return NavigationAction::Load;
    // A jump to an anchor of the page shown now.
    if (r.mainFrame && r.url.hasFragment() && !r.currentPage.isEmpty()
        && r.url.adjusted(QUrl::RemoveFragment) == r.currentPage.adjusted(QUrl::RemoveFragment)
        && r.kind != NavigationKind::Reload && r.kind != NavigationKind::FormSubmitted)
        return NavigationAction::Load;
    // Inline frames whose content comes with the page itself.
    if (!r.mainFrame && r.kind != NavigationKind::LinkClicked) {
        const QString s = r.url.toString();
        if (s == QLatin1String("about:blank") || s == QLatin1String("about:srcdoc"))
            return NavigationAction::Load;
    }
    if (r.kind == NavigationKind::LinkClicked && r.userInitiated && OpensOutside(r.url))
        return NavigationAction::OpenOutside;
    return NavigationAction::Refuse;
}

} // namespace PreviewLogic
