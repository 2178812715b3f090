#include "tools/network/RestHistory.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

bool IsSecretHeader(const QString& line)
{
    QString t = line.trimmed();
    while (t.startsWith(QLatin1Char('#')))
        t = t.mid(1).trimmed();
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    const QString name = (colon < 0 ? t : t.left(colon)).trimmed();
    for (const char* secret : {"Authorization", "Proxy-Authorization", "Cookie"})
        if (name.compare(QLatin1String(secret), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The address without "user:password@". Text that does not parse as an
// address is cleaned by hand so nothing before an "@" in the authority stays.
QString WithoutCredentials(const QString& url)
{
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    const qsizetype authorityStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    qsizetype authorityEnd = url.size();
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = url.indexOf(stop, authorityStart);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
    if (at < authorityStart || authorityEnd == authorityStart)
        return url;
    return url.left(authorityStart) + url.mid(at + 1);
}

QJsonObject ToJson(const RestSpec& s)
{
    QJsonObject o;
    o.insert(QStringLiteral("method"), s.Method);
    o.insert(QStringLiteral("url"), s.Url);
    o.insert(QStringLiteral("headers"), s.Headers);
    o.insert(QStringLiteral("authKind"), s.AuthKind);
    o.insert(QStringLiteral("authUser"), s.AuthUser);
    o.insert(QStringLiteral("bodyType"), s.BodyType);
    o.insert(QStringLiteral("body"), s.Body);
    o.insert(QStringLiteral("followRedirects"), s.FollowRedirects);
    o.insert(QStringLiteral("verifyCertificates"), s.VerifyCertificates);
    o.insert(QStringLiteral("timeoutSeconds"), s.TimeoutSeconds);
    return o;
}

RestSpec FromJson(const QJsonObject& o)
{
    RestSpec s;
    s.Method = o.value(QStringLiteral("method")).toString();
    s.Url = o.value(QStringLiteral("url")).toString();
    s.Headers = o.value(QStringLiteral("headers")).toString();
    s.AuthKind = qBound(qint64(0), o.value(QStringLiteral("authKind")).toInteger(0), qint64(2));
    s.AuthUser = o.value(QStringLiteral("authUser")).toString();
    s.BodyType = qBound(qint64(0), o.value(QStringLiteral("bodyType")).toInteger(0), qint64(3));
    s.Body = o.value(QStringLiteral("body")).toString();
    s.FollowRedirects = o.value(QStringLiteral("followRedirects")).toBool(true);
    s.VerifyCertificates = o.value(QStringLiteral("verifyCertificates")).toBool(true);
    s.TimeoutSeconds = qBound(qint64(1), o.value(QStringLiteral("timeoutSeconds")).toInteger(30), qint64(60));
    // Whatever an older or edited file holds, secrets are not restored.
    return RestHistory::Sanitized(s);
}

bool SameRequest(const RestSpec& a, const RestSpec& b)
{
    return a == b;
}

} // namespace

namespace RestHistory {

RestSpec Sanitized(const RestSpec& spec)
{
    RestSpec s = spec;
    s.AuthPass.clear();
    s.AuthToken.clear();
    QStringList kept;
    const QStringList lines = s.Headers.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        if (!IsSecretHeader(line))
            kept << line;
    s.Headers = kept.join(QLatin1Char('\n'));
    s.Url = WithoutCredentials(s.Url);
    return s;
}

QList<RestSpec> Load(const QString& stored)
{
    QList<RestSpec> specs;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    if (!doc.isArray())
        return specs;
    const QJsonArray array = doc.array();
    for (const QJsonValue& v : array) {
        if (!v.isObject())
            continue;
        specs << FromJson(v.toObject());
        if (specs.size() == MaxEntries)
            break;
    }
    return specs;
}

QString Add(const QString& stored, const RestSpec& spec)
{
    const RestSpec entry = Sanitized(spec);
    QJsonArray array;
    array.append(ToJson(entry));
    for (const RestSpec& old : Load(stored)) {
        if (array.size() == MaxEntries)
            break;
        if (!SameRequest(old, entry))
            array.append(ToJson(old));
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString MenuTitle(const RestSpec& spec)
{
    const QString method = spec.Method.isEmpty() ? QStringLiteral("GET") : spec.Method;
    QString title = method + QStringLiteral("  ") + spec.Url;
    // Cut by code points so a character outside the BMP is never split.
    const QList<uint> points = title.toUcs4();
    if (points.size() > 60) {
        QList<uint> head = points.mid(0, 59);
        title = QString::fromUcs4(reinterpret_cast<const char32_t*>(head.constData()), head.size())
            + QStringLiteral("…");
    }
    return title;
}

} // namespace RestHistory
