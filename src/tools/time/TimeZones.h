#pragma once
// The zones the time tools offer, how they are named, resolved and offset,
// and the text form in which a tool keeps a list of them. No state.
// A zone identifier is an IANA name or "local" (this computer's zone).
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

namespace TimeZones {

// The 63 identifiers every zone menu offers, in menu order (a new list).
QStringList Identifiers();

// "Los Angeles" for "America/Los_Angeles"; "This computer" for "local".
QString CityName(const QString& id);
// "Los Angeles (America)"; "This computer (Berlin)" for "local".
QString DisplayName(const QString& id);

// The zone of an identifier, or nothing when this computer does not know it.
std::optional<QTimeZone> ZoneFor(const QString& id);

// Whole seconds east of Greenwich in force at the instant (seconds since 1970).
qint64 OffsetSeconds(const QTimeZone& zone, double instant);
// "UTC+5:30", "UTC-5", "UTC+0".
QString OffsetText(qint64 seconds);

// A kept list of zones as one setting: joined by ";"; reading drops empty
// parts and keeps everything else as stored.
QStringList ReadList(const QString& text);
QString WriteList(const QStringList& ids);

} // namespace TimeZones
