// Editor: mouse input, click selection, and text drag and drop.
#include "common/Ticks.h"
#include "common/Utf8.h"
#include "editor/control/CharClasses.h"
#include "editor/control/Editor.h"
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>

namespace SyntaxArea {

namespace {

// Distance in pixels that the pointer must travel from the press, in either direction, before it
// counts as a drag.
constexpr qint64 kDeadZone = 4;
// Largest distance in pixels, in each direction, between two releases that still belong to one
// multiple click.
constexpr qint64 kNear = 4;

} // namespace

// ---------------------------------------------------------------- Qt plumbing

void Editor::mousePressEvent(QMouseEvent* event)
{
    // The modifiers are published only while the press is handled and the former value is put
    // back, which also holds when one press is handled inside another.
    const std::optional<Qt::KeyboardModifiers> old = mEventModifiers;
    mEventModifiers = event->modifiers();
    const QPoint p = event->position().toPoint();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event->button() == Qt::LeftButton) {
        // The result decides whether later moves count as drags and whether the release is handled
        // at all.
        mMousePressed = Event_MouseDown(p.x(), p.y(), shift, false);
    } else if (event->button() == Qt::RightButton) {
        // A right press ends any left press in progress, so the moves that follow are not taken
        // for a drag.
        mMousePressed = false;
        Event_MouseDown(p.x(), p.y(), shift, true);
    }
    mEventModifiers = old;
    event->accept();
}

void Editor::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double and triple clicks are recognised from releases; Qt's
    // double-click event is an ordinary second press here.
    mousePressEvent(event);
}

void Editor::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The button state is checked as well as the flag, since a release that went elsewhere would
    // leave the flag set.
    if (mMousePressed && (event->buttons() & Qt::LeftButton))
        Event_MouseDrag(p.x(), p.y());
    else
        Event_MouseMove(p.x(), p.y());
    event->accept();
}

void Editor::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && mMousePressed) {
        mMousePressed = false;
        const QPoint p = event->position().toPoint();
        Event_MouseUp(p.x(), p.y());
    }
    event->accept();
}

// ---------------------------------------------------------------- press, drag, release

bool Editor::Event_MouseDown(qint64 x, qint64 y, bool shift, bool contextual)
{
    // Zero makes the next edit pick a fresh event ID, so it does not join the edits made before
    // the click.
    CurrentEventID = 0;
    Dragging = false;
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    DragTextOnDrag = false;
    // A handler that takes the press still gets its moves and release, because true is returned.
    if (OnMouseDown && OnMouseDown(x, y))
        return true;
    // A right click leaves caret and selection alone, so the context menu can act on what is
    // selected.
    if (contextual)
        return false;

    SetIgnoreRepaint(true);
    const qint64 pos = CharPosAtXY(x, y);
    const qint64 L = LineNumberOffset();
    if (shift) {
        // The selection spans from the caret to the pointer whichever comes first: caret 10 and
        // pointer 4 give offset 4 and length 6.
        ChangeSelection(std::min(pos, CaretPos()), std::abs(pos - CaretPos()), false);
    } else if (x < L) {
        SelectedLine = Lines()->GetLineNumberForOffset(pos, 0);
        const QPixmap& marker = BlockStartImage();
        // The pixmap's width is in device pixels; dividing by its ratio gives the units that x is
        // measured in.
        const double w = marker.isNull() ? 0.0 : marker.width() / marker.devicePixelRatio();
        // Only the right edge of the gutter folds. With a gutter of 40 and a marker 10 wide, x
        // from 28 to 39 toggles the fold and a smaller x selects the line.
        if (EnableLineFolding() && double(x) >= double(L) - w - 2) {
            ToggleLineFolding(SelectedLine);
            CreateMouseOverBlockHighlight(SelectedLine);
        } else {
            SelectLine(SelectedLine, false);
            if (OnGutterClicked)
                OnGutterClicked(SelectedLine, x, y);
        }
    } else if (SelectionLength() > 0 && SelectionStart() <= pos && pos <= SelectionStart() + SelectionLength()) {
        // A press on the selection, both ends included, only arms a text drag. The selection has
        // to survive until it is clear whether the pointer moves; if not, Event_MouseUp sets the
        // caret.
        DragTextOnDrag = true;
    } else {
        SelectedLine = -1;
        ChangeSelection(pos, 0, false);
    }
    UpdateDesiredColumn(-1);
    LastMouseDownX = x;
    LastMouseDownY = y;
    SetIgnoreRepaint(false);
    Redraw(false);
    return true;
}

