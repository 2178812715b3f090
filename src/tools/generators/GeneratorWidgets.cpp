#include "tools/generators/GeneratorWidgets.h"
#include "app/Appearance.h"
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

GeneratorCard::GeneratorCard(QWidget* view, AnchorLayout* viewLayout, const QRect& design)
    : QWidget(view), mOrigin(design.topLeft()), mLayout(new AnchorLayout(this, design.size()))
{
    viewLayout->Add(this, design, AnchorLayout::Left | AnchorLayout::Top | AnchorLayout::Right);
}

void GeneratorCard::Add(QWidget* child, const QRect& viewDesign, AnchorLayout::Edges edges)
{
    child->setParent(this);
    mLayout->Add(child, viewDesign.translated(-mOrigin), edges);
}

void GeneratorCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(PanelBorder().Resolve(), 1.0));
    p.setBrush(PanelFill().Resolve());
    // Corner size 14 is the diameter of the corner arc.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}

namespace GeneratorWidgets {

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
    WhiteOnBlack(area);
    // Hide the selection while the area lacks focus.
    QPalette pal = area->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(255, 255, 255));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0, 0, 0));
    area->setPalette(pal);
    return area;
}

void CopyText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace GeneratorWidgets

GeneratorView::GeneratorView(QWidget* parent)
    : ToolView(parent), mLayout(new AnchorLayout(this, QSize(DesignWidth, DesignHeight)))
{
}

void GeneratorView::SetDefaultButton(QPushButton* button)
{
    mDefaultButton = button;
    if (button)
        button->setDefault(true);
}

void GeneratorView::keyPressEvent(QKeyEvent* event)
{
    // Return reaches the view when the focused control does not use it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mDefaultButton && mDefaultButton->isEnabled()) {
        mDefaultButton->click();
        event->accept();
        return;
    }
    ToolView::keyPressEvent(event);
}
