// EditorCore: construction, the document text, the change path with undo,
// caret and selection, highlighter coordination and redraw.
#include "editor/core/EditorCore.h"
#include "ui/Appearance.h"
#include "common/Ticks.h"
#include "editor/core/ColorHelpers.h"
#include "editor/text/UndoRecords.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QPalette>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <exception>
#include <thread>
#include <algorithm>

namespace SyntaxArea {

namespace {

const QString kDefaultStyle = QStringLiteral("*default");

// CR, LF and CR LF (and Chr(3)) each become lineBreak.
TextString NormaliseLineEndings(const TextString& text, TextView lineBreak)
{
    TextString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        // The LF after a CR is skipped, so the pair counts as one break. With LF as lineBreak,
        // "a", CR, LF, CR, "b" becomes "a", LF, LF, "b".
        if (c == CR) {
            out.append(lineBreak);
            if (i + 1 < text.size() && text[i + 1] == LF)
                ++i;
        } else if (c == LF || c == char32_t(3)) {
            out.append(lineBreak);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Tests for the same three characters that NormaliseLineEndings replaces. PrivateReplace skips
// normalising when this returns false, so a character added to one function must be added to the
// other.
bool HasLineBreak(const TextString& text)
{
    return std::any_of(text.begin(), text.end(), [](char32_t c) { return c == CR || c == LF || c == char32_t(3); });
}

} // namespace

// ---------------------------------------------------------------- CaretBlinker

CaretBlinker::CaretBlinker(IEditor* owner) : mReference(owner->WeakRef())
{
    mTimer.setInterval(500);
    mTimer.setSingleShot(false);
    connect(&mTimer, &QTimer::timeout, this, [this] {
        // The owner is looked up through its weak reference on each tick, and a tick that finds no
        // editor does nothing.
        if (IEditor* editor = IEditor::Resolve(mReference))
            editor->RedrawCaret();
    });
    mTimer.start();
}

void CaretBlinker::SetRunning(bool running)
{
    if (running && !mTimer.isActive())
        mTimer.start();
    else if (!running)
        mTimer.stop();
}

void CaretBlinker::Reset()
{
    // Starting an active QTimer again restarts its interval, so the next tick comes a full 500 ms
    // from now. A stopped blinker stays stopped.
    if (mTimer.isActive())
        mTimer.start();
}

// ---------------------------------------------------------------- construction

EditorCore::EditorCore(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
    // A single shot with interval 0 runs PlaceGapStep from the event loop rather than inside the
    // edit that asked for it. Starting the timer again before it fires still gives one call.
    mGapTimer.setSingleShot(true);
    mGapTimer.setInterval(0);
    connect(&mGapTimer, &QTimer::timeout, this, &EditorCore::PlaceGapStep);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mVerticalRulerText = QString(int(mVerticalRulerPosition), QLatin1Char(' '));

    // The constructor does not give this suppression level back. LoadText, reached through SetText
    // below, raises and lowers only a level of its own.
    SetIgnoreRepaint(true);
    const Color text = Appearance::IsDark() ? OpaqueWhite : OpaqueBlack;
    AddTokenStyle(kDefaultStyle, std::make_shared<TokenStyle>(text, false, false, false, OpaqueBlack, false));
    SetText(QString());
}

EditorCore::~EditorCore()
{
    Event_Closing();
}

// Runs from the destructor at the latest, and the flag makes a second call return at once. The
// receiver is unregistered before the highlighter is stopped and released, so its last messages
// find no half-closed editor. Once mWindowIsClosing is set, Highlight() returns early and cannot
// create a new highlighter.
void EditorCore::Event_Closing()
{
    if (mWindowIsClosing)
        return;
    UnregisterReceiver(this);
    StopHighlighter();
    mHighlighter.reset();
    mCaretBlinker.reset();
    mGapTimer.stop();
    mWindowIsClosing = true;
}

bool EditorCore::OnUiThread() const
{
    return QThread::currentThread() == thread();
}

void EditorCore::Beep()
{
    QApplication::beep();
}

// ---------------------------------------------------------------- document text

const std::shared_ptr<GapBuffer>& EditorCore::TextStorage()
{
    // The storage is made on first use and the blinker with it. Until then mCaretBlinker is null,
    // which EnableBlinker and IsBlinkerRunning allow for.
    if (!mTextStorage) {
        mTextStorage = std::make_shared<GapBuffer>();
        mCaretBlinker = std::make_unique<CaretBlinker>(this);
    }
    return mTextStorage;
}

const std::shared_ptr<LineManager>& EditorCore::Lines()
{
    // Creating the line manager also creates the storage it works on. The registration is what
    // brings its messages about line counts, changed lines and the longest line to ReceiveMessage.
    if (!mLines) {
        mLines = std::make_shared<LineManager>(TextStorage(), mTabwidth);
        RegisterForMessage(this, mLines.get());
    }
    return mLines;
}

QString EditorCore::Text() const
{
    return mTextStorage ? mTextStorage->GetQString(0, mTextStorage->Length()) : QString();
}

TextString EditorCore::TextValue() const
{
    return mTextStorage ? mTextStorage->GetAllText() : TextString();
}

void EditorCore::SetText(const QString& text)
{
    // When this load is to become an undo step, the record needs the new text as code points, so
    // the load goes through SetTextValue, which hands the text to LoadText.
    if (DisableReset && mUndoManager) {
        SetTextValue(ToText(text));
        return;
    }
    // Straight into the storage: no code-point copy of the whole text.
    LoadText([&text](GapBuffer& storage) { storage.SetText(QStringView(text)); }, nullptr);
}

void EditorCore::SetTextValue(const TextString& text)
{
    LoadText([&text](GapBuffer& storage) { storage.SetText(TextView(text)); }, &text);
}

void EditorCore::SetPreparedText(GapBuffer& prepared)
{
    if (DisableReset && mUndoManager) {
        SetTextValue(prepared.GetAllText());
        return;
    }
    LoadText([&prepared](GapBuffer& storage) { storage.TakeText(prepared); }, nullptr);
}

void PreparedText::Prepare(QStringView text)
{
    Cells.SetText(text);
    PrepareRest();
}

void PreparedText::PrepareWithCRLineEnds(QStringView text)
{
    Cells.SetTextWithCRLineEnds(text);
    PrepareRest();
}

void PreparedText::PrepareRest()
{
    // Both only read the cells: the bracket summary is made beside the lines.
    std::exception_ptr failed;
    // The thread has to catch its own exceptions, since one that leaves a std::thread function
    // ends the program. It is kept in failed and thrown again on the calling thread after the
    // join.
    std::thread side([this, &failed] {
        try {
            Brackets.Build(Cells);
        } catch (...) {
            failed = std::current_exception();
        }
    });
    try {
        Lines.Prepare(Cells);
    } catch (...) {
        // The join must come before the exception leaves: destroying a joinable std::thread
        // terminates the program, and the thread still uses the local variable failed.
        side.join();
        throw;
    }
    side.join();
    if (failed)
        std::rethrow_exception(failed);
    // Set last, when both halves have succeeded. LoadText compares this length with the storage's
    // before it takes over the prepared lines and brackets.
    Length = Cells.Length();
}

void EditorCore::SetPreparedText(PreparedText& prepared)
{
    if (DisableReset && mUndoManager) {
        SetTextValue(prepared.Cells.GetAllText());
        return;
    }
    LoadText([&prepared](GapBuffer& storage) { storage.TakeText(prepared.Cells); }, nullptr, &prepared);
    // No storage has length -1, so if the same object is passed again, LoadText fails its length
    // test and builds the lines and brackets from the storage instead of using ones already taken.
    prepared.Length = -1;
}

// Replaces the whole document for SetText, SetPreparedText and ReplaceAllInBulk. The highlighter
// stops first. Then, under the lines lock, the caret goes to 0, the undo history is settled, fill
// writes the storage, and brackets and lines are taken over or rebuilt to match it. Highlighting
// and repainting resume at the end. The text pointer is set only by SetTextValue and is needed
// only for the undo record.
void EditorCore::LoadText(const std::function<void(GapBuffer&)>& fill, const TextString* text,
                          PreparedText* prepared)
{
    StopHighlighter();
    auto lines = Lines();
    auto storage = TextStorage();
    LinesLock lock(*lines);
    // While this is set and there is no syntax definition, ReceiveMessage drops the LinesChanged
    // ranges, so loading plain text queues no lines for colouring.
    LoadingDocument = true;
    SetIgnoreRepaint(true);
    mCaretLineIndex = 0;
    // Done while the old text is still in place: offset 0 is valid in the old and the new
    // document, whatever their lengths.
    ChangeSelection(0, 0, false);
    if (mKeepHistoryOnLoad) {
        // The caller records the step.
    } else if (DisableReset) {
        // One load is recorded as an undoable replacement instead of clearing the history. The old
        // text has to be copied before fill overwrites it. DisableReset then drops, so the next
        // load resets the history again.
        if (mUndoManager) {
            const TextString old = storage->GetAllText();
            const TextString fresh = text ? *text : TextString();
            mUndoManager->Push(std::make_shared<UndoableReplace>(this, 0, qint64(old.size()), old, fresh,
                                                                 TextLineAttributesList{}, mCaretPos, CurrentEventID,
                                                                 QStringLiteral("Change Text")));
        }
        DisableReset = false;
    } else if (mUndoManager) {
        mUndoManager->Reset();
    }
    mModifiedLines.Clear();
    fill(*storage);
    // Prepared lines and brackets are used only if both lengths agree with what the storage now
    // holds. Otherwise their offsets would not fit the text, and the other branch builds them
    // afresh.
    if (prepared && prepared->Length == storage->Length() && prepared->Lines.TextLength() == storage->Length()) {
        mBrackets = std::move(prepared->Brackets);
        prepared->Brackets.Reset();
        // Only the final longest line is announced: it is measured even when
        // the last document's longest line had about its length.
        mLastLongestLineLength = -2;
        lines->SetPreparedLines(prepared->Lines);
    } else {
        mBrackets.Build(*storage);
        lines->SetText(storage->Length());
    }
    mCaretLineIndex = 0;
    UpdateDesiredColumn(-1);

    const qint64 count = lines->Count();
    // Folding is switched off above 15000 lines, and EnableLineFoldingSetting remembers that it
    // was on. Loading 20000 lines and then 300 turns it off and on again; an editor that had
    // folding off, with the setting unset, keeps it off.
    if (count > 15000) {
        if (EnableLineFolding())
            EnableLineFoldingSetting = true;
        SetEnableLineFolding(false);
    } else if (EnableLineFoldingSetting) {
        SetEnableLineFolding(true);
    }
    if (OnTextChanged)
        OnTextChanged();
    emit textChanged();
    Highlight();
    InvalidateAllLines();
    // The level taken above is given back before Redraw(false), which returns without painting
    // while repainting is suppressed.
    SetIgnoreRepaint(false);
    LoadingDocument = false;
    RefreshHorizontalScroll();
    Redraw(false);
}

void EditorCore::ReplaceAllInBulk(const QString& text, qint64 eventID)
{
    const char32_t lineBreak = mTypedLineEnds == LineEndForm::LF ? LF : CR;
    ReplaceAllInBulk([&text, lineBreak](GapBuffer& s) { s.SetTextWithLineEnds(QStringView(text), lineBreak); },
                     nullptr, eventID);
}

void EditorCore::ReplaceAllInBulk(PreparedText& prepared, qint64 eventID)
{
    ReplaceAllInBulk([&prepared](GapBuffer& s) { s.TakeText(prepared.Cells); }, &prepared, eventID);
    prepared.Length = -1;
}

// Replaces the whole text as one undoable step. The old text, attributes and caret are read under
// a short lock of their own, then LoadText does the work with the history kept. The record is
// pushed only after the load succeeded, so a throwing load leaves no step for a change that did
// not finish.
void EditorCore::ReplaceAllInBulk(const std::function<void(GapBuffer&)>& fill, PreparedText* prepared,
                                  qint64 eventID)
{
    auto lines = Lines();
    auto storage = TextStorage();
    TextString old;
    TextLineAttributesList attributes;
    qint64 caret = 0;
    {
        LinesLock lock(*lines);
        old = storage->GetAllText();
        attributes = lines->GetAttributesOfLinesInRange(0, qint64(old.size()));
        caret = CaretPos();
    }
    // Read before old is moved into the record, because a moved-from string has no dependable
    // size.
    const qint64 oldLength = qint64(old.size());
    std::shared_ptr<UndoableReplace> record;
    if (mUndoManager) {
        record = std::make_shared<UndoableReplace>(this, 0, oldLength, std::move(old), TextString(),
                                                   std::move(attributes), caret, eventID,
                                                   QStringLiteral("Insert Text"));
    }
    // LoadText moves the line-folding setting and restarts the highlighter
    // as a new document does; the history stays.
    mKeepHistoryOnLoad = true;
    try {
        LoadText(fill, nullptr, prepared);
    } catch (...) {
        // Without this reset, a failed replacement would leave the flag set, and the next ordinary
        // load would keep the undo history of the previous document.
        mKeepHistoryOnLoad = false;
        throw;
    }
    mKeepHistoryOnLoad = false;
    if (record) {
        // The new length is known only after the load. NewTextInStorage marks that the new text
        // was left in the storage; the record was built with an empty string in its place, which
        // avoids a second copy of a large document.
        record->NewTextLength = storage->Length();
        record->NewTextInStorage = true;
        mUndoManager->Push(record);
    }
    if (ClearHighlightedRangesOnTextChange)
        ClearHighlightedCharacterRanges();
    if (oldLength > 0 && OnTextRemoved && record)
        OnTextRemoved(0, ToQString(record->OriginalText));
    if (OnTextInserted)
        OnTextInserted(0, ToQString(storage->GetAllText()));
}

void EditorCore::SetReadOnly(bool value)
{
    mReadOnly = value;
    if (value)
        EnableBlinker(false);
}

void EditorCore::SetTabWidth(qint64 value)
{
    if (value < 1)
        value = 1;
    // The cached indent string depends on the tab width, so it is dropped together with the old
    // value. Widths below 1 have already become 1.
    mIndentString.clear();
    mTabwidth = value;
    {
        LinesLock lock(*Lines());
        Lines()->SetTabWidth(value);
    }
    UpdateDesiredColumn(-1);
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetKeepTextIndented(bool value)
{
    if (value == mKeepTextIndented)
        return;
    mKeepTextIndented = value;
    ReIndentText();
}

void EditorCore::SetIndentVisually(bool value)
{
    if (value == mIndentVisually)
        return;
    mIndentVisually = value;
    ReIndentText();
}

void EditorCore::SetSelectionLength(qint64 value)
{
    LinesLock linesLock(*Lines());
    ChangeSelection(SelectionStart(), value, false);
    Redraw(false);
}

QString EditorCore::SelectionText() const
{
    if (!mTextStorage || mSelectionLength <= 0)
        return {};
    return ToQString(mTextStorage->GetText(mSelectionStart, mSelectionLength));
}

void EditorCore::SetSelectionText(const QString& value)
{
    CurrentEventID = Ticks::Now();
    PrivateReplace(SelectionStart(), SelectionLength(), ToText(value));
}

qint64 EditorCore::LineCount()
{
    return Lines()->Count();
}

qint64 EditorCore::TextLength() const
{
    return mTextStorage ? mTextStorage->Length() : 0;
}

QString EditorCore::GetLine(qint64 lineIndex)
{
    LinesLock linesLock(*Lines());
    auto line = Lines()->GetLine(lineIndex);
    if (!line)
        return {};
    // Length() includes the delimiter, so the returned text ends with its line break, except on
    // the last line, which has none.
    return ToQString(TextStorage()->GetText(line->Offset(), line->Length()));
}

qint64 EditorCore::LineNumAtCharPos(qint64 offset)
{
    LinesLock linesLock(*Lines());
    return Lines()->GetLineNumberForOffset(offset, 0);
}

void EditorCore::Insert(qint64 offset, const TextString& text)
{
    PrivateReplace(offset, 0, text);
}

void EditorCore::Replace(qint64 offset, qint64 length, const QString& text, bool markIndent)
{
    PrivateReplace(offset, length, ToText(text), {.MarkLinesDirty = markIndent});
}

// ---------------------------------------------------------------- change path

TextString EditorCore::LineBreakAt(qint64 offset)
{
    auto lines = Lines();
    auto storage = TextStorage();
    LinesLock lock(*lines);
    const qint64 count = lines->Count();
    qint64 index = lines->GetLineNumberForOffset(std::clamp<qint64>(offset, 0, storage->Length()), 0);
    if (index >= count - 1)
        index = count - 2; // the last line has no break of its own
    if (index < 0)
        return TextString(1, CR);
    const qint64 start = lines->LineOffset(index);
    const qint64 end = lines->LineOffset(index + 1);
    const char32_t last = storage->CharAt(end - 1);
    if (last == LF && end - 2 >= start && storage->CharAt(end - 2) == CR)
        return TextString{CR, LF};
    return TextString(1, last == LF ? LF : CR);
}

void EditorCore::WidenOverLineBreakPairs(qint64& offset, qint64& length)
{
    // Keeps an edit from splitting a CR LF pair. In "a", CR, LF, "b", removing one character at 2
    // becomes removing two at 1. An insertion at 2 moves to 1, in front of the pair, and its
    // length stays 0.
    const GapBuffer& storage = *TextStorage();
    const qint64 total = storage.Length();
    auto insidePair = [&](qint64 at) {
        return at > 0 && at < total && storage.CharAt(at - 1) == CR && storage.CharAt(at) == LF;
    };
    if (insidePair(offset)) {
        --offset;
        if (length > 0)
            ++length;
    }
    if (length > 0 && insidePair(offset + length))
        ++length;
}

void EditorCore::KeepLineBreaksWhole(qint64& offset, qint64& length, TextString& text)
{
    // Used when typed breaks are not LF. A CR before the edit and an LF after it would merge into
    // one break, so an LF is added to complete the CR. Removing x from "a", CR, "x", LF, "b" puts
    // LF in its place: CR LF and LF remain, two breaks as before.
    const GapBuffer& storage = *TextStorage();
    const qint64 total = storage.Length();
    WidenOverLineBreakPairs(offset, length);
    const char32_t before = offset > 0 ? storage.CharAt(offset - 1) : 0;
    const char32_t after = offset + length < total ? storage.CharAt(offset + length) : 0;
    if (before == CR && (text.empty() ? after : text.front()) == LF)
        text.insert(text.begin(), LF);
    if (!text.empty() && text.back() == CR && after == LF)
        text.push_back(LF);
}

qint64 EditorCore::KeepLineBreaksApart(qint64& offset, qint64& length, TextString& text, LineFeedsBefore* lead)
{
    // The counterpart of KeepLineBreaksWhole for LF typing. It adds no characters but moves LFs in
    // front of CRs, so that no CR meets an LF at the edit's borders and the number of breaks stays
    // right. It changes the range and text in place and returns the offset where the caret belongs
    // afterwards.
    const GapBuffer& storage = *TextStorage();
    const qint64 total = storage.Length();
    WidenOverLineBreakPairs(offset, length);
    auto lineFeedsFrom = [&](qint64 at) {
        qint64 n = 0;
        while (at + n < total && storage.CharAt(at + n) == LF)
            ++n;
        return n;
    };
    qint64 caret = offset + qint64(text.size());
    // The CRs ending the text go after the LFs that follow it.
    size_t endingCRs = 0;
    while (endingCRs < text.size() && text[text.size() - 1 - endingCRs] == CR)
        ++endingCRs;
    if (endingCRs > 0) {
        // Inserting "x", CR before two LFs gives "x", LF, LF, CR and widens the range over the two
        // old LFs. The caret then goes 4 after the offset, behind the CR.
        if (const qint64 m = lineFeedsFrom(offset + length); m > 0) {
            text.resize(text.size() - endingCRs);
            text.append(size_t(m), LF);
            text.append(endingCRs, CR);
            length += m;
            caret = offset + qint64(text.size());
        }
    }
    // The LFs that would follow the CRs before the range go before the
    // whole run of them, where no CR stands: the text's own, and when the
    // text is nothing but LFs, those after it too.
    qint64 run = 0;
    while (offset - run > 0 && storage.CharAt(offset - run - 1) == CR)
        ++run;
    if (run == 0)
        return caret;
    size_t k = 0;
    while (k < text.size() && text[k] == LF)
        ++k;
    // An empty text also counts as nothing but LFs. That is how a removal is handled: the LFs
    // after the removed range are the ones that would run into the CRs before it.
    const bool onlyLineFeeds = k == text.size();
    const qint64 m = onlyLineFeeds ? lineFeedsFrom(offset + length) : 0;
    if (k == 0 && m == 0)
        return caret;
    // A typed break leaves the caret right after the CRs, on the line the
    // text's own breaks end; other text, after itself.
    const qint64 runStart = offset - run;
    // Typing LF at 3 in "a", CR, CR, "b" gives run = 2, k = 1 and runStart = 1. The text becomes
    // "a", LF, CR, CR, "b", and the caret lands at 1 + 1 + 2 = 4, just before b.
    caret = onlyLineFeeds ? runStart + qint64(k) + run : offset + qint64(text.size());
    if (lead) {
        // The CRs stay where they are: only the LFs move, so the edit costs
        // nothing per CR of the run.
        lead->At = runStart;
        lead->Count = qint64(k) + m;
        text.erase(0, k);
        length += m;
        return caret;
    }
    // Without lead the whole run is rewritten: LFs first, then the CRs, then the rest of the text.
    // The range grows to the left over the run and to the right over the LFs that moved.
    TextString moved(k + size_t(m), LF);
    moved.append(size_t(run), CR);
    moved.append(text, k, TextString::npos);
    text = std::move(moved);
    offset = runStart;
    length += run + m;
    return caret;
}

bool EditorCore::RemovalJoinsBreaks(qint64 offset, qint64 length)
{
    // A trial run on copies: offset and length are passed by value, so the caller's stay as they
    // were. An empty text comes back filled only if LFs had to move, as when x goes from "a", CR,
    // "x", LF, "b".
    TextString none;
    KeepLineBreaksApart(offset, length, none);
    return !none.empty();
}

// The common path for edits that insert or replace text. Under the lines lock it clamps the range,
// settles the line breaks, pushes the undo record, then updates storage, brackets and lines with
// the same range and places the caret. Those three must stay in step, because each works with
// offsets into the same text. Highlighting and the text events follow after this function's lock
// is released.
void EditorCore::PrivateReplace(qint64 offset, qint64 length, const TextString& text, const ReplaceOptions& options)
{
    if (mReadOnly) {
        if (length > 0 || !text.empty())
            Beep();
        return;
    }
    auto lines = Lines();
    auto storage = TextStorage();
    TextString oldText;
    TextString newText;
    qint64 caretAt = -1;
    LineFeedsBefore lead;
    TextString leadText;
    {
        LinesLock lock(*lines);
        // Out-of-range requests are clamped rather than corrupting the store.
        const qint64 total = storage->Length();
        offset = std::clamp<qint64>(offset, 0, total);
        length = std::clamp<qint64>(length, 0, total - offset);
        // Text replayed by undo, or passed AsGiven, goes in as it stands. Rewriting its breaks
        // could change its length, and the offsets kept in other undo records would no longer fit.
        const bool exact = options.LineEnds == LineEndForm::AsGiven || (mUndoManager && mUndoManager->IsUndoing());
        const bool lineFeeds = mTypedLineEnds == LineEndForm::LF || options.LineEnds == LineEndForm::LF;
        if (exact) {
            newText = text;
        } else {
            // LF wins if either the editor or this call asks for it, then CR for EditorCR;
            // otherwise the break in use around the offset is copied. KeepLineBreaksApart or
            // KeepLineBreaksWhole then deals with breaks that would meet at the edges.
            if (!HasLineBreak(text))
                newText = text;
            else if (lineFeeds)
                newText = NormaliseLineEndings(text, TextView(U"\n"));
            else if (options.LineEnds == LineEndForm::EditorCR)
                newText = NormaliseLineEndings(text, TextView(U"\r"));
            else
                newText = NormaliseLineEndings(text, LineBreakAt(offset));
            if (lineFeeds)
                caretAt = KeepLineBreaksApart(offset, length, newText, &lead);
            else
                KeepLineBreaksWhole(offset, length, newText);
        }
        // The LFs that belong before a run of CRs go in as a small insertion of their own, and the
        // main edit moves right by as many characters. Where they stood after the range,
        // KeepLineBreaksApart has already added them to length, so the main replacement removes
        // the old ones. This must happen before oldText is read at the shifted offset.
        if (lead.Count > 0) {
            leadText.assign(size_t(lead.Count), LF);
            storage->Replace(lead.At, 0, TextView(leadText));
            mBrackets.Replaced(lead.At, 0, lead.Count);
            lines->Replace(lead.At, 0, TextView(leadText), options.MarkLinesDirty);
            offset += lead.Count;
        }
        oldText = storage->GetText(offset, length);
        TextLineAttributesList attributes = lines->GetAttributesOfLinesInRange(offset, length);
        // A negative EventID in the options stands for the editor's current one.
        const qint64 eventID = options.EventID < 0 ? CurrentEventID : options.EventID;
        if (mUndoManager && options.RecordUndo) {
            auto record = std::make_shared<UndoableReplace>(this, offset, length, oldText, newText, attributes,
                                                            CaretPos(), eventID, QStringLiteral("Insert Text"));
            // The insertion in front is stored in the same record, so that a single step covers
            // both parts of the edit.
            record->LeadOffset = lead.At;
            record->LeadLength = lead.Count;
            mUndoManager->Push(record);
        }
        if (length > 0 || !newText.empty()) {
            storage->Replace(offset, length, TextView(newText));
            mBrackets.Replaced(offset, length, qint64(newText.size()));
            lines->Replace(offset, length, TextView(newText), options.MarkLinesDirty);
        }

        const qint64 newLength = qint64(newText.size());
        if (!options.KeepSelection) {
            ChangeSelection(caretAt >= 0 ? caretAt : offset + newLength, 0, false);
        } else {
            const qint64 delta = newLength - length;
            qint64 s = mSelectionStart;
            qint64 e = s + mSelectionLength;
            if (lead.Count > 0) {
                // Both ends of the selection first follow the inserted LFs, then the main
                // replacement below. When that keeps the length unchanged, the block below is
                // skipped and the selection is set here.
                s += s >= lead.At ? lead.Count : 0;
                e += e >= lead.At ? lead.Count : 0;
                if (delta == 0)
                    ChangeSelection(s, e - s, false);
            }
            if (delta != 0) {
                // Only ends at or behind the part common to old and new text move, and not to
                // before offset. Replacing 3 characters at 2 with 5 moves a selection of 10 to 15
                // to 12 to 17. Shrinking 6 characters at 2 to 1 pulls a start at 3 back to 2,
                // since 3 - 5 is less than offset.
                const qint64 z = std::min(newLength, length);
                if (offset + z <= e)
                    e = std::max(offset, e + delta);
                if (offset + z <= s)
                    s = std::max(offset, s + delta);
                ChangeSelection(s, std::max<qint64>(0, e - s), false);
            }
        }
        // The remembered column is a text offset: after any change it may
        // name other text, so Up and Down aim from the caret again.
        UpdateDesiredColumn(-1);
    }
    Highlight();
    // Records replayed by ReplayUndoGroup end here, because that function raises the text-changed
    // event once for the whole group. An editor without an undo manager also returns here.
    if (!mUndoManager || mUndoManager->IsUndoing())
        return;
    HandleTextChanged();
    if (lead.Count > 0 && OnTextInserted)
        OnTextInserted(lead.At, ToQString(leadText));
    if (!oldText.empty() && OnTextRemoved)
        OnTextRemoved(offset, ToQString(oldText));
    if (OnTextInserted)
        OnTextInserted(offset, ToQString(newText));
    if (!options.MatchBrackets)
        return;
    const QString inserted = ToQString(newText);
    // Only a single inserted character starts bracket matching, so pasting a longer text does not.
    // A closing bracket looks for its opening one, and the other block characters look for the
    // closing one.
    if (newText.size() <= 1 && IsBlockChar(inserted) && HighlightMatchingBrackets) {
        if (QStringLiteral(")]}").contains(inserted))
            HighlightOpeningBlock(inserted, offset);
        else
            HighlightClosingBlock(inserted, offset);
    }
}

void EditorCore::PrivateRemove(qint64 offset, qint64 length, bool moveCaret)
{
    // Removes text without going through PrivateReplace, unless taking it out would bring a CR and
    // an LF together. A length past the end is cut to the text; an offset outside it is ignored.
    // The removed text, attributes and caret are read first, because the undo record needs their
    // state from before the change.
    auto lines = Lines();
    auto storage = TextStorage();
    LinesLock lock(*lines);
    if (mReadOnly) {
        Beep();
        return;
    }
    if (length == 0)
        return;
    const qint64 total = storage->Length();
    if (offset < 0 || offset >= total || total == 0 || length < 0)
        return;
    length = std::min(length, total - offset);
    if ((!mUndoManager || !mUndoManager->IsUndoing()) && mTypedLineEnds == LineEndForm::LF) {
        // PrivateReplace works out the line breaks itself, so it gets the range as it was asked
        // for and not the one KeepLineBreaksApart has already widened.
        const qint64 asked = offset;
        const qint64 askedLength = length;
        TextString moved;
        KeepLineBreaksApart(offset, length, moved);
        if (!moved.empty()) {
            // A CR and an LF would meet: the change path moves the LFs before the CR.
            PrivateReplace(asked, askedLength, TextString());
            return;
        }
    } else if (!mUndoManager || !mUndoManager->IsUndoing()) {
        // The filler is passed AsGiven because the breaks are already settled here; normalising
        // them again could turn the LF that completes the CR into another break. During undo
        // neither check runs, as the recorded ranges are exact.
        TextString filler;
        KeepLineBreaksWhole(offset, length, filler);
        if (!filler.empty()) {
            // The CR before the range keeps its line break apart from the LF after it.
            PrivateReplace(offset, length, filler, {.LineEnds = LineEndForm::AsGiven});
            return;
        }
    }
    const TextString removed = storage->GetText(offset, length);
    const TextLineAttributesList attributes = lines->GetAttributesOfLinesInRange(offset, length);
    const qint64 caret = CaretPos();
    if (!storage->Remove(offset, length))
        return;
    mBrackets.Replaced(offset, length, 0);
    lines->Remove(offset, length);
    if (OnTextRemoved)
        OnTextRemoved(offset, ToQString(removed));
    if (mUndoManager)
        mUndoManager->Push(std::make_shared<UndoableDelete>(this, offset, length, removed, attributes, caret,
                                                            CurrentEventID, QStringLiteral("Delete Text"), moveCaret));
    // Fits a caller whose caret stands at the end of the removed range: with the caret at 5,
    // removing one character at 4 leaves it at 4. Callers that remove text ahead of the caret pass
    // moveCaret as false.
    if (moveCaret)
        ChangeSelection(SelectionStart() - length, 0, false);
    UpdateDesiredColumn(-1);
    Highlight();
    HandleTextChanged();
}

void EditorCore::HandleTextChanged()
{
    if (ClearHighlightedRangesOnTextChange)
        ClearHighlightedCharacterRanges();
    if (OnTextChanged)
        OnTextChanged();
    emit textChanged();
}

void EditorCore::Undo()
{
    ReplayUndoGroup(false);
}

void EditorCore::Redo()
{
    ReplayUndoGroup(true);
}

void EditorCore::ReplayUndoGroup(bool redo)
{
    if (!mUndoManager)
        return;
    LinesLock lock(*Lines());
    SetIgnoreRepaint(true);
    // The suppression level is given back on every path, also when a
    // record or an event handler throws.
    struct Level {
        EditorCore* editor;
        bool held = true;
        ~Level()
        {
            if (held)
                editor->SetIgnoreRepaint(false);
        }
    } level{this};
    if (redo)
        mUndoManager->Redo();
    else
        mUndoManager->Undo();
    // ChangeSelection sends no selection events while the undo manager is replaying, so one is
    // sent here for the final caret. The line number counts from 1 and the column from 0.
    if (auto line = Lines()->GetLine(mCaretLineIndex)) {
        const qint64 column = SelectionStart() - line->Offset();
        if (OnSelectionChanged)
            OnSelectionChanged(mCaretLineIndex + 1, column, SelectionLength());
        emit selectionChanged(mCaretLineIndex + 1, column, SelectionLength());
    }
    HandleTextChanged();
    // If the replay has brought the document back to a state the undo manager does not count as
    // changed, the marks on edited lines are cleared too.
    if (!mUndoManager->IsDirty())
        ClearDirtyLines();
    // Cleared before the level is given back by hand, so that the destructor of Level does not
    // lower the count a second time. The level must be gone before Redraw(false) can paint.
    level.held = false;
    SetIgnoreRepaint(false);
    Redraw(false);
}

bool EditorCore::CanUndo() const
{
    return mUndoManager && mUndoManager->CanUndo();
}

bool EditorCore::CanRedo() const
{
    return mUndoManager && mUndoManager->CanRedo();
}

// ---------------------------------------------------------------- caret and selection

void EditorCore::ChangeSelection(qint64 start, qint64 length, bool flag)
{
    // Selection changes meet here. The requested range is clamped, moved out of folded lines, kept
    // off the middle of a CR LF and widened or shrunk around placeholders; only then is it stored,
    // the caret placed and the events sent. The direction of the move is judged against the old
    // selection, so oldStart and oldLength must be read first.
    LinesLock linesLock(*Lines());
    const qint64 oldStart = mSelectionStart;
    const qint64 oldLength = mSelectionLength;
    if (start == oldStart && length == oldLength)
        return;
    auto lines = Lines();
    const qint64 total = TextLength();
    // A negative length selects backwards: start 10 with length -4 becomes start 6 with length 4.
    if (length < 0) {
        start += length;
        length = -length;
    }
    start = std::clamp<qint64>(start, 0, total);
    if (start + length > total)
        length = total - start;

    qint64 startLineIndex = lines->GetLineNumberForOffset(start, 0);
    TextLinePtr startLine = lines->GetLine(startLineIndex);

    if (EnableLineFolding()) {
        bool startMoved = false;
        // A start that lands in a folded line goes on to the next visible line in the direction of
        // travel, at the remembered horizontal position. A selection keeps its old end: with 10 to
        // 15 selected and the start moved to 12, the length becomes 3.
        if (start != oldStart && startLineIndex != mCaretLineIndex && startLine && !startLine->Visible) {
            qint64 taken = -1;
            if (oldStart < start)
                taken = lines->NextVisibleLine(startLineIndex);
            else if (start < oldStart)
                taken = lines->PreviousVisibleLine(startLineIndex);
            if (auto line = lines->GetLine(taken)) {
                const qint64 column = CaretDesiredColumn();
                start = OffsetForXPos(*line, column);
                if (length > 0)
                    length = std::max<qint64>(0, oldStart + oldLength - start);
                startLineIndex = taken;
                startLine = line;
                startMoved = true;
            }
        }
        // The same for the end of the selection: it jumps forward when the selection grows and
        // back when it shrinks. This is skipped if the start has just been moved, since the length
        // was then worked out from the old end.
        if (!startMoved && length >= 1 && length != oldLength) {
            const qint64 endIndex = lines->GetLineNumberForOffset(start + length, 0);
            auto endLine = lines->GetLine(endIndex);
            if (endLine && !endLine->Visible) {
                qint64 taken = oldLength < length ? lines->NextVisibleLine(endIndex)
                                                  : lines->PreviousVisibleLine(endIndex);
                if (auto line = lines->GetLine(taken))
                    length = std::max<qint64>(0, OffsetForXPos(*line, CaretDesiredColumn()) - start);
            }
        }
    }

    // Never between the CR and LF of a two-character delimiter.
    if (startLine && start > startLine->Offset() + startLine->Length() - startLine->DelimiterLength) {
        // With "ab", CR, LF, "cd", moving right from 2 to 3 goes on to 4, the start of the next
        // line, and moving left from 4 to 3 goes on to 2, before the CR. The line is looked up
        // again because the start may now be on another one.
        if (oldStart < start)
            start = startLine->Offset() + startLine->Length();
        else
            start = startLine->Offset() + startLine->Length() - startLine->DelimiterLength;
        start = std::clamp<qint64>(start, 0, total);
        if (start + length > total)
            length = total - start;
        startLineIndex = lines->GetLineNumberForOffset(start, 0);
        startLine = lines->GetLine(startLineIndex);
    }

    TextPlaceholderPtr selectedPlaceholder;
    auto placeholderAt = [&](qint64 offset) -> TextPlaceholderPtr {
        auto line = lines->GetLine(lines->GetLineNumberForOffset(offset, 0));
        return line ? line->PlaceholderForOffset(offset) : nullptr;
    };
    if (startLine) {
        if (oldStart < start || start < oldStart) {
            if (auto ph = startLine->PlaceholderForOffset(start)) {
                const qint64 phStart = startLine->Offset() + ph->Offset();
                // A placeholder behaves as one character. An empty selection inside it selects all
                // of it; otherwise the start jumps over it and the end stays where it was. For a
                // placeholder of 4 at 5 and a selection of 5 to 15, a start stepping to 6 with
                // length 9 becomes 9 with length 9 - 4 + 1 = 6.
                if (length == 0) {
                    start = phStart;
                    length = ph->Length();
                    selectedPlaceholder = ph;
                } else if (oldStart < start) {
                    start = phStart + ph->Length();
                    length = std::max<qint64>(0, length - ph->Length() + 1);
                } else {
                    start = phStart;
                    length = length + ph->Length() - 1;
                }
            }
        } else if (length < oldLength) {
            // Here only the end moved. With start 0 and a placeholder of 4 at 5, shrinking to
            // length 8 gives 8 - 4 + 1 = 5, the placeholder's start, and growing to 6 gives 6 + 4
            // - 1 = 9, its end.
            if (auto ph = placeholderAt(start + length))
                length = std::max<qint64>(length - ph->Length() + 1, 0);
        } else if (length > oldLength) {
            if (auto ph = placeholderAt(start + length))
                length = length + ph->Length() - 1;
        }
        start = std::clamp<qint64>(start, 0, total);
        if (start + length > total)
            length = total - start;
    }

    mSelectionStart = start;
    mSelectionLength = length;

    // The caret keeps its place as long as it lies inside or on the edge of a non-empty selection.
    // Otherwise it goes to the start, and both the line it leaves and the one it reaches are
    // repainted.
    if (length == 0 || mCaretPos < start || mCaretPos > start + length) {
        if (startLineIndex != mCaretLineIndex) {
            InvalidateLine(mCaretLineIndex);
            mCaretLineIndex = lines->GetLineNumberForOffset(start, 0);
            InvalidateLine(mCaretLineIndex); // its gutter row turns bold
        }
        mCaretPos = start;
        ViewToCharPos(mCaretLineIndex, mCaretPos);
    }
    EnableBlinker(length == 0);
    PlaceGapSoon();

    if (mUndoManager && !mUndoManager->IsUndoing()) {
        const qint64 lineOffset = startLine ? startLine->Offset() : 0;
        if (OnSelectionChanged)
            OnSelectionChanged(startLineIndex + 1, start - lineOffset, length);
        emit selectionChanged(startLineIndex + 1, start - lineOffset, length);
        if (selectedPlaceholder && OnPlaceholderSelected) {
            const QString label = ToQString(TextStorage()->GetText(
                lineOffset + selectedPlaceholder->TextRange.Offset(), selectedPlaceholder->TextRange.Length()));
            OnPlaceholderSelected(label, startLineIndex, startLine, selectedPlaceholder, flag);
        }
    }

    if (length == 0 && EnableAutocomplete) {
        // The old suggestion belongs to the previous caret position, so it is dropped first. A new
        // one is asked for only when the caret stands at the end of the line's text, before the
        // delimiter.
        TrailingSuggestion.clear();
        if (startLine && mCaretPos == startLine->Offset() + startLine->Length() - startLine->DelimiterLength)
            AutocompleteEOL();
        InvalidateLine(mCaretLineIndex);
    }
}

void EditorCore::SetCaretPos(qint64 offset)
{
    LinesLock linesLock(*Lines());
    // An offset equal to the current caret changes nothing, so a selection around the caret
    // survives. Unlike SetSelectionStart, this does not ask for a redraw.
    if (offset != mCaretPos)
        ChangeSelection(offset, 0, false);
}

void EditorCore::SetSelectionStart(qint64 offset)
{
    LinesLock linesLock(*Lines());
    ChangeSelection(offset, 0, false);
    Redraw(false);
}

TextLinePtr EditorCore::CaretLine()
{
    LinesLock linesLock(*Lines());
    return Lines()->GetLine(mCaretLineIndex);
}

qint64 EditorCore::CaretColumn()
{
    LinesLock linesLock(*Lines());
    auto line = CaretLine();
    return line ? mCaretPos - line->Offset() : 0;
}

bool EditorCore::CaretIsAtEndOfLine()
{
    LinesLock linesLock(*Lines());
    auto line = CaretLine();
    if (!line)
        return true;
    // The end of the line's text, before its delimiter.
    return SelectionStart() + SelectionLength() >= line->Offset() + line->Length() - line->DelimiterLength;
}

void EditorCore::UpdateDesiredColumn(qint64 offset)
{
    LinesLock linesLock(*Lines());
    if (Lines()->Count() == 0)
        return;
    // What is remembered is a text offset, not a pixel position; CaretDesiredColumn turns it into
    // one when needed. A negative argument takes the caret's own offset.
    mDesiredColumnCharPos = offset < 0 ? CaretPos() : offset;
}

qint64 EditorCore::CaretDesiredColumn()
{
    LinesLock linesLock(*Lines());
    const qint64 p = mDesiredColumnCharPos < 0 ? CaretPos() : mDesiredColumnCharPos;
    double x = 0, y = 0;
    XYAtCharPos(p, x, y);
    // Taking off the line-number and left-margin widths and adding the horizontal scroll gives a
    // position within the line's text, which ChangeSelection passes to OffsetForXPos.
    return qint64(x - double(LineNumberOffset()) - double(LeftMarginOffset()) + double(ScrollPositionX()));
}

void EditorCore::SelectAll()
{
    LinesLock linesLock(*Lines());
    ChangeSelection(0, TextLength(), false);
}

void EditorCore::SelectLine(qint64 lineIndex, bool redraw)
{
    LinesLock linesLock(*Lines());
    auto lines = Lines();
    if (lineIndex < 0 || lineIndex >= lines->Count()) {
        Beep();
        return;
    }
    auto line = lines->GetLine(lineIndex);
    // A folded line is revealed before it is selected, because ChangeSelection would otherwise
    // move the start to a neighbouring visible line. The line is then fetched again. The selection
    // leaves out the delimiter.
    if (!line->Visible) {
        lines->RevealLine(lineIndex);
        line = lines->GetLine(lineIndex);
    }
    ChangeSelection(line->Offset(), line->Length() - line->DelimiterLength, false);
    if (redraw)
        Redraw(false);
}

// ---------------------------------------------------------------- highlighter coordination

std::shared_ptr<LineHighlighter> EditorCore::HighLighterTask(bool create)
{
    // Made on first demand with the definition set at that moment. A definition chosen earlier
    // therefore needs no highlighter, and a later one is handed over by SetSyntaxDefinition.
    if (!mHighlighter && create) {
        mHighlighter = LineHighlighter::Create(this, mSyntaxDefinition, &mModifiedLines, TextStorage(), Lines());
        RegisterForMessage(this, mHighlighter.get());
    }
    return mHighlighter;
}

void EditorCore::Highlight()
{
    if (mWindowIsClosing)
        return;
    if (auto highlighter = HighLighterTask(true))
        highlighter->Start();
}

quint64 EditorCore::HighlightRun() const
{
    return mHighlighter ? mHighlighter->RequestedRun() : 0;
}

void EditorCore::HighlightRunDone(quint64 run)
{
    SettleLinesSoon();
    // Stale: more work was asked for after the run began, or lines wait
    // that no run has taken yet (the highlighter starts one for them).
    if (!mHighlighter || run != mHighlighter->RequestedRun() || run <= mCompletedHighlightRun
        || !mModifiedLines.IsEmpty())
        return;
    // Remembering the number keeps a repeated or late message for the same run from announcing
    // completion twice. If run 3 has been requested when run 2 ends, run 2 is not announced at
    // all.
    mCompletedHighlightRun = run;
    if (OnHighlightingComplete)
        OnHighlightingComplete();
    emit highlightingComplete(run);
}

void EditorCore::StopHighlighter()
{
    if (mHighlighter)
        mHighlighter->Stop();
}

void EditorCore::SetSyntaxDefinition(std::shared_ptr<HighlightDefinition> definition)
{
    // Drops what the old definition produced, namely folds, symbol lines and waiting ranges,
    // before the new one is used. An existing highlighter is stopped before its definition is
    // exchanged, then the lines are marked as changed and it starts again. Without a highlighter,
    // the stored definition waits for HighLighterTask.
    mSyntaxDefinition = definition;
    {
        LinesLock lock(*Lines());
        Lines()->UnfoldAll();
    }
    InvalidateAllLines();
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        mSymbolLines.clear();
        mSymbolLineRefs.clear();
    }
    mModifiedLines.Clear();
    if (mHighlighter) {
        StopHighlighter();
        mHighlighter->SetDefinition(definition);
        {
            LinesLock lock(*Lines());
            // Runs styled by the old definition are rebuilt from scratch.
            for (qint64 i = 0, n = Lines()->Count(); i < n; ++i)
                if (auto line = Lines()->GetLine(i))
                    line->InvalidateWords();
            Lines()->MarkAllLinesAsChanged();
        }
        mVisibleRangeLength.store(-1);
        Highlight();
    }
    if (mKeepTextIndented)
        ReIndentText();
    // Without a highlighter no run follows: nothing is left to colour.
    if (!definition && !mHighlighter && OnHighlightingComplete)
        OnHighlightingComplete();
}

void EditorCore::ReceiveMessage(Message& message)
{
    // Senders are told apart by their address, and the same kind number means something different
    // for each. Messages can arrive on the highlighter's thread, so work that touches widgets or
    // raises host events is queued to the UI thread, carrying only plain values.
    const qint64 kind = message.Kind();
    const void* sender = message.Sender();
    if (mLines && sender == mLines.get()) {
        switch (kind) {
        case LineManager::LineCountChanged:
            LineCountChangedHandler();
            break;
        case LineManager::LinesChanged: {
            if (!mSyntaxDefinition && LoadingDocument)
                break;
            mModifiedLines.AddRange(message.Info(2).toLongLong(), message.Info(3).toLongLong());
            break;
        }
        case LineManager::MaxLineLengthChanged: {
            const qint64 index = message.Info(2).toLongLong();
            if (OnUiThread())
                MaxLineLengthChanged(index);
            else
                QMetaObject::invokeMethod(this, [this, index] { MaxLineLengthChanged(index); }, Qt::QueuedConnection);
            break;
        }
        case LineManager::LineSymbolsRemoved:
            LineSymbolsRemoved(message.Info(2));
            break;
        default:
            break;
        }
        return;
    }
    // The popup sends from the UI thread only; the highlighter thread must
    // not read the pointer to a popup the UI thread may be destroying.
    const void* popup = OnUiThread() ? AutocompletePopupSender() : nullptr;
    if (popup && sender == popup) {
        switch (kind) {
        case 1:
            AutocompleteCancelled(message.Info(2).toBool());
            break;
        case 2:
            // This message is a question: the popup's options are written back into the same
            // message, under key 3.
            message.AddInfo(3, CurrentAutocompleteOptionsVariant());
            break;
        case 3:
            HandleInsertText(message.Info(2).toString());
            break;
        case 4:
            AutocompleteOptionSelected(message.Info(2).toString());
            break;
        default:
            break;
        }
        return;
    }
    if (mHighlighter && sender == mHighlighter.get()) {
        switch (kind) {
        case LineHighlighter::AllDone: {
            const quint64 run = message.Info(2).toULongLong();
            if (OnUiThread())
                HighlightRunDone(run);
            else
                QMetaObject::invokeMethod(this, [this, run] { HighlightRunDone(run); }, Qt::QueuedConnection);
            break;
        }
        case LineHighlighter::LineDone:
            LineHighlighted(message.Info(2).toLongLong());
            break;
        case LineHighlighter::ScreenLinesDone:
            Redraw(false);
            break;
        default:
            break;
        }
    }
}

void EditorCore::LineHighlighted(qint64 index)
{
    InvalidateLine(index);
    if (!mLines)
        return;
    // The line above too: its context was read, which may have made it again.
    AddSettleLine(index > 0 ? index - 1 : index, index);
    auto line = mLines->GetLine(index);
    if (!line)
        return;
    if (!mKeepTextIndented && mHighlighter) {
        // Without the indentation pass nothing else computes the block
        // markers that folding and the gutter need; the highlighter holds
        // the lines lock here.
        if (auto definition = mHighlighter->Definition()) {
            auto above = mLines->GetLine(index - 1);
            // Only the start of a huge line counts (the definition's limit):
            // no copy of the whole line.
            const qint64 textLength = line->Length() - line->DelimiterLength;
            qint64 lead = 0;
            while (lead < textLength) {
                const char32_t c = mTextStorage->CharAt(line->Offset() + lead);
                if (c != U' ' && c != U'\t')
                    break;
                ++lead;
            }
            const qint64 limit = definition->HighlightLimit();
            // A limit of 0 or less means the rest of the line is used. The leading blanks are
            // skipped without being counted, so a deeply indented line still offers its first
            // limit characters of text. The result builds on the state coming out of the line
            // above, or on an empty one for the first line.
            const qint64 count = limit > 0 ? std::min(textLength - lead, limit) : textLength - lead;
            const TextString text = mTextStorage->GetText(line->Offset() + lead, count);
            line->UpdateIndentationState(definition.get(), above ? above->IndentationStateOut() : QString(),
                                         TextView(text));
        }
    }
    if (!line->LineSymbols || line->LineSymbols->isEmpty())
        return;
    std::lock_guard<std::mutex> guard(mStateMutex);
    // The set of raw pointers makes the lookup quick, and the vector holds the line pointers that
    // CurrentDocumentSymbolLines returns. Both must change together under mStateMutex, as
    // LineSymbolsRemoved does too.
    if (!mSymbolLines.contains(line.get())) {
        mSymbolLines.insert(line.get());
        mSymbolLineRefs.push_back(line);
    }
}

namespace {
// Lines gathered before a settle step is asked for, and lines one step looks at.
constexpr qint64 kSettleBatch = 4096;
// Limits the lines released per step, so that a large document is handled in several short turns
// of the event loop.
constexpr qint64 kSettleSlice = 16384;
} // namespace

void EditorCore::AddSettleLine(qint64 first, qint64 last)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        mSettleLines.InsertRange(first, last);
        // Counts calls, not lines: each 4096th call asks for a step. The request is made after the
        // mutex has been released.
        if (++mSettleAdded >= kSettleBatch) {
            mSettleAdded = 0;
            post = true;
        }
    }
    if (post)
        SettleLinesSoon();
}

void EditorCore::SettleLinesSoon()
{
    // The exchange folds requests from several threads into one queued step. SettleLinesStep
    // clears the flag before it does anything else, so a request made while it runs queues
    // another.
    if (mSettlePosted.exchange(true))
        return;
    QMetaObject::invokeMethod(this, [this] { SettleLinesStep(); }, Qt::QueuedConnection);
}

void EditorCore::SettleLinesStep()
{
    mSettlePosted = false;
    if (!mLines || !mHighlighter)
        return;
    // On the UI thread, under the lock: nobody else reads the lines meanwhile.
    // A lock held for long (a whole highlighting run) is not waited for: the
    // run's end asks for a step again.
    std::unique_lock<std::recursive_mutex> lock(mLines->LinesMutex(), std::defer_lock);
    if (!mLines->TryLockFor(lock, 4))
        return;
    // The lines the highlighter keeps runs for stay as they are.
    const DataRange visible = VisibleLineRange();
    const qint64 first = std::max<qint64>(0, visible.Offset());
    const qint64 shown = std::max<qint64>(MaxVisibleLines(), visible.Length());
    const qint64 margin = LineHighlighter::kRunScreens * shown;
    // With first = 1000, shown = 50 and margin = 100, the lines kept are 900 to 1149.
    const qint64 nearFirst = first - margin;
    const qint64 nearLast = first + shown + margin - 1;
    std::vector<LineIntervalSet::Interval> work;
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        // The intervals are copied because take removes ranges from mSettleLines while the loop
        // runs, and the highlighter may add others meanwhile.
        work = mSettleLines.Intervals();
    }
    qint64 budget = kSettleSlice;
    bool more = false;
    auto take = [&](qint64 a, qint64 b) {
        if (a > b)
            return;
        if (budget <= 0) {
            more = true;
            return;
        }
        // Takes as much of a range as the budget allows. For 0 to 20000 with the full budget, it
        // releases 0 to 16383; the rest stays in the set, and more asks for another step.
        const qint64 to = std::min(b, a + budget - 1);
        mLines->ReleaseLines(a, to + 1);
        budget -= to - a + 1;
        {
            std::lock_guard<std::mutex> guard(mStateMutex);
            mSettleLines.RemoveRange(a, to);
        }
        more = more || to < b;
    };
    for (const auto& i : work) {
        // Cuts the lines near the view out of the interval: with 900 to 1149 kept, 500 to 2000 is
        // taken as 500 to 899 and 1150 to 2000. The kept lines stay in mSettleLines, so a later
        // step can release them once the view has moved away.
        take(i.First, std::min(i.Last, nearFirst - 1));
        take(std::max(i.First, nearLast + 1), i.Last);
    }
    if (more)
        SettleLinesSoon();
}

