/*
 * Forwards paint, mouse and wheel events to callbacks an owner may set; the answer to a press
 * decides whether its drags and release are passed on.
 */
#include "tools/fun/ui/FunCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

FunCanvas::FunCanvas(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    // Qt then skips erasing the background, so onPaint has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FunCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (onPaint)
        onPaint(p);
}

void FunCanvas::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    mFollowing = onPress ? onPress(event) : false;
}

void FunCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // Moves count while the left button is held, whichever button began the press.
    if (mFollowing && (event->buttons() & Qt::LeftButton) && onDrag)
        onDrag(event);
}

void FunCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (mFollowing && onRelease)
        onRelease(event);
    mFollowing = false;
}

void FunCanvas::wheelEvent(QWheelEvent* event)
{
    if (onWheel && onWheel(event))
        event->accept();
    else
        event->ignore();
}
