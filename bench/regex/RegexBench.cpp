// The RegExp Tester's run against a plain PCRE2 loop that writes the same
// replaced text, on a generated 50 MB log; how long a cancel takes to end a
// search that would run for long; and the tester alone on long lines and on
// texts of growing size, with time and peak memory.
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
#include <pthread.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// About 50 MB of UTF-8 log: a header line (date, time, level in brackets,
// service, id, now and then a user by name or number, a mail address and a
// tagged number) and a line of words (a few said twice, runs of z, Greek
// letter names, capitalised and accented words, a lone "id").
const std::string& LogUtf8()
{
    static const std::string text = [] {
        static const char* users[] = {"anna", "bert", "carla", "dmitri", "eve", "françois", "jürgen", "zoë", "Jürgen",
                                      "ZOË"};
        static const char* words[] = {"request", "done", "cache", "miss",   "retry", "the",   "queue", "ok",
                                      "slow",    "db",   "alpha", "beta",   "gamma", "delta", "Größe", "Zürich",
                                      "straße",  "naïve", "Über", "id",     "valid", "Token", "words", "after"};
        static const char* levels[] = {"INFO", "DEBUG", "WARN", "ERROR", "warn"};
        std::mt19937 rng(63);
        std::string out;
        const size_t bytes = size_t(50) * 1024 * 1024;
        out.reserve(bytes + 1024);
        char buf[512];
        while (out.size() < bytes) {
            const unsigned kind = rng() % 100;
            const char* level = levels[kind < 80 ? 0 : kind < 88 ? 1 : kind < 95 ? 2 : kind < 99 ? 3 : 4];
            std::string user;
            if (kind % 7 == 0)
                user = std::string("user=") + users[rng() % std::size(users)] + " ";
            else if (kind % 7 == 1)
                user = "user=" + std::to_string(rng() % 100000) + " ";
            std::string mail;
            if (rng() % 4 == 0)
                mail = std::string("mail=") + users[rng() % 5] + "@example.com ";
            const unsigned tag = rng() % 10;
            std::snprintf(buf, sizeof buf, "2026-12-%02u %02u:%02u:%02u [%s] svc=api%u id=%u %s%s<%s>%u</%s> took=%ums\n",
                          unsigned(rng() % 28 + 1), unsigned(rng() % 24), unsigned(rng() % 60), unsigned(rng() % 60),
                          level, unsigned(rng() % 7), unsigned(rng() % 900000 + 100000), user.c_str(), mail.c_str(),
                          tag < 8 ? "b" : "i", unsigned(rng() % 1000), tag < 9 ? (tag < 8 ? "b" : "i") : "b",
                          unsigned(rng() % 5000));
            out += buf;
            for (int w = int(rng() % 6) + 2; w > 0; --w) {
                out += words[rng() % std::size(words)];
                out += ' ';
            }
            // Now and then a word said twice, or a run of four equal letters.
            if (rng() % 14 == 0)
                out += "the the ";
            if (rng() % 500 == 0)
                out += "zzzz ";
            out += '\n';
        }
        return out;
    }();
    return text;
}

const QString& Log()
{
    static const QString text = QString::fromStdString(LogUtf8());
    return text;
}

// The table of the earlier comparison (groups with frequent matches, back
// references with matches, and back references that match rarely or
// never), then common log searches.
const char* const Patterns[] = {
    "user=(\\w+)",
    "(\\w)\\1{3}",
    "\\b(\\w+) \\1\\b",
    "(\\w+)\\1z",
    "(\\d+)x\\1",
    "(\\w)\\1{5}",
    "(user)=\\1",
    "(\\w+)=\\1;",
    "(?i)(\\w+)@\\1",
    "user=(\\d+)",
    "\\d+",
    "(?i)ERROR|warn",
    "\\p{Lu}\\p{Ll}+",
    "(?<=\\[)WARN(?=\\])",
    "(?m)^2026-12-0[1-3]",
    "zzz+q",
    "(\\w+)@(\\w+)\\.com",
    "\\b(alpha|beta|gamma|delta)\\b",
    "<(\\w+)>\\d+</\\1>",
    "[^\\x00-\\x7F]+",
    "(?i)jürgen|ZOË",
    "\\b\\w{5}\\b",
    "(?<![a-z])id(?=\\s)",
    // Answered at the first position once the whole text is checked: the
    // run's fixed cost against the loop's.
    "\\Azzz",
};