void EditorCore::LineSymbolsRemoved(const QVariant& lines)
{
    const auto list = lines.value<TextLineList>();
    std::lock_guard<std::mutex> guard(mStateMutex);
    for (const auto& line : list) {
        if (mSymbolLines.remove(line.get()))
            mSymbolLineRefs.erase(std::remove(mSymbolLineRefs.begin(), mSymbolLineRefs.end(), line),
                                  mSymbolLineRefs.end());
    }
}

std::vector<TextLinePtr> EditorCore::CurrentDocumentSymbolLines() const
{
    // Returns a copy made under the mutex, so the caller can walk it while the highlighter thread
    // adds or removes lines.
    std::lock_guard<std::mutex> guard(mStateMutex);
    return mSymbolLineRefs;
}

void EditorCore::LineCountChangedHandler()
{
    mLineNumberOffset.store(0);
    if (OnUiThread()) {
        LineCountChangedOnUiThread();
    } else {
        // The host event and the scroll range are widget work.
        QMetaObject::invokeMethod(this, [this] { LineCountChangedOnUiThread(); }, Qt::QueuedConnection);
    }
    InvalidateAllLines();
}

void EditorCore::LineCountChangedOnUiThread()
{
    if (!mLines)
        return;
    if (OnLineCountChanged)
        OnLineCountChanged(mLines->Count());
    CalculateMaxVerticalSB();
}