void Editor::Event_MouseDrag(qint64 x, qint64 y)
{
    // Both distances must be below the limit for the move to be ignored: 3 by 3 pixels is still a
    // click, 4 in one direction is a drag.
    if (std::abs(LastMouseDownX - x) < kDeadZone && std::abs(LastMouseDownY - y) < kDeadZone)
        return;
    Dragging = true;
    if (DragTextOnDrag) {
        // DragTextSelection holds a value while a text drag is running, so a second one is not
        // started on top of it.
        if (!DragTextSelection)
            HandleTextDrag(x, y);
        return;
    }
    SetIgnoreRepaint(true);
    HandleDragOnGutter(x, y);
    HandleVerticalMouseDrag(x, y);
    HandleHorizontalMouseDrag(x, y);
    SetIgnoreRepaint(false);
    Redraw(false);
}

void Editor::HandleVerticalMouseDrag(qint64 x, qint64 y)
{
    Q_UNUSED(x);
    const qint64 height = ViewHeight();
    if (y >= 0 && y <= height)
        return;
    // The sign gives the direction: negative above the view, positive below it.
    const double overshoot = y < 0 ? double(y) : double(y - height);
    const double rowHeight = TextHeight();
    // Whole rows only, rounded toward zero. With rows of 16, a pointer 40 below the view scrolls 2
    // rows, and one less than 16 away scrolls none.
    const qint64 rows = rowHeight > 0 ? qint64(overshoot / rowHeight) : 0;
    const qint64 now = Ticks::Now();
    // Mouse moves can arrive in quick succession, so scrolling waits until more than 5 ticks have
    // passed since the last step.
    if (now > LastDragTicks + 5) {
        ChangeScrollValues(ScrollPositionX(), ScrollPosition() + rows);
        LastDragTicks = now;
    }
}

// Scrolls by as many pixels as the pointer is beyond the text area: 12 past the right edge moves
// 12 to the right. The gutter counts as outside on the left.
void Editor::HandleHorizontalMouseDrag(qint64 x, qint64 y)
{
    Q_UNUSED(y);
    const qint64 L = LineNumberOffset();
    const qint64 width = ViewWidth();
    if (x < L)
        ChangeScrollValues(ScrollPositionX() + (x - L), ScrollPosition());
    else if (x > width)
        ChangeScrollValues(ScrollPositionX() + (x - width), ScrollPosition());
}

// Sorts a release into triple, double or single click. Only a single click reaches OnMouseUp and
// the end of an armed text drag; a release over the gutter is left out of the click count.
void Editor::Event_MouseUp(qint64 x, qint64 y)
{
    Dragging = false;
    if (x <= LineNumberOffset()) {
        // Over the gutter: no click, but an armed or finished text drag ends.
        DragTextOnDrag = false;
        DragSource = nullptr;
        DragTextSelection.reset();
        return;
    }
    // The triple click is tested first because it depends on the flag left by the double click.
    // CheckDoubleClick would otherwise claim the third release as another double click.
    const bool triple = CheckTripleClick(x, y);
    const bool doubled = !triple && CheckDoubleClick(x, y);
    // Time and place are stored only after both checks, which compare against the previous
    // release.
    LastClickTicks = Ticks::Now();
    LastMouseUpX = x;
    LastMouseUpY = y;
    mHadRelease = true;
    if (triple || doubled)
        return;
    if (OnMouseUp)
        OnMouseUp(x, y);
    IsDoubleClick = false;
    if (DragTextOnDrag) {
        DragTextOnDrag = false;
        // No drag began, so this was a plain click on the selection; the caret now goes where the
        // press had deferred putting it.
        if (!DragTextSelection)
            ChangeSelection(CharPosAtXY(x, y), 0, false);
        DragSource = nullptr;
        DragTextSelection.reset();
        InvalidateAllLines();
        Redraw(false);
    }
}

// ---------------------------------------------------------------- multi-clicks

qint64 Editor::GetDoubleClickTimeTicks()
{
    const int ms = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // Ticks run at 60 per second, so an interval of 500 ms becomes 30. An interval too short for
    // one tick falls back to 20.
    const qint64 ticks = qint64(double(ms) / 1000.0 * 60.0);
    return ticks < 1 ? 20 : ticks;
}

