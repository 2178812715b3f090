// Editor: construction, keyboard commands, typed text, focus, input
// methods and deleting characters.
#include "editor/control/Editor.h"
#include "common/Ticks.h"
#include "editor/control/AutocompletePopup.h"
#include "editor/control/CharClasses.h"
#include "editor/control/EditorKeys.h"
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace SyntaxArea {

namespace {

// Sets the modifiers of the event being handled for the scope.
class ModifierScope {
public:
    ModifierScope(std::optional<Qt::KeyboardModifiers>& slot, Qt::KeyboardModifiers value) : mSlot(slot), mOld(slot)
    {
        mSlot = value;
    }
    // Puts the earlier value back instead of clearing the slot, so an event handled inside another
    // leaves the outer one's modifiers in force.
    ~ModifierScope() { mSlot = mOld; }

private:
    std::optional<Qt::KeyboardModifiers>& mSlot;
    std::optional<Qt::KeyboardModifiers> mOld;
};

// Ticks after CurrentEventID during which further edits keep that ID. With an ID of 1000, an edit
// at 1180 still joins and one at 1181 starts anew.
constexpr qint64 kTypingGroupTicks = 180;

} // namespace

Editor::Editor(QWidget* parent) : EditorCore(parent)
{
    mPopup = new AutocompletePopup(this);
    RegisterForMessage(this, mPopup.data());
    mPopup->hide();
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

Editor::~Editor()
{
    // No more messages for the editing side once it is going away.
    UnregisterReceiver(this);
    // The QPointer reads null if the popup is already gone, and deleting null does nothing.
    delete mPopup.data();
}

Qt::KeyboardModifiers Editor::CurrentModifiers() const
{
    // The event's modifiers win because the user may have released the key by the time the event
    // is handled. The live keyboard is asked only outside such an event.
    if (mEventModifiers)
        return *mEventModifiers;
    return QGuiApplication::queryKeyboardModifiers();
}

// ---------------------------------------------------------------- keys

QString Editor::SelectorForKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    // Only Shift and Control choose the selector. Alt is left out, so Alt+Return still maps to
    // insertNewline:, and DoCommand looks at Alt itself.
    auto pick = [&](const char* plain, const char* withShift, const char* withCtrl, const char* withCtrlShift) {
        const char* s = ctrl ? (shift ? withCtrlShift : withCtrl) : (shift ? withShift : plain);
        return QString::fromLatin1(s);
    };
    switch (key) {
    case Qt::Key_Left:
        return pick("moveLeft:", "moveLeftAndModifySelection:", "moveWordLeft:", "moveWordLeftAndModifySelection:");
    case Qt::Key_Right:
        return pick("moveRight:", "moveRightAndModifySelection:", "moveWordRight:",
                    "moveWordRightAndModifySelection:");
    case Qt::Key_Up:
        return pick("moveUp:", "moveUpAndModifySelection:", "scrollLineUp:", "scrollLineUp:");
    case Qt::Key_Down:
        return pick("moveDown:", "moveDownAndModifySelection:", "scrollLineDown:", "scrollLineDown:");
    case Qt::Key_Home:
        return pick("moveToBeginningOfLine:", "moveToLeftEndOfLineAndModifySelection:", "moveToBeginningOfDocument:",
                    "moveToBeginningOfDocumentAndModifySelection:");
    case Qt::Key_End:
        return pick("moveToEndOfLine:", "moveToRightEndOfLineAndModifySelection:", "moveToEndOfDocument:",
                    "moveToEndOfDocumentAndModifySelection:");
    case Qt::Key_PageUp:
        return pick("pageUp:", "pageUpAndModifySelection:", "scrollPageUp:", "pageUpAndModifySelection:");
    case Qt::Key_PageDown:
        return pick("pageDown:", "pageDownAndModifySelection:", "scrollPageDown:", "pageDownAndModifySelection:");
    case Qt::Key_Backspace:
        return pick("deleteBackward:", "deleteBackward:", "deleteWordBackward:", "deleteWordBackward:");
    case Qt::Key_Delete:
        return pick("deleteForward:", "deleteForward:", "deleteWordForward:", "deleteWordForward:");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("insertNewline:");
    case Qt::Key_Tab:
        return shift ? QStringLiteral("insertBacktab:") : QStringLiteral("insertTab:");
    case Qt::Key_Backtab:
        return QStringLiteral("insertBacktab:");
    default:
        return QString();
    }
}

void Editor::keyPressEvent(QKeyEvent* event)
{
    // Must come before any handler runs: Event_KeyDown, DoCommand and Event_InsertText all read
    // the modifiers through CurrentModifiers.
    ModifierScope scope(mEventModifiers, event->modifiers());
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;

    const QString key = EditorKeyText(event);
    // Autocompletion and the host's handler see the key first. A key they consume reaches neither
    // the commands nor the text.
    if (!key.isEmpty() && Event_KeyDown(key)) {
        event->accept();
        return;
    }

    // Edit commands whose menu shortcut did not take the key (no menu bar,
    // or a disabled item): handled here so that their control characters
    // never reach the text.
    struct Standard {
        QKeySequence::StandardKey key;
        const char* item;
    };
    static const Standard standards[] = {
        {QKeySequence::Undo, "EditUndo"},   {QKeySequence::Cut, "EditCut"},
        {QKeySequence::Copy, "EditCopy"},   {QKeySequence::Paste, "EditPaste"},
        {QKeySequence::SelectAll, "EditSelectAll"},
    };
    for (const Standard& s : standards) {
        if (event->matches(s.key)) {
            MenuAction(QString::fromLatin1(s.item));
            event->accept();
            return;
        }
    }
    // Control+Y and Control+Shift+Z redo even where the platform's own shortcut is a different
    // one. Alt rules out Control+Y because AltGr can arrive as Control+Alt.
    const bool redo = event->matches(QKeySequence::Redo)
                      || (ctrl && !alt && event->key() == Qt::Key_Y)
                      || (ctrl && (mods & Qt::ShiftModifier) && event->key() == Qt::Key_Z);
    if (redo) {
        MenuAction(QStringLiteral("EditRedo"));
        event->accept();
        return;
    }

    // Looked up before the text below, because keys such as Return, Tab and Backspace also carry a
    // character in event->text().
    const QString selector = SelectorForKey(event->key(), mods);
    if (!selector.isEmpty()) {
        DoCommand(selector);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space && ctrl) {
        Event_InsertText(QStringLiteral(" ")); // dropped there: Control+Space never types
        event->accept();
        return;
    }
    const QString text = event->text();
    // Control together with Alt isn't a command, since AltGr may be reported that way: on a German
    // layout AltGr+Q must still type "@". Meta makes any key a command.
    const bool commandChord = (ctrl && !alt) || (mods & Qt::MetaModifier);
    if (!commandChord && IsPrintableText(text)) {
        Event_InsertText(text);
        event->accept();
        return;
    }
    // An ignored key event travels on to the parent widget, so shortcuts the editor doesn't know
    // can still be handled there.
    event->ignore();
}

bool Editor::focusNextPrevChild(bool next)
{
    Q_UNUSED(next);
    // Refusing the focus change makes Qt deliver Tab and Backtab to keyPressEvent as ordinary
    // keys.
    return false; // Tab belongs to the text
}

void Editor::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed text enters the document. A composition still in progress arrives as preedit
    // text, with an empty commit string, and inserts nothing.
    const QString commit = event->commitString();
    if (!commit.isEmpty() && IsPrintableText(commit))
        Event_InsertText(commit);
    event->accept();
}

