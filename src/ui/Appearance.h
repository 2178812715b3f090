#pragma once
// Light/dark colour pairs, resolved when used: dark when the palette's window
// colour is dark. Tests can force either appearance.
#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QWidget;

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

// The UI font the layouts fit: "Liberation Sans" 9 pt (Arial's widths, close
// to the narrow Windows UI font the rectangles were drawn for) when it is
// installed, else the application's font as it is.
QFont UiFont();
// Makes UiFont() the application font and installs the style that keeps
// frames and check boxes edged in the dark appearance. Called at start-up.
void UseUiFontAndStyle();

// Calls `apply` now and again whenever the application palette changes (the
// desktop switched appearance), for as long as `widget` lives. `apply` sets
// the widget's own colours from QApplication::palette(widget).
void FollowPalette(QWidget* widget, std::function<void()> apply);
// Calls `action` after every change of the application palette (the desktop
// switched appearance), once the widgets have their new palette.
void OnApplicationPaletteChange(std::function<void()> action);
// A text area's selection hides while it lacks focus, in either appearance.
void HideInactiveSelection(QWidget* textArea);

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
