// A RegExp Tester run over a 50 MB generated log (listing, replacement of
// every match, highlight ranges) against raw PCRE2 JIT that only counts the
// same matches on the same UTF-16 text; and a catastrophic pattern after a
// fast stretch of prose (or alone): how far past its budget a run ends, and
// how long a cancel takes to stop it. TesterSized: the tester alone on
// ASCII log lines, Unicode lines and one line without breaks, up to the
// 50 MB input limit, with time and peak memory.
#include "../common/ProcStatus.h"
#include "tools/text/RegExpRun.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

namespace {

const QString& Log()
{
    static const QString text = [] {
        static const char* levels[] = {"INFO", "WARN", "DEBUG", "ERROR"};
        static const char* users[] = {"anna", "bert", "carla", "dmitri", "eve", "françois", "jürgen", "zoë"};
        std::mt19937 rng(5);
        QString out;
        out.reserve(26 * 1024 * 1024);
        int id = 0;
        while (out.size() < 25 * 1024 * 1024) {
            out += QStringLiteral("2026-12-%1 %2:%3:%4 %5 user=%6 ip=10.%7.%8.%9 msg=\"request %10 done in %11 ms\"\n")
                       .arg(rng() % 28 + 1, 2, 10, QLatin1Char('0'))
                       .arg(rng() % 24, 2, 10, QLatin1Char('0'))
                       .arg(rng() % 60, 2, 10, QLatin1Char('0'))
                       .arg(rng() % 60, 2, 10, QLatin1Char('0'))
                       .arg(QString::fromLatin1(levels[rng() % 4]))
                       .arg(QString::fromUtf8(users[rng() % 8]))
                       .arg(rng() % 256)
                       .arg(rng() % 256)
                       .arg(rng() % 256)
                       .arg(++id)
                       .arg(rng() % 5000);
        }
        return out;
    }();
    return text;
}

const char* const Patterns[] = {
    "ERROR",
    "user=(\\w+)",
    "(\\d{2}):(\\d{2}):(\\d{2})",
    "ip=(\\d+)\\.(\\d+)\\.\\d+\\.\\d+",
    "done in [5-9]\\d{3} ms",
    // An attempt at every digit and no match: the cost of watching attempts.
    "(\\d+)ms",
};

void Tester(benchmark::State& state)
{
    const QString pattern = QString::fromLatin1(Patterns[state.range(0)]);
    const QString& text = Log();
    int count = 0;
    for (auto _ : state) {
        const RegExpRun::Result r = RegExpRun::Run(pattern, QStringLiteral("<\\1>"), text, {});
        if (r.isError)
            state.SkipWithError("error");
        count = r.count;
        benchmark::DoNotOptimize(r.replaced.size());
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["listed"] = count;
    state.counters["max_rss_mib"] = double(u.ru_maxrss) / 1024.0;
    state.SetLabel(Patterns[state.range(0)]);
}

// Counting with PCRE2 JIT; with range(1) set the text is taken as checked
// (PCRE2_NO_UTF_CHECK from the first search): matching alone, the floor.
void RawPcre2Jit(benchmark::State& state)
{
    const QString pattern = QString::fromLatin1(Patterns[state.range(0)]);
    const QString& text = Log();
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                     PCRE2_UTF, &error, &offset, nullptr);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const PCRE2_SPTR subject = reinterpret_cast<PCRE2_SPTR>(text.utf16());
    const PCRE2_SIZE length = PCRE2_SIZE(text.size());
    qint64 matches = 0;
    for (auto _ : state) {
        matches = 0;
        PCRE2_SIZE at = 0;
        quint32 flags = state.range(1) ? PCRE2_NO_UTF_CHECK : 0;
        while (at <= length) {
            const int rc = pcre2_match(code, subject, length, at, flags, data, nullptr);
            flags = PCRE2_NO_UTF_CHECK;
            if (rc < 0)
                break;
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
            ++matches;
            at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        }
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = double(matches);
    state.SetLabel(Patterns[state.range(0)]);
    pcre2_match_data_free(data);
    pcre2_code_free(code);
}

// The same output as the tester's replacement from PCRE2's own global
// substitution into a fresh buffer: the cost of producing the replaced text.
void RawPcre2Substitute(benchmark::State& state)
{
    const QString pattern = QString::fromLatin1(Patterns[state.range(0)]);
    const QString& text = Log();
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                     PCRE2_UTF, &error, &offset, nullptr);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    const QString repl = state.range(0) == 0 ? QStringLiteral("<>") : QStringLiteral("<$1>");
    for (auto _ : state) {
        PCRE2_SIZE outLength = PCRE2_SIZE(text.size()) + 1024;
        std::unique_ptr<char16_t[]> out(new char16_t[outLength]);
        const int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(text.size()), 0,
                                        PCRE2_SUBSTITUTE_GLOBAL, data, nullptr,
                                        reinterpret_cast<PCRE2_SPTR>(repl.utf16()), PCRE2_SIZE(repl.size()),
                                        reinterpret_cast<PCRE2_UCHAR*>(out.get()), &outLength);
        if (rc < 0)
            state.SkipWithError("substitute failed");
        benchmark::DoNotOptimize(out.get()[0]);
    }
    state.SetLabel(Patterns[state.range(0)]);
    pcre2_match_data_free(data);
    pcre2_code_free(code);
}

