#pragma once
// The code editor control's core: a QAbstractScrollArea that draws its own
// text. It owns the document (gap buffer + line table), the single change
// path with undo, the caret and selection, geometry and scrolling, the
// gutter with folding and bookmarks, bracket marks, the blinking caret,
// the background highlighter and the appearance (colours, fonts, themes).
// Keyboard, mouse, clipboard, find and completion live in the subclass
// `Editor`, which reaches this class through its protected members and
// virtual hooks.
//
// Threads: everything runs on the UI thread except the members the
// background highlighter calls through IEditor (InvalidateLine,
// MaxVisibleLines, VisibleLineRange, EnableLineFolding, StyleForToken,
// TextColor, RedrawCaret) and ReceiveMessage for its own messages; those
// touch only locked or atomic state and hand widget work to the UI thread.
#include "ui/EditorContract.h"
#include "ui/MenuRouting.h"
#include "editor/core/EditorCoreBrackets.h"
#include "editor/core/PaintLine.h"
#include "editor/syntax/EditorTheme.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/LineHighlighter.h"
#include "editor/syntax/TokenStyle.h"
#include "editor/text/IEditor.h"
#include "editor/text/LineIntervalSet.h"
#include "editor/text/LineManager.h"
#include "editor/text/Messages.h"
#include "editor/text/Selections.h"
#include "editor/text/UndoManager.h"
#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QMenu;

