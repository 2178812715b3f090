/*
 * Keeps child widgets in place while their container changes size. Add stores a widget's
 * rectangles and edges and places it at once; later a resize of the container reaches eventFilter,
 * which has Apply place the items again. Placement starts from the stored design rectangles, not
 * from the widgets' current geometry, so rounding does not build up over many resizes.
 */
#include "ui/AnchorLayout.h"
#include <QEvent>
#include <QWidget>

AnchorLayout::AnchorLayout(QWidget* container, QSize designSize)
    : QObject(container), mContainer(container), mDesignSize(designSize)
{
    // The layout is also a child object of the container, so it is deleted together with it.
    container->installEventFilter(this);
}

void AnchorLayout::Add(QWidget* widget, const QRect& design, Edges edges, const QRect& narrow)
{
    mItems.push_back({widget, design, edges, narrow});
    widget->setGeometry(Place(design, narrow, edges, mDesignSize, mContainer->size()));
}

void AnchorLayout::SetDesign(QWidget* widget, const QRect& design)
{
    // A widget that was not added is left alone.
    for (auto& item : mItems) {
        if (item.widget == widget) {
            item.design = design;
            widget->setGeometry(Place(design, item.narrow, item.edges, mDesignSize, mContainer->size()));
        }
    }
}

void AnchorLayout::SetNarrowDesign(QWidget* widget, const QRect& narrow)
{
    for (auto& item : mItems) {
        if (item.widget == widget) {
            item.narrow = narrow;
            widget->setGeometry(Place(item.design, narrow, item.edges, mDesignSize, mContainer->size()));
        }
    }
}

// Example: design width 600, container 570, so short_ is 30. A left edge of 100 with a narrow
// value of 80 becomes 100 + (-20 * 30) / 60 = 90 before the edges are applied.
QRect AnchorLayout::Place(const QRect& design, const QRect& narrow, Edges edges, QSize designSize, QSize actual)
{
    const int short_ = designSize.width() - actual.width();
    if (narrow.isNull() || short_ <= 0)
        return Place(design, edges, designSize, actual);
    if (short_ >= NarrowBy)
        return Place(narrow, edges, designSize, actual);
    // Part of the way: each edge moves in proportion, so a row that fits at
    // both ends fits (and does not overlap) at every width between them.
    const auto mix = [short_](int a, int b) { return a + ((b - a) * short_) / NarrowBy; };
    const int left = mix(design.left(), narrow.left());
    // Uses left plus width because QRect::right() is one less than that.
    const int right = mix(design.left() + design.width(), narrow.left() + narrow.width());
    const int top = mix(design.top(), narrow.top());
    const int bottom = mix(design.top() + design.height(), narrow.top() + narrow.height());
    // The edges still apply the full width difference, so narrow rectangles are written in design
    // coordinates, not in those of the narrowed container.
    return Place(QRect(left, top, right - left, bottom - top), edges, designSize, actual);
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
    // With dx = -30, Left and Right together shrink a width of 200 to 170, while Right alone moves
    // the rectangle 30 px left. Widths stop at 0.
    if (edges.testFlag(Right)) {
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
        // The QPointer turns null when its widget is destroyed; the entry stays in the list and is
        // skipped.
        if (item.widget)
            item.widget->setGeometry(Place(item.design, item.narrow, item.edges, mDesignSize, actual));
    }
}

bool AnchorLayout::eventFilter(QObject* watched, QEvent* event)
{
    // The container already has its new size when this event arrives, so Apply can read it. The
    // event is passed on for the container's own handling.
    if (watched == mContainer && event->type() == QEvent::Resize)
        Apply();
    return QObject::eventFilter(watched, event);
}
