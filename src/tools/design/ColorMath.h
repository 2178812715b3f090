#pragma once
// Colour arithmetic shared by the design tools: reading and writing colour
// text in hex, RGB, HSL and HSV notation, hue conversions, WCAG 2 relative
// luminance and contrast, and blending. Pure functions, no state.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

namespace ColorMath {

// Channels travel as three whole numbers 0..255.
struct Rgb {
    qint64 r = 0;
    qint64 g = 0;
    qint64 b = 0;
    bool operator==(const Rgb&) const = default;
};

// The numbers standing in a text, in order. Digits and "." build a token, a
// "-" with no token pending starts a negative one, anything else separates.
QList<double> Numbers(QStringView text);

// Readers: true and the colour when the text can be read; out is written
// only on success. ParseHex trims the text and takes an optional single "#"
// with three or six hex digits; the others take exactly three numbers.
bool ParseHex(QStringView text, Rgb& out);
bool ParseHex(QStringView text, QColor& out);
bool ParseRGB(QStringView text, Rgb& out);
bool ParseHSL(QStringView text, Rgb& out);
bool ParseHSV(QStringView text, Rgb& out);

// Hue in degrees (any value, wrapped), chroma and match value as fractions.
Rgb FromHue(double hue, double chroma, double match);
// HSL with saturation and lightness as fractions 0..1.
Rgb FromHSL(double h, double s, double l);
QColor ToColor(const Rgb& c);
Rgb FromColor(const QColor& c);

// Nearest whole number limited to 0..255 (NaN gives 0).
qint64 Clamp255(double x);
// Hue of a colour in degrees, 0 up to (not including) 360; 0 for greys.
double HueOf(qint64 r, qint64 g, qint64 b);

struct Hsl {
    double h = 0;
    double s = 0;
    double l = 0;
};
Hsl ToHSL(const QColor& c);

// Two upper-case hex digits (more for values above 255).
QString HexByte(qint64 n);
// "#RRGGBB", upper case.
QString HexOf(const QColor& c);
QString HexOf(const Rgb& c);

// WCAG 2 channel linearisation (threshold 0.03928).
double Linear(qint64 channel);
double Luminance(const QColor& c);
double Luminance(const Rgb& c);
// (lighter + 0.05) / (darker + 0.05): 1 to 21, argument order irrelevant.
double ContrastRatio(const QColor& a, const QColor& b);
// Per channel a + (b - a) * t, cut toward zero; opaque.
QColor Blend(const QColor& a, const QColor& b, double t);

// "0.00" formatting with a point, whatever the locale.
QString Fixed2(double x);

} // namespace ColorMath
