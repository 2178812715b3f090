#pragma once
// What the JSON Formatter does, without its widgets.
#include "tools/json/JSONNode.h"
#include "tools/json/JsonCsv.h"

#include <QString>

namespace JsonFormatterLogic {

// Segments of the mode control.
enum Mode { TwoSpaces = 0, FourSpaces = 1, Tab = 2, Minify = 3 };

// "  ", "    ", TAB, or empty (minify) for any other mode, -1 included.
QString IndentUnit(int mode);

// Most bytes an indented result may have (the compact form is not capped:
// it is never much longer than the input).
constexpr qint64 MaxOutputBytes = JsonCsv::MaxOutputBytes;

struct Result {
    bool isEmpty = false;      // blank input: output empty, prompt shown
    bool isError = false;      // parse error: output holds description and context
    bool isTooLarge = false;   // also isError: the indented text would pass
                               // MaxOutputBytes; status and output hold
                               // TooLargeMessage, there is no error position
    QString output;            // text for the output editor
    QString status;            // status line text (error colour when isError)
    qint64 errorChar = 0;      // code-point offset of the error in the input
};

// Parses input (untrimmed, lenient when asked) and writes it with the mode's
// indent unit. Only JSONParseException is turned into an error result.
Result Reformat(const QString& input, int mode, bool sortKeys, bool lenient);

// "Valid JSON: object with 3 top-level entries (1,024 bytes)".
QString ValidStatus(const JSONNode& root, qint64 outputBytes);

// Paste and Detect score: 90 for a trimmed text starting with { or [ that
// parses strictly, 25 when it starts so but does not parse, else 0.
qint64 Detect(const QString& text);

QString InitialDocument();
QString Sample();
// "The formatted JSON would be larger than 200 MB, the most this tool
// writes. Minify writes it compactly."
QString TooLargeMessage();
QString EmptyPrompt();
QString SuggestedFileName();

} // namespace JsonFormatterLogic
