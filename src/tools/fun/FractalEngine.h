#pragma once
// Escape-time rendering of the Mandelbrot set, Julia sets and the Burning
// Ship with smooth colouring through five cyclic palettes: the plane
// mapping, zoom, iteration limit and the coarse-to-fine row rendering.
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class FractalEngine {
public:
    enum Kind { Mandelbrot = 0, Julia = 1, BurningShip = 2 };

    static QStringList KindNames();
    static QStringList PaletteNames();

    // State of the view.
    int kind = Mandelbrot;
    double centerX = 0;
    double centerY = 0;
    double scale = 0;      // plane units per pixel
    double startScale = 0;
    double startWidth = 0;
    double juliaX = -0.8;
    double juliaY = 0.156;

    double Magnification() const { return startScale / scale; }

    // The default view of the current kind across a canvas width.
    void ResetView(int canvasWidth);
    // Keeps the plane width and magnification when the picture's width
    // changes from oldWidth to newWidth.
    void Rescale(int oldWidth, int newWidth);
    // Plane point of picture point (px, py) in a W x H picture.
    double PlaneX(double px, int width) const { return centerX + (px - width / 2.0) * scale; }
    double PlaneY(double py, int height) const { return centerY + (py - height / 2.0) * scale; }
    // Multiplies the magnification about (px, py); false (nothing changed)
    // when it would leave 0.25 .. 1e13.
    bool ZoomBy(double factor, double px, double py, int width, int height);

    // Iterations done for one plane point, 0 .. limit; zx2 and zy2 get the
    // squares of the last z.
    qint64 CountIterations(double x, double y, qint64 limit, double& zx2, double& zy2) const;
    // Black for points that did not escape, else the smooth palette entry.
    QRgb ColorFor(qint64 count, qint64 limit, double zx2, double zy2) const;
    static double SmoothValue(qint64 count, double zx2, double zy2);
    static int PaletteIndex(double nu);

    // 512 colours from the stops of a palette row (any other row: Fire).
    void BuildPalette(int row);
    static QList<QRgb> Palette(int row);
    const QList<QRgb>& CurrentPalette() const { return mPalette; }

    // The limit for a new render from the slider (50..2000) and Auto.
    qint64 EffectiveIterations(int slider, bool autoLimit) const;

    // Rows firstRow..lastRow of picture, in blocks of blockSize (one sample
    // at the block's centre) or per pixel below 2.
    void RenderRows(QImage& picture, int firstRow, int lastRow, int blockSize, qint64 limit) const;

    // Rows for the next tick so that it takes about 40 ms: 1 .. 400.
    static int NextChunk(int chunk, double elapsedMicroseconds);

    // "Mandelbrot, zoom 2.49x, 265 iterations. Drag to pan, ..." or, when
    // finished, "..., drawn in 0.42 s."
    QString StatusText(qint64 iterations, bool finished, double seconds) const;

private:
    QList<QRgb> mPalette;
};