// 1 MB of prose, then a stretch on which the pattern is slow.
QString Prose()
{
    static const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "while",
                                  "example", "text", "keeps", "going", "and", "on"};
    std::mt19937 rng(7);
    QString out;
    while (out.size() < 1000000)
        out += QString::fromLatin1(words[rng() % 16]) + QLatin1Char(rng() % 12 == 0 ? '\n' : ' ');
    return out;
}

struct Trap {
    const char* name;
    const char* pattern;
    QString (*slow)();
    // The slow stretch alone, without the prose before it.
    bool alone = false;
    // Budget of the run in work; 0 takes the one for the text's length.
    quint64 budget = 0;
};

const Trap Traps[] = {
    // Each x backtracks 2^19 ways: one attempt is 1 M engine steps.
    {"nested repeat", "x(a+)+$", [] { return QStringLiteral("xaaaaaaaaaaaaaaaaaaa!\n").repeated(5000); }},
    // Every start in a 1 MB blob could scan to its end (PCRE2 sees that it
    // need not).
    {"blob", "[A-Za-z0-9+/]+=", [] { return QStringLiteral("QUJD").repeated(250000) + QStringLiteral("\n="); }},
    // Few counted steps, each scanning the rest of a long line.
    {"alternation then scan", "(a|aa)*[^!\\n]*!",
     [] { return QString(30, QLatin1Char('a')) + QString(1000000, QLatin1Char('z')) + QStringLiteral("\n!"); }},
    // At every start a back reference compares up to the whole run of a's.
    {"back reference", "(a*)\\1b", [] { return QString(50000, QLatin1Char('a')) + QStringLiteral("cb"); }},
    // A look-ahead scans the rest of the text on every repeat.
    {"look-ahead", "(?:a(?=[^!]*x))*y", [] { return QString(5000, QLatin1Char('a')) + QStringLiteral("xy"); }},
    // Every start on a 1 MB line scans to its end (no PCRE2 shortcut here).
    {"long line", "(\\w+:)?[^;\\n]*;", [] { return QString(1000000, QLatin1Char('k')) + QStringLiteral("\n;"); }},
    // A leading setting: the whole search is watched item by item.
    {"watched only", "(*UCP)x(a+)+$", [] { return QStringLiteral("xaaaaaaaaaaaaaaaaaaa!\n").repeated(5000); }},
    // One attempt over a run below the worker threshold: its steps are cheap
    // until the group is short enough to fit twice, then each compares half
    // the run. Alone, with its own budget, and with a small one.
    {"back reference alone", "(a*)\\1b", [] { return QString(194560, QLatin1Char('a')) + QStringLiteral("cb"); },
     true},
    {"back reference, small budget", "(x*)\\1y", [] { return QString(194560, QLatin1Char('x')) + QStringLiteral("zy"); },
     true, quint64(1) << 24},
    // The same compared without case: every character is folded.
    {"back reference, no case", "(?i)(a*)\\1b",
     [] { return QString(194560, QLatin1Char('a')) + QStringLiteral("cb"); }, true},
    // Runs that fit in what a call sees: at each start the steps turn costly
    // within the call's reach.
    {"back reference, short runs", "(a*)\\1b",
     [] { return (QString(8000, QLatin1Char('a')) + QStringLiteral("c")).repeated(25) + QStringLiteral("b"); }, true},
};

