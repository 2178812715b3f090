#pragma once
// Pictures to text by brightness: the five character ramps, the row count,
// the conversion, the output font size and the built-in sample picture.
#include <QImage>
#include <QString>
#include <QStringList>

namespace AsciiArtLogic {

QStringList StyleNames();
// The ramp of a style row, darkest first; any other row gives "Standard".
QString Ramp(int style);

// Rows for a picture of width x height shown cols characters wide (a cell
// is twice as tall as wide): 1 to 1000.
int RowsFor(int cols, qint64 width, qint64 height);

struct Settings {
    int cols = 100;     // 20..200
    int style = 0;
    int contrast = 50;  // 10..100
    bool invert = false;
};

struct Result {
    QString text; // rows joined by LF, none after the last
    int cols = 0;
    int rows = 0;
};
// fullWidth and fullHeight are the original picture's size; picture may be
// a reduced copy of it (see Reduced).
Result Convert(const QImage& picture, qint64 fullWidth, qint64 fullHeight, const Settings& settings);
Result Convert(const QImage& picture, const Settings& settings);

// A copy at most maxSide pixels on its longer side, kept for slider
// changes; smaller pictures come back unchanged.
QImage Reduced(const QImage& picture, int maxSide = 2000);

// Reads an image file (any thread): the reduced copy and the full size;
// a null picture when the file is not an image. A large picture is decoded
// straight to the reduced size where the format allows it.
struct Loaded {
    QImage picture;
    QSize fullSize;
};
Loaded ReadPicture(const QString& file, int maxSide = 2000);

// Output font size in points for an area of the given width: 3 to 24.
double FitFontSize(int areaWidth, int cols);

// The 300 x 200 smiling face.
QImage MakeSample();

// "sample: 300 x 200 pixels shown as 100 x 33 characters."
QString StatusText(const QString& name, qint64 width, qint64 height, int cols, int rows);

} // namespace AsciiArtLogic