bool Editor::Event_KeyDown(const QString& key)
{
    // The autocompletion chord is tested before OnKeyDown, so the host's handler doesn't get to
    // see Control+Space while this mode is on.
    if (AutocompleteCombo == AutocompleteCombos::ControlSpace && key == QLatin1String(" ")
        && (CurrentModifiers() & Qt::ControlModifier) && EnableAutocomplete) {
        ShowAutocompletion();
        return true;
    }
    return OnKeyDown ? OnKeyDown(key) : false;
}

void Editor::Event_InsertText(const QString& text)
{
    if ((CurrentModifiers() & Qt::ControlModifier) && text == QLatin1String(" "))
        return;
    HandleInsertText(text);
}

bool Editor::DoCommand(const QString& selector)
{
    // Each command gets a fresh event ID, and clearing Typing makes the next typed character open
    // a new one too. HandleDelete, called from here, keeps this ID unless the time limit has
    // already run out.
    CurrentEventID = Ticks::Now();
    Typing = false;
    const QString& s = selector;
    auto is = [&](const char* name) { return s == QLatin1String(name); };

    if (is("scrollPageDown:") || is("pageDown:")) {
        PageDown();
    } else if (is("scrollPageUp:") || is("pageUp:")) {
        PageUp();
    } else if (is("moveDown:")) {
        MoveCaretDown(false, false);
    } else if (is("moveUp:")) {
        MoveCaretUp(false, false);
    } else if (is("moveLeft:") || is("moveBackward:")) {
        MoveCaretLeft(false);
    } else if (is("moveRight:") || is("moveForward:")) {
        MoveCaretRight(false);
    } else if (is("moveToBeginningOfLine:") || is("moveToLeftEndOfLine:")) {
        MoveCaretLeft(true);
    } else if (is("moveToEndOfLine:") || is("moveToRightEndOfLine:")) {
        MoveCaretRight(true);
    } else if (is("moveToBeginningOfDocument:")) {
        MoveCaretUp(false, true);
    } else if (is("moveToEndOfDocument:")) {
        MoveCaretDown(false, true);
    } else if (is("moveWordLeft:")) {
        MoveCaretToPreviousWordBoundary();
    } else if (is("moveWordRight:")) {
        MoveCaretToNextWordBoundary();
    } else if (is("scrollToBeginningOfDocument:")) {
        ScrollToHome();
    } else if (is("scrollToEndOfDocument:")) {
        ScrollToEnd();
    } else if (is("deleteBackward:")) {
        HandleDelete(false, false);
    } else if (is("deleteForward:")) {
        HandleDelete(true, false);
    } else if (is("deleteWordBackward:")) {
        HandleDelete(false, true);
    } else if (is("deleteWordForward:")) {
        HandleDelete(true, true);
    } else if (is("insertNewline:")) {
        const Qt::KeyboardModifiers mods = CurrentModifiers();
        if (mods & Qt::AltModifier) {
            // Alt+Return completes the code block. Control+Return asks OnCommandReturn first, and
            // the line break is inserted only if there is no handler or it returns false. Without
            // Control the handler isn't called.
            HandleCompleteCodeBlock();
        } else if (!(mods & Qt::ControlModifier) || !OnCommandReturn || !OnCommandReturn()) {
            // The change path gives it the line break of the caret's line.
            HandleInsertText(QStringLiteral("\r\n"));
        }
    } else if (is("insertTab:")) {
        // With the Control+Space setting, or with autocompletion off, Tab types a tab character.
        if (AutocompleteCombo == AutocompleteCombos::Tab && EnableAutocomplete)
            ShowAutocompletion();
        else
            HandleInsertText(QStringLiteral("\t"));
    } else if (is("insertBacktab:")) {
        HandleInsertText(QStringLiteral("\t"));
    } else if (is("moveLeftAndModifySelection:")) {
        MoveLeftAndModifySelection(false, false);
    } else if (is("moveRightAndModifySelection:")) {
        MoveCaretRightAndModifySelection(false, false);
    } else if (is("moveWordLeftAndModifySelection:")) {
        // For the left and right moves the flags mean line end, then word. For the up and down
        // moves below they mean page, then document end.
        MoveLeftAndModifySelection(false, true);
    } else if (is("moveWordRightAndModifySelection:")) {
        MoveCaretRightAndModifySelection(false, true);
    } else if (is("moveToLeftEndOfLineAndModifySelection:")) {
        MoveLeftAndModifySelection(true, false);
    } else if (is("moveToRightEndOfLineAndModifySelection:")) {
        MoveCaretRightAndModifySelection(true, false);
    } else if (is("moveUpAndModifySelection:")) {
        MoveUpAndModifySelection(false, false);
    } else if (is("moveDownAndModifySelection:")) {
        MoveDownAndModifySelection(false, false);
    } else if (is("pageUpAndModifySelection:")) {
        MoveUpAndModifySelection(true, false);
    } else if (is("pageDownAndModifySelection:")) {
        MoveDownAndModifySelection(true, false);
    } else if (is("moveToBeginningOfDocumentAndModifySelection:")) {
        MoveUpAndModifySelection(false, true);
    } else if (is("moveToEndOfDocumentAndModifySelection:")) {
        MoveDownAndModifySelection(false, true);
    }
    // Repaint after every command so that a changed selection shows even
    // when nothing scrolled.
    Redraw(false);
    // Unknown selectors end up here as well, after taking a new event ID and repainting.
    return true;
}

