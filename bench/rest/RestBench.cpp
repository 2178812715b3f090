// cURL reading and writing and the response display on 50 MB of realistic
// request and response bodies (JSON records with Unicode, long lines).
#include "tools/network/RestResponse.h"
#include "tools/network/RestSpec.h"
#include <QString>
#include <benchmark/benchmark.h>
#include <random>
#include <sys/resource.h>

namespace {
// Times turning requests into cURL commands and back, preparing response bodies for display, and
// encoding form bodies. Each benchmark builds its input before the timed loop, so generating the
// text is not measured. After the loop the benchmarks on large bodies report a data rate and the
// peak memory, while the one with many options reports counts instead. No state is shared between
// them except the process itself, whose memory peak carries over from one to the next.
constexpr qsizetype kBytes = 50 * 1024 * 1024;

// JSON records: names with accents, CJK and emoji, quotes, long text lines.
QByteArray JsonRecords(qsizetype bytes)
{
    // The fixed seed gives the same records on each call, so runs of one build measure the same
    // input.
    std::mt19937 rng(7);
    const char* names[] = {"Zoë O'Brien", "张伟", "Ana \\\"Ani\\\" Souza", "Jürgen", "😀 bot", "plain"};
    QByteArray out = "[";
    while (out.size() < bytes) {
        // Only the opening bracket is there before the first record, so size 1 means no comma yet.
        if (out.size() > 1)
            out += ',';
        out += "{\"id\":" + QByteArray::number(uint(rng())) + ",\"name\":\"" + names[rng() % 6]
            + "\",\"score\":" + QByteArray::number(double(rng() % 100000) / 7.0) + ",\"tags\":[\"a\",\"b c\"],"
            + "\"note\":\"" + QByteArray(int(rng() % 400), 'x') + "\",\"ok\":true,\"none\":null}";
    }
    out += "]";
    return out;
}

// Call this after the timed loop, when the iteration count is final; bytes is the amount handled
// by one iteration.
void ReportMemory(benchmark::State& state, qsizetype bytes)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux and never falls, so a benchmark run after a hungrier one
    // shows at least that one's peak.
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

RestSpec BigPost()
{
    RestSpec request;
    request.Method = QStringLiteral("POST");
    request.Url = QStringLiteral("https://api.example.com/items?q=ünï");
    request.Headers = QStringLiteral("Accept: application/json\nX-Trace: abc");
    request.Body = QString::fromUtf8(JsonRecords(kBytes));
    return request;
}

void BM_ToCurl(benchmark::State& state)
{
    const RestSpec request = BigPost();
    for (auto _ : state)
        benchmark::DoNotOptimize(request.ToCurl());
    ReportMemory(state, request.Body.size());
}

void BM_ParseCurl(benchmark::State& state)
{
    const QString curl = BigPost().ToCurl();
    for (auto _ : state)
        benchmark::DoNotOptimize(RestSupport::ParseCurl(curl));
    ReportMemory(state, curl.size());
}

void BM_ShowBodyText(benchmark::State& state)
{
    const QByteArray body = JsonRecords(kBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(RestResponse::ShowBody(body));
    ReportMemory(state, body.size());
}

void BM_ShowBodyPrettyJson(benchmark::State& state)
{
    // The generator stops after the record that reaches the target, overshooting by up to about
    // 500 bytes; the 1000 spare keep the body below the limit.
    const QByteArray body = JsonRecords(RestResponse::MaxPrettyBytes - 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(RestResponse::ShowBody(body));
    ReportMemory(state, body.size());
}

void BM_FormBody(benchmark::State& state)
{
    RestSpec request;
    request.BodyType = 1;
    QString lines;
    std::mt19937 rng(3);
    // QString counts two-byte units, so half of kBytes is 50 MB in memory, and the size is doubled
    // again for the rate.
    while (lines.size() < kBytes / 2)
        lines += QStringLiteral("key%1=value with spaces & ünïcödé 😀 %2\n").arg(rng() % 1000).arg(rng());
    request.Body = lines;
    for (auto _ : state)
        benchmark::DoNotOptimize(request.EffectiveBody());
    ReportMemory(state, lines.size() * 2);
}
} // namespace

// A pasted command of about 1 MB made of one option repeated: 140,000
// cookies (-b), 100,000 distinct removed headers (-H 'X-i:'), or 50,000
// headers and data pieces mixed. Imports the command, then asks what the
// view and the sender ask of the request (its headers, note and line).
void BM_ImportManyOptions(benchmark::State& state)
{
    QString command = QStringLiteral("curl http://127.0.0.1:9/x");
    qsizetype i = 0;
    // The start has 25 characters and " -b a=1" adds 7, so case 0 stops after 149,793 options.
    while (command.size() < 1024 * 1024) {
        switch (state.range(0)) {
        case 0: command += QStringLiteral(" -b a=1"); break;
        case 1: command += QStringLiteral(" -H 'X-%1:'").arg(i); break;
        default:
            // Even i adds data and odd i a header: " -d k0=v", then " -H 'X-1: v'".
            command += i % 2 ? QStringLiteral(" -H 'X-%1: v'").arg(i) : QStringLiteral(" -d k%1=v").arg(i);
            break;
        }
        ++i;
    }
    qsizetype lines = 0;
    for (auto _ : state) {
        // Fresh notes for each import, filled by the parse before the difference text is made from
        // them.
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(command, &notes);
        lines = spec->EffectiveHeaderLines().size() + spec->HeaderWords().size();
        benchmark::DoNotOptimize(spec->ControlCharacterProblem());
        benchmark::DoNotOptimize(spec->ToCurl());
        benchmark::DoNotOptimize(RestSupport::CurlImportDifferenceText(notes));
    }
    state.counters["options"] = double(i);
    state.counters["bytes"] = double(command.size());
    state.counters["lines"] = double(lines);
}

BENCHMARK(BM_ToCurl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportManyOptions)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCurl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBodyText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBodyPrettyJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormBody)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
