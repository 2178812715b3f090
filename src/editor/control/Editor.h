#pragma once
// The code editor control as the tool views use it: EditorCore plus the
// editing side: keyboard commands and typed text, caret moves and keyboard
// selection, deleting, character classes and words, clipboard and the Edit
// menu, automatic indentation, mouse selection, text drag and drop, find,
// autocompletion with its popup list, and document symbols.
#include "editor/control/Autocomplete.h"
#include "editor/control/AutocompletePopup.h"
#include "editor/core/EditorCore.h"
#include "editor/syntax/HighlightDefinition.h"
#include <QPointer>
#include <optional>

class QMenu;
class QMimeData;

namespace SyntaxArea {

class Editor : public EditorCore {
    Q_OBJECT

public:
    explicit Editor(QWidget* parent = nullptr);
    ~Editor() override;

    // ------------------------------------------------------------------
    // Events of the editing side (an empty handler is skipped).
    std::function<AutocompleteOptionsPtr(const QString& prefix)> OnAutocompleteOptionsForPrefix;
    // May move the proposed point; true makes the list use it.
    std::function<bool(qint64& x, qint64& y)> OnShouldDisplaySuggestionWindowAtPos;

    // ------------------------------------------------------------------
    // Keyboard commands and typed text
    // Runs one editing command selector ("moveLeft:", "insertNewline:", ...).
    // Every selector, known or not, is handled (true).
    bool DoCommand(const QString& selector);
    // A key before it becomes text or a command; true when consumed.
    bool Event_KeyDown(const QString& key);
    // Typed or composed text.
    void Event_InsertText(const QString& text);
    bool IsEditable() const { return !ReadOnly(); }
    QString FontNameAtLocation(qint64) const { return FontName(); }
    float FontSizeAtLocation(qint64) const { return float(FontSize()); }
    void HandleInsertText(const QString& text) override;
    AutocompleteCombos AutocompleteCombo = AutocompleteCombos::Tab;
    // The selector a key press maps to ("" when none), for the given
    // key and modifiers.
    static QString SelectorForKey(int key, Qt::KeyboardModifiers modifiers);

    // ------------------------------------------------------------------
    // Deleting
    void HandleDelete(bool forward, bool byWord);
    void DeleteChars(bool forward, bool byWord);

    // ------------------------------------------------------------------
    // Caret moves (they drop the selection)
    void MoveCaretLeft(bool toLineStart);
    void MoveCaretRight(bool toLineEnd);
    void MoveCaretUp(bool byPage, bool toDocumentStart);
    void MoveCaretDown(bool byPage, bool toDocumentEnd);
    void MoveCaretToNextWordBoundary();
    void MoveCaretToPreviousWordBoundary();
    virtual void PageUp();
    virtual void PageDown();

    // Selection extension (the caret is the anchor)
    void MoveLeftAndModifySelection(bool toLineStart, bool byWord);
    void MoveCaretRightAndModifySelection(bool toLineEnd, bool byWord);
    void MoveUpAndModifySelection(bool byPage, bool toDocumentStart);
    void MoveDownAndModifySelection(bool byPage, bool toDocumentEnd);

    // ------------------------------------------------------------------
    // Character classes, scanners and words
    static bool IsAlpha(const QString& s);
    static bool IsWhitespace(const QString& s);
    static bool IsURL(const QString& s);
    qint64 NextAlpha(qint64 pos);
    qint64 NextNonAlpha(qint64 pos);
    qint64 NextNonWhitespace(qint64 pos, qint64 limit);
    qint64 NextCharacterInSet(qint64 pos, const QString& pattern);
    qint64 PreviousAlpha(qint64 pos);
    qint64 PreviousNonAlpha(qint64 pos);
    qint64 PreviousNonWhitespace(qint64 pos);
    qint64 PreviousCharacterInSet(qint64 pos, const QString& pattern);
    qint64 PreviousLineDelimiter(qint64 pos);
    static QString GetWord(qint64 pos, const QString& text);
    // The run of word characters and dots around the caret.
    DataRange CurrentWord();

    // ------------------------------------------------------------------
    // Clipboard and Edit menu
    void Copy();
    void Paste();
    // Document text as Copy, Cut and a drag hand it to other programs: the
    // stored NUL stand-in (Chr(1)) becomes a real NUL, each line break
    // (CR LF, CR or LF) the platform's.
    static QString ForOtherPrograms(QString text);
    static QString LeftTrimLines(const QString& text);
    bool EditClearAction();
    bool EditCopyAction();
    bool EditCutAction();
    bool EditPasteAction();
    bool EditSelectAllAction();
    bool MenuAction(const QString& itemName) override;
    // Replaces the whole text as one undoable step (Clear buttons, a view
    // that swaps its input): Undo brings the previous text back. Editors
    // without an undo manager, or read-only ones, just take the text.
    void ReplaceAllText(const QString& text);
    // ReplaceAllText with the text made ready off the UI thread
    // (PreparedText::PrepareWithCRLineEnds): its cells, line table and
    // bracket summary are taken as they are. `prepared` is left empty.
    void ReplaceAllPrepared(PreparedText& prepared);
    // From this many UTF-16 units (new or old text) ReplaceAllText skips the
    // change path's copies of the text.
    static constexpr qsizetype BulkReplaceUnits = 1 << 20;
    bool MenuItemEnabled(const QString& itemName) override;
    // Fills the context menu (Cut, Copy, Paste, Clear, separator, Select
    // All) unless the host's handler builds it; x, y in viewport pixels.
    bool ConstructContextualMenu(QMenu& base, qint64 x, qint64 y);

