/*
 * Turns the list of past REST requests into a JSON text and back, leaving secrets out both ways.
 * Add puts a new request in front of what Load reads from the old text and returns the new text;
 * storing it is up to the caller. Sanitized runs on the request being added and, through FromJson,
 * on each one loaded, so both sides of the duplicate check have the same form. Which names count
 * as secret is decided by LooksSecretName for headers, query, form and JSON bodies, with three
 * header names fixed in IsSecretHeader.
 */
#include "tools/network/RestHistory.h"
#include "common/Utf8.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

namespace {

bool IsSecretHeader(const QString& line)
{
    QString t = line.trimmed();
    // Lines switched off with "#" are checked as well: "# # Cookie: a" is still seen as "Cookie".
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
    // The authority ends at whichever of the three comes first, so an "@" in the path or query is
    // not taken for the end of a login.
    for (QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = url.indexOf(stop, authorityStart);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
    // The second test covers an address such as "/a@b": its authority is empty, the search start
    // becomes -1, which means the end of the text, and the "@" of the path would be found.
    if (at < authorityStart || authorityEnd == authorityStart)
        return url;
    return url.left(authorityStart) + url.mid(at + 1);
}

void Note(QStringList* names, const QString& name)
{
    // The list may be null when the caller does not ask for names. A name differing only in case
    // is noted once.
    if (names && !names->contains(name, Qt::CaseInsensitive))
        names->append(name);
}

// "Name: value" lines: a secret-looking name keeps its colon, not its value.
QString ScrubHeaderLines(const QString& headers, QStringList* names)
{
    QStringList kept;
    const QStringList lines = headers.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // These lines go completely and are not noted in `names`.
        if (IsSecretHeader(line))
            continue;
        QString t = line.trimmed();
        while (t.startsWith(QLatin1Char('#')))
            t = t.mid(1).trimmed();
        const qsizetype colon = t.indexOf(QLatin1Char(':'));
        const QString name = (colon < 0 ? t : t.left(colon)).trimmed();
        if (name.isEmpty() || !RestHistory::LooksSecretName(name)) {
            kept << line;
            continue;
        }
        Note(names, name);
        // Cut from the original line, so indent and "#" survive: "# X-Api-Key: abc" becomes "#
        // X-Api-Key:". Without a colon the whole line is left out.
        if (colon >= 0)
            kept << line.left(line.indexOf(QLatin1Char(':')) + 1);
    }
    return kept.join(QLatin1Char('\n'));
}

// "a=1&api_key=x" parts: a secret-looking name keeps "=", not its value.
QString ScrubPairs(const QString& text, QChar separator, QStringList* names)
{
    QStringList parts = text.split(separator);
    for (QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString rawName = eq < 0 ? part : part.left(eq);
        // Decoded just for the check: "api%5Fkey=x" is recognised as "api_key" and kept as
        // "api%5Fkey=". "+" is replaced before the percent escapes, so an escaped plus stays a
        // plus.
        QString name = rawName.trimmed();
        name.replace(QLatin1Char('+'), QLatin1Char(' '));
        name = QUrl::fromPercentEncoding(name.toUtf8());
        if (eq < 0 || !RestHistory::LooksSecretName(name))
            continue;
        Note(names, name);
        // Cuts after the first "=", so nothing of a value that holds "=" itself remains:
        // "token=a=b" becomes "token=".
        part = part.left(eq + 1);
    }
    return parts.join(separator);
}

QString ScrubQuery(const QString& url, QStringList* names)
{
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    if (q < 0)
        return url;
    // The fragment is kept apart and unchanged: "?a=1&token=x#top" becomes "?a=1&token=#top".
    qsizetype end = url.indexOf(QLatin1Char('#'), q);
    if (end < 0)
        end = url.size();
    return url.left(q + 1) + ScrubPairs(url.mid(q + 1, end - q - 1), QLatin1Char('&'), names) + url.mid(end);
}

// The end of the JSON string starting at `i` (a quote): the index after
// its closing quote.
qsizetype SkipString(const QString& json, qsizetype i)
{
    for (++i; i < json.size(); ++i) {
        if (json[i] == u'\\')
            ++i;
        else if (json[i] == u'"')
            return i + 1;
    }
    return json.size();
}

// A JSON object body: the values of its top-level secret-looking members
// become "". The text is edited in place, so order and layout stay.
QString ScrubJsonBody(const QString& body, QStringList* names)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    // The scan below does no checking of its own and relies on valid JSON. Arrays and other text
    // are returned as they are.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return body;
    QString out;
    qsizetype i = body.indexOf(QLatin1Char('{')) + 1;
    out += body.left(i);
    while (i < body.size()) {
        // Expecting a member name, or the closing brace.
        const qsizetype keyStart = body.indexOf(QLatin1Char('"'), i);
        // Happens for an empty object; the rest of the text is added after the loop.
        if (keyStart < 0)
            break;
        const qsizetype keyEnd = SkipString(body, keyStart);
        const QString rawKey = body.mid(keyStart, keyEnd - keyStart);
        const QString key = QJsonDocument::fromJson(QByteArrayLiteral("[") + rawKey.toUtf8() + QByteArrayLiteral("]"))
                                .array().at(0).toString();
        qsizetype valueStart = body.indexOf(QLatin1Char(':'), keyEnd) + 1;
        while (valueStart < body.size() && body[valueStart].isSpace())
            ++valueStart;
        // The value runs to the next "," or "}" outside strings and nesting.
        qsizetype j = valueStart;
        // Counts open brackets, so commas inside a nested value do not end it. {"token": [1,2],
        // "a": 3} becomes {"token": "", "a": 3}.
        int depth = 0;
        while (j < body.size()) {
            const QChar c = body[j];
            if (c == u'"') {
                // Brackets and commas inside a string must not be counted.
                j = SkipString(body, j);
                continue;
            }
            if (c == u'{' || c == u'[')
                ++depth;
            else if (c == u'}' || c == u']') {
                // At depth 0 this is the closing brace of the object itself.
                if (depth == 0)
                    break;
                --depth;
            } else if (c == u',' && depth == 0)
                break;
            ++j;
        }
        // Blanks after the value are not part of it, so they are kept even when the value is
        // replaced.
        qsizetype valueEnd = j;
        while (valueEnd > valueStart && body[valueEnd - 1].isSpace())
            --valueEnd;
        out += body.mid(i, valueStart - i);
        if (RestHistory::LooksSecretName(key)) {
            Note(names, key);
            out += QStringLiteral("\"\"");
        } else {
            out += body.mid(valueStart, valueEnd - valueStart);
        }
        // Copies those blanks and the "," or "}" that ended the value; the next round starts right
        // behind it.
        out += body.mid(valueEnd, j + 1 - valueEnd);
        i = j + 1;
        if (j >= body.size() || body[j] == u'}')
            break;
    }
    out += body.mid(i);
    return out;
}