// A plain search in this process that writes the replaced text: PCRE2 with
// the tool's options and limits, one call per match from the previous end,
// the replacement (literal text and \N) read once.
struct PlainResult {
    qint64 matches = 0;
    qsizetype replacedSize = 0;
    int rc = 0;
};

PlainResult PlainLoop(const QString& pattern, const QString& replacement, const QString& text)
{
    PlainResult result;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                           PCRE2_UTF, &error, &errorOffset, nullptr);
    if (!code) {
        result.rc = error;
        return result;
    }
    pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
    pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(code, nullptr);
    pcre2_match_context_16* context = pcre2_match_context_create_16(nullptr);
    pcre2_jit_stack_16* stack = pcre2_jit_stack_create_16(RegExpRun::JitStackMin, RegExpRun::JitStackMax, nullptr);
    pcre2_set_match_limit_16(context, RegExpRun::MatchLimit);
    pcre2_set_depth_limit_16(context, RegExpRun::DepthLimit);
    pcre2_set_heap_limit_16(context, RegExpRun::HeapLimitKiB);
    pcre2_jit_stack_assign_16(context, nullptr, stack);
    quint32 groups = 0;
    pcre2_pattern_info_16(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    struct Part {
        QString literal;
        int group = 0;
    };
    std::vector<Part> parts;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const int d = i + 1 < replacement.size() ? replacement[i + 1].digitValue() : -1;
        if (replacement[i] == u'\\' && d > 0 && d <= int(groups)) {
            parts.push_back({QString(), d});
            ++i;
            continue;
        }
        if (parts.empty() || parts.back().group != 0)
            parts.push_back({});
        parts.back().literal += replacement[i];
    }

    const auto subject = reinterpret_cast<PCRE2_SPTR16>(text.utf16());
    const char16_t* s16 = reinterpret_cast<const char16_t*>(text.utf16());
    const PCRE2_SIZE length = PCRE2_SIZE(text.size());
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data);
    QString out(text.size() + 64, Qt::Uninitialized);
    qsizetype used = 0;
    auto put = [&](const char16_t* from, qsizetype n) {
        if (used + n > out.size())
            out.resize(std::max(used + n, out.size() + out.size() / 2));
        memcpy(reinterpret_cast<char16_t*>(out.data()) + used, from, size_t(n) * 2);
        used += n;
    };
    PCRE2_SIZE start = 0, copied = 0;
    quint32 flags = 0, checked = 0;
    int rc;
    for (;;) {
        rc = pcre2_match_16(code, subject, length, start, flags | checked, data, context);
        checked = PCRE2_NO_UTF_CHECK;
        if (rc == PCRE2_ERROR_NOMATCH && flags != 0) {
            ++start;
            if (start < length && (s16[start] & 0xFC00) == 0xDC00)
                ++start;
            flags = 0;
            continue;
        }
        if (rc < 0)
            break;
        ++result.matches;
        put(s16 + copied, qsizetype(ov[0] - copied));
        for (const Part& p : parts) {
            if (p.group == 0)
                put(reinterpret_cast<const char16_t*>(p.literal.utf16()), p.literal.size());
            else if (ov[2 * p.group] != PCRE2_UNSET)
                put(s16 + ov[2 * p.group], qsizetype(ov[2 * p.group + 1] - ov[2 * p.group]));
        }
        copied = ov[1];
        if (ov[0] == ov[1]) {
            if (ov[1] == length)
                break;
            flags = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        } else {
            flags = 0;
        }
        start = ov[1];
    }
    put(s16 + copied, qsizetype(length - copied));
    out.truncate(used);
    result.replacedSize = out.size();
    result.rc = rc;
    pcre2_jit_stack_free_16(stack);
    pcre2_match_context_free_16(context);
    pcre2_match_data_free_16(data);
    pcre2_code_free_16(code);
    return result;
}