bool Editor::CheckTripleClick(qint64 x, qint64 y)
{
    if (!IsDoubleClick)
        return false;
    // The flag is used up whatever the outcome. After a triple click, a fourth quick click
    // therefore counts as a double click again.
    IsDoubleClick = false;
    const bool inTime = mHadRelease && Ticks::Now() - LastClickTicks <= GetDoubleClickTimeTicks();
    const bool near = std::abs(x - LastMouseUpX) <= kNear && std::abs(y - LastMouseUpY) <= kNear;
    if (inTime && near) {
        HandleTripleClick();
        return true;
    }
    return false;
}

bool Editor::CheckDoubleClick(qint64 x, qint64 y)
{
    // Before the first release LastClickTicks says nothing about a click, so mHadRelease must be
    // set as well.
    const bool inTime = mHadRelease && Ticks::Now() - LastClickTicks <= GetDoubleClickTimeTicks();
    if (!inTime)
        return false;
    const bool near = std::abs(x - LastMouseUpX) <= kNear && std::abs(y - LastMouseUpY) <= kNear;
    if (!near) {
        IsDoubleClick = false;
        return false;
    }
    // Arms CheckTripleClick for the next release.
    IsDoubleClick = true;
    HandleDoubleClick();
    return true;
}

// Selects the unit at the caret: a placeholder, the contents of a bracket pair, or a run of
// characters of one kind. It relies on the press that came before having set the caret.
void Editor::HandleDoubleClick()
{
    auto storage = TextStorage();
    const qint64 caret = CaretPos();
    const qint64 total = storage->Length();
    // The character looked at: right of the caret, or left of it when the
    // right one is white space or the caret stands at the end.
    qint64 at = caret;
    if (at >= total || IsWhitespaceChar(storage->CharAt(at))) {
        // With the caret between a word and a following space, this looks at the word's last
        // character, so the word is selected and not the space.
        if (caret > 0)
            at = caret - 1;
    }
    qint64 start = caret;
    qint64 length = 0;
    auto line = CaretLine();
    if (line && line->PlaceholderForOffset(caret + 1)) {
        start = caret + 1;
    } else if (at >= 0 && at < total) {
        const char32_t ch = storage->CharAt(at);
        // Widens the range from the chosen character in both directions while the test holds, so
        // the range contains at least that character.
        auto run = [&](auto member) {
            start = at;
            qint64 end = at + 1;
            while (start > 0 && member(storage->CharAt(start - 1)))
                --start;
            while (end < total && member(storage->CharAt(end)))
                ++end;
            length = end - start;
        };
        if (IsBracketChar(ch)) {
            const QString bracket{QChar(char16_t(ch))};
            QString partner;
            if (QStringLiteral("([{").contains(bracket)) {
                // Brackets select what lies between them. In "(abc)" the opening one at 0 finds
                // its partner at 4, giving start 1 and length 4 - 0 - 1 = 3.
                const qint64 m = NextBlockCharacter(bracket, at, partner);
                if (m < 0) {
                    start = at; // no partner: just the bracket
                    length = 1;
                } else {
                    start = at + 1;
                    length = m - at - 1;
                }
            } else {
                // From the closing bracket of "(abc)" the partner is at 0, so start is 1 and
                // length 4 - 1 = 3, the same range as from the opening one.
                const qint64 m = PreviousBlockCharacter(bracket, at, partner);
                if (m < 0) {
                    start = at;
                    length = 1;
                } else {
                    start = m + 1;
                    length = at - start;
                }
            }
        } else if (IsWhitespaceChar(ch)) {
            run([](char32_t c) { return IsWhitespaceChar(c); });
        } else if (IsWordChar(ch)) {
            run([](char32_t c) { return IsWordChar(c); });
        } else {
            // Other characters, such as operator signs, are taken together until a word, white
            // space or bracket character begins.
            run([](char32_t c) { return !IsWordChar(c) && !IsWhitespaceChar(c) && !IsBracketChar(c); });
        }
    }
    ChangeSelection(start, length, true);
    Redraw(false);
}

void Editor::HandleTripleClick()
{
    // The line comes from the caret, not from the pointer's position at this release.
    SelectLine(CaretLineIndex(), true);
}

// ---------------------------------------------------------------- move and exit

void Editor::Event_MouseMove(qint64 x, qint64 y)
{
    if (OnWordUnderMouse) {
        // The pointer's position is turned into an offset first; the last argument lists the
        // characters handed over as separators.
        const QString word = GetWordAt(*TextStorage(), CharPosAtXY(x, y), QStringLiteral("\t()\"=/"));
        OnWordUnderMouse(word);
    }
    if (OnMouseMove)
        OnMouseMove(x, y);
    HandleGutterMouseMove(x, y);
}

