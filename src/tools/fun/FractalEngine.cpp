/*
 * Computes escape-time fractals into an image, a range of rows at a time. ResetView, Rescale and
 * ZoomBy maintain the centre and the scale, which map picture points to the plane. RenderRows
 * takes each sample through CountIterations and ColorFor, which looks the smoothed count up in the
 * palette left by BuildPalette. Until a palette is built, every point comes out black. NextChunk
 * adapts the number of rows to the time the last chunk took.
 */
#include "tools/fun/FractalEngine.h"
#include <array>

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kLn2 = 0.6931471805599453;

const char* const kStops[] = {
    "0,0,0;120,10,0;240,80,0;255,210,40;255,255,220;255,210,40;240,80,0;120,10,0",
    "0,7,40;0,60,130;0,150,200;170,240,255;0,150,200;0,60,130",
    "255,0,0;255,200,0;80,255,0;0,255,200;0,80,255;200,0,255",
    "10,0,40;80,0,160;200,60,255;255,255,255;60,200,255;0,60,160",
    "0,0,0;255,255,255",
};
} // namespace

QStringList FractalEngine::KindNames()
{
    return {QStringLiteral("Mandelbrot"), QStringLiteral("Julia"), QStringLiteral("Burning Ship")};
}

QStringList FractalEngine::PaletteNames()
{
    return {QStringLiteral("Fire"), QStringLiteral("Ocean"), QStringLiteral("Rainbow"), QStringLiteral("Electric"),
            QStringLiteral("Grayscale")};
}

void FractalEngine::ResetView(int canvasWidth)
{
    switch (kind) {
    case Julia: centerX = 0; centerY = 0; startWidth = 3.2; break;
    case BurningShip: centerX = -0.5; centerY = -0.5; startWidth = 4.0; break;
    default: centerX = -0.5; centerY = 0; startWidth = 3.5; break;
    }
    const int w = std::max(1, canvasWidth);
    // Both scales start equal, so the magnification is 1. A Mandelbrot view 700 pixels wide gets
    // 3.5 / 700 = 0.005 plane units per pixel.
    scale = startScale = startWidth / w;
}

void FractalEngine::Rescale(int oldWidth, int newWidth)
{
    if (oldWidth < 1 || newWidth < 1)
        return;
    // Both scales change by the same ratio, so their quotient, the magnification, stays the same.
    scale = oldWidth * scale / newWidth;
    startScale = oldWidth * startScale / newWidth;
}

bool FractalEngine::ZoomBy(double factor, double px, double py, int width, int height)
{
    const double s = scale;
    const double s2 = s / factor;
    const double m = startScale / s2;
    // Tested before any member is assigned, so a refused zoom leaves the view as it was.
    if (m > 1e13 || m < 0.25)
        return false;
    // Moves the centre so that the plane point under (px, py) stays put. With width 800, px 600,
    // scale 0.01 and factor 2 the centre moves by 200 * 0.005 = 1; the point lies at the old
    // centre + 2 both before and after.
    centerX += (px - width / 2.0) * (s - s2);
    centerY += (py - height / 2.0) * (s - s2);
    scale = s2;
    return true;
}

qint64 FractalEngine::CountIterations(double x, double y, qint64 limit, double& zx2, double& zy2) const
{
    double zx, zy, cx, cy;
    if (kind == Julia) {
        zx = x;
        zy = y;
        cx = juliaX;
        cy = juliaY;
    } else {
        zx = 0;
        zy = 0;
        cx = x;
        cy = y;
    }
    if (kind == Mandelbrot) {
        // Points in the main cardioid or the period-2 disc never escape, so the full limit is
        // returned without iterating. The squares can be zero because ColorFor ignores them once
        // the count reaches the limit.
        const double q = (x - 0.25) * (x - 0.25) + y * y;
        if (q * (q + (x - 0.25)) <= 0.25 * y * y || (x + 1) * (x + 1) + y * y <= 0.0625) {
            zx2 = 0;
            zy2 = 0;
            return limit;
        }
    }
    qint64 i = 0;
    zx2 = zx * zx;
    zy2 = zy * zy;
    const bool ship = kind == BurningShip;
    // The bound is 256 on the squared size, not the 4 that already proves escape, because a larger
    // last z makes the smoothed count more even.
    while (i < limit && zx2 + zy2 <= 256) {
        // Taken before zx and zy change. zx2 and zy2 also still hold the old squares until the new
        // zx is computed.
        const double cross = 2 * zx * zy;
        zy = (ship ? std::abs(cross) : cross) + cy;
        ++i;
        zx = zx2 - zy2 + cx;
        zx2 = zx * zx;
        zy2 = zy * zy;
    }
    return i;
}

double FractalEngine::SmoothValue(qint64 count, double zx2, double zy2)
{
    // The fraction removes the colour bands of whole counts. With count 5 and squares summing to
    // just over 256 it gives about 6 - 1.47 = 4.53, which PaletteIndex turns into floor(18.1) =
    // 18.
    const double nu = count + 1 - std::log(std::log(zx2 + zy2) / 2) / kLn2;
    return nu < 0 || std::isnan(nu) ? 0 : nu;
}

int FractalEngine::PaletteIndex(double nu)
{
    // Four entries per iteration, so the colours repeat every 128 iterations. The value must not
    // be negative, which SmoothValue ensures.
    return int(std::fmod(std::floor(4 * nu), 512.0));
}

