// Editor: caret moves, keyboard selection, and the character classes and
// scanners they stand on.
#include "editor/control/CharClasses.h"
#include "editor/control/Editor.h"

namespace SyntaxArea {

// ---------------------------------------------------------------- classes and scanners

bool Editor::IsAlpha(const QString& s)
{
    return ContainsWordChar(s);
}

bool Editor::IsWhitespace(const QString& s)
{
    return ContainsWhitespace(s);
}

bool Editor::IsURL(const QString& s)
{
    return ContainsURL(s);
}

qint64 Editor::NextAlpha(qint64 pos)
{
    return Scan::NextAlpha(*TextStorage(), pos);
}

qint64 Editor::NextNonAlpha(qint64 pos)
{
    return Scan::NextNonAlpha(*TextStorage(), pos);
}

qint64 Editor::NextNonWhitespace(qint64 pos, qint64 limit)
{
    return Scan::NextNonWhitespace(*TextStorage(), pos, limit);
}

qint64 Editor::NextCharacterInSet(qint64 pos, const QString& pattern)
{
    return Scan::NextCharacterInSet(*TextStorage(), pos, CachedRegex(pattern));
}

qint64 Editor::PreviousAlpha(qint64 pos)
{
    return Scan::PreviousAlpha(*TextStorage(), pos);
}

qint64 Editor::PreviousNonAlpha(qint64 pos)
{
    return Scan::PreviousNonAlpha(*TextStorage(), pos);
}

qint64 Editor::PreviousNonWhitespace(qint64 pos)
{
    return Scan::PreviousNonWhitespace(*TextStorage(), pos);
}

qint64 Editor::PreviousCharacterInSet(qint64 pos, const QString& pattern)
{
    return Scan::PreviousCharacterInSet(*TextStorage(), pos, CachedRegex(pattern));
}

qint64 Editor::PreviousLineDelimiter(qint64 pos)
{
    return Scan::PreviousLineDelimiter(*TextStorage(), pos, CR);
}

// The call has to be qualified: a plain GetWord would find this member first and call itself
// without end.
QString Editor::GetWord(qint64 pos, const QString& text)
{
    return SyntaxArea::GetWord(pos, text);
}

DataRange Editor::CurrentWord()
{
    // The class is negated, so word characters and dots both count as part of the word: foo.bar is
    // taken as one word, not two. The scans below stop at characters outside it.
    static const QString set = QStringLiteral("[^\\w\\.]");
    const qint64 start = PreviousCharacterInSet(CaretPos() + 1, set);
    const qint64 end = NextCharacterInSet(CaretPos() - 1, set);
    // If the forward stop lies before the backward one, end - start is negative and the result
    // becomes an empty range at start.
    return DataRange(start, std::max<qint64>(0, end - start));
}

// ---------------------------------------------------------------- caret moves

void Editor::BracketHighlightAt(qint64 offset)
{
    if (!HighlightMatchingBrackets)
        return;
    const char32_t c = TextStorage()->CharAt(offset);
    if (offset < 0 || offset >= TextLength() || !IsBracketChar(c))
        return;
    const QString ch{QChar(char16_t(c))};
    // A closing bracket has its partner to the left and an opening one to the right, hence the two
    // helpers. They receive the character and CaretPos(), not offset, so the order of this call
    // and the caret move matters to the callers.
    if (QStringLiteral(")]}").contains(ch))
        HighlightOpeningBlock(ch, CaretPos());
    else
        HighlightClosingBlock(ch, CaretPos());
}

void Editor::MoveCaretTo(qint64 target)
{
    // ChangeSelection scrolls to the caret whenever it puts it; only when
    // the request changed nothing is the caret brought into view here.
    const qint64 before = CaretPos();
    // Dropping a selection may leave CaretPos() where it was and still be a change, so the old
    // length is part of the test: with the caret at 5 and three characters selected, a move to 5
    // does not count as having changed nothing.
    const qint64 beforeLength = SelectionLength();
    ChangeSelection(target, 0, false);
    if (CaretPos() == before && beforeLength == 0)
        ViewToCharPos(CaretLineIndex(), CaretPos());
}

void Editor::MoveCaretLeft(bool toLineStart)
{
    CurrentEventID = 0;
    // With a selection, the key just collapses it to its left end, even when toLineStart is set:
    // with 4 to 9 selected the caret lands on 4 and goes no further.
    if (SelectionLength() > 0) {
        ChangeSelection(SelectionStart(), 0, false);
        UpdateDesiredColumn(CaretPos());
        return;
    }
    qint64 target = Scan::PreviousCharacter(*TextStorage(), SelectionStart());
    if (toLineStart) {
        auto lines = Lines();
        auto line = lines->GetLine(lines->GetLineNumberForOffset(SelectionStart(), 0));
        target = line ? line->Offset() : SelectionStart();
    }
    // The move comes first, so the bracket test looks at the character that follows the new caret
    // position.
    MoveCaretTo(target);
    BracketHighlightAt(CaretPos());
    UpdateDesiredColumn(CaretPos());
}

void Editor::MoveCaretRight(bool toLineEnd)
{
    CurrentEventID = 0;
    if (SelectionLength() > 0) {
        ChangeSelection(SelectionStart() + SelectionLength(), 0, false);
        UpdateDesiredColumn(CaretPos());
        return;
    }
    qint64 target = Scan::NextCharacter(*TextStorage(), SelectionStart());
    if (toLineEnd) {
        auto lines = Lines();
        auto line = lines->GetLine(lines->GetLineNumberForOffset(SelectionStart(), 0));
        target = line ? LineTextEnd(*line) : SelectionStart();
    }
    // The bracket test comes before the move, while CaretPos() still names the character about to
    // be passed. With the caret at 7 in front of a bracket, offset 7 is tested and the caret then
    // goes to 8; tested afterwards, offset 8 would be looked at instead.
    BracketHighlightAt(CaretPos());
    MoveCaretTo(target);
    UpdateDesiredColumn(CaretPos());
}

void Editor::MoveCaretUp(bool byPage, bool toDocumentStart)
{
    SettleScrollBars();
    CurrentEventID = 0;
    if (toDocumentStart) {
        // The whole way up, whatever the scroll position or selection.
        ChangeSelection(0, 0, false);
        ChangeScrollValues(ScrollPositionX(), 0);
        return;
    }
    if (SelectionLength() > 0) {
        ChangeSelection(SelectionStart(), 0, false);
        return;
    }
    auto lines = Lines();
    qint64 L = lines->GetLineNumberForOffset(SelectionStart(), 0);
    // A page step is one less than the visible lines, so a line of the old view remains for
    // context: 40 visible lines give a step of 39.
    const qint64 n = byPage ? MaxVisibleLines() - 1 : 1;
    L -= n;
    qint64 target = 0;
    if (L < 0) {
        L = 0;
    } else if (auto line = lines->GetLine(L)) {
        target = OffsetForXPos(*line, CaretDesiredColumn());
    }
    ChangeSelection(target, 0, false);
    // The view moves only if the new line is above its top, and then just far enough to make that
    // line the top one.
    if (L < ScrollPosition())
        ChangeScrollValues(ScrollPositionX(), L);
}

void Editor::MoveCaretDown(bool byPage, bool toDocumentEnd)
{
    SettleScrollBars();
    // The lines shown as the key comes, as the latest paint counted them
    // or a paint now would.
    const qint64 shown = ShownLineCount();
    CurrentEventID = 0;
    // The document-end step goes the whole way also from a selection;
    // only a line or page step first just drops the selection.
    if (SelectionLength() > 0 && !toDocumentEnd) {
        ChangeSelection(SelectionStart() + SelectionLength(), 0, false);
        return;
    }
    auto lines = Lines();
    const qint64 count = lines->Count();
    qint64 L = lines->GetLineNumberForOffset(SelectionStart(), 0);
    qint64 target = 0;
    if (toDocumentEnd) {
        L = count - 1;
        target = TextLength();
    } else {
        L += byPage ? MaxVisibleLines() - 1 : 1;
        if (L < count) {
            if (auto line = lines->GetLine(L))
                target = OffsetForXPos(*line, CaretDesiredColumn());
        } else {
            L = count - 1;
            auto line = lines->GetLine(L);
            target = line ? LineTextEnd(*line) : TextLength();
        }
    }
    ChangeSelection(target, 0, false);
    if (L > ScrollPosition() + shown - 2)
        ChangeScrollValues(ScrollPositionX(), L - shown + 2);
}

void Editor::MoveCaretToNextWordBoundary()
{
    const qint64 target = Scan::NextWordBoundary(*TextStorage(), SelectionStart());
    // As in MoveCaretRight, this runs before the move so that it tests the character at the old
    // caret position.
    BracketHighlightAt(CaretPos());
    MoveCaretTo(target);
    UpdateDesiredColumn(CaretPos());
}

void Editor::MoveCaretToPreviousWordBoundary()
{
    CurrentEventID = 0;
    const qint64 target = Scan::PreviousWordBoundary(*TextStorage(), SelectionStart());
    MoveCaretTo(target);
    BracketHighlightAt(CaretPos());
    UpdateDesiredColumn(CaretPos());
}

void Editor::PageUp()
{
    SettleScrollBars();
    SetScrollPosition(std::max<qint64>(ScrollPosition() - MaxVisibleLines(), 0));
}

void Editor::PageDown()
{
    SettleScrollBars();
    // The line count is the upper limit passed on: with 100 lines, 40 visible and the view at 80,
    // the request is 100 and not 120.
    SetScrollPosition(std::min<qint64>(Lines()->Count(), ScrollPosition() + MaxVisibleLines()));
}

// ---------------------------------------------------------------- keyboard selection
// A character step passes a CR LF pair whole: an end requested between its
// CR and LF would be moved out by ChangeSelection, which keeps the length
// and so drags the other end along.

void Editor::MoveLeftAndModifySelection(bool toLineStart, bool byWord)
{
    auto lines = Lines();
    // In the four selection methods CaretPos() serves as the fixed end and the opposite end of the
    // selection moves. The values are read once up front because ChangeSelection alters them.
    const qint64 ss = SelectionStart(), sl = SelectionLength(), cp = CaretPos();
    // The caret lies before the right end, so the right end is the one that moves and a step left
    // shrinks the selection. An empty selection takes the other branch and grows to the left.
    if (cp < ss + sl) {
        const qint64 e = ss + sl;
        if (toLineStart) {
            const qint64 index = lines->GetLineNumberForOffset(e, 0);
            if (auto line = lines->GetLine(index); line && line->Offset() < e)
                ChangeSelection(line->Offset(), cp - line->Offset(), false);
            ViewToCharPos(index, SelectionStart() + SelectionLength());
        } else if (byWord) {
            const qint64 p = Scan::PreviousWordBoundary(*TextStorage(), e);
            // The length is signed. Moving the end to 7 with the caret at 4 passes start 7 and
            // length -3; if the word boundary falls at 2, before the caret, the length is 2 and
            // the selection has changed sides.
            ChangeSelection(p, cp - p, false);
            ViewToCharPos(p);
        } else {
            ChangeSelection(ss, Scan::PreviousCharacter(*TextStorage(), e) - ss, false);
            ViewToCharPos(SelectionStart() + SelectionLength());
        }
    } else {
        if (toLineStart) {
            const qint64 index = lines->GetLineNumberForOffset(std::max<qint64>(ss, 0), 0);
            if (auto line = lines->GetLine(index); line && line->Offset() < ss)
                ChangeSelection(line->Offset(), cp - line->Offset(), false);
            ViewToCharPos(index, SelectionStart());
        } else if (byWord) {
            const qint64 p = Scan::PreviousWordBoundary(*TextStorage(), ss);
            ChangeSelection(p, cp - p, false);
            ViewToCharPos(SelectionStart());
        } else {
            // At offset 0 there is nothing further left to take in, so the selection stays and is
            // just brought into view.
            if (ss != 0) {
                const qint64 p = Scan::PreviousCharacter(*TextStorage(), ss);
                // The right end stays put: start 5 and length 3 with p at 4 become start 4 and
                // length 4, still ending at 8.
                ChangeSelection(p, ss + sl - p, false);
            }
            ViewToCharPos(SelectionStart());
        }
    }
    UpdateDesiredColumn(CaretPos());
}

void Editor::MoveCaretRightAndModifySelection(bool toLineEnd, bool byWord)
{
    auto lines = Lines();
    const qint64 ss = SelectionStart(), sl = SelectionLength(), cp = CaretPos();
    // This mirrors the leftward method: a caret after the start means the left end moves and a
    // step right shrinks the selection. An empty selection goes to the other branch and grows to
    // the right.
    if (ss < cp) {
        if (toLineEnd) {
            const qint64 index = lines->GetLineNumberForOffset(ss, 0);
            if (auto line = lines->GetLine(index); line && ss < line->Offset() + line->Length()) {
                const qint64 t = LineTextEnd(*line);
                ChangeSelection(t, cp - t, false);
            }
            ViewToCharPos(index, SelectionStart());
        } else if (byWord) {
            const qint64 n = Scan::NextWordBoundary(*TextStorage(), ss);
            ChangeSelection(n, cp - n, false);
            ViewToCharPos(n);
        } else {
            const qint64 n = Scan::NextCharacter(*TextStorage(), ss);
            ChangeSelection(n, ss + sl - n, false);
            ViewToCharPos(SelectionStart());
        }
    } else {
        const qint64 e = ss + sl;
        if (toLineEnd) {
            const qint64 index = lines->GetLineNumberForOffset(e, 0);
            if (auto line = lines->GetLine(index); line && e < line->Offset() + line->Length())
                ChangeSelection(ss, LineTextEnd(*line) - ss, false);
            ViewToCharPos(index, SelectionStart() + SelectionLength());
        } else if (byWord) {
            const qint64 n = Scan::NextWordBoundary(*TextStorage(), e);
            // Here the new end normally lies after the caret, so the length is negative: caret 4
            // and boundary 9 give start 9 and length -5. The character step below instead keeps ss
            // as the start and passes a positive length.
            ChangeSelection(n, cp - n, false);
            ViewToCharPos(n);
        } else {
            ChangeSelection(ss, Scan::NextCharacter(*TextStorage(), e) - ss, false);
            ViewToCharPos(SelectionStart() + SelectionLength());
        }
    }
    UpdateDesiredColumn(CaretPos());
}

void Editor::MoveUpAndModifySelection(bool byPage, bool toDocumentStart)
{
    SettleScrollBars();
    auto lines = Lines();
    const qint64 ss = SelectionStart(), sl = SelectionLength(), cp = CaretPos();
    // The line step counts from the moving end, not from the caret: the left end if it lies before
    // the caret, otherwise the right end.
    const qint64 moving = lines->GetLineNumberForOffset(ss < cp ? ss : ss + sl, 0);
    qint64 L = 0;
    qint64 target = 0;
    if (!toDocumentStart) {
        L = moving - (byPage ? MaxVisibleLines() - 1 : 1);
        if (L < 0) {
            L = 0;
        } else if (auto line = lines->GetLine(L)) {
            target = OffsetForXPos(*line, CaretDesiredColumn());
        }
    }
    // The selection is rebuilt between the fixed caret and the target, whichever comes first, so
    // it may cross over. With the caret at 50, target 30 gives start 30 and length 20, while
    // target 70 gives start 50 and length 20.
    ChangeSelection(std::min(cp, target), std::abs(target - cp), false);
    if (L < ScrollPosition())
        ChangeScrollValues(ScrollPositionX(), L);
    SetIgnoreRepaint(false);
    Redraw(false);
}

void Editor::MoveDownAndModifySelection(bool byPage, bool toDocumentEnd)
{
    SettleScrollBars();
    // The lines shown as the key comes, as the latest paint counted them
    // or a paint now would.
    const qint64 shown = ShownLineCount();
    auto lines = Lines();
    const qint64 ss = SelectionStart(), sl = SelectionLength(), cp = CaretPos();
    const qint64 count = lines->Count();
    const qint64 moving = lines->GetLineNumberForOffset(ss < cp ? ss : ss + sl, 0);
    // These defaults are the document-end case. They also leave the target at the text's end if no
    // line object is found below.
    qint64 L = count - 1;
    qint64 target = TextLength();
    if (!toDocumentEnd) {
        L = moving + (byPage ? MaxVisibleLines() - 1 : 1);
        if (L < count) {
            if (auto line = lines->GetLine(L))
                target = OffsetForXPos(*line, CaretDesiredColumn());
        } else {
            L = count - 1;
            if (auto line = lines->GetLine(L))
                target = LineTextEnd(*line);
        }
    }
    ChangeSelection(std::min(cp, target), std::abs(target - cp), false);
    // The same scroll rule as in MoveCaretDown, with the moving end's line in place of the
    // caret's.
    if (ScrollPosition() + shown - 2 < L)
        ChangeScrollValues(ScrollPositionX(), L - shown + 2);
    SetIgnoreRepaint(false);
    Redraw(false);
}

} // namespace SyntaxArea
