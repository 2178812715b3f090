#include "tools/text/RegExpRun.h"
#include "common/Format.h"
#include "textutil/UnicodeUtil.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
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

    // Writes it at o (Length units of room) and returns the end. A group
    // that took no part in the match writes nothing; its offsets are unset,
    // so no pointer is formed from them.
    char16_t* Write(char16_t* o, const char16_t* subject, const PCRE2_SIZE* ov) const
    {
        const char16_t* literal = reinterpret_cast<const char16_t*>(mLiteral.constData());
        for (const Part& p : mParts) {
            if (p.group == 0) {
                memcpy(o, literal + p.start, size_t(p.length) * sizeof(char16_t));
                o += p.length;
                continue;
            }
            const qsizetype n = GroupLength(ov, p.group);
            if (n > 0) {
                memcpy(o, subject + ov[2 * p.group], size_t(n) * sizeof(char16_t));
                o += n;
            }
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
// pairs tells whether there are any, cr whether there is a CR (when false,
// no seam between two units of the text needs a look).
bool WellFormed(const char16_t* s, qsizetype n, bool& pairs, bool& cr)
{
    pairs = false;
    cr = false;
    qsizetype i = 0;
#ifdef __SSE2__
    __m128i crs = _mm_setzero_si128();
#endif
    while (i < n) {
#ifdef __SSE2__
        const __m128i mask = _mm_set1_epi16(short(0xF800)), surrogate = _mm_set1_epi16(short(0xD800));
        const __m128i crUnit = _mm_set1_epi16(short(0x000D));
        while (i + 8 <= n) {
            // Asked for ahead: the hardware alone may not fetch it in time.
            _mm_prefetch(reinterpret_cast<const char*>(s + i + 1024), _MM_HINT_T0);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            crs = _mm_or_si128(crs, _mm_cmpeq_epi16(v, crUnit));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, mask), surrogate)) != 0)
                break;
            i += 8;
        }
        if (i >= n)
            break;
#endif
        const char16_t u = s[i];
        if ((u & 0xF800) != 0xD800) {
            cr = cr || u == u'\r';
            ++i;
            continue;
        }
        if (u >= 0xDC00 || i + 1 >= n || (s[i + 1] & 0xFC00) != 0xDC00) {
            pairs = cr = true;
            return false;
        }
        pairs = true;
        i += 2;
    }
#ifdef __SSE2__
    cr = cr || _mm_movemask_epi8(crs) != 0;
#endif
    return true;
}

