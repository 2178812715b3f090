#pragma once
// Drawing and reading QR codes and Code 128 barcodes (zxing-cpp on QImage).
#include <QImage>
#include <QString>
#include <QStringList>

namespace BarcodeImage {

enum Type : int { QRCode = 0, Code128 = 1 };

// A picture of exactly width x height pixels showing the code; throws
// Gearloft::RuntimeException with a message when the text cannot be drawn
// at that size.
QImage Image(const QString& value, int width, int height, int type);

// The texts of every code found in the picture (empty when none); throws
// Gearloft::RuntimeException when the picture cannot be read.
QStringList FromImage(const QImage& picture);

} // namespace BarcodeImage