namespace {
// Longer lines get an estimated width at once and their exact width from
// slices of measuring between events.
constexpr qint64 kMeasureAtOnce = 1 << 18;
constexpr qint64 kMeasureSlice = 8192;
} // namespace

void EditorCore::MaxLineLengthChanged(qint64 index)
{
    LinesLock linesLock(*Lines());
    if (index < 0 || !mLines)
        return;
    auto line = mLines->GetLine(index);
    if (!line)
        return;
    // Differences of less than 2 characters are not measured again: after 100, a length of 101 is
    // skipped and 102 is measured. LoadText stores -2 for prepared text, which lets even an empty
    // line through, as 0 differs from -2 by 2.
    if (std::abs(line->Length() - mLastLongestLineLength) < 2)
        return;
    mLastLongestLineLength = line->Length();
    EnsureRuns(*line, index);
    if (line->Length() > kMeasureAtOnce) {
        LineGraphics& g = TemporaryPicture();
        g.SetStyle(false, false, false);
        const double advance = g.FixedAdvance() > 0 ? g.FixedAdvance() : g.TextWidth(QStringLiteral("x"));
        const qint64 textLength = line->Length() - line->DelimiterLength;
        // In a fixed-width font, a line without styled words, shown invisibles or characters
        // outside plain ASCII has a width of exactly its length times the advance, so no slices
        // are needed.
        if (g.FixedAdvance() > 0 && line->Words().empty() && !DisplayInvisibleCharacters()
            && LinePainter::PlainAscii(*TextStorage(), line->Offset(), textLength)) {
            mLongestMeasuredChars = -1; // exact: every character has the same advance
            ApplyLongestLineWidth(float(double(textLength) * advance));
            return;
        }
        // mLongestMeasuredChars is -1 when no measuring is under way, otherwise the number of
        // characters done. If a step is already waiting, going back to 0 restarts it from the
        // beginning without a second timer.
        const bool started = mLongestMeasuredChars >= 0;
        mLongestMeasuredChars = 0;
        if (!started)
            QTimer::singleShot(0, this, [this] { MeasureLongestLineStep(); });
        ApplyLongestLineWidth(float(double(line->Length()) * advance));
        return;
    }
    mLongestMeasuredChars = -1;
    ApplyLongestLineWidth(LinePainter::TextWidth(*line, *TextStorage(), TemporaryPicture(),
                                                 DisplayInvisibleCharacters(), -1, true));
}

