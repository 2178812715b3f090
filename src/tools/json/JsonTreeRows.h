#pragma once
// The JSON Viewer's rows as a flat list in display order: each row has a
// depth, and a container's children appear directly below it only while it
// is expanded (at most 5,000 of them, then an untagged summary row). A list
// view shows these rows; the value and type cells come from the row's node
// (ValueSummary, KindName).
#include "tools/json/JSONNode.h"

#include <QString>
#include <vector>

class JsonTreeRows {
public:
    struct Row {
        JSONNode node;      // nil for the summary row
        QString label;      // the "Key" cell; the summary row's whole text
        QString path;       // "$[0].players"; empty for the summary row
        qint64 depth = 0;
        bool expandable = false;
        bool expanded = false;

        bool IsNodeRow() const { return !node.IsNil(); }
    };

    void Clear() { mRows.clear(); }
    // One row "(root)" with path "$", not yet expanded.
    void Load(const JSONNode& root);

    qint64 Count() const { return qint64(mRows.size()); }
    const Row& At(qint64 row) const;

    // Adds the row's children below it; false when it is not expandable or
    // already expanded (children are never added twice).
    bool Expand(qint64 row);
    // Removes the rows below it; false when it is not expanded.
    bool Collapse(qint64 row);
    // Expands depth first in document order until the list holds 20,000
    // rows; true when it ends with that many or more (the stop status is due).
    // One pass over the resulting rows.
    bool ExpandAll();
    // Collapses every expanded row but the root.
    void CollapseAll();
    // Expands the containers along a match trail ("2/0/1") and returns the
    // row of its node, or -1 when a step has no row (a child beyond the first
    // 5,000); containers expanded on the way stay expanded.
    qint64 Reveal(const QString& trail);

private:
    std::vector<Row> ChildRows(const Row& parent) const;

    std::vector<Row> mRows;
};