const QString& TrapText(int i)
{
    static QString texts[std::size(Traps)];
    if (texts[i].isEmpty())
        texts[i] = (Traps[i].alone ? QString() : Prose()) + Traps[i].slow();
    return texts[i];
}

using Ms = std::chrono::duration<double, std::milli>;

// The whole run against its budget of work: run_ms is how long it took to
// spend it (or to finish within it).
void TrapBudget(benchmark::State& state)
{
    const Trap& trap = Traps[state.range(0)];
    const QString& text = TrapText(int(state.range(0)));
    RegExpRun::Options o;
    o.budget = trap.budget;
    const quint64 budget = trap.budget > 0 ? trap.budget : RegExpRun::Budget(text.size());
    double took = 0;
    bool stopped = false;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const RegExpRun::Result r = RegExpRun::Run(QString::fromLatin1(trap.pattern), QString(), text, o);
        took = Ms(std::chrono::steady_clock::now() - t0).count();
        stopped = r.isError;
    }
    state.counters["budget_mwork"] = double(budget) / 1e6;
    state.counters["run_ms"] = took;
    state.counters["stopped"] = stopped;
    state.SetLabel(trap.name);
}

// A cancel raised 100 ms into a run with no time budget to speak of:
// cancel_ms is how long after it the run returned.
void TrapCancel(benchmark::State& state)
{
    const Trap& trap = Traps[state.range(0)];
    const QString& text = TrapText(int(state.range(0)));
    double latency = 0;
    bool cancelled = false;
    for (auto _ : state) {
        std::atomic<bool> cancel{false};
        std::atomic<qint64> raisedNs{0};
        std::thread raiser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            raisedNs = std::chrono::steady_clock::now().time_since_epoch().count();
            cancel = true;
        });
        RegExpRun::Options o;
        o.budget = quint64(1) << 60;
        const RegExpRun::Result r = RegExpRun::Run(QString::fromLatin1(trap.pattern), QString(), text, o, &cancel);
        const qint64 doneNs = std::chrono::steady_clock::now().time_since_epoch().count();
        raiser.join();
        latency = double(doneNs - raisedNs) / 1e6;
        cancelled = r.cancelled;
    }
    state.counters["cancel_ms"] = latency;
    state.counters["cancelled"] = cancelled;
    state.SetLabel(trap.name);
}

// 8 MB of prose in lines of about 2,000 characters, with patterns whose
// attempts backtrack along a line, look around, or refer back: how the cuts
// of a search (slices, what a call sees past them, steps an attempt) cost
// on text with long lines.
const QString& LongLines()
{
    static const QString text = [] {
        static const char* words[] = {"The", "quick", "brown", "fox", "jumps", "over", "lazy", "dog,", "and", "then",
                                      "some", "example", "text", "with", "many", "words.", "Email", "anna@example.com",
                                      "http://x.org/a?b=1", "\"quoted\"", "12.5", "2026-01-02", "a,b"};
        std::mt19937 rng(1);
        QString out;
        while (out.size() < 8 * 1024 * 1024) {
            out += QString::fromLatin1(words[rng() % std::size(words)]);
            out += QLatin1Char(rng() % 300 == 0 ? '\n' : ' ');
        }
        return out;
    }();
    return text;
}