    // ------------------------------------------------------------------
    // Automatic indentation
    // state: in = state-in of the line (nullopt: the line's own), out =
    // the line's state-out. True when indentation, state or text changed.
    bool PrivateIndentLine(qint64 lineIndex, bool replaceWhitespace, std::optional<QString>& state);
    static QString IndentStr(qint64 count);
    void ReIndentText() override;
    void ReindentText(qint64 fromLine, qint64 toLine);
    void UpdateIndentation() override;
    void HandleCompleteCodeBlock();

    // ------------------------------------------------------------------
    // Mouse (x, y in viewport pixels)
    bool Event_MouseDown(qint64 x, qint64 y, bool shift, bool contextual = false);
    void Event_MouseDrag(qint64 x, qint64 y);
    void Event_MouseUp(qint64 x, qint64 y);
    void Event_MouseMove(qint64 x, qint64 y);
    void Event_MouseExit();
    bool CheckTripleClick(qint64 x, qint64 y);
    bool CheckDoubleClick(qint64 x, qint64 y);
    static qint64 GetDoubleClickTimeTicks();
    void HandleDoubleClick();
    void HandleTripleClick();
    void HandleVerticalMouseDrag(qint64 x, qint64 y);
    void HandleHorizontalMouseDrag(qint64 x, qint64 y);
    bool IsDoubleClick = false;
    bool DragTextOnDrag = false;
    qint64 LastClickTicks = 0;
    qint64 LastDragTicks = 0;
    qint64 LastMouseDownX = 0;
    qint64 LastMouseDownY = 0;
    qint64 LastMouseUpX = 0;
    qint64 LastMouseUpY = 0;

    // ------------------------------------------------------------------
    // Text drag and drop
    void HandleTextDrag(qint64 x, qint64 y);
    // The data a drag of the selection offers: its text as Copy gives it.
    QMimeData* NewDragData() const;
    QPixmap SelectedTextDragImage();
    // The label SelectedTextDragImage draws.
    QString DragImageLabel() const;
    bool Event_DragEnter();
    bool Event_DragOver(qint64 x, qint64 y);
    // A drop of `data` (text, or files reported through FileDropped).
    void Event_DropObject(const QMimeData* data);

    // ------------------------------------------------------------------
    // Find
    // The match's offset, or -1. A negative start means the end of the
    // selection; with wrap, a failed search beeps and starts once more at 0.
    qint64 Find(const QString& text, bool ignoreCase, bool wrap, bool redraw, qint64 start, bool select);

    // ------------------------------------------------------------------
    // Autocompletion
    bool FetchAutocompleteOptions();
    AutocompleteOptionsPtr CurrentAutocompleteOptions() const { return mCurrentAutocompleteOptions; }
    void AutocompleteEOL() override;
    void ShowAutocompletion();
    void AutocompleteOptionSelected(const QString& option) override;
    void AutocompleteCancelled(bool refocus) override;
    bool AutocompleteAppliesStandardCase = true;
    QString OptionForTrailingSuggestion;
    AutocompletePopup* MyAutocompletePopup() const { return mPopup.data(); }

    // ------------------------------------------------------------------
    // Document symbols (document offsets)
    virtual std::vector<DocumentSymbol> DocumentSymbols();
    virtual std::optional<DocumentSymbol> SymbolAtLine(qint64 line);
    virtual qint64 SymbolCount();
    std::optional<DocumentSymbol> CaretSymbol() { return SymbolAtLine(CaretLineIndex()); }

protected:
    // Qt plumbing
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void Event_FocusReceived() override;

    // Popup plumbing for EditorCore's message handling.
    const void* AutocompletePopupSender() const override { return mPopup.data(); }
    QVariant CurrentAutocompleteOptionsVariant() override;
    bool IsAutocompletePopupVisible() const override;

    // Modifier keys of the event being handled, else the keyboard's state.
    Qt::KeyboardModifiers CurrentModifiers() const;

private:
    void BracketHighlightAt(qint64 offset);
    void MoveCaretTo(qint64 target);
    void ReindentCaretLineIfBlockEnd();
    qint64 LineTextEnd(const TextLine& line) const
    {
        return line.Offset() + line.Length() - line.DelimiterLength;
    }
    void ShowPopupAt(qint64 x, qint64 y);

    QPointer<AutocompletePopup> mPopup;
    AutocompleteOptionsPtr mCurrentAutocompleteOptions;
    std::optional<Qt::KeyboardModifiers> mEventModifiers;
    bool mMousePressed = false;
    bool mHadRelease = false; // a release has been recorded for multi-clicks
};

} // namespace SyntaxArea
