#include "tools/encoding/barcode/BarcodeImage.h"
#include "common/Exceptions.h"
#include "common/Utf8.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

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
        const QString name = shown ? QString::fromUcs4(&c, 1)
                                   : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        return QStringLiteral("Bad character in input: ") + name;
    }
    return {};
}

} // namespace

QImage Image(const QString& value, int width, int height, int type)
{
    if (width <= 0 || height <= 0)
        throw Gearloft::InvalidArgumentException(NotCreated());
    // Far past what either symbology holds (7,089 digits in the largest QR
    // code): refuse before the writer walks a huge text.
    if (value.size() > MaxTextChars)
        throw Gearloft::RuntimeException(NotCreated());
    ZXing::BitMatrix matrix;
    try {
        if (type == Code128) {
            const QString refusal = Code128Refusal(value);
            if (!refusal.isEmpty())
                throw Gearloft::RuntimeException(refusal);
            ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::Code128);
            writer.setMargin(qMax(10, width / 20));
            matrix = writer.encode(value.toStdWString(), width, height);
        } else {
            ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
            writer.setEncoding(ZXing::CharacterSet::UTF8);
            writer.setMargin(1);
            matrix = writer.encode(value.toStdWString(), width, height);
        }
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        throw Gearloft::RuntimeException(message.isEmpty() ? NotCreated() : message);
    }
    // A code that does not fit the requested size comes back larger.
    if (matrix.width() != width || matrix.height() != height)
        throw Gearloft::RuntimeException(NotCreated());
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = matrix.get(x, y) ? 0 : 255;
    }
    return image;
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