const char* const LinePatterns[] = {
    "(?m)^.*ERROR.*$", "\".*?\"", "\".*\"", "(\\w+)\\s+(\\w+)", "(?m)^(.*?),(.*?),(.*)$", "(.*) (.*)",
    "(?:\\w+\\s){3,}fox", "^.*$", ".*fox.*", "(\\w+)@(\\w+)\\.com", "\\w+ing\\b", "(?<=@)\\w+", "\\w+(?=\\.com)",
    "\\b(\\w+) \\1\\b", "(?m)^(?!The)\\w+",
    // More back references: each bounds its calls by what they see.
    "(.)\\1", "(?i)\\b(\\w+) \\1\\b", "\"(.*)\"\\1",
};

void TesterLongLines(benchmark::State& state)
{
    const QString& text = LongLines();
    RegExpRun::Options o;
    o.budget = quint64(1) << 60;
    for (auto _ : state) {
        const QString pattern = QString::fromLatin1(LinePatterns[state.range(0)]);
        const RegExpRun::Result r = RegExpRun::Run(pattern, QString(), text, o);
        benchmark::DoNotOptimize(r.count);
    }
    state.SetLabel(LinePatterns[state.range(0)]);
}

// Texts of a given UTF-8 size for TesterSized, each ending in " zzqend7"
// (the only place zzq occurs; foobar never does):
// 0: ASCII log lines, an address and numbers on every line;
// 1: Unicode lines (accents, Greek, Cyrillic, CJK, emoji), an address and a
//    number now and then;
// 2: one line without breaks, ASCII prose mixed with Unicode words.
const char* const SizedKinds[] = {"ascii log", "unicode lines", "one line"};

std::string SizedUtf8(int kind, size_t bytes)
{
    static const char* levels[] = {"INFO", "WARN", "DEBUG", "ERROR"};
    static const char* users[] = {"anna", "bert", "carla", "dmitri", "eve", "greta", "jurgen", "zoe"};
    static const char* uni[] = {"café", "naïve", "élève", "Größe", "straße", "日本語", "東京", "中文字", "😀", "🎉",
                                "👍🏽", "ñandú", "Ελληνικά", "привет", "zoë", "façade", "한국어", "crème"};
    static const char* ascii[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "while",
                                  "example", "text", "keeps", "going", "and", "on", "door", "little", "see"};
    std::mt19937 rng(11 + kind);
    std::string out;
    out.reserve(bytes + 256);
    const std::string end = " zzqend7";
    char buf[256];
    while (out.size() + end.size() < bytes) {
        if (kind == 0) {
            const char* u = users[rng() % 8];
            std::snprintf(buf, sizeof buf,
                          "2026-12-%02u %02u:%02u:%02u %s user=%s mail=%s@example.com ip=10.%u.%u.%u "
                          "msg=\"request %u done in %u ms\"\n",
                          unsigned(rng() % 28 + 1), unsigned(rng() % 24), unsigned(rng() % 60), unsigned(rng() % 60),
                          levels[rng() % 4], u, u, unsigned(rng() % 256), unsigned(rng() % 256),
                          unsigned(rng() % 256), unsigned(rng() % 100000), unsigned(rng() % 5000));
            out += buf;
        } else {
            const unsigned r = rng() % 40;
            if (r == 0)
                out += std::string(users[rng() % 8]) + "@example.com";
            else if (r == 1)
                out += std::to_string(rng() % 10000);
            else if (kind == 2 && r < 20)
                out += ascii[rng() % std::size(ascii)];
            else
                out += uni[rng() % std::size(uni)];
            out += kind == 1 && rng() % 12 == 0 ? '\n' : ' ';
        }
    }
    if (kind == 0 && !out.empty())
        out.pop_back();
    return out + end;
}

// One text in memory at a time (rows of the same text run together).
const QString& SizedText(int kind, int mb)
{
    static int heldKind = -1;
    static int heldMb = -1;
    static QString text;
    if (kind != heldKind || mb != heldMb) {
        text = QString();
        text = QString::fromStdString(SizedUtf8(kind, size_t(mb) * 1024 * 1024));
        heldKind = kind;
        heldMb = mb;
    }
    return text;
}

struct SizedCase {
    const char* pattern;
    const char* replacement;
};

