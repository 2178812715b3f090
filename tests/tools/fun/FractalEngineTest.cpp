/*
 * Checks the fractal arithmetic without a window: escape counts, smooth colouring, palettes,
 * iteration limits, zooming and drawing into a QImage. The tests start from a prepared engine and
 * change its public fields to reach the state they need. Escape counting also hands back the
 * squared parts of z, from which the smooth value, then the palette index and the colour are
 * worked out.
 */
#include "tools/fun/FractalEngine.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {
FractalEngine Engine(int kind, int palette = 0)
{
    FractalEngine e;
    e.kind = kind;
    e.BuildPalette(palette);
    e.ResetView(736);
    return e;
}
} // namespace

TEST(FractalEngine, Iterations)
{
    FractalEngine m = Engine(FractalEngine::Mandelbrot);
    // Starting at -1 makes the zero sum below prove that both outputs are written when a point
    // reaches the limit.
    double zx2 = -1, zy2 = -1;
    for (const auto& p : {std::pair{0.0, 0.0}, std::pair{-1.0, 0.0}, std::pair{0.25, 0.0}}) {
        EXPECT_EQ(m.CountIterations(p.first, p.second, 200, zx2, zy2), 200) << p.first;
        EXPECT_EQ(zx2 + zy2, 0);
        EXPECT_EQ(m.ColorFor(200, 200, zx2, zy2), qRgb(0, 0, 0));
    }
    // z runs 1, 2, 5, 26. 25 is within the bound of 256 and 26 * 26 = 676 is past it, so the count
    // is 4.
    EXPECT_EQ(m.CountIterations(1, 0, 200, zx2, zy2), 4);
    EXPECT_EQ(zx2 + zy2, 676);
    // 4 + 1 - log2(ln 26) = 3.296. Four times that is 13.18, cut to palette entry 13.
    EXPECT_NEAR(FractalEngine::SmoothValue(4, zx2, zy2), 3.296, 1e-3);
    EXPECT_EQ(FractalEngine::PaletteIndex(FractalEngine::SmoothValue(4, zx2, zy2)), 13);

    FractalEngine ship = Engine(FractalEngine::BurningShip);
    EXPECT_EQ(ship.CountIterations(0, 0, 300, zx2, zy2), 300);

    FractalEngine j = Engine(FractalEngine::Julia);
    j.juliaX = 0;
    j.juliaY = 0;
    EXPECT_EQ(j.CountIterations(20, 0, 100, zx2, zy2), 0);
    // The smooth value here would be 1 - log2(ln 20) = -0.583, so the index has to be held at 0.
    EXPECT_EQ(j.ColorFor(0, 100, zx2, zy2), j.CurrentPalette()[0]);
    // |z|^2 of exactly 256 iterates on.
    EXPECT_EQ(j.CountIterations(16, 0, 1, zx2, zy2), 1);
    EXPECT_EQ(j.CountIterations(16.0001, 0, 1, zx2, zy2), 0);

    EXPECT_NEAR(FractalEngine::SmoothValue(10, 200, 100), 9.488, 1e-3);
    EXPECT_EQ(m.ColorFor(10, 100, 200, 100), m.CurrentPalette()[37]);
}

TEST(FractalEngine, Palettes)
{
    // Colours between stops are linear and cut to whole numbers: entry 32 is half way to (120, 10,
    // 0) at 64. After 256 the palette runs back, so entry 511 equals entry 1, where 120 / 64 =
    // 1.875 becomes 1. Rows -1 and 9 give row 0.
    const struct { int row; int index; QRgb color; } cases[] = {
        {0, 0, qRgb(0, 0, 0)}, {0, 32, qRgb(60, 5, 0)}, {0, 64, qRgb(120, 10, 0)}, {0, 256, qRgb(255, 255, 220)},
        {0, 511, qRgb(1, 0, 0)}, {1, 86, qRgb(0, 60, 130)}, {1, 511, qRgb(0, 7, 41)}, {4, 32, qRgb(31, 31, 31)},
        {4, 255, qRgb(254, 254, 254)}, {4, 256, qRgb(255, 255, 255)}, {4, 511, qRgb(0, 0, 0)},
        {-1, 32, qRgb(60, 5, 0)}, {9, 64, qRgb(120, 10, 0)},
    };
    for (const auto& c : cases) {
        const QList<QRgb> palette = FractalEngine::Palette(c.row);
        ASSERT_EQ(palette.size(), 512);
        EXPECT_EQ(palette[c.index], c.color) << c.row << ":" << c.index;
    }
    EXPECT_EQ(FractalEngine::PaletteNames().size(), 5);
    EXPECT_EQ(FractalEngine::KindNames().size(), 3);
}

