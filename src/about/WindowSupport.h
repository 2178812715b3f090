#pragma once
// Small helpers shared by the About, notices and update windows.
#include <QColor>
#include <QFont>
#include <QString>

class QAction;
class QLabel;
class QMenuBar;
class QWidget;

namespace AboutSupport {

// The application font at `points`, optionally bold.
QFont SystemFont(qreal points, bool bold = false);
void SetTextColor(QWidget* widget, const QColor& color);
void SetBackgroundColor(QWidget* widget, const QColor& color);
// A plain-text, word-wrapping, non-selectable label in the palette's colour.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QFont& font, Qt::Alignment alignment);
// Text areas show their selection only while they have the focus.
void HideInactiveSelection(QWidget* textArea);
// Text from outside cut to `limit` characters (with an ellipsis), so a
// hostile feed cannot make a label lay out megabytes.
QString Shortened(const QString& text, int limit = 200);
QAction* FindMenuItem(const QMenuBar* bar, const QString& name);
// The shared menu bar for a secondary window where the platform puts menus
// in each window's bar that way (macOS); nullptr elsewhere: on Linux and
// Windows only the main window carries the menus.
QMenuBar* SecondaryMenuBar(QWidget* window);
// A shared menu item by name, through the window's bar when it has one.
QAction* SharedMenuItem(const QMenuBar* bar, const QString& name);
// Steps the label's font down until one line fits its height and its
// text its width (a UI font taller than the designed one would overlap the
// next label).
void FitFont(QLabel* label);
// Centre a top-level window on the primary screen.
void CenterOnScreen(QWidget* window);
inline QColor Grey() { return QColor(128, 128, 128); }

} // namespace AboutSupport
