/*
 * Feeds one held result table to a Qt view. SetTable swaps the whole table inside a model reset,
 * the count and cell methods read from it, and Clear takes the same path with a
 * default-constructed table.
 */
#include "tools/database/SqlResultModel.h"

void SqlResultModel::SetTable(SqlResultTable table)
{
    beginResetModel();
    mTable = std::move(table);
    endResetModel();
}

void SqlResultModel::Clear()
{
    SetTable(SqlResultTable());
}

int SqlResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(mTable.Rows.size());
}

int SqlResultModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Without headers there is still one column, so a cleared view keeps an empty header.
    return mTable.Headers.isEmpty() ? 1 : int(mTable.Headers.size());
}

QVariant SqlResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const QStringList& row = mTable.Rows.value(index.row());
    const QString text = row.value(index.column());
    // A cell of 41 characters gets a tooltip, one of 40 gets none.
    if (role == Qt::ToolTipRole)
        return text.size() > 40 ? QVariant(text.left(2000)) : QVariant();
    return text;
}

QVariant SqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return mTable.Headers.value(section);
}
