#include "tools/security/JwtLogic.h"
#include "tools/json/JSONParser.h"
#include "common/Format.h"
#include "common/Utf8.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QTimeZone>
#include <cmath>

namespace JwtLogic {

namespace {

bool IsBase64UrlChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == '-' || u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// The root of strict JSON text, or a nil node when it is not JSON.
JSONNode ParseOrNil(const QString& text)
{
    try {
        JSONParser parser;
        return parser.Parse(text);
    } catch (const JSONParseException&) {
        return {};
    }
}

QString UtcDate(double seconds)
{
    const qint64 whole = static_cast<qint64>(std::floor(seconds));
    const QDateTime t = QDateTime::fromSecsSinceEpoch(whole, QTimeZone::utc());
    const QDate d = t.date();
    const QTime tm = t.time();
    QString year = QString::number(std::abs(d.year())).rightJustified(4, QLatin1Char('0'));
    if (d.year() < 0)
        year.prepend(QLatin1Char('-'));
    return year + QLatin1Char('-') + Pad(d.month()) + QLatin1Char('-') + Pad(d.day()) + QLatin1Char(' ')
        + Pad(tm.hour()) + QLatin1Char(':') + Pad(tm.minute()) + QLatin1Char(':') + Pad(tm.second());
}

constexpr double DateBound = 253402000000.0;

} // namespace

bool Base64UrlDecode(const QString& part, QString& out)
{
    if (part.isEmpty()) {
        out.clear();
        return true;
    }
    for (QChar c : part) {
        if (!IsBase64UrlChar(c))
            return false;
    }
    QByteArray b64 = part.toLatin1();
    b64.replace('-', '+').replace('_', '/');
    while (b64.size() % 4 != 0)
        b64.append('=');
    // Lenient decoding: a lone last character of a group is dropped.
    out = Gearloft::TextFromUtf8(QByteArray::fromBase64(b64));
    return true;
}

QString Pretty(const QString& text)
{
    const JSONNode root = ParseOrNil(text);
    return root.IsNil() ? text : root.ToJSON(QStringLiteral("  "), false);
}

QString Pad(qint64 n)
{
    QString s = QString::number(n);
    if (s.size() < 2)
        s.prepend(QLatin1Char('0'));
    return s;
}

QString Describe(double seconds)
{
    const double a = std::fabs(seconds);
    struct Unit { double below; double divisor; const char* word; };
    static const Unit units[] = {
        {60, 1, "second"}, {3600, 60, "minute"}, {86400, 3600, "hour"}, {31536000, 86400, "day"}, {0, 31536000, "year"},
    };
    const Unit* unit = &units[4];
    for (const Unit& u : units) {
        if (u.below > 0 && a < u.below) {
            unit = &u;
            break;
        }
    }
    const double count = std::floor(a / unit->divisor);
    QString s = QString::number(count, 'f', 0) + QLatin1Char(' ') + QLatin1String(unit->word);
    if (count != 1)
        s += QLatin1Char('s');
    return seconds < 0 ? s + QStringLiteral(" ago") : QStringLiteral("in ") + s;
}

namespace {
QString ClaimsOf(const JSONNode& root, double now)
{
    if (root.IsNil())
        return {};
    static const char* const names[] = {"iss", "sub", "aud", "jti", "iat", "nbf", "exp"};
    QStringList lines;
    for (const char* name : names) {
        const QString key = QString::fromLatin1(name);
        const JSONNode member = root.ChildByKey(key);
        if (member.IsNil())
            continue;
        QString value = member.DecodedString();
        const bool timeClaim = key == QLatin1String("iat") || key == QLatin1String("nbf") || key == QLatin1String("exp");
        if (timeClaim && member.Kind() == JSONNode::Number) {
            const double seconds = member.Raw().toDouble();
            if (std::fabs(seconds) < DateBound)
                value = UtcDate(seconds) + QStringLiteral(" UTC (") + Describe(seconds - now) + QLatin1Char(')');
            if (key == QLatin1String("exp") && now > seconds)
                value += QStringLiteral("  EXPIRED");
        }
        // A claim of megabytes would only stall the claims area.
        if (value.size() > MaxClaimChars)
            value = value.left(MaxClaimChars) + QStringLiteral("\u2026 (%1 characters)").arg(Gearloft::FormatCount(value.size()));
        lines.append(key + QStringLiteral(":  ") + value);
    }
    return lines.join(QLatin1Char('\n'));
}
} // namespace

QString ClaimsText(const QString& payload, double now)
{
    return ClaimsOf(ParseOrNil(payload), now);
}

bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = qMax(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= static_cast<unsigned>(x ^ y);
    }
    return diff == 0;
}