void Editor::HandleInsertText(const QString& input)
{
    const qint64 now = Ticks::Now();
    // A new ID starts after a command or deletion, when none is set, or once the time limit has
    // passed. The limit counts from the ID's own time, not from the previous character, so steady
    // typing is also split into groups.
    if (!Typing || CurrentEventID == 0 || CurrentEventID + kTypingGroupTicks < now)
        CurrentEventID = now;
    Typing = true;

    QString text = input;
    if (SelectionLength() > 0) {
        // Replacing a selection skips bracket closing: typing "(" over selected text leaves just
        // "(".
        PrivateReplace(SelectionStart(), SelectionLength(), ToText(text));
    } else {
        bool closed = false;
        if (AutoCloseBrackets) {
            static const QString opening = QStringLiteral("([{");
            static const QString closing = QStringLiteral(")]}");
            // The two strings pair up by index, so "[" at 1 takes "]" at 1. The size test keeps
            // longer insertions out, and also empty text, for which indexOf would return 0 and add
            // a ")".
            const qsizetype i = text.size() == 1 ? opening.indexOf(text) : -1;
            if (i >= 0) {
                text += closing.at(i);
                closed = true;
            }
        }
        Insert(SelectionStart(), ToText(text));
        // Leaves the caret between the two brackets. This relies on Insert having put it behind
        // the inserted text.
        if (closed)
            SetCaretPos(CaretPos() - 1);
    }
    ReindentCaretLineIfBlockEnd();
    // Comes after the reindenting, which can change the white space before the caret and with it
    // the column.
    UpdateDesiredColumn(-1);
    if (!MouseOverBlock.isEmpty())
        CreateMouseOverBlockHighlight(CaretLineIndex());
    SetIgnoreRepaint(false);
    Redraw(false);
}

