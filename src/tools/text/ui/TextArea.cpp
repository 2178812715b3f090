#include "tools/text/ui/TextArea.h"

#include "ui/Appearance.h"
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// A break of the document's blocks: LF, CR not followed by LF, and what a
// plain text area turns into a block break (U+2029, U+FDD0, U+FDD1).
bool EndsLine(const QChar* d, qsizetype i, qsizetype n)
{
    const char16_t c = d[i].unicode();
    return c == u'\n' || (c == u'\r' && (i + 1 >= n || d[i + 1] != QLatin1Char('\n'))) || c == 0x2029 || c == 0xFDD0
           || c == 0xFDD1;
}

// A plain text area whose keys the area can press.
class PlainArea : public QPlainTextEdit {
public:
    void Press(QKeyEvent* event) { keyPressEvent(event); }
};

} // namespace

bool TextArea::Joined(const QTextBlock& block) const
{
    return block.isValid() && block.position() > 0
           && std::binary_search(mJoins.begin(), mJoins.end(), block.position() - 1);
}

bool TextArea::HasLongLine(const QString& text)
{
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (EndsLine(d, i, n))
            start = i + 1;
        else if (i - start >= JoinedUnits)
            return true;
    }
    return false;
}

bool TextArea::ManyLines(const QString& text)
{
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    int lines = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (EndsLine(d, i, n) && ++lines > SliceLines)
            return true;
    }
    return false;
}

qsizetype TextArea::SliceEnd(const QString& text, qsizetype from)
{
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    const qsizetype limit = std::min(n, from + SliceUnits);
    // Cut after a line break (never inside a CR LF pair or a surrogate pair)
    // so each slice adds whole blocks.
    qsizetype lastBreak = -1;
    int lines = 0;
    for (qsizetype i = from; i < limit; ++i) {
        if (EndsLine(d, i, n)) {
            lastBreak = i + 1;
            if (++lines == SliceLines)
                return lastBreak;
        }
    }
    if (limit == n)
        return n;
    if (lastBreak > from)
        return lastBreak;
    qsizetype end = limit;
    if (d[end - 1].isHighSurrogate() || d[end - 1] == QLatin1Char('\r'))
        --end;
    return end;
}

TextArea::TextArea(QWidget* parent, const QString& name, bool editable, bool tabTypes, bool wrap)
    : QPlainTextEdit(parent), mEditable(editable)
{
    setObjectName(name);
    setReadOnly(!editable);
    setTabChangesFocus(!tabTypes);
    setFrameShape(QFrame::StyledPanel);
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The palette's colours, so the area follows the appearance; a read-only
    // area hides its selection while it lacks focus.
    if (!editable)
        Appearance::HideInactiveSelection(this);
    // contentsChange, not contentsChanged: only a change of the text itself
    // (an edit) replaces the raw text; new formats on a block (a
    // highlighter's colours) raise contentsChanged alone.
    connect(document(), &QTextDocument::contentsChange, this, &TextArea::Changed);
}

TextArea::~TextArea()
{
    // The document outlives the area's own members while the base goes.
    disconnect(document(), nullptr, this, nullptr);
}

void TextArea::ResetJournal()
{
    mShadow = QString();
    mDone.clear();
    mUndone.clear();
}