void Editor::Event_MouseExit()
{
    HandleMouseExitDefault();
}

// ---------------------------------------------------------------- text drag and drop

QString Editor::DragImageLabel() const
{
    const QString text = SelectionText();
    // Counting in code points keeps the cut at 200 from splitting a surrogate pair.
    const QList<uint> points = text.toUcs4();
    QString label = Gearloft::TextFromCodePoints(reinterpret_cast<const char32_t*>(points.constData()),
                                               std::min<qsizetype>(points.size(), 200));
    label += QLatin1Char(' ');
    if (points.size() > 200)
        label += QStringLiteral("...");
    return label;
}

QPixmap Editor::SelectedTextDragImage()
{
    const QString label = DragImageLabel();
    const QFont font = EditorFont();
    const QFontMetricsF metrics(font);
    const double natural = metrics.horizontalAdvance(label + QLatin1Char(' '));
    // The picture is as wide as the label but no wider than the editor; longer text wraps. At
    // least one pixel is kept, because a pixmap of zero size cannot be painted on.
    const int w = std::max(1, int(std::min<double>(natural, double(width()))));
    // The large height leaves the layout unbounded, so the result is the height the wrapped text
    // needs.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, w, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, label);
    const int h = std::max(1, int(bounds.height()));
    QPixmap picture(w, h);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, w, h), Qt::TextWordWrap | Qt::TextWrapAnywhere, label);
    return picture;
}

// The caller takes over the new object; HandleTextDrag passes it to QDrag, which then owns it.
QMimeData* Editor::NewDragData() const
{
    auto* data = new QMimeData;
    data->setText(ForOtherPrograms(SelectionText()));
    return data;
}

void Editor::HandleTextDrag(qint64 x, qint64 y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    // The range is remembered because the drop needs to know what to remove. While it is set,
    // Event_DragOver leaves the selection alone.
    DragTextSelection = DataRange(SelectionStart(), SelectionLength());
    const QPixmap picture = SelectedTextDragImage();
    QMimeData* data = NewDragData();
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(0, 0));
    // Lets Event_DropObject recognise text that comes from this same editor.
    DragSource = this;
    QPointer<Editor> self(this);
    // The call returns only after the drop or a cancel. Other events run meanwhile and may destroy
    // the editor, hence the guarded pointer tested next.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    if (!self)
        return;
    // The drag swallowed the release that would have ended the press.
    mMousePressed = false;
    Dragging = false;
    // The state is cleared here for a drop on this editor too, since Event_DropObject clears it
    // only for text from elsewhere.
    DragTextOnDrag = false;
    DragSource = nullptr;
    DragTextSelection.reset();
    InvalidateAllLines();
    Redraw(false);
}

bool Editor::Event_DragEnter()
{
    setFocus(Qt::OtherFocusReason);
    return false;
}

bool Editor::Event_DragOver(qint64 x, qint64 y)
{
    // The drop reads this position. For text from elsewhere the caret follows the pointer; for our
    // own text the selection stays, as it shows what is being moved.
    DragTextPos = CharPosAtXY(x, y);
    if (!DragTextSelection)
        ChangeSelection(DragTextPos, 0, false);
    CaretVisible = true;
    Redraw(false);
    return false;
}

