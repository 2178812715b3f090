#pragma once
// How the REST client shows a response: body text (pretty JSON, text or a
// binary notice), header lines, sizes and the one-line result. QtCore only.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace RestResponse {
constexpr qint64 MaxBodyBytes = 52428800;   // larger bodies are not read
constexpr qint64 MaxPrettyBytes = 2000000;  // larger JSON is shown as received
// Indenting deep JSON can multiply its size (every element of a 1,000-deep
// array gets 2,000 blanks), so the pretty form may be at most a few times
// the body and never more than this many characters.
constexpr qint64 PrettyGrowth = 4;
constexpr qint64 PrettySlack = 65536;
constexpr qint64 MaxPrettyChars = 32000000;

struct Body {
    QString text;
    bool isJson = false;
    // Said beside the body when it is shown other than the usual way.
    QString note;
};

// The most characters the pretty form of a body of this size may take.
qint64 PrettyCap(qint64 bodyBytes);
// The number of UTF-16 units PrettyJson would produce, counted without
// building it.
qint64 PrettySize(QStringView json);

// True when the trimmed text begins with "{" or "[".
bool LooksLikeJson(const QString& text);
// The body as the response pane shows it: valid UTF-8 (without NUL) as
// text, pretty-printed with two blanks when it is JSON under 2,000,000
// bytes and its pretty form stays under PrettyCap (else as received, with
// a note); anything else as "(Binary response, <size>. Not shown.)".
Body ShowBody(const QByteArray& content);
// Valid JSON re-indented with two blanks, members kept in their order and
// every string and number exactly as written.
QString PrettyJson(const QString& json);
// "Name: value" lines joined by line feeds.
QString HeaderLines(const QList<QPair<QByteArray, QByteArray>>& headers);
// "200 OK · 123 ms · 4.2 KB", with " · certificate not verified" when TLS
// errors were ignored.
QString ResultLine(int status, const QString& reason, qint64 millis, qint64 bytes, bool certificateIgnored);
// "The response ended early: 10 of 1,000 bytes." or, when the length was
// not announced, "The response ended early after 10 bytes."
QString EndedEarly(qint64 received, qint64 expected);

// What is known of a response that came with a status, for TransferError.
struct Transfer {
    bool head = false;             // the request was HEAD
    int status = 0;
    QByteArray contentEncoding;    // the headers as received
    QByteArray transferEncoding;
    // The length the network layer took from Content-Length, -1 when it
    // took none (no header, a chunked body, a 1xx answer).
    qint64 announced = -1;
    qint64 received = 0;           // body bytes that arrived
    // The network layer's verdict on the transfer, and ours on the coding.
    enum class Failure {
        None,
        StatusError,      // a 4xx/5xx status reported as an error: an answer
        ConnectionClosed, // the server closed the connection first
        Decoding,         // the content coding could not be undone
        Other,
    } failure = Failure::None;
    QString failureText;           // the network layer's own words
};
// Empty when the body arrived whole, which is what the network layer says
// of a transfer it ended without a failure, whatever the headers announced;
// else the result line's error: the connection closed before the final
// chunk or short of the announced length, the decoding failed, or the
// network layer's error.
QString TransferError(const Transfer& transfer);
}
