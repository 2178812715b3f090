#pragma once
// Reading and writing signed 64-bit integers in bases 2 to 36, for the
// Number Base view. QtCore only.
#include <QString>
#include <QtGlobal>

namespace NumberBaseLogic {

// Reads the text as a number in the base (separators "_", "," and " " are
// ignored, one sign, then the base's 0x/0b/0o prefix). Returns the empty text
// and sets result on success, else the message to show; result is untouched.
QString ParseNumber(const QString& text, int base, qint64& result);
// The value in the base, "-" before a negative one; empty for a bad base.
QString ToBase(qint64 value, int base);
// Bit length of the magnitude, at least 1.
int BitsNeeded(qint64 value);
// "The magnitude needs N bits (values are signed 64-bit)."
QString BitsStatus(qint64 value);
// "Paste and Detect" score: 60 for a short text with a 0x/0b/0o prefix.
qint64 DetectScore(const QString& text);
// The base a received text belongs to by its prefix after an optional sign:
// 16 for 0x, 2 for 0b, 8 for 0o, else 10.
int BaseOfPrefixed(const QString& text);

} // namespace NumberBaseLogic
