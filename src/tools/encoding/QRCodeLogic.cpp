/*
 * Derives picture sizes, file names and status lines for the barcode tool from plain values,
 * keeping no state between calls.
 */
#include "tools/encoding/QRCodeLogic.h"
#include "common/Format.h"

namespace QRCodeLogic {

QSize CodeSize(int type, int size)
{
    // Size 220 gives 220 x 73 by integer division; below 180 the minimum height wins, so 150 gives
    // 150 x 60.
    if (type == Code128)
        return QSize(size, qMax(60, size / 3));
    return QSize(size, size);
}

int ExportSize(int sizeIndex)
{
    switch (sizeIndex) {
    case 0: return 256;
    case 2: return 1024;
    default: return 512;
    }
}

QString SuggestedFileName(int type)
{
    return type == Code128 ? QStringLiteral("barcode.png") : QStringLiteral("qrcode.png");
}

QString EncodedStatus(const QString& text)
{
    return Gearloft::FormatCount(text.toUtf8().size()) + QStringLiteral(" bytes encoded.");
}

ReadOutcome CodesFound(const QStringList& codes)
{
    ReadOutcome o;
    // An empty list counts as an error and leaves result empty.
    if (codes.isEmpty()) {
        o.status = QStringLiteral("No QR code or barcode was found in that image.");
        o.isError = true;
        return o;
    }
    o.result = codes.join(QLatin1Char('\n'));
    o.status = QStringLiteral("Found ") + QString::number(codes.size())
               + (codes.size() == 1 ? QStringLiteral(" code.") : QStringLiteral(" codes."));
    return o;
}

} // namespace QRCodeLogic
