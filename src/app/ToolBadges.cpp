/*
 * Paints a tool's square badge and the favourite heart, and supplies the colour, text and font
 * size that go into them. Draw takes the fill from CategoryColor and the text from BadgeLabel,
 * starts at LabelPointSize and shrinks the font until the text fits. DrawHeart places a single
 * glyph in a similar way but does not shrink it. Both scale from the side of the square and centre
 * their text by measuring it on the painter's own device.
 */
#include "app/ToolBadges.h"
#include "app/ITool.h"
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <iterator>

namespace ToolBadges {
namespace {

struct CategoryEntry {
    const char* name;
    QRgb colour;
};

// Matched in this order, ignoring case.
constexpr CategoryEntry kCategories[] = {
    {"JSON", qRgb(10, 132, 255)},     {"Encoding", qRgb(175, 82, 222)},
    {"Converters", qRgb(48, 176, 199)}, {"Design", qRgb(255, 55, 95)},
    {"Security", qRgb(52, 199, 89)},  {"Text", qRgb(88, 86, 214)},
    {"Generators", qRgb(255, 149, 0)}, {"Time", qRgb(50, 173, 230)},
    {"System", qRgb(120, 120, 128)},  {"Fun Stuff", qRgb(255, 204, 0)},
};
constexpr QRgb kOtherCategory = qRgb(142, 142, 147);

// Counts a surrogate pair as one, so two characters outside the BMP count 2 although size() is 4;
// a lone surrogate counts as one too.
qsizetype CodePointCount(const QString& text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

QFont UiFont(bool bold, double pointSize)
{
    QFont font = QGuiApplication::font();
    font.setBold(bold);
    font.setPointSizeF(pointSize);
    return font;
}

} // namespace

QColor CategoryColor(const QString& category)
{
    for (const auto& entry : kCategories) {
        if (QString::compare(category, QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return QColor(entry.colour);
    }
    return QColor(kOtherCategory);
}

// Returns an empty string when the tool has neither icon text nor name; Draw then paints the plain
// coloured square.
QString BadgeLabel(const ITool& tool)
{
    const QString icon = tool.IconText();
    if (!icon.isEmpty())
        return icon;
    const QString name = tool.ToolName();
    if (name.isEmpty())
        return {};
    // First code point, keeping a surrogate pair whole.
    const qsizetype len = (name.size() > 1 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate()) ? 2 : 1;
    return name.left(len);
}

double LabelPointSize(const QString& label, qint64 size)
{
    // For a 22-pixel badge a two-letter label starts at 9.68 points and a three-letter one at
    // 7.48; Draw may go lower.
    return (CodePointCount(label) >= 3 ? 0.34 : 0.44) * double(size);
}

double HeartPointSize(qint64 size)
{
    return 0.9 * double(size);
}

QChar HeartGlyph(bool filled)
{
    return filled ? QChar(0x2665) : QChar(0x2661);
}

void Draw(QPainter& g, qint64 x, qint64 y, qint64 size, const ITool& tool)
{
    const double fx = double(x);
    const double fy = double(y);
    const double fs = double(size);
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setRenderHint(QPainter::TextAntialiasing, true);

    QPainterPath square;
    square.addRoundedRect(QRectF(fx, fy, fs, fs), 0.15 * fs, 0.15 * fs);
    g.fillPath(square, CategoryColor(tool.Category()));

    const QString label = BadgeLabel(tool);
    // The label keeps a margin inside the square: a font wider than the one
    // the sizes were chosen for steps down until the label fits.
    QFont font = UiFont(true, LabelPointSize(label, size));
    // Three letters take the narrow face of the UI family when installed.
    static const QString kNarrow = QStringLiteral("Liberation Sans Narrow");
    if (CodePointCount(label) >= 3 && font.family().startsWith(QStringLiteral("Liberation Sans"))
        && QFontDatabase::hasFamily(kNarrow))
        font.setFamily(kNarrow);
    // At size 22 the room is 18.92. The loop ends once the font is at 4 points or below, even if
    // the label is still too wide, so a very long label can stick out.
    const double room = 0.86 * fs;
    while (font.pointSizeF() > 4 && QFontMetricsF(font, g.device()).horizontalAdvance(label) > room)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    g.setFont(font);
    g.setPen(QColor(255, 255, 255));
    const QFontMetricsF fm(g.font(), g.device());
    const double w = fm.horizontalAdvance(label);
    const double a = fm.ascent();
    // The baseline puts a box as high as the ascent in the middle, raised by one pixel: with fs =
    // 22 and an ascent of 10 it is at fy + 15.
    g.drawText(QPointF(fx + (fs - w) / 2.0, fy + (a + fs) / 2.0 - 1.0), label);

    font.setBold(false);
    g.setFont(font);
}

void DrawHeart(QPainter& g, qint64 x, qint64 y, qint64 size, bool filled, const QColor& colour)
{
    const double fs = double(size);
    g.setRenderHint(QPainter::TextAntialiasing, true);
    const QString glyph(HeartGlyph(filled));
    g.setFont(UiFont(false, HeartPointSize(size)));
    g.setPen(colour);
    const QFontMetricsF fm(g.font(), g.device());
    const double w = fm.horizontalAdvance(glyph);
    const double a = fm.ascent();
    g.drawText(QPointF(double(x) + (fs - w) / 2.0, double(y) + (a + fs) / 2.0 - 2.0), glyph);
}

} // namespace ToolBadges
