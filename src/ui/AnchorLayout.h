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

    // How much narrower than its design the container can become: the main
    // window's minimum width leaves the tool panel 60 px short of it.
    static constexpr int NarrowBy = 60;

    // Adds `widget` at `design`; its edges follow the container's matching
    // edges. Left and Right together stretch it, Right alone moves it.
    // `narrow`, when given, is the design rectangle to use instead when the
    // container is NarrowBy narrower than its design (a row that must be
    // packed tighter there); between the two widths the rectangle moves
    // evenly from one to the other, so nothing jumps while resizing.
    void Add(QWidget* widget, const QRect& design, Edges edges = Edges(Left | Top), const QRect& narrow = QRect());
    void SetDesign(QWidget* widget, const QRect& design);
    void SetNarrowDesign(QWidget* widget, const QRect& narrow);
    QRect Design(QWidget* widget) const;
    void Apply();
    static QRect Place(const QRect& design, Edges edges, QSize designSize, QSize actual);
    static QRect Place(const QRect& design, const QRect& narrow, Edges edges, QSize designSize, QSize actual);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> widget;
        QRect design;
        Edges edges;
        QRect narrow;
    };
    QWidget* mContainer;
    QSize mDesignSize;
    std::vector<Item> mItems;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AnchorLayout::Edges)