void EditorCore::MeasureLongestLineStep()
{
    if (mLongestMeasuredChars < 0 || !mLines)
        return;
    LinesLock linesLock(*Lines());
    // The longest line is looked up again at each step, since edits between two steps may have
    // changed it. If it is now short enough to measure at once, the sliced measuring ends.
    auto line = mLines->GetLine(mLines->LongestLineIdx());
    if (!line || line->Length() <= kMeasureAtOnce) {
        mLongestMeasuredChars = -1;
        return;
    }
    EnsureRuns(*line, mLines->LongestLineIdx());
    // The pieces measured here stay cached: the whole width at the end
    // costs little.
    QElapsedTimer t;
    t.start();
    qint64 n = std::min(mLongestMeasuredChars, line->Length());
    // Measures 8192 characters at a time until 6 ms have passed, then leaves the rest to another
    // timer shot so that input and painting get their turn.
    while (n < line->Length() && t.elapsed() < 6) {
        n = std::min(line->Length(), n + kMeasureSlice);
        LinePainter::TextWidth(*line, *TextStorage(), TemporaryPicture(), DisplayInvisibleCharacters(), n, true);
    }
    if (n < line->Length()) {
        mLongestMeasuredChars = n;
        QTimer::singleShot(0, this, [this] { MeasureLongestLineStep(); });
        return;
    }
    mLongestMeasuredChars = -1;
    line->Width = 0;
    ApplyLongestLineWidth(LinePainter::TextWidth(*line, *TextStorage(), TemporaryPicture(),
                                                 DisplayInvisibleCharacters(), -1, true));
}

