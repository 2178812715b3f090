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
    if (!qGuiApp)
        return false;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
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
    const int transparency = int((value >> 24) & 0xFF);
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF), 255 - transparency);
}

QString MonospaceFamily()
{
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
