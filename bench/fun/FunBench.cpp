// The fun tools' engines at full-screen sizes: a Life generation plus its
// one-pixel-per-cell picture, the fractal's synchronous 6 x 6 preview and a
// full pixel pass, and ASCII art from a large photo (reduction once, then
// the per-slider conversion from the reduced copy).
#include "tools/fun/AsciiArtLogic.h"
#include "tools/fun/FractalEngine.h"
#include "tools/fun/LifeBoard.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <random>

namespace {

// A 2560 x 1440 canvas at the smallest cell size (4 px): 640 x 360 cells.
void BM_LifeStepAndRender(benchmark::State& state)
{
    LifeBoard board;
    board.Fit(640, 360);
    std::mt19937_64 random(1);
    board.RandomFill(random);
    QImage image;
    for (auto _ : state) {
        board.Step();
        board.Render(image, qRgb(0, 90, 200), qRgb(255, 255, 255));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cells"] = double(board.Cols() * board.Rows());
}

FractalEngine Engine(int kind)
{
    FractalEngine e;
    e.kind = kind;
    e.BuildPalette(0);
    e.ResetView(1920);
    return e;
}

void BM_FractalPreview(benchmark::State& state)
{
    FractalEngine e = Engine(int(state.range(0)));
    QImage picture(1920, 1080, QImage::Format_RGB32);
    const qint64 limit = e.EffectiveIterations(200, true);
    for (auto _ : state) {
        e.RenderRows(picture, 0, 1079, 6, limit);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

void BM_FractalPixelPass(benchmark::State& state)
{
    FractalEngine e = Engine(int(state.range(0)));
    QImage picture(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        e.RenderRows(picture, 0, 1079, 1, 200);
        benchmark::DoNotOptimize(picture.constBits());
    }
}

QImage Photo()
{
    // About 50 MB of pixels (3700 x 3500 x 4 bytes) with gradients and shapes.
    QImage image(3700, 3500, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 3700, 3500);
    g.setColorAt(0, QColor(10, 20, 90));
    g.setColorAt(1, QColor(250, 220, 120));
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(QColor::fromHsv(i * 6, 200, 120 + i * 2, 200));
        p.drawEllipse(i * 60, (i * 97) % 3300, 400, 300);
    }
    return image;
}

void BM_AsciiReduce(benchmark::State& state)
{
    const QImage photo = Photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(AsciiArtLogic::Reduced(photo).constBits());
}

void BM_AsciiConvert(benchmark::State& state)
{
    const QImage photo = Photo();
    const QImage reduced = AsciiArtLogic::Reduced(photo);
    AsciiArtLogic::Settings s;
    s.cols = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(AsciiArtLogic::Convert(reduced, photo.width(), photo.height(), s).text.size());
}

} // namespace

BENCHMARK(BM_LifeStepAndRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FractalPreview)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FractalPixelPass)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiReduce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiConvert)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // QPainter on QImage needs a GUI application for fonts; offscreen is enough.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