void EditorCore::ApplyLongestLineWidth(float width)
{
    // An unchanged width neither raises the host event nor recalculates the scroll range.
    if (width == mLastLongestLinePixels)
        return;
    mLastLongestLinePixels = width;
    if (OnMaxLineLengthChanged)
        OnMaxLineLengthChanged(width);
    CalculateMaxHorizontalSB();
}

void EditorCore::InvalidateLine(qint64 lineIndex)
{
    std::lock_guard<std::mutex> guard(mStateMutex);
    // A negative index asks for a full refresh, which InvalidateAllLines-style callers can read
    // back through FullRefreshPending.
    if (lineIndex < 0)
        mFullRefresh = true;
    mInvalidLines.Insert(lineIndex);
}

bool EditorCore::IsLineInvalid(qint64 lineIndex) const
{
    std::lock_guard<std::mutex> guard(mStateMutex);
    return mInvalidLines.Contains(lineIndex);
}

bool EditorCore::FullRefreshPending() const
{
    std::lock_guard<std::mutex> guard(mStateMutex);
    return mFullRefresh;
}

void EditorCore::MarkAllLinesAsChanged()
{
    if (TextLength() == 0)
        return;
    mModifiedLines.Clear();
    mModifiedLines.AddRange(0, Lines()->Count());
    Highlight();
}

