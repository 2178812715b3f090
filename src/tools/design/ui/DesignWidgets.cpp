/*
 * Implements the shared colour dialog access, the single swatch panel and the palette canvas.
 * Tools ask ColorChooser::Service() for a chooser at each use, so a replacement takes effect on
 * the next call. The two widgets only keep what they are given, request a repaint when it changes,
 * and report presses as signals; what a press does is left to the connected view.
 */
#include "tools/design/ui/DesignWidgets.h"
#include "tools/design/ColorMath.h"
#include "tools/design/PaletteGeneration.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Not owned. A chooser set here must outlive its use, or be reset with nullptr before it is
// destroyed.
ColorChooser* gChooserOverride = nullptr;
}

QColor ColorChooser::Choose(QWidget* parent, const QColor& initial, const QString& title)
{
    // The default options offer no alpha channel.
    return QColorDialog::getColor(initial, parent, title);
}

ColorChooser& ColorChooser::Service()
{
    static ColorChooser real;
    return gChooserOverride ? *gChooserOverride : real;
}

void ColorChooser::SetService(ColorChooser* chooser)
{
    gChooserOverride = chooser;
}

ColorPanel::ColorPanel(QWidget* parent, const QString& name, int cornerSize, const QColor& border, const QColor& fill)
    : QWidget(parent), mCornerSize(cornerSize), mBorder(border), mFill(fill)
{
    setObjectName(name);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ColorPanel::SetFill(const QColor& fill)
{
    // An equal fill needs no repaint.
    if (fill == mFill)
        return;
    mFill = fill;
    update();
}

void ColorPanel::SetText(const QString& text, const QColor& color)
{
    mText = text;
    mTextColor = color;
    update();
}

void ColorPanel::SetTextFont(const QFont& font)
{
    mTextFont = font;
    update();
}

void ColorPanel::SetClickable(const QString& toolTip)
{
    mClickable = true;
    setCursor(Qt::PointingHandCursor);
    setToolTip(toolTip);
}

void ColorPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The corner size is a diameter, so a size of 6 gives a radius of 3.
    const qreal radius = mCornerSize / 2.0;
    // The pen is centred on the path. Moving the box in by half a pixel keeps the whole one-pixel
    // border inside the widget instead of cutting off its outer half.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(mBorder, 1));
    p.setBrush(mFill);
    p.drawRoundedRect(box, radius, radius);
    if (!mText.isEmpty()) {
        p.setFont(mTextFont);
        p.setPen(mTextColor);
        p.drawText(rect(), Qt::AlignCenter, mText);
    }
}

void ColorPanel::mousePressEvent(QMouseEvent* event)
{
    if (mClickable) {
        event->accept();
        emit Pressed();
        return;
    }
    // The base class ignores the press, so it goes on to the parent widget.
    QWidget::mousePressEvent(event);
}

PaletteCanvas::PaletteCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaletteCanvas"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void PaletteCanvas::SetColors(const QList<QColor>& colors)
{
    mColors = colors;
    update();
}

void PaletteCanvas::paintEvent(QPaintEvent*)
{
    const qsizetype n = mColors.size();
    if (n == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const double s = PaletteGeneration::SwatchWidth(w, n);
    QFont font = this->font();
    font.setPointSizeF(13);
    font.setBold(true);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    for (qsizetype i = 0; i < n; ++i) {
        const double x = PaletteGeneration::SwatchLeft(i, s);
        p.setPen(Qt::NoPen);
        p.setBrush(mColors[i]);
        p.drawRoundedRect(QRectF(x, 0, s, h), 6, 6);
        p.setPen(PaletteGeneration::BlackLabel(mColors[i]) ? QColor(0, 0, 0) : QColor(255, 255, 255));
        const QString label = ColorMath::HexOf(mColors[i]);
        const double tw = metrics.horizontalAdvance(label);
        // Centres the label: in a swatch 100 wide, a label of 60 starts 20 in. The y value is the
        // text baseline, 14 above the bottom edge.
        p.drawText(QPointF(x + (s - tw) / 2, h - 14), label);
    }
}

void PaletteCanvas::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const qsizetype index = PaletteGeneration::HitIndex(int(event->position().x()), width(), mColors.size());
    // A negative index means that no swatch was hit.
    if (index >= 0)
        emit SwatchPressed(index);
}
