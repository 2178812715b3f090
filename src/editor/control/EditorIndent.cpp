// Editor: automatic indentation and code-block completion.
#include "common/Ticks.h"
#include "editor/control/CharClasses.h"
#include "editor/control/Editor.h"

namespace SyntaxArea {

namespace {

// The line's stored text without its line end (CR, LF or CR LF).
TextString LineTextWithoutEnd(const GapBuffer& storage, const TextLine& line)
{
    // The LF is removed before the CR, so "a\r\n" loses both and "a\r" or "a\n" loses its one
    // character.
    TextString text = storage.GetText(line.Offset(), line.Length());
    if (!text.empty() && text.back() == LF)
        text.pop_back();
    if (!text.empty() && text.back() == CR)
        text.pop_back();
    return text;
}

// Counts the white space at the start and stops at a line end, even if IsWhitespaceChar accepts CR
// or LF, so a blank line never lends its break to the indentation.
qint64 LeadingWhitespace(const TextString& text)
{
    qint64 n = 0;
    while (n < qint64(text.size()) && text[size_t(n)] != CR && text[size_t(n)] != LF
           && IsWhitespaceChar(text[size_t(n)]))
        ++n;
    return n;
}

} // namespace

QString Editor::IndentStr(qint64 count)
{
    // One shared string of 256 tabs serves each call. Deeper levels are cut to 256, and a negative
    // count gives an empty string.
    static const QString tabs(256, QLatin1Char('\t'));
    return tabs.left(int(std::clamp<qint64>(count, 0, 256)));
}

// Indents one line from the lines above it and returns true if its text, indent or indentation
// state changed. The state argument carries the block state from line to line: the caller starts
// with an empty one, in which case the line's stored state is used, and passes it on in ascending
// line order.
bool Editor::PrivateIndentLine(qint64 lineIndex, bool replaceWhitespace, std::optional<QString>& state)
{
    auto lines = Lines();
    auto storage = TextStorage();
    TextLinePtr line = lines->GetLine(lineIndex);
    if (!line)
        return false;
    const auto definition = SyntaxDefinition();
    if (!definition) {
        line->SetIndent(0);
        return false;
    }
    // Changing the indentation should not alter the line's dirty flag, so it is kept here and put
    // back after the edits.
    const bool wasDirty = line->IsDirty;
    TextString text = LineTextWithoutEnd(*storage, *line);
    qint64 lead = LeadingWhitespace(text);
    TextString trimmed = text.substr(size_t(lead));
    bool changed = false;
    // An event ID is made only when an edit really happens, and then stays in CurrentEventID so
    // that later edits of the same pass share it.
    auto eventID = [this] {
        if (CurrentEventID <= 0)
            CurrentEventID = Ticks::Now();
        return CurrentEventID;
    };

    // With visual indentation the indent is drawn and not stored, so white space in the text would
    // be added on top of it and is removed.
    if (replaceWhitespace && lead > 0 && IndentVisually()) {
        PrivateReplace(line->Offset(), lead, TextString(),
                       {.MarkLinesDirty = false, .EventID = eventID(), .KeepSelection = true, .MatchBrackets = false});
        // The edit may have changed the line list, so the line is looked up again instead of
        // trusting the old pointer.
        line = lines->GetLine(lineIndex);
        if (!line)
            return true;
        text = trimmed;
        lead = 0;
        changed = true;
    }

    const QString stateIn = state ? *state : line->IndentationStateIn();
    line->UpdateIndentationState(definition.get(), stateIn, TextView(trimmed));
    if (line->ChangedIndentStateAndReset())
        changed = true;
    state = line->IndentationStateOut();

    // Levels are measured in pixels when the indent is drawn and in tabs when it is stored, so one
    // level adds either IndentPixels or 1.
    const qint64 unit = IndentVisually() ? IndentPixels : 1;
    qint64 target = 0;
    if (line->IsBlockEnd()) {
        // A closing line takes the indent of the line that opened its block. If no opener is
        // found, the line above stands in, or the line itself when it is the first.
        qint64 s = lines->PreviousBlockStartLine(lineIndex, false);
        if (s < 0)
            s = std::max<qint64>(0, lineIndex - 1);
        auto opener = lines->GetLine(s);
        target = opener ? opener->Indent() : 0;
    } else if (lineIndex > 0) {
        auto prev = lines->GetLine(lineIndex - 1);
        TextLinePtr base;
        qint64 extra = 0;
        if (prev) {
            const qint64 c = definition->IsLineContinuation(
                TextView(storage->GetText(prev->Offset(), prev->Length())));
            if (c > 0 && prev->IsContinuedFromLine < 0) {
                base = prev;
                extra = c;
                line->IsContinuedFromLine = lineIndex - 1;
            } else if (c > 0) {
                base = prev;
                line->IsContinuedFromLine = prev->IsContinuedFromLine;
            } else if (prev->IsContinuedFromLine >= 0) {
                base = lines->GetLine(prev->IsContinuedFromLine);
                line->IsContinuedFromLine = -1;
            } else {
                base = prev;
                // Only an ordinary line takes over the block levels of the line above; within a
                // continuation they are left out.
                extra = prev->BlockIndentation();
                line->IsContinuedFromLine = -1;
            }
        }
        target = base ? base->Indent() + extra * unit : 0;
    }
    target = std::max<qint64>(0, target);
    // NeedsIndentation forces the indent to be set, and the line to be reported as changed, even
    // when the value is the same.
    if (target != line->Indent() || line->NeedsIndentation) {
        line->SetIndent(target);
        changed = true;
    }
    if (IndentVisually()) {
        line->IsDirty = wasDirty;
        return changed;
    }

    const QString old = ToQString(text.substr(0, size_t(lead)));
    QString indent = IndentStr(line->Indent());
    if (!replaceWhitespace)
        indent += old;
    // When the stored white space is already right, no edit is made.
    if (indent == old)
        return changed;
    PrivateReplace(line->Offset(), lead, ToText(indent),
                   {.MarkLinesDirty = false, .EventID = eventID(), .KeepSelection = true, .MatchBrackets = false});
    if (auto again = lines->GetLine(lineIndex))
        again->IsDirty = wasDirty;
    return true;
}

void Editor::ReIndentText()
{
    ReindentText(0, LineCount() - 1);
}

// Indents a range and replaces the white space found there. Bounds outside the text are cut to it.
// Repainting is held back until the pass is done, and highlighting is renewed once at the end if
// any line changed.
void Editor::ReindentText(qint64 fromLine, qint64 toLine)
{
    auto lines = Lines();
    LinesLock lock(*lines);
    if (CurrentEventID < 1)
        CurrentEventID = Ticks::Now();
    SetIgnoreRepaint(true);
    bool any = false;
    std::optional<QString> state;
    for (qint64 i = std::max<qint64>(fromLine, 0); i <= toLine && i < lines->Count(); ++i) {
        if (PrivateIndentLine(i, true, state)) {
            InvalidateLine(i);
            any = true;
        }
        // The line is reported as indented even if nothing changed, since it has now been
        // examined.
        lines->LineIsIndented(i);
    }
    SetIgnoreRepaint(false);
    if (any)
        Highlight();
}

// Works through the lines waiting for indentation, from the first one on. Does nothing unless the
// text is kept indented.
void Editor::UpdateIndentation()
{
    if (!KeepTextIndented())
        return;
    auto lines = Lines();
    LinesLock lock(*lines);
    // Stored white space is rewritten only when it is the indentation itself; drawn indentation
    // leaves the text as it is.
    const bool replace = !IndentVisually();
    std::optional<QString> state;
    for (qint64 i = std::max<qint64>(lines->FirstLineForIndentation(), 0); i < LineCount(); ++i) {
        const bool changed = PrivateIndentLine(i, replace, state);
        // Past the last waiting line the pass goes on only while lines keep changing, because each
        // line builds on the one above; the first unchanged one ends it.
        if (!changed && lines->LastLineForIndentation() < i)
            break;
        if (replace)
            InvalidateLine(i);
    }
    lines->IndentationFinished();
}

// Offers the caret line, without its line end, to the handler and inserts the answer at the caret.
// Without a handler, or with an empty answer, the text stays as it is.
void Editor::HandleCompleteCodeBlock()
{
    auto line = CaretLine();
    QString lineText;
    if (line)
        lineText = ToQString(LineTextWithoutEnd(*TextStorage(), *line));
    const QString answer =
        OnRequestCodeBlockCompletion ? OnRequestCodeBlockCompletion(lineText, CaretColumn(), CaretIsAtEndOfLine())
                                     : QString();
    if (!answer.isEmpty())
        Insert(CaretPos(), answer);
}

} // namespace SyntaxArea