// Handles a drop at DragTextPos, which must be set beforehand. A local file goes to its handler,
// our own text is moved, and other text is inserted; what was moved or inserted ends up selected.
void Editor::Event_DropObject(const QMimeData* data)
{
    if (!data)
        return;
    // The first local file ends the drop, with or without a handler, and further files are not
    // looked at. If no URL is a local file, the data is still tried as text.
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                if (OnFileDropped)
                    OnFileDropped(url.toLocalFile());
                return;
            }
        }
    }
    if (!data->hasText())
        return;
    // Removal and insertion run under one event ID, so they belong to the same event.
    CurrentEventID = Ticks::Now();
    SetIgnoreRepaint(true);
    const bool own = DragSource == static_cast<IEditor*>(this) && DragTextSelection.has_value();
    // A drop onto the dragged range itself, its two ends included, would change nothing and is
    // left out.
    if (own && DragTextSelection->Offset() <= DragTextPos && DragTextPos <= DragTextSelection->EndOffset()) {
        SetIgnoreRepaint(false);
        return;
    }
    auto storage = TextStorage();
    // True when offset i lies between the CR and the LF of one line break, a place where no edit
    // should begin or end.
    auto insidePair = [&](qint64 i) { return storage->CharAt(i - 1) == CR && storage->CharAt(i) == LF; };
    qint64 at = DragTextPos;
    TextString text;
    if (own) {
        // Our own text moves as it is stored, not as the drag offers it to
        // other programs: its line breaks keep their form. A range end
        // inside a CR LF takes the pair, as the removal does.
        const qint64 total = TextLength();
        // The range was noted when the drag began, so it is fitted to the text as it is now.
        qint64 start = std::clamp<qint64>(DragTextSelection->Offset(), 0, total);
        qint64 end = std::clamp<qint64>(DragTextSelection->EndOffset(), start, total);
        if (insidePair(start))
            --start;
        if (insidePair(end))
            ++end;
        text = storage->GetText(start, end - start);
        // The length is measured around the removal, so the shift below uses what was really
        // removed and not what was asked for.
        const qint64 lengthBefore = TextLength();
        PrivateRemove(start, end - start, false);
        // A drop behind the removed text moves forward by its length: with 2 to 7 removed, a drop
        // at 12 goes to 12 - 5 = 7. A drop in front keeps its place.
        if (DragTextPos > DragTextSelection->EndOffset())
            at -= lengthBefore - TextLength();
    } else {
        QString dropped = data->text();
        dropped.replace(QChar(0), QChar(1)); // as pasted
        text = ToText(dropped);
    }
    at = std::clamp<qint64>(at, 0, TextLength());
    if (insidePair(at))
        --at; // where the change path puts it
    // Taken after the removal, so that the difference later covers only the insertion.
    qint64 before = TextLength();
    if (!own) {
        Insert(at, text); // line breaks of the line it lands on (LF with LF line ends)
    } else if (!text.empty()) {
        // Only where an end meets a break does the change path's rule add
        // an LF: to a lone CR before the text, or to a CR ending it.
        // With LF line ends, the LFs that would meet a CR go before it instead.
        qint64 none = 0;
        const bool lineFeeds = TypedLineEnds() == LineEndForm::LF;
        {
            LinesLock lock(*Lines());
            if (lineFeeds)
                KeepLineBreaksApart(at, none, text);
            else
                KeepLineBreaksWhole(at, none, text);
        }
        // The line ends are written as given, because the step above has already settled how they
        // meet the text around them.
        PrivateReplace(at, none, text, {.LineEnds = LineEndForm::AsGiven});
        // Characters replaced along with the insertion are taken off the old length. With 100
        // before, 1 replaced and 6 written, the text has 105, and 105 - 99 gives the 6 inserted.
        before -= none;
    }
    const qint64 inserted = TextLength() - before;
    // The LF that a lone CR before the text got is that CR's, not the text's.
    const qint64 lead = inserted > 0 && TypedLineEnds() != LineEndForm::LF && insidePair(at) ? 1 : 0;
    // The selection covers the text that landed, without the LF that completes the CR in front of
    // it.
    ChangeSelection(at + lead, std::max<qint64>(0, inserted - lead), false);
    SetIgnoreRepaint(false);
    // For our own text the drag is still running in HandleTextDrag, which clears this state when
    // exec returns.
    if (!own) {
        DragTextOnDrag = false;
        DragSource = nullptr;
        DragTextSelection.reset();
        InvalidateAllLines();
    }
    setFocus(Qt::OtherFocusReason);
    Redraw(false);
}

void Editor::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    // The drag is accepted by the kinds of data it offers; the content itself is read only at the
    // drop.
    if (data && (data->hasText() || data->hasUrls() || data->hasFormat(QStringLiteral("application/x-objectid")))) {
        Event_DragEnter();
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void Editor::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint p = event->position().toPoint();
    Event_DragOver(p.x(), p.y());
    event->acceptProposedAction();
}

void Editor::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
    // Paints the view again so that it shows the present state once the pointer has left.
    Redraw(false);
}

void Editor::dropEvent(QDropEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The position is taken from the drop itself, since Event_DropObject uses DragTextPos and the
    // last move may have been elsewhere.
    DragTextPos = CharPosAtXY(p.x(), p.y());
    Event_DropObject(event->mimeData());
    // The move of our own text is done here; the source deletes nothing.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace SyntaxArea
