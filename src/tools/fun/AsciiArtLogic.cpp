/*
 * Turns a picture into lines of characters by brightness. ReadPicture loads a file at a limited
 * size but keeps the full size, from which Convert derives the row count through RowsFor; it then
 * shrinks the picture to one pixel per character and looks each pixel up in the string from Ramp.
 * The functions share no state.
 */
#include "tools/fun/AsciiArtLogic.h"

#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace AsciiArtLogic {

QStringList StyleNames()
{
    return {QStringLiteral("Standard"), QStringLiteral("Detailed"), QStringLiteral("Simple"), QStringLiteral("Blocks"),
            QStringLiteral("Binary")};
}

// The case numbers follow the order of StyleNames, with row 0 handled by the default branch.
QString Ramp(int style)
{
    switch (style) {
    case 1: return QStringLiteral("$@B%8&WM#*oahkbdpqwmZO0QLCJUYXzcvunxrjft/|()1{}[]?-_+~<>i!lI;:,^`. ");
    case 2: return QStringLiteral("#+-. ");
    case 3: return QStringLiteral("\u2588\u2593\u2592\u2591 ");
    case 4: return QStringLiteral("10");
    default: return QStringLiteral("@%#*+=-:. ");
    }
}

int RowsFor(int cols, qint64 width, qint64 height)
{
    // For 300 x 200 at 100 columns this is 100 * 200 / 300 * 0.5 = 33.3, so 33 rows. The width
    // must not be zero, which Convert checks first.
    const double rows = std::round(double(qint64(cols) * height) / double(width) * 0.5);
    return int(std::clamp(rows, 1.0, 1000.0));
}

Result Convert(const QImage& picture, qint64 fullWidth, qint64 fullHeight, const Settings& s)
{
    Result result;
    if (picture.isNull() || fullWidth < 1 || fullHeight < 1)
        return result;
    const int cols = s.cols;
    const int rows = RowsFor(cols, fullWidth, fullHeight);
    QImage small(cols, rows, QImage::Format_RGB32);
    // The white ground shows through transparent parts of the picture, so they count as bright.
    small.fill(QColor(255, 255, 255));
    {
        QPainter p(&small);
        p.drawImage(QRect(0, 0, cols, rows),
                    picture.scaled(cols, rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    const QString ramp = Ramp(s.style);
    const int n = int(ramp.size()); // every ramp character is one UTF-16 unit
    // Contrast 50 gives a factor of 1 and leaves brightness as it is; 100 gives 2, which turns
    // 0.25 into 0 and 0.75 into 1.
    const double k = s.contrast / 50.0;
    result.text.reserve(qsizetype(rows) * (cols + 1));
    for (int y = 0; y < rows; ++y) {
        if (y)
            result.text += QLatin1Char('\n');
        const auto* line = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        for (int x = 0; x < cols; ++x) {
            const double L = (0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x])) / 255.0;
            const double v = std::clamp((L - 0.5) * k + 0.5, 0.0, 1.0);
            const double t = s.invert ? 1 - v : v;
            // With t in 0..1 the index stays in 0..n-1. For ten characters, t = 0.5 gives
            // floor(4.5 + 0.5) = 5.
            result.text += ramp[int(std::floor((n - 1) * t + 0.5))];
        }
    }
    result.cols = cols;
    result.rows = rows;
    return result;
}

Result Convert(const QImage& picture, const Settings& settings)
{
    return Convert(picture, picture.width(), picture.height(), settings);
}

QImage Reduced(const QImage& picture, int maxSide)
{
    if (picture.width() <= maxSide && picture.height() <= maxSide)
        return picture;
    return picture.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

Loaded ReadPicture(const QString& file, int maxSide)
{
    Loaded loaded;
    QImageReader reader(file);
    reader.setAutoTransform(true);
    QSize full = reader.size();
    if (full.isValid() && (full.width() > maxSide || full.height() > maxSide))
        reader.setScaledSize(full.scaled(maxSide, maxSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return loaded;
    // The reader reports the stored size, before the orientation tag is applied, so a swap of the
    // longer side shows that the image was turned.
    if (!full.isValid())
        full = image.size();
    else if ((image.width() > image.height()) != (full.width() > full.height()))
        full.transpose(); // turned by its orientation tag
    loaded.fullSize = full;
    // Still needed when the size was unknown beforehand and no scaled size was set.
    loaded.picture = Reduced(image, maxSide);
    return loaded;
}

double FitFontSize(int areaWidth, int cols)
{
    const double size = double(areaWidth - 28) / (cols * 0.61);
    return std::max(3.0, std::min(24.0, size));
}

QImage MakeSample()
{
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter p(&image);
    for (int y = 0; y < 200; ++y) {
        const int s = (y * 50) / 200 + 10;
        p.fillRect(0, y, 300, 1, QColor(s / 3, s / 2, s));
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor face(255, 214, 10);
    p.setBrush(face);
    p.drawEllipse(70, 10, 160, 160);
    p.setBrush(QColor(0, 0, 0));
    p.drawEllipse(108, 55, 24, 34);
    p.drawEllipse(168, 55, 24, 34);
    // A black ellipse, then a face-coloured one 12 pixels higher, leave only a crescent for the
    // mouth.
    p.drawEllipse(100, 78, 100, 70);
    p.setBrush(face);
    p.drawEllipse(92, 66, 116, 70);
    return image;
}

QString StatusText(const QString& name, qint64 width, qint64 height, int cols, int rows)
{
    // Only the literal goes through arg, so a "%1" inside the name stays untouched.
    return name + QStringLiteral(": %1 x %2 pixels shown as %3 x %4 characters.").arg(width).arg(height).arg(cols).arg(rows);
}

} // namespace AsciiArtLogic
