/*
 * Resolves zone identifiers to zones and turns them into names and offset texts. The naming
 * functions test for "local", then "UTC", and otherwise cut the identifier up as text without
 * asking whether the zone exists. That question is settled by ZoneFor, so a caller has to test its
 * result before using the zone. OffsetSeconds and OffsetText then give a resolved zone's offset as
 * a number and as a label.
 */
#include "tools/time/TimeZones.h"

#include "tools/shared/datetime/DateTimeUtil.h"

#include <QDateTime>
#include <cmath>

namespace TimeZones {

namespace {

// Adjacent literals join into one string, so each line but the last must end in ";" or two names
// would run together. There is none after the final name, because Identifiers keeps empty parts
// and would return an empty identifier.
const char kIdentifiers[] =
    "UTC;Pacific/Honolulu;America/Anchorage;America/Los_Angeles;America/Vancouver;America/Phoenix;"
    "America/Denver;America/Chicago;America/Mexico_City;America/New_York;America/Toronto;America/Bogota;"
    "America/Lima;America/Caracas;America/Halifax;America/St_Johns;America/Santiago;America/Sao_Paulo;"
    "America/Argentina/Buenos_Aires;Atlantic/Reykjavik;Europe/London;Europe/Dublin;Europe/Lisbon;Europe/Madrid;"
    "Europe/Paris;Europe/Amsterdam;Europe/Berlin;Europe/Zurich;Europe/Rome;Europe/Stockholm;Europe/Warsaw;"
    "Europe/Athens;Europe/Helsinki;Europe/Kiev;Europe/Istanbul;Europe/Moscow;Africa/Lagos;Africa/Cairo;"
    "Africa/Johannesburg;Africa/Nairobi;Asia/Jerusalem;Asia/Riyadh;Asia/Dubai;Asia/Tehran;Asia/Karachi;"
    "Asia/Kolkata;Asia/Kathmandu;Asia/Dhaka;Asia/Bangkok;Asia/Jakarta;Asia/Singapore;Asia/Hong_Kong;"
    "Asia/Shanghai;Asia/Taipei;Asia/Manila;Asia/Seoul;Asia/Tokyo;Australia/Perth;Australia/Adelaide;"
    "Australia/Brisbane;Australia/Sydney;Pacific/Auckland;Pacific/Fiji";

bool IsLocal(const QString& id)
{
    return id.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0;
}

bool IsUtc(const QString& id)
{
    return id.compare(QLatin1String("UTC"), Qt::CaseInsensitive) == 0;
}

// Falls back to UTC when the system reports no usable zone, so "local" resolves in every case.
QTimeZone CurrentZone()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone.isValid() ? zone : QTimeZone::utc();
}

// Names come from settings files too: only plain zone-name characters, no
// path steps, so nothing but a zone name reaches the zone database.
bool LooksLikeZoneName(const QString& id)
{
    if (id.isEmpty() || id.size() > 64 || id.startsWith(QLatin1Char('/')) || id.endsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : id) {
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('/') || c == QLatin1Char('_')
            || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.') || c == QLatin1Char(':');
        if (!ok)
            return false;
    }
    // Splitting exposes each step of the name: "a//b" has an empty part and "../x" one that begins
    // with a dot, and both are refused. A dot later in a part is accepted.
    const QStringList parts = id.split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part.isEmpty() || part.startsWith(QLatin1Char('.')))
            return false;
    return true;
}

} // namespace

QStringList Identifiers()
{
    return QString::fromLatin1(kIdentifiers).split(QLatin1Char(';'));
}

QString CityName(const QString& id)
{
    if (IsLocal(id))
        return QStringLiteral("This computer");
    if (IsUtc(id))
        return QStringLiteral("UTC");
    // Takes what follows the last slash, so "America/Argentina/Buenos_Aires" gives "Buenos Aires".
    // A name without a slash is used whole.
    QString last = id.section(QLatin1Char('/'), -1);
    return last.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString DisplayName(const QString& id)
{
    if (IsLocal(id)) {
        // The system zone's IANA name gives its city; a zone known only by an
        // abbreviation ("UTC", "CET") shows that.
        const QTimeZone zone = CurrentZone();
        QString name = QString::fromUtf8(zone.id());
        if (name.contains(QLatin1Char('/')))
            name = CityName(name);
        else if (name.isEmpty())
            name = DateTimeUtil::Abbreviation(zone, QDateTime::currentMSecsSinceEpoch());
        return QStringLiteral("This computer (") + name + QLatin1Char(')');
    }
    if (IsUtc(id))
        return QStringLiteral("UTC");
    QString region = id.section(QLatin1Char('/'), 0, 0);
    region.replace(QLatin1Char('_'), QLatin1Char(' '));
    return CityName(id) + QStringLiteral(" (") + region + QLatin1Char(')');
}

std::optional<QTimeZone> ZoneFor(const QString& id)
{
    // Must come before the lookup: "local" passes the character test but is not a name in the zone
    // database.
    if (IsLocal(id))
        return CurrentZone();
    if (!LooksLikeZoneName(id))
        return std::nullopt;
    const QTimeZone zone(id.toUtf8());
    if (!zone.isValid())
        return std::nullopt;
    return zone;
}

qint64 OffsetSeconds(const QTimeZone& zone, double instant)
{
    // Casting a NaN or an infinity to an integer is undefined, so they are turned away first. The
    // 0 returned here looks the same as a real offset of zero.
    if (!zone.isValid() || !std::isfinite(instant))
        return 0;
    // Floor rather than a bare cast, which rounds toward zero: half a second before 1970 belongs
    // to second -1, not 0.
    const qint64 whole = static_cast<qint64>(std::floor(instant));
    const QDateTime at = QDateTime::fromSecsSinceEpoch(whole, Qt::UTC);
    if (!at.isValid())
        return 0;
    return zone.offsetFromUtc(at);
}

// The sign is kept apart from the hours, since -1800 has an hour count of 0 and would lose it; it
// reads "UTC-0:30". Minutes are padded to two digits and left out when zero.
QString OffsetText(qint64 seconds)
{
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const qint64 a = seconds < 0 ? -seconds : seconds;
    const qint64 h = a / 3600;
    const qint64 m = (a % 3600) / 60;
    QString text = QStringLiteral("UTC") + sign + QString::number(h);
    if (m > 0)
        text += QLatin1Char(':') + QString::number(m).rightJustified(2, QLatin1Char('0'));
    return text;
}

// Identifiers are not checked here. An entry that names no zone stays in the list until ZoneFor is
// asked about it. A ";" cannot occur in a name that ZoneFor accepts, so the separator is
// unambiguous.
QStringList ReadList(const QString& text)
{
    return text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString WriteList(const QStringList& ids)
{
    return ids.join(QLatin1Char(';'));
}

} // namespace TimeZones
