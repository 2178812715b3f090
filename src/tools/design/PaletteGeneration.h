#pragma once
// The palette generator's schemes, CSS text and swatch geometry. No widgets.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace PaletteGeneration {

// Menu rows in index order; the index selects the scheme.
QStringList SchemeNames();
inline constexpr int kDefaultScheme = 1; // "Analogous"
inline const char* const kDefaultBase = "#2E7DD2";
inline const char* const kBadBase = "Enter the base color as hex, like #2E7DD2.";
inline const char* const kDialogTitle = "Choose the base color:";

// The palette of a base colour under a scheme row; any row outside 0..6
// (-1 included) gives the tints.
QList<QColor> Palette(const QColor& base, qint64 scheme);
// Appends FromHSL(h + offset, s, l) for each offset.
void AddHues(QList<QColor>& colors, double h, double s, double l, std::initializer_list<qint64> offsets);

// "--color-1: #2ED283;" lines joined by LF, none after the last.
QString CssText(const QList<QColor>& colors);
// "5 colors. Click a swatch to copy its hex value."
QString CountStatus(qsizetype count);
QString CopiedStatus(const QColor& color);

// Swatches fill the width with 8 between them and no margin at the ends.
double SwatchWidth(double width, qsizetype count);
double SwatchLeft(qsizetype index, double swatchWidth);
// The swatch under x on a canvas of the given width, or -1.
qsizetype HitIndex(int x, int width, qsizetype count);
// Black label when 0.299 R + 0.587 G + 0.114 B is above 150, else white.
bool BlackLabel(const QColor& color);

// Where the colour dialog starts: the base field's colour, else #2E7DD2.
QColor DialogStart(QStringView baseText);

} // namespace PaletteGeneration