void TextArea::SetText(const QString& text, bool sliced)
{
    const quint64 load = ++mLoad;
    mLoadEnding = false;
    mRaw = text;
    mRawValid = true;
    mJoinAt.clear();
    mJoins.clear();
    mShadow = QString();
    mLineStart = 0;
    const bool small = text.size() < SlicedFrom && !ManyLines(text);
    const bool longLine = (!sliced || small) && HasLongLine(text);
    // A long line costs a block for every JoinedUnits: more than a slice's
    // worth of them goes in by slices too.
    const bool whole = !sliced || (small && (!longLine || text.size() <= SliceUnits));
    if (whole && !longLine) {
        mLoadAt = -1;
        setReadOnly(!mEditable);
        document()->setUndoRedoEnabled(true);
        mSetting = true;
        setPlainText(text);
        mSetting = false;
        ResetJournal();
        return;
    }
    // The user must not edit a half-built document; the raw text is whole.
    // Building it is no step to undo: the undo stack would only grow by an
    // item for every line (and undo the last slice).
    setReadOnly(true);
    document()->setUndoRedoEnabled(false);
    {
        const QSignalBlocker quiet(this);
        mSetting = true;
        setPlainText(QString());
        mSetting = false;
    }
    if (whole) {
        // With a line to join, built at once.
        mLoadAt = 0;
        {
            const QSignalBlocker quiet(this);
            const QSignalBlocker quietDocument(document());
            mSetting = true;
            QTextCursor cursor(document());
            Append(cursor, 0, text.size());
            mSetting = false;
        }
        mLoadAt = -1;
        setReadOnly(!mEditable);
        document()->setUndoRedoEnabled(true);
        ResetJournal();
        moveCursor(QTextCursor::Start);
        emit textChanged();
        return;
    }
    mLoadAt = 0;
    emit LoadStarted();
    AddSlice(load);
}

void TextArea::Append(QTextCursor& cursor, qsizetype from, qsizetype end)
{
    const QChar* d = mRaw.constData();
    const qsizetype n = mRaw.size();
    cursor.movePosition(QTextCursor::End);
    // One change for the layout: text put into one block alone would have
    // that block laid out at once.
    cursor.beginEditBlock();
    qsizetype run = from;
    for (qsizetype i = from; i < end; ++i) {
        if (EndsLine(d, i, n)) {
            mLineStart = i + 1;
            continue;
        }
        // Never inside a surrogate pair, nor before the CR of a CR LF pair.
        if (i - mLineStart >= JoinedUnits && d[i] != QLatin1Char('\r')
            && !(d[i].isLowSurrogate() && d[i - 1].isHighSurrogate())) {
            if (i > run)
                cursor.insertText(mRaw.mid(run, i - run));
            mJoins.push_back(cursor.position());
            cursor.insertBlock();
            mJoinAt.push_back(i);
            run = i;
            mLineStart = i;
        }
    }
    if (end > run)
        cursor.insertText(mRaw.mid(run, end - run));
    cursor.endEditBlock();
}

void TextArea::AddSlice(quint64 load)
{
    if (load != mLoad || mLoadAt < 0)
        return;
    const qsizetype end = SliceEnd(mRaw, mLoadAt);
    const qsizetype n = mRaw.size();
    {
        // A slice is no edit: the layout hears of it directly, and nothing
        // that listens to the document (a highlighter would lay out every
        // new line to colour it) needs to.
        const QSignalBlocker quiet(this);
        const QSignalBlocker quietDocument(document());
        mSetting = true;
        QTextCursor cursor(document());
        Append(cursor, mLoadAt, end);
        mSetting = false;
    }
    if (end < n) {
        mLoadAt = end;
        QTimer::singleShot(0, this, [this, load] { AddSlice(load); });
        return;
    }
    mLoadAt = -1;
    setReadOnly(!mEditable);
    document()->setUndoRedoEnabled(true);
    ResetJournal();
    moveCursor(QTextCursor::Start);
    mLoadEnding = true;
    emit textChanged();
    mLoadEnding = false;
    emit Loaded();
}

