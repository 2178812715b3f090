#pragma once
// Undo records of the editor's text changes; they replay through IEditor
// and hold the editor weakly (a history that outlives it replays nothing).
#include "editor/text/IEditor.h"
#include "editor/text/TextLine.h"
#include "editor/text/UndoManager.h"

namespace SyntaxArea {

class UndoableReplace : public UndoCore::UndoableAction {
public:
    UndoableReplace(IEditor* editor, qint64 offset, qint64 length, Text originalText, Text text,
                    TextLineAttributesList attrs, qint64 oldCaretPos, qint64 eventID, QString description);

    QString Description() const override { return mDescription; }
    void SetDescription(const QString& description) override { mDescription = description; }
    qint64 EventID() const override { return EventDesc; }
    void SetEventID(qint64 id) override { EventDesc = id; }
    void Redo() override;
    void Undo() override;
    IEditor* Owner() const { return IEditor::Resolve(Reference); }

    TextLineAttributesList Attrs;
    qint64 EventDesc = 0;
    qint64 Length = 0;
    qint64 Offset = 0;
    qint64 OldCaretPos = 0;
    Text OriginalText;
    EditorRef Reference;
    Text NewText; // what replaced the range
    // LeadLength LFs inserted at LeadOffset (before a run of CRs) just
    // before the range was replaced; Offset counts them.
    qint64 LeadOffset = 0;
    qint64 LeadLength = 0;
    // A whole-text replacement leaves NewText empty while the new text is
    // in the storage (NewTextLength characters at Offset); Undo reads it
    // back before putting the old text in, for Redo.
    bool NewTextInStorage = false;
    qint64 NewTextLength = 0;

private:
    QString mDescription;
};

class UndoableDelete : public UndoCore::UndoableAction {
public:
    UndoableDelete(IEditor* editor, qint64 offset, qint64 length, Text removedText, TextLineAttributesList attrs,
                   qint64 oldCaretPos, qint64 eventID, QString description, bool moveCaret = true);

    QString Description() const override { return mDescription; }
    void SetDescription(const QString& description) override { mDescription = description; }
    qint64 EventID() const override { return EventDesc; }
    void SetEventID(qint64 id) override { EventDesc = id; }
    void Redo() override;
    void Undo() override;
    IEditor* Owner() const { return IEditor::Resolve(Reference); }

    TextLineAttributesList Attrs;
    qint64 EventDesc = 0;
    qint64 Length = 0;
    qint64 Offset = 0;
    qint64 OldCaretPos = 0;
    // How the removal moved the caret, and so how Redo moves it: back by the
    // removed length (the caret was after the text, as for Backspace), or
    // not at all (it was before it, as for Delete).
    bool MoveCaret = true;
    EditorRef Reference;
    Text RemovedText; // the text that was removed

private:
    QString mDescription;
};

} // namespace SyntaxArea