void EditorCore::ClearDirtyLines()
{
    {
        LinesLock lock(*Lines());
        Lines()->ClearDirtyLines();
    }
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetIgnoreRepaint(bool value)
{
    if (mIgnoreRepaintCount.load() < 0)
        mIgnoreRepaintCount.store(0);
    if (value) {
        ++mIgnoreRepaintCount;
    } else {
        // Suppression is counted, so nested users each give back their own level. The loop lowers
        // the count only while it is above 0: a failed exchange reloads current, so two threads
        // cannot take it below zero, and a surplus call does nothing.
        qint64 current = mIgnoreRepaintCount.load();
        while (current > 0 && !mIgnoreRepaintCount.compare_exchange_weak(current, current - 1)) {
        }
    }
}

void EditorCore::Redraw(bool force)
{
    if (IgnoreRepaint() && !force)
        return;
    SetIgnoreRepaint(false);
    mRedrawEverything.store(true);
    RedrawThreadSafe();
}

void EditorCore::RedrawThreadSafe()
{
    // QWidget::update may only be called on the UI thread, so other threads go through a queued
    // call. That call clears mRedrawPending before updating, so a request arriving later is queued
    // anew.
    if (OnUiThread()) {
        viewport()->update();
        return;
    }
    // Requests from other threads collapse into one queued repaint.
    if (!mRedrawPending.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                mRedrawPending.store(false);
                viewport()->update();
            },
            Qt::QueuedConnection);
    }
}

