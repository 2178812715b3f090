/*
 * Decides how pasted text maps to a JSON/CSV direction and runs the conversion, with the texts
 * shown around it. Convert turns blank input into a prompt, resolves the menu row to a delimiter,
 * hands over to JsonCsv and reports either a line count or the error text. Detect scores text by a
 * cheap look at its first lines. No state is kept between calls, so a caller passes direction and
 * menu row each time.
 */
#include "tools/json/JsonCsvLogic.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "tools/json/JSONParseException.h"
#include "tools/json/JsonCsv.h"

namespace {

// Counts delimiters as raw text without parsing quotes: "a;b;c" with ";" has 2 and so gives 3, and
// an empty line gives 1.
qint64 PlainFieldCount(QStringView line, QStringView delimiter)
{
    return line.count(delimiter) + 1;
}

} // namespace

namespace JsonCsvLogic {

qint64 Detect(const QString& text)
{
    // Read in place: only the first six lines are looked at, so the text is
    // neither trimmed into a copy nor split whole.
    const QStringView t = QStringView(text).trimmed();
    // An opening brace, bracket or angle bracket means JSON or markup, which can contain commas
    // evenly enough to pass for a table.
    if (t.startsWith(u'{') || t.startsWith(u'[') || t.startsWith(u'<'))
        return 0;
    QList<QStringView> lines;
    qsizetype start = 0;
    const qsizetype n = t.size();
    for (qsizetype i = 0; i < n && lines.size() < 6; ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(t.mid(start, i - start));
            // CR LF has to be consumed as one line end; otherwise an empty line of one field would
            // appear between rows and the counts would differ.
            if (c == QLatin1Char('\r') && i + 1 < n && t[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Fewer than six means the loop reached the end of the text, so the last line, which has no
    // line end after trimming, is still to be added. With six collected, the rest is ignored.
    if (lines.size() < 6)
        lines.append(t.mid(start));
    if (lines.size() < 2)
        return 0;
    // The delimiter is judged on the first lines; the text is lent, not copied.
    const QString d = JsonCsv::DetectDelimiter(QString::fromRawData(t.data(), t.size()));
    // When no candidate occurs the delimiter is ",", the count is 1 and the text scores 0. The
    // first line sets the count the others must match.
    const qint64 fields = PlainFieldCount(lines.front(), d);
    if (fields < 2)
        return 0;
    // "a;b", "1;2" gives 2 and 2 and scores 45; a blank line in between counts 1 and brings the
    // score to 0.
    for (qsizetype k = 1; k < lines.size(); ++k) {
        if (PlainFieldCount(lines[k], d) != fields)
            return 0;
    }
    return 45;
}

Direction DirectionForText(const QString& text)
{
    const QString t = text.trimmed();
    return (t.startsWith(QLatin1Char('{')) || t.startsWith(QLatin1Char('['))) ? JsonToCsv : CsvToJson;
}

QStringList DelimiterMenuRows()
{
    // The order must follow DelimiterRow, because Delimiter switches on the row index.
    return {QStringLiteral("Comma ( , )"), QStringLiteral("Semicolon ( ; )"), QStringLiteral("Tab"),
            QStringLiteral("Pipe ( | )"), QStringLiteral("Detect automatically")};
}

QString Delimiter(int row, int direction, const QString& text)
{
    switch (row) {
    case Semicolon: return QStringLiteral(";");
    case Tab: return QStringLiteral("\t");
    case Pipe: return QStringLiteral("|");
    case DetectAutomatically:
        // JSON input has no delimiter to detect, so that direction falls back to a comma.
        return direction == CsvToJson ? JsonCsv::DetectDelimiter(text) : QStringLiteral(",");
    default: return QStringLiteral(",");
    }
}

QString Prompt(int direction)
{
    return QStringLiteral("Paste or type some ") + (direction == JsonToCsv ? QStringLiteral("JSON") : QStringLiteral("CSV"))
        + QLatin1Char('.');
}

// Counts line ends plus one: "a\r\nb" gives 2. Line breaks inside quoted CSV cells count too, so
// this can exceed the number of rows.
QString LinesStatus(const QString& output, int direction)
{
    qint64 n = 0;
    if (!output.isEmpty()) {
        // Line ends of any kind count once each.
        n = 1;
        for (qsizetype i = 0; i < output.size(); ++i) {
            const QChar c = output.at(i);
            if (c == QLatin1Char('\r')) {
                ++n;
                if (i + 1 < output.size() && output.at(i + 1) == QLatin1Char('\n'))
                    ++i;
            } else if (c == QLatin1Char('\n')) {
                ++n;
            }
        }
    }
    return Gearloft::FormatCount(n) + (n == 1 ? QStringLiteral(" line") : QStringLiteral(" lines"))
        + QStringLiteral(" of ") + (direction == JsonToCsv ? QStringLiteral("CSV") : QStringLiteral("JSON"))
        + QLatin1Char('.');
}

Result Convert(const QString& input, int direction, int delimiterRow, bool flatten, bool header, bool typed)
{
    Result r;
    // Blank input is not an error: isError stays false and the status shows the prompt. Trimming
    // serves this test only; the converters get the input unchanged.
    if (input.trimmed().isEmpty()) {
        r.status = Prompt(direction);
        return r;
    }
    const QString delimiter = Delimiter(delimiterRow, direction, input);
    try {
        // flatten matters only towards CSV, header and typed only towards JSON; the other options
        // are ignored.
        if (direction == JsonToCsv)
            r.output = JsonCsv::ToCSV(input, delimiter, flatten);
        else
            r.output = JsonCsv::ToJSON(input, delimiter, header, typed, QStringLiteral("  "));
    } catch (const JSONParseException& e) {
        r.output.clear();
        r.status = e.Description();
        r.isError = true;
        return r;
    } catch (const Gearloft::InvalidArgumentException& e) {
        r.output.clear();
        r.status = e.Message();
        r.isError = true;
        return r;
    }
    r.status = LinesStatus(r.output, direction);
    return r;
}

QString Sample(int direction)
{
    // The quoted comma and the empty score show how quoting and missing values convert. The JSON
    // sample below has differing keys per object, a nested object and an array, so that flattening
    // and columns missing from some rows have something to act on.
    if (direction == CsvToJson) {
        return QStringLiteral("id,name,active,score,city\n"
                              "1,Ada Lovelace,true,98.5,London\n"
                              "2,\"Hopper, Grace\",true,91,New York\n"
                              "3,Alan Turing,false,,Portland");
    }
    return QStringLiteral(
        "[\n"
        "  {\"id\": 1, \"name\": \"Ada Lovelace\", \"active\": true, \"address\": {\"city\": \"London\", \"zip\": \"N1\"}},\n"
        "  {\"id\": 2, \"name\": \"Hopper, Grace\", \"active\": true, \"tags\": [\"navy\", \"cobol\"]},\n"
        "  {\"id\": 3, \"name\": \"Alan Turing\", \"active\": false, \"score\": null}\n"
        "]");
}

QString SuggestedFileName(int direction)
{
    return direction == JsonToCsv ? QStringLiteral("data.csv") : QStringLiteral("data.json");
}

QString InputLabel(int direction) { return direction == JsonToCsv ? QStringLiteral("JSON") : QStringLiteral("CSV"); }
QString OutputLabel(int direction) { return direction == JsonToCsv ? QStringLiteral("CSV") : QStringLiteral("JSON"); }
QString InputLanguage(int direction) { return direction == JsonToCsv ? QStringLiteral("json") : QStringLiteral("text"); }
QString OutputLanguage(int direction) { return direction == JsonToCsv ? QStringLiteral("text") : QStringLiteral("json"); }

} // namespace JsonCsvLogic
