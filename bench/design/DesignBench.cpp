// The design tools' readers on a 50 MB pasted text (the file limit), and
// the per-keystroke work of each view on short input. Counters:
// bytes_per_second; the readers work on views of the text and copy nothing
// (Numbers alone holds one double per number it returns).
#include "tools/design/ColorMath.h"
#include "tools/design/ColorPickerLogic.h"
#include "tools/design/ui/ColorPickerTool.h"
#include "tools/design/ContrastEvaluation.h"
#include "tools/design/PaletteGeneration.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr qsizetype kTargetChars = 50 * 1024 * 1024;

// Colour-ish lines with Unicode and long runs: hex, rgb(), hsl(), CSS.
const QString& BigText()
{
    static const QString text = [] {
        std::mt19937_64 rng(42);
        std::uniform_int_distribution<int> byte(0, 255);
        QString out;
        out.reserve(kTargetChars + 256);
        for (qint64 i = 0; out.size() < kTargetChars; ++i) {
            switch (i % 5) {
            case 0: out += QStringLiteral("--color-%1: #%2;\n").arg(i).arg(byte(rng) * 65536 + byte(rng) * 256 + byte(rng), 6, 16, QLatin1Char('0')); break;
            case 1: out += QStringLiteral("rgb(%1, %2, %3) ").arg(byte(rng)).arg(byte(rng)).arg(byte(rng)); break;
            case 2: out += QStringLiteral("hsl(%1.5, %2%, %3%)\t").arg(byte(rng)).arg(byte(rng) % 101).arg(byte(rng) % 101); break;
            case 3: out += QStringLiteral("Farbe \u00fcber Blau \u2014 \U0001F3A8 couleur na\u00efve -12.5e3 "); break;
            default: out += QString(200, QLatin1Char('7')) + QLatin1Char('\n'); break;
            }
        }
        return out;
    }();
    return text;
}

template <typename F>
void RunOnBigText(benchmark::State& state, F call)
{
    const QString& text = BigText();
    for (auto _ : state)
        benchmark::DoNotOptimize(call(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qint64(sizeof(QChar)));
}

void BM_Detect50MB(benchmark::State& state)
{
    ColorPickerTool tool;
    RunOnBigText(state, [&](const QString& t) { return tool.Detect(t); });
}

void BM_ParseHex50MB(benchmark::State& state)
{
    RunOnBigText(state, [](const QString& t) {
        ColorMath::Rgb c;
        return ColorMath::ParseHex(t, c);
    });
}

void BM_ParseRGB50MB(benchmark::State& state)
{
    RunOnBigText(state, [](const QString& t) {
        ColorMath::Rgb c;
        return ColorMath::ParseRGB(t, c);
    });
}

void BM_Numbers50MB(benchmark::State& state)
{
    RunOnBigText(state, [](const QString& t) { return ColorMath::Numbers(t).size(); });
}

void BM_ContrastEvaluate50MB(benchmark::State& state)
{
    RunOnBigText(state, [](const QString& t) { return ContrastEvaluation::Evaluate(t, t).valid; });
}

void BM_StatusText50MB(benchmark::State& state)
{
    // The status line names the fields as typed; the view elides it.
    RunOnBigText(state, [](const QString& t) {
        return ContrastEvaluation::StatusText(t, u"#FFFFFF", u"#9F9F9F", u"#121212").size();
    });
}

void BM_PickerForms(benchmark::State& state)
{
    qint64 i = 0;
    for (auto _ : state) {
        const ColorMath::Rgb c{i & 255, (i >> 8) & 255, (i >> 16) & 255};
        benchmark::DoNotOptimize(ColorPickerLogic::FormsOf(c).contrastLine.size());
        i += 7919;
    }
}

void BM_ContrastFixText(benchmark::State& state)
{
    // Worst case: the search runs most of its hundred steps.
    for (auto _ : state)
        benchmark::DoNotOptimize(ContrastEvaluation::FixText(u"#000000", u"#595959").text.size());
}

void BM_PaletteAllSchemes(benchmark::State& state)
{
    const QColor base(46, 125, 210);
    for (auto _ : state)
        for (int row = 0; row < 8; ++row)
            benchmark::DoNotOptimize(PaletteGeneration::CssText(PaletteGeneration::Palette(base, row)).size());
}

} // namespace

BENCHMARK(BM_Detect50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseHex50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRGB50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Numbers50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContrastEvaluate50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusText50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PickerForms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContrastFixText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaletteAllSchemes)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
