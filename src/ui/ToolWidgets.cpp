/*
 * Supplies the building blocks of tool views: a painted card with its own layout, a label that
 * shortens its text, factories for named controls and clipboard helpers. A ToolCard is placed by
 * the view's layout and places its children with a second one, so widening the view resizes the
 * card, and that resize moves the children. The factories give each control its parent, which owns
 * it, and its object name.
 */
#include "ui/ToolWidgets.h"
#include <QHelpEvent>
#include <QToolTip>
#include "ui/Appearance.h"
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QPushButton>

ToolCard::ToolCard(QWidget* view, AnchorLayout* viewLayout, const QRect& design)
    : QWidget(view), mOrigin(design.topLeft()), mLayout(new AnchorLayout(this, design.size()))
{
    // Left and Right together make the card stretch with the view; its height stays as designed.
    viewLayout->Add(this, design, AnchorLayout::Left | AnchorLayout::Top | AnchorLayout::Right);
}

void ToolCard::Add(QWidget* child, const QRect& viewDesign, AnchorLayout::Edges edges, const QRect& viewNarrow)
{
    // Comes before the placement because geometry is relative to the parent. setParent also hides
    // the child, so one added to a card already on screen has to be shown by the caller.
    child->setParent(this);
    // View coordinates become card coordinates: with the card at (20, 50), a child designed at
    // (30, 60) lands at (10, 10).
    mLayout->Add(child, viewDesign.translated(-mOrigin), edges,
                 viewNarrow.isNull() ? QRect() : viewNarrow.translated(-mOrigin));
}

void ToolCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Colours are resolved at each paint, so a repaint after an appearance switch picks up the new
    // ones.
    p.setPen(QPen(PanelBorder().Resolve(), 1.0));
    p.setBrush(PanelFill().Resolve());
    // Corner size 14 is the diameter of the corner arc.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}

namespace ToolWidgets {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text shows markup characters as they are instead of interpreting them.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    label->setText(text);
    return label;
}

QLineEdit* MakeField(QWidget* parent, const QString& name, const QString& text)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setFrame(true);
    field->setText(text);
    return field;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, bool checked)
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    // Set before the caller can connect to the box, so the initial state does not reach its
    // handlers.
    check->setChecked(checked);
    return check;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Keeps the button from becoming a dialog's automatic default, which Enter would press.
    button->setAutoDefault(false);
    return button;
}

QPlainTextEdit* MakeOutputArea(QWidget* parent, const QString& name, bool wrap)
{
    auto* area = new QPlainTextEdit(parent);
    area->setObjectName(name);
    area->setReadOnly(true);
    area->setFrameShape(QFrame::StyledPanel);
    area->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The palette's text colours in either appearance; the selection hides
    // while the area lacks focus.
    Appearance::HideInactiveSelection(area);
    return area;
}

void CopyText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

bool ClipboardText(QString& text)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Leaves text untouched when returning false, so the caller's earlier value survives.
    if (!data || !data->hasText())
        return false;
    text = data->text();
    return true;
}

} // namespace ToolWidgets


StatusLine::StatusLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setWordWrap(false);
}

QString StatusLine::Shown() const
{
    // Painting and IsElided share this string, so the tooltip appears exactly when the painted
    // text is cut. Text that fits comes back unchanged.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool StatusLine::IsElided() const
{
    return Shown() != text();
}

QSize StatusLine::minimumSizeHint() const
{
    // QLabel would ask for the width of the whole text; a minimum of 0 lets layouts make the line
    // narrower, and the text is then elided.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void StatusLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // Draws the text itself because QLabel would cut it off without the dots.
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, Shown());
}

bool StatusLine::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (IsElided())
            QToolTip::showText(help->globalPos(), text(), this);
        else
            QToolTip::hideText();
        // Tooltip events end here, so a text set with setToolTip does not show. hideText removes a
        // tip left over from when the text was too long.
        return true;
    }
    return QLabel::event(e);
}

namespace ToolWidgets {
QSlider* MakeSlider(QWidget* parent, const QString& name, int min, int max, int value, int page)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    // The range has to come before the value, which is clamped to the current range: with the
    // default of 0 to 99, a value of 150 would become 99.
    s->setRange(min, max);
    s->setValue(value);
    s->setSingleStep(1);
    s->setPageStep(page);
    s->setTracking(true);
    return s;
}

StatusLine* MakeStatusLine(QWidget* parent, const QString& name)
{
    auto* line = new StatusLine(parent);
    line->setObjectName(name);
    return line;
}
} // namespace ToolWidgets
