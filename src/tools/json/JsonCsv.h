#pragma once
// JSON to CSV and CSV to JSON. Stateless; every function works on the whole
// text in memory in time linear in its input and output.
#include "tools/json/JSONNode.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace JsonCsv {

// Most cells (rows x columns) a JSON to CSV conversion writes; beyond it the
// conversion fails with InvalidArgumentException instead of exhausting memory.
constexpr qint64 MaxTableCells = 100'000'000;

// Most bytes (UTF-8) a conversion or the formatter writes: four times the
// largest file a tool opens. The size is found before the text is written,
// so an input whose output would explode (a long header repeated on every
// row, deep indentation) fails at once with OutputTooLargeMessage.
constexpr qint64 MaxOutputBytes = 209'715'200;
// "The CSV would be larger than 200 MB, the most this tool writes."
QString OutputTooLargeMessage(const QString& what);

// JSON text to CSV: one row per element of a top-level array (or the one
// top-level object). Throws JSONParseException for invalid JSON and
// InvalidArgumentException for a scalar top level or a CSV text (or header
// row) larger than MaxOutputBytes.
QString ToCSV(const QString& json, const QString& delimiter, bool flatten);
QByteArray ToCSVUtf8(const QByteArray& json, QByteArrayView delimiter, bool flatten);

// Cell text of a scalar: a string decoded, null empty, numbers and booleans
// as written (a container gives its compact JSON).
QString CellText(const JSONNode& node);
// The value as one CSV field, quoted where needed.
QString CSVField(const QString& cell, const QString& delimiter);

// Splits delimited text into rows of fields; never fails. Empty lines give
// no row; CR LF, LF and CR end rows outside quotes.
QList<QStringList> ParseCSV(const QString& text, const QString& delimiter);
// ",", ";", TAB or "|": the most frequent in the first five lines (ties to
// the earlier one, "," when none occurs).
QString DetectDelimiter(const QString& text);

// CSV text to a JSON array of objects (header) or of arrays. An empty indent
// unit gives one compact line. InvalidArgumentException when the JSON would
// be larger than MaxOutputBytes.
QString ToJSON(const QString& csv, const QString& delimiter, bool header, bool typed, const QString& indent);
QByteArray ToJSONUtf8(const QByteArray& csv, QByteArrayView delimiter, bool header, bool typed, QByteArrayView indent);
// One cell as a JSON value; with typed, numbers, true, false and null are
// recognised after trimming.
QString JSONValue(const QString& cell, bool typed);
// True when the whole text is a JSON number.
bool LooksLikeNumber(const QString& text);
bool LooksLikeNumber(QByteArrayView text);
// A JSON string literal, quotes included. Code points that are not Unicode
// scalar values are written as U+FFFD.
QString JSONString(const QString& text);

} // namespace JsonCsv
