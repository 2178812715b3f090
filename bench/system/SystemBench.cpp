// The clipboard inspector's per-format work on a 50 MB clipboard text.
#include "tools/system/ClipboardLogic.h"
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Mixed records: ASCII, accents, CJK, emoji, tabs, CRLF and LF, long lines.
const QString& FiftyMegabytes()
{
    // Built on the first call and shared by all the benchmarks, so it stays in memory and is part
    // of each peak reported.
    static const QString text = [] {
        const QString pieces[] = {
            QStringLiteral("id\tname\tcity\r\n"),
            QStringLiteral("1\tZoë Ångström\tMünchen\n"),
            QStringLiteral("2\t李小龙\t香港 \U0001F600\n"),
            QString(900, QLatin1Char('x')) + QStringLiteral("\r\n"),
            QStringLiteral("{\"k\": [1, 2, 3], \"v\": \"\u00e9t\u00e9\"}\n"),
        };
        // Sizes are worked out once per piece, so the loop can track the UTF-8 total without
        // encoding the growing text again.
        qint64 sizes[5];
        for (int i = 0; i < 5; ++i)
            sizes[i] = pieces[i].toUtf8().size();
        QString t;
        qint64 bytes = 0;
        // Takes the pieces in turn until the total reaches 52,428,800 bytes. Only whole pieces are
        // added, so the text ends at a line end.
        for (int i = 0; bytes < 50LL * 1024 * 1024; ++i) {
            t += pieces[i % 5];
            bytes += sizes[i % 5];
        }
        return t;
    }();
    return text;
}

void ReportMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakRSS_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_TextFacts(benchmark::State& state)
{
    const QString& text = FiftyMegabytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipboardLogic::TextFacts(text));
    // Counts UTF-8 bytes, not UTF-16 units; the conversion runs after the loop and is not timed.
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    ReportMemory(state);
}

void BM_Signature(benchmark::State& state)
{
    ClipboardLogic::Snapshot s;
    s.hasText = true;
    // QString shares its data, so this assignment does not copy the 50 MB.
    s.text = FiftyMegabytes();
    // The raw format has a name but no bytes, so the text makes up nearly all of the input.
    s.raw << ClipboardLogic::RawFormat{QStringLiteral("text/html"), {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipboardLogic::Signature(s));
    ReportMemory(state);
}

void BM_HexDump(benchmark::State& state)
{
    // Encoded before the loop, so only the dump is timed, though the byte copy does count in the
    // peak.
    const QByteArray bytes = FiftyMegabytes().toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipboardLogic::HexDump(bytes));
    ReportMemory(state);
}

void BM_DecodeText(benchmark::State& state)
{
    const QByteArray bytes = FiftyMegabytes().toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipboardLogic::DecodeText(QStringLiteral("text/html"), bytes));
    ReportMemory(state);
}

void BM_Rows(benchmark::State& state)
{
    ClipboardLogic::Snapshot s;
    s.hasText = true;
    s.text = FiftyMegabytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipboardLogic::Rows(s));
    ReportMemory(state);
}

} // namespace

// Benchmarks run in the order registered here, and the peak covers the whole process, so each row
// includes the rows before it. Filter to one benchmark to read its own peak.
BENCHMARK(BM_Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFacts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Signature)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HexDump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeText)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
