/*
 * Turns a finished HTTP response into display text: body, header lines, status line and transfer
 * error. ShowBody decodes the bytes, tests for JSON, and measures the indented size before
 * building it. PrettySize and PrettyJson run the same walk, WalkPretty, with different sinks, one
 * counting and one writing. TransferError works apart from the body text, from the sizes, headers
 * and failure kind in its argument. No state is kept between calls.
 */
#include "tools/network/RestResponse.h"
#include "common/Format.h"
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace RestResponse {

// Judges by the first non-space character only, so it is a cheap filter before a real parse; empty
// or all-blank text gives false.
bool LooksLikeJson(const QString& text)
{
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        return c == QLatin1Char('{') || c == QLatin1Char('[');
    }
    return false;
}

namespace {

// One walk for both counting and writing, so the count is exactly the size
// of what would be written.
template <typename Sink>
void WalkPretty(QStringView json, Sink& out)
{
    qsizetype depth = 0;
    const qsizetype n = json.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = json.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype start = i++;
            // A backslash skips the next character too, so the quote in "a\"b" does not end the
            // string. Brackets, commas and blanks inside strings thus never reach the switch.
            while (i < n && json.at(i) != QLatin1Char('"'))
                i += json.at(i) == QLatin1Char('\\') ? 2 : 1;
            // Without a closing quote i can end at n or n + 1; the clamp keeps the slice inside
            // the text.
            out.Add(json.mid(start, qMin(i, n - 1) - start + 1));
            continue;
        }
        switch (c.unicode()) {
        case ' ': case '\t': case '\n': case '\r':
            break;
        case '{': case '[': {
            // Looks past blanks for the matching close, so "{ }" is written as "{}" on one line
            // and the depth stays unchanged.
            qsizetype j = i + 1;
            while (j < n && json.at(j).isSpace())
                ++j;
            const QChar close = c == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(']');
            out.Add(c);
            if (j < n && json.at(j) == close) {
                out.Add(close);
                i = j;
                break;
            }
            ++depth;
            out.NewLine(depth);
            break;
        }
        case '}': case ']':
            // The depth drops before the line break, so the closing bracket lines up with the line
            // that opened it.
            --depth;
            out.NewLine(depth);
            out.Add(c);
            break;
        case ',':
            out.Add(c);
            out.NewLine(depth);
            break;
        case ':':
            out.Add(QStringView(u": "));
            break;
        default:
            out.Add(c);
        }
    }
}

// Must add exactly what TextSink writes, or the size check and the reservation no longer match the
// output. {"a":[1,2]} counts 29.
struct CountSink {
    qint64 size = 0;
    void Add(QChar) { ++size; }
    void Add(QStringView text) { size += text.size(); }
    void NewLine(qsizetype depth) { size += 1 + qMax<qsizetype>(0, depth) * 2; }
};

struct TextSink {
    QString out;
    void Add(QChar c) { out += c; }
    void Add(QStringView text) { out += text; }
    void NewLine(qsizetype depth)
    {
        out += QLatin1Char('\n');
        out += QString(qMax<qsizetype>(0, depth) * 2, QLatin1Char(' '));
    }
};

} // namespace

qint64 PrettyCap(qint64 bodyBytes)
{
    // A 1,000-byte body may grow to 1,000 * 4 + 65,536 = 69,536 characters; the slack lets small,
    // deeply nested bodies still be indented.
    return qMin(MaxPrettyChars, bodyBytes * PrettyGrowth + PrettySlack);
}

qint64 PrettySize(QStringView json)
{
    CountSink sink;
    WalkPretty(json, sink);
    return sink.size;
}

QString PrettyJson(const QString& json)
{
    TextSink sink;
    // The limit bounds only the reservation, not the output, so callers compare PrettySize with
    // PrettyCap first.
    sink.out.reserve(qsizetype(qMin(PrettySize(json), MaxPrettyChars)));
    WalkPretty(json, sink);
    return sink.out;
}

