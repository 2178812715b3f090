// Hash Generator and JWT Debugger engines on 50 MB of mixed text.
#include "tools/security/HashLogic.h"
#include "tools/security/JwtLogic.h"
#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <random>
#include <sys/resource.h>

namespace {
constexpr qsizetype kBytes = 50 * 1024 * 1024;

// Log-like lines mixing ASCII, accents, CJK, emoji and a few long lines.
const QByteArray& MixedText()
{
    static const QByteArray text = [] {
        const char* const pieces[] = {
            "2026-12-13T22:10:05Z INFO request id=8f3a user=ada path=/api/v1/items?page=2 status=200 ",
            "Grüße aus Köln, ça va très bien. ", "東京の天気は晴れです。", "🚀🔥 deploy finished ",
            "{\"id\": 42, \"name\": \"Zoë\", \"tags\": [\"a\", \"b\"], \"score\": 3.14} ",
        };
        std::mt19937 rng(7);
        QByteArray out;
        out.reserve(kBytes + 4096);
        while (out.size() < kBytes) {
            const int n = rng() % 20 == 0 ? 200 : 1 + rng() % 4; // now and then a very long line
            for (int i = 0; i < n; ++i)
                out += pieces[rng() % 5];
            out += '\n';
        }
        out.truncate(kBytes);
        return out;
    }();
    return text;
}

void ReportMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_SixDigests(benchmark::State& state)
{
    const QByteArray& data = MixedText();
    const QByteArray key = state.range(0) ? QByteArray("Jefe") : QByteArray();
    for (auto _ : state)
        benchmark::DoNotOptimize(HashLogic::DigestAll(data, key, false));
    state.SetBytesProcessed(state.iterations() * data.size());
    ReportMemory(state);
}
BENCHMARK(BM_SixDigests)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OneDigest(benchmark::State& state)
{
    const QByteArray& data = MixedText();
    const auto algorithm = static_cast<HashLogic::Algorithm>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(HashLogic::DigestOf(data, algorithm, {}, false));
    state.SetBytesProcessed(state.iterations() * data.size());
    state.SetLabel(HashLogic::AlgorithmLabel(algorithm).toStdString());
}
BENCHMARK(BM_OneDigest)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A token whose payload is a 50 MB JSON object of mixed strings.
void BM_JwtDecode(benchmark::State& state)
{
    QByteArray payload = "{\"sub\":\"1234567890\",\"iat\":1700000000,\"exp\":1900000000,\"log\":[";
    const QByteArray& text = MixedText();
    for (qsizetype at = 0; at + 100 < text.size() && payload.size() < kBytes; at += 100) {
        QByteArray piece = text.mid(at, 100);
        piece.replace('\\', ' ').replace('"', '\'').replace('\n', ' ');
        payload += '"' + piece + "\",";
    }
    payload.chop(1);
    payload += "]}";
    const QByteArray header = R"({"alg":"HS256","typ":"JWT"})";
    const auto b64 = [](const QByteArray& b) {
        return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QString token = QString::fromLatin1(b64(header) + '.' + b64(payload) + ".sig");
    for (auto _ : state) {
        const JwtLogic::Result r = JwtLogic::Decode(token, QStringLiteral("secret"), 1700000000);
        benchmark::DoNotOptimize(r.payload.size());
    }
    state.SetBytesProcessed(state.iterations() * token.size());
    ReportMemory(state);
}
BENCHMARK(BM_JwtDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

BENCHMARK_MAIN();
