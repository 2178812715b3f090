#pragma once
// Sizes, names and status texts of the Barcodes tool. QtCore only.
#include <QSize>
#include <QString>
#include <QStringList>

namespace QRCodeLogic {

enum Type : int { QRCode = 0, Code128 = 1 };

inline constexpr int PreviewSize = 220;

// Picture size for TypeMenu index type at size s: s x s, or for Code 128
// s x max(60, s div 3).
QSize CodeSize(int type, int size);

// 256, 512 or 1024 for SizeMenu indexes 0, 1, 2; 512 for any other.
int ExportSize(int sizeIndex);

// "barcode.png" for Code 128, else "qrcode.png".
QString SuggestedFileName(int type);

// "<bytes> bytes encoded." with the UTF-8 length grouped.
QString EncodedStatus(const QString& text);

// The read card after decoding: the texts joined by LF and the status.
struct ReadOutcome {
    QString result;
    QString status;
    bool isError = false;
};
ReadOutcome CodesFound(const QStringList& codes);

} // namespace QRCodeLogic
