#pragma once
// Small text helpers shared by the generator tools (QtCore only).
#include <QString>
#include <QtGlobal>
#include <random>

namespace GeneratorText {

// Reads a signed 64-bit integer the lenient way: surrounding white space is
// skipped, an optional sign and the leading digits are read, anything after
// them is ignored, text without digits gives 0 and overflow saturates.
qint64 TextToInt64(const QString& text);

// Number of code points in text (a pair of surrogates counts as one).
qsizetype CodePointCount(const QString& text);

// The first maxCodePoints code points of text, never splitting a pair.
QString LeftCodePoints(const QString& text, qsizetype maxCodePoints);

// A generator seeded from the system's entropy source.
std::mt19937_64 NewSeededGenerator();

} // namespace GeneratorText
