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

// The code at exactly width x height as Image draws it when it fits there;
// otherwise, where Image fails for want of room, the code scaled down to
// that size: crisp while each module still gets a whole pixel (with a
// narrower quiet zone), smoothed below that. Throws as Image does for a text
// that cannot be encoded at all.
QImage FittedImage(const QString& value, int width, int height, int type);

// The texts of every code found in the picture (empty when none); throws
// Gearloft::RuntimeException when the picture cannot be read.
QStringList FromImage(const QImage& picture);

} // namespace BarcodeImage
