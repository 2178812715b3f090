// cURL reading and writing and the response display on 50 MB of realistic
// request and response bodies (JSON records with Unicode, long lines).
#include "tools/network/RestResponse.h"
#include "tools/network/RestSpec.h"
#include <QString>
#include <benchmark/benchmark.h>
#include <random>
#include <sys/resource.h>

namespace {
constexpr qsizetype kBytes = 50 * 1024 * 1024;

// JSON records: names with accents, CJK and emoji, quotes, long text lines.
QByteArray JsonRecords(qsizetype bytes)
{
    std::mt19937 rng(7);
    const char* names[] = {"Zoë O'Brien", "张伟", "Ana \\\"Ani\\\" Souza", "Jürgen", "😀 bot", "plain"};
    QByteArray out = "[";
    while (out.size() < bytes) {
        if (out.size() > 1)
            out += ',';
        out += "{\"id\":" + QByteArray::number(uint(rng())) + ",\"name\":\"" + names[rng() % 6]
            + "\",\"score\":" + QByteArray::number(double(rng() % 100000) / 7.0) + ",\"tags\":[\"a\",\"b c\"],"
            + "\"note\":\"" + QByteArray(int(rng() % 400), 'x') + "\",\"ok\":true,\"none\":null}";
    }
    out += "]";
    return out;
}

void ReportMemory(benchmark::State& state, qsizetype bytes)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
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
    while (lines.size() < kBytes / 2)
        lines += QStringLiteral("key%1=value with spaces & ünïcödé 😀 %2\n").arg(rng() % 1000).arg(rng());
    request.Body = lines;
    for (auto _ : state)
        benchmark::DoNotOptimize(request.EffectiveBody());
    ReportMemory(state, lines.size() * 2);
}
} // namespace

BENCHMARK(BM_ToCurl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCurl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBodyText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBodyPrettyJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormBody)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