namespace SyntaxArea {

// The model's text type, under a name that does not collide with the
// editor's `Text()` property.
using TextString = Text;

// How a matched bracket is marked.
enum class BracketsHighlightModes : qint64 {
    Outline = 0, // a circle around the partner, drawn by one paint
    Fill = 1,    // the partner as a one-character range, drawn by one paint
};

class CaretBlinker;

// A text made ready for EditorCore::SetPreparedText on any thread (a
// worker): its cells, line table and bracket summary, as SetText makes them.
struct PreparedText {
    GapBuffer Cells;
    PreparedLines Lines;
    BracketIndex Brackets;
    qint64 Length = -1; // the text length all three were made for
    // Fills all three from `text` (its line ends kept, as SetText keeps them).
    void Prepare(QStringView text);
    // The same with the editor's line ends (as ReplaceAllText stores them).
    void PrepareWithCRLineEnds(QStringView text);

private:
    void PrepareRest();
};

class EditorCore : public QAbstractScrollArea,
                   public IEditor,
                   public MessageReceiver,
                   public ICodeEditor,
                   public IMenuHandler {
    Q_OBJECT

public:
    explicit EditorCore(QWidget* parent = nullptr);
    ~EditorCore() override;

    // ------------------------------------------------------------------
    // Events. An empty handler is skipped; an empty Boolean handler counts
    // as false. Handlers capture the editor themselves when they need it.
    std::function<void(const QString& opening, qint64 openingOffset, const QString& closing, qint64 closingOffset)>
        OnBlockCharsMatched;
    std::function<bool()> OnCommandReturn;
    std::function<bool(QMenu& base, qint64 x, qint64 y)> OnConstructContextualMenu;
    std::function<void()> OnFocusLost;
    std::function<void()> OnFocusReceived;
    std::function<void(qint64 line, qint64 x, qint64 y)> OnGutterClicked;
    std::function<void()> OnHighlightingComplete;
    std::function<void()> OnHorizontalScrollValueChanged;
    std::function<bool(const QString& key)> OnKeyDown;
    std::function<void(qint64 count)> OnLineCountChanged;
    std::function<void(float width)> OnMaxLineLengthChanged;
    std::function<bool(qint64 x, qint64 y)> OnMouseDown;
    std::function<void()> OnMouseExit;
    std::function<void(qint64 x, qint64 y)> OnMouseMove;
    std::function<void(qint64 x, qint64 y)> OnMouseUp;
    std::function<void()> OnOpening;
    // line, painter, x, y, width, height
    std::function<void(qint64, QPainter&, qint64, qint64, qint64, qint64)> OnPaintAboveLine;
    std::function<void(qint64, QPainter&, qint64, qint64, qint64, qint64)> OnPaintBelowLine;
    std::function<void(QPainter& g, qint64 gutterWidth)> OnPaintOver;
    std::function<void(const QString& label, qint64 lineIndex, const TextLinePtr& line,
                       const TextPlaceholderPtr& placeholder, bool flag)>
        OnPlaceholderSelected;
    std::function<QString(const QString& lineText, qint64 caretColumn, bool atEndOfLine)> OnRequestCodeBlockCompletion;
    std::function<std::shared_ptr<HighlightDefinition>(const QString& name)> OnRequestDefinitionExtension;
    std::function<void()> OnScrollValuesChanged;
    std::function<void(qint64 line, qint64 column, qint64 length)> OnSelectionChanged; // line counts from 1
    std::function<void()> OnTextChanged;
    std::function<void(qint64 offset, const QString& text)> OnTextInserted;
    std::function<void(qint64 offset, const QString& text)> OnTextRemoved;
    std::function<bool(qint64 line, Color& color)> OnUseBackgroundColorForLine;
    std::function<QPixmap(qint64 line)> OnUseBookmarkIconForLine; // null pixmap: the default picture
    std::function<void()> OnVerticalScrollValueChanged;
    std::function<void(const QString& word)> OnWordUnderMouse;
    std::function<void(const QString& file)> OnFileDropped;

    // ICodeEditor
    void SetFileDroppedHandler(std::function<void(const QString& file)> handler) override
    {
        OnFileDropped = std::move(handler);
    }
    void ResetScroll() override;

    // IMenuHandler: the Edit menu belongs to the editing subclass.
    bool MenuAction(const QString& itemName) override
    {
        Q_UNUSED(itemName);
        return false;
    }
    bool MenuItemEnabled(const QString& itemName) override
    {
        Q_UNUSED(itemName);
        return false;
    }

    // ------------------------------------------------------------------
    // Document text
    QString Text() const;
    void SetText(const QString& text);
    TextString TextValue() const;
    void SetTextValue(const TextString& text);
    // SetText with the text already in `prepared` (filled off the UI thread
    // from the same text with GapBuffer::SetText): the cells are taken, not
    // copied; `prepared` is left empty.
    void SetPreparedText(GapBuffer& prepared);
    // The same with the line table and bracket summary made beside the
    // cells: nothing per line or per character is done here.
    void SetPreparedText(PreparedText& prepared);
    const std::shared_ptr<GapBuffer>& TextStorage();
    const std::shared_ptr<LineManager>& Lines();
    bool ReadOnly() const { return mReadOnly; }
    void SetReadOnly(bool value);
    // How typed, pasted and dropped text and ReplaceAllText store line
    // breaks: OfLine (the default: the break of the line the text lands on;
    // CR, the editor's own, where there is none) or LF (every new break is
    // LF, so the text as it stands is the text as typed). With LF, a change
    // never makes a CR and an LF one break: the LFs that would follow a CR
    // go before it. Loaded text, undo and redo keep their bytes either way.
    LineEndForm TypedLineEnds() const { return mTypedLineEnds; }
    void SetTypedLineEnds(LineEndForm form)
    {
        mTypedLineEnds = form == LineEndForm::LF ? LineEndForm::LF : LineEndForm::OfLine;
    }
    qint64 TabWidth() const { return mTabwidth; }
    void SetTabWidth(qint64 value);
    bool KeepTextIndented() const { return mKeepTextIndented; }
    void SetKeepTextIndented(bool value);
    bool IndentVisually() const override { return mIndentVisually; }
    void SetIndentVisually(bool value) override;
    qint64 SelectionLength() const { return mSelectionLength; }
    void SetSelectionLength(qint64 value);
    QString SelectionText() const;
    void SetSelectionText(const QString& value);
    qint64 LineCount();
    qint64 TextLength() const override;
    QString LineDelimiter() const { return QStringLiteral("\r"); }
    // The line's text with its delimiter; "" for a line that does not exist.
    QString GetLine(qint64 lineIndex);
    qint64 LineNumAtCharPos(qint64 offset);
    void Insert(qint64 offset, const TextString& text) override;
    void Insert(qint64 offset, const QString& text) { Insert(offset, ToText(text)); }
    void Replace(qint64 offset, qint64 length, const QString& text, bool markIndent);

    // ------------------------------------------------------------------
    // Change path and undo
    void PrivateReplace(qint64 offset, qint64 length, const TextString& text,
                        const ReplaceOptions& options = {}) override;
    // Removes without changing line-break forms, except that a range end
    // inside a CR LF pair takes the whole pair, and a removal that would
    // join a CR and an LF leaves the CR a CR LF pair (undo and redo remove
    // exactly).
    void PrivateRemove(qint64 offset, qint64 length, bool moveCaret) override;
    // The line break that text inserted at offset takes (LineEndForm::OfLine).
    TextString LineBreakAt(qint64 offset);
    // Replaces the whole text as one undo step without the copies of the
    // change path: the text goes straight into the storage (line ends made
    // CR) and the undo record keeps only the old text; the new one is read
    // back from the storage when the step is undone. For big texts.
    void ReplaceAllInBulk(const QString& text, qint64 eventID);
    // The same with the text prepared (PrepareWithCRLineEnds) off the UI thread.
    void ReplaceAllInBulk(PreparedText& prepared, qint64 eventID);
    LineManager* PrivateLines() override { return Lines().get(); }
    void HandleTextChanged();
    virtual void Undo();
    virtual void Redo();
    // False without an undo manager.
    bool CanUndo() const;
    bool CanRedo() const;
    const std::shared_ptr<UndoCore::UndoManager>& UndoManager() const { return mUndoManager; }
    void SetUndoManager(std::shared_ptr<UndoCore::UndoManager> manager) { mUndoManager = std::move(manager); }

    // Undo grouping and flags used by the editing code.
    qint64 CurrentEventID = 0;
    bool Typing = false;
    bool DisableReset = false;
    bool LoadingDocument = false;
    bool ClearHighlightedRangesOnTextChange = true;
    bool AutoIndentNewLines = true;
    bool AutoCloseBrackets = false;
    bool EnableAutocomplete = false;
    qint64 IndentPixels = 16;

    // ------------------------------------------------------------------
    // Caret and selection
    void ChangeSelection(qint64 start, qint64 length, bool flag = false);
    qint64 CaretPos() const override { return mCaretPos; }
    void SetCaretPos(qint64 offset) override;
    qint64 SelectionStart() const override { return mSelectionStart; }
    void SetSelectionStart(qint64 offset) override;
    qint64 CaretLineIndex() const { return mCaretLineIndex; }
    // True while the text's gap is being moved toward the caret between
    // events (a big text after a jump); see PlaceGapSoon.
    bool GapPlacementPending() const { return mGapTimer.isActive(); }
    // True while far highlighted lines still wait to let their objects go.
    bool SettlePending() const { return mSettlePosted.load(); }
    TextLinePtr CaretLine();
    qint64 CaretColumn();
    bool CaretIsAtEndOfLine();
    void UpdateDesiredColumn(qint64 offset);
    qint64 CaretDesiredColumn();
    void SelectAll();
    void SelectLine(qint64 lineIndex, bool redraw);

    // ------------------------------------------------------------------
    // Geometry and scrolling (viewport coordinates)
    qint64 MaxVisibleLines() const override;
    qint64 VisibleAndHiddenLines();
    DataRange VisibleLineRange() const override;
    void SetVisibleLineRange(const DataRange& range) override;
    double TextHeight();
    void SetTextHeight(double value);
    double LineHeight() const { return mLineHeight; }
    qint64 LeftMarginOffset() const { return mLeftMarginOffset; }
    void SetLeftMarginOffset(qint64 value);
    qint64 RightScrollMargin = 150;
    // Right margin in pixels; 0 stands for the width of a default page.
    qint64 RightMarginAtPixel();
    void SetRightMarginAtPixel(qint64 value);
    bool ScrollHorizontallyWithShiftKey = false;
    qint64 ScrollPosition() const { return mScrollPosition; }
    void SetScrollPosition(qint64 value);
    qint64 ScrollPositionX() const { return mScrollPositionX; }
    void SetScrollPositionX(qint64 value);
    void ChangeScrollValues(qint64 x, qint64 firstRow);
    virtual void ScrollToHome();
    virtual void ScrollToEnd();
    void RefreshHorizontalScroll();
    void CalculateMaxHorizontalSB();
    void CalculateMaxVerticalSB();
    // Shows or hides the scroll bars that their ranges call for now, rather
    // than in the scroll area's posted layout, so that the viewport (and
    // with it MaxVisibleLines) is the one the next paint will have.
    void SettleScrollBars();
    // The lines a paint now walks from the scroll position: hidden lines
    // count, and so does the row the bottom edge cuts. VisibleLineRange holds
    // this count after that paint; this one is right before it too (after a
    // font change, a resize or a scroll).
    qint64 ShownLineCount();
    // The first and last line index a paint looks at.
    void LinesToPaint(qint64& first, qint64& last);
    float XPosForOffset(const TextLine& line, qint64 offset);
    void XYAtCharPos(qint64 offset, double& x, double& y);
    void XYAtCharPos(qint64 offset, qint64 lineIndex, double& x, double& y);
    virtual qint64 CharPosAtXY(qint64 x, qint64 y);
    qint64 OffsetForXPos(const TextLine& line, qint64 x);
    // Re-creates the runs the highlighter dropped from a line while it was
    // far from the screen (index: the line's, or -1 to look it up). Every
    // reader of a line's runs calls this first.
    void EnsureRuns(TextLine& line, qint64 index = -1);
    virtual void ViewToCharPos(qint64 offset);
    virtual void ViewToCharPos(qint64 lineIndex, qint64 offset);
    virtual void RevealOffset(qint64 offset);
    // Width and height of the text view (the viewport).
    qint64 ViewWidth() const;
    qint64 ViewHeight() const;

    // ------------------------------------------------------------------
    // Gutter, folding and bookmarks
    qint64 LineNumberOffset();
    void ResetLineNumberOffset() { mLineNumberOffset.store(0); }
    qint64 GutterWidth() { return LineNumberOffset(); }
    qint64 FoldingOffset() const;
    QString LineNumbersFontName() const { return mLineNumbersFontName; }
    void SetLineNumbersFontName(const QString& name);
    qint64 LineNumbersFontSize() const { return mLineNumbersFontSize; }
    void SetLineNumbersFontSize(qint64 size);
    const QPixmap& BlockStartImage();
    const QPixmap& BlockEndImage();
    const QPixmap& BlockFoldedImage();
    const QPixmap& BlockFoldedTrailImage();
    const QPixmap& BookmarkImage();
    bool EnableLineFolding() const override { return mEnableLineFolding.load(); }
    void SetEnableLineFolding(bool value) override;
    virtual void ToggleLineFolding(qint64 lineIndex);
    virtual void FoldAll();
    virtual void UnfoldAll();
    virtual void FoldBlockAtCaretPosition();
    void HandleDragOnGutter(qint64 x, qint64 y);
    virtual void AddBookmark(qint64 line);
    virtual void ClearBookmark(qint64 line);
    virtual void ClearBookmarks();
    virtual void ToggleBookmark(qint64 line);
    virtual bool LineHasBookmark(qint64 line) const { return mBookmarkTable.contains(line); }
    const QSet<qint64>& BookmarkTable() const { return mBookmarkTable; }
    QPixmap LineIcon(qint64 line);
    // Does nothing for a line that does not exist.
    void SetLineIcon(qint64 line, const QPixmap& picture);
    qint64 SelectedLine = 0; // anchor line of a gutter drag, -1 after a click in the text

    // ------------------------------------------------------------------
    // Bracket and block marks
    bool HighlightMatchingBrackets = true;
    BracketsHighlightModes HighlightMatchingBracketsMode() const { return mBracketsMode; }
    // Throws InvalidArgumentException for a value outside the enumeration.
    void SetHighlightMatchingBracketsMode(qint64 mode);
    void SetHighlightMatchingBracketsMode(BracketsHighlightModes mode) { SetHighlightMatchingBracketsMode(qint64(mode)); }
    bool HighlightBlocksOnMouseOverGutter = false;
    void HighlightOpeningBlock(const QString& closingChar, qint64 offset);
    void HighlightClosingBlock(const QString& openingChar, qint64 offset);
    // Outlines or fills the bracket found at p, by the highlighting mode.
    void MarkBlockPartner(qint64 p);
    virtual void CreateMouseOverBlockHighlight(qint64 lineIndex);
    qint64 OpeningBlockLineForLine(qint64 lineIndex);
    // Bracket helpers: the partner's offset or -1; partner receives its character.
    qint64 NextBlockCharacter(const QString& opening, qint64 offset, QString& partner);
    qint64 PreviousBlockCharacter(const QString& closing, qint64 offset, QString& partner);
    static bool IsBlockChar(const QString& text);
    // The block under the mouse ("startLine", "x", "y", "w", "h"), empty when none.
    QVariantMap MouseOverBlock;
    double BlockBeginPosX = -1.0;
    double BlockBeginPosY = 0.0;
    CharSelectionPtr MatchingBlockHighlight;

    // ------------------------------------------------------------------
    // Caret painting
    void EnableBlinker(bool enable);
    void RedrawCaret() override;
    bool CaretVisible = false;
    Color CaretColor() const { return mCaretColor; }
    void SetCaretColor(Color color);
    bool ThickInsertionPoint() const { return mThickInsertionPoint; }
    void SetThickInsertionPoint(bool value) { mThickInsertionPoint = value; }
    bool IsBlinkerRunning() const;

    // ------------------------------------------------------------------
    // Highlighter coordination and redraw
    void Highlight();
    void StopHighlighter();
    std::shared_ptr<LineHighlighter> HighLighterTask(bool create);
    // The latest highlighting run asked for (0: no highlighter yet), and the
    // last run reported by OnHighlightingComplete. Completion is reported
    // once per run, only for the latest run and only when no changed line
    // waits: a run that more work overtook is never reported.
    quint64 HighlightRun() const;
    quint64 CompletedHighlightRun() const { return mCompletedHighlightRun; }
    ModifiedLineRangeManager& ModifiedLines() { return mModifiedLines; }
    std::shared_ptr<HighlightDefinition> SyntaxDefinition() const { return mSyntaxDefinition; }
    void SetSyntaxDefinition(std::shared_ptr<HighlightDefinition> definition);
    void ReceiveMessage(Message& message) override;
    void InvalidateLine(qint64 lineIndex) override;
    virtual void InvalidateAllLines() { InvalidateLine(-1); }
    bool IsLineInvalid(qint64 lineIndex) const;
    bool FullRefreshPending() const;
    void MarkAllLinesAsChanged();
    virtual void ClearDirtyLines();
    bool IgnoreRepaint() const { return mIgnoreRepaintCount.load() > 0; }
    void SetIgnoreRepaint(bool value);
    qint64 IgnoreRepaintCount() const { return mIgnoreRepaintCount.load(); }
    void Redraw(bool force = false);
    bool EnableDefinitionExtensions() const override { return mEnableDefinitionExtensions.load(); }
    void SetEnableDefinitionExtensions(bool value) override { mEnableDefinitionExtensions.store(value); }
    std::shared_ptr<HighlightDefinition> RaiseRequestDefinitionExtension(const QString& name) override;
    bool DisplayDirtyLines() const { return mDisplayDirtyLines; }
    void SetDisplayDirtyLines(bool value);
    Color DirtyLinesColor() const { return mDirtyLinesColor; }
    void SetDirtyLinesColor(Color color);
    CharSelectionManager& HighlightedRanges() { return mHighlightedRanges; }
    void ClearHighlightedCharacterRanges();
    // Lines that carry document symbols.
    std::vector<TextLinePtr> CurrentDocumentSymbolLines() const;
    void MaxLineLengthChanged(qint64 index);
    // SetText's work; `fill` puts the new text into the storage, `text` is
    // the same text, needed only for an undoable replacement (DisableReset).
    // With `prepared`, its line table and bracket summary are taken when they
    // were made for the text `fill` gave.
    void LoadText(const std::function<void(GapBuffer&)>& fill, const TextString* text,
                  PreparedText* prepared = nullptr);
    void ReplaceAllInBulk(const std::function<void(GapBuffer&)>& fill, PreparedText* prepared, qint64 eventID);
    // LoadText leaves the undo history alone (ReplaceAllInBulk records it).
    bool mKeepHistoryOnLoad = false;
    // A huge longest line is measured in slices between events.
    void MeasureLongestLineStep();
    void ApplyLongestLineWidth(float width);

    // ------------------------------------------------------------------
    // Appearance
    Color BackColor() const { return mBackColor; }
    void SetBackColor(Color c);
    Color BorderColor() const { return mBorderColor; }
    void SetBorderColor(Color c);
    Color BracketHighlightColor() const { return mBracketHighlightColor; }
    void SetBracketHighlightColor(Color c) { mBracketHighlightColor = c; }
    Color BlockFoldedColor() const { return mBlockFoldedColor; }
    void SetBlockFoldedColor(Color c);
    Color BlockFoldedEllipsisColor() const { return mBlockFoldedEllipsisColor; }
    void SetBlockFoldedEllipsisColor(Color c);
    Color BlockFoldMarkerColor() const { return mBlockFoldMarkerColor; }
    void SetBlockFoldMarkerColor(Color c);
    Color BookmarkColor() const { return mBookmarkColor; }
    void SetBookmarkColor(Color c);
    Color GutterBackColor() const { return mGutterBackColor; }
    void SetGutterBackColor(Color c);
    Color GutterBorderColor() const { return mGutterBorderColor; }
    void SetGutterBorderColor(Color c);
    Color InvisibleCharacterColor() const { return mInvisibleCharacterColor; }
    void SetInvisibleCharacterColor(Color c);
    Color LineNumbersColor() const { return mLineNumbersColor; }
    void SetLineNumbersColor(Color c);
    Color SuggestionPopupBackColor() const { return mSuggestionPopupBackColor; }
    void SetSuggestionPopupBackColor(Color c);
    Color SuggestionPopupSelectedTextColor() const { return mSuggestionPopupSelectedTextColor; }
    void SetSuggestionPopupSelectedTextColor(Color c);
    Color SuggestionPopupTextColor() const { return mSuggestionPopupTextColor; }
    void SetSuggestionPopupTextColor(Color c);
    // The system highlight colour while UseSystemTextSelectionColor is on.
    Color TextSelectionColor() const;
    void SetTextSelectionColor(Color c) { mTextSelectionColor = c; }
    bool UseSystemTextSelectionColor() const { return mUseSystemTextSelectionColor; }
    void SetUseSystemTextSelectionColor(bool v);
    Color VerticalRulerColor() const { return mVerticalRulerColor; }
    void SetVerticalRulerColor(Color c);
    qint64 VerticalRulerPosition() const { return mVerticalRulerPosition; }
    void SetVerticalRulerPosition(qint64 position);
    bool DisplayVerticalRuler() const { return mDisplayVerticalRuler; }
    void SetDisplayVerticalRuler(bool v);
    bool DisplayGutter() const { return mDisplayGutter; }
    void SetDisplayGutter(bool v);
    bool DisplayInvisibleCharacters() const { return mDisplayInvisibleCharacters; }
    void SetDisplayInvisibleCharacters(bool v);
    bool UseLighterLineFoldingBackColor() const { return mUseLighterLineFoldingBackColor; }
    void SetUseLighterLineFoldingBackColor(bool v);
    bool HasTopBorder() const { return mHasTopBorder; }
    void SetHasTopBorder(bool v);
    bool HasLeftBorder() const { return mHasLeftBorder; }
    void SetHasLeftBorder(bool v);
    bool HasRightBorder() const { return mHasRightBorder; }
    void SetHasRightBorder(bool v);
    bool HasBottomBorder() const { return mHasBottomBorder; }
    void SetHasBottomBorder(bool v);
    QString FontName() const { return mFontName; }
    void SetFontName(const QString& name);
    qint64 FontSize() const { return mFontSize; }
    void SetFontSize(qint64 size);
    // The QFont for the text font name and size ("Consolas" falls back to
    // the system's fixed-width family, "System" is the application font).
    QFont EditorFont() const;
    static QFont ResolveFont(const QString& name, qint64 pointSize);

    // Token styles (safe to call from the highlighter thread).
    Color TextColor() const override;
    void SetTextColor(Color color) override;
    std::shared_ptr<TokenStyle> StyleForToken(const QString& name, const QString& fallback) override;
    TokenStylePtr DefaultTokenStyle() const;
    void SetDefaultTokenStyle(const TokenStylePtr& style);
    // Throws NilObjectException "Cannot assign a Nil token style." for null.
    void AddTokenStyle(const QString& name, const TokenStylePtr& style);
    void ClearTokenStyles();
    qint64 TokenStyleCount() const;
    bool HasTokenStyle(const QString& name) const;
    // Validates the theme first; then takes its styles and colours and
    // re-highlights the text in place (caret, selection, scroll and undo
    // history are kept).
    void LoadTheme(const EditorThemePtr& theme);
    EditorThemePtr ToEditorTheme() const;

    // ------------------------------------------------------------------
    // Drawing
    void DrawContents(QPainter& g);
    // Prints the document onto any painter within a width, wrapping or
    // cutting long lines; returns the number of rows used.
    qint64 PrintTo(QPainter& painter, const QRectF& area, bool wrap);
    // The text-measuring graphics: editor font, plain style.
    LineGraphics& TemporaryPicture();
    bool HasFocusFlag() const { return mHasFocus; }
    bool WindowIsClosing() const { return mWindowIsClosing; }

    // Drag state, written by the editing code.
    bool Dragging = false;
    IEditor* DragSource = nullptr;
    qint64 DragTextPos = 0;
    std::optional<DataRange> DragTextSelection;

    // Autocomplete state that painting reads.
    QString TrailingSuggestion;
    double AutocompleteSuggestionInsertionX = 0.0;

signals:
    // Plain notifications, for hosts that prefer signals.
    void textChanged();
    void selectionChanged(qint64 line, qint64 column, qint64 length);
    // After OnHighlightingComplete, with the run it reports.
    void highlightingComplete(quint64 run);

protected:
    // ------------------------------------------------------------------
    // Hooks for the editing subclass (defaults do nothing).
    // Re-indents pending lines; called at the start of every paint under the lock.
    virtual void UpdateIndentation() {}
    // Re-indents the whole text (KeepTextIndented / IndentVisually changes).
    virtual void ReIndentText() {}
    // Offers a trailing suggestion when the caret stands at the end of its line.
    virtual void AutocompleteEOL() {}
    // Autocomplete popup messages: the popup object (type and sender), and
    // what its messages ask for.
    virtual const void* AutocompletePopupSender() const { return nullptr; }
    virtual void AutocompleteCancelled(bool refocus) { if (refocus) setFocus(); }
    virtual QVariant CurrentAutocompleteOptionsVariant() { return {}; }
    virtual void HandleInsertText(const QString& text) { Q_UNUSED(text); }
    virtual void AutocompleteOptionSelected(const QString& option) { Q_UNUSED(option); }
    virtual bool IsAutocompletePopupVisible() const { return false; }
    // Called after the control has opened (first show).
    virtual void Event_Opening();
    virtual void Event_Closing();
    virtual void Event_FocusReceived();
    virtual void Event_FocusLost();
    // Gutter side of a mouse move: cursor shape and the block under the mouse.
    void HandleGutterMouseMove(qint64 x, qint64 y);
    void HandleMouseExitDefault();
    // Wheel: deltas in wheel units (one unit = one row / 5 pixels).
    bool Event_MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY);
    void Event_ScaleFactorChanged();
    QRect Event_RectForRange();
    static void Beep();
    // Widens a change that starts or ends between a CR and its LF over the
    // whole pair.
    void WidenOverLineBreakPairs(qint64& offset, qint64& length);
    // Widens offset/length over a split CR LF pair and gives a CR that would
    // meet an LF one of its own; under the lines lock.
    void KeepLineBreaksWhole(qint64& offset, qint64& length, TextString& text);
    // LFs that go in at At, before a run of CRs, ahead of the rest of a change.
    struct LineFeedsBefore {
        qint64 At = 0;
        qint64 Count = 0;
    };
    // The same for LF line ends, adding nothing: widens offset/length over a
    // split CR LF pair; where a CR would come right before an LF it was not
    // paired with (the CRs before the range and the LFs starting the text, or
    // the text after it; CRs ending the text and the LFs after it), those
    // LFs go before the whole run of CRs, so no new LF follows any CR. With
    // `lead`, the LFs that go before the CRs before the range are taken out
    // of the change into it (the range then still starts after the CRs);
    // without, the range grows over the CRs and everything that moves.
    // Returns where the caret of a typed change goes (an offset in the text
    // after the change). Under the lines lock.
    qint64 KeepLineBreaksApart(qint64& offset, qint64& length, TextString& text, LineFeedsBefore* lead = nullptr);
    // Whether removing the range would make a CR and an LF one break.
    bool RemovalJoinsBreaks(qint64 offset, qint64 length);

