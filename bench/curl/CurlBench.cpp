// cURL to Code on a 50 MB command: reading it and writing the snippet in each
// language, and the worst case for escapes (a body of control characters),
// which the output limit stops.
#include "tools/network/CurlCodeGen.h"
#include "tools/network/CurlToCodeLogic.h"
#include "tools/network/RestSpec.h"
#include <QString>
#include <benchmark/benchmark.h>
#include <random>
#include <sys/resource.h>

namespace {

// A JSON array of records with quotes, backslashes, line ends, accents, CJK,
// emoji, "$" and long lines, as a single-quoted --data-raw argument.
const QString& Command()
{
    static const QString command = [] {
        std::mt19937 rng(7);
        static const char16_t* const words[] = {u"caf\u00e9", u"\u65e5\u672c\u8a9e", u"na\u00efve", u"stra\u00dfe",
                                                u"\U0001F600", u"$HOME", u"C:\\\\path\\\\to", u"\\\"quoted\\\"",
                                                u"line\\nbreak", u"plain", u"tab\\tstop", u"${var}"};
        QString body = QStringLiteral("[");
        qsizetype target = 50LL * 1024 * 1024;
        qsizetype bytes = 0;
        while (bytes < target) {
            QString record = QStringLiteral("{\"id\": %1, \"name\": \"").arg(rng());
            const int n = 3 + int(rng() % 40);
            for (int i = 0; i < n; ++i) {
                record += QString::fromUtf16(words[rng() % std::size(words)]);
                record += QLatin1Char(' ');
            }
            record += QStringLiteral("\", \"ok\": true},\n");
            bytes += record.toUtf8().size();
            body += record;
        }
        body += QStringLiteral("{}]");
        return QStringLiteral("curl -X POST 'https://api.example.com/v1/import' \\\n"
                              "  -H 'Content-Type: application/json' -H 'X-Batch: 7' -u 'user:pass' -L \\\n"
                              "  --data-raw '")
            + body + QStringLiteral("'");
    }();
    return command;
}

void ReportMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_Convert50MB(benchmark::State& state)
{
    const QString& command = Command();
    const int language = int(state.range(0));
    qsizetype size = 0;
    for (auto _ : state) {
        const CurlToCodeLogic::Result r = CurlToCodeLogic::Convert(command, language);
        if (r.isError)
            state.SkipWithError(r.status.toStdString().c_str());
        size = r.output.size();
        benchmark::DoNotOptimize(size);
    }
    state.SetLabel(CurlCodeGen::LanguageNames()[language].toStdString());
    state.counters["input_MB"] = double(command.size()) / 1048576.0;
    state.counters["output_MB"] = double(size) / 1048576.0;
    ReportMemory(state);
}
BENCHMARK(BM_Convert50MB)->DenseRange(0, CurlCodeGen::LanguageCount - 1)->Unit(benchmark::kMillisecond)->Iterations(2);

// Reading the command alone, for comparison.
void BM_Parse50MB(benchmark::State& state)
{
    const QString& command = Command();
    for (auto _ : state)
        benchmark::DoNotOptimize(RestSupport::ParseCurl(command));
    ReportMemory(state);
}
BENCHMARK(BM_Parse50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

// 50 MB of control characters: the escapes would grow it up to 14 times; the
// limit stops the snippet at 100 MB.
void BM_WorstCaseBounded(benchmark::State& state)
{
    RestSpec request;
    request.Method = QStringLiteral("POST");
    request.Url = QStringLiteral("https://example.com");
    request.BodyType = 2;
    request.Body = QString(50LL * 1024 * 1024, QChar(0x01));
    const int language = int(state.range(0));
    bool complete = true;
    for (auto _ : state) {
        const CurlCodeGen::Output out = CurlCodeGen::Generate(request, language);
        complete = out.complete;
        benchmark::DoNotOptimize(out.code.size());
    }
    state.SetLabel(CurlCodeGen::LanguageNames()[language].toStdString() + (complete ? " complete" : " stopped"));
    ReportMemory(state);
}
BENCHMARK(BM_WorstCaseBounded)->Arg(CurlCodeGen::Go)->Arg(CurlCodeGen::Xojo)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace


namespace {
// Writing the snippet alone, from the request already read.
void BM_Generate50MB(benchmark::State& state)
{
    static const RestSpec request = *RestSupport::ParseCurl(Command());
    const int language = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CurlCodeGen::Generate(request, language).code.size());
    state.SetLabel(CurlCodeGen::LanguageNames()[language].toStdString());
    ReportMemory(state);
}
BENCHMARK(BM_Generate50MB)->DenseRange(0, CurlCodeGen::LanguageCount - 1)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace

BENCHMARK_MAIN();
