/*
 * Places a tool view's controls by design rectangles, and ties its status line to the background
 * runner and its default button to Return. Place sends a widget to its card or to the view's own
 * layout, depending on its parent. AddBottomRow lays out the buttons and records their right
 * edges; the event filter then calls FollowBottomRow when one is shown or hidden, so the status
 * line takes up or gives back the room.
 */
#include "toolkit/KitView.h"
#include <QEvent>
#include <QKeyEvent>
#include <algorithm>
#include <QPushButton>

KitView::KitView(QWidget* parent)
    : ToolView(parent), mLayout(new AnchorLayout(this, QSize(DesignWidth, DesignHeight))),
      mRunner(new BackgroundRunner(this))
{
    // Started comes only from worker runs, so a run done at once does not show the busy text.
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
        Place(row.widget, row.design, row.edges, row.narrow);
}

void KitView::Place(QWidget* widget, const QRect& design, Edges edges, const QRect& narrow)
{
    if (!widget)
        return;
    if (auto* card = qobject_cast<ToolCard*>(widget->parentWidget()))
        card->Add(widget, design, edges, narrow);
    else
        mLayout->Add(widget, design, edges, narrow);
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
        if (b.left >= 0)
            x = b.left;
        mLayout->Add(b.button, QRect(x, top, b.width, 20), BottomLeft);
        mRowButtons.push_back({b.button, x + b.width});
        b.button->installEventFilter(this);
        x += b.width + RowGap;
    }
    mRowDesignRight = x;
    if (statusLeft >= 0)
        x = statusLeft;
    AddStatusLine(QRect(x, statusTop, RowRight - x, 20));
    // Set after AddStatusLine, which clears it; a null rectangle turns FollowBottomRow off.
    mRowStatus = QRect(x, statusTop, RowRight - x, 20);
    FollowBottomRow();
}

// Shifts the status left by the room that hidden buttons free at the row's end, keeping its right
// edge; a hidden button before a shown one frees nothing. Two 80 px buttons from 12 give
// mRowDesignRight 188; with the second hidden shownRight is 100, so the status moves from 188 to
// 100 and widens from 544 to 632.
void KitView::FollowBottomRow()
{
    if (!mStatus || mRowStatus.isNull())
        return;
    int shownRight = RowLeft;
    for (const PlacedButton& b : mRowButtons) {
        // Unlike !isVisible, isHidden stays false for a button that is merely waiting for its view
        // to be shown.
        if (b.button && !b.button->isHidden())
            shownRight = std::max(shownRight, b.right + RowGap);
    }
    const int left = mRowStatus.left() - (mRowDesignRight - shownRight);
    const QRect design(left, mRowStatus.top(), mRowStatus.right() + 1 - left, mRowStatus.height());
    if (mLayout->Design(mStatus) != design)
        mLayout->SetDesign(mStatus, design);
}

bool KitView::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) && !mRowButtons.empty())
        FollowBottomRow();
    return ToolView::eventFilter(watched, event);
}

void KitView::AddStatusLine(const QRect& design, Edges edges)
{
    mRowStatus = QRect(); // a place of its own: no longer the bottom row's
    if (!mStatus) {
        mStatus = ToolWidgets::MakeStatusLine(this, QStringLiteral("StatusLabel"));
        SetStatusLabel(mStatus);
    }
    mLayout->Add(mStatus, design, edges);
}

void KitView::SetDefaultButton(QPushButton* button)
{
    if (mDefaultButton)
        mDefaultButton->setDefault(false);
    mDefaultButton = button;
    if (button)
        button->setDefault(true);
}

// Null widgets are skipped and their neighbours joined: {a, null, b} links a to b.
void KitView::SetTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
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
    // A disabled default button leaves Return to the base class, as do other keys.
    ToolView::keyPressEvent(event);
}
