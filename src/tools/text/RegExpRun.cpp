#include "tools/text/RegExpRun.h"
#include "common/Format.h"
#include "textutil/UnicodeUtil.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace RegExpRun {

QString SamplePattern() { return QStringLiteral("(\\w+)@(\\w+)\\.com"); }
QString SampleReplacement() { return QStringLiteral("\\2: \\1"); }
QString SampleText()
{
    return QStringLiteral("anna@example.com\nbert@mailhost.com\ncarla@nonprofit.org\nnot an email");
}
QString EmptyPrompt() { return QStringLiteral("Enter a regular expression."); }

namespace {

// UTF-16 index -> code-point index, walking from the last position asked for.
// Match positions mostly move forward, so a run stays linear, and the walk
// ends at the last listed match rather than at the end of the text.
class PositionMap {
public:
    explicit PositionMap(const QString& text) : mText(text) {}

    qsizetype ToCodePoint(qsizetype u16)
    {
        if (u16 < mU16) {
            mU16 = 0;
            mCp = 0;
        }
        const char16_t* d = reinterpret_cast<const char16_t*>(mText.constData());
        const qsizetype n = mText.size();
        while (mU16 < u16) {
            if (QChar::isHighSurrogate(d[mU16]) && mU16 + 1 < n && QChar::isLowSurrogate(d[mU16 + 1]))
                mU16 += 2;
            else
                mU16 += 1;
            ++mCp;
        }
        return mCp - (mU16 - u16);
    }

private:
    const QString& mText;
    qsizetype mU16 = 0;
    qsizetype mCp = 0;
};

// The replacement read once: \N (one or two digits, as many as name a
// group) stands for group N; any other backslash is kept as written.
class Replacement {
public:
    Replacement(const QString& repl, int groups)
    {
        const qsizetype n = repl.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = repl[i];
            if (c == u'\\' && i + 1 < n) {
                const int d1 = repl[i + 1].digitValue();
                if (d1 > 0 && d1 <= groups) {
                    int no = d1;
                    qsizetype used = 1;
                    if (i + 2 < n) {
                        const int d2 = repl[i + 2].digitValue();
                        if (d2 >= 0 && no * 10 + d2 <= groups) {
                            no = no * 10 + d2;
                            used = 2;
                        }
                    }
                    mParts.push_back({0, 0, no});
                    i += used;
                    continue;
                }
            }
            if (mParts.empty() || mParts.back().group != 0)
                mParts.push_back({mLiteral.size(), 0, 0});
            mLiteral += c;
            ++mParts.back().length;
        }
    }

    // Units the replacement of the match in ov takes.
    qsizetype Length(const PCRE2_SIZE* ov) const
    {
        qsizetype n = 0;
        for (const Part& p : mParts)
            n += p.group == 0 ? p.length : GroupLength(ov, p.group);
        return n;
    }

    // Writes it at o (Length units of room) and returns the end.
    char16_t* Write(char16_t* o, const char16_t* subject, const PCRE2_SIZE* ov) const
    {
        const char16_t* literal = reinterpret_cast<const char16_t*>(mLiteral.constData());
        for (const Part& p : mParts) {
            const char16_t* from = p.group == 0 ? literal + p.start : subject + ov[2 * p.group];
            const qsizetype n = p.group == 0 ? p.length : GroupLength(ov, p.group);
            if (n > 0)
                memcpy(o, from, size_t(n) * sizeof(char16_t));
            o += n;
        }
        return o;
    }

private:
    static qsizetype GroupLength(const PCRE2_SIZE* ov, int g)
    {
        return ov[2 * g] == PCRE2_UNSET ? 0 : qsizetype(ov[2 * g + 1] - ov[2 * g]);
    }

    struct Part {
        qsizetype start; // in mLiteral
        qsizetype length;
        int group;       // 0: literal text
    };
    QString mLiteral;
    std::vector<Part> mParts;
};