// A unit that ends a line under some newline convention (CR, LF, VT, FF,
// NEL, LS, PS): a false alarm under the pattern's own convention costs a
// slightly longer view.
bool NewlineUnit(char16_t u)
{
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString Failure()
{
    return QStringLiteral("Could not run that pattern: the search hit the engine's backtracking limit. "
                          "Simplify the pattern (nested repeats such as (a+)+ can take exponential time).");
}

QString TooLong()
{
    return QStringLiteral("Could not run that pattern: the search needs more work than allowed. "
                          "Simplify the pattern or shorten the text.");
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

// Watches a search: a newer input (the cancel flag) stops it at once, and
// the search as a whole has a budget of counted work that all its engine
// calls share.
struct Watch {
    const std::atomic<bool>* cancel = nullptr;
    quint64 work = 0;
    quint64 budget = 0;
    int stopped = 0; // 1 cancelled, 2 out of work
    PCRE2_SIZE lastPosition = 0;
    bool backrefs = false;
    const std::function<void()>* progress = nullptr;
    quint64 nextProgress = ProgressWork;

    bool Cancelled()
    {
        if (!cancel || !cancel->load(std::memory_order_relaxed))
            return false;
        stopped = 1;
        return true;
    }
    // Adds work; true when the budget is spent.
    bool Spend(quint64 w)
    {
        work += w;
        if (*progress && work >= nextProgress) {
            nextProgress = work + ProgressWork;
            (*progress)();
        }
        if (work <= budget)
            return false;
        stopped = 2;
        return true;
    }
};

// Between two callouts the engine runs one item: it scans at most as far as
// the position then moves, or fails within a bounded repeat (65,535
// characters at most) or, for a back reference, within the length of a
// group. Each callout counts CalloutWork plus that move (plus the longest
// group where there are back references).
constexpr quint64 CalloutWork = 16;

// Complete calls start with ReachSteps steps an attempt: each step may scan
// to the end of the text. Their starts times the characters they see stay
// within ReachWork.
constexpr quint32 ReachSteps = 8;
constexpr quint64 ReachWork = quint64(1) << 24;
// What one fast engine call costs besides its starts.
constexpr quint64 CallWork = 64;

// Called by the engine before every item of the watched form (and at
// callouts written in the pattern).
int OnCallout(pcre2_callout_block_16* block, void* data)
{
    Watch* w = static_cast<Watch*>(data);
    if (w->Cancelled())
        return PCRE2_ERROR_CALLOUT;
    const PCRE2_SIZE p = block->current_position;
    quint64 work = CalloutWork + (p > w->lastPosition ? p - w->lastPosition : w->lastPosition - p);
    w->lastPosition = p;
    if (w->backrefs) {
        PCRE2_SIZE longest = 0;
        for (uint32_t g = 1; g < block->capture_top; ++g) {
            const PCRE2_SIZE* o = block->offset_vector + 2 * g;
            if (o[0] != PCRE2_UNSET && o[1] != PCRE2_UNSET && o[1] > o[0])
                longest = std::max(longest, o[1] - o[0]);
        }
        work += longest;
    }
    return w->Spend(work) ? PCRE2_ERROR_CALLOUT : 0;
}

// Patterns whose result depends on where an engine call starts (\G, and
// the (*...) verbs that end or skip a whole search, or settings that must
// come first): they are not cut into slices but watched item by item. A
// false alarm (such text inside a class, say) costs only speed.
bool Unsliceable(const QString& p)
{
    return p.contains(QLatin1String("(*")) || p.contains(QLatin1String("\\G"));
}

// True when a capturing group may keep a value from one attempt to the
// next within an engine call: a group inside a repeat (or repeated
// itself), or a pattern with conditions, recursion, subroutine calls,
// branch resets or extended syntax that this reading does not follow. A
// false alarm costs only speed.
bool CarriesGroups(const QString& p)
{
    const qsizetype n = p.size();
    struct Open {
        bool capturing;
        bool holdsCapture;
    };
    std::vector<Open> open;
    bool inRepeat = false;
    auto quantified = [&](qsizetype i) {
        if (i >= n)
            return false;
        const QChar c = p[i];
        if (c == u'*' || c == u'+' || c == u'?')
            return true;
        if (c != u'{')
            return false;
        qsizetype k = i + 1;
        bool digits = false;
        while (k < n && (p[k].isDigit() || p[k] == u',' || p[k] == u' ')) {
            digits = digits || p[k].isDigit();
            ++k;
        }
        return digits && k < n && p[k] == u'}';
    };
    for (qsizetype i = 0; i < n && !inRepeat; ++i) {
        const QChar c = p[i];
        if (c == u'\\') {
            if (i + 1 < n && p[i + 1] == u'Q') {
                const qsizetype e = p.indexOf(QLatin1String("\\E"), i + 2);
                if (e < 0)
                    return false;
                i = e + 1;
                continue;
            }
            // Subroutine calls by \g<...> or \g'...'.
            if (i + 2 < n && p[i + 1] == u'g' && (p[i + 2] == u'<' || p[i + 2] == u'\''))
                return true;
            ++i;
            continue;
        }
        if (c == u'[') {
            qsizetype k = i + 1;
            if (k < n && p[k] == u'^')
                ++k;
            if (k < n && p[k] == u']')
                ++k;
            for (; k < n && p[k] != u']'; ++k) {
                if (p[k] == u'\\')
                    ++k;
                else if (p[k] == u'[' && k + 1 < n && p[k + 1] == u':') {
                    const qsizetype e = p.indexOf(QLatin1String(":]"), k + 2);
                    if (e >= 0)
                        k = e + 1;
                }
            }
            i = k;
            continue;
        }
        if (c == u'(') {
            bool capturing = true;
            if (i + 1 < n && p[i + 1] == u'*')
                return true;
            if (i + 1 < n && p[i + 1] == u'?') {
                const QChar k = i + 2 < n ? p[i + 2] : QChar();
                if (k == u'#') {
                    const qsizetype e = p.indexOf(QLatin1Char(')'), i);
                    if (e < 0)
                        return false;
                    i = e;
                    continue;
                }
                if (k == u'<' && i + 3 < n && p[i + 3] != u'=' && p[i + 3] != u'!')
                    capturing = true; // (?<name>
                else if (k == u'\'' || (k == u'P' && i + 3 < n && p[i + 3] == u'<'))
                    capturing = true;
                else if (k == u':' || k == u'>' || k == u'=' || k == u'!' || k == u'<')
                    capturing = false;
                else if (k == u'P' && i + 3 < n && p[i + 3] == u'=')
                    capturing = false; // (?P=name) is a back reference
                else {
                    // Settings such as (?i) or (?i:...); anything else is
                    // not followed here.
                    qsizetype m = i + 2;
                    while (m < n && QStringView(u"imsJU-^").contains(p[m]))
                        ++m;
                    if (m == i + 2 || m >= n || (p[m] != u')' && p[m] != u':'))
                        return true;
                    capturing = false;
                    if (p[m] == u')') {
                        i = m;
                        continue;
                    }
                }
            }
            open.push_back({capturing, false});
            continue;
        }
        if (c == u')') {
            if (open.empty())
                return true;
            const Open g = open.back();
            open.pop_back();
            const bool holds = g.capturing || g.holdsCapture;
            if (holds && quantified(i + 1))
                inRepeat = true;
            if (holds && !open.empty())
                open.back().holdsCapture = true;
            continue;
        }
    }
    return inRepeat || !open.empty();
}

// Back references compared without case take this many times as long a
// character (each goes through case folding). A false alarm (an i in a
// setting that turns it off) costs only speed.
constexpr quint64 CaselessCompareCost = 16;
constexpr int RefFastSteps = 32;
constexpr quint64 RefSlice = 64;

bool InlineCaseless(const QString& p)
{
    for (qsizetype i = p.indexOf(QLatin1String("(?")); i >= 0; i = p.indexOf(QLatin1String("(?"), i + 2)) {
        for (qsizetype k = i + 2; k < p.size() && (p[k].isLetter() || p[k] == u'-' || p[k] == u'^'); ++k) {
            if (p[k] == u'i')
                return true;
        }
    }
    return false;
}

Code CompileRaw(const QString& pattern, quint32 options, int& error)
{
    PCRE2_SIZE offset = 0;
    return Code(pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()), options,
                                 &error, &offset, nullptr));
}

} // namespace

