// The date calculator's engine on what a keystroke runs: the longest spans of
// every mode, and 50 MB pasted into its date and amount fields.
#include "tools/time/DateCalculatorLogic.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using namespace DateCalculatorLogic;

// Times one call of Calculate per pass, for date spans, business days, a long date form and fields
// filled with huge pasted text. Each benchmark fills an Inputs, leaving unset fields at their
// defaults, and hands it to Run, which holds the timed loop and reports peak memory.
constexpr int kBig = 50 * 1024 * 1024;
// A fixed day stands in for the current date, so results do not depend on when the benchmark runs.
const QDate kToday(2026, 10, 19);

void ReportMemory(benchmark::State& state)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
}

QString Repeat(const QString& chunk)
{
    QString s;
    s.reserve(kBig);
    while (s.size() + chunk.size() <= kBig)
        s += chunk;
    return s;
}

// Callers set the bytes processed after this returns, because the iteration count is complete only
// once the loop has ended.
void Run(benchmark::State& state, const Inputs& in)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Calculate(in, kToday));
    ReportMemory(state);
}

void BM_Difference_WholeRange(benchmark::State& state)
{
    Inputs in;
    in.first = QStringLiteral("0001-01-01");
    in.second = QStringLiteral("9999-12-31");
    // Counting the end day makes the span 3,652,059 days instead of 3,652,058.
    in.includeEnd = true;
    Run(state, in);
}
BENCHMARK(BM_Difference_WholeRange)->Unit(benchmark::kMicrosecond);

void BM_BusinessDays_Limit(benchmark::State& state)
{
    Inputs in;
    in.mode = AddSubtract;
    in.first = QStringLiteral("2026-10-19");
    // At five business days a week this is 20,000 weeks, about 383 years back.
    in.amount = QStringLiteral("-100000");
    in.unit = BusinessDays;
    Run(state, in);
}
BENCHMARK(BM_BusinessDays_Limit)->Unit(benchmark::kMicrosecond);

void BM_About_LocaleForm(benchmark::State& state)
{
    Inputs in;
    in.mode = About;
    in.first = QStringLiteral("Monday, October 19, 2026");
    Run(state, in);
}
BENCHMARK(BM_About_LocaleForm)->Unit(benchmark::kMicrosecond);

void BM_PastedDates_50MB(benchmark::State& state)
{
    Inputs in;
    in.first = Repeat(QStringLiteral("2026-10-15 Zürich ✓ / "));
    // QString shares its data on assignment, so both fields use one buffer and the text is in
    // memory once.
    in.second = in.first;
    Run(state, in);
    state.SetBytesProcessed(state.iterations() * qint64(in.first.size()) * 2);
}
BENCHMARK(BM_PastedDates_50MB)->Unit(benchmark::kMillisecond);

// The worst case of the white-space trim: a date inside 50 MB of blanks.
void BM_PaddedDate_50MB(benchmark::State& state)
{
    const QString pad(kBig / 2, QLatin1Char(' '));
    Inputs in;
    in.first = pad + QStringLiteral("2026-10-19") + pad;
    // The first date has blanks on both sides; this one has them only in front, after a line end
    // and a tab.
    in.second = QStringLiteral("\n\t") + pad + QStringLiteral("2026-12-25");
    Run(state, in);
    state.SetBytesProcessed(state.iterations() * qint64(in.first.size() + in.second.size()) * 2);
}
BENCHMARK(BM_PaddedDate_50MB)->Unit(benchmark::kMillisecond);

void BM_PastedAmount_50MB(benchmark::State& state)
{
    Inputs in;
    in.mode = AddSubtract;
    in.first = QStringLiteral("2026-10-19");
    // More than 52 million digits, far beyond what any built-in integer type holds.
    in.amount = QString(kBig, QLatin1Char('7'));
    Run(state, in);
    state.SetBytesProcessed(state.iterations() * qint64(in.amount.size()) * 2);
}
BENCHMARK(BM_PastedAmount_50MB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
