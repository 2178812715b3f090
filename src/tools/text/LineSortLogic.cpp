/*
 * Turns a text into a filtered, deduplicated and reordered list of lines. Process cuts the input
 * into views that point into the caller's string, narrows and drops them in place, reorders them,
 * and copies characters once at the end into a single output buffer. The input must therefore stay
 * alive and unchanged throughout. Trimming and blank removal run before Dedupe, so lines that
 * differ only in outer spaces count as duplicates when trimming is on.
 */
#include "tools/text/LineSortLogic.h"
#include "common/Memory.h"
#include "common/Format.h"

#include <cstring>

#ifdef Q_OS_UNIX
#endif

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

using Gearloft::FormatCount;

namespace LineSort {

QStringList SegmentNames()
{
    // The position of each name is its Order value, so both lists must change together.
    return {QStringLiteral("None"), QStringLiteral("A-Z"), QStringLiteral("Z-A"), QStringLiteral("Length"),
            QStringLiteral("Numeric"), QStringLiteral("Reverse"), QStringLiteral("Shuffle")};
}

QString EmptyPrompt()
{
    return QStringLiteral("Enter or paste a list, one item per line.");
}

QString Sample()
{
    // Sorted A-Z, 10 comes before 9; sorted as numbers, 9 comes before 10, after the lines without
    // a number, which read as 0.
    return QStringLiteral("pear\napple\nbanana\nApple\ncherry\nbanana\n\n10\n9\npear");
}

QStringList Reversed(const QStringList& items)
{
    QStringList out;
    out.reserve(items.size());
    // The index is signed, so an empty list starts at -1 and skips the loop.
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
    // Checks the bound itself, so callers may ask about a position past the end.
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
    // k looks ahead and the exponent is taken only if a digit follows; "3em" and "3e+" both read
    // as 3.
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

using Lines = std::vector<QStringView>;

bool IsBlank(QStringView s)
{
    for (QChar c : s) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

inline quint64 Load4(const char16_t* p)
{
    // memcpy allows any alignment; the caller must make sure four units remain at p.
    quint64 w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline char16_t AsciiLower(char16_t u)
{
    return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
}

// Four ASCII units lowered at once (every lane below 0x80, so no carries).
inline quint64 AsciiLower4(quint64 w)
{
    // 'A' is 0x41, and 0x41 + 0x3F = 0x80; 'Z' is 0x5A, and 0x5A + 0x25 = 0x7F, so only units
    // after it reach 0x80.
    const quint64 geA = w + 0x003F003F003F003Full;  // lane >= 0x80 when unit >= 'A'
    const quint64 gtZ = w + 0x0025002500250025ull;  // lane >= 0x80 when unit > 'Z'
    // The marker bit 0x80 moved down by two is 0x20, the ASCII case bit: 0x41 becomes 0x61.
    return w | (((geA & ~gtZ) & 0x0080008000800080ull) >> 2);
}

// The order of QString::compare(a, b, Qt::CaseInsensitive) < 0, read in place:
// equal units are skipped four at a time and ASCII is folded here; from the
// first non-ASCII difference on, Qt's own comparison decides.
bool TextLess(QStringView a, QStringView b)
{
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    const qsizetype n = qMin(a.size(), b.size());
    qsizetype i = 0;
    for (;;) {
        while (i + 4 <= n && Load4(x + i) == Load4(y + i))
            i += 4;
        while (i < n && x[i] == y[i])
            ++i;
        // One line is a prefix of the other, so the shorter goes first; equal lines give false, as
        // a strict ordering must.
        if (i == n)
            return a.size() < b.size();
        const char16_t u = x[i], v = y[i];
        if ((u | v) >= 0x80) {
            // A surrogate pair folds as one: start at its high half.
            const qsizetype j = (i > 0 && QChar::isHighSurrogate(x[i - 1])) ? i - 1 : i;
            return a.sliced(j).compare(b.sliced(j), Qt::CaseInsensitive) < 0;
        }
        const char16_t lu = AsciiLower(u), lv = AsciiLower(v);
        if (lu != lv)
            return lu < lv;
        // The units differ only in case, so the search goes on; "Apple" and "apple" end up equal
        // and a stable sort keeps their input order.
        ++i;
    }
}

bool IsAscii(QStringView s)
{
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    qsizetype i = 0;
    quint64 acc = 0;
    for (; i + 4 <= n; i += 4)
        acc |= Load4(p + i);
    for (; i < n; ++i)
        acc |= p[i];
    // Every unit was ORed into acc, so a bit at 7 or above in a lane means some unit was not
    // ASCII. An empty line passes.
    return (acc & 0xFF80FF80FF80FF80ull) == 0;
}

inline quint64 Mix(quint64 h, quint64 w)
{
    h ^= w;
    h *= 0x9E3779B97F4A7C15ull;
    // Dedupe picks slots by the low bits, so the high bits are folded down into them.
    return h ^ (h >> 29);
}

// Hash of the units, lowered as ASCII when fold is set.
quint64 HashUnits(QStringView s, bool fold)
{
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    // Seeding with the length separates a short tail from the same tail followed by zero units,
    // which pack to the same word.
    quint64 h = quint64(n) * 0xFF51AFD7ED558CCDull;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4)
        h = Mix(h, fold ? AsciiLower4(Load4(p + i)) : Load4(p + i));
    if (i < n) {
        quint64 w = 0;
        for (int k = 0; i < n; ++i, ++k)
            w |= quint64(fold ? AsciiLower(p[i]) : p[i]) << (16 * k);
        h = Mix(h, w);
    }
    return h;
}

// A line's dedupe key: the line itself, lowered as ASCII on the fly, or
// (for a line with other characters) its toLower() form.
struct Key {
    QStringView text;
    // Set only for all-ASCII text, which AsciiLower4 relies on.
    bool fold;
};

bool SameKey(const Key& a, const Key& b)
{
    if (a.text.size() != b.text.size())
        return false;
    if (!a.fold && !b.fold)
        return a.text == b.text;
    // A folded key can equal a lowered one: the Kelvin sign lowers to a plain k and so matches an
    // ASCII "K".
    const char16_t* x = a.text.utf16();
    const char16_t* y = b.text.utf16();
    for (qsizetype i = 0; i < a.text.size(); ++i) {
        const char16_t u = a.fold ? AsciiLower(x[i]) : x[i];
        const char16_t v = b.fold ? AsciiLower(y[i]) : y[i];
        if (u != v)
            return false;
    }
    return true;
}

// Drops every line whose key was seen before, keeping first occurrences in
// order. An open-addressing table of line numbers; no line is copied except
// the lowered form of non-ASCII lines when case is ignored.
void Dedupe(Lines& lines, bool ignoreCase)
{
    const size_t n = lines.size();
    std::vector<QString> lowered; // toLower() of the non-ASCII lines, in line order
    std::vector<Key> keys(n);
    for (size_t k = 0; k < n; ++k) {
        if (!ignoreCase) {
            keys[k] = {lines[k], false};
        } else if (IsAscii(lines[k])) {
            keys[k] = {lines[k], true};
        } else {
            lowered.push_back(lines[k].toString().toLower());
            keys[k] = {QStringView(), false};
        }
    }
    // Views into lowered only once it stops growing.
    for (size_t k = 0, m = 0; ignoreCase && k < n; ++k) {
        // Keys without fold appear in the order their lowered forms were pushed, so m stays in
        // step.
        if (!keys[k].fold)
            keys[k].text = lowered[m++];
    }
    // A power of two lets a mask replace the modulo, and at least twice the line count keeps free
    // slots, so probing ends. Nine lines give 32.
    size_t capacity = 16;
    while (capacity < n * 2)
        capacity *= 2;
    std::vector<qint64> table(capacity, -1);
    size_t out = 0;
    for (size_t k = 0; k < n; ++k) {
        size_t slot = size_t(HashUnits(keys[k].text, keys[k].fold)) & (capacity - 1);
        bool seen = false;
        for (; table[slot] >= 0; slot = (slot + 1) & (capacity - 1)) {
            if (SameKey(keys[size_t(table[slot])], keys[k])) {
                seen = true;
                break;
            }
        }
        if (seen)
            continue;
        // Stores the index in keys, which is not compacted, rather than the position in the
        // output.
        table[slot] = qint64(k);
        // out never passes k, so no unread line is overwritten.
        lines[out++] = lines[k];
    }
    lines.resize(out);
}

// The parameter Key hides the struct of that name here. Only the keys are compared, so lines with
// equal keys keep their order.
template <typename Key>
void SortByKeys(Lines& lines, const std::vector<Key>& keys)
{
    std::vector<std::pair<Key, QStringView>> keyed(lines.size());
    for (size_t k = 0; k < lines.size(); ++k)
        keyed[k] = {keys[k], lines[k]};
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (size_t k = 0; k < lines.size(); ++k)
        lines[k] = keyed[k].second;
}

} // namespace

Result Process(const QString& input, const Options& o)
{
    Result r;
    if (input.isEmpty()) {
        r.status = EmptyPrompt();
        return r;
    }
    // The lines stay in the input: CR LF, CR and LF each end one; a last
    // empty line (the text ended with a break) is not a line.
    const char16_t* text = reinterpret_cast<const char16_t*>(input.utf16());
    const qsizetype size = input.size();
    Lines lines;
    // Only a size hint: lone CR breaks are not counted, and the vector grows for them.
    lines.reserve(size_t(input.count(QLatin1Char('\n')) + 1));
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = text[i];
        if (u != '\n' && u != '\r')
            continue;
        lines.emplace_back(text + start, i - start);
        if (u == '\r' && i + 1 < size && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.emplace_back(text + start, size - start);
    // Drops one empty line at most: "a\n\n" gives "a" and an empty line.
    if (lines.back().isEmpty())
        lines.pop_back();
    // Counted before the filters, so the removed count covers both blanks and duplicates.
    r.linesIn = qint64(lines.size());

    // Compacts in place; kept never runs ahead of the line being read.
    size_t kept = 0;
    for (QStringView line : lines) {
        if (o.trim)
            line = line.trimmed();
        if (o.dropBlanks && IsBlank(line))
            continue;
        lines[kept++] = line;
    }
    lines.resize(kept);

    if (o.dedupe)
        Dedupe(lines, o.ignoreCase);

    switch (o.order) {
    case AToZ:
        std::stable_sort(lines.begin(), lines.end(), TextLess);
        break;
    case ZToA:
        std::stable_sort(lines.begin(), lines.end(), TextLess);
        // Reversing also flips lines that compare equal: "Apple", "apple" comes out as "apple",
        // "Apple".
        std::reverse(lines.begin(), lines.end());
        break;
    case Length: {
        std::vector<qint64> keys;
        keys.reserve(lines.size());
        // Low surrogates are left out, so a surrogate pair counts as one character.
        for (QStringView s : lines)
            keys.push_back(qint64(s.size() - std::count_if(s.begin(), s.end(), [](QChar c) { return c.isLowSurrogate(); })));
        SortByKeys(lines, keys);
        break;
    }
    case Numeric: {
        std::vector<double> keys;
        keys.reserve(lines.size());
        for (QStringView s : lines)
            keys.push_back(LeadingNumber(s));
        SortByKeys(lines, keys);
        break;
    }
    case Reverse:
        std::reverse(lines.begin(), lines.end());
        break;
    case Shuffle: {
        std::mt19937_64 rng{std::random_device{}()};
        // Fisher-Yates: each position from the end swaps with one picked from 0 to k inclusive,
        // which may be itself. Fewer than two lines skip the loop.
        for (qsizetype k = qsizetype(lines.size()) - 1; k >= 1; --k) {
            std::uniform_int_distribution<qsizetype> pick(0, k);
            std::swap(lines[size_t(k)], lines[size_t(pick(rng))]);
        }
        break;
    }
    default:
        break;
    }

    r.linesOut = qint64(lines.size());
    // One LF between neighbours and none at the end; "b" and "a" need 1 + 2 = 3 units.
    qsizetype total = lines.empty() ? 0 : qsizetype(lines.size()) - 1;
    for (QStringView s : lines)
        total += s.size();
    // The buffer starts uninitialized, so total must match exactly what the loop below writes.
    QString output(total, Qt::Uninitialized);
    Gearloft::AdviseHugePages(output.data(), output.size() * qsizetype(sizeof(QChar)));
    char16_t* w = reinterpret_cast<char16_t*>(output.data());
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k)
            *w++ = u'\n';
        std::memcpy(w, lines[k].utf16(), size_t(lines[k].size()) * sizeof(char16_t));
        w += lines[k].size();
    }
    r.output = std::move(output);
    r.status = FormatCount(r.linesIn) + QStringLiteral(" lines in, ") + FormatCount(r.linesOut) + QStringLiteral(" out");
    const qint64 removedCount = r.linesIn - r.linesOut;
    if (removedCount > 0)
        r.status += QStringLiteral(" (") + FormatCount(removedCount) + QStringLiteral(" removed)");
    r.status += QLatin1Char('.');
    return r;
}

} // namespace LineSort
