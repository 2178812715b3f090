// Replacing the whole text as one step of the undo history.
#include "common/Ticks.h"
#include <algorithm>
#include "editor/control/Editor.h"
#include "editor/text/LineManager.h"

namespace SyntaxArea {

void Editor::ReplaceAllText(const QString& text)
{
    const auto& undo = UndoManager();
    if (!undo || ReadOnly()) {
        SetText(text);
        return;
    }
    const bool bulk = text.size() >= BulkReplaceUnits || TextLength() >= BulkReplaceUnits;
    if (bulk) {
        if (TextStorage()->Equals(QStringView(text)))
            return;
    }
    // A fresh event id of its own, so the step never joins the typing group
    // before it (or one that started in the same tick).
    qint64 id = Ticks::Now();
    if (const auto top = undo->NextUndo(); top && top->EventID() >= id)
        id = top->EventID() + 1;
    Typing = false;
    if (bulk) {
        ReplaceAllInBulk(text, id);
    } else {
        const TextString replacement = ToText(text);
        if (TextValue() == replacement)
            return;
        PrivateReplace(0, TextLength(), replacement, {.MarkLinesDirty = false, .EventID = id, .MatchBrackets = false});
    }
    // The caret goes to the start, as for new text.
    {
        LinesLock lock(*Lines());
        ChangeSelection(0, 0, false);
    }
    CurrentEventID = 0;
    Redraw(false);
}

void Editor::ReplaceAllPrepared(PreparedText& prepared)
{
    const auto& undo = UndoManager();
    if (!undo || ReadOnly()) {
        SetPreparedText(prepared);
        return;
    }
    // The same text adds no step (the lengths differ for nearly every other).
    const auto& storage = TextStorage();
    if (storage->Length() == prepared.Cells.Length()) {
        // Compared span against span (each buffer is two runs around its gap).
        TextView x[2], y[2];
        storage->GetSpans(0, storage->Length(), x[0], x[1]);
        prepared.Cells.GetSpans(0, prepared.Cells.Length(), y[0], y[1]);
        size_t i = 0, j = 0;
        bool same = true;
        while (same) {
            while (i < 2 && x[i].empty())
                ++i;
            while (j < 2 && y[j].empty())
                ++j;
            if (i == 2 || j == 2)
                break;
            const size_t n = std::min(x[i].size(), y[j].size());
            same = x[i].substr(0, n) == y[j].substr(0, n);
            x[i].remove_prefix(n);
            y[j].remove_prefix(n);
        }
        if (same)
            return;
    }
    qint64 id = Ticks::Now();
    if (const auto top = undo->NextUndo(); top && top->EventID() >= id)
        id = top->EventID() + 1;
    Typing = false;
    ReplaceAllInBulk(prepared, id);
    {
        LinesLock lock(*Lines());
        ChangeSelection(0, 0, false);
    }
    CurrentEventID = 0;
    Redraw(false);
}

} // namespace SyntaxArea