int Groups(const QString& pattern)
{
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                           PCRE2_UTF, &error, &errorOffset, nullptr);
    quint32 groups = 0;
    pcre2_pattern_info_16(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    pcre2_code_free_16(code);
    return int(groups);
}

// The comparison asked of the tester: a whole run (search process, list,
// highlights, replaced text) against the plain loop above on the same 50 MB
// log, both as wall time from the call to its result (the tool searches in a
// process of its own while the calling thread builds the result). first_ms
// is the tool's first run of the text, with no search process waiting (it
// starts one and copies the text to it); tool_ms and loop_ms the best of
// five alternating runs after it (the search process waits with the text);
// ratio = tool / loop, first_ratio = first / loop. Replacement: "<\1>", or
// "<>" for patterns without a group.
void ToolAgainstPlainLoop(benchmark::State& state)
{
    const char* p = Patterns[state.range(0)];
    const QString pattern = QString::fromUtf8(p);
    const QString replacement = Groups(pattern) > 0 ? QStringLiteral("<\\1>") : QStringLiteral("<>");
    const QString& text = Log();
    double plainMs = 1e300, toolMs = 1e300, firstMs = 0;
    PlainResult plain;
    RegExpRun::Result tool;
    for (auto _ : state) {
        RegExpRun::EndSearchProcesses();
        auto t0 = Clock::now();
        tool = RegExpRun::Run(pattern, replacement, text, {});
        firstMs = Ms(Clock::now() - t0).count();
        for (int rep = 0; rep < 5; ++rep) {
            t0 = Clock::now();
            plain = PlainLoop(pattern, replacement, text);
            plainMs = std::min(plainMs, Ms(Clock::now() - t0).count());
            t0 = Clock::now();
            tool = RegExpRun::Run(pattern, replacement, text, {});
            toolMs = std::min(toolMs, Ms(Clock::now() - t0).count());
        }
    }
    if (tool.isError || plain.rc != PCRE2_ERROR_NOMATCH || tool.replaced.size() != plain.replacedSize)
        state.SkipWithError("the tool and the loop differ");
    state.counters["loop_ms"] = plainMs;
    state.counters["tool_ms"] = toolMs;
    state.counters["first_ms"] = firstMs;
    state.counters["ratio"] = toolMs / plainMs;
    state.counters["first_ratio"] = firstMs / plainMs;
    state.counters["matches"] = double(plain.matches);
    state.SetLabel(std::string(p) + " -> " + replacement.toStdString());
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
    const char* replacement = "-";
    bool prose = true; // 1 MB of prose first
};

const Trap Traps[] = {
    // Each x backtracks 2^19 ways: one attempt is 1 M engine steps.
    {"nested repeat", "x(a+)+$", [] { return QStringLiteral("xaaaaaaaaaaaaaaaaaaa!\n").repeated(5000); }},
    // Few counted steps, each scanning the rest of a long line.
    {"alternation then scan", "(a|aa)*[^!\\n]*!",
     [] { return QString(30, QLatin1Char('a')) + QString(1000000, QLatin1Char('z')) + QStringLiteral("\n!"); }},
    // At every start a back reference compares up to the whole run of a's.
    {"back reference", "(a*)\\1b", [] { return QString(50000, QLatin1Char('a')) + QStringLiteral("cb"); }},
    // A look-ahead scans the rest of the text on every repeat.
    {"look-ahead", "(?:a(?=[^!]*x))*y", [] { return QString(50000, QLatin1Char('a')) + QStringLiteral("xy"); }},
    // Every start on a 1 MB line scans to its end.
    {"long line", "(\\w+:)?[^;\\n]*;", [] { return QString(1000000, QLatin1Char('k')) + QStringLiteral("\n;"); }},
    // One engine call that compares half a line of 3 M a's at each step.
    {"one long call", "(?m)^(a*)\\1b",
     [] { return QStringLiteral("\n") + QString(3000000, QLatin1Char('a')) + QStringLiteral("cb"); }},
    // The same compared without case.
    {"one long call, no case", "(?mi)^(a*)\\1b",
     [] { return QStringLiteral("\n") + QString(3000000, QLatin1Char('a')) + QStringLiteral("cb"); }},
    // Many matches streaming when the cancel comes.
    {"many matches", "(\\w)", [] { return QStringLiteral("ab cd\n").repeated(8000000); }},
    // Every character a match with a longer replacement: the replaced text
    // grows by hundreds of MB while the matches stream in.
    {"every character replaced", ".", [] { return QStringLiteral("ab").repeated(10000000); }, "xxxxxxxxx", false},
};

