/*
 * Adapts the row list in JsonTreeRows to Qt's item model, so a tree appears as a flat table whose
 * rows come and go. Loading, clearing and the two whole-tree changes reset the model, while Expand
 * and Collapse announce the exact rows they add or remove. Qt must hear of a change before the
 * list is altered and again after it, so each change to the list sits between a begin and an end
 * call.
 */
#include "tools/json/ui/JsonTreeModel.h"
#include "tools/json/JsonViewerLogic.h"
#include <QColor>

JsonTreeModel::JsonTreeModel(QObject* parent) : QAbstractTableModel(parent) {}

int JsonTreeModel::rowCount(const QModelIndex& parent) const
{
    // No row has children as far as Qt is concerned, so a valid parent gets 0. Nesting is carried
    // by DepthRole alone.
    return parent.isValid() ? 0 : int(mRows.Count());
}

int JsonTreeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant JsonTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= mRows.Count())
        return {};
    const JsonTreeRows::Row& r = mRows.At(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return r.label;
        if (!r.IsNodeRow())
            return QString();
        return index.column() == 1 ? r.node.ValueSummary() : r.node.KindName();
    case Qt::ForegroundRole:
        if (index.column() == 1 && r.IsNodeRow()) {
            // Kinds without a colour of their own fall through to an empty value, and the view
            // then uses its default text colour.
            if (auto rgb = JsonViewerLogic::ValueColour(r.node.Kind()))
                return QColor::fromRgb(*rgb);
        }
        return {};
    case DepthRole:
        return r.depth;
    case ExpandableRole:
        return r.expandable;
    case ExpandedRole:
        return r.expanded;
    case NodeRowRole:
        return r.IsNodeRow();
    default:
        return {};
    }
}

QVariant JsonTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return QStringLiteral("Key");
    case 1: return QStringLiteral("Value");
    case 2: return QStringLiteral("Type");
    default: return {};
    }
}

Qt::ItemFlags JsonTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void JsonTreeModel::Clear()
{
    beginResetModel();
    mRows.Clear();
    endResetModel();
}

void JsonTreeModel::Load(const JSONNode& root)
{
    beginResetModel();
    mRows.Load(root);
    endResetModel();
}

bool JsonTreeModel::Expand(int row)
{
    if (row < 0 || row >= mRows.Count())
        return false;
    const JsonTreeRows::Row& r = mRows.At(row);
    if (!r.expandable || r.expanded)
        return false;
    // Qt needs the number of new rows before they exist, so it is worked out here and must equal
    // what mRows.Expand inserts. If 5,000 of 6,000 children are shown, one summary row is added as
    // well, and expanding row 0 announces rows 1 to 5,001.
    const qint64 shown = JsonViewerLogic::ChildRowCount(r.node);
    const qint64 added = shown + (r.node.Count() > shown ? 1 : 0);
    beginInsertRows(QModelIndex(), row + 1, int(row + added));
    mRows.Expand(row);
    endInsertRows();
    // The row itself also changed, from closed to open, and its arrow has to be repainted.
    emit dataChanged(index(row, 0), index(row, 0));
    return true;
}

bool JsonTreeModel::Collapse(int row)
{
    if (row < 0 || row >= mRows.Count() || !mRows.At(row).expanded)
        return false;
    const qint64 depth = mRows.At(row).depth;
    // The branch ends at the first row that is not deeper. For row 2 at depth 1, followed by
    // depths 2, 3 and 1, end becomes 5 and rows 3 to 4 are removed.
    qint64 end = row + 1;
    while (end < mRows.Count() && mRows.At(end).depth > depth)
        ++end;
    // With no rows below there is no valid range to announce, so both removal calls are skipped.
    if (end > row + 1)
        beginRemoveRows(QModelIndex(), row + 1, int(end - 1));
    mRows.Collapse(row);
    if (end > row + 1)
        endRemoveRows();
    emit dataChanged(index(row, 0), index(row, 0));
    return true;
}

bool JsonTreeModel::ExpandAll()
{
    // A reset covers many scattered insertions at once, but it makes the view lose its selection.
    beginResetModel();
    const bool stopped = mRows.ExpandAll();
    endResetModel();
    return stopped;
}

void JsonTreeModel::CollapseAll()
{
    beginResetModel();
    mRows.CollapseAll();
    endResetModel();
}
