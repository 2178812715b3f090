/*
 * Replays a recorded replacement or deletion through the editor's private edit calls, using the
 * stored text and offsets. Undo puts back the old text, then the line attributes, then the old
 * caret; Redo makes the change again and clamps the caret to the text. The offsets are plain
 * numbers that fit only the document state the record was made for, so records must run in stack
 * order. Without an editor from Owner() both do nothing.
 */
#include "editor/text/UndoRecords.h"
#include "editor/text/LineManager.h"
#include <algorithm>

namespace SyntaxArea {

namespace {
// In a text of 10 characters, 12 gives 10 and -3 gives 0.
qint64 Clamp(IEditor* editor, qint64 x)
{
    return std::min(editor->TextLength(), std::max<qint64>(0, x));
}
qint64 TextLen(const Text& t) { return static_cast<qint64>(t.size()); }
// Records put back exactly the text they hold, whatever its line ends.
const ReplaceOptions kReplay{.MatchBrackets = false, .LineEnds = LineEndForm::AsGiven};
} // namespace

UndoableReplace::UndoableReplace(IEditor* editor, qint64 offset, qint64 length, Text originalText, Text text,
                                 TextLineAttributesList attrs, qint64 oldCaretPos, qint64 eventID,
                                 QString description)
    : Attrs(std::move(attrs)), Length(length), Offset(offset), OldCaretPos(oldCaretPos),
      OriginalText(std::move(originalText)), Reference(editor ? editor->WeakRef() : EditorRef()),
      NewText(std::move(text)), mDescription(std::move(description))
{
    SetEventID(eventID);
}

void UndoableReplace::Undo()
{
    IEditor* editor = Owner();
    if (!editor)
        return;
    // The new text must be read before the replacement below overwrites it: its length tells how
    // much to remove, and Redo inserts it again from NewText. With the flag cleared, later undos
    // use the kept copy.
    if (NewTextInStorage) {
        // Every later step is undone by now: the range holds the new text.
        if (LineManager* lines = editor->PrivateLines(); lines && lines->TextStorage()) {
            const auto& storage = lines->TextStorage();
            NewText = storage->GetText(std::min(Offset, storage->Length()), NewTextLength);
        }
        NewTextInStorage = false;
    }
    editor->PrivateReplace(Offset, TextLen(NewText), OriginalText, kReplay);
    if (LineManager* lines = editor->PrivateLines())
        lines->SetAttributesOfLinesInRange(Offset, Length, Attrs);
    // The lead line feeds go last here and come first in Redo, so both use Offset while the lead
    // is in place.
    if (LeadLength > 0)
        editor->PrivateReplace(LeadOffset, LeadLength, Text(), kReplay);
    editor->SetSelectionStart(Clamp(editor, OldCaretPos));
}

void UndoableReplace::Redo()
{
    IEditor* editor = Owner();
    if (!editor)
        return;
    if (LeadLength > 0)
        editor->PrivateReplace(LeadOffset, 0, Text(size_t(LeadLength), U'\n'), kReplay);
    editor->PrivateReplace(Offset, TextLen(OriginalText), NewText, kReplay);
    editor->SetSelectionStart(Clamp(editor, editor->CaretPos()));
}

UndoableDelete::UndoableDelete(IEditor* editor, qint64 offset, qint64 length, Text removedText,
                               TextLineAttributesList attrs, qint64 oldCaretPos, qint64 eventID, QString description,
                               bool moveCaret)
    : Attrs(std::move(attrs)), Length(length), Offset(offset), OldCaretPos(oldCaretPos), MoveCaret(moveCaret),
      Reference(editor ? editor->WeakRef() : EditorRef()), RemovedText(std::move(removedText)),
      mDescription(std::move(description))
{
    SetEventID(eventID);
}

void UndoableDelete::Undo()
{
    IEditor* editor = Owner();
    if (!editor)
        return;
    editor->PrivateReplace(Offset, 0, RemovedText, kReplay);
    // Attributes can go back only after the text, once the lines they belong to exist again.
    if (LineManager* lines = editor->PrivateLines())
        lines->SetAttributesOfLinesInRange(Offset, Length, Attrs);
    editor->SetSelectionStart(Clamp(editor, OldCaretPos));
}

void UndoableDelete::Redo()
{
    IEditor* editor = Owner();
    if (!editor)
        return;
    // The removal runs again from the caret it started from, so that it
    // leaves the caret where it did, wherever the caret has gone since.
    editor->SetSelectionStart(Clamp(editor, OldCaretPos));
    // The length comes from RemovedText, the same text Undo inserts, so the two cover the same
    // range.
    editor->PrivateRemove(Offset, TextLen(RemovedText), MoveCaret);
    editor->SetSelectionStart(Clamp(editor, editor->CaretPos()));
}

} // namespace SyntaxArea