// A clock's reading in ns (a thread's processor time for a thread's clock).
qint64 CpuNs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

const QString& TrapText(int i)
{
    static QString texts[std::size(Traps)];
    if (texts[i].isEmpty())
        texts[i] = (Traps[i].prose ? Prose() : QString()) + Traps[i].slow();
    return texts[i];
}

// A cancel raised 30, 100, 200, 300 and 400 ms into a run (one per
// iteration): cancel_ms is how long after it the run returned (its search
// process ended and reaped), cpu_ms the processor time the calling thread
// used from the flag to the return, the most over the iterations;
// cancelled counts the runs that ended cancelled (the others had their
// answer before the flag, and count for neither figure).
void TrapCancel(benchmark::State& state)
{
    const Trap& trap = Traps[state.range(0)];
    const QString& text = TrapText(int(state.range(0)));
    static const int delays[] = {30, 100, 200, 300, 400};
    double latency = 0;
    double cpu = 0;
    int cancelled = 0;
    int iteration = 0;
    clockid_t callerClock;
    pthread_getcpuclockid(pthread_self(), &callerClock);
    for (auto _ : state) {
        const int delay = delays[iteration++ % std::size(delays)];
        std::atomic<bool> cancel{false};
        std::atomic<qint64> raisedNs{0};
        std::atomic<qint64> raisedCpuNs{0};
        std::thread raiser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            raisedCpuNs = CpuNs(callerClock);
            raisedNs = Clock::now().time_since_epoch().count();
            cancel = true;
        });
        const RegExpRun::Result r =
            RegExpRun::Run(QString::fromLatin1(trap.pattern), QString::fromLatin1(trap.replacement), text, {}, &cancel);
        const qint64 doneCpuNs = CpuNs(CLOCK_THREAD_CPUTIME_ID);
        const qint64 doneNs = Clock::now().time_since_epoch().count();
        raiser.join();
        if (r.cancelled) {
            ++cancelled;
            latency = std::max(latency, double(doneNs - raisedNs) / 1e6);
            cpu = std::max(cpu, double(doneCpuNs - raisedCpuNs) / 1e6);
        }
    }
    state.counters["cancel_ms"] = latency;
    state.counters["cpu_ms"] = cpu;
    state.counters["cancelled"] = cancelled;
    state.SetLabel(trap.name);
}

// A cancel with a new text segment each run (the waiting search processes
// are ended before each, outside the figures): `.` -> 9 units over `ab`
// repeated to 10 M and 100 M units, the flag raised 0 to 400 ms into the
// run. cpu_ms is the most processor time the calling thread used from the
// flag to its return; cancelled counts the runs that ended cancelled.
void CancelNewSegment(benchmark::State& state)
{
    static QString texts[2];
    const int which = state.range(0) == 10 ? 0 : 1;
    if (texts[which].isEmpty())
        texts[which] = QStringLiteral("ab").repeated(state.range(0) * 500000);
    const QString& text = texts[which];
    static const int delays[] = {0, 10, 25, 50, 100, 150, 200, 300, 400};
    double cpu = 0;
    double latency = 0;
    int cancelled = 0;
    int iteration = 0;
    clockid_t callerClock;
    pthread_getcpuclockid(pthread_self(), &callerClock);
    for (auto _ : state) {
        RegExpRun::EndSearchProcesses();
        const int delay = delays[iteration++ % std::size(delays)];
        std::atomic<bool> cancel{false};
        std::atomic<qint64> raisedNs{0};
        std::atomic<qint64> raisedCpuNs{0};
        std::thread raiser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            raisedCpuNs = CpuNs(callerClock);
            raisedNs = Clock::now().time_since_epoch().count();
            cancel = true;
        });
        const RegExpRun::Result r = RegExpRun::Run(QStringLiteral("."), QStringLiteral("xxxxxxxxx"), text, {}, &cancel);
        const qint64 doneCpuNs = CpuNs(CLOCK_THREAD_CPUTIME_ID);
        const qint64 doneNs = Clock::now().time_since_epoch().count();
        raiser.join();
        if (r.cancelled) {
            ++cancelled;
            cpu = std::max(cpu, double(doneCpuNs - raisedCpuNs) / 1e6);
            latency = std::max(latency, double(doneNs - raisedNs) / 1e6);
        }
    }
    RegExpRun::EndSearchProcesses();
    state.counters["cpu_ms"] = cpu;
    state.counters["cancel_ms"] = latency;
    state.counters["cancelled"] = cancelled;
}

