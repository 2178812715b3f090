/*
 * Lays clock cards out in a wrapping grid, finds the close box under a point and composes the
 * texts of one card. CloseBoxAt takes its geometry from CardRect, so both need the same width to
 * agree. FaceFor is independent of the layout and reads the zone through TimeZones at the moment
 * passed in.
 */
#include "tools/time/WorldClockCards.h"

#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/time/TimeZones.h"

#include <QTimeZone>
#include <algorithm>

namespace WorldClockCards {

Cell CardRect(qint64 index, qint64 width)
{
    // The last column has no gap after it, hence the added Gap. The minimum of one column keeps a
    // narrow width from causing a division by zero below.
    const qint64 columns = std::max<qint64>(1, (width + Gap) / ColumnWidth);
    Cell c;
    c.w = (width - (columns - 1) * Gap) / columns;
    c.h = CardHeight;
    c.x = (index % columns) * (c.w + Gap);
    c.y = (index / columns) * (c.h + Gap);
    return c;
}

qint64 CloseBoxAt(qint64 count, qint64 width, qint64 x, qint64 y)
{
    for (qint64 i = 0; i < count; ++i) {
        const Cell c = CardRect(i, width);
        // A square 30 units wide, 4 in from the card's top and right edges, borders included.
        if (x >= c.x + c.w - 34 && x <= c.x + c.w - 4 && y >= c.y + 4 && y <= c.y + 34)
            return i;
    }
    return -1;
}

QString DayWord(const QDateTime& card, const QDateTime& local)
{
    if (!card.isValid() || !local.isValid())
        return QString();
    // Calendar dates only, so a daylight-saving change never shifts the count.
    const qint64 n = local.date().daysTo(card.date());
    if (n == 0)
        return QStringLiteral("Today");
    if (n == 1)
        return QStringLiteral("Tomorrow");
    if (n == -1)
        return QStringLiteral("Yesterday");
    if (n > 1)
        return QStringLiteral("In ") + QString::number(n) + QStringLiteral(" days");
    return QString::number(-n) + QStringLiteral(" days ago");
}

bool IsDay(int hour)
{
    return hour >= 6 && hour < 18;
}

Face FaceFor(const QString& id, double now, bool hour24)
{
    Face face;
    const auto zone = TimeZones::ZoneFor(id);
    if (!zone)
        return face;
    const qint64 msecs = DateTimeUtil::MillisFromSeconds(now);
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(msecs, *zone);
    // Needs no test before the dereference, because ZoneFor answers "local" with UTC at worst.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msecs, *TimeZones::ZoneFor(QStringLiteral("local")));
    if (!t.isValid() || !local.isValid())
        return face;
    // Set only once both times are valid; the earlier returns hand back an untouched Face.
    face.valid = true;
    face.city = TimeZones::CityName(id);
    face.offset = TimeZones::OffsetText(TimeZones::OffsetSeconds(*zone, now));
    if (zone->isDaylightTime(t))
        face.offset += QStringLiteral("  (daylight time)");
    face.time = DateTimeUtil::FormatPattern(t, hour24 ? QStringLiteral("HH:mm") : QStringLiteral("h:mm"));
    // The am/pm marker is a field of its own, filled only for the 12-hour clock.
    if (!hour24)
        face.marker = DateTimeUtil::FormatPattern(t, QStringLiteral("a"));
    face.date = DateTimeUtil::FormatPattern(t, QStringLiteral("EEE, MMM d")) + QStringLiteral("  -  ") + DayWord(t, local);
    face.day = IsDay(t.time().hour());
    return face;
}

} // namespace WorldClockCards
