/*
 * Decides between light and dark and supplies the colours and fixed-width font that go with it.
 * IsDark checks the forced mode first, then the palette's window colour, afresh on each call, so
 * Resolve follows a palette change without being told.
 */
#include "app/Appearance.h"
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace Appearance {
namespace {
int gForced = 0;
}

bool IsDark()
{
    if (gForced == 1)
        return false;
    if (gForced == 2)
        return true;
    // Without an application object there is no palette to judge, so the answer is light.
    if (!qGuiApp)
        return false;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255; the window colour (45, 45, 48) set below comes to about 46, so
    // it counts as dark.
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
    // The calls above set a role for every colour group, so the disabled text colours must come
    // after them or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    QGuiApplication::setPalette(p);
}

void ForceAppearance(int mode)
{
    gForced = mode;
}

QColor Resolve(const QColor& light, const QColor& dark)
{
    return IsDark() ? dark : light;
}

QColor FromAARRGGBB(quint32 value)
{
    // For 0x40FF0000 the top byte is 64, which gives red with alpha 191; a top byte of 0 is fully
    // opaque.
    const int transparency = int((value >> 24) & 0xFF);
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF), 255 - transparency);
}

QString MonospaceFamily()
{
    // Looked up once, on the first call, and kept for the rest of the run.
    static const QString family = [] {
        if (QFontDatabase::hasFamily(QStringLiteral("Consolas")))
            return QStringLiteral("Consolas");
        if (QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans Mono")))
            return QStringLiteral("DejaVu Sans Mono");
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

} // namespace Appearance

const ColorPair& PanelFill()
{
    static const ColorPair pair(QColor(255, 255, 255), QColor(47, 47, 50));
    return pair;
}

const ColorPair& PanelBorder()
{
    static const ColorPair pair(QColor(218, 218, 223), QColor(71, 71, 76));
    return pair;
}