const SizedCase SizedCases[] = {
    // No groups.
    {"\\d+", ""},
    // Groups, matches close together (every line of the log).
    {"(\\w+)@(\\w+)\\.com", ""},
    // Groups, no match anywhere.
    {"(foo)bar\\d", ""},
    // Groups, one match only, at the very end.
    {"(zzq)end\\d", ""},
    // A back reference.
    {"(\\w)\\1", ""},
    // A replacement with a group, on many matches.
    {"(\\d+)", "<$1>"},
    // A back reference that never matches, tried at every word character.
    {"(\\w+)\\1x", ""},
    // A back reference to one Han character: rare matches on Unicode text.
    {"(\\p{Han})\\1", ""},
};

// The tester as the tool runs it (its own budget) on SizedText(kind, MB):
// peak_mib is how far the resident set rose above its level before a run
// (the most over the iterations; the replaced text alone is about the
// text's size), peak_x that against the text's UTF-16
// size; stopped = the run ended with an error (over its budget).
void TesterSized(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const int mb = int(state.range(1));
    const SizedCase& c = SizedCases[state.range(2)];
    const QString& text = SizedText(kind, mb);
    const QString pattern = QString::fromLatin1(c.pattern);
    const QString replacement = QString::fromLatin1(c.replacement);
    long long peakKb = 0;
    int listed = 0;
    bool stopped = false;
    double slowestMs = 0;
    for (auto _ : state) {
        // Free heap handed back first, so that what a run takes shows as
        // new pages.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long long before = StatusKb("VmRSS:");
        const auto t0 = std::chrono::steady_clock::now();
        {
            const RegExpRun::Result r = RegExpRun::Run(pattern, replacement, text, {});
            slowestMs = std::max(slowestMs, Ms(std::chrono::steady_clock::now() - t0).count());
            listed = r.count;
            stopped = stopped || r.isError;
            benchmark::DoNotOptimize(r.replaced.size());
            peakKb = std::max(peakKb, StatusKb("VmHWM:") - before);
        }
    }
    state.counters["budget_mwork"] = double(RegExpRun::Budget(text.size())) / 1e6;
    state.counters["slowest_ms"] = slowestMs;
    state.counters["listed"] = listed;
    state.counters["stopped"] = stopped;
    state.counters["peak_mib"] = double(peakKb) / 1024.0;
    state.counters["peak_x"] = double(peakKb) * 1024.0 / (2.0 * double(text.size()));
    state.SetLabel(std::string(SizedKinds[kind]) + " " + std::to_string(mb) + " MB: " + c.pattern
                   + (*c.replacement ? std::string(" -> ") + c.replacement : std::string()));
}

// The comparison asked of the tester: a whole run (list, highlights,
// replaced text) against a plain PCRE2 JIT loop over the same 50 MB of log
// lines, one engine call per match from the previous match's end over the
// whole text, as PCRE2's own demonstration program does it. Each iteration
// runs both, one after the other, and times each on the thread's CPU clock;
// ratio = tool / plain (the tool's part includes writing the replaced text,
// 100 MB here). Patterns: groups with frequent matches, back references
// with matches, and back references that match rarely or never.
const std::string& TableLogUtf8()
{
    static const std::string text = [] {
        static const char* users[] = {"anna", "bert", "carla", "dmitri", "eve", "francois", "juergen", "zoe"};
        static const char* words[] = {"request", "done", "cache", "miss", "retry", "the", "queue", "ok", "slow", "db"};
        std::mt19937 rng(63);
        std::string out;
        const size_t bytes = size_t(50) * 1024 * 1024;
        out.reserve(bytes + 512);
        char buf[512];
        while (out.size() < bytes) {
            const unsigned kind = rng() % 100;
            std::string msg;
            for (int w = int(rng() % 6) + 2; w > 0; --w) {
                msg += words[rng() % std::size(words)];
                msg += ' ';
            }
            // Now and then a word said twice, or a run of four equal letters.
            if (rng() % 14 == 0)
                msg += "the the ";
            if (rng() % 500 == 0)
                msg += "zzzz ";
            std::snprintf(buf, sizeof buf, "2026-12-%02u %02u:%02u:%02u %s svc=api%u id=%u %s%s%stook=%ums\n",
                          unsigned(rng() % 28 + 1), unsigned(rng() % 24), unsigned(rng() % 60), unsigned(rng() % 60),
                          kind < 5 ? "WARN" : "INFO", unsigned(rng() % 7), unsigned(rng() % 900000 + 100000),
                          kind < 16 ? "user=" : "", kind < 16 ? users[rng() % 8] : "", kind < 16 ? " " : "",
                          unsigned(rng() % 5000));
            out += buf;
            out += msg;
            out += '\n';
        }
        return out;
    }();
    return text;
}

