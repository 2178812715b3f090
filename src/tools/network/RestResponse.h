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

struct Body {
    QString text;
    bool isJson = false;
};

// True when the trimmed text begins with "{" or "[".
bool LooksLikeJson(const QString& text);
// The body as the response pane shows it: valid UTF-8 (without NUL) as
// text, pretty-printed with two blanks when it is JSON under 2,000,000
// bytes; anything else as "(Binary response, <size>. Not shown.)".
Body ShowBody(const QByteArray& content);
// Valid JSON re-indented with two blanks, members kept in their order and
// every string and number exactly as written.
QString PrettyJson(const QString& json);
// "Name: value" lines joined by line feeds.
QString HeaderLines(const QList<QPair<QByteArray, QByteArray>>& headers);
// "200 OK · 123 ms · 4.2 KB", with " · certificate not verified" when TLS
// errors were ignored.
QString ResultLine(int status, const QString& reason, qint64 millis, qint64 bytes, bool certificateIgnored);
}
