#include "tools/encoding/barcode/BarcodeImage.h"
#include "common/Exceptions.h"
#include "common/Utf8.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <cstring>
#include <exception>
#include <string>

namespace BarcodeImage {

namespace {

constexpr qsizetype MaxTextChars = 8000;

QString NotCreated()
{
    return QStringLiteral("Barcode could not be created with the supplied inputs.");
}

// Code 128 holds ASCII only. The writer names a character it refuses by
// its lowest byte, which shows garbage for anything else: find it here and
// name it as it reads, or by its code point when it cannot be shown.
QString Code128Refusal(const QString& value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        char32_t c = value.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(value.at(i), value.at(i + 1));
            ++i;
        }
        if (c < 128)
            continue;
        const bool shown = !QChar::isSurrogate(c) && QChar::isPrint(c);
        const QString name = shown ? Gearloft::TextFromCodePoint(c)
                                   : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        return QStringLiteral("Bad character in input: ") + name;
    }
    return {};
}

// The code drawn by the writer with the given quiet zone (in pixels) at
// width x height; a code that does not fit comes back larger. Throws for a
// text the symbology cannot hold.
ZXing::BitMatrix Encode(const QString& value, int width, int height, int type, int margin)
{
    if (width <= 0 || height <= 0)
        throw Gearloft::InvalidArgumentException(NotCreated());
    // Far past what either symbology holds (7,089 digits in the largest QR
    // code): refuse before the writer walks a huge text.
    if (value.size() > MaxTextChars)
        throw Gearloft::RuntimeException(NotCreated());
    try {
        if (type == Code128) {
            const QString refusal = Code128Refusal(value);
            if (!refusal.isEmpty())
                throw Gearloft::RuntimeException(refusal);
            ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::Code128);
            writer.setMargin(margin);
            return writer.encode(value.toStdWString(), width, height);
        }
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        writer.setEncoding(ZXing::CharacterSet::UTF8);
        writer.setMargin(margin);
        return writer.encode(value.toStdWString(), width, height);
    } catch (const Gearloft::Exception&) {
        throw;
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        throw Gearloft::RuntimeException(message.isEmpty() ? NotCreated() : message);
    }
}

int StandardMargin(int type, int width)
{
    return type == Code128 ? qMax(10, width / 20) : 1;
}

// Module (x, y) of the matrix at (left + x, top + y), black on a white
// picture of width x height.
QImage Draw(const ZXing::BitMatrix& matrix, int width, int height, int left, int top)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < matrix.height() && top + y < height; ++y) {
        uchar* line = image.scanLine(top + y);
        for (int x = 0; x < matrix.width() && left + x < width; ++x) {
            if (matrix.get(x, y))
                line[left + x] = 0;
        }
    }
    return image;
}

// The quiet zone kept on each side of a linear code drawn into a picture
// too narrow for the usual one (readers take far less than the ten modules
// asked for; a preview's white frame adds to it on screen).
constexpr int NarrowQuietZone = 4;

} // namespace

QImage Image(const QString& value, int width, int height, int type)
{
    const ZXing::BitMatrix matrix = Encode(value, width, height, type, StandardMargin(type, width));
    if (matrix.width() != width || matrix.height() != height)
        throw Gearloft::RuntimeException(NotCreated());
    return Draw(matrix, width, height, 0, 0);
}

QImage FittedImage(const QString& value, int width, int height, int type)
{
    const ZXing::BitMatrix drawn = Encode(value, width, height, type, StandardMargin(type, width));
    if (drawn.width() == width && drawn.height() == height)
        return Draw(drawn, width, height, 0, 0);
    // The bare modules, one pixel each.
    const ZXing::BitMatrix modules = Encode(value, 1, type == Code128 ? height : 1, type, 0);
    const int n = modules.width();
    if (type == Code128) {
        const int quiet = width > 4 * NarrowQuietZone ? NarrowQuietZone : 0;
        const int room = width - 2 * quiet;
        // Crisp while each module still has a whole pixel.
        if (n <= room)
            return Draw(modules, width, height, (width - n) / 2, 0);
        // The rows are copied below as one byte a pixel.
        const QImage bars = Draw(modules, n, height, 0, 0)
                                .scaled(room, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_Grayscale8);
        QImage image(width, height, QImage::Format_Grayscale8);
        image.fill(255);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y) + quiet, bars.constScanLine(y), size_t(room));
        return image;
    }
    const int side = n + 2;
    const QImage full = Draw(modules, side, side, 1, 1);
    return full.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
}

QStringList FromImage(const QImage& picture)
{
    if (picture.isNull())
        throw Gearloft::RuntimeException(QStringLiteral("image failed to convert to PNG."));
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull())
        throw Gearloft::RuntimeException(QStringLiteral("image failed to convert to PNG."));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    QStringList texts;
    try {
        for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
            if (r.isValid())
                texts << Gearloft::TextFromUtf8(r.text());
        }
    } catch (const std::exception& e) {
        throw Gearloft::RuntimeException(QString::fromUtf8(e.what()));
    }
    return texts;
}

} // namespace BarcodeImage
