#pragma once
// The interface through which the text model, the highlighter and the undo
// records reach the code editor control (which implements it).
#include "editor/text/Ranges.h"
#include "editor/text/TextTypes.h"
#include <memory>

namespace SyntaxArea {

class LineManager;
// Defined by the highlighting library.
class TokenStyle;
class HighlightDefinition;

// How the line breaks of a change's new text are stored.
enum class LineEndForm {
    // Each CR, LF or CR LF (and Chr(3)) becomes the line break of the line
    // the change starts on (for the last line, of the line before it; CR
    // in a one-line text).
    OfLine,
    // Each becomes CR, the editor's own line break.
    EditorCR,
    // Text and range are stored exactly as given (undo and redo).
    AsGiven,
    // Each becomes LF (an editor whose typed line ends are LF).
    LF,
};

// How PrivateReplace makes a change; the defaults are those of an ordinary edit.
// Except with AsGiven, a change never splits a CR LF pair (a range end
// inside one takes the whole pair) and never joins a CR and an LF into a
// new pair: such a CR gets an LF of its own, or, in an editor whose typed
// line ends are LF, the LFs that would follow it go before it.
struct ReplaceOptions {
    // Mark the touched lines dirty (the editor's own re-indentation does not).
    bool MarkLinesDirty = true;
    // The undo group; below 0 the editor's current event id.
    qint64 EventID = -1;
    // Shift the present selection by the change instead of leaving the caret
    // right after the new text.
    bool KeepSelection = false;
    // Highlight the partner of a typed bracket.
    bool MatchBrackets = true;
    // Push an undo record (when the editor has an undo manager).
    bool RecordUndo = true;
    LineEndForm LineEnds = LineEndForm::OfLine;
};

class IEditor;
// A weak reference to an editor: empty once the editor is destroyed.
using EditorRef = std::weak_ptr<IEditor* const>;

class IEditor {
public:
    IEditor() : mSelf(std::make_shared<IEditor* const>(this)) {}
    virtual ~IEditor() = default;
    IEditor(const IEditor&) = delete;
    IEditor& operator=(const IEditor&) = delete;

    EditorRef WeakRef() const { return mSelf; }
    // The editor behind a weak reference, or null when it is gone.
    static IEditor* Resolve(const EditorRef& ref)
    {
        auto p = ref.lock();
        return p ? *p : nullptr;
    }

    virtual qint64 CaretPos() const = 0;
    virtual void SetCaretPos(qint64 offset) = 0;
    virtual bool EnableDefinitionExtensions() const = 0;
    virtual void SetEnableDefinitionExtensions(bool value) = 0;
    virtual bool EnableLineFolding() const = 0;
    virtual void SetEnableLineFolding(bool value) = 0;
    virtual bool IndentVisually() const = 0;
    virtual void SetIndentVisually(bool value) = 0;
    // PrivateReplace(offset, 0, text) with the default options.
    virtual void Insert(qint64 offset, const Text& text) = 0;
    virtual void InvalidateLine(qint64 line) = 0;
    virtual qint64 MaxVisibleLines() const = 0;
    virtual LineManager* PrivateLines() = 0;
    virtual void PrivateRemove(qint64 offset, qint64 length, bool moveCaret) = 0;
    virtual void PrivateReplace(qint64 offset, qint64 length, const Text& text,
                                const ReplaceOptions& options = {}) = 0;
    virtual std::shared_ptr<HighlightDefinition> RaiseRequestDefinitionExtension(const QString& name) = 0;
    virtual void RedrawCaret() = 0;
    virtual qint64 SelectionStart() const = 0;
    // Places an empty selection at the offset.
    virtual void SetSelectionStart(qint64 offset) = 0;
    virtual std::shared_ptr<TokenStyle> StyleForToken(const QString& a, const QString& b) = 0;
    virtual Color TextColor() const = 0;
    virtual void SetTextColor(Color color) = 0;
    virtual qint64 TextLength() const = 0;
    virtual DataRange VisibleLineRange() const = 0;
    virtual void SetVisibleLineRange(const DataRange& range) = 0;

private:
    std::shared_ptr<IEditor* const> mSelf;
};

} // namespace SyntaxArea