const QString& TableLog()
{
    static const QString text = QString::fromStdString(TableLogUtf8());
    return text;
}

const char* const TablePatterns[] = {
    "user=(\\w+)",
    "(\\w)\\1{3}",
    "\\b(\\w+) \\1\\b",
    // Back references that match rarely (a few in a thousand lines) or never.
    "(\\w+)\\1z",
    "(\\d+)x\\1",
    "(\\w)\\1{5}",
    "(user)=\\1",
    "(\\w+)=\\1;",
    "(?i)(\\w+)@\\1",
};

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

qint64 PlainJitLoop(pcre2_code_16* code, pcre2_match_data_16* data, const QString& text)
{
    const PCRE2_SPTR16 subject = reinterpret_cast<PCRE2_SPTR16>(text.utf16());
    const PCRE2_SIZE length = PCRE2_SIZE(text.size());
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data);
    qint64 matches = 0;
    PCRE2_SIZE at = 0;
    quint32 flags = 0;
    for (;;) {
        const int rc = pcre2_match_16(code, subject, length, at, flags, data, nullptr);
        flags = PCRE2_NO_UTF_CHECK;
        if (rc < 0)
            break;
        ++matches;
        at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        if (at > length)
            break;
    }
    return matches;
}

void ToolAgainstPlainJit(benchmark::State& state)
{
    const QString pattern = QString::fromLatin1(TablePatterns[state.range(0)]);
    const QString& text = TableLog();
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                           PCRE2_UTF, &error, &errorOffset, nullptr);
    pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
    double plainMs = 0, toolMs = 0;
    qint64 plainMatches = 0;
    int listed = 0;
    bool stopped = false;
    quint64 work = 0;
    int n = 0;
    for (auto _ : state) {
        double t0 = ThreadCpuMs();
        plainMatches = PlainJitLoop(code, data, text);
        plainMs += ThreadCpuMs() - t0;
        t0 = ThreadCpuMs();
        {
            const RegExpRun::Result r = RegExpRun::Run(pattern, QString(), text, {});
            listed = r.count;
            stopped = r.isError;
            work = r.work;
            benchmark::DoNotOptimize(r.replaced.size());
        }
        toolMs += ThreadCpuMs() - t0;
        ++n;
    }
    state.counters["plain_cpu_ms"] = plainMs / n;
    state.counters["tool_cpu_ms"] = toolMs / n;
    state.counters["ratio"] = toolMs / std::max(1e-9, plainMs);
    state.counters["matches"] = double(plainMatches);
    state.counters["listed"] = listed;
    state.counters["budget_message"] = stopped;
    state.counters["work_of_budget"] = double(work) / double(RegExpRun::Budget(text.size()));
    state.SetLabel(TablePatterns[state.range(0)]);
    pcre2_match_data_free_16(data);
    pcre2_code_free_16(code);
}

BENCHMARK(ToolAgainstPlainJit)
    ->DenseRange(0, int(std::size(TablePatterns)) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(Tester)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawPcre2Jit)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawPcre2Substitute)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TesterLongLines)
    ->DenseRange(0, int(std::size(LinePatterns)) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Text by text, so that one is generated at a time.
BENCHMARK(TesterSized)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int kind = 0; kind < int(std::size(SizedKinds)); ++kind)
            for (int mb : {5, 50})
                for (int c = 0; c < int(std::size(SizedCases)); ++c)
                    b->Args({kind, mb, c});
    })
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(TrapBudget)
    ->DenseRange(0, int(std::size(Traps)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(TrapCancel)
    ->DenseRange(0, int(std::size(Traps)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