void TextArea::Changed(int pos, int removed, int added)
{
    if (mSetting || mOwnEdit)
        return;
    // New colours on a text shown read-only change no character.
    if (isReadOnly() && removed == added)
        return;
    mRawValid = false;
    const int undo = document()->availableUndoSteps();
    const bool undone = mUndoRedo < 0;
    const bool redone = mUndoRedo > 0;
    if ((undone || redone) && !mShadow.isNull())
        mShadow.replace(pos, removed, Between(pos, pos + added));
    if (undone) {
        // Undone: the changes made since the state the document is back at.
        while (!mDone.empty() && mDone.back().steps > undo) {
            Change c = std::move(mDone.back());
            mDone.pop_back();
            Apply(c.pos, c.after, c.before, c.was);
            mUndone.push_back(std::move(c));
        }
    } else if (redone) {
        while (!mUndone.empty() && mUndone.back().steps <= undo) {
            Change c = std::move(mUndone.back());
            mUndone.pop_back();
            Apply(c.pos, c.before, c.after, c.now);
            mDone.push_back(std::move(c));
        }
    } else {
        // What the edit replaced: the document may report a wider range, its
        // ends unchanged (new formats on a whole block).
        if (!mShadow.isNull()) {
            const QString now = Between(pos, pos + added);
            const int most = std::min(removed, added);
            // A replaced selection is replaced whole: a break typed or pasted
            // where a join was is a line break, however alike the texts read.
            int mostHead = most;
            int mostTail = most;
            if (mReplaceFrom >= pos && mReplaceFrom < mReplaceTo && mReplaceTo <= pos + removed) {
                mostHead = std::min(most, mReplaceFrom - pos);
                mostTail = std::min(most, pos + removed - mReplaceTo);
            }
            int head = 0;
            while (head < mostHead && mShadow.at(pos + head) == now.at(head))
                ++head;
            int tail = 0;
            while (tail < std::min(most - head, mostTail)
                   && mShadow.at(pos + removed - 1 - tail) == now.at(added - 1 - tail))
                ++tail;
            pos += head;
            removed -= head + tail;
            added -= head + tail;
            mShadow.replace(pos, removed, now.mid(head, added));
        }
        // An edit: every break it put in is a line break.
        Change c{pos, removed, added, JoinsIn(pos, pos + removed), {}, undo};
        Apply(pos, removed, added, {});
        mUndone.clear();
        if (document()->isUndoRedoEnabled())
            mDone.push_back(std::move(c));
    }
}

void TextArea::KeepShadow()
{
    // The document's text beside it, to tell what an edit replaced; taken
    // when the user first acts on a text with joins, not while it loads.
    if (!mShadow.isNull() || mJoins.empty() || isReadOnly() || Loading())
        return;
    if (!mRawValid) {
        mShadow = Between(0, document()->characterCount());
        return;
    }
    // Unedited, the document is the text set, its breaks as paragraph
    // separators, with the joins' between.
    const QChar* d = mRaw.constData();
    const qsizetype n = mRaw.size();
    mShadow.resize(n + qsizetype(mJoinAt.size()) + 1);
    QChar* out = mShadow.data();
    qsizetype o = 0;
    size_t join = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (join < mJoinAt.size() && mJoinAt[join] == i) {
            out[o++] = QChar(0x2029);
            ++join;
        }
        const char16_t c = d[i].unicode();
        if (c >= 0x20 && c < 0x2028) {
            out[o++] = d[i];
            continue;
        }
        if (c == u'\r' && i + 1 < n && d[i + 1] == QLatin1Char('\n'))
            continue;
        out[o++] = EndsLine(d, i, n) ? QChar(0x2029) : d[i];
    }
    out[o++] = QChar(0x2029);
    mShadow.truncate(o);
}

QString TextArea::Between(int from, int to) const
{
    // The document's last position is the break no cursor passes.
    const int last = document()->characterCount() - 1;
    QTextCursor c(document());
    c.setPosition(std::min(from, last));
    c.setPosition(std::min(to, last), QTextCursor::KeepAnchor);
    return to > last ? c.selectedText() + QChar(0x2029) : c.selectedText();
}

