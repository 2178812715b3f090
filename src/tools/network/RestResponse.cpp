#include "tools/network/RestResponse.h"
#include "common/Format.h"
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringDecoder>

namespace RestResponse {

bool LooksLikeJson(const QString& text)
{
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        return c == QLatin1Char('{') || c == QLatin1Char('[');
    }
    return false;
}

QString PrettyJson(const QString& json)
{
    QString out;
    out.reserve(json.size() + json.size() / 4);
    int depth = 0;
    auto newline = [&] {
        out += QLatin1Char('\n');
        out += QString(depth * 2, QLatin1Char(' '));
    };
    const qsizetype n = json.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = json.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype start = i++;
            while (i < n && json.at(i) != QLatin1Char('"'))
                i += json.at(i) == QLatin1Char('\\') ? 2 : 1;
            out += QStringView(json).mid(start, qMin(i, n - 1) - start + 1);
            continue;
        }
        switch (c.unicode()) {
        case ' ': case '\t': case '\n': case '\r':
            break;
        case '{': case '[': {
            qsizetype j = i + 1;
            while (j < n && json.at(j).isSpace())
                ++j;
            const QChar close = c == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(']');
            if (j < n && json.at(j) == close) {
                out += c;
                out += close;
                i = j;
                break;
            }
            out += c;
            ++depth;
            newline();
            break;
        }
        case '}': case ']':
            --depth;
            newline();
            out += c;
            break;
        case ',':
            out += c;
            newline();
            break;
        case ':':
            out += QStringLiteral(": ");
            break;
        default:
            out += c;
        }
    }
    return out;
}

Body ShowBody(const QByteArray& content)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(content);
    if (decoder.hasError() || content.contains('\0'))
        return {QStringLiteral("(Binary response, ") + Gearloft::FormatBytes(content.size()) + QStringLiteral(". Not shown.)"),
                false};
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (content.size() < MaxPrettyBytes && LooksLikeJson(text)) {
        QJsonParseError error;
        QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error == QJsonParseError::NoError)
            return {PrettyJson(text), true};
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
    QString line = QString::number(status);
    if (!reason.trimmed().isEmpty())
        line += QLatin1Char(' ') + reason.trimmed();
    line += QStringLiteral(" · ") + QString::number(millis) + QStringLiteral(" ms · ") + Gearloft::FormatBytes(bytes);
    if (certificateIgnored)
        line += QStringLiteral(" · certificate not verified");
    return line;
}

} // namespace RestResponse
