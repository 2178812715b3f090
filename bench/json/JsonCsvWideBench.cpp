// CSV to JSON and JSON to CSV on very wide tables: a header of many short
// names, and a JSON row of many nested values. Counters: peak_MB = how far
// the resident set rose above its level before the conversion (the peak is
// reset through /proc/self/clear_refs; 0 where that is not possible), and
// out_MB = the size of the text written.
#include "../common/ProcStatus.h"
#include "tools/json/JsonCsv.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// Resets the peak resident size; returns the resident size now, or -1.
qint64 ResetPeak()
{
    malloc_trim(0);
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return -1;
    const bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok ? StatusKb("VmRSS:") : -1;
}

double PeakMB(qint64 beforeKb)
{
    return beforeKb < 0 ? 0.0 : double(StatusKb("VmHWM:") - beforeKb) / 1024.0;
}

// Two lines: names "x" (repeated, so suffixed), blanks and "n<k>"; then a 1
// under each.
QByteArray WideCsv(qint64 columns)
{
    QByteArray csv;
    for (qint64 k = 0; k < columns; ++k) {
        if (k)
            csv += ',';
        csv += k % 3 == 0 ? QByteArray("x") : k % 3 == 1 ? QByteArray() : "n" + QByteArray::number(k);
    }
    csv += '\n';
    for (qint64 k = 0; k < columns; ++k)
        csv += k ? ",1" : "1";
    return csv;
}

QByteArray WideJson(qint64 keys)
{
    QByteArray json = "[{";
    for (qint64 k = 0; k < keys; ++k) {
        if (k)
            json += ',';
        json += "\"k" + QByteArray::number(k) + (k % 2 ? "\":[" + QByteArray::number(k) + "]" : "\":{\"a\":\"b\\n\"}");
    }
    json += "}]";
    return json;
}

void BM_CsvToJson_WideHeader(benchmark::State& state)
{
    const QByteArray csv = WideCsv(state.range(0));
    double peak = 0, out = 0;
    for (auto _ : state) {
        const qint64 before = ResetPeak();
        const QByteArray json = JsonCsv::ToJSONUtf8(csv, ",", true, true, "");
        peak = std::max(peak, PeakMB(before));
        out = double(json.size()) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(json.constData());
    }
    state.counters["peak_MB"] = peak;
    state.counters["out_MB"] = out;
    state.SetBytesProcessed(state.iterations() * csv.size());
}

void BM_JsonToCsv_WideRow(benchmark::State& state)
{
    const QByteArray json = WideJson(state.range(0));
    double peak = 0, out = 0;
    for (auto _ : state) {
        const qint64 before = ResetPeak();
        const QByteArray csv = JsonCsv::ToCSVUtf8(json, ",", false);
        peak = std::max(peak, PeakMB(before));
        out = double(csv.size()) / (1024.0 * 1024.0);
        benchmark::DoNotOptimize(csv.constData());
    }
    state.counters["peak_MB"] = peak;
    state.counters["out_MB"] = out;
    state.SetBytesProcessed(state.iterations() * json.size());
}

} // namespace

BENCHMARK(BM_CsvToJson_WideHeader)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JsonToCsv_WideRow)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
