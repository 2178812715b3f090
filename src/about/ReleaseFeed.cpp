/*
 * Turns the text of a JSON release feed into a Release, orders dotted version numbers and sorts
 * web addresses into secure and insecure ones. ParseRelease works step by step on a fresh Release,
 * and one value of the wrong kind makes it return nullptr rather than a half-filled object.
 * ValueText is the one place where JSON scalars become text, so numbers and booleans are accepted
 * wherever a string is. Nothing here keeps state between calls.
 */
#include "about/ReleaseFeed.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QHostAddress>
#include <QUrl>
#include <cmath>
#include <limits>
#include <optional>

namespace ReleaseFeed {

namespace {

// QHostAddress parses literal addresses and looks up no names, so a host name other than localhost
// gives a null address and counts as remote.
bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool IsSecureWebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && IsLoopbackHost(url.host());
}

// Never true together with IsSecureWebAddress, but both are false for an address that is invalid,
// has no host or uses another scheme such as ftp:.
bool IsInsecureWebAddress(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        && !IsLoopbackHost(url.host());
}

// Setting a key again in another letter case replaces the entry along with its spelling: "Linux"
// and then "linux" leaves one entry, listed as "linux".
void DownloadMap::Set(const QString& platform, const QString& url)
{
    mEntries.insert(Fold(platform), qMakePair(platform, url));
}

bool DownloadMap::Contains(const QString& platform) const
{
    return mEntries.contains(Fold(platform));
}

// An unknown platform gives an empty string, the same as a listed but empty address; Contains
// tells the two apart.
QString DownloadMap::Value(const QString& platform) const
{
    return mEntries.value(Fold(platform)).second;
}

QStringList DownloadMap::Platforms() const
{
    QStringList names;
    for (const auto& entry : mEntries)
        names << entry.first;
    // QHash iterates in no fixed order, so sorting gives callers a stable list.
    names.sort();
    return names;
}

QString Release::DownloadURL(const QString& platform) const
{
    if (Downloads.Contains(platform))
        return Downloads.Value(platform);
    return PageURL;
}

namespace {

// The text a scalar JSON value stands for; nothing for arrays and objects,
// which make the document unusable where text is expected.
std::optional<QString> ValueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers smaller than 2^53 are printed as integers, so 12 becomes "12" and never
        // takes an exponent form; 2.5 fails the floor test and is printed as "2.5" below.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QString();
    default:
        return std::nullopt;
    }
}

// A missing member succeeds and leaves target as it was; an explicit null succeeds too but empties
// it. Only an array or object fails.
bool ReadText(const QJsonObject& object, const char* name, QString& target)
{
    const auto it = object.constFind(QLatin1String(name));
    if (it == object.constEnd())
        return true;
    const auto text = ValueText(it.value());
    if (!text)
        return false;
    target = *text;
    return true;
}

} // namespace

std::shared_ptr<Release> ParseRelease(const QString& json)
{
    // Some servers put a byte-order mark in front of UTF-8 text.
    const QString text = json.startsWith(QChar(0xFEFF)) ? json.mid(1) : json;
    if (text.trimmed().isEmpty())
        return nullptr;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nullptr;
    const QJsonObject object = document.object();

    auto release = std::make_shared<Release>();
    const auto version = object.constFind(QLatin1String("version"));
    if (version == object.constEnd())
        return nullptr;
    const auto versionText = ValueText(version.value());
    if (!versionText)
        return nullptr;
    // Trimming comes before the empty check, so a version of spaces or null is refused and a
    // returned Release always has some version text.
    release->Version = versionText->trimmed();
    if (release->Version.isEmpty())
        return nullptr;

    if (!ReadText(object, "product", release->Product) || !ReadText(object, "released", release->ReleaseDate)
        || !ReadText(object, "url", release->PageURL))
        return nullptr;

    const auto notes = object.constFind(QLatin1String("notes"));
    if (notes != object.constEnd()) {
        const QJsonValue value = notes.value();
        if (value.isArray()) {
            QStringList lines;
            for (const QJsonValue& element : value.toArray()) {
                const auto line = ValueText(element);
                if (!line)
                    return nullptr;
                lines << *line;
            }
            release->Notes = lines.join(QStringLiteral("\r\n"));
        } else if (value.isObject()) {
            // Only an empty object can be read as a (empty) list of lines.
            if (!value.toObject().isEmpty())
                return nullptr;
        } else {
            // Arrays and objects were dealt with above, so ValueText has a value to dereference
            // here; null gives empty notes.
            release->Notes = *ValueText(value);
        }
    }

    const auto downloads = object.constFind(QLatin1String("downloads"));
    if (downloads != object.constEnd()) {
        const QJsonValue value = downloads.value();
        if (value.isObject()) {
            const QJsonObject map = value.toObject();
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                const auto url = ValueText(it.value());
                if (!url)
                    return nullptr;
                release->Downloads.Set(it.key(), *url);
            }
        } else if (!(value.isArray() && value.toArray().isEmpty())) {
            return nullptr;
        }
    }
    return release;
}

namespace {

// A version part as a number: optional sign, then the leading run of
// decimal digits (saturating); anything else counts as 0.
qint64 PartValue(const QString& part)
{
    const QString text = part.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        const int digit = c - u'0';
        // Tested before multiplying, so the product cannot overflow. With value at
        // 922337203685477580, a digit 7 still gives exactly max, while a digit 8 is over the bound
        // and saturates.
        if (value > (max - digit) / 10) {
            value = max;
            // Skip the remaining digits; the value stays saturated.
            continue;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

QStringList VersionParts(const QString& version)
{
    QString text = version.trimmed();
    text.remove(QLatin1Char('v'), Qt::CaseInsensitive);
    // The split keeps empty parts, so "1..2" has three, the middle one later counting as 0.
    return text.split(QLatin1Char('.'));
}

} // namespace

// Parts are compared as numbers from the left and the first difference decides; the shorter
// version is padded with zeros. "1.10" is newer than "1.9" because 10 > 9, "v1.2" equals "1.2.0",
// and "2.0b1" equals "2.0" since reading "0b1" stops at the b.
qint64 CompareVersions(const QString& a, const QString& b)
{
    const QStringList left = VersionParts(a);
    const QStringList right = VersionParts(b);
    const qsizetype n = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = i < left.size() ? PartValue(left[i]) : 0;
        const qint64 y = i < right.size() ? PartValue(right[i]) : 0;
        if (x < y)
            return -1;
        if (x > y)
            return 1;
    }
    return 0;
}

QString CurrentPlatform()
{
    return QStringLiteral("linux");
}

} // namespace ReleaseFeed
