/*
 * Shared helpers for building and placing windows: fonts, palette colours, plain labels, menu
 * lookup, text fitting and centring. They keep no state of their own and act on the widget passed
 * in, so the order is up to the caller: FitFont needs the label's text and size set, and
 * CenterOnScreen needs the window's final size.
 */
#include "about/WindowSupport.h"
#include "ui/Appearance.h"
#include "app/MainMenuBar.h"
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <functional>

namespace AboutSupport {

QFont SystemFont(qreal points, bool bold)
{
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

void SetTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // All three groups are set so the colour stays the same when the window loses focus or the
    // widget is disabled. Labels draw with WindowText and text editors with Text, so setting both
    // serves either kind.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
    }
    widget->setPalette(palette);
}

void SetBackgroundColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, color);
    widget->setPalette(palette);
}

void HideInactiveSelection(QWidget* textArea)
{
    Appearance::HideInactiveSelection(textArea);
}

// The limit counts UTF-16 units and leaves out the added ellipsis. A cut that would split a
// surrogate pair moves back by one: with limit 5, four letters followed by an emoji and more text
// keep just the four letters.
QString Shortened(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    int cut = limit;
    if (cut > 0 && text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QFont& font, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Keeps Qt from detecting and rendering markup in the text, which can come from the feed.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFont(font);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setFocusPolicy(Qt::NoFocus);
    // The palette's label colour: black in the light appearance, and still
    // readable in the dark one.
    return label;
}

QAction* FindMenuItem(const QMenuBar* bar, const QString& name)
{
    if (!bar)
        return nullptr;
    // A std::function because the lambda has to call itself by name. The walk is depth first: an
    // item is tested before its submenu, and the submenu before the next item, so the first match
    // in that order wins.
    std::function<QAction*(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* a : actions) {
            if (a->objectName() == name)
                return a;
            if (QMenu* menu = a->menu()) {
                if (QAction* found = walk(menu->actions()))
                    return found;
            }
        }
        return nullptr;
    };
    return walk(bar->actions());
}

QMenuBar* SecondaryMenuBar(QWidget* window)
{
#ifdef Q_OS_MACOS
    return MainMenuBar::Instance().CreateBar(window);
#else
    Q_UNUSED(window);
    return nullptr;
#endif
}

// Accepts the null that SecondaryMenuBar returns outside macOS and then looks in the main menu bar
// instead.
QAction* SharedMenuItem(const QMenuBar* bar, const QString& name)
{
    return bar ? FindMenuItem(bar, name) : MainMenuBar::Instance().Item(name);
}

void FitFont(QLabel* label)
{
    QFont font = label->font();
    auto fits = [&] {
        const QFontMetricsF fm(font);
        const bool oneLine = label->text().isEmpty() || !label->text().contains(QLatin1Char('\n'));
        return fm.height() <= label->height() + 1
            && (!oneLine || fm.horizontalAdvance(label->text()) <= label->width());
    };
    // Shrinks by half a point at a time, so 12 points that fit at 10.5 take three steps. It stops
    // at 6 points even if the text is still too large.
    while (font.pointSizeF() > 6 && !fits())
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

void CenterOnScreen(QWidget* window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameSize().isValid() ? window->frameSize() : window->size();
    // For an available area of 1920 by 1040 at the origin, the centre is (959, 519), and a 520 by
    // 390 window goes to (699, 324).
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

} // namespace AboutSupport