// The replaced text, written straight into its buffer; grows by half when
// replacements make it longer than the text.
class Writer {
public:
    // No huge-page advice: on a busy machine the first run stalls while
    // memory is compacted for them.
    explicit Writer(qsizetype size) : mText(size, Qt::Uninitialized) { mBase = Base(); }
    char16_t* Room(qsizetype n)
    {
        if (mUsed + n > mText.size()) {
            mText.resize(std::max(mUsed + n, mText.size() + mText.size() / 2 + 64));
            mBase = Base();
        }
        return mBase + mUsed;
    }
    void Put(const char16_t* from, qsizetype n)
    {
        memcpy(Room(n), from, size_t(n) * sizeof(char16_t));
        mUsed += n;
    }
    void Done(char16_t* end) { mUsed = end - mBase; }
    qsizetype Used() const { return mUsed; }
    QString Take()
    {
        mText.truncate(mUsed);
        return std::move(mText);
    }

private:
    char16_t* Base() { return reinterpret_cast<char16_t*>(mText.data()); }
    QString mText;
    char16_t* mBase = nullptr;
    qsizetype mUsed = 0;
};

// True when text is well-formed UTF-16 (no lone surrogate), so the engine
// need not check it again; a quick scan where there are no surrogates.
bool WellFormed(const char16_t* s, qsizetype n)
{
    qsizetype i = 0;
    while (i < n) {
#ifdef __SSE2__
        const __m128i mask = _mm_set1_epi16(short(0xF800)), surrogate = _mm_set1_epi16(short(0xD800));
        while (i + 8 <= n) {
            // Asked for ahead: the hardware alone may not fetch it in time.
            _mm_prefetch(reinterpret_cast<const char*>(s + i + 1024), _MM_HINT_T0);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, mask), surrogate)) != 0)
                break;
            i += 8;
        }
        if (i >= n)
            break;
#endif
        const char16_t u = s[i];
        if ((u & 0xF800) != 0xD800) {
            ++i;
            continue;
        }
        if (u >= 0xDC00 || i + 1 >= n || (s[i + 1] & 0xFC00) != 0xDC00)
            return false;
        i += 2;
    }
    return true;
}

QString Failure()
{
    return QStringLiteral("Could not run that pattern: the search hit the engine's backtracking limit. "
                          "Simplify the pattern (nested repeats such as (a+)+ can take exponential time).");
}

QString TooLong(qint64 ms)
{
    return QStringLiteral("Could not run that pattern: the search needs more than %1 seconds of work. "
                          "Simplify the pattern or shorten the text.")
        .arg(double(ms) / 1000.0, 0, 'f', 2);
}

QString EngineMessage(int code)
{
    char16_t buffer[256];
    const int n = pcre2_get_error_message_16(code, reinterpret_cast<PCRE2_UCHAR16*>(buffer), 256);
    return n > 0 ? QString::fromUtf16(buffer, n) : QStringLiteral("error %1").arg(code);
}

struct CodeFree {
    void operator()(pcre2_code_16* c) const { pcre2_code_free_16(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data_16* d) const { pcre2_match_data_free_16(d); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context_16* c) const { pcre2_match_context_free_16(c); }
};
struct JitStackFree {
    void operator()(pcre2_jit_stack_16* s) const { pcre2_jit_stack_free_16(s); }
};
using Code = std::unique_ptr<pcre2_code_16, CodeFree>;

// Called by the engine at the start of every attempt (and, for patterns with
// back references, whose single attempts can be long, before every item): a
// newer input stops the search at once, and the search as a whole has a time
// budget that the attempts share.
struct Watch {
    const std::atomic<bool>* cancel = nullptr;
    std::chrono::steady_clock::time_point deadline;
    quint32 ticks = 0;
    quint32 clockMask = 0;
    int stopped = 0; // 1 cancelled, 2 out of time
};

int OnCallout(pcre2_callout_block_16*, void* data)
{
    Watch* w = static_cast<Watch*>(data);
    if (w->cancel && w->cancel->load(std::memory_order_relaxed)) {
        w->stopped = 1;
        return PCRE2_ERROR_CALLOUT;
    }
    if ((++w->ticks & w->clockMask) == 0 && std::chrono::steady_clock::now() > w->deadline) {
        w->stopped = 2;
        return PCRE2_ERROR_CALLOUT;
    }
    return 0;
}

Code CompileRaw(const QString& pattern, quint32 options, int& error)
{
    PCRE2_SIZE offset = 0;
    return Code(pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()), options,
                                 &error, &offset, nullptr));
}

} // namespace

