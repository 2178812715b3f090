/*
 * Keeps the visible part of a JSON tree as one vector and changes it by inserting and erasing runs
 * of rows. There are no parent links: a row's descendants are the rows straight below it with a
 * greater depth, and the methods rely on that order. ChildRows builds the rows of one container
 * for both Expand and ExpandAll, and Reveal goes through Expand. Load has to come first, as the
 * other methods work on the rows it left.
 */
#include "tools/json/JsonTreeRows.h"

#include "common/Exceptions.h"
#include "tools/json/JsonViewerLogic.h"

#include <algorithm>
#include <iterator>

void JsonTreeRows::Load(const JSONNode& root)
{
    mRows.clear();
    if (root.IsNil())
        return;
    Row r;
    r.node = root;
    r.label = JsonViewerLogic::RootLabel();
    r.path = JsonViewerLogic::RootPath();
    // An empty container counts as a leaf, so Expand refuses it.
    r.expandable = root.IsContainer() && root.Count() > 0;
    mRows.push_back(std::move(r));
}

const JsonTreeRows::Row& JsonTreeRows::At(qint64 row) const
{
    if (row < 0 || row >= Count())
        throw Gearloft::OutOfBoundsException(QStringLiteral("Row %1 is out of bounds.").arg(row));
    return mRows[size_t(row)];
}

std::vector<JsonTreeRows::Row> JsonTreeRows::ChildRows(const Row& parent) const
{
    std::vector<Row> rows;
    const JSONNode& node = parent.node;
    const qint64 count = node.Count();
    const qint64 limit = std::min(count, JsonViewerLogic::MaxChildRows);
    const bool isArray = node.Kind() != JSONNode::Object;
    // One place more than the limit, for the summary row.
    rows.reserve(size_t(limit + 1));
    for (qint64 i = 0; i < limit; ++i) {
        Row r;
        r.node = node.ChildAt(i);
        const QString key = isArray ? QString() : node.ChildKeyAt(i);
        r.label = JsonViewerLogic::RowLabel(key, isArray, i);
        r.path = JsonViewerLogic::ChildPath(parent.path, key, isArray, i);
        r.depth = parent.depth + 1;
        r.expandable = r.node.IsContainer() && r.node.Count() > 0;
        rows.push_back(std::move(r));
    }
    // With 5,001 children there are 5,000 rows and a summary for the last one. The summary keeps a
    // nil node and is not expandable, which is how other code tells it apart.
    if (count > limit) {
        Row summary;
        summary.label = JsonViewerLogic::MoreNotShownText(count);
        summary.depth = parent.depth + 1;
        rows.push_back(std::move(summary));
    }
    return rows;
}

bool JsonTreeRows::Expand(qint64 row)
{
    // At supplies the bounds check; the cast is valid because mRows itself is not const here.
    Row& r = const_cast<Row&>(At(row));
    if (!r.expandable || r.expanded)
        return false;
    std::vector<Row> children = ChildRows(r);
    // Set before the insertion, which may move the rows to new memory and leave r dangling.
    r.expanded = true;
    mRows.insert(mRows.begin() + row + 1, std::make_move_iterator(children.begin()),
                 std::make_move_iterator(children.end()));
    return true;
}

bool JsonTreeRows::Collapse(qint64 row)
{
    Row& r = const_cast<Row&>(At(row));
    if (!r.expanded)
        return false;
    r.expanded = false;
    size_t end = size_t(row) + 1;
    // With depths 0, 1, 2, 2, 1, collapsing row 1 removes rows 2 and 3 and stops at row 4.
    // Expanded states further down go with the rows, so a later Expand shows the children
    // collapsed.
    while (end < mRows.size() && mRows[end].depth > r.depth)
        ++end;
    mRows.erase(mRows.begin() + row + 1, mRows.begin() + qint64(end));
    return true;
}

bool JsonTreeRows::ExpandAll()
{
    // The same walk as expanding row after row, but the new list is built in
    // one pass instead of inserting into the middle of the old one.
    struct Pending {
        std::vector<Row> rows;
        size_t next = 0;
    };
    std::vector<Row> old = std::move(mRows);
    std::vector<Row> out;
    out.reserve(old.size());
    std::vector<Pending> stack;
    size_t oldNext = 0;
    // Counts the rows the finished list will have, not those written to out so far.
    qint64 total = qint64(old.size());
    bool stopped = false;

    for (;;) {
        // Pending children come before the remaining old rows, innermost first, which gives
        // document order. Children of a row that was already expanded simply follow it in old.
        while (!stack.empty() && stack.back().next >= stack.back().rows.size())
            stack.pop_back();
        Row r;
        if (!stack.empty())
            r = std::move(stack.back().rows[stack.back().next++]);
        else if (oldNext < old.size())
            r = std::move(old[oldNext++]);
        else
            break;
        // Tested before an expansion, so the last one may overshoot: 19,999 rows plus a container
        // giving 5,001 end at 25,000. Later rows are still copied, just not expanded.
        if (!stopped && total >= JsonViewerLogic::ExpandAllRowLimit)
            stopped = true;
        if (!stopped && r.expandable && !r.expanded) {
            // Reads the node and path of r, so it must run before r is moved into out.
            std::vector<Row> children = ChildRows(r);
            r.expanded = true;
            total += qint64(children.size());
            out.push_back(std::move(r));
            stack.push_back(Pending{std::move(children), 0});
        } else {
            out.push_back(std::move(r));
        }
    }
    mRows = std::move(out);
    return total >= JsonViewerLogic::ExpandAllRowLimit;
}

void JsonTreeRows::CollapseAll()
{
    // Collapsing from the last row up leaves the root as it was and its
    // direct children, all collapsed.
    std::vector<Row> out;
    for (size_t i = 0; i < mRows.size(); ++i) {
        Row& r = mRows[i];
        // Rows of depth 1 exist only below an expanded root, so keeping them matches the root's
        // unchanged flag.
        if (i > 0 && r.depth > 1)
            continue;
        if (i > 0)
            r.expanded = false;
        out.push_back(std::move(r));
    }
    mRows = std::move(out);
}

// An empty trail gives row 0, the root. Expanding inserts below the current row, so its index
// stays valid through the walk.
qint64 JsonTreeRows::Reveal(const QString& trail)
{
    if (mRows.empty())
        return -1;
    qint64 current = 0;
    for (qint64 target : JsonViewerLogic::TrailSteps(trail)) {
        if (mRows[size_t(current)].expandable && !mRows[size_t(current)].expanded)
            Expand(current);
        const qint64 depth = mRows[size_t(current)].depth;
        qint64 seen = 0;
        qint64 found = -1;
        for (qint64 j = current + 1; j < Count() && mRows[size_t(j)].depth > depth; ++j) {
            const Row& r = mRows[size_t(j)];
            // Rows inside expanded siblings and the summary row are passed without counting. With
            // depths 1, 2, 2, 1 below the current row, step 1 finds the fourth. A step of -1
            // matches nothing.
            if (r.depth != depth + 1 || !r.IsNodeRow())
                continue;
            if (seen == target) {
                found = j;
                break;
            }
            ++seen;
        }
        if (found < 0)
            return -1;
        current = found;
    }
    return current;
}
