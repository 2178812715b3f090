#pragma once
// The HTTP request model shared by the REST Client and cURL to Code, and the
// cURL command reader. QtCore only.
#include <QString>
#include <optional>

struct RestSpec {
    QString Method = QStringLiteral("GET");
    QString Url;
    QString Headers;          // one "Name: value" line per header
    qint64 AuthKind = 0;      // 0 none, 1 Basic, 2 Bearer
    QString AuthUser;
    QString AuthPass;
    QString AuthToken;
    qint64 BodyType = 0;      // row of the body-type menu: 0 JSON, 1 form lines, 2 text, 3 none
    QString Body;
    bool FollowRedirects = true;
    bool VerifyCertificates = true;
    qint64 TimeoutSeconds = 30;

    // The request as a multi-line cURL command.
    QString ToCurl() const;

    bool operator==(const RestSpec&) const = default;
};

namespace RestSupport {
// True for text that starts like a cURL command ("curl ..." or "$ curl ...").
bool LooksLikeCurl(const QString& text);
// The request a cURL command describes; nothing when the text is not one.
// Never reads files: "@file" arguments stay literal text.
std::optional<RestSpec> ParseCurl(const QString& text);
}