qint64 BudgetMs(qsizetype textLength)
{
    return BudgetBaseMs + qint64(textLength) * BudgetPerMillionMs / 1000000;
}

Result Run(const QString& pattern, const QString& replacement, const QString& text, const Options& o,
           const std::atomic<bool>* cancel)
{
    Result r;
    if (pattern.isEmpty()) {
        r.status = EmptyPrompt();
        return r;
    }
    // The dialect and switches of QRegularExpression: UTF, and the three options.
    quint32 options = PCRE2_UTF;
    if (o.ignoreCase)
        options |= PCRE2_CASELESS;
    if (o.dotAll)
        options |= PCRE2_DOTALL;
    if (o.multiline)
        options |= PCRE2_MULTILINE;
    int error = 0;
    const Code plain = CompileRaw(pattern, options, error);
    if (!plain) {
        r.status = QStringLiteral("Invalid pattern: ") + EngineMessage(error);
        r.isError = true;
        return r;
    }
    quint32 groupsInfo = 0;
    pcre2_pattern_info_16(plain.get(), PCRE2_INFO_CAPTURECOUNT, &groupsInfo);
    const int groups = int(groupsInfo);
    quint32 backrefs = 0;
    pcre2_pattern_info_16(plain.get(), PCRE2_INFO_BACKREFMAX, &backrefs);

    // How a search is watched (cancel flag, time budget):
    // - in slices: the engine may start matches only up to an offset limit;
    //   between slices the run looks at the flag and the clock, and sizes the
    //   next slice so that one takes a few milliseconds. No cost per attempt.
    //   Patterns whose result depends on where a search starts (\G, and the
    //   (*...) verbs that end or skip a whole search) cannot be cut so.
    // - a callout in front of the whole pattern, run at every attempt;
    // - a callout before every item, for patterns with back references, whose
    //   single attempts can be long, and patterns the front callout cannot be
    //   put before (leading (*...) settings, a trailing comment or \Q).
    Code code;
    Watch watch;
    watch.cancel = cancel;
    bool sliced = false;
    if (backrefs == 0 && !pattern.contains(QLatin1String("(*")) && !pattern.contains(QLatin1String("\\G"))) {
        code = CompileRaw(pattern, options | PCRE2_USE_OFFSET_LIMIT, error);
        sliced = bool(code);
    }
    if (!code && backrefs == 0) {
        Code wrapped = CompileRaw(QStringLiteral("(?C)(?:") + pattern + QLatin1Char(')'), options, error);
        quint32 wrappedGroups = 0;
        if (wrapped)
            pcre2_pattern_info_16(wrapped.get(), PCRE2_INFO_CAPTURECOUNT, &wrappedGroups);
        if (wrapped && int(wrappedGroups) == groups) {
            code = std::move(wrapped);
            watch.clockMask = 15;
        }
    }
    if (!code) {
        code = CompileRaw(pattern, options | PCRE2_AUTO_CALLOUT, error);
        watch.clockMask = 255;
        if (!code) {
            r.status = QStringLiteral("Invalid pattern: ") + EngineMessage(error);
            r.isError = true;
            return r;
        }
    }
    pcre2_jit_compile_16(code.get(), PCRE2_JIT_COMPLETE);
    quint32 newline = 0;
    pcre2_pattern_info_16(code.get(), PCRE2_INFO_NEWLINE, &newline);
    const bool crlfNewlines = newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_ANYCRLF;

    std::unique_ptr<pcre2_match_data_16, MatchDataFree> data(pcre2_match_data_create_from_pattern_16(code.get(), nullptr));
    std::unique_ptr<pcre2_match_context_16, MatchContextFree> context(pcre2_match_context_create_16(nullptr));
    std::unique_ptr<pcre2_jit_stack_16, JitStackFree> stack(pcre2_jit_stack_create_16(32 * 1024, 1024 * 1024, nullptr));
    if (!data || !context) {
        r.status = QStringLiteral("Could not run that pattern: out of memory.");
        r.isError = true;
        return r;
    }
    pcre2_set_match_limit_16(context.get(), MatchLimit);
    pcre2_set_depth_limit_16(context.get(), DepthLimit);
    pcre2_set_heap_limit_16(context.get(), HeapLimitKiB);
    if (!sliced)
        pcre2_set_callout_16(context.get(), OnCallout, &watch);
    if (stack)
        pcre2_jit_stack_assign_16(context.get(), nullptr, stack.get());
    const qint64 budget = o.budgetMs > 0 ? o.budgetMs : BudgetMs(text.size());
    watch.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budget);

    const QChar* subject = text.constData();
    const PCRE2_SPTR16 sp = reinterpret_cast<PCRE2_SPTR16>(text.utf16());
    const PCRE2_SIZE length = PCRE2_SIZE(text.size());
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data.get());
    // The engine checks the text on the first search unless it is known good.
    quint32 checked = WellFormed(reinterpret_cast<const char16_t*>(sp), qsizetype(length)) ? PCRE2_NO_UTF_CHECK : 0;
    // One search from offset; after an empty match first at the same place
    // with a non-empty match anchored there, then one character on (CR LF
    // counting as one where the pattern's line ends include it).
    PCRE2_SIZE slice = 16;
    auto lastClock = std::chrono::steady_clock::now();
    // The first match starting at or after offset, found slice by slice: a
    // search that finds none up to the limit goes on after it, as one search
    // without a limit would.
    auto unanchored = [&](PCRE2_SIZE offset) {
        if (!sliced) {
            const int rc = pcre2_match_16(code.get(), sp, length, offset, checked, data.get(), context.get());
            checked = PCRE2_NO_UTF_CHECK;
            return rc;
        }
        for (;;) {
            const PCRE2_SIZE limit = std::min(length, offset + slice - 1);
            pcre2_set_offset_limit_16(context.get(), limit);
            const int rc = pcre2_match_16(code.get(), sp, length, offset, checked, data.get(), context.get());
            checked = PCRE2_NO_UTF_CHECK;
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                watch.stopped = 1;
                return int(PCRE2_ERROR_CALLOUT);
            }
            // One clock reading per search: each is timed from the one before,
            // the little work between searches included.
            const auto now = std::chrono::steady_clock::now();
            if (now > watch.deadline) {
                watch.stopped = 2;
                return int(PCRE2_ERROR_CALLOUT);
            }
            const auto took = now - lastClock;
            lastClock = now;
            if (took < std::chrono::milliseconds(2) && slice < (PCRE2_SIZE(1) << 26))
                slice *= 4;
            else if (took > std::chrono::milliseconds(8) && slice > 1)
                slice /= 2;
            if (rc != PCRE2_ERROR_NOMATCH || limit >= length)
                return rc;
            offset = limit + 1;
            // Never start inside a surrogate pair.
            if (offset < length && text[offset].isLowSurrogate() && text[offset - 1].isHighSurrogate())
                ++offset;
            if (offset > length)
                return int(PCRE2_ERROR_NOMATCH);
        }
    };
    // One search from offset; after an empty match first at the same place
    // with a non-empty match anchored there, then one character on (CR LF
    // counting as one where the pattern's line ends include it).
    auto search = [&](PCRE2_SIZE offset, bool afterEmpty) {
        if (afterEmpty) {
            if (sliced)
                pcre2_set_offset_limit_16(context.get(), PCRE2_UNSET);
            const int rc = pcre2_match_16(code.get(), sp, length, offset,
                                          checked | PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED, data.get(), context.get());
            checked = PCRE2_NO_UTF_CHECK;
            if (rc != PCRE2_ERROR_NOMATCH)
                return rc;
            if (offset >= length)
                return int(PCRE2_ERROR_NOMATCH);
            ++offset;
            if (crlfNewlines && offset < length && text[offset - 1] == u'\r' && text[offset] == u'\n')
                ++offset;
            else if (offset < length && text[offset].isLowSurrogate())
                ++offset;
        }
        return unanchored(offset);
    };

    PositionMap pos(text);
    const Replacement replace(replacement, groups);
    const char16_t* const subject16 = reinterpret_cast<const char16_t*>(subject);
    QString list;
    std::optional<Writer> out;
    PCRE2_SIZE copied = 0;
    PCRE2_SIZE offset = 0;
    bool afterEmpty = false;
    int total = 0;
    for (;;) {
        const int rc = search(offset, afterEmpty);
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0) {
            // Never a partial result: the whole run gives way to the message.
            r = Result{};
            if (watch.stopped == 1) {
                r.cancelled = true;
                return r;
            }
            if (watch.stopped == 2)
                r.status = TooLong(budget);
            else if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT)
                r.status = Failure();
            else
                r.status = QStringLiteral("Could not run that pattern: ") + EngineMessage(rc);
            r.isError = true;
            return r;
        }
        ++total;
        const PCRE2_SIZE start = ov[0];
        const PCRE2_SIZE end = ov[1];
        if (r.count < MaxListed) {
            ++r.count;
            const QStringView w(subject + start, qsizetype(end - start));
            const qsizetype cpStart = pos.ToCodePoint(qsizetype(start));
            const qsizetype cpEnd = cpStart + UnicodeUtil::CodePointCount(w);
            if (!list.isEmpty())
                list += QLatin1Char('\n');
            list += QLatin1Char('#') + QString::number(r.count) + QStringLiteral("  [") + QString::number(cpStart)
                + QLatin1Char('-') + QString::number(cpEnd) + QStringLiteral("]  ");
            list += w;
            if (!w.isEmpty())
                r.highlights.push_back({qsizetype(start), w.size(), false});
            for (int g = 1; g <= groups; ++g) {
                list += QStringLiteral("\n      group ") + QString::number(g) + QStringLiteral(": ");
                if (ov[2 * g] == PCRE2_UNSET)
                    continue;
                const QStringView gv(subject + ov[2 * g], qsizetype(ov[2 * g + 1] - ov[2 * g]));
                list += gv;
                if (!gv.isEmpty())
                    r.highlights.push_back({qsizetype(ov[2 * g]), gv.size(), true});
            }
        }
        if (total == 1)
            out.emplace(text.size() + 64);
        const qsizetype grown = qsizetype(start > copied ? start - copied : 0) + replace.Length(ov);
        if (out->Used() + grown > MaxReplacedChars) {
            r = Result{};
            r.status = QStringLiteral("The replaced text would be too large to show (the limit is 100 MB).");
            r.isError = true;
            return r;
        }
        // \K can put a match's start after its end; nothing is copied twice.
        if (start > copied)
            out->Put(subject16 + copied, qsizetype(start - copied));
        out->Done(replace.Write(out->Room(replace.Length(ov)), subject16, ov));
        copied = std::max(copied, end);
        offset = end;
        afterEmpty = end == start;
    }
    r.matches = list;
    if (total == 0) {
        // Nothing replaced: the text itself, shared rather than copied.
        r.replaced = text;
    } else {
        out->Put(subject16 + copied, qsizetype(length - copied));
        r.replaced = out->Take();
    }
    if (r.count == 0) {
        r.status = QStringLiteral("No matches.");
    } else {
        r.status = Gearloft::FormatCount(r.count) + (r.count == 1 ? QStringLiteral(" match.") : QStringLiteral(" matches."));
        if (r.count >= MaxListed)
            r.status += QStringLiteral(" (Showing the first ") + Gearloft::FormatCount(MaxListed) + QStringLiteral(".)");
    }
    return r;
}

} // namespace RegExpRun