QRgb FractalEngine::ColorFor(qint64 count, qint64 limit, double zx2, double zy2) const
{
    if (count >= limit || mPalette.isEmpty())
        return qRgb(0, 0, 0);
    return mPalette[PaletteIndex(SmoothValue(count, zx2, zy2))];
}

QList<QRgb> FractalEngine::Palette(int row)
{
    const QString list = QString::fromLatin1(kStops[(row >= 0 && row < 5) ? row : 0]);
    QList<std::array<int, 3>> stops;
    for (const QString& stop : list.split(QLatin1Char(';'))) {
        const QStringList parts = stop.split(QLatin1Char(','));
        stops.append({parts[0].toInt(), parts[1].toInt(), parts[2].toInt()});
    }
    const qsizetype n = stops.size();
    QList<QRgb> palette;
    palette.reserve(512);
    for (int i = 0; i < 512; ++i) {
        // Spreads n stops evenly over 512 entries. With eight stops each span is 64 entries: entry
        // 32 of the first palette lies halfway between 0,0,0 and 120,10,0 and becomes 60,5,0. The
        // modulo blends the last stop back into the first, so the cycle has no seam.
        const double pos = double(qint64(i) * n) / 512.0;
        const qsizetype k = qsizetype(std::floor(pos));
        const qsizetype k1 = (k + 1) % n;
        const double f = pos - double(k);
        int ch[3];
        for (int j = 0; j < 3; ++j)
            ch[j] = int(std::trunc(stops[k][j] + (stops[k1][j] - stops[k][j]) * f));
        palette.append(qRgb(ch[0], ch[1], ch[2]));
    }
    return palette;
}

void FractalEngine::BuildPalette(int row)
{
    mPalette = Palette(row);
}

qint64 FractalEngine::EffectiveIterations(int slider, bool autoLimit) const
{
    if (!autoLimit)
        return slider;
    const double m = Magnification();
    // Written as a negation so that a NaN magnification, from two zero scales, also returns the
    // slider value.
    if (!(m > 1))
        return slider;
    // Adds a quarter of the slider value per doubling: 200 at magnification 4 gives 200 * 1.5 =
    // 300.
    return qint64(std::min(5000.0, slider * (1 + 0.25 * std::log(m) / kLn2)));
}

void FractalEngine::RenderRows(QImage& picture, int firstRow, int lastRow, int blockSize, qint64 limit) const
{
    const int w = picture.width();
    const int h = picture.height();
    double zx2, zy2;
    if (blockSize < 2) {
        for (int r = firstRow; r <= lastRow; ++r) {
            // Pixels are written as QRgb, so the picture must have a 32-bit format.
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(r));
            const double y = PlaneY(r, h);
            for (int c = 0; c < w; ++c) {
                const qint64 count = CountIterations(PlaneX(c, w), y, limit, zx2, zy2);
                line[c] = ColorFor(count, limit, zx2, zy2);
            }
        }
        return;
    }
    const double half = blockSize / 2.0;
    for (int r = firstRow; r <= lastRow; r += blockSize) {
        const double y = PlaneY(r + half, h);
        // Cut at the picture height, not at lastRow: with blocks of 8, rows 0..9 paint rows 0..15.
        // A following call has to start on a block boundary.
        const int rowEnd = std::min(h, r + blockSize);
        for (int c = 0; c < w; c += blockSize) {
            const qint64 count = CountIterations(PlaneX(c + half, w), y, limit, zx2, zy2);
            const QRgb color = ColorFor(count, limit, zx2, zy2);
            const int colEnd = std::min(w, c + blockSize);
            for (int rr = r; rr < rowEnd; ++rr) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(rr));
                std::fill(line + c, line + colEnd, color);
            }
        }
    }
}

int FractalEngine::NextChunk(int chunk, double elapsedMicroseconds)
{
    const double elapsed = std::max(1.0, elapsedMicroseconds);
    // If 20 rows took 10,000 microseconds, the next chunk is 20 * 40000 / 10000 = 80 rows. The
    // lower bound on the elapsed time avoids a division by zero.
    return int(std::max(1.0, std::min(400.0, std::round(chunk * 40000.0 / elapsed))));
}

QString FractalEngine::StatusText(qint64 iterations, bool finished, double seconds) const
{
    const QStringList kinds = KindNames();
    QString text = kinds.value(kind, kinds[0]) + QStringLiteral(", zoom ");
    // "#,0.##": grouped thousands, at most two decimals.
    QString zoom = QString::number(Magnification(), 'f', 2);
    // The number has two decimals here, so trimming zeros stops at the point at the latest:
    // "100.00" becomes "100." and then "100".
    while (zoom.endsWith(QLatin1Char('0')))
        zoom.chop(1);
    if (zoom.endsWith(QLatin1Char('.')))
        zoom.chop(1);
    const qsizetype point = zoom.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? zoom : zoom.left(point);
    // Works from the right so earlier insertions do not shift later ones: 1234567 becomes 1234,567
    // and then 1,234,567.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    text += whole + (point < 0 ? QString() : zoom.mid(point)) + QStringLiteral("x, ") + QString::number(iterations)
        + QStringLiteral(" iterations");
    if (finished)
        text += QStringLiteral(", drawn in ") + QString::number(seconds, 'f', 2) + QStringLiteral(" s.");
    else
        text += QStringLiteral(". Drag to pan, scroll to zoom")
            + (kind == Mandelbrot ? QStringLiteral(", Shift-click to see a Julia set.") : QStringLiteral("."));
    return text;
}
