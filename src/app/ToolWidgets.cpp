/*
 * Supplies the building blocks of tool views: a rounded card that holds other controls, factory
 * functions that create named and preconfigured widgets, two clipboard helpers and a status line
 * that shortens text too long for it. A card takes its children's positions in view coordinates
 * and converts them, so a whole view can be laid out in one coordinate system. The factories
 * return plain pointers, and the parent passed in owns the widgets.
 */
#include "app/ToolWidgets.h"
#include <QHelpEvent>
#include <QToolTip>
#include "app/Appearance.h"
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

ToolCard::ToolCard(QWidget* view, AnchorLayout* viewLayout, const QRect& design)
    : QWidget(view), mOrigin(design.topLeft()), mLayout(new AnchorLayout(this, design.size()))
{
    viewLayout->Add(this, design, AnchorLayout::Left | AnchorLayout::Top | AnchorLayout::Right);
}

void ToolCard::Add(QWidget* child, const QRect& viewDesign, AnchorLayout::Edges edges)
{
    child->setParent(this);
    // The child's position becomes relative to the card: with the card at (20, 100), a child
    // designed at (30, 110) in the view lands at (10, 10).
    mLayout->Add(child, viewDesign.translated(-mOrigin), edges);
}

void ToolCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the rectangle below is inset by half a pixel on each side;
    // otherwise the edge would clip half of the 1-pixel border. The colours are resolved at each
    // paint, not stored.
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
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    label->setText(text);
    return label;
}

static void WhiteOnBlack(QWidget* w)
{
    // One colour pair in light and dark appearance: black on white.
    QPalette pal = w->palette();
    // All three groups are set, because a disabled field or one in an inactive window would
    // otherwise take its colours from the inherited palette.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, QColor(255, 255, 255));
        pal.setColor(group, QPalette::Text, QColor(0, 0, 0));
    }
    w->setPalette(pal);
}

QLineEdit* MakeField(QWidget* parent, const QString& name, const QString& text)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setFrame(true);
    field->setText(text);
    WhiteOnBlack(field);
    return field;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, bool checked)
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    check->setChecked(checked);
    return check;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // In a dialog, Qt makes push buttons auto-default, so Enter could press one that the user did
    // not mean.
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
    // Wrapped lines follow the width of the area, so there is nothing to scroll to sideways.
    area->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    WhiteOnBlack(area);
    // Hide the selection while the area lacks focus.
    QPalette pal = area->palette();
    // These match the pair set by WhiteOnBlack, so selected text looks like the rest. The palette
    // is read after that call, or its colours would be lost.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(255, 255, 255));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0, 0, 0));
    area->setPalette(pal);
    return area;
}

void CopyText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

// When it returns false, `text` keeps its former value.
bool ClipboardText(QString& text)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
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
    // Worked out on each call, so the result follows the current width and font. Text that fits
    // comes back unchanged, which IsElided relies on.
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

bool StatusLine::IsElided() const
{
    return Shown() != text();
}

QSize StatusLine::minimumSizeHint() const
{
    // QLabel would ask for the width of its whole text, and a long message could then keep a
    // layout from shrinking. Zero width lets the line be squeezed and elided.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void StatusLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // WindowText is the role that ToolView::ShowStatus changes, so its error colour shows here
    // too.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // Only the drawn text is shortened; text() stays whole for the tooltip. TextSingleLine treats
    // line breaks as spaces, which keeps a message on one row.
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
        // Ends the handling here, so QLabel never shows a tooltip of its own.
        return true;
    }
    return QLabel::event(e);
}

namespace ToolWidgets {
StatusLine* MakeStatusLine(QWidget* parent, const QString& name)
{
    auto* line = new StatusLine(parent);
    line->setObjectName(name);
    return line;
}
} // namespace ToolWidgets