QJsonObject ToJson(const RestSpec& s)
{
    // AuthPass and AuthToken have no key here, so neither is ever written.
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
    // Only when set, so entries of plain requests read as before.
    if (s.ImpliedMethod)
        o.insert(QStringLiteral("impliedMethod"), true);
    if (s.CurlData)
        o.insert(QStringLiteral("curlData"), true);
    return o;
}

RestSpec FromJson(const QJsonObject& o)
{
    RestSpec s;
    s.Method = o.value(QStringLiteral("method")).toString();
    s.Url = o.value(QStringLiteral("url")).toString();
    s.Headers = o.value(QStringLiteral("headers")).toString();
    // Stored numbers are brought into range: 5 becomes 2, and a missing or non-integer value
    // becomes 0.
    s.AuthKind = qBound(qint64(0), o.value(QStringLiteral("authKind")).toInteger(0), qint64(2));
    s.AuthUser = o.value(QStringLiteral("authUser")).toString();
    s.BodyType = qBound(qint64(0), o.value(QStringLiteral("bodyType")).toInteger(0), qint64(3));
    s.Body = o.value(QStringLiteral("body")).toString();
    // Missing in an entry, these two count as true, and the timeout below as 30 seconds, limited
    // to 1 to 60.
    s.FollowRedirects = o.value(QStringLiteral("followRedirects")).toBool(true);
    s.VerifyCertificates = o.value(QStringLiteral("verifyCertificates")).toBool(true);
    s.TimeoutSeconds = qBound(qint64(1), o.value(QStringLiteral("timeoutSeconds")).toInteger(30), qint64(60));
    s.ImpliedMethod = o.value(QStringLiteral("impliedMethod")).toBool(false);
    s.CurlData = o.value(QStringLiteral("curlData")).toBool(false);
    // Whatever an older or edited file holds, secrets are not restored.
    return RestHistory::Sanitized(s);
}

bool SameRequest(const RestSpec& a, const RestSpec& b)
{
    return a == b;
}

} // namespace

namespace RestHistory {

// Matches parts of words, so harmless names can be caught too: "monkey" contains "key" and
// "X-Author" contains "auth". Their values are then left out as well.
bool LooksSecretName(QStringView name)
{
    static const char* const parts[] = {"token", "key",  "secret",    "password",  "passwd",
                                        "auth",  "session", "signature", "credential"};
    for (const char* part : parts)
        if (name.contains(QLatin1String(part), Qt::CaseInsensitive))
            return true;
    return false;
}

RestSpec Sanitized(const RestSpec& spec, QStringList* leftOut)
{
    RestSpec s = spec;
    s.AuthPass.clear();
    s.AuthToken.clear();
    s.Headers = ScrubHeaderLines(s.Headers, leftOut);
    s.Url = ScrubQuery(WithoutCredentials(s.Url), leftOut);
    // Type 1 holds one "name=value" pair per line. Other types are tried as a JSON object, and
    // text that is not one stays unchanged.
    if (s.BodyType == 1)
        s.Body = ScrubPairs(s.Body, QLatin1Char('\n'), leftOut);
    else
        s.Body = ScrubJsonBody(s.Body, leftOut);
    return s;
}

QList<RestSpec> Load(const QString& stored)
{
    QList<RestSpec> specs;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8());
    // Empty or damaged text gives an empty list, not an error.
    if (!doc.isArray())
        return specs;
    const QJsonArray array = doc.array();
    for (const QJsonValue& v : array) {
        if (!v.isObject())
            continue;
        specs << FromJson(v.toObject());
        // Entries are stored newest first, so the limit cuts off the oldest.
        if (specs.size() == MaxEntries)
            break;
    }
    return specs;
}

QString Add(const QString& stored, const RestSpec& spec)
{
    // Cleaned before the comparison, because loaded entries are clean too; an uncleaned one would
    // not match its own earlier copy.
    const RestSpec entry = Sanitized(spec);
    QJsonArray array;
    array.append(ToJson(entry));
    for (const RestSpec& old : Load(stored)) {
        if (array.size() == MaxEntries)
            break;
        // An equal older entry is skipped, so repeating a request moves it to the front instead of
        // listing it twice.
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
    // A title of 60 code points stays whole; one of 61 is cut to 59 plus the ellipsis, which makes
    // 60 again.
    if (points.size() > 60) {
        QList<uint> head = points.mid(0, 59);
        title = Gearloft::TextFromCodePoints(reinterpret_cast<const char32_t*>(head.constData()), head.size())
            + QStringLiteral("…");
    }
    return title;
}

} // namespace RestHistory
