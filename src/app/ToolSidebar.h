#pragma once
// The custom-drawn tool list at the main window's left edge. It shows the
// tools it is given, marks the current one and reports choices through its
// signals; it never changes favourites or settings itself.
#include "app/ITool.h"
#include <QString>
#include <QWidget>
#include <vector>

class QAction;
class QMenu;

// One row of the list: a category header or a tool.
struct SidebarItem {
    bool IsHeader = false;
    QString Title;
    ITool* Tool = nullptr; // nullptr for headers
};

// Scroll arithmetic of the list, in pixels (H is the control's height).
namespace SidebarGeometry {

constexpr qint64 kBandHeight = 80;   // top band kept for the owner's controls
constexpr qint64 kListTop = 84;      // screen y of content y 0 when unscrolled
constexpr qint64 kBottomGap = 8;     // space below the last row
constexpr qint64 kHeaderHeight = 30;
constexpr qint64 kRowHeight = 32;
constexpr qint64 kScrollZone = 14;   // presses at x >= W - 14 work the scroll bar
constexpr qint64 kHeartZoneLeft = 36; // heart presses: W - 36 <= x < W - 14
constexpr qint64 kThumbInset = 9;    // the thumb sits at x = W - 9
constexpr qint64 kThumbWidth = 6;
constexpr qint64 kMinThumb = 32;
constexpr qint64 kWheelStep = 12;    // pixels per wheel unit

qint64 MaxScroll(qint64 contentHeight, qint64 h);
qint64 TrackHeight(qint64 h);
void ThumbMetrics(qint64 contentHeight, qint64 h, qint64 scroll, qint64& top, qint64& height);
qint64 PageStep(qint64 h);

} // namespace SidebarGeometry

class ToolSidebar : public QWidget {
    Q_OBJECT
public:
    explicit ToolSidebar(QWidget* parent = nullptr);

    // Replaces the rows, marks `selected` (may be nullptr) when it is listed,
    // and sets the "|"-separated text shown when the list is empty. With
    // `grouped`, a header row goes before each run of tools of one category.
    virtual void SetTools(const std::vector<ITool*>& tools, ITool* selected, bool grouped,
                          const QString& emptyMessage);

    qint64 ContentHeight() const;
    qint64 MaxScroll() const;
    qint64 TrackHeight() const;
    void ThumbMetrics(qint64& top, qint64& height) const;
    // Row (header or tool) at the control's y, or -1; x plays no part.
    qint64 ItemAt(qint64 y) const;

    // Context menu: fills `base` for the row at y; false when no menu applies.
    bool ConstructContextualMenu(QMenu* base, qint64 x, qint64 y);
    // Handles a chosen item of that menu; true when it was ours.
    bool ContextualMenuItemSelected(QAction* item);

    // Read-outs of the list state.
    const std::vector<SidebarItem>& Items() const { return mItems; }
    const std::vector<qint64>& Tops() const { return mTops; }
    qint64 SelectedIndex() const { return mSelected; }
    QString SelectedName() const { return mSelectedName; }
    qint64 HoverIndex() const { return mHover; }
    qint64 Scroll() const { return mScroll; }
    QString EmptyMessage() const { return mEmptyMessage; }
    bool IsDraggingThumb() const { return mDraggingThumb; }
    // The name as a row shows it: whole, or cut to end in "..." before the
    // heart (or the scroll bar) when it does not fit; the tooltip then shows
    // it whole.
    QString ShownName(qint64 index) const;
    bool IsNameElided(qint64 index) const { return IsToolRow(index) && ShownName(index) != mItems[size_t(index)].Title; }
    // The right edge the name of a row may reach.
    qint64 NameRight(qint64 index) const;
    // The font of the tools' names: size 13, or smaller when the longest
    // name of the catalogue or the list would not fit beside the heart.
    QFont NameFont() const { return mNameFont; }

signals:
    void ToolChosen(ITool* tool);
    void FavoriteToggled(ITool* tool);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Choose(qint64 index);
    void EnsureVisible(qint64 index);
    void MouseDown(qint64 x, qint64 y);
    void MouseDrag(qint64 y);
    void MouseMove(qint64 y);
    void MouseExit();
    void MouseWheel(qint64 deltaY);
    void MoveSelection(qint64 step);
    qint64 RowHeight(size_t index) const;
    bool IsToolRow(qint64 index) const;
    void FitNameFont();

    std::vector<SidebarItem> mItems;
    std::vector<qint64> mTops;
    qint64 mSelected = -1;
    QString mSelectedName;
    qint64 mHover = -1;
    qint64 mScroll = 0;
    QString mEmptyMessage;
    ITool* mContextTool = nullptr;
    bool mDraggingThumb = false;
    qint64 mDragOffset = 0;
    bool mPressHandled = false;  // a left press reached us, so moves are drags
    int mWheelRemainder = 0;     // angle delta not yet turned into wheel units
    QFont mNameFont;
};