std::shared_ptr<HighlightDefinition> EditorCore::RaiseRequestDefinitionExtension(const QString& name)
{
    if (OnRequestDefinitionExtension)
        return OnRequestDefinitionExtension(name);
    return nullptr;
}

void EditorCore::SetDisplayDirtyLines(bool value)
{
    mDisplayDirtyLines = value;
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetDirtyLinesColor(Color color)
{
    mDirtyLinesColor = color;
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::ClearHighlightedCharacterRanges()
{
    if (mHighlightedRanges.SelectionCount() == 0)
        return;
    mHighlightedRanges.Clear();
    InvalidateAllLines();
    Redraw(false);
}

// ---------------------------------------------------------------- caret blinking

void EditorCore::EnableBlinker(bool enable)
{
    if (!mCaretBlinker)
        return;
    // The caret blinks only in an editable text with nothing selected: ChangeSelection passes
    // length == 0, and a read-only editor hides the caret whatever is asked.
    if (enable && !mReadOnly) {
        mCaretBlinker->SetRunning(true);
        CaretVisible = true;
    } else {
        mCaretBlinker->SetRunning(false);
        CaretVisible = false;
    }
}

bool EditorCore::IsBlinkerRunning() const
{
    return mCaretBlinker && mCaretBlinker->IsRunning();
}

void EditorCore::RedrawCaret()
{
    LinesLock linesLock(*Lines());
    if (IgnoreRepaint() || mWindowIsClosing || !mLines)
        return;
    qint64 top = ScrollPosition();
    // With folding on, the scroll position counts shown lines, so it is converted before it is
    // compared with the caret's line index. A caret above or below the visible lines needs no
    // repaint.
    if (EnableLineFolding())
        top = mLines->GetNumberOfLinesNeededToView(top);
    if (mCaretLineIndex < top)
        return;
    if (top + mVisibleRangeLength.load() < mCaretLineIndex)
        return;
    // Only the caret flag is set here; mRedrawEverything, which Redraw sets, stays as it is, so a
    // blink does not ask for all lines to be drawn again.
    mRedrawCaret.store(true);
    RedrawThreadSafe();
}

void EditorCore::SetCaretColor(Color color)
{
    mCaretColor = color;
    Redraw(false);
}

} // namespace SyntaxArea
