#pragma once
// What the world clock's cards show and where they sit: the grid, the texts
// of one card at one instant, the day word and the close boxes. QtCore only;
// the view paints from these.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace WorldClockCards {

constexpr qint64 CardHeight = 132;
constexpr qint64 Gap = 12;
constexpr qint64 ColumnWidth = 242; // a 230-pixel card and its gap

struct Cell {
    qint64 x = 0;
    qint64 y = 0;
    qint64 w = 0;
    qint64 h = 0;
};

// The cell of card `index` on a canvas `width` pixels wide.
Cell CardRect(qint64 index, qint64 width);

// The card whose close box (a 31 x 31 square 4 pixels in from the card's
// top-right corner) holds the point, or -1. Every index counts, also one
// whose zone is unknown and whose cell is empty.
qint64 CloseBoxAt(qint64 count, qint64 width, qint64 x, qint64 y);

// "Today", "Tomorrow", "Yesterday", "In 3 days", "2 days ago": the card's
// calendar date against this computer's.
QString DayWord(const QDateTime& card, const QDateTime& local);

// Day from 6:00 to 17:59, night otherwise.
bool IsDay(int hour);

// The texts of one card.
struct Face {
    bool valid = false;   // false: the zone is unknown and the cell stays empty
    QString city;
    QString offset;       // "UTC+1", with "  (daylight time)" while DST is in force
    QString time;         // "14:05" or "2:05"
    QString marker;       // "PM" in 12-hour mode, else empty
    QString date;         // "Mon, Oct 19  -  Today"
    bool day = true;
};

// The card of zone `id` at the instant `now` (seconds since 1970).
Face FaceFor(const QString& id, double now, bool hour24);

} // namespace WorldClockCards