namespace {
Verdict VerifyWith(const QStringList& parts, const JSONNode& root, const QByteArray& key)
{
    Verdict v;
    if (root.IsNil()) {
        v.style = Verdict::Invalid;
        v.text = QStringLiteral("The header is not valid JSON, so the signature can't be checked.");
        return v;
    }
    const JSONNode alg = root.ChildByKey(QStringLiteral("alg"));
    const QString name = alg.IsNil() ? QString() : alg.DecodedString();
    const bool hs256 = name.compare(QLatin1String("HS256"), Qt::CaseInsensitive) == 0;
    const bool hs512 = name.compare(QLatin1String("HS512"), Qt::CaseInsensitive) == 0;
    if (!hs256 && !hs512) {
        if (name.compare(QLatin1String("HS384"), Qt::CaseInsensitive) == 0)
            v.text = QStringLiteral("Algorithm ") + name
                + QStringLiteral(": HS384 signatures can't be checked here (only HS256 and HS512 are).");
        else if (name.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            v.text = QStringLiteral("Unsecured token (alg: none): there is no signature to check.");
        else
            v.text = QStringLiteral("Algorithm ") + name + QStringLiteral(": the signature is not checked (it needs a public key).");
        return v;
    }
    if (key.isEmpty()) {
        v.text = QStringLiteral("Enter the secret above to check the ") + name + QStringLiteral(" signature.");
        return v;
    }
    const QByteArray input = (parts.value(0) + QLatin1Char('.') + parts.value(1)).toUtf8();
    const QByteArray mac = QMessageAuthenticationCode::hash(
        input, key, hs256 ? QCryptographicHash::Sha256 : QCryptographicHash::Sha512);
    const QByteArray expected = mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (ConstantTimeEquals(expected, parts.value(2).toUtf8())) {
        v.style = Verdict::Verified;
        v.text = QStringLiteral("Signature verified (") + name + QLatin1Char(')');
    } else {
        v.style = Verdict::Invalid;
        v.text = QStringLiteral("Invalid signature (") + name + QLatin1Char(')');
    }
    return v;
}
} // namespace

Verdict Verify(const QStringList& parts, const QString& header, const QByteArray& key)
{
    return VerifyWith(parts, ParseOrNil(header), key);
}

Result Decode(const QString& token, const QString& secret, double now)
{
    Result r;
    QString cleaned = token;
    cleaned.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char(' '));
    if (cleaned.isEmpty()) {
        r.status = QStringLiteral("Paste a JSON Web Token (it looks like xxxxx.yyyyy.zzzzz).");
        return r;
    }
    const QStringList parts = cleaned.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        r.status = QStringLiteral("A JWT has three parts separated by dots; this has %1.").arg(parts.size());
        r.statusIsError = true;
        return r;
    }
    QString header;
    QString payload;
    if (!Base64UrlDecode(parts[0], header) || !Base64UrlDecode(parts[1], payload)) {
        r.status = QStringLiteral("The header or payload is not valid Base64.");
        r.statusIsError = true;
        return r;
    }
    // Each part is parsed once and serves the editor, the claims and the check.
    const JSONNode headerRoot = ParseOrNil(header);
    const JSONNode payloadRoot = ParseOrNil(payload);
    r.header = headerRoot.IsNil() ? header : headerRoot.ToJSON(QStringLiteral("  "), false);
    r.payload = payloadRoot.IsNil() ? payload : payloadRoot.ToJSON(QStringLiteral("  "), false);
    r.claims = ClaimsOf(payloadRoot, now);
    r.status = QStringLiteral("Decoded.");
    r.hasVerdict = true;
    r.verdict = VerifyWith(parts, headerRoot, secret.toUtf8());
    return r;
}

double NowSeconds()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QString SampleSecret()
{
    return QStringLiteral("gearloft-sample-key");
}

QString SampleToken()
{
    return QStringLiteral("eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkphbmUgRG9lIiwiYWRtaW4iOnRydWUsImlhdCI6MTcwMDAwMDAwMH0.QF6QpZGt6In5IfKIQzRS0EVLVSLNYYjjR00encO32iM");
}

} // namespace JwtLogic
