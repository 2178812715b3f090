#pragma once
// Category colours, the rounded tool badge and the favourite heart. The draw
// functions leave the painter's font and pen changed; callers set their own
// state again afterwards.
#include <QColor>
#include <QString>
#include <QtGlobal>

class ITool;
class QPainter;

namespace ToolBadges {

// Colour of a category, compared ignoring case; grey for any other name.
QColor CategoryColor(const QString& category);

// Badge of `tool` as a `size` square with its top-left corner at (x, y).
void Draw(QPainter& g, qint64 x, qint64 y, qint64 size, const ITool& tool);

// Heart glyph centred in the `size` square at (x, y), solid or outline.
void DrawHeart(QPainter& g, qint64 x, qint64 y, qint64 size, bool filled, const QColor& colour);

// The badge text: the icon text, else the first character of the name.
QString BadgeLabel(const ITool& tool);
// Point size of a badge label: smaller for three or more code points.
double LabelPointSize(const QString& label, qint64 size);
double HeartPointSize(qint64 size);
QChar HeartGlyph(bool filled);

} // namespace ToolBadges
