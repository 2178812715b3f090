/*
 * Decides between light and dark colours and keeps widgets in step when the application palette
 * changes. IsDark is the one test behind Resolve and so behind every ColorPair; a forced mode wins
 * over the palette there. Start-up code calls UseUiFontAndStyle to set the font and wrap the
 * current style in EdgedStyle. Palette changes arrive as events: small filter objects, owned by
 * the widget or the application they watch, run the stored callbacks.
 */
#include "ui/Appearance.h"
#include <QFontDatabase>
#include <QGuiApplication>
#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

namespace Appearance {
namespace {
// Shared by the whole process. Values other than 1 and 2 leave the decision to the palette.
int gForced = 0;
}

bool IsDark()
{
    if (gForced == 1)
        return false;
    if (gForced == 2)
        return true;
    // Without a GUI application there is no palette to ask, so the answer is light.
    if (!qGuiApp)
        return false;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255. The window colour set by UseDarkPalette, (45, 45, 48), comes
    // to about 46 and so counts as dark.
    return window.lightness() < 128;
}

void UseDarkPalette()
{
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 30), text(230, 230, 230), disabled(127, 127, 127);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 80, 80));
    p.setColor(QPalette::Light, QColor(70, 70, 74));
    p.setColor(QPalette::Midlight, QColor(60, 60, 64));
    p.setColor(QPalette::Mid, QColor(40, 40, 42));
    p.setColor(QPalette::Dark, QColor(25, 25, 26));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(38, 79, 120));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(90, 160, 255));
    // Has to follow the calls above: setColor without a group writes the role for all groups and
    // would overwrite these disabled colours.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    QGuiApplication::setPalette(p);
}

void ForceAppearance(int mode)
{
    // Only the flag changes. No event is sent, so widgets already on screen keep their colours
    // until they repaint.
    gForced = mode;
}

QColor Resolve(const QColor& light, const QColor& dark)
{
    return IsDark() ? dark : light;
}

QColor FromAARRGGBB(quint32 value)
{
    // Example: 0x40FF0000 has AA = 64 and gives red with alpha 191; AA = 0 is fully opaque.
    const int transparency = int((value >> 24) & 0xFF);
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF), 255 - transparency);
}

QString MonospaceFamily()
{
    // Looked up once, on the first call, so fonts installed later are not noticed. DejaVu Sans
    // Mono is tried before the system's choice.
    static const QString family = [] {
        if (QFontDatabase::hasFamily(QStringLiteral("Consolas")))
            return QStringLiteral("Consolas");
        if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans Mono")))
            return QStringLiteral("DejaVu Sans Mono");
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

QFont UiFont()
{
    static const QString kFamily = QStringLiteral("Liberation Sans");
    if (!QFontDatabase::hasFamily(kFamily))
        return QGuiApplication::font();
    QFont font(kFamily);
    font.setPointSizeF(9);
    return font;
}

namespace {

// Frames, line edits and check boxes drawn by the base style, then edged
// in the palette's light shade where the base style's outline (derived from
// the window colour) would vanish against a dark background.
class EdgedStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The base style draws first so that the edge lies on top of it.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Tests the palette in the option, not IsDark, so a widget with its own dark palette is
        // edged too and ForceAppearance has no effect here.
        if (!option || option->palette.color(QPalette::Window).lightness() >= 128)
            return;
        const bool box = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
        if (!box && element != PE_FrameLineEdit && element != PE_Frame && element != PE_PanelButtonCommand)
            return;
        if (element == PE_FrameLineEdit || element == PE_Frame) {
            // The cast gives null for another option type, and a line width of 0 means the widget
            // wants no frame; neither gets an edge.
            const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            if (!frame || frame->lineWidth <= 0)
                return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        QColor edge = option->palette.color(QPalette::Light).lighter(element == PE_PanelButtonCommand ? 125 : 150);
        if (option->state & State_HasFocus)
            edge = option->palette.color(QPalette::Highlight).lighter(150);
        painter->setPen(QPen(edge, 1));
        painter->setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1 px pen on a row of pixels, which keeps straight edges
        // sharp and inside the rectangle.
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (element == PE_IndicatorRadioButton)
            painter->drawEllipse(r);
        else
            painter->drawRoundedRect(r, 2, 2);
        painter->restore();
    }
};

// Re-applies a widget's own colours when the application palette changes.
class PaletteFollower : public QObject {
public:
    PaletteFollower(QWidget* widget, std::function<void()> apply) : QObject(widget), mApply(std::move(apply)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Setting a widget's own palette raises PaletteChange, a different event, so mApply may
        // call setPalette without triggering itself again.
        if (watched == parent() && event->type() == QEvent::ApplicationPaletteChange)
            mApply();
        return false;
    }

private:
    std::function<void()> mApply;
};

// Watches the application object for palette changes.
class AppPaletteWatcher : public QObject {
public:
    explicit AppPaletteWatcher(std::function<void()> action) : mAction(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter on the application object sees the events of other objects too. Without this
        // test the action would run again for each widget that gets the event.
        if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
            mAction();
        return false;
    }

private:
    std::function<void()> mAction;
};

} // namespace

void OnApplicationPaletteChange(std::function<void()> action)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object the action is dropped, so register after creating it.
    if (!app)
        return;
    auto* watcher = new AppPaletteWatcher(std::move(action));
    watcher->setParent(app);
    app->installEventFilter(watcher);
}

void UseUiFontAndStyle()
{
    QApplication::setFont(UiFont());
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The cast keeps a second call from wrapping the style again. Passing the style's name gives
    // the proxy a base instance of its own, separate from the one being replaced.
    if (!dynamic_cast<EdgedStyle*>(QApplication::style()))
        QApplication::setStyle(new EdgedStyle(QApplication::style()->name()));
}

void FollowPalette(QWidget* widget, std::function<void()> apply)
{
    if (!widget)
        return;
    // Runs before the move below, which leaves the local function without a usable target. The
    // follower is a child of the widget, so both go together.
    apply();
    widget->installEventFilter(new PaletteFollower(widget, std::move(apply)));
}

void HideInactiveSelection(QWidget* textArea)
{
    QPointer<QWidget> area(textArea);
    FollowPalette(textArea, [area] {
        if (!area)
            return;
        QPalette pal = area->palette();
        // Colours come from the application's palette, since the area's own may still hold the
        // overrides from the previous appearance.
        const QPalette app = QApplication::palette(area);
        // An inactive selection gets the background colour as its highlight and the normal text
        // colour as its text, so it looks like unselected text.
        pal.setColor(QPalette::Inactive, QPalette::Highlight, app.color(QPalette::Inactive, QPalette::Base));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, app.color(QPalette::Inactive, QPalette::Text));
        area->setPalette(pal);
    });
}

} // namespace Appearance

const ColorPair& PanelFill()
{
    // The pair is built once, but it picks its colour at each use. A QColor converted from it
    // stays fixed, so don't keep one across an appearance change.
    static const ColorPair pair(QColor(255, 255, 255), QColor(47, 47, 50));
    return pair;
}

const ColorPair& PanelBorder()
{
    static const ColorPair pair(QColor(218, 218, 223), QColor(71, 71, 76));
    return pair;
}