    // Qt plumbing
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Fields the editing code uses directly.
    qint64 mCaretPos = 0;
    qint64 mCaretLineIndex = 0;
    qint64 mSelectionStart = 0;
    qint64 mSelectionLength = 0;
    qint64 mDesiredColumnCharPos = 0;
    bool mHasFocus = false;
    bool mWindowIsClosing = false;
    bool CursorIsIbeam = true;
    std::shared_ptr<UndoCore::UndoManager> mUndoManager;

private:
    void RedrawThreadSafe();
    void ReplayUndoGroup(bool redo);
    void LineCountChangedHandler();
    void LineCountChangedOnUiThread();
    void LineHighlighted(qint64 index);
    void HighlightRunDone(quint64 run);
    // Far lines that were highlighted (or had their runs back) let their
    // line objects go (LineManager::ReleaseLine), a slice per event on the
    // UI thread, so a big text settles near its first-paint size.
    void AddSettleLine(qint64 first, qint64 last);
    void SettleLinesSoon();
    void SettleLinesStep();
    void LineSymbolsRemoved(const QVariant& lines);
    void RestyleText();
    void DropMarkerPictures();
    QPixmap MakeMarkerPicture(double width, double height) const;
    void PaintCaret(qint64 position, QPainter& g, qint64 left);
    void PaintHighlightedBlock(QPainter& g);
    void PaintRowRanges(QPainter& G, qint64 i, double top, double rh, qint64 L, double W,
                        const std::vector<CharSelectionPtr>& ranges);
    void SyncScrollBars();
    // Moves the gap toward the caret in slices while the event loop is
    // idle, so the first key typed after a jump in a big text does not wait
    // for a move of the whole text.
    void PlaceGapSoon();
    void PlaceGapStep();
    bool OnUiThread() const;
    static Color SystemHighlightColor();

