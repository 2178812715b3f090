// Editor: find.
#include "editor/control/CharClasses.h"
#include "editor/control/Editor.h"
#include "editor/control/FindText.h"

namespace SyntaxArea {

// Returns the offset of the match, or -1 for an empty text or no match. A negative start searches
// from the end of the selection, so repeated calls move from match to match.
qint64 Editor::Find(const QString& text, bool ignoreCase, bool wrap, bool redraw, qint64 start, bool select)
{
    if (text.isEmpty())
        return -1;
    if (start < 0)
        start = SelectionStart() + SelectionLength();
    const FindMatch match = FindLiteral(*TextStorage(), text, ignoreCase, start);
    if (!match.Found()) {
        if (!wrap)
            return -1;
        // The beep tells the user that the search wraps. The second pass runs with wrap off, so
        // the recursion ends there.
        Beep();
        // One more pass from the top, which keeps the caller's select flag.
        return Find(text, ignoreCase, false, redraw, 0, select);
    }
    auto lines = Lines();
    const qint64 index = lines->GetLineNumberForOffset(match.Offset, 0);
    // A match inside a folded line is unfolded before it is selected, and the scroll range is
    // renewed because more lines are now visible.
    if (auto line = lines->GetLine(index); line && !line->Visible) {
        LinesLock lock(*lines);
        lines->RevealLine(index);
        CalculateMaxVerticalSB();
        InvalidateAllLines();
    }
    if (select) {
        ChangeSelection(match.Offset, match.Length, false);
        if (redraw)
            Redraw(false);
        return SelectionStart();
    }
    if (redraw)
        Redraw(false);
    return match.Offset;
}

} // namespace SyntaxArea