Body ShowBody(const QByteArray& content)
{
    // Stateless makes a sequence cut off at the end of the body an error too, instead of leaving
    // it pending for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(content);
    if (decoder.hasError() || content.contains('\0'))
        return {QStringLiteral("(Binary response, ") + Gearloft::FormatBytes(content.size()) + QStringLiteral(". Not shown.)"),
                false};
    // A leading byte order mark is not a space, so LooksLikeJson would stop at it and return
    // false.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (content.size() < MaxPrettyBytes && LooksLikeJson(text)) {
        QJsonParseError error;
        // The parse only validates. Its document is dropped, because writing it out again could
        // reorder members and reformat numbers.
        QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError) {
            if (PrettySize(text) > PrettyCap(content.size()))
                return {text, false,
                        QStringLiteral("The JSON is shown as received: indented, it would be too large to show.")};
            return {PrettyJson(text), true};
        }
    }
    return {text, false};
}

QString HeaderLines(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QStringList lines;
    for (const auto& h : headers)
        lines << QString::fromLatin1(h.first) + QStringLiteral(": ") + QString::fromUtf8(h.second);
    return lines.join(QLatin1Char('\n'));
}

QString ResultLine(int status, const QString& reason, qint64 millis, qint64 bytes, bool certificateIgnored)
{
    // Three digits as received: "000", not "0".
    QString line = QStringLiteral("%1").arg(status, 3, 10, QLatin1Char('0'));
    if (!reason.trimmed().isEmpty())
        line += QLatin1Char(' ') + reason.trimmed();
    line += QStringLiteral(" · ") + QString::number(millis) + QStringLiteral(" ms · ") + Gearloft::FormatBytes(bytes);
    if (certificateIgnored)
        line += QStringLiteral(" · certificate not verified");
    return line;
}

QString EndedEarly(qint64 received, qint64 expected)
{
    // Zero is a known length; only a negative one selects the wording without a total.
    if (expected >= 0)
        return QStringLiteral("The response ended early: ") + Gearloft::FormatCount(received) + QStringLiteral(" of ")
            + Gearloft::FormatCount(expected) + QStringLiteral(" bytes.");
    return QStringLiteral("The response ended early after ") + Gearloft::FormatCount(received)
        + QStringLiteral(" bytes.");
}

QString TransferError(const Transfer& t)
{
    using Failure = Transfer::Failure;
    if (t.failure == Failure::None || t.failure == Failure::StatusError)
        return {};
    const QByteArray encoding = t.contentEncoding.trimmed().toLower();
    // Received and announced sizes are comparable only when no content coding applies.
    const bool raw = encoding.isEmpty() || encoding == "identity";
    // These answers carry no body, though their headers may still announce a length or chunked
    // framing, so missing bytes prove nothing.
    const bool bodyless = t.head || t.status == 204 || t.status == 304 || (t.status >= 100 && t.status < 200);
    // Chunked framing ends with a chunk of size zero: a close before it cut
    // the body, whatever the coding inside.
    bool chunked = false;
    // The header can list several codings: "gzip, Chunked" matches on its second item after
    // trimming.
    for (const QByteArray& coding : t.transferEncoding.split(','))
        chunked = chunked || coding.trimmed().compare("chunked", Qt::CaseInsensitive) == 0;
    if (chunked && !bodyless && t.failure == Failure::ConnectionClosed)
        return QStringLiteral("The response ended early: the connection closed before the final chunk, after ")
            + Gearloft::FormatCount(t.received) + QStringLiteral(" bytes.");
    if (raw && !bodyless && t.announced >= 0 && t.received < t.announced)
        return EndedEarly(t.received, t.announced);
    if (!raw && t.failure == Failure::Decoding)
        return QStringLiteral("The response could not be decoded: ") + t.failureText;
    // EndedEarly ends in a full stop, which is cut so the failure text can follow: "...after 10
    // bytes: " and then the reason.
    return EndedEarly(t.received, raw ? t.announced : -1).chopped(1) + QStringLiteral(": ") + t.failureText;
}

} // namespace RestResponse