quint64 Budget(qsizetype textLength)
{
    return BudgetBase + quint64(textLength) * BudgetPerChar;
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
    // Offset limits bound the start positions of an engine call (the slices
    // below).
    quint32 options = PCRE2_UTF | PCRE2_USE_OFFSET_LIMIT;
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

    // Two forms of the pattern, with the same matches:
    // - fast: the plain pattern, with no hook inside the engine. Its calls
    //   are kept short by construction: a call may start matches only in a
    //   slice (an offset limit), sees the text only a window past it, and
    //   allows each attempt a number of backtracking steps. An attempt that
    //   needs more steps is tried again with four times as many on a quarter
    //   of the slice, up to a cap; one that reaches the end of the window (a
    //   partial match, which PCRE2 reports for any attempt that gets there,
    //   $ and \b included) is tried again on the whole text in complete
    //   calls whose starts times the characters they see stay bounded.
    //   Between calls the run reads the cancel flag and counts the work.
    // - watched: a callout before every item (PCRE2_AUTO_CALLOUT), which
    //   reads the flag and counts the work each time; MatchLimit steps an
    //   attempt, as a plain search would have. It takes over an attempt
    //   whose steps have passed the cap, and is the only form for the
    //   patterns Unsliceable names.
    // Every choice between them follows counts (steps, starts, characters),
    // never a clock, so a run gives the same on every machine.
    // The watched form is compiled only when it is first needed.
    const bool fast = o.fastSteps > 0 && !Unsliceable(pattern);
    // Groups inside repeats (and conditions, recursion): the engine may
    // carry a group's value from one attempt to the next within a call, so
    // where a call starts can change what it finds (see fromOrigin below).
    // Other groups are set afresh by every attempt, and slices are safe.
    const bool carried = groups > 0 && CarriesGroups(pattern);
    const PCRE2_SIZE longSpan = PCRE2_SIZE(std::max(1, o.longSpan));
    // Also where every call is watched: the plain form gives the answers.
    pcre2_jit_compile_16(plain.get(), PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD);
    const PCRE2_SIZE sliceLimit = PCRE2_SIZE(std::max(1, o.sliceLimit));
    const quint32 stepsCap = quint32(std::clamp(o.fastStepsCap, 1, MatchLimit));
    Code watched;
    int watchedError = 0;
    bool watchedFailed = false;
    Watch watch;
    watch.cancel = cancel;
    watch.progress = &o.progress;
    watch.backrefs = backrefs > 0;
    const quint64 refWork = watch.backrefs ? quint64(std::max(1, o.refWork)) : 0;
    const quint64 compareCost = o.ignoreCase || InlineCaseless(pattern) ? CaselessCompareCost : 1;
    // Fewer steps to start with, so that the bound leaves slices their length.
    const quint32 fastSteps = quint32(std::max(0, watch.backrefs ? std::min(o.fastSteps, RefFastSteps) : o.fastSteps));
    // And a window that leaves RefSlice starts at those steps.
    PCRE2_SIZE window = PCRE2_SIZE(std::max(0, o.window));
    if (refWork > 0)
        window = std::min(window, PCRE2_SIZE(refWork / (compareCost * std::max(1u, fastSteps) * RefSlice)));

    std::unique_ptr<pcre2_match_data_16, MatchDataFree> data(pcre2_match_data_create_from_pattern_16(plain.get(), nullptr));
    std::unique_ptr<pcre2_match_context_16, MatchContextFree> context(pcre2_match_context_create_16(nullptr));
    std::unique_ptr<pcre2_jit_stack_16, JitStackFree> stack(pcre2_jit_stack_create_16(32 * 1024, 1024 * 1024, nullptr));
    if (!data || !context) {
        r.status = QStringLiteral("Could not run that pattern: out of memory.");
        r.isError = true;
        return r;
    }
    pcre2_set_depth_limit_16(context.get(), DepthLimit);
    pcre2_set_heap_limit_16(context.get(), HeapLimitKiB);
    // The fast form reaches it only at callouts written in the pattern.
    pcre2_set_callout_16(context.get(), OnCallout, &watch);
    if (stack)
        pcre2_jit_stack_assign_16(context.get(), nullptr, stack.get());
    watch.budget = o.budget > 0 ? o.budget : Budget(text.size());

    quint32 newline = 0;
    pcre2_pattern_info_16(plain.get(), PCRE2_INFO_NEWLINE, &newline);
    const bool crlfNewlines = newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_ANYCRLF;
    // After a failed attempt at CR such a search moves past the LF too,
    // unless the pattern names CR or LF itself.
    quint32 crOrLf = 0;
    pcre2_pattern_info_16(plain.get(), PCRE2_INFO_HASCRORLF, &crOrLf);
    const bool skipsCrLf = crlfNewlines && crOrLf == 0;
    // An anchored pattern tries only where its search starts.
    quint32 allOptions = 0;
    pcre2_pattern_info_16(plain.get(), PCRE2_INFO_ALLOPTIONS, &allOptions);
    const bool anchoredPattern = (allOptions & PCRE2_ANCHORED) != 0;
    // Matches only at the start of a line: the engine looks for the next
    // one past the limit of a slice, so the run skips to it itself rather
    // than have each slice of a long line look again.
    quint32 firstType = 0;
    pcre2_pattern_info_16(plain.get(), PCRE2_INFO_FIRSTCODETYPE, &firstType);
    const bool lineStarts = firstType == 2 && newline == PCRE2_NEWLINE_LF;

    const QChar* subject = text.constData();
    const PCRE2_SPTR16 sp = reinterpret_cast<PCRE2_SPTR16>(text.utf16());
    const PCRE2_SIZE length = PCRE2_SIZE(text.size());
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data.get());
    // The engine checks the text on the first search unless it is known good.
    bool pairs = false;
    bool cr = false;
    quint32 checked =
        WellFormed(reinterpret_cast<const char16_t*>(sp), qsizetype(length), pairs, cr) ? PCRE2_NO_UTF_CHECK : 0;
    // Seams are looked at only where the text has them: a look far ahead
    // of the engine costs a cache miss.
    const bool seams = pairs || cr;
    // ^ where lines start inside the text (the multiline option, or a
    // setting in the pattern; a ^ in a class or escaped is a false alarm
    // that costs a look at the end of each view).
    const bool circumflex = pattern.contains(u'^') && (o.multiline || pattern.contains(QLatin1String("(?")));

    // After each engine call: the cancel flag and the budget. True when the
    // search must stop.
    auto mustStop = [&](quint64 work) { return watch.Cancelled() || watch.Spend(work); };
    // Where a search that found nothing before p tries next, as one engine
    // call over the whole text would: never inside a surrogate pair, past
    // the LF of a CR LF where the newline convention keeps them together,
    // at a line start for patterns that only match there. length + 1 when
    // there is no such start.
    const PCRE2_SIZE NoStart = length + 1;
    auto nextStart = [&](PCRE2_SIZE p) {
        if (anchoredPattern || p > length)
            return NoStart;
        if (lineStarts && p > 0 && sp[p - 1] != u'\n') {
            const qsizetype next = text.indexOf(QLatin1Char('\n'), qsizetype(p));
            return next < 0 ? NoStart : PCRE2_SIZE(next) + 1;
        }
        if (seams && p < length && p > 0) {
            if (QChar::isLowSurrogate(sp[p]) && QChar::isHighSurrogate(sp[p - 1]))
                ++p;
            else if (skipsCrLf && sp[p] == u'\n' && sp[p - 1] == u'\r')
                ++p;
        }
        return p;
    };
    // An offset limit never inside a pair or a kept CR LF: the engine could
    // start at its second half.
    auto seamLimit = [&](PCRE2_SIZE limit) {
        if (seams && limit > 0 && limit < length
            && ((QChar::isLowSurrogate(sp[limit]) && QChar::isHighSurrogate(sp[limit - 1]))
                || (skipsCrLf && sp[limit] == u'\n' && sp[limit - 1] == u'\r')))
            ++limit;
        return limit;
    };
    // One engine call of the watched form over the whole text; starts no
    // later than limit.
    auto watchedCall = [&](PCRE2_SIZE offset, PCRE2_SIZE limit, quint32 flags) {
        if (!watched) {
            watched = CompileRaw(pattern, options | PCRE2_AUTO_CALLOUT, watchedError);
            if (!watched) {
                watchedFailed = true;
                return int(PCRE2_ERROR_INTERNAL);
            }
            pcre2_jit_compile_16(watched.get(), PCRE2_JIT_COMPLETE);
        }
        pcre2_set_match_limit_16(context.get(), MatchLimit);
        pcre2_set_offset_limit_16(context.get(), limit);
        watch.lastPosition = offset;
        const int rc = pcre2_match_16(watched.get(), sp, length, offset, checked | flags, data.get(), context.get());
        checked = PCRE2_NO_UTF_CHECK;
        return rc;
    };
    // One call of the plain form over the whole text with the full step
    // limit, unwatched: only for work already known to be small.
    auto plainCall = [&](PCRE2_SIZE offset, PCRE2_SIZE limit, quint32 flags) {
        pcre2_set_match_limit_16(context.get(), MatchLimit);
        pcre2_set_offset_limit_16(context.get(), limit);
        const int rc = pcre2_match_16(plain.get(), sp, length, offset, checked | flags, data.get(), context.get());
        checked = PCRE2_NO_UTF_CHECK;
        return rc;
    };
    // Set while only the cost of attempts is sought (see beyondBound).
    bool probing = false;
    // Stopped: the flag or the budget ended the search.
    constexpr int Stopped = PCRE2_ERROR_CALLOUT;
    // The watched form finds what the plain form finds where every attempt
    // sets its groups afresh. Where groups carry over between attempts, the
    // engine keeps other values with callouts than without, so a match the
    // watched form finds is found again by the plain form from the same
    // start up to it. That call redoes the attempts just watched, and counts
    // their work again. Where it finds none there (its groups, read by the
    // pattern, let no attempt match), the watched form looks further for
    // where to search up to, and past its last match the plain form
    // searches the rest.
    auto guardedCall = [&](PCRE2_SIZE offset, PCRE2_SIZE limit, quint32 flags) {
        const quint64 began = watch.work;
        int rc = watchedCall(offset, limit, flags);
        if (!carried || probing || rc < 0 || watch.Cancelled())
            return rc;
        // Work counted for the plain calls so far.
        quint64 redone = 0;
        for (;;) {
            const PCRE2_SIZE to = rc >= 0 ? PCRE2_SIZE(pcre2_get_startchar_16(data.get())) : limit;
            const quint64 work = watch.work - began - redone + CallWork;
            if (mustStop(work))
                return Stopped;
            redone += work;
            const int again = plainCall(offset, to, flags);
            if (again != PCRE2_ERROR_NOMATCH || to >= limit)
                return again;
            const PCRE2_SIZE from = nextStart(to + 1);
            if (from > limit)
                return again;
            rc = watchedCall(from, limit, flags);
            if (rc == PCRE2_ERROR_CALLOUT || watch.Cancelled())
                return Stopped;
        }
    };
    // One engine call of the fast form: starts from offset to limit, each
    // attempt allowed steps, the text seen up to the window past limit (or
    // all of it). The first call, when the text is not known good, checks
    // all of it.
    auto viewEnd = [&](PCRE2_SIZE limit, bool windowed) {
        PCRE2_SIZE end = windowed && length - limit > window + 1 ? limit + 1 + window : length;
        // Never right after a line end where ^ may match: the engine takes
        // the end of what it sees for the end of the text, where ^ fails
        // after a newline, and does not count that as a look past it (no
        // partial match). A view goes on past a run of line ends; an
        // attempt sees no more of it than on the whole text.
        if (circumflex) {
            while (end > 0 && end < length && NewlineUnit(sp[end - 1]))
                ++end;
        }
        // Never between the halves of a pair, nor between CR and LF.
        if (end > 0 && end < length
            && seams && (QChar::isHighSurrogate(sp[end - 1]) || (sp[end - 1] == u'\r' && sp[end] == u'\n')))
            ++end;
        return checked == 0 ? length : end;
    };
    // Where the match or the partial match of the last fast call starts.
    PCRE2_SIZE foundAt = 0;
    auto fastCall = [&](PCRE2_SIZE offset, PCRE2_SIZE limit, quint32 flags, quint32 steps, bool windowed) {
        const PCRE2_SIZE end = viewEnd(limit, windowed);
        const quint32 partial = end < length ? PCRE2_PARTIAL_HARD : 0;
        pcre2_set_match_limit_16(context.get(), steps);
        pcre2_set_offset_limit_16(context.get(), limit);
        int rc = pcre2_match_16(plain.get(), sp, end, offset, checked | flags | partial, data.get(), context.get());
        checked = PCRE2_NO_UTF_CHECK;
        foundAt = pcre2_get_startchar_16(data.get());
        // With partial matching the engine may try one start past the
        // offset limit (even the second half of a pair): what it finds
        // there is not this call's.
        if (partial != 0 && (rc >= 0 || rc == PCRE2_ERROR_PARTIAL) && foundAt > limit)
            rc = PCRE2_ERROR_NOMATCH;
        // Told that the text goes on past its view, the engine may find a
        // match that a search of the whole text never gives (it runs other
        // code, and a whole-text search also looks first for a required
        // unit past the first one, which a partial one does not). So the
        // match is sought again on the whole text with the same steps: at
        // its start alone, as a slice may start anywhere where groups do
        // not carry over (the starts before it failed short of the view's
        // end, as in any call that finds nothing), and where they do, from
        // the call's own start, so that the groups carried are the ones
        // the whole text gives. That call is counted as the one it confirms
        // is (see callWork). Where it gives no match, the starts past it
        // are left to complete calls, as after an attempt that needed more
        // text.
        if (partial != 0 && rc >= 0) {
            const PCRE2_SIZE at = foundAt;
            const PCRE2_SIZE from = carried || flags != 0 ? offset : at;
            pcre2_set_offset_limit_16(context.get(), at);
            rc = pcre2_match_16(plain.get(), sp, length, from, checked | flags, data.get(), context.get());
            if (watch.Spend(CallWork + (at - from + 1) * (steps > fastSteps ? steps : 1)))
                return Stopped;
            if (rc >= 0) {
                foundAt = pcre2_get_startchar_16(data.get());
            } else if (rc == PCRE2_ERROR_NOMATCH) {
                foundAt = nextStart(at + 1);
                if (foundAt <= limit)
                    rc = PCRE2_ERROR_PARTIAL;
            }
        }
        return rc;
    };
    // A partial match (PCRE2_ERROR_PARTIAL) marks an attempt, at partialAt,
    // that needs more text than its window (or the first start past a
    // match that the whole text did not confirm).
    PCRE2_SIZE partialAt = 0;
    // The work a fast call counts: a call's own cost, the starts from offset
    // to fresh that it redoes (known to need few steps and no more text),
    // and for each of the others the steps it may take past the first ones
    // and, where it sees the whole text, every character it sees.
    // A complete call counts each start from reach on (those that may need
    // more text) times the steps it allows times every character it sees.
    auto callWork = [&](PCRE2_SIZE offset, PCRE2_SIZE fresh, PCRE2_SIZE last, quint32 steps, bool windowed,
                        int rc, PCRE2_SIZE reach) {
        // A call that found its attempt tried no start after it.
        if (rc >= 0 || rc == PCRE2_ERROR_PARTIAL)
            last = std::max(fresh, std::min(last, foundAt));
        const quint64 redone = fresh > offset ? fresh - offset : 0;
        const quint64 starts = last >= fresh ? last - fresh + 1 : 1;
        quint64 w = CallWork + redone + starts * (steps > fastSteps ? steps : 1);
        if (rc == PCRE2_ERROR_MATCHLIMIT)
            w += steps;
        if (!windowed) {
            const PCRE2_SIZE from = std::max(offset, std::min(reach, last));
            w += quint64(last - from + 1) * steps * quint64(viewEnd(last, false) - std::min(from, length));
        }
        return w;
    };
    // The first match starting from offset to limit, in fast calls (see
    // above) and, for attempts whose steps have passed the cap, watched ones.
    // With back references a fast call also keeps starts x steps x the
    // characters it sees within refWork (a span cut to fit); an attempt
    // whose steps alone pass it is watched. A complete call keeps its starts
    // x the characters it sees within ReachWork.
    auto resolve = [&](PCRE2_SIZE offset, PCRE2_SIZE limit, quint32 flags, quint32 steps, bool windowed) {
        PCRE2_SIZE span = limit - offset + 1;
        for (;;) {
            PCRE2_SIZE last = std::min(limit, offset + span - 1);
            bool watchNow = false;
            if (refWork > 0) {
                // At least one: a call at the end of the text sees nothing.
                const quint64 perStart =
                    std::max(quint64(1), quint64(steps) * quint64(viewEnd(last, windowed) - offset) * compareCost);
                watchNow = perStart > refWork;
                if (!watchNow) {
                    span = std::min(span, PCRE2_SIZE(refWork / perStart));
                    last = std::min(limit, offset + span - 1);
                }
            }
            if (!windowed) {
                const quint64 seen = std::max(quint64(1), quint64(viewEnd(last, false) - offset) * steps);
                span = std::min(span, PCRE2_SIZE(std::max(quint64(1), ReachWork / seen)));
                last = std::min(limit, offset + span - 1);
            }
            last = std::min(limit, seamLimit(last));
            int rc;
            if (watchNow) {
                rc = guardedCall(offset, last, flags);
            } else {
                rc = fastCall(offset, last, flags, steps, windowed);
                if (mustStop(callWork(offset, offset, last, steps, windowed, rc, offset)))
                    return Stopped;
                if (rc == PCRE2_ERROR_MATCHLIMIT) {
                    // A complete call's steps may each scan the whole text:
                    // past its few the attempt is watched.
                    if (steps < stepsCap && windowed) {
                        steps = quint32(std::min(quint64(steps) * 4, quint64(stepsCap)));
                        span = std::max(PCRE2_SIZE(1), span / 4);
                        continue;
                    }
                    if (steps < MatchLimit)
                        rc = guardedCall(offset, last, flags);
                }
            }
            if (rc == PCRE2_ERROR_PARTIAL) {
                partialAt = foundAt;
                return rc;
            }
            if (rc == PCRE2_ERROR_CALLOUT || watch.Cancelled())
                return Stopped;
            if (rc != PCRE2_ERROR_NOMATCH || last >= limit)
                return rc;
            offset = nextStart(last + 1);
            if (offset > limit)
                return int(PCRE2_ERROR_NOMATCH);
        }
    };
    // Slice sizes: fast calls through a window, and complete calls where
    // the text needs more (they start at one start and double while the
    // attempts keep needing more, so that the engine can skip long runs it
    // has already failed on).
    PCRE2_SIZE slice = std::min(PCRE2_SIZE(16), sliceLimit);
    PCRE2_SIZE reachSlice = 1;
    // The first match starting from offset to end found slice by slice,
    // each call starting at its own slice: a search that finds none up to a
    // slice's limit goes on after it, as one search without a limit would.
    // That is the whole-text search's answer where groups cannot carry over
    // between attempts; where they can, it is only its cost per start.
    auto sliced = [&](PCRE2_SIZE offset, PCRE2_SIZE end) {
        for (;;) {
            const PCRE2_SIZE limit = std::min(end, seamLimit(offset + slice - 1));
            int rc = resolve(offset, limit, 0, fastSteps, true);
            slice = std::min(slice * 2, sliceLimit);
            PCRE2_SIZE last = limit;
            if (rc == PCRE2_ERROR_PARTIAL) {
                last = std::min(end, partialAt + reachSlice - 1);
                rc = resolve(partialAt, last, 0, std::min(fastSteps, ReachSteps), false);
                reachSlice = std::min(reachSlice * 2, length + 1);
            } else {
                // Past the stretch that needed more text.
                reachSlice = 1;
            }
            if (rc != PCRE2_ERROR_NOMATCH || last >= end)
                return rc;
            offset = nextStart(last + 1);
            if (offset > end)
                return int(PCRE2_ERROR_NOMATCH);
        }
    };
    // The first part of a search is the one that found the last match (up
    // to sliceLimit): matches tend to come at like distances, and each call
    // costs a start-up besides its scan.
    PCRE2_SIZE firstPart = std::min(PCRE2_SIZE(16), sliceLimit);
    // A search from origin with back references whose calls would let one
    // attempt compare more than the bound (a group read by a later attempt
    // may have been set anywhere since origin): the rest of the text is
    // first searched slice by slice, each call from its own first start and
    // keeping to the bound or watched, with the flag read and the work
    // counted between calls. Its attempts having proved cheap there, one
    // plain call from origin with the engine's own limit gives the
    // whole-text answer up to the first match the slices found (most often
    // the one it gives) or the end. Where it gives none there, the next
    // part searched ends no sooner than the text redone so far is long
    // again, past any matches of the slices, so that the text redone adds
    // up to about as much again. Starts before next give no match from
    // origin. The plain call redoes the work the search has counted since
    // origin: it counts it again, and where that is more than ReachWork (a
    // call that could delay a cancel) or would pass the budget it is
    // watched instead.
    auto beyondBound = [&](PCRE2_SIZE origin, PCRE2_SIZE next, quint64 began) {
        bool toFound = true;
        for (;;) {
            const PCRE2_SIZE end = toFound ? length : std::min(length, next + (next - origin));
            PCRE2_SIZE limit = end;
            for (PCRE2_SIZE at = next;;) {
                probing = true;
                const int rc = sliced(at, end);
                probing = false;
                if (rc == PCRE2_ERROR_NOMATCH)
                    break;
                if (rc == Stopped || watch.Cancelled())
                    return Stopped;
                if (rc < 0) {
                    // The engine's limits: what they give from origin is
                    // found watched.
                    const int whole = guardedCall(origin, PCRE2_UNSET, 0);
                    return whole == PCRE2_ERROR_CALLOUT || watch.Cancelled() ? Stopped : whole;
                }
                const PCRE2_SIZE found = pcre2_get_startchar_16(data.get());
                if (toFound || found >= end) {
                    limit = std::min(end, found);
                    break;
                }
                at = nextStart(found + 1);
                if (at > end)
                    break;
            }
            const quint64 spent = watch.work - began + CallWork;
            int rc;
            if (spent <= ReachWork && watch.work + spent <= watch.budget) {
                rc = plainCall(origin, limit, 0);
                if (mustStop(spent))
                    return Stopped;
            } else {
                rc = guardedCall(origin, limit, 0);
            }
            if (rc == PCRE2_ERROR_CALLOUT || watch.Cancelled())
                return Stopped;
            if (rc != PCRE2_ERROR_NOMATCH || limit >= length)
                return rc;
            toFound = !toFound || limit == end;
            next = limit + 1;
        }
    };
    // The first match of a search from origin where the engine's groups
    // carry over from one attempt to the next within a call (a group left
    // set by a failed attempt can be read or reported by a later one): the
    // answer at a start then depends on every attempt before it in the same
    // call, so each call starts at origin, as the search of the whole text
    // does, and only its last start grows (the part added grows fourfold,
    // so the attempts redone cost about a third again, and drops after an
    // attempt that needed more steps). The fast calls see a window past
    // their last start; once an attempt needs more, the calls see the whole
    // text and grow from that attempt one start at a time. A search that
    // has gone longSpan characters from origin is watched from there; one
    // whose calls would pass the bound on back references goes on in
    // beyondBound.
    auto fromOrigin = [&](PCRE2_SIZE origin, quint32 flags) {
        const quint64 began = watch.work;
        const bool anchored = (flags & PCRE2_ANCHORED) != 0;
        quint32 steps = fastSteps;
        bool windowed = true;
        // Starts before next are known to give no match; each call adds
        // part more.
        PCRE2_SIZE next = origin;
        PCRE2_SIZE part = anchored ? 1 : firstPart;
        // The first start that needed more text than a window.
        PCRE2_SIZE reach = length + 1;
        auto watchRest = [&] {
            const int rc = guardedCall(origin, anchored ? origin : PCRE2_UNSET, flags);
            return rc == PCRE2_ERROR_CALLOUT || watch.Cancelled() ? Stopped : rc;
        };
        for (;;) {
            const PCRE2_SIZE last = anchored ? origin : std::min(length, seamLimit(next + part - 1));
            // With back references one attempt's steps may each compare a
            // group as long as the text seen: past the bound the rest is
            // searched in slices first (an anchored attempt is watched).
            if (refWork > 0
                && quint64(steps) * quint64(viewEnd(last, windowed) - origin) * compareCost > refWork)
                return anchored ? watchRest() : beyondBound(origin, next, began);
            // Complete calls redo every start from reach on, each of which
            // may scan the whole text: past ReachWork the rest is watched.
            if (!windowed && last >= reach
                && quint64(last - reach + 1) * steps * quint64(viewEnd(last, false) - reach) > ReachWork)
                return watchRest();
            const int rc = fastCall(origin, last, flags, steps, windowed);
            if (mustStop(callWork(origin, next, last, steps, windowed, rc, reach)))
                return Stopped;
            if (rc == PCRE2_ERROR_PARTIAL) {
                // Complete calls from here on, growing from that attempt.
                windowed = false;
                steps = std::min(steps, ReachSteps);
                next = std::max(origin, foundAt);
                reach = next;
                part = 1;
                continue;
            }
            if (rc == PCRE2_ERROR_MATCHLIMIT) {
                if (steps < stepsCap && windowed) {
                    steps = quint32(std::min(quint64(steps) * 4, quint64(stepsCap)));
                    part = std::max(PCRE2_SIZE(1), part / 4);
                    continue;
                }
                return steps < MatchLimit ? watchRest() : rc;
            }
            if (rc >= 0 && !anchored)
                firstPart = std::clamp(part, std::min(PCRE2_SIZE(16), sliceLimit), sliceLimit);
            if (rc != PCRE2_ERROR_NOMATCH)
                return rc;
            if (last >= length || anchored)
                return rc;
            if (last + 1 - origin >= longSpan)
                return watchRest();
            next = last + 1;
            part *= windowed ? 4 : 2;
        }
    };
    // The first match starting at or after offset.
    auto unanchored = [&](PCRE2_SIZE offset) {
        if (!fast) {
            const int rc = guardedCall(offset, PCRE2_UNSET, 0);
            return rc == PCRE2_ERROR_CALLOUT || watch.Cancelled() ? Stopped : rc;
        }
        if (carried)
            return fromOrigin(offset, 0);
        return sliced(offset, length);
    };
    // One search from offset; after an empty match first at the same place
    // with a non-empty match anchored there, then one character on (CR LF
    // counting as one where the pattern's line ends include it).
    auto search = [&](PCRE2_SIZE offset, bool afterEmpty) {
        if (afterEmpty) {
            const quint32 flags = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
            int rc;
            if (!fast) {
                rc = guardedCall(offset, PCRE2_UNSET, flags);
                if (rc == PCRE2_ERROR_CALLOUT || watch.Cancelled())
                    return Stopped;
            } else if (carried) {
                rc = fromOrigin(offset, flags);
            } else {
                rc = resolve(offset, offset, flags, fastSteps, true);
                if (rc == PCRE2_ERROR_PARTIAL)
                    rc = resolve(offset, offset, flags, std::min(fastSteps, ReachSteps), false);
            }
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
            r.work = watch.work;
            if (watch.stopped == 1) {
                r.cancelled = true;
                return r;
            }
            if (watch.stopped == 2)
                r.status = TooLong();
            else if (watchedFailed)
                r.status = QStringLiteral("Invalid pattern: ") + EngineMessage(watchedError);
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
    r.work = watch.work;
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
