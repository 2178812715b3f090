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
        PrivateReplace(0, TextLength(), replacement, {.MarkLinesDirty = false, .EventID = id, .MatchBrackets = false, .LineEnds = LineEndForm::EditorCR});
    }
    // The caret goes to the start, as for new text.
    {
        LinesLock lock(*Lines());
        ChangeSelection(0, 0, false);
    }
    CurrentEventID = 0;
    Redraw(false);
}

namespace {
// Whether two buffers hold the same characters (whatever their cell widths),
// compared a window at a time.
bool SameText(const GapBuffer& a, const GapBuffer& b)
{
    if (a.Length() != b.Length())
        return false;
    constexpr qint64 kWindow = qint64(1) << 16;
    Text x, y;
    for (qint64 at = 0; at < a.Length(); at += kWindow) {
        const qint64 n = std::min(kWindow, a.Length() - at);
        a.GetTextInto(at, n, x);
        b.GetTextInto(at, n, y);
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

void Editor::ReplaceAllPrepared(PreparedText& prepared)
{
    const auto& undo = UndoManager();
    if (!undo || ReadOnly()) {
        SetPreparedText(prepared);
        return;
    }
    // The same text adds no step (the lengths differ for nearly every other).
    const auto& storage = TextStorage();
    if (SameText(*storage, prepared.Cells))
        return;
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
