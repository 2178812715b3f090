// The text tools' engines on about 50 MB of varied input: mixed scripts,
// emoji, long and short lines, XML records.
#include "tools/text/CaseConverter.h"
#include "tools/text/LineSortLogic.h"
#include "tools/text/RegExpRun.h"
#include "tools/text/StringInspection.h"
#include "tools/text/TextDiffLogic.h"
#include "tools/text/XmlFormatter.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <string>

namespace {

constexpr qsizetype TargetUnits = 25 * 1024 * 1024; // 50 MB of UTF-16

const QString& Lines()
{
    static const QString text = [] {
        const QStringList words = {"parseJSONResponse2x", "the", "quick", "brown", "fox", "naïve", "café", "Straße",
                                   "日本語", "テキスト", "emoji\xF0\x9F\x91\x8B", "user_id", "HTTPServerError",
                                   "kebab-case", "42", "3.14", "-7e3", "Ünïcödé", "Привет", "مرحبا"};
        std::mt19937 rng(7);
        QString out;
        out.reserve(TargetUnits + 4096);
        while (out.size() < TargetUnits) {
            const int len = (rng() % 50 == 0) ? 400 : int(rng() % 12) + 1;
            for (int i = 0; i < len; ++i) {
                if (i)
                    out += QLatin1Char(' ');
                out += QString::fromUtf8(words[int(rng() % words.size())].toUtf8());
            }
            out += (rng() % 10 == 0) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        }
        return out;
    }();
    return text;
}

const QString& Xml()
{
    static const QString text = [] {
        std::mt19937 rng(11);
        QString out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- records --><catalog>";
        out.reserve(TargetUnits + 4096);
        int id = 0;
        while (out.size() < TargetUnits) {
            out += QStringLiteral("<book id=\"bk%1\" lang=\"en\"><title>Gears and Levers volume %1</title>").arg(++id);
            out += QStringLiteral("<author>Ada Łukasiewicz 日本</author><price currency=\"EUR\">24.95</price>");
            if (rng() % 3 == 0)
                out += QStringLiteral("<description><![CDATA[Covers <gears> & <levers>.]]></description>");
            out += QStringLiteral("<tags/><notes>\n  long   text\n  over lines\n</notes></book>");
        }
        out += "</catalog>";
        return out;
    }();
    return text;
}

void SetBytes(benchmark::State& state, const QString& text)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.toUtf8().size()));
}

void BM_CaseConvertCamel(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CaseConverter::Convert(Lines(), 0));
    SetBytes(state, Lines());
}

void BM_CaseConvertTitle(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CaseConverter::Convert(Lines(), 8));
    SetBytes(state, Lines());
}

void BM_LineSortDedupeAZ(benchmark::State& state)
{
    LineSort::Options o;
    o.dedupe = true;
    o.ignoreCase = true;
    o.trim = true;
    o.dropBlanks = true;
    o.order = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(LineSort::Process(Lines(), o));
    SetBytes(state, Lines());
}

void BM_RegExpRun(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RegExpRun::Run("(\\w+)_(\\w+)", "\\2-\\1", Lines(), {}));
    SetBytes(state, Lines());
}

void BM_StringInspect(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StringInspection::Analyze(Lines()));
    SetBytes(state, Lines());
}

void BM_XmlFormat(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(XmlFormatterLogic::Reformat(Xml(), 0, state.range(0) != 0, false, false));
    SetBytes(state, Xml());
}

qint64 StatusKb(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string k(key);
    while (std::getline(f, line))
        if (line.compare(0, k.size(), k) == 0)
            return std::stoll(line.substr(k.size() + 1));
    return 0;
}

// A flat document: one root and many small siblings, the shape that costs
// the most per input byte. Arg 0: "<a/>" elements; 1: "<b k='v'>t</b>".
QString FlatXml(qsizetype bytes, bool records)
{
    const QString unit = records ? QStringLiteral("<b k='v'>t</b>") : QStringLiteral("<a/>");
    return QStringLiteral("<r>") + unit.repeated(bytes / unit.size()) + QStringLiteral("</r>");
}

// Peak memory of the first run beyond what the process held before it, as a
// multiple of the input's UTF-8 size (freed memory stays with the allocator).
void BM_XmlFormatFlatPeak(benchmark::State& state)
{
    const QString text = FlatXml(20 * 1024 * 1024, state.range(0) != 0);
    double peak = -1;
    for (auto _ : state) {
        if (peak < 0) {
            std::ofstream("/proc/self/clear_refs") << "5";
            const qint64 before = StatusKb("VmRSS:");
            benchmark::DoNotOptimize(XmlFormatterLogic::Reformat(text, 0, false, false, false));
            peak = double(StatusKb("VmHWM:") - before) * 1024.0 / double(text.toUtf8().size());
        } else {
            benchmark::DoNotOptimize(XmlFormatterLogic::Reformat(text, 0, false, false, false));
        }
    }
    state.counters["peak_x_input"] = peak;
    SetBytes(state, text);
}

// Largest table the diff accepts (2,000 x 2,000 lines), and one empty side
// against the whole 50 MB.
void BM_TextDiffSquare(benchmark::State& state)
{
    const QStringList all = Lines().split('\n');
    const QString a = all.mid(0, 2000).join('\n');
    const QString b = all.mid(1000, 2000).join('\n');
    for (auto _ : state)
        benchmark::DoNotOptimize(TextDiff::Compare(a, b, state.range(0) != 0, state.range(0) != 0));
}

void BM_TextDiffOneSide(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TextDiff::Compare(QString(), Lines(), false, false));
    SetBytes(state, Lines());
}

} // namespace

BENCHMARK(BM_CaseConvertCamel)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CaseConvertTitle)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LineSortDedupeAZ)->Arg(1)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RegExpRun)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StringInspect)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_XmlFormat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_XmlFormatFlatPeak)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TextDiffSquare)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextDiffOneSide)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
