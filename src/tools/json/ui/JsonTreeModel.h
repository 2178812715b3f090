#pragma once
// The JSON Viewer's rows (JsonTreeRows) as a flat three-column item model:
// "Key", "Value", "Type". Depth and expansion travel in item roles; the
// tree control draws the indentation and disclosure arrows itself.
#include "tools/json/JsonTreeRows.h"
#include <QAbstractTableModel>

class JsonTreeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles { DepthRole = Qt::UserRole + 1, ExpandableRole, ExpandedRole, NodeRowRole };

    explicit JsonTreeModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const JsonTreeRows& Rows() const { return mRows; }
    void Clear();
    void Load(const JSONNode& root);
    // Adds the row's children below it; false when it has none to show or
    // is already expanded.
    bool Expand(int row);
    bool Collapse(int row);
    bool SetExpanded(int row, bool expanded) { return expanded ? Expand(row) : Collapse(row); }
    // True when the list ends with 20,000 rows or more.
    bool ExpandAll();
    void CollapseAll();

private:
    JsonTreeRows mRows;
};
