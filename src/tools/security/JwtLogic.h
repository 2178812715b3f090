#pragma once
// The JWT Debugger's decoding pipeline: splitting, Base64url, re-indented
// header and payload, registered claims with UTC dates, and the HS256/HS512
// signature check. QtCore only; one Decode call rebuilds every output.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace JwtLogic {

// Decodes one Base64url part. False, with out untouched, when the part holds
// a character outside A-Z a-z 0-9 - _ (padding, + and / included).
bool Base64UrlDecode(const QString& part, QString& out);

// The JSON re-indented by two spaces, members in source order; the text
// unchanged when it is not strict JSON.
QString Pretty(const QString& text);

// Relative time in words: "in 2 hours", "1 minute ago".
QString Describe(double seconds);
QString Pad(qint64 n);

// Longer claim values are cut in the claims text.
constexpr qsizetype MaxClaimChars = 1000;

// One line per registered claim found (iss, sub, aud, jti, iat, nbf, exp),
// joined by LF; empty when the payload is not JSON. now: seconds since 1970.
QString ClaimsText(const QString& payload, double now);

// The signature line: its text and how it is coloured.
struct Verdict {
    enum Style { Note, Verified, Invalid };
    Style style = Note;
    QString text;
};

// The check for the header's alg. key: the secret's bytes as typed.
Verdict Verify(const QStringList& parts, const QString& header, const QByteArray& key);

// Equal length and bytes, in time that depends on the lengths only.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b);

struct Result {
    QString header;    // for the header editor
    QString payload;   // for the payload editor
    QString claims;
    QString status;
    bool statusIsError = false;
    bool hasVerdict = false; // false: the signature line stays empty
    Verdict verdict;
};

Result Decode(const QString& token, const QString& secret, double now);

// Seconds since 1970 UTC, with a fraction.
double NowSeconds();

QString SampleSecret();
QString SampleToken();

} // namespace JwtLogic
