#pragma once
// A plain drawing surface whose paint and mouse handling the owning view
// supplies; it takes no keyboard focus.
#include <QWidget>
#include <functional>

class QMouseEvent;
class QPainter;
class QWheelEvent;

class FunCanvas : public QWidget {
    Q_OBJECT
public:
    FunCanvas(QWidget* parent, const QString& name);

    std::function<void(QPainter&)> onPaint;
    // Returns whether the press is followed (moves and the release arrive).
    std::function<bool(QMouseEvent*)> onPress;
    std::function<void(QMouseEvent*)> onDrag;
    std::function<void(QMouseEvent*)> onRelease;
    // Returns whether the wheel event was used.
    std::function<bool(QWheelEvent*)> onWheel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool mFollowing = false;
};
