/*
 * Draws the flat model as an indented tree and turns clicks and keys into expanding and
 * collapsing. QTreeView's own branch handling is switched off: a delegate paints the indent and
 * arrow, ArrowRect computes the same area for mouse hits, and Toggle asks the model to change. The
 * view keeps no expansion state and reads it from the model's roles. The columns are refitted on
 * each resize, with mFitting preventing the refit from triggering itself.
 */
#include "tools/json/ui/JsonTreeView.h"
#include "tools/json/ui/JsonTreeModel.h"
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Draws the "Key" cell indented by depth with the disclosure arrow in front.
class KeyCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const int depth = index.data(JsonTreeModel::DepthRole).toInt();
        const int indent = depth * JsonTreeView::IndentStep;

        // The panel is painted over the full cell first, so that the selection background also
        // covers the indent and the arrow.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        if (index.data(JsonTreeModel::ExpandableRole).toBool()) {
            QStyleOption arrow;
            // ArrowRect must use this same geometry, or clicks would miss the painted arrow.
            arrow.rect = QRect(opt.rect.left() + indent, opt.rect.top(), JsonTreeView::ArrowWidth, opt.rect.height());
            arrow.palette = opt.palette;
            arrow.state = QStyle::State_Item | QStyle::State_Children | (opt.state & QStyle::State_Enabled);
            if (index.data(JsonTreeModel::ExpandedRole).toBool())
                arrow.state |= QStyle::State_Open;
            style->drawPrimitive(QStyle::PE_IndicatorBranch, &arrow, painter, widget);
        }
        QStyleOptionViewItem text = opt;
        // The arrow's width is reserved even on rows without one, so labels at the same depth line
        // up. At depth 2 the text starts two IndentSteps plus one ArrowWidth from the left edge of
        // the cell.
        text.rect.setLeft(opt.rect.left() + indent + JsonTreeView::ArrowWidth);
        style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base size knows nothing of the indent, so the space that paint uses in front of the
        // text is added here.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() == 0)
            size.rwidth() += index.data(JsonTreeModel::DepthRole).toInt() * JsonTreeView::IndentStep + JsonTreeView::ArrowWidth;
        return size;
    }
};

} // namespace