    // Document
    std::shared_ptr<GapBuffer> mTextStorage;
    std::shared_ptr<LineManager> mLines;
    // Bracket partner search, told about every change of mTextStorage.
    BracketIndex mBrackets;
    std::unique_ptr<CaretBlinker> mCaretBlinker;
    QTimer mGapTimer;
    bool mReadOnly = false;
    LineEndForm mTypedLineEnds = LineEndForm::OfLine;
    qint64 mTabwidth = 4;
    QString mIndentString;
    bool mIndentVisually = true;
    bool mKeepTextIndented = true;
    bool EnableLineFoldingSetting = false;

    // Highlighting
    std::shared_ptr<HighlightDefinition> mSyntaxDefinition;
    std::shared_ptr<LineHighlighter> mHighlighter;
    quint64 mCompletedHighlightRun = 0; // UI thread only
    ModifiedLineRangeManager mModifiedLines;
    CharSelectionManager mHighlightedRanges;
    mutable std::mutex mStateMutex; // invalid lines, full refresh, symbols
    // Lines to repaint; a few intervals, however many lines the highlighter reports.
    LineIntervalSet mInvalidLines;
    bool mFullRefresh = false;
    LineIntervalSet mSettleLines; // lines SettleLinesStep still has to look at
    qint64 mSettleAdded = 0;      // lines added since the last step was asked for
    std::atomic<bool> mSettlePosted{false};
    QSet<TextLine*> mSymbolLines;
    std::vector<TextLinePtr> mSymbolLineRefs;
    std::atomic<bool> mRedrawPending{false};
    std::atomic<bool> mRedrawEverything{false};
    std::atomic<bool> mRedrawCaret{false};
    std::atomic<qint64> mIgnoreRepaintCount{0};
    std::atomic<bool> mEnableLineFolding{false};
    std::atomic<bool> mEnableDefinitionExtensions{true};

