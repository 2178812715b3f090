#pragma once
// What the Color Picker shows for one colour, and how it reads its notation
// fields and channel value fields. No widgets.
#include "tools/design/ColorMath.h"
#include <QString>
#include <QStringView>

namespace ColorPickerLogic {

// Every form of one colour, as the view writes it.
struct Forms {
    QString hex;          // "#2E7DD2", also the swatch label
    QString rgb;          // "rgb(46, 125, 210)"
    QString hsl;          // "hsl(211, 65%, 50%)"
    QString hsv;          // "hsv(211, 78%, 82%)"
    double luminance = 0; // WCAG relative luminance
    bool blackLabel = false; // swatch label black (luminance above 0.179), else white
    QString contrastLine; // "Contrast: 4.22:1 with white text, 4.98:1 with black text."
};
Forms FormsOf(const ColorMath::Rgb& c);

// The four notation sources: "hex", "rgb", "hsl", "hsv".
bool ReadNotation(QStringView source, QStringView text, ColorMath::Rgb& out);
// "Can't read that as a HEX color." and so on.
QString ErrorFor(QStringView source);

// One channel value field: trimmed, digits only, limited to 255; false for
// an empty text or any other character.
bool ReadChannelValue(QStringView text, qint64& value);
// All three value fields; false when any of them cannot be read.
bool ReadChannelValues(QStringView red, QStringView green, QStringView blue, ColorMath::Rgb& out);

// Which field a received text goes to: "rgb" for text starting "rgb(",
// "hsl" for "hsl(" (either case), else "hex". The text is trimmed.
QString SourceForReceived(QStringView trimmedText);

// The colour the view opens with.
inline constexpr ColorMath::Rgb kStartColor{46, 125, 210};
inline const char* const kDialogTitle = "Choose a color:";

} // namespace ColorPickerLogic