// A cancel once the search has answered, while the calling thread turns
// the answer into the result: one match at the end (`b` over a...ab) or at
// the start (`^a` over ab...b) of 10 M and 100 M units, replacement `<>`,
// the search process kept with its text between runs or started anew for
// each (outside the figures). Runs without the flag first give where the
// answer came (answer_ms) and where the run ended (end_ms), from the run's
// start (the middle of three); then each iteration raises the flag at the
// next of 12 even steps over the shortest time from answer to end of the
// three, counted from the moment the answer came (the run's hook), so that
// every flag is past the answer. cpu_ms is the most processor time the calling thread used from
// the flag to its return, cancel_ms the most wall time, latest_flag_ms the
// latest flag from the run's start; cancelled counts the runs that ended
// cancelled, whole those that gave their result with the flag raised
// before they returned, late those that returned before their flag (not
// in the figures).
struct AnswerCase {
    const char* name;
    const char* pattern;
    bool matchAtEnd;
};

const AnswerCase AnswerCases[] = {
    {"one match at the end", "b", true},
    {"one match at the start", "^a", false},
};

const QString& AnswerText(int which, qsizetype units)
{
    static QString texts[2][2];
    QString& t = texts[which][units > 10000000 ? 1 : 0];
    if (t.isEmpty())
        t = AnswerCases[which].matchAtEnd ? QString(units - 1, QLatin1Char('a')) + QLatin1Char('b')
                                          : QLatin1Char('a') + QString(units - 1, QLatin1Char('b'));
    return t;
}