void TextArea::LeaveJoinsOutOfSelection()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    auto join = [this](int at) { return std::binary_search(mJoins.begin(), mJoins.end(), at); };
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    while (start < end && join(start))
        ++start;
    while (end > start && join(end - 1))
        --end;
    if (start == cursor.selectionStart() && end == cursor.selectionEnd())
        return;
    const bool forward = cursor.anchor() <= cursor.position();
    cursor.setPosition(forward ? start : end);
    cursor.setPosition(forward ? end : start, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

template <typename Edit>
void TextArea::ReplacingSelection(Edit edit)
{
    const QTextCursor cursor = textCursor();
    const int from = mReplaceFrom;
    const int to = mReplaceTo;
    mReplaceFrom = cursor.selectionStart();
    mReplaceTo = cursor.selectionEnd();
    edit();
    mReplaceFrom = from;
    mReplaceTo = to;
}

void TextArea::insertFromMimeData(const QMimeData* source)
{
    KeepShadow();
    LeaveJoinsOutOfSelection();
    ReplacingSelection([&] { QPlainTextEdit::insertFromMimeData(source); });
}

std::vector<int> TextArea::JoinsIn(int from, int to) const
{
    std::vector<int> in;
    for (auto it = std::lower_bound(mJoins.begin(), mJoins.end(), from); it != mJoins.end() && *it < to; ++it)
        in.push_back(*it - from);
    return in;
}

void TextArea::Apply(int pos, int before, int after, const std::vector<int>& now)
{
    const auto lo = std::lower_bound(mJoins.begin(), mJoins.end(), pos);
    const auto hi = std::lower_bound(lo, mJoins.end(), pos + before);
    for (auto it = hi; it != mJoins.end(); ++it)
        *it += after - before;
    auto at = mJoins.erase(lo, hi);
    for (int j : now)
        at = std::next(mJoins.insert(at, pos + j));
}

int TextArea::TextOffset(int pos) const
{
    return pos - int(std::lower_bound(mJoins.begin(), mJoins.end(), pos) - mJoins.begin());
}

int TextArea::DocumentPosition(int offset, bool after) const
{
    // The k-th join's block starts at offset mJoins[k] - k of the text.
    int lo = 0;
    int hi = int(mJoins.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int start = mJoins[size_t(mid)] - mid;
        if (start < offset || (after && start == offset))
            lo = mid + 1;
        else
            hi = mid;
    }
    return offset + lo;
}

QString TextArea::Text() const
{
    if (mRawValid)
        return mRaw;
    if (!mJoins.empty())
        return TextBetween(0, document()->characterCount() - 1);
    QString t = document()->toRawText();
    t.replace(QChar(0x2029), QLatin1Char('\n'));
    t.replace(QChar(0x2028), QLatin1Char('\n'));
    return t;
}

QString TextArea::TextBetween(int from, int to, bool lineSeparators) const
{
    QString t;
    t.reserve(to - from);
    auto join = std::lower_bound(mJoins.begin(), mJoins.end(), from);
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        // The break before the block lies in the range.
        if (block.position() > from) {
            const int at = block.position() - 1;
            while (join != mJoins.end() && *join < at)
                ++join;
            if (join == mJoins.end() || *join != at)
                t += QLatin1Char('\n');
        }
        const int start = std::max(from, block.position());
        const int stop = std::min(to, block.position() + block.length() - 1);
        if (stop > start)
            t += QStringView(block.text()).mid(start - block.position(), stop - start);
    }
    if (!lineSeparators)
        t.replace(QChar(0x2028), QLatin1Char('\n'));
    return t;
}

std::vector<qsizetype> TextArea::Joins() const
{
    if (mRawValid)
        return mJoinAt;
    std::vector<qsizetype> joins;
    joins.reserve(mJoins.size());
    for (size_t k = 0; k < mJoins.size(); ++k)
        joins.push_back(qsizetype(mJoins[k]) - qsizetype(k));
    return joins;
}

void TextArea::inputMethodEvent(QInputMethodEvent* event)
{
    KeepShadow();
    ReplacingSelection([&] { QPlainTextEdit::inputMethodEvent(event); });
}

