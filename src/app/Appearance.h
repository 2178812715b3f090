#pragma once
// Light/dark colour pairs, resolved when used: dark when the palette's window
// colour is dark. Tests can force either appearance.
#include <QColor>
#include <QFont>
#include <QString>

namespace Appearance {

bool IsDark();
// 0 follows the palette, 1 forces light, 2 forces dark (tests).
void ForceAppearance(int mode);
QColor Resolve(const QColor& light, const QColor& dark);
// "&hAARRGGBB": AA is transparency, so Qt alpha = 255 - AA.
QColor FromAARRGGBB(quint32 value);

// Gives the application a dark palette (as a dark desktop theme would).
void UseDarkPalette();

// "Consolas" when installed, else the system's fixed-width family.
QString MonospaceFamily();

} // namespace Appearance

// A light/dark pair that resolves by the current appearance.
class ColorPair {
public:
    ColorPair(QColor light, QColor dark) : mLight(light), mDark(dark) {}
    QColor Light() const { return mLight; }
    QColor Dark() const { return mDark; }
    QColor Resolve() const { return Appearance::Resolve(mLight, mDark); }
    operator QColor() const { return Resolve(); }

private:
    QColor mLight;
    QColor mDark;
};

// Status colours shared by every tool.
inline QColor ErrorColor() { return QColor(220, 60, 50); }
inline QColor SuccessColor() { return QColor(46, 160, 67); }

// Panel colours every tool view paints its panels with (same object each call).
const ColorPair& PanelFill();
const ColorPair& PanelBorder();