void CancelAfterTheAnswer(benchmark::State& state)
{
    const qsizetype units = qsizetype(state.range(0)) * 1000000;
    const AnswerCase& c = AnswerCases[state.range(1)];
    const bool fresh = state.range(2) == 1;
    const QString& text = AnswerText(int(state.range(1)), units);
    const QString pattern = QString::fromLatin1(c.pattern);
    const QString replacement = QStringLiteral("<>");
    constexpr int Steps = 12;
    clockid_t callerClock;
    pthread_getcpuclockid(pthread_self(), &callerClock);
    auto nowNs = [] { return qint64(Clock::now().time_since_epoch().count()); };

    // Runs without a flag: where the answer came and where the run ended,
    // the middle of three.
    if (fresh)
        RegExpRun::EndSearchProcesses();
    else
        RegExpRun::Run(pattern, replacement, text, {});
    qint64 startNs = 0;
    std::vector<qint64> answers, ends;
    for (int k = 0; k < 3; ++k) {
        if (fresh)
            RegExpRun::EndSearchProcesses();
        qint64 answerNs = -1;
        RegExpRun::Options timed;
        timed.answered = [&](RegExpRun::Options::Answer) {
            if (answerNs < 0)
                answerNs = nowNs() - startNs;
        };
        startNs = nowNs();
        const RegExpRun::Result whole = RegExpRun::Run(pattern, replacement, text, timed);
        ends.push_back(nowNs() - startNs);
        answers.push_back(answerNs);
        if (whole.isError || whole.count != 1 || whole.replaced.size() != text.size() + 1 || answerNs < 0) {
            state.SkipWithError("a run without a flag did not give its one match");
            return;
        }
    }
    // The flags are spread over the shortest time from answer to end seen:
    // a slow run among the three would put most flags past the others' end.
    qint64 buildNs = ends[0] - answers[0];
    for (size_t k = 1; k < ends.size(); ++k)
        buildNs = std::min(buildNs, ends[k] - answers[k]);
    std::sort(answers.begin(), answers.end());
    std::sort(ends.begin(), ends.end());
    const qint64 answerNs = answers[1];
    const qint64 endNs = ends[1];

    double cpu = 0;
    double latency = 0;
    double latestFlag = 0;
    int cancelled = 0;
    int kept = 0;
    int late = 0;
    int iteration = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            RegExpRun::EndSearchProcesses();
            state.ResumeTiming();
        }
        const qint64 delayNs = buildNs * (iteration++ % Steps) / Steps;
        std::atomic<bool> cancel{false};
        std::atomic<bool> answered{false};
        std::atomic<qint64> raisedNs{0};
        std::atomic<qint64> raisedCpuNs{0};
        RegExpRun::Options o;
        o.answered = [&](RegExpRun::Options::Answer) { answered = true; };
        startNs = nowNs();
        std::thread raiser([&] {
            while (!answered)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_for(std::chrono::nanoseconds(delayNs));
            raisedCpuNs = CpuNs(callerClock);
            raisedNs = nowNs();
            cancel = true;
        });
        RegExpRun::Result r = RegExpRun::Run(pattern, replacement, text, o, &cancel);
        const qint64 doneCpuNs = CpuNs(CLOCK_THREAD_CPUTIME_ID);
        const qint64 doneNs = nowNs();
        // A run that returned before its flag: raised now, not counted.
        answered = true;
        raiser.join();
        if (raisedNs > doneNs) {
            ++late;
            continue;
        }
        latestFlag = std::max(latestFlag, double(raisedNs - startNs) / 1e6);
        if (r.cancelled)
            ++cancelled;
        else
            ++kept;
        cpu = std::max(cpu, double(doneCpuNs - raisedCpuNs) / 1e6);
        latency = std::max(latency, double(doneNs - raisedNs) / 1e6);
    }
    if (fresh)
        RegExpRun::EndSearchProcesses();
    state.counters["answer_ms"] = double(answerNs) / 1e6;
    state.counters["end_ms"] = double(endNs) / 1e6;
    state.counters["latest_flag_ms"] = latestFlag;
    state.counters["cpu_ms"] = cpu;
    state.counters["cancel_ms"] = latency;
    state.counters["cancelled"] = cancelled;
    state.counters["whole"] = kept;
    state.counters["late"] = late;
    state.SetLabel(std::string(c.name) + (fresh ? ", fresh segment" : ", kept segment"));
}

// 8 MB of prose in lines of about 2,000 characters, with patterns whose
// attempts backtrack along a line, look around, or refer back.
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
    "\\b(\\w+) \\1\\b", "(?m)^(?!The)\\w+", "(.)\\1", "(?i)\\b(\\w+) \\1\\b", "\"(.*)\"\\1",
};

