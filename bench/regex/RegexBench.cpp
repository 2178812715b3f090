// A RegExp Tester run over a 50 MB generated log (listing, replacement of
// every match, highlight ranges) against raw PCRE2 JIT that only counts the
// same matches on the same UTF-16 text.
#include "tools/text/RegExpRun.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <sys/resource.h>

#include <memory>
#include <random>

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

BENCHMARK(Tester)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawPcre2Jit)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RawPcre2Substitute)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