TEST(FractalEngine, LimitsZoomAndChunks)
{
    FractalEngine e = Engine(FractalEngine::Mandelbrot);
    const double start = e.startScale;
    // The automatic limit is slider * (1 + log2(magnification) / 4), not below the slider and at
    // most 5000: 200 * 1.3288 = 265.76 gives 265.
    const struct { double magnification; int slider; bool autoLimit; qint64 limit; } limits[] = {
        {1e13, 200, false, 200}, {1, 200, true, 200}, {0.5, 200, true, 200}, {1e13, 200, true, 2359},
        {2.48832, 200, true, 265}, {1e6, 2000, true, 5000},
    };
    for (const auto& l : limits) {
        e.scale = start / l.magnification;
        EXPECT_EQ(e.EffectiveIterations(l.slider, l.autoLimit), l.limit) << l.magnification;
    }

    e.scale = start * 2; // magnification 0.5
    EXPECT_TRUE(e.ZoomBy(0.5, 368, 300, 736, 600));
    EXPECT_DOUBLE_EQ(e.Magnification(), 0.25);
    // A further halving would pass the lowest magnification, 0.25, so the call refuses and leaves
    // the scale alone.
    EXPECT_FALSE(e.ZoomBy(0.5, 368, 300, 736, 600));
    EXPECT_DOUBLE_EQ(e.Magnification(), 0.25);

    FractalEngine z = Engine(FractalEngine::Mandelbrot);
    EXPECT_TRUE(z.ZoomBy(2, 368, 300, 736, 600));
    EXPECT_DOUBLE_EQ(z.centerX, -0.5);
    EXPECT_DOUBLE_EQ(z.centerY, 0);
    // Zooming off centre must keep the plane point under the cursor in place; the tolerance covers
    // rounding in the moved centre.
    const double x = z.PlaneX(100, 736), y = z.PlaneY(50, 600);
    EXPECT_TRUE(z.ZoomBy(2, 100, 50, 736, 600));
    EXPECT_NEAR(z.PlaneX(100, 736), x, 1e-12);
    EXPECT_NEAR(z.PlaneY(50, 600), y, 1e-12);
    EXPECT_TRUE(z.ZoomBy(0.5, 100, 50, 736, 600));
    EXPECT_DOUBLE_EQ(z.Magnification(), 2);
    z.scale = z.startScale / 1e13;
    EXPECT_FALSE(z.ZoomBy(2, 0, 0, 736, 600));

    FractalEngine r = Engine(FractalEngine::BurningShip);
    r.scale /= 3;
    r.Rescale(736, 368);
    EXPECT_DOUBLE_EQ(r.startScale, 4.0 / 368);
    EXPECT_DOUBLE_EQ(r.Magnification(), 3);

    // The next chunk is chunk * 40000 / elapsed: 4 * 40000 / 10000 = 16. The 0.8 from 200000 is
    // raised to 1, and tiny or zero times stop at 400.
    const struct { int chunk; double elapsed; int next; } chunks[] = {
        {4, 10000, 16}, {4, 200000, 1}, {4, 0, 400}, {4, 1, 400}, {4, 40000, 4}};
    for (const auto& c : chunks)
        EXPECT_EQ(FractalEngine::NextChunk(c.chunk, c.elapsed), c.next);
}

TEST(FractalEngine, StatusAndRows)
{
    FractalEngine e = Engine(FractalEngine::Mandelbrot);
    e.scale = e.startScale / 2.48832;
    EXPECT_EQ(e.StatusText(265, false, 0),
              QStringLiteral("Mandelbrot, zoom 2.49x, 265 iterations. Drag to pan, scroll to zoom, Shift-click to see a Julia set."));
    e.kind = FractalEngine::BurningShip;
    EXPECT_EQ(e.StatusText(265, false, 0),
              QStringLiteral("Burning Ship, zoom 2.49x, 265 iterations. Drag to pan, scroll to zoom."));
    e.kind = FractalEngine::Julia;
    EXPECT_EQ(e.StatusText(265, true, 0.42), QStringLiteral("Julia, zoom 2.49x, 265 iterations, drawn in 0.42 s."));
    e.scale = e.startScale / 1234567.5;
    EXPECT_TRUE(e.StatusText(200, false, 0).startsWith(QStringLiteral("Julia, zoom 1,234,567.5x, ")));
    e.scale = e.startScale;
    EXPECT_TRUE(e.StatusText(200, false, 0).startsWith(QStringLiteral("Julia, zoom 1x, ")));

    // Blocks equal their centre sample; a 1-pixel-high picture works.
    FractalEngine m = Engine(FractalEngine::Mandelbrot);
    QImage picture(37, 1, QImage::Format_RGB32);
    // A block of 6 is sampled 3 pixels in and 3 down, even though row 3 lies below this picture.
    m.RenderRows(picture, 0, 0, 6, 100);
    double zx2, zy2;
    const qint64 n = m.CountIterations(m.PlaneX(3, 37), m.PlaneY(3, 1), 100, zx2, zy2);
    EXPECT_EQ(picture.pixel(0, 0), m.ColorFor(n, 100, zx2, zy2) | 0xff000000u);
    QImage full(40, 30, QImage::Format_RGB32);
    m.ResetView(40);
    m.RenderRows(full, 0, 29, 1, 100);
    const qint64 k = m.CountIterations(m.PlaneX(5, 40), m.PlaneY(7, 30), 100, zx2, zy2);
    EXPECT_EQ(full.pixel(5, 7), m.ColorFor(k, 100, zx2, zy2) | 0xff000000u);
}
