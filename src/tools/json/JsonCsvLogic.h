#pragma once
// What the JSON and CSV tool does, without its widgets.
#include <QString>
#include <QStringList>

namespace JsonCsvLogic {

enum Direction { JsonToCsv = 0, CsvToJson = 1 };
// Rows of the delimiter menu.
enum DelimiterRow { Comma = 0, Semicolon = 1, Tab = 2, Pipe = 3, DetectAutomatically = 4 };

// Paste and Detect score: 45 when the text looks like delimited text whose
// first lines (up to the sixth) share one field count of at least 2, else 0.
qint64 Detect(const QString& text);

// JsonToCsv when the trimmed text begins with "{" or "[", else CsvToJson.
Direction DirectionForText(const QString& text);

QStringList DelimiterMenuRows();
// The delimiter for a menu row; "Detect automatically" detects only in the
// CSV to JSON direction; no row (-1) or an unknown row gives ",".
QString Delimiter(int row, int direction, const QString& text);

struct Result {
    QString output;
    QString status;
    bool isError = false;
};
// Converts the (untrimmed) input in the given direction. JSONParseException
// and InvalidArgumentException become error results; others propagate.
Result Convert(const QString& input, int direction, int delimiterRow, bool flatten, bool header, bool typed);

// "Paste or type some JSON." / "... CSV."
QString Prompt(int direction);
// "3 lines of CSV." ("1 line", grouped counts); an empty output counts 0.
QString LinesStatus(const QString& output, int direction);

QString Sample(int direction);
QString SuggestedFileName(int direction);
QString InputLabel(int direction);
QString OutputLabel(int direction);
// Editor language keys: "json" or "text".
QString InputLanguage(int direction);
QString OutputLanguage(int direction);

} // namespace JsonCsvLogic
