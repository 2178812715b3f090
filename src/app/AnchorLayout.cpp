/*
 * Keeps child widgets in step with their container's size. Add records a design rectangle, and
 * Place shifts or stretches it by how far the container differs from the design size; the event
 * filter reruns this through Apply on each resize. Positions come from the stored design, not the
 * last geometry, so clamping does not accumulate.
 */
#include "app/AnchorLayout.h"
#include <QEvent>
#include <QWidget>

AnchorLayout::AnchorLayout(QWidget* container, QSize designSize)
    : QObject(container), mContainer(container), mDesignSize(designSize)
{
    container->installEventFilter(this);
}

void AnchorLayout::Add(QWidget* widget, const QRect& design, Edges edges)
{
    mItems.push_back({widget, design, edges});
    widget->setGeometry(Place(design, edges, mDesignSize, mContainer->size()));
}

void AnchorLayout::SetDesign(QWidget* widget, const QRect& design)
{
    for (auto& item : mItems) {
        if (item.widget == widget) {
            item.design = design;
            widget->setGeometry(Place(design, item.edges, mDesignSize, mContainer->size()));
        }
    }
}

QRect AnchorLayout::Design(QWidget* widget) const
{
    for (const auto& item : mItems) {
        if (item.widget == widget)
            return item.design;
    }
    return {};
}

QRect AnchorLayout::Place(const QRect& design, Edges edges, QSize designSize, QSize actual)
{
    const int dx = actual.width() - designSize.width();
    const int dy = actual.height() - designSize.height();
    int left = design.left();
    int width = design.width();
    if (edges.testFlag(Right)) {
        // With a container designed 400 wide and now 500, a 100-wide item on Left and Right
        // becomes 200 wide, and on Right alone it moves 100 to the right.
        if (edges.testFlag(Left))
            width = std::max(0, width + dx);
        else
            left += dx;
    }
    int top = design.top();
    int height = design.height();
    if (edges.testFlag(Bottom)) {
        if (edges.testFlag(Top))
            height = std::max(0, height + dy);
        else
            top += dy;
    }
    return QRect(left, top, width, height);
}

void AnchorLayout::Apply()
{
    const QSize actual = mContainer->size();
    for (auto& item : mItems) {
        // The pointer turns null when its widget is destroyed; the item stays listed and is
        // skipped.
        if (item.widget)
            item.widget->setGeometry(Place(item.design, item.edges, mDesignSize, actual));
    }
}

bool AnchorLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mContainer && event->type() == QEvent::Resize)
        Apply();
    return QObject::eventFilter(watched, event);
}
