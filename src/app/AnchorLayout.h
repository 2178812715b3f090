#pragma once
// Places child widgets from a design rectangle and the edges they follow,
// and re-applies the placement whenever the container is resized.
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <vector>

class QWidget;

class AnchorLayout : public QObject {
    Q_OBJECT
public:
    enum Edge { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    Q_DECLARE_FLAGS(Edges, Edge)

    // designSize: the container's size the rectangles were designed for.
    AnchorLayout(QWidget* container, QSize designSize);

    // Adds `widget` at `design`; its edges follow the container's matching
    // edges. Left and Right together stretch it, Right alone moves it.
    void Add(QWidget* widget, const QRect& design, Edges edges = Edges(Left | Top));
    void SetDesign(QWidget* widget, const QRect& design);
    QRect Design(QWidget* widget) const;
    void Apply();
    static QRect Place(const QRect& design, Edges edges, QSize designSize, QSize actual);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> widget;
        QRect design;
        Edges edges;
    };
    QWidget* mContainer;
    QSize mDesignSize;
    std::vector<Item> mItems;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AnchorLayout::Edges)