    // Token styles
    mutable std::mutex mStylesMutex;
    TokenStyleTable mTokenStyles;

    // Geometry
    qint64 mScrollPosition = 0;
    qint64 mScrollPositionX = 0;
    qint64 mTextHeight = 0;
    double mLineHeight = 0.0;
    qint64 mLeftMarginOffset = 5;
    qint64 mRightMargin = 0;
    mutable std::atomic<qint64> mMaxVisibleLines{1};
    std::atomic<qint64> mVisibleRangeOffset{0};
    std::atomic<qint64> mVisibleRangeLength{0};
    float mLastLongestLinePixels = 0.0f;
    qint64 mLastLongestLineLength = 0;
    qint64 mLongestMeasuredChars = -1; // -1: no slice measuring under way
    bool mUpdatingScrollBars = false;
    std::unique_ptr<LineGraphics> mTempPicture;

    // Gutter
    std::atomic<qint64> mLineNumberOffset{0};
    QString mLineNumbersFontName = QStringLiteral("System");
    qint64 mLineNumbersFontSize = 9;
    QPixmap mBlockStartImage, mBlockEndImage, mBlockFoldedImage, mBlockFoldedTrailImage, mBookmarkImage;
    QSet<qint64> mBookmarkTable;
    BracketsHighlightModes mBracketsMode = BracketsHighlightModes::Outline;

