#pragma once
// Date and time recognition for the TOML reader.
#include "editor/toml/TCTypes.h"

#include <QRegularExpression>

namespace TomlCodec {

// Shared, compiled once. QRegularExpression keeps no search state, so these
// are safe to use from several threads.
const QRegularExpression& RxDateTimeString();
const QRegularExpression& RxLocalDateString();
const QRegularExpression& RxTimeString();

// A match of RxDateTimeString: a TCDateTime with its offset ("Z" is offset 0)
// or a TCLocalDateTime. Out-of-range fields throw
// Gearloft::InvalidArgumentException ("Month is out of range", ...).
TCValue RegExMatchToDateTime(const QRegularExpressionMatch& match);
// A match of RxTimeString.
TCLocalTime RegExMatchToLocalTime(const QRegularExpressionMatch& match);

// Nanoseconds of a fraction text with its leading point (".5" -> 500000000);
// digits past the ninth are dropped, nothing is rounded.
qint64 FractionToNanoseconds(QStringView fraction);

} // namespace TomlCodec