JsonTreeView::JsonTreeView(JsonTreeModel* model, QWidget* parent) : QTreeView(parent), mModel(model)
{
    setModel(model);
    setItemDelegate(new KeyCellDelegate(this));
    // Qt sees no child rows in the flat model, so its decorations and expansion would have nothing
    // to work on. Toggle does this job instead.
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    // All rows are taken to have the same height, which saves the view from measuring each one in
    // a long list.
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setDragEnabled(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Scrolling per item makes the scroll bar's value a row number, which ScrollPosition and
    // SetScrollPosition rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setAllColumnsShowFocus(true);
    setFrameShape(QFrame::StyledPanel);

    QHeaderView* h = header();
    h->setVisible(true);
    h->setSectionsMovable(false);
    h->setSectionsClickable(false);
    h->setSortIndicatorShown(false);
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setMinimumSectionSize(20);
    // "260,*,80": the value column takes what the other two leave.
    h->resizeSection(0, 260);
    h->resizeSection(2, 80);
    // Dragging a column edge resizes another column to fill the width: the type column when the
    // value column was dragged, the value column otherwise. Resizes made by the fitting itself are
    // ignored.
    connect(h, &QHeaderView::sectionResized, this, [this](int section, int, int) {
        if (mFitting)
            return;
        if (section == 1)
            FitTypeColumn();
        else
            FitValueColumn();
    });
    FitValueColumn();
}

int JsonTreeView::SelectedRow() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void JsonTreeView::SelectRow(int row)
{
    // A row outside the model clears the selection, so callers may pass a row number without
    // checking it.
    if (row < 0 || row >= mModel->rowCount()) {
        selectionModel()->clearSelection();
        return;
    }
    const QModelIndex idx = mModel->index(row, 0);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int JsonTreeView::ScrollPosition() const
{
    return verticalScrollBar()->value();
}

void JsonTreeView::SetScrollPosition(int row)
{
    // Lay out pending rows first so the scroll range covers them.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(std::max(0, row));
}

QRect JsonTreeView::ArrowRect(int row) const
{
    // An out-of-range row gives an invalid index, which yields an empty rectangle that contains no
    // point.
    const QModelIndex idx = mModel->index(row, 0);
    if (!idx.isValid() || !idx.data(JsonTreeModel::ExpandableRole).toBool())
        return {};
    const QRect cell = visualRect(idx);
    const int depth = idx.data(JsonTreeModel::DepthRole).toInt();
    return QRect(cell.left() + depth * IndentStep, cell.top(), ArrowWidth, cell.height());
}

bool JsonTreeView::Toggle(int row)
{
    const QModelIndex idx = mModel->index(row, 0);
    if (!idx.isValid() || !idx.data(JsonTreeModel::ExpandableRole).toBool())
        return false;
    // Passes on whether the model really changed.
    return mModel->SetExpanded(row, !idx.data(JsonTreeModel::ExpandedRole).toBool());
}

void JsonTreeView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    // A press on the arrow is handled here and never reaches the base class, so a branch can be
    // opened or closed without moving the selection.
    if (event->button() == Qt::LeftButton && idx.isValid() && ArrowRect(idx.row()).contains(event->position().toPoint())) {
        Toggle(idx.row());
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void JsonTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && idx.isValid()) {
        // A double click toggles from anywhere in the row. On the arrow, the first press has
        // already toggled it, so the row returns to its earlier state.
        Toggle(idx.row());
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

// Right opens a closed row, and on an open one moves to the row below, its first child. Left
// closes an open row, and otherwise moves to the parent. Plus and Minus only open and close. These
// keys are accepted even when nothing changes, so the base class does not act on them as well.
void JsonTreeView::keyPressEvent(QKeyEvent* event)
{
    const int row = SelectedRow();
    if (row >= 0 && event->modifiers() == Qt::NoModifier) {
        const QModelIndex idx = mModel->index(row, 0);
        const bool expandable = idx.data(JsonTreeModel::ExpandableRole).toBool();
        const bool expanded = idx.data(JsonTreeModel::ExpandedRole).toBool();
        switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Plus:
            if (expandable && !expanded)
                mModel->Expand(row);
            else if (expanded && event->key() == Qt::Key_Right)
                SelectRow(row + 1);
            event->accept();
            return;
        case Qt::Key_Left:
        case Qt::Key_Minus:
            if (expanded) {
                mModel->Collapse(row);
            } else if (event->key() == Qt::Key_Left) {
                const int depth = idx.data(JsonTreeModel::DepthRole).toInt();
                // The parent is the nearest row above with a smaller depth. With depths 0, 1, 2,
                // 2, Left on row 3 passes row 2 and selects row 1. The root finds no such row and
                // stays selected.
                for (int r = row - 1; r >= 0; --r) {
                    if (mModel->index(r, 0).data(JsonTreeModel::DepthRole).toInt() < depth) {
                        SelectRow(r);
                        scrollTo(mModel->index(r, 0));
                        break;
                    }
                }
            }
            event->accept();
            return;
        default:
            break;
        }
    }
    QTreeView::keyPressEvent(event);
}

void JsonTreeView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitValueColumn();
}

void JsonTreeView::FitValueColumn()
{
    QHeaderView* h = header();
    // In a viewport 720 wide with the starting widths, the value column gets 720 - 260 - 80 = 380.
    const int rest = viewport()->width() - h->sectionSize(0) - h->sectionSize(2);
    // Resizing a section emits sectionResized at once, and without the flag the handler would
    // start another fit from inside this one.
    mFitting = true;
    // In a narrow view the remainder can be negative. A width of 300 leaves -40, so the minimum of
    // 20 is used and the columns run past the right edge.
    h->resizeSection(1, std::max(h->minimumSectionSize(), rest));
    mFitting = false;
}

void JsonTreeView::FitTypeColumn()
{
    // Dragging the value column's right edge moves the type column's width.
    QHeaderView* h = header();
    // The key column keeps its width here, and the type column takes what the dragged value column
    // leaves, down to the minimum section size.
    const int rest = viewport()->width() - h->sectionSize(0) - h->sectionSize(1);
    mFitting = true;
    h->resizeSection(2, std::max(h->minimumSectionSize(), rest));
    mFitting = false;
}