    // Painting
    QImage mBackBuffer;
    QImage mGutter;
    qint64 LastDrawnTopLine = -1;
    CharSelectionPtr PreviouslyDrawnSelection;
    bool mOpened = false;
    bool mPaintRetryPending = false;

    // Appearance
    Color mBackColor = 0xFFFFFFFFu;
    Color mBorderColor = 0xFF000000u;
    Color mBracketHighlightColor = 0xFF76D6FFu;
    Color mBlockFoldedColor = 0xFFFF9300u;
    Color mBlockFoldedEllipsisColor = 0xFFC0C0C0u;
    Color mBlockFoldMarkerColor = 0xFF929292u;
    Color mBookmarkColor = 0xFF0096FFu;
    Color mCaretColor = 0xFF000000u;
    Color mDirtyLinesColor = 0xFFFFD479u;
    Color mGutterBackColor = 0xFF919191u;
    Color mGutterBorderColor = 0xFF000000u;
    Color mInvisibleCharacterColor = 0xFF000000u;
    Color mLineNumbersColor = 0xFF000000u;
    Color mSuggestionPopupBackColor = 0xFFFFFFFFu;
    Color mSuggestionPopupSelectedTextColor = 0xFF000000u;
    Color mSuggestionPopupTextColor = 0xFF000000u;
    Color mTextSelectionColor = 0xFFD783FFu;
    Color mVerticalRulerColor = 0xFF000000u;
    bool mUseSystemTextSelectionColor = true;
    bool mThickInsertionPoint = false;
    qint64 mVerticalRulerPosition = 80;
    QString mVerticalRulerText;
    bool mDisplayVerticalRuler = false;
    bool mDisplayGutter = true;
    bool mDisplayInvisibleCharacters = false;
    bool mDisplayDirtyLines = false;
    bool mUseLighterLineFoldingBackColor = false;
    bool mHasTopBorder = true;
    bool mHasLeftBorder = true;
    bool mHasRightBorder = true;
    bool mHasBottomBorder = false;
    QString mFontName;
    qint64 mFontSize = 0;
};

// Blinks the caret: a repeating 500 ms UI-thread timer that holds its
// editor weakly and asks it for a caret repaint on every tick.
class CaretBlinker : public QObject {
    Q_OBJECT
public:
    explicit CaretBlinker(IEditor* owner);
    void SetRunning(bool running);
    bool IsRunning() const { return mTimer.isActive(); }
    void Reset();

private:
    EditorRef mReference;
    QTimer mTimer;
};

} // namespace SyntaxArea
