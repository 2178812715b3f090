#pragma once
// The results list of the SQL Query tool as a table model: the header and
// cell texts of the last query, or one empty column at rest.
#include "tools/database/SqlQueryRunner.h"

#include <QAbstractTableModel>

class SqlResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SqlResultModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetTable(SqlResultTable table);
    // One column with an empty header and no rows.
    void Clear();
    const SqlResultTable& Table() const { return mTable; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    SqlResultTable mTable;
};