void TextArea::undo()
{
    KeepShadow();
    mUndoRedo = -1;
    QPlainTextEdit::undo();
    mUndoRedo = 0;
}

void TextArea::redo()
{
    KeepShadow();
    mUndoRedo = 1;
    QPlainTextEdit::redo();
    mUndoRedo = 0;
}

void TextArea::contextMenuEvent(QContextMenuEvent* event)
{
    KeepShadow();
    // Undo and Redo by the area's own, which follow the joins back.
    QMenu* menu = createStandardContextMenu(event->pos());
    for (QAction* action : menu->actions()) {
        const bool undoAction = action->objectName() == QLatin1String("edit-undo");
        if (undoAction || action->objectName() == QLatin1String("edit-redo")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, undoAction ? &TextArea::undo : &TextArea::redo);
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

void TextArea::keyPressEvent(QKeyEvent* event)
{
    KeepShadow();
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        mUndoRedo = event == QKeySequence::Undo ? -1 : 1;
        QPlainTextEdit::keyPressEvent(event);
        mUndoRedo = 0;
        return;
    }
    if (!mJoins.empty() && !isReadOnly()) {
        if (DeleteAsPlain(event)) {
            event->accept();
            return;
        }
        // What replaces or takes the selection never takes a join alone.
        if (!event->text().isEmpty() || event == QKeySequence::InsertParagraphSeparator
            || event == QKeySequence::Cut || event == QKeySequence::Copy || event == QKeySequence::Paste)
            LeaveJoinsOutOfSelection();
        if (event == QKeySequence::InsertParagraphSeparator && NewLineAsPlain()) {
            event->accept();
            return;
        }
    }
    ReplacingSelection([&] { QPlainTextEdit::keyPressEvent(event); });
}

bool TextArea::NewLineAsPlain()
{
    // A plain area puts a new line in a line with text by one step to undo,
    // in an empty line by two (its format first). An emptied row of a line
    // with text is such a line.
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    if (block.length() > 1)
        return false;
    bool text = false;
    for (QTextBlock b = block; !text && Joined(b); b = b.previous())
        text = b.previous().length() > 1;
    for (QTextBlock b = block.next(); !text && Joined(b); b = b.next())
        text = b.length() > 1;
    if (!text)
        return false;
    cursor.insertBlock(cursor.blockFormat(), cursor.charFormat());
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

bool TextArea::DeleteAsPlain(QKeyEvent* event)
{
    // The keys that delete (as a plain text area tells them).
    const bool backspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool del = event == QKeySequence::Delete;
    if (!backspace && !del && event != QKeySequence::DeleteStartOfWord && event != QKeySequence::DeleteEndOfWord
        && event != QKeySequence::DeleteEndOfLine && event != QKeySequence::DeleteCompleteLine)
        return false;
    QTextCursor cursor = textCursor();
    const int anchor = TextOffset(cursor.anchor());
    const int at = TextOffset(cursor.position());
    const int total = TextOffset(document()->characterCount() - 1);
    // The same key in a plain text area holding the stretch of the text
    // around the caret; the stretch widens while what the key deletes
    // reaches an end of it that is not the text's.
    int first = -1;
    int last = -1;
    if (backspace && anchor == at) {
        // One unit, or a surrogate pair, before the caret.
        if (at == 0)
            return true;
        const QString before = TextBetween(DocumentPosition(std::max(0, at - 2), true), DocumentPosition(at, false), true);
        const bool pair = before.size() == 2 && before.at(1).isLowSurrogate() && before.at(0).isHighSurrogate();
        first = at - (pair ? 2 : 1);
        last = at;
    }
    for (int reach = 4 * int(JoinedUnits); first < 0; reach *= 2) {
        const int from = std::max(0, std::min(anchor, at) - reach);
        const int to = std::min(total, std::max(anchor, at) + reach);
        if (!mPlain)
            mPlain = std::make_unique<PlainArea>();
        PlainArea& plain = *static_cast<PlainArea*>(mPlain.get());
        plain.setPlainText(TextBetween(DocumentPosition(from, true), DocumentPosition(to, false), true));
        QTextCursor c(plain.document());
        c.setPosition(anchor - from);
        c.setPosition(at - from, QTextCursor::KeepAnchor);
        plain.setTextCursor(c);
        int pos = -1;
        int removed = 0;
        const QMetaObject::Connection heard =
            connect(plain.document(), &QTextDocument::contentsChange, &plain, [&](int p, int r, int) {
                pos = p;
                removed = r;
            });
        QKeyEvent key(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                      event->count());
        plain.Press(&key);
        disconnect(heard);
        if (pos < 0 || removed == 0)
            return true;
        const bool wider = (pos == 0 && from > 0) || (pos + removed == to - from && to < total);
        if (!wider) {
            first = from + pos;
            last = from + pos + removed;
            break;
        }
    }
    const int start = DocumentPosition(first, true);
    const int stop = DocumentPosition(last, false);
    const bool noJoin = JoinsIn(start, stop).empty();
    if (!cursor.hasSelection() && noJoin && backspace) {
        // One character, deleted the way the plain area deletes it (so that
        // undo takes back a run of them at once, as there).
        cursor.setPosition(stop);
        cursor.deletePreviousChar();
    } else if (!cursor.hasSelection() && noJoin && del) {
        QTextCursor next(document());
        next.setPosition(start);
        next.movePosition(QTextCursor::NextCharacter);
        cursor.setPosition(start);
        if (next.position() == stop) {
            cursor.deleteChar();
        } else {
            cursor.setPosition(stop, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    } else {
        cursor.setPosition(start);
        cursor.setPosition(stop, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

QMimeData* TextArea::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    if (mJoins.empty() || !cursor.hasSelection())
        return QPlainTextEdit::createMimeDataFromSelection();
    auto* data = new QMimeData;
    data->setText(TextBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void TextArea::dropEvent(QDropEvent* event)
{
    KeepShadow();
    // A selection dragged within the area: a plain area removes it and puts
    // it in where it is dropped, as one edit whose change spans both places.
    // The area makes that edit itself, so that it knows which breaks are
    // joins in the text between.
    const QTextCursor selection = textCursor();
    const bool within = event->source() == this || event->source() == viewport();
    if (isReadOnly() || !within || event->dropAction() != Qt::MoveAction || !selection.hasSelection()
        || !event->mimeData()->hasText()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    QDragLeaveEvent leave;
    QPlainTextEdit::dragLeaveEvent(&leave);
    const int s = selection.selectionStart();
    const int e = selection.selectionEnd();
    const int to = cursorForPosition(event->position().toPoint()).position();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (to >= s && to <= e)
        return;
    const int lo = std::min(s, to);
    const int hi = std::max(e, to);
    Change c{lo, hi - lo, 0, JoinsIn(lo, hi), {}, 0};
    QTextCursor cursor(document());
    mOwnEdit = true;
    cursor.beginEditBlock();
    cursor.setPosition(s);
    cursor.setPosition(e, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    const int at = to > e ? to - (e - s) : to;
    cursor.setPosition(at);
    cursor.insertText(event->mimeData()->text());
    const int end = cursor.position();
    cursor.endEditBlock();
    mOwnEdit = false;
    mRawValid = false;
    if (!mShadow.isNull())
        mShadow = Between(0, document()->characterCount());
    Apply(s, e - s, 0, {});
    Apply(at, 0, end - at, {});
    c.after = c.before - (e - s) + (end - at);
    c.now = JoinsIn(lo, lo + c.after);
    c.steps = document()->availableUndoSteps();
    mDone.push_back(std::move(c));
    mUndone.clear();
    cursor.setPosition(at);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}
