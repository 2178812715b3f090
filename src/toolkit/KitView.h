#pragma once
// The base of every tool view built on the kit: the anchor layout at the
// design size, a layout table, cards, the bottom button row, one status line
// and the default button that Return presses.
#include "ui/AnchorLayout.h"
#include "app/ToolView.h"
#include "ui/ToolWidgets.h"
#include "toolkit/BackgroundRunner.h"
#include <QPointer>
#include <QPushButton>
#include <initializer_list>
#include <vector>


class KitView : public ToolView {
    Q_OBJECT
public:
    explicit KitView(QWidget* parent = nullptr);

    // The shared rows' design numbers.
    static constexpr int BottomRowTop = 712;
    static constexpr int StatusTop = 714;
    static constexpr int RowLeft = 12;
    static constexpr int RowGap = 8;
    static constexpr int RowRight = 732;

    AnchorLayout* Layout() const { return mLayout; }
    StatusLine* StatusLabel() const { return mStatus; }
    QPushButton* DefaultButton() const { return mDefaultButton; }
    // The status line's text in the palette's colour, or in the error colour.
    void SetStatus(const QString& text, bool isError);
    // The view's background runner (see BackgroundRunner.h). While a worker run
    // is in progress the status line says BusyText; a run whose work throws
    // shows the error there.
    BackgroundRunner* Runner() const { return mRunner; }
    static QString BusyText() { return QStringLiteral("Working\u2026"); }

protected:
    using Edges = AnchorLayout::Edges;
    static constexpr Edges TopLeft = Edges(AnchorLayout::Left | AnchorLayout::Top);
    static constexpr Edges TopWide = Edges(AnchorLayout::Left | AnchorLayout::Top | AnchorLayout::Right);
    static constexpr Edges Fill = Edges(AnchorLayout::Left | AnchorLayout::Top | AnchorLayout::Right | AnchorLayout::Bottom);
    static constexpr Edges BottomLeft = Edges(AnchorLayout::Left | AnchorLayout::Bottom);
    static constexpr Edges BottomWide = Edges(AnchorLayout::Left | AnchorLayout::Right | AnchorLayout::Bottom);
    static constexpr Edges TopRight = Edges(AnchorLayout::Right | AnchorLayout::Top);

    // One row of a view's layout table. The rectangle is in the view's
    // coordinates, also for a control whose parent is a card.
    // `narrow`, when given, is the rectangle at the smallest panel (see
    // AnchorLayout::NarrowBy), for a control that must move or shrink there.
    struct Row {
        QWidget* widget;
        QRect design;
        Edges edges = TopLeft;
        QRect narrow = QRect();
    };
    void Place(std::initializer_list<Row> rows);
    void Place(QWidget* widget, const QRect& design, Edges edges = TopLeft, const QRect& narrow = QRect());

    // A rounded option card, named "Card<n>" in creation order.
    ToolCard* AddCard(const QRect& design);

    // The bottom row: the buttons left to right from x 12, each the given
    // width and 8 apart at y `top`; the status line follows and stretches to
    // the right edge. Null buttons are skipped.
    // A button may name its own left edge where the design sets it apart.
    struct RowButton {
        QPushButton* button;
        int width;
        int left = -1;
    };
    void AddBottomRow(std::initializer_list<RowButton> buttons, int top = BottomRowTop, int statusTop = StatusTop,
                      int statusLeft = -1);
    // A status line at a place of its own (instead of the bottom row's).
    void AddStatusLine(const QRect& design, Edges edges = BottomWide);

    // Return presses this button when the focused control does not use it.
    void SetDefaultButton(QPushButton* button);
    // Tab order in the given sequence.
    void SetTabChain(std::initializer_list<QWidget*> widgets);

    void FileError(const QString& message) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves the status line of the bottom row to just after the row's last
    // shown button (a button that shows only at times, such as Go to Error,
    // leaves its room to the status while it is hidden).
    void FollowBottomRow();
    struct PlacedButton {
        QPointer<QPushButton> button;
        int right;
    };
    std::vector<PlacedButton> mRowButtons;
    QRect mRowStatus;        // the status line's design with every button shown
    int mRowDesignRight = 0; // where the status would start after all buttons
    AnchorLayout* mLayout;
    StatusLine* mStatus = nullptr;
    QPointer<QPushButton> mDefaultButton;
    int mCards = 0;
    BackgroundRunner* mRunner;
};
