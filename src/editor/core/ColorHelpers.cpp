/*
 * Does the channel arithmetic behind the editor's drawing colours: mixing, inverting, darkening
 * and lightening, with variants that depend on the system appearance. The computed results go
 * through Build, which truncates each channel and sets alpha to 255, so a translucent input comes
 * out opaque. Black and white are special cases in dark mode: they map to the palette's own
 * colours before InvertedModeColor is tried.
 */
#include "editor/core/ColorHelpers.h"
#include "ui/Appearance.h"
#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace SyntaxArea {

namespace {

// The mask wraps instead of clamping: 256 would become 0 and -1 would become 255. Callers must
// therefore keep each channel within 0 to 255, as the min and max calls below do.
Color Build(double r, double g, double b)
{
    auto ch = [](double v) { return Color(static_cast<qint64>(std::trunc(v)) & 0xFF); };
    return 0xFF000000u | (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

Color FromQColor(const QColor& c) { return c.rgba() | 0xFF000000u; }

} // namespace

double Luminence(Color k)
{
    const double r = ColorRed(k), g = ColorGreen(k), b = ColorBlue(k);
    return (r + r + b + g + g + g) / 6.0 / 255.0;
}

double Lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

Color LerpColor(Color a, Color b, double t)
{
    return Build(Lerp(ColorRed(a), ColorRed(b), t), Lerp(ColorGreen(a), ColorGreen(b), t),
                 Lerp(ColorBlue(a), ColorBlue(b), t));
}

Color InvertColor(Color k)
{
    return Build(255 - ColorRed(k), 255 - ColorGreen(k), 255 - ColorBlue(k));
}

Color InvertedModeColor(Color k)
{
    if (k == OpaqueBlack)
        return OpaqueWhite;
    if (k == OpaqueWhite)
        return OpaqueBlack;
    const double l = Luminence(k);
    // Bright colours move towards black, the others towards white, further the nearer they are to
    // their own extreme. Grey 192 has l = 0.753, so t = 0.527 and each channel becomes 90.
    if (l > 0.6)
        return LerpColor(k, OpaqueBlack, 0.7 * l);
    return LerpColor(k, OpaqueWhite, 0.7 * (1.0 - l));
}

Color AdjustColorForDarkMode(Color k)
{
    if (!Appearance::IsDark())
        return k;
    const QPalette palette = QApplication::palette();
    if (k == OpaqueWhite)
        return FromQColor(palette.color(QPalette::Window));
    if (k == OpaqueBlack)
        return FromQColor(palette.color(QPalette::WindowText));
    return InvertedModeColor(k);
}

Color DarkerColor(Color k, qint64 amount, bool darkModeAware)
{
    const double a = double(amount);
    if (darkModeAware && Appearance::IsDark())
        return Build(std::min(ColorRed(k) + a, 255.0), std::min(ColorGreen(k) + a, 255.0),
                     std::min(ColorBlue(k) + a, 255.0));
    return Build(std::max(ColorRed(k) - a, 0.0), std::max(ColorGreen(k) - a, 0.0), std::max(ColorBlue(k) - a, 0.0));
}

Color LighterColor(Color k, qint64 amount, bool darkModeAware)
{
    const double a = double(amount);
    if (darkModeAware && Appearance::IsDark())
        return Build(std::max(ColorRed(k) - a, 0.0), std::max(ColorGreen(k) - a, 0.0), std::max(ColorBlue(k) - a, 0.0));
    return Build(std::min(ColorRed(k) + a, 255.0), std::min(ColorGreen(k) + a, 255.0),
                 std::min(ColorBlue(k) + a, 255.0));
}

} // namespace SyntaxArea
