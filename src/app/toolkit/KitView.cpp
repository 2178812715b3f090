/*
 * Lays out a tool's controls at fixed design coordinates and shows the state of its background
 * runs in a status line. Widgets go to the view's anchor layout or to the card that holds them.
 * The first AddStatusLine call makes the status label, and AddBottomRow ends with such a call; the
 * runner's signals and FileError then write to that label through SetStatus. Return clicks the
 * button last given to SetDefaultButton, if it is enabled.
 */
#include "app/toolkit/KitView.h"
#include <QKeyEvent>
#include <QPushButton>

KitView::KitView(QWidget* parent)
    : ToolView(parent), mLayout(new AnchorLayout(this, QSize(DesignWidth, DesignHeight))),
      mRunner(new BackgroundRunner(this))
{
    connect(mRunner, &BackgroundRunner::Started, this, [this] { SetStatus(BusyText(), false); });
    connect(mRunner, &BackgroundRunner::Failed, this, [this](quint64, const QString& message) {
        SetStatus(QStringLiteral("The run failed: ") + message, true);
    });
}

void KitView::SetStatus(const QString& text, bool isError)
{
    ShowStatus(mStatus, text, isError);
}

void KitView::Place(std::initializer_list<Row> rows)
{
    for (const Row& row : rows)
        Place(row.widget, row.design, row.edges);
}

void KitView::Place(QWidget* widget, const QRect& design, Edges edges)
{
    if (!widget)
        return;
    // Only the direct parent counts: a widget nested deeper inside a card goes to the view's
    // layout.
    if (auto* card = qobject_cast<ToolCard*>(widget->parentWidget()))
        card->Add(widget, design, edges);
    else
        mLayout->Add(widget, design, edges);
}

ToolCard* KitView::AddCard(const QRect& design)
{
    auto* card = new ToolCard(this, mLayout, design);
    card->setObjectName(QStringLiteral("Card%1").arg(++mCards));
    return card;
}

void KitView::AddBottomRow(std::initializer_list<RowButton> buttons, int top, int statusTop, int statusLeft)
{
    int x = RowLeft;
    for (const RowButton& b : buttons) {
        if (!b.button)
            continue;
        // A left of 0 or more moves the row there and later buttons follow on: left 100 and width
        // 80 put the next one at 180 + RowGap.
        if (b.left >= 0)
            x = b.left;
        mLayout->Add(b.button, QRect(x, top, b.width, 20), BottomLeft);
        x += b.width + RowGap;
    }
    if (statusLeft >= 0)
        x = statusLeft;
    AddStatusLine(QRect(x, statusTop, RowRight - x, 20));
}

void KitView::AddStatusLine(const QRect& design, Edges edges)
{
    if (!mStatus) {
        mStatus = ToolWidgets::MakeStatusLine(this, QStringLiteral("StatusLabel"));
        SetStatusLabel(mStatus);
    }
    mLayout->Add(mStatus, design, edges);
}

void KitView::SetDefaultButton(QPushButton* button)
{
    // Cleared first, so that two buttons set here are never default together; null leaves none.
    if (mDefaultButton)
        mDefaultButton->setDefault(false);
    mDefaultButton = button;
    if (button)
        button->setDefault(true);
}

void KitView::SetTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        // A null is bridged: A, null, C makes C follow A.
        if (!w)
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}

void KitView::FileError(const QString& message)
{
    SetStatus(message, true);
}

void KitView::keyPressEvent(QKeyEvent* event)
{
    // Return reaches the view when the focused control does not use it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mDefaultButton && mDefaultButton->isEnabled()) {
        mDefaultButton->click();
        event->accept();
        return;
    }
    ToolView::keyPressEvent(event);
}
