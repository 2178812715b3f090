/*
 * Formats or minifies JSON text and scores pasted text as JSON. Reformat parses the input into a
 * tree, checks the size an indented result would have, and only then writes it, so each failure
 * comes back as a Result with a status to show. Detect takes a separate route that checks syntax
 * without a tree.
 */
#include "tools/json/JsonFormatterLogic.h"

#include "common/Format.h"
#include "tools/json/JSONParser.h"
#include "tools/json/JsonCsv.h"
#include "tools/json/JsonSyntaxCheck.h"
#include "tools/json/JsonUtf8.h"

namespace JsonFormatterLogic {

QString IndentUnit(int mode)
{
    switch (mode) {
    case TwoSpaces: return QStringLiteral("  ");
    case FourSpaces: return QStringLiteral("    ");
    case Tab: return QStringLiteral("\t");
    // The empty unit does double duty in Reformat: it selects the compact form and skips the size
    // check.
    default: return QString();
    }
}

QString ValidStatus(const JSONNode& root, qint64 outputBytes)
{
    QString s = QStringLiteral("Valid JSON: ") + root.KindName();
    // Scalars have no entries, so their status goes straight to the byte count.
    if (root.IsContainer()) {
        const qint64 n = root.Count();
        s += QStringLiteral(" with ") + Gearloft::FormatCount(n) + QStringLiteral(" top-level ")
            + (n == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
    }
    s += QStringLiteral(" (") + Gearloft::FormatCount(outputBytes) + QStringLiteral(" bytes)");
    return s;
}

Result Reformat(const QString& input, int mode, bool sortKeys, bool lenient)
{
    Result r;
    if (input.trimmed().isEmpty()) {
        r.isEmpty = true;
        r.status = EmptyPrompt();
        return r;
    }
    JSONParser parser;
    parser.SetLenient(lenient);
    JSONNode root;
    try {
        root = parser.Parse(input);
    } catch (const JSONParseException& e) {
        r.isError = true;
        // The context and the offset are worked out from the same untrimmed string that was
        // parsed, so leading blanks count and the position fits the caller's text.
        r.output = e.Description() + QStringLiteral("\n\n") + e.Context(input);
        r.status = e.Description();
        r.errorChar = e.CharOffset(input);
        return r;
    }
    const QByteArray unit = IndentUnit(mode).toUtf8();
    // Indentation grows with depth, so a small, deep input can format to
    // gigabytes: the size is found first, and nothing is written past the
    // cap. The compact form is never much longer than the input.
    if (!unit.isEmpty() && root.JSONSize(unit, MaxOutputBytes) > MaxOutputBytes) {
        r.isError = true;
        r.isTooLarge = true;
        r.status = TooLargeMessage();
        r.output = r.status;
        return r;
    }
    const QByteArray bytes = root.ToJSONUtf8(unit, sortKeys);
    r.output = JsonUtf8::ToQString(bytes);
    // The size is taken from the UTF-8 bytes, not from r.output, whose length counts UTF-16 units
    // and would be smaller for non-ASCII text.
    r.status = ValidStatus(root, bytes.size());
    return r;
}

qint64 Detect(const QString& text)
{
    // Judged without building the tree or copying the text: a pasted
    // 50 MB document is only read once.
    const QStringView t = QStringView(text).trimmed();
    // A bare scalar such as 42 is valid JSON but scores 0, as plain text could look the same.
    if (!t.startsWith(u'{') && !t.startsWith(u'['))
        return 0;
    return JsonSyntaxCheck::IsValid(t) ? 90 : 25;
}

QString InitialDocument()
{
    // Four levels of objects on one line, so a change of indent is easy to see.
    return QStringLiteral(
        "{\"Orioles\":{\"players\":{\"Eddie\":{\"position\":\"1B\"},\"Bobby\":{\"position\":\"2B\"}}},"
        "\"Cardinals\":{\"players\":{\"Albert\":{\"position\":\"1B\"},\"Kolten\":{\"position\":\"2B\"}}},"
        "\"BlueJays\":{\"players\":{\"Carlos\":{\"position\":\"1B\"},\"Roberto\":{\"position\":\"2B\"}}}}");
}

QString Sample()
{
    return QStringLiteral("{\"name\":\"Gearloft\",\"version\":1.5,\"active\":true,\"owner\":null,"
                          "\"tools\":[\"JSON\",\"Base64\",\"Hash\"],\"limits\":{\"max\":10,\"min\":1}}");
}

QString TooLargeMessage()
{
    // The advice holds because Minify has an empty indent unit, and Reformat applies the cap only
    // to indented output.
    return JsonCsv::OutputTooLargeMessage(QStringLiteral("formatted JSON"))
        + QStringLiteral(" Minify writes it compactly.");
}

QString EmptyPrompt() { return QStringLiteral("Paste or open some JSON to format it."); }

QString SuggestedFileName() { return QStringLiteral("formatted.json"); }

} // namespace JsonFormatterLogic
