/*
 * Gives the JSON tool views a painted card widget and small factory and clipboard functions, so
 * their controls share one look and behaviour. A card joins the view's layout when constructed;
 * controls are then added in view coordinates and end up as the card's children in its own layout.
 */
#include "tools/json/ui/JsonWidgets.h"
#include "app/Appearance.h"
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>

JsonCard::JsonCard(QWidget* view, AnchorLayout* viewLayout, const QRect& design)
    : QWidget(view), mOrigin(design.topLeft()), mLayout(new AnchorLayout(this, design.size()))
{
    // Anchored left, top and right but not bottom.
    viewLayout->Add(this, design, AnchorLayout::Left | AnchorLayout::Top | AnchorLayout::Right);
}

void JsonCard::Add(QWidget* child, const QRect& viewDesign, AnchorLayout::Edges edges)
{
    child->setParent(this);
    // Shifts view coordinates to the card's own: with the card at (16, 40), a child designed at
    // (24, 52) lands at (8, 12).
    mLayout->Add(child, viewDesign.translated(-mOrigin), edges);
}

void JsonCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(PanelBorder().Resolve(), 1.0));
    p.setBrush(PanelFill().Resolve());
    // Corner size 14 is the diameter of the corner arc.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}

namespace JsonWidgets {

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // In a dialog, Enter could otherwise press an auto-default button.
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // QLabel's default would render text that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setWordWrap(false);
    label->setText(text);
    return label;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& name, const QString& caption, bool checked)
{
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    check->setChecked(checked);
    return check;
}

void CopyText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

bool ClipboardText(QString& text)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // On false, the caller's `text` keeps its old value.
    if (!data || !data->hasText())
        return false;
    text = data->text();
    return true;
}

} // namespace JsonWidgets