void Editor::ReindentCaretLineIfBlockEnd()
{
    if (!AutoIndentNewLines || IndentVisually())
        return;
    auto line = Lines()->GetLine(CaretLineIndex());
    // The characters just typed may have turned the line into a block end, whose indentation then
    // differs from what it was as an ordinary line.
    if (line && line->IsBlockEnd()) {
        // Left empty so that PrivateIndentLine starts from the line's own state.
        std::optional<QString> state;
        if (PrivateIndentLine(CaretLineIndex(), false, state))
            InvalidateLine(CaretLineIndex());
    }
}

// ---------------------------------------------------------------- focus

void Editor::Event_FocusReceived()
{
    EditorCore::Event_FocusReceived();
    if (mPopup && mPopup->isVisible())
        mPopup->hide();
}

// ---------------------------------------------------------------- deleting

void Editor::HandleDelete(bool forward, bool byWord)
{
    const qint64 now = Ticks::Now();
    // The Typing test is the reverse of the one in HandleInsertText: the first deletion after
    // typing starts a new ID, while quick deletions in a row share one.
    if (Typing || CurrentEventID == 0 || CurrentEventID + kTypingGroupTicks < now)
        CurrentEventID = now;
    Typing = false;
    DeleteChars(forward, byWord);
    UpdateDesiredColumn(-1);
}

void Editor::DeleteChars(bool forward, bool byWord)
{
    auto storage = TextStorage();
    if (auto line = CaretLine(); line && line->HasPlaceholders()) {
        // Looks one character to the side being deleted. A placeholder found there is selected
        // whole, so the branch below removes it in one piece. Its offset is relative to the line:
        // 5 in a line starting at 200 selects from 205.
        if (auto ph = line->PlaceholderForOffset(forward ? CaretPos() + 1 : CaretPos() - 1))
            ChangeSelection(line->Offset() + ph->Offset(), ph->Length(), false);
    }
    // A selection is removed as it stands, whatever the direction or word flag.
    if (SelectionLength() > 0) {
        PrivateReplace(SelectionStart(), SelectionLength(), TextString());
        return;
    }
    qint64 m = 1;
    if (forward) {
        if (CaretPos() >= storage->Length())
            return;
        // The scanner returns an offset, not a length: with the caret at 10 and the boundary at
        // 15, m is 5.
        if (byWord)
            m = Scan::NextWordBoundary(*storage, CaretPos()) - CaretPos();
    } else if (byWord) {
        m = CaretPos() - Scan::PreviousWordBoundary(*storage, CaretPos());
    }
    if (!IndentVisually() && KeepTextIndented()) {
        // Only the characters before the caret and the one at it matter;
        // the scan stops at the first non-blank one.
        const qint64 col = CaretColumn();
        auto line = CaretLine();
        const qint64 lineStart = line ? line->Offset() : 0;
        bool blank = true;
        // At column 0 the loop doesn't run and blank stays true, so the line start counts as lying
        // within the indentation.
        for (qint64 i = 0; i < col && blank; ++i)
            blank = IsWhitespaceChar(storage->CharAt(lineStart + i));
        if (blank) {
            if (!forward) {
                // Takes the whole indentation before the caret plus one character of the line
                // break above, replacing any word count. At column 4 of a line starting at 100, m
                // is 5 and the removal starts at 99.
                m = CaretColumn() + 1;
            } else {
                if (line && col < line->Length()) {
                    const char32_t c = storage->CharAt(lineStart + col);
                    // A forward delete inside the indentation is refused. CR and LF are exempt
                    // because they also count as white space, and deleting at the end of a blank
                    // line must still join it with the next.
                    if (c != CR && c != LF && IsWhitespaceChar(c)) {
                        Beep();
                        return;
                    }
                }
            }
        }
    }
    // A word scan that found nothing to pass over gives 0.
    if (m <= 0)
        return;
    // No selection is left here, so SelectionStart is the caret. With the caret at 20 and m at 5,
    // forward removes from 20 and backward from 15.
    if (forward)
        PrivateRemove(SelectionStart(), m, false);
    else
        PrivateRemove(SelectionStart() - m, m, true);
}

} // namespace SyntaxArea