void TesterLongLines(benchmark::State& state)
{
    const QString& text = LongLines();
    for (auto _ : state) {
        const QString pattern = QString::fromLatin1(LinePatterns[state.range(0)]);
        const RegExpRun::Result r = RegExpRun::Run(pattern, QString(), text, {});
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

// The tester on SizedText(kind, MB): peak_mib is how far this process's
// resident set rose above its level before a run (the most over the
// iterations; the replaced text alone is about the text's size), peak_x
// that against the text's UTF-16 size; the search process is apart.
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
    bool failed = false;
    double slowestMs = 0;
    for (auto _ : state) {
        // Free heap handed back first, so that what a run takes shows as
        // new pages.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long long before = StatusKb("VmRSS:");
        const auto t0 = Clock::now();
        {
            const RegExpRun::Result r = RegExpRun::Run(pattern, replacement, text, {});
            slowestMs = std::max(slowestMs, Ms(Clock::now() - t0).count());
            listed = r.count;
            failed = failed || r.isError;
            benchmark::DoNotOptimize(r.replaced.size());
            peakKb = std::max(peakKb, StatusKb("VmHWM:") - before);
        }
    }
    state.counters["slowest_ms"] = slowestMs;
    state.counters["listed"] = listed;
    state.counters["failed"] = failed;
    state.counters["peak_mib"] = double(peakKb) / 1024.0;
    state.counters["peak_x"] = double(peakKb) * 1024.0 / (2.0 * double(text.size()));
    state.SetLabel(std::string(SizedKinds[kind]) + " " + std::to_string(mb) + " MB: " + c.pattern
                   + (*c.replacement ? std::string(" -> ") + c.replacement : std::string()));
}

// What a run costs beyond the search: a short text (a request to the
// waiting search process and its answer), and the 50 MB log with a pattern
// that the engine answers at its first position after checking the whole
// text, beside a bare fork, exit and wait of this process. The first run of
// each starts the search process and hands it the text; worst_ms includes it.
void RunFixedCost(benchmark::State& state)
{
    const bool large = state.range(0) == 1;
    const QString& text = large ? Log() : RegExpRun::SampleText();
    const QString pattern = QStringLiteral("\\Azzz");
    double worst = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const RegExpRun::Result r = RegExpRun::Run(pattern, QStringLiteral("-"), text, {});
        worst = std::max(worst, Ms(Clock::now() - t0).count());
        if (r.isError || r.count != 0)
            state.SkipWithError("unexpected result");
    }
    state.counters["worst_ms"] = worst;
    state.SetLabel(large ? "50 MB log" : "sample text");
}

void BareFork(benchmark::State& state)
{
    if (state.range(0) == 1)
        benchmark::DoNotOptimize(Log().size());
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(0);
        waitpid(pid, nullptr, 0);
    }
    state.SetLabel(state.range(0) == 1 ? "holding the 50 MB log" : "before the log");
}

// The engine's frames as PCRE2 asks for them: 1,750 empty groups in a group
// repeated no times, then a repeat over a run of a's whose interpreter
// frames carry them all, up to the heap limit (from 4,770 a). peak_mib is
// how far this process's resident set rose during the run: the plain
// loop's frames are in it, the tool's are in its search process, whose
// memory is its own (here only the text it shares and the results).
void FramesAsThePlainLoop(benchmark::State& state)
{
    const int as = int(state.range(0));
    const bool tool = state.range(1) == 1;
    const QString pattern = QStringLiteral("(?:") + QStringLiteral("()").repeated(1750) + QStringLiteral("){0}(?:|(?:a|b)*c)");
    const QString text = QString(as, QLatin1Char('a')) + QStringLiteral("c");
    long long peakKb = 0;
    double ms = 0;
    int rc = 0;
    for (auto _ : state) {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long long before = StatusKb("VmRSS:");
        const auto t0 = Clock::now();
        if (tool) {
            const RegExpRun::Result r = RegExpRun::Run(pattern, QStringLiteral("<>"), text, {});
            state.SetLabel(r.status.toStdString());
        } else {
            rc = PlainLoop(pattern, QStringLiteral("<>"), text).rc;
            state.SetLabel(rc >= 0 || rc == PCRE2_ERROR_NOMATCH ? "whole text searched" : "engine error " + std::to_string(rc));
        }
        ms = Ms(Clock::now() - t0).count();
        peakKb = std::max(peakKb, StatusKb("VmHWM:") - before);
    }
    state.counters["ms"] = ms;
    state.counters["peak_mib"] = double(peakKb) / 1024.0;
    state.counters["left_mib"] = double(StatusKb("VmRSS:")) / 1024.0;
}

BENCHMARK(FramesAsThePlainLoop)
    ->ArgsProduct({{2700, 4769, 4770}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BareFork)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(RunFixedCost)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BareFork)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ToolAgainstPlainLoop)
    ->DenseRange(0, int(std::size(Patterns)) - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(TrapCancel)
    ->DenseRange(0, int(std::size(Traps)) - 1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(CancelNewSegment)->Arg(10)->Arg(100)->Iterations(27)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CancelAfterTheAnswer)
    ->ArgsProduct({{10, 100}, {0, 1}, {0, 1}})
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
