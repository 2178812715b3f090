#include "tools/text/ui/TextArea.h"
#include "tools/text/ui/AreaLayout.h"

#include "app/ToolView.h"

#include "common/Memory.h"
#include "toolkit/BackgroundRunner.h"
#include "ui/Appearance.h"
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPalette>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextBoundaryFinder>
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

// What the document gives back otherwise than it was set: every break reads
// as a line feed. A line separator is a character of its line, read as it is.
bool Unlike(char16_t c)
{
    return c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// Appends d[from, to) as the document gives it back (n: the text's length,
// for a CR LF pair at the end); the offsets in `out` of the line feeds of
// CR LF pairs go to `pairs`.
void AppendAsPlain(QString& out, const QChar* d, qsizetype from, qsizetype to, qsizetype n,
                   std::vector<qsizetype>& pairs, qsizetype base = 0)
{
    qsizetype run = from;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = d[i].unicode();
        if (!Unlike(c))
            continue;
        out.append(d + run, i - run);
        if (c == u'\r' && i + 1 < n && d[i + 1] == QLatin1Char('\n'))
            pairs.push_back(base + out.size());
        else
            out.append(QLatin1Char('\n'));
        run = i + 1;
    }
    out.append(d + run, to - run);
}

// Text as the area inserts it: every break a line feed, a line separator
// kept.
QString AsInserted(const QString& text)
{
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && d[i] != QLatin1Char('\r') && d[i] != QChar(0x2029) && d[i] != QChar(0xFDD0)
           && d[i] != QChar(0xFDD1))
        ++i;
    if (i == n)
        return text;
    QString out;
    Gearloft::ReserveWithHugePages(out, n);
    qsizetype run = 0;
    for (; i < n; ++i) {
        const char16_t c = d[i].unicode();
        if (c != u'\r' && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1)
            continue;
        out.append(d + run, i - run);
        // The CR of a CR LF pair goes; its LF follows.
        if (!(c == u'\r' && i + 1 < n && d[i + 1] == QLatin1Char('\n')))
            out.append(QLatin1Char('\n'));
        run = i + 1;
    }
    out.append(d + run, n - run);
    return out;
}

qsizetype gBigUnits = TextArea::BigUnits;
int gBigBlocks = TextArea::BigBlocks;

QTextCharFormat JoinFormat()
{
    QTextCharFormat format;
    format.setObjectType(TextArea::JoinObject);
    return format;
}

// A format for new text and breaks: what the cursor gives, never a join.
QTextCharFormat PlainFormat(const QTextCursor& cursor)
{
    QTextCharFormat format = cursor.charFormat();
    format.clearProperty(QTextFormat::ObjectType);
    return format;
}

// Text on the clipboard made when a reader asks for it: a copy costs
// nothing until then, whatever its size.
class LazyText : public QMimeData {
public:
    // raw: the text set's own characters, breaks as they were.
    LazyText(ExactText text, bool raw) : mExact(std::move(text)), mRaw(raw) {}
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& type) const override { return type == QLatin1String("text/plain"); }
    const ExactText& Exact() const { return mExact; }
    bool Raw() const { return mRaw; }

protected:
    QVariant retrieveData(const QString& type, QMetaType meta) const override
    {
        if (type != QLatin1String("text/plain") && type != QLatin1String("text/plain;charset=utf-8"))
            return {};
        if (!mMade) {
            mText = mExact.Flat();
            mMade = true;
        }
        if (meta.id() == QMetaType::QByteArray)
            return mText.toUtf8();
        return mText;
    }

private:
    ExactText mExact;
    bool mRaw;
    mutable bool mMade = false;
    mutable QString mText;
};

// A plain text area whose keys the area can press.
class PlainArea : public QPlainTextEdit {
public:
    void Press(QKeyEvent* event) { keyPressEvent(event); }
};

} // namespace

bool TextArea::Joined(const QTextBlock& block) const
{
    return block.isValid() && block.position() > 0 && JoinAt(block.position() - 1);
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
    {
        // A layout that never looks at every block in one turn for the
        // widest line.
        auto* doc = new QTextDocument(this);
        doc->setDocumentLayout(new AreaLayout(doc, viewport()));
        setDocument(doc);
        doc->setDefaultFont(font());
    }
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
    // Every change of the document, whoever makes it: the joins and the text
    // beside it follow.
    connect(document(), &QTextDocument::contentsChange, this, &TextArea::Changed);
    connect(this, &QPlainTextEdit::selectionChanged, this, &TextArea::DropEmptySelection);
    // A new step of the document's own: what the area had to redo is gone.
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] { mForward.clear(); });
    mFlattener = new BackgroundRunner(this);
}

TextArea::~TextArea()
{
    // The document outlives the area's own members while the base goes.
    disconnect(document(), nullptr, this, nullptr);
}

bool TextArea::JoinAt(int pos) const
{
    return std::binary_search(mJoins.begin(), mJoins.end(), pos);
}

bool TextArea::JoinsIn(int from, int to) const
{
    const auto it = std::lower_bound(mJoins.begin(), mJoins.end(), from);
    return it != mJoins.end() && *it < to;
}

void TextArea::SetBigEditForTesting(qsizetype units, int blocks)
{
    gBigUnits = units > 0 ? units : BigUnits;
    gBigBlocks = blocks > 0 ? blocks : BigBlocks;
}

void TextArea::SetText(const TextSnapshot& text)
{
    // In its turn, after what waits: what was typed went into the text
    // this one replaces.
    if (Queued()) {
        const bool loading = Loading();
        mLater.push_back({[this, text, loading] {
                              SetTextNow(text);
                              if (loading && !Loading())
                                  emit Loaded();
                          },
                          Reach::Text});
        return;
    }
    SetTextNow(text);
}

void TextArea::SetText(const QString& text, bool sliced)
{
    if (Queued()) {
        const bool loading = Loading();
        mLater.push_back({[this, text, sliced, loading] {
                              SetTextNow(text, sliced);
                              if (loading && !Loading())
                                  emit Loaded();
                          },
                          Reach::Text});
        return;
    }
    SetTextNow(text, sliced);
}

void TextArea::Together(const std::vector<TextArea*>& areas, std::function<void()> action)
{
    struct Meeting {
        std::vector<QPointer<TextArea>> areas;
        size_t arrived = 0;
        std::function<void()> action;
    };
    auto meeting = std::make_shared<Meeting>();
    meeting->action = std::move(action);
    bool waits = false;
    for (TextArea* area : areas) {
        meeting->areas.emplace_back(area);
        waits = waits || area->Queued();
    }
    if (!waits) {
        meeting->action();
        return;
    }
    for (TextArea* area : areas) {
        // Each area holds at the meeting until every other one is there.
        auto arrive = [area, meeting] {
            ++area->mHeld;
            if (++meeting->arrived < meeting->areas.size())
                return;
            std::vector<bool> catchingUp;
            for (const QPointer<TextArea>& a : meeting->areas) {
                catchingUp.push_back(a && a->mCatchingUp);
                if (!a)
                    continue;
                --a->mHeld;
                // What the action sets is set now, before what came after.
                a->mCatchingUp = true;
            }
            const std::function<void()> act = std::move(meeting->action);
            act();
            for (size_t i = 0; i < meeting->areas.size(); ++i) {
                if (TextArea* a = meeting->areas[i]) {
                    a->mCatchingUp = catchingUp[i];
                    a->Settled();
                }
            }
        };
        if (area->Queued())
            area->mLater.push_back({std::move(arrive), Reach::Text});
        else
            arrive();
    }
}

void TextArea::SetTextNow(const TextSnapshot& text)
{
    // Another area's text as it is now: a large one is made flat on a worker.
    if (text.size() < SlicedFrom) {
        SetTextNow(text.Flat(), true);
        return;
    }
    mBack.clear();
    mForward.clear();
    mBase = ExactText{text.mDone};
    mBase.plain.Append(text.mRest);
    // Breaks still to read (that area's text was going in) are read as it
    // reads them; mDone holds none.
    LoadNew(mBase, -1, text.mRest.isEmpty());
}

void TextArea::SetTextNow(const QString& text, bool sliced)
{
    // A text set starts the undo steps afresh, as in a plain area.
    mBack.clear();
    mForward.clear();
    mBase = ExactOf(text);
    Load(text, sliced, true, -1);
}

void TextArea::Load(const QString& text, bool sliced, bool rawRead, qsizetype caret)
{
    const quint64 load = ++mLoad;
    mLoadEnding = false;
    mPending = false;
    mPendingText = {};
    mRaw = text;
    mRawValid = true;
    mRawRead = rawRead;
    mText = TextChunks(text);
    mFollowed = 0;
    mTextApart = false;
    mJoinAt.clear();
    mJoins.clear();
    mPairs.clear();
    mLineStart = 0;
    mCaretAfterLoad = caret;
    mUserCaret = false;
    {
        // setPlainText gives the whole new text the caret's format; after a
        // join that is the join's, and Return would copy it to a new break.
        QTextCursor plain = textCursor();
        const QTextCharFormat format = PlainFormat(plain);
        plain.clearSelection();
        plain.setCharFormat(format);
        const QSignalBlocker quiet(this);
        setTextCursor(plain);
    }
    const bool small = text.size() < SlicedFrom && !ManyLines(text);
    const bool longLine = (!sliced || small) && HasLongLine(text);
    // A long line costs a block for every JoinedUnits: more than a slice's
    // worth of them goes in by slices too.
    const bool wholeText = !sliced || (small && (!longLine || text.size() <= SliceUnits));
    // Emptying a document of many blocks takes as long as building it: for
    // a large text, and for the area's own edits, it is emptied by slices
    // too. A small text set goes in at once, as callers expect.
    mClearing = sliced && (!rawRead || !wholeText) && document()->blockCount() > ClearBlocks;
    const bool whole = wholeText && !mClearing;
    if (whole)
        FollowRaw(0, text.size());
    if (whole && !longLine) {
        mLoadAt = -1;
        setReadOnly(!mEditable);
        document()->setUndoRedoEnabled(true);
        mSetting = true;
        setPlainText(text);
        mSetting = false;
        if (caret >= 0)
            EndLoad(caret);
        Settled();
        return;
    }
    // The user must not edit a half-built document; the raw text is whole.
    // Building it is no step to undo: the undo stack would only grow by an
    // item for every line (and undo the last slice).
    setReadOnly(true);
    document()->setUndoRedoEnabled(false);
    if (!mClearing) {
        const QSignalBlocker quiet(this);
        mSetting = true;
        setPlainText(QString());
        mSetting = false;
    } else {
        setTextCursor(QTextCursor(document()));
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
        EndLoad(caret);
        emit textChanged();
        Settled();
        return;
    }
    mLoadAt = 0;
    emit LoadStarted();
    AddSlice(load);
}

void TextArea::FollowRaw(qsizetype from, qsizetype end)
{
    const QChar* d = mRaw.constData();
    const qsizetype n = mRaw.size();
    if (!mTextApart) {
        qsizetype i = from;
        while (i < end && !Unlike(d[i].unicode()))
            ++i;
        if (i == end)
            return;
        mTextApart = true;
        mText = TextChunks();
        mText.Append(mRaw, 0, from);
    }
    QString part;
    part.reserve(end - from);
    AppendAsPlain(part, d, from, end, n, mPairs, mText.size());
    mText.Append(part);
    mFollowed = end;
}

QString TextSnapshot::Flat() const
{
    if (mRest.isEmpty())
        return mDone.Flat();
    const QString rest = mRest.Flat();
    const QChar* d = rest.constData();
    const qsizetype n = rest.size();
    qsizetype i = 0;
    while (i < n && !Unlike(d[i].unicode()))
        ++i;
    if (i == n && mDone.isEmpty())
        return rest;
    QString out;
    Gearloft::ReserveWithHugePages(out, mDone.size() + n);
    mDone.AppendTo(out, 0, mDone.size());
    std::vector<qsizetype> unused;
    AppendAsPlain(out, d, 0, n, n, unused);
    return out;
}

TextSnapshot TextArea::Snapshot() const
{
    TextSnapshot s;
    if (mPending) {
        // A new text still being made flat (a text set: as it is).
        (mPendingRaw ? s.mDone : s.mRest) = mPendingText.plain;
    } else if (mRawValid && mRawRead) {
        s.mDone = TextChunks(mRaw);
    } else if (Loading() && mRawValid) {
        // A new text going in: what is in, and the rest read as it will be.
        if (mTextApart) {
            s.mDone = mText;
            s.mRest = TextChunks(mRaw).Sub(mFollowed, mRaw.size());
        } else {
            s.mRest = TextChunks(mRaw);
        }
    } else {
        s.mDone = mText;
    }
    return s;
}

QString TextArea::Text() const
{
    if (mRawValid && mRawRead && !mPending)
        return mRaw;
    return Snapshot().Flat();
}

void TextArea::Append(QTextCursor& cursor, qsizetype from, qsizetype end)
{
    const QChar* d = mRaw.constData();
    const qsizetype n = mRaw.size();
    const QTextCharFormat plain;
    const QTextCharFormat join = JoinFormat();
    cursor.movePosition(QTextCursor::End);
    const QTextBlock first = cursor.block();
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
                cursor.insertText(mRaw.mid(run, i - run), plain);
            mJoins.push_back(cursor.position());
            cursor.insertBlock(QTextBlockFormat(), join);
            mJoinAt.push_back(i);
            run = i;
            mLineStart = i;
        }
    }
    if (end > run)
        cursor.insertText(mRaw.mid(run, end - run), plain);
    cursor.endEditBlock();
    // A plain area makes each block's layout when it is shown or resized;
    // without them, the first edit that narrows the widest line would make
    // them all at once, looking for the next widest. A text shown only is
    // never edited.
    if (mEditable) {
        for (QTextBlock block = first; block.isValid(); block = block.next())
            block.layout();
    }
}

void TextArea::EndLoad(qsizetype caret)
{
    if (caret < 0) {
        moveCursor(QTextCursor::Start);
        return;
    }
    QTextCursor cursor(document());
    cursor.setPosition(DocumentPosition(int(std::min<qsizetype>(caret, Plain().size())), false));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextArea::AddSlice(quint64 load)
{
    if (load != mLoad || mLoadAt < 0)
        return;
    if (mClearing) {
        // The old text's last blocks go, a slice's worth a turn.
        const QSignalBlocker quiet(this);
        const QSignalBlocker quietDocument(document());
        mSetting = true;
        const int blocks = document()->blockCount();
        if (blocks > ClearSlice) {
            // Nothing of the old text is laid out meanwhile: a cursor moved
            // outside an edit block lays out its block, and the scroll bars
            // follow each change by laying out the last ones. A block laid
            // out narrower than it was, when it held the widest line, has the
            // layout look at every block of the document for the next widest
            // (a second for a million blocks).
            const QSignalBlocker quietLayout(document()->documentLayout());
            QTextCursor cursor(document());
            cursor.beginEditBlock();
            cursor.setPosition(document()->findBlockByNumber(std::max(ClearSlice, blocks - ClearSlice)).position() - 1);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            cursor.endEditBlock();
        } else {
            setPlainText(QString());
            mClearing = false;
        }
        mSetting = false;
        QTimer::singleShot(0, this, [this, load] { AddSlice(load); });
        return;
    }
    const qsizetype end = SliceEnd(mRaw, mLoadAt);
    const qsizetype n = mRaw.size();
    FollowRaw(mLoadAt, end);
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
    if (mUserCaret)
        KeepUserCaret();
    if (end < n) {
        mLoadAt = end;
        QTimer::singleShot(0, this, [this, load] { AddSlice(load); });
        return;
    }
    mLoadAt = -1;
    setReadOnly(!mEditable);
    document()->setUndoRedoEnabled(true);
    // A caret or selection the user set in the slices stays.
    if (!mUserCaret)
        EndLoad(mCaretAfterLoad);
    mUserCaret = false;
    mLoadEnding = true;
    emit textChanged();
    mLoadEnding = false;
    emit Loaded();
    CatchUp();
}

void TextArea::Changed(int pos, int removed, int added)
{
    if (mSetting)
        return;
    // New colours on a text shown read-only change no character.
    if (isReadOnly() && removed == added)
        return;
    // The document's last position is the break no cursor passes; the
    // change may be reported up to it.
    const int last = document()->characterCount() - 1;
    const int oldLast = last - added + removed;
    const int from = TextOffset(pos);
    const int to = TextOffset(std::min(pos + removed, oldLast));
    // The joins: those in what went go with it, those in what came are the
    // separators there that carry the mark.
    const auto lo = std::lower_bound(mJoins.begin(), mJoins.end(), pos);
    const auto hi = std::lower_bound(lo, mJoins.end(), pos + removed);
    for (auto it = hi; it != mJoins.end(); ++it)
        *it += added - removed;
    std::vector<int> now;
    const int end = std::min(pos + added, last);
    for (QTextBlock block = document()->findBlock(pos); block.isValid() && block.position() <= end;
         block = block.next()) {
        const int separator = block.position() - 1;
        if (separator >= pos && block.charFormat().objectType() == JoinObject)
            now.push_back(separator);
    }
    const auto at = mJoins.erase(lo, hi);
    mJoins.insert(at, now.begin(), now.end());
    if (mRawValid) {
        // Edited (a paste of what was there too): from now on the text as
        // the document gives it back, which mText is.
        mRawValid = false;
        mRaw = QString();
        mJoinAt = {};
        mPairs = {};
    }
    const QString text = TextBetween(pos, end);
    // New formats alone leave the text as it is (and unshared).
    if (removed != added || text.size() != to - from || !mText.Equals(from, text))
        mText.Replace(from, to - from, text);
}

void TextArea::LeaveJoinsOutOfSelection()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    while (start < end && JoinAt(start))
        ++start;
    while (end > start && JoinAt(end - 1))
        --end;
    if (start == cursor.selectionStart() && end == cursor.selectionEnd())
        return;
    const bool forward = cursor.anchor() <= cursor.position();
    cursor.setPosition(forward ? start : end);
    cursor.setPosition(forward ? end : start, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TextArea::InsertPlain(QTextCursor& cursor, const QString& text)
{
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    const QTextCharFormat format = PlainFormat(cursor);
    const QTextCharFormat join = JoinFormat();
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    const qsizetype most = 2 * JoinedUnits;
    // A stretch without breaks: in rows of JoinedUnits where the row it goes
    // into would be longer than twice that.
    auto put = [&](qsizetype from, qsizetype to) {
        while (from < to) {
            const qsizetype column = cursor.positionInBlock();
            const qsizetype rest = cursor.block().length() - 1 - column;
            if (column + (to - from) + rest <= most) {
                cursor.insertText(text.mid(from, to - from), format);
                return;
            }
            qsizetype take = std::min(std::max<qsizetype>(0, JoinedUnits - column), to - from);
            if (take > 0 && from + take < to && d[from + take - 1].isHighSurrogate() && d[from + take].isLowSurrogate())
                --take;
            if (take > 0)
                cursor.insertText(text.mid(from, take), format);
            from += take;
            cursor.insertBlock(cursor.blockFormat(), join);
        }
    };
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!EndsLine(d, i, n)) {
            if (d[i] != QLatin1Char('\r'))
                continue;
            // The CR of a CR LF pair: the LF ends the line.
            put(run, i);
            run = i + 1;
            continue;
        }
        put(run, i);
        cursor.insertBlock(cursor.blockFormat(), format);
        run = i + 1;
    }
    put(run, n);
}

void TextArea::JoinLongBlock(int pos)
{
    const QTextBlock block = document()->findBlock(pos);
    const QString text = block.text();
    if (text.size() <= 2 * JoinedUnits)
        return;
    const QTextCharFormat join = JoinFormat();
    const int rowStart = block.position();
    QTextCursor at(document());
    int inserted = 0;
    qsizetype start = 0;
    while (text.size() - start > JoinedUnits) {
        qsizetype cut = start + JoinedUnits;
        if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
            --cut;
        at.setPosition(rowStart + int(cut) + inserted);
        at.insertBlock(at.blockFormat(), join);
        ++inserted;
        start = cut;
    }
}

bool TextArea::Types(const QKeyEvent* event) const
{
    // What a plain area takes as typed text.
    const QString text = event->text();
    if (isReadOnly() || text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse || c == QLatin1Char('\t')
           || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

bool TextArea::TypeJoined(QKeyEvent* event)
{
    if (!Types(event))
        return false;
    const QString text = event->text();
    QTextCursor cursor = textCursor();
    // Overwriting within a row leaves it as long as it was.
    if (overwriteMode() && !cursor.hasSelection() && !cursor.atBlockEnd())
        return false;
    // The row the text goes into once the selection is gone.
    const QTextBlock head = document()->findBlock(cursor.selectionStart());
    const QTextBlock tail = document()->findBlock(cursor.selectionEnd());
    const int row = (cursor.selectionStart() - head.position())
                    + (tail.position() + tail.length() - 1 - cursor.selectionEnd());
    if (row + text.size() <= 2 * JoinedUnits)
        return false;
    cursor.beginEditBlock();
    cursor.insertText(text);
    JoinLongBlock(cursor.position());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void TextArea::insertFromMimeData(const QMimeData* source)
{
    // The plain text offered, whatever else comes with it: markdown or HTML
    // first would otherwise be read as formatted text.
    if (isReadOnly() || !source || !source->hasText())
        return;
    // A large copy of an area's own: its pieces go in as they are, made
    // flat on a worker (its breaks are already line breaks).
    const auto* ours = dynamic_cast<const LazyText*>(source);
    if (ours && !ours->Raw() && ours->Exact().size() >= gBigUnits) {
        LeaveJoinsOutOfSelection();
        const QTextCursor cursor = textCursor();
        ReplaceAsNewText(TextOffset(cursor.selectionStart()), TextOffset(cursor.selectionEnd()), ours->Exact());
        return;
    }
    QString text = source->text();
    if (text.isEmpty()) {
        // Text offered but none had: another program's text is read from
        // it with a time limit for each of its replies, which a busy owner
        // or machine can miss. Asked once more; then said, and nothing
        // changes.
        text = source->text();
        if (text.isEmpty()) {
            NotRead();
            return;
        }
    }
    LeaveJoinsOutOfSelection();
    QTextCursor cursor = textCursor();
    if (Big(cursor.selectionStart(), cursor.selectionEnd(), text)) {
        ReplaceAsNewText(TextOffset(cursor.selectionStart()), TextOffset(cursor.selectionEnd()), text);
        return;
    }
    cursor.beginEditBlock();
    InsertPlain(cursor, text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextArea::NotRead()
{
    const QString message = mDropping
                                ? QStringLiteral("No text could be read from what was dropped; nothing was put in.")
                                : QStringLiteral("No text could be read from the clipboard; nothing was pasted.");
    emit TextNotRead(message);
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<ToolView*>(w)) {
            view->ShowStatus(view->StatusLabelOf(), message, true);
            return;
        }
    }
}

void TextArea::inputMethodEvent(QInputMethodEvent* event)
{
    if (mEditable && Waiting()) {
        std::shared_ptr<QInputMethodEvent> later(static_cast<QInputMethodEvent*>(event->clone()));
        Later([this, later] { inputMethodEvent(later.get()); });
        event->accept();
        return;
    }
    if (isReadOnly() || mJoins.empty() || (event->replacementStart() == 0 && event->replacementLength() == 0)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // A plain area takes the selection away, then replaces the range given
    // in characters from where the caret landed; a join is no character.
    const QTextCursor current = textCursor();
    const int a = TextOffset(current.selectionStart());
    const int b = TextOffset(current.selectionEnd());
    const int left = TextOffset(document()->characterCount() - 1) - (b - a);
    int s = a + event->replacementStart();
    if (s < 0 || s > left)
        s = a;
    int t = s + event->replacementLength();
    if (t < 0 || t > left)
        t = s;
    if (t < s)
        std::swap(s, t);
    // The same offsets while the selection is still there.
    auto before = [&](int x) { return x <= a ? x : x + (b - a); };
    const int start = DocumentPosition(before(s), true);
    const int stop = t == s ? start : DocumentPosition(before(t), false);
    QTextCursor range(document());
    range.setPosition(start);
    range.setPosition(std::max(start, stop), QTextCursor::KeepAnchor);
    range.beginEditBlock();
    QTextCursor selection = current;
    selection.removeSelectedText();
    InsertPlain(range, event->commitString());
    range.endEditBlock();
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&rest);
    event->accept();
}

void TextArea::DropEmptySelection()
{
    QTextCursor cursor = textCursor();
    if (mJoins.empty() || !cursor.hasSelection())
        return;
    // Joins are one position each: a stretch of them only is as long as
    // the joins in it.
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    const auto first = std::lower_bound(mJoins.begin(), mJoins.end(), from);
    if (std::lower_bound(first, mJoins.end(), to) - first != to - from)
        return;
    cursor.clearSelection();
    setTextCursor(cursor);
}

void TextArea::RemoveSelection(bool cut)
{
    QTextCursor cursor = textCursor();
    if (isReadOnly() || !cursor.hasSelection())
        return;
    if (cut)
        copy();
    const int from = cursor.selectionStart();
    if (Big(from, cursor.selectionEnd(), {})) {
        ReplaceAsNewText(TextOffset(from), TextOffset(cursor.selectionEnd()), QString());
        return;
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    JoinLongBlock(from);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

namespace {

// The Edit menu's commands an area carries out; those of an area the user
// may not edit.
bool EditCommand(const QString& itemName, bool editable)
{
    if (itemName == QLatin1String("EditCopy") || itemName == QLatin1String("EditSelectAll"))
        return true;
    return editable
           && (itemName == QLatin1String("EditUndo") || itemName == QLatin1String("EditCut")
               || itemName == QLatin1String("EditPaste") || itemName == QLatin1String("EditClear"));
}

TextArea::Reach CommandReach(const QString& itemName)
{
    if (itemName == QLatin1String("EditCopy"))
        return TextArea::Reach::Nothing;
    if (itemName == QLatin1String("EditSelectAll"))
        return TextArea::Reach::Selection;
    return TextArea::Reach::Text;
}

TextArea::Reach KeyReach(const QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy))
        return TextArea::Reach::Nothing;
    if (event->matches(QKeySequence::SelectAll))
        return TextArea::Reach::Selection;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return TextArea::Reach::Selection;
    default:
        return TextArea::Reach::Text;
    }
}

} // namespace

bool TextArea::Perform(const QString& itemName)
{
    if (MenuAction(itemName))
        return true;
    if (itemName == QLatin1String("EditCopy"))
        copy();
    else if (itemName == QLatin1String("EditSelectAll"))
        selectAll();
    else if (itemName == QLatin1String("EditPaste"))
        paste();
    else
        return EditCommand(itemName, mEditable);
    return true;
}

bool TextArea::MenuAction(const QString& itemName)
{
    if (EditCommand(itemName, mEditable) && Later([this, itemName] { Perform(itemName); }, CommandReach(itemName)))
        return true;
    if (itemName == QLatin1String("EditUndo")) {
        if (!UndoAvailable())
            return false;
        Undo();
        return true;
    }
    const bool cut = itemName == QLatin1String("EditCut");
    if ((!cut && itemName != QLatin1String("EditClear")) || isReadOnly() || !textCursor().hasSelection())
        return false;
    RemoveSelection(cut);
    return true;
}

bool TextArea::MenuItemEnabled(const QString& itemName)
{
    // Carried out once the text going in is in.
    if (Waiting())
        return EditCommand(itemName, mEditable);
    return itemName == QLatin1String("EditUndo") && UndoAvailable();
}

bool TextArea::UndoAvailable() const
{
    return !isReadOnly() && (document()->isUndoAvailable() || !mBack.empty());
}

bool TextArea::RedoAvailable() const
{
    return !isReadOnly() && (document()->isRedoAvailable() || !mForward.empty());
}

void TextArea::Undo()
{
    if (isReadOnly())
        return;
    if (document()->isUndoAvailable()) {
        QPlainTextEdit::undo();
        return;
    }
    if (mBack.empty())
        return;
    // The document's steps still to redo would go with its text: they are
    // one step to redo after this one.
    if (document()->isRedoAvailable()) {
        ExactText at = ExactPart(0, mText.size());
        const qsizetype atCaret = TextOffset(textCursor().position());
        int steps = 0;
        for (; document()->isRedoAvailable(); ++steps)
            document()->redo();
        ExactText top = ExactPart(0, mText.size());
        const qsizetype topCaret = TextOffset(textCursor().position());
        for (; steps > 0; --steps)
            document()->undo();
        mForward.push_back({std::move(at), std::move(top), atCaret, topCaret});
    }
    Step step = std::move(mBack.back());
    mBack.pop_back();
    mBase = step.before;
    LoadNew(step.before, step.beforeAt);
    mForward.push_back(std::move(step));
}

void TextArea::Redo()
{
    if (isReadOnly())
        return;
    if (document()->isRedoAvailable()) {
        QPlainTextEdit::redo();
        return;
    }
    if (mForward.empty())
        return;
    Step step = std::move(mForward.back());
    mForward.pop_back();
    mBase = step.after;
    LoadNew(step.after, step.afterAt);
    mBack.push_back(std::move(step));
}

bool TextArea::Big(int from, int to, QStringView put) const
{
    if (TextOffset(to) - TextOffset(from) >= gBigUnits || put.size() >= gBigUnits)
        return true;
    if (to > from
        && document()->findBlock(to).blockNumber() - document()->findBlock(from).blockNumber() >= gBigBlocks)
        return true;
    // The blocks the text puts in: its lines, and rows of long ones.
    const QChar* d = put.data();
    const qsizetype n = put.size();
    qsizetype blocks = n / JoinedUnits;
    for (qsizetype i = 0; i < n && blocks < gBigBlocks; ++i)
        blocks += EndsLine(d, i, n) ? 1 : 0;
    return blocks >= gBigBlocks;
}

QString TextArea::Exact(qsizetype from, qsizetype to) const
{
    if (from == 0 && to == mText.size())
        return mText.Flat();
    return mText.Mid(from, to);
}

ExactText TextArea::ExactPart(qsizetype from, qsizetype to) const
{
    ExactText part;
    part.plain = mText.Sub(from, to);
    return part;
}

ExactText TextArea::ExactOf(const QString& text)
{
    ExactText exact;
    exact.plain = TextChunks(text);
    return exact;
}

void TextArea::ReplaceAsNewText(qsizetype from, qsizetype to, const QString& put)
{
    // A large text from elsewhere goes in with its breaks as they are: the
    // load reads them as line breaks, and the worker that makes the new
    // text flat finds where the caret lands.
    if (put.size() < SlicedFrom) {
        ReplaceAsNewText(from, to, ExactOf(AsInserted(put)));
        return;
    }
    // A CR at its end is a line break of its own, not the start of a pair
    // with a line feed after it.
    ExactText exact = ExactOf(put);
    if (put.endsWith(QLatin1Char('\r'))) {
        exact.plain = exact.plain.Sub(0, put.size() - 1);
        exact.plain.Append(QStringLiteral("\n"));
    }
    ReplaceAsNewText(from, to, exact);
}

void TextArea::ReplaceAsNewText(qsizetype from, qsizetype to, const ExactText& put)
{
    // Pieces of the text and of what is put in: nothing is copied here.
    ExactText after = ExactPart(0, from);
    after.Append(put);
    after.Append(ExactPart(to, mText.size()));
    EditAsNewText(after, from + put.size());
}

void TextArea::EditAsNewText(const ExactText& after, qsizetype caret)
{
    // The text before, kept as its pieces: made flat only if it is undone.
    ExactText before = ExactPart(0, mText.size());
    const qsizetype beforeAt = TextOffset(textCursor().position());
    // The document's own steps since its text was made go as one.
    if (document()->isUndoAvailable())
        mBack.push_back({mBase, before, beforeAt, beforeAt});
    mBase = after;
    mBack.push_back({std::move(before), after, beforeAt, caret});
    mForward.clear();
    LoadNew(after, caret);
}

namespace {

struct Loadable {
    QString text;
    qsizetype caret = -1;
};

// The text made flat, and the caret moved back by the CR of each CR LF
// pair before it: the load reads the pair as one line break.
Loadable MakeLoadable(const ExactText& text, qsizetype caret)
{
    Loadable out{text.Flat(), caret};
    const QChar* d = out.text.constData();
    const qsizetype n = out.text.size();
    const qsizetype upTo = std::min(caret, n - 1);
    for (qsizetype i = 0; i < upTo; ++i) {
        if (d[i] == QLatin1Char('\r') && d[i + 1] == QLatin1Char('\n'))
            --out.caret;
    }
    return out;
}

} // namespace

void TextArea::LoadNew(const ExactText& text, qsizetype caret, bool rawRead)
{
    if (text.size() < SlicedFrom) {
        Loadable l = rawRead ? Loadable{text.Flat(), caret} : MakeLoadable(text, caret);
        Load(l.text, true, rawRead, l.caret);
        return;
    }
    // Making tens of MB flat takes the time of touching as many fresh
    // pages: a worker does it, and the load starts with its string.
    const quint64 load = ++mLoad;
    mLoadEnding = false;
    mPending = true;
    mPendingRaw = rawRead;
    mPendingText = text;
    setReadOnly(true);
    // The old text stays shown until the new one goes in: none of it is
    // selected meanwhile, to be copied or dragged.
    QTextCursor shown = textCursor();
    if (shown.hasSelection()) {
        shown.clearSelection();
        setTextCursor(shown);
    }
    emit LoadStarted();
    mFlattener->Start(
        [text, caret, rawRead](const BackgroundRunner::CancelFlag&) {
            return rawRead ? Loadable{text.Flat(), caret} : MakeLoadable(text, caret);
        },
        [this, load, rawRead](const Loadable& l) {
            if (load == mLoad && mPending)
                Load(l.text, true, rawRead, l.caret);
        });
}

bool TextArea::BigKey(QKeyEvent* event)
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return false;
    QString put;
    const bool backspace = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    if (backspace || event == QKeySequence::Delete || event == QKeySequence::DeleteStartOfWord
        || event == QKeySequence::DeleteEndOfWord)
        put = QString();
    else if (event == QKeySequence::InsertParagraphSeparator || event == QKeySequence::InsertLineSeparator)
        put = QStringLiteral("\n");
    else if (Types(event))
        put = event->text();
    else
        return false;
    if (!Big(cursor.selectionStart(), cursor.selectionEnd(), put))
        return false;
    ReplaceAsNewText(TextOffset(cursor.selectionStart()), TextOffset(cursor.selectionEnd()), put);
    return true;
}

bool TextArea::OverwriteAtJoin(QKeyEvent* event)
{
    if (!overwriteMode() || mJoins.empty() || !Types(event))
        return false;
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection())
        return false;
    // What a plain area overwrites: the character after the caret, a
    // cluster of code points read as one, unless a line ends there. A join
    // may stand inside it or before it.
    const qsizetype at = TextOffset(cursor.position());
    const qsizetype n = Plain().size();
    qsizetype end = at;
    if (at < n && Plain().at(at) != QLatin1Char('\n')) {
        QString ahead = Exact(at, std::min(n, at + 64));
        const qsizetype lineEnd = ahead.indexOf(QLatin1Char('\n'));
        if (lineEnd >= 0)
            ahead.truncate(lineEnd);
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, ahead);
        const qsizetype next = clusters.toNextBoundary();
        end = at + (next > 0 ? next : 1);
    }
    QTextCursor edit(document());
    edit.setPosition(DocumentPosition(int(at), true));
    // Two steps to undo, as in a plain area.
    if (end > at) {
        edit.setPosition(DocumentPosition(int(end), false), QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
    edit.insertText(event->text(), PlainFormat(edit));
    setTextCursor(edit);
    ensureCursorVisible();
    return true;
}

void TextArea::contextMenuEvent(QContextMenuEvent* event)
{
    // Cut and Delete by the area's own, which join a long row again; undo
    // and redo take the area's steps too.
    // A command chosen while a text goes in waits for it. The menu is the
    // one the area offers once the text is in (read-only meanwhile, it
    // would offer Copy and Select All only).
    const bool waits = Waiting();
    const Reach reach = mHeld > 0 ? Reach::Text : Reaches();
    QMenu* menu = nullptr;
    if (waits && mEditable && isReadOnly()) {
        setReadOnly(false);
        menu = createStandardContextMenu(event->pos());
        setReadOnly(true);
    } else {
        menu = createStandardContextMenu(event->pos());
    }
    if (waits) {
        // Enabled as each will be then, where that is known now: the steps
        // to undo and redo are the area's, and the load's end leaves no
        // selection but one the user made in the slices. Where what waits
        // may change it, the command is offered, and does then what it does
        // on the text and selection left.
        const bool selection = mUserCaret && textCursor().hasSelection();
        const bool undo = document()->isUndoAvailable() || !mBack.empty();
        const bool redo = document()->isRedoAvailable() || !mForward.empty();
        const bool text = Snapshot().size() > 0;
        for (QAction* action : menu->actions()) {
            const QString name = action->objectName();
            if (name == QLatin1String("edit-undo"))
                action->setEnabled(undo || reach == Reach::Text);
            else if (name == QLatin1String("edit-redo"))
                action->setEnabled(redo || reach == Reach::Text);
            else if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-copy")
                     || name == QLatin1String("edit-delete"))
                action->setEnabled(selection || reach != Reach::Nothing);
            else if (name == QLatin1String("select-all"))
                action->setEnabled(text || reach == Reach::Text);
        }
    }
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        const bool cut = name == QLatin1String("edit-cut");
        if (cut || name == QLatin1String("edit-delete")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this, cut] {
                auto remove = [this, cut] { RemoveSelection(cut); };
                if (!Later(remove))
                    remove();
            });
        } else if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo")) {
            const bool undo = name == QLatin1String("edit-undo");
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this, undo] {
                auto step = [this, undo] { undo ? Undo() : Redo(); };
                if (!Later(step))
                    step();
            });
            if (!waits)
                action->setEnabled(undo ? UndoAvailable() : RedoAvailable());
        } else if (name == QLatin1String("edit-copy") || name == QLatin1String("edit-paste")
                   || name == QLatin1String("select-all")) {
            const QString item = name == QLatin1String("edit-copy")    ? QStringLiteral("EditCopy")
                                 : name == QLatin1String("edit-paste") ? QStringLiteral("EditPaste")
                                                                       : QStringLiteral("EditSelectAll");
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, [this, item] {
                if (!Later([this, item] { Perform(item); }, CommandReach(item)))
                    Perform(item);
            });
        }
    }
    menu->exec(event->globalPos());
    delete menu;
}

bool TextArea::Acts(const QKeyEvent* event) const
{
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll))
        return true;
    if (!mEditable)
        return false;
    for (const QKeySequence::StandardKey key :
         {QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Delete,
          QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine,
          QKeySequence::DeleteCompleteLine, QKeySequence::InsertParagraphSeparator,
          QKeySequence::InsertLineSeparator}) {
        if (event->matches(key))
            return true;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Tab:
        return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    default:
        break;
    }
    // Typed text, as a plain area takes it.
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    if (c.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse
           || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

bool TextArea::Later(std::function<void()> action, Reach reach)
{
    if (!Waiting())
        return false;
    mLater.push_back({std::move(action), reach});
    return true;
}

TextArea::Reach TextArea::Reaches() const
{
    Reach most = Reach::Nothing;
    for (const Kept& kept : mLater)
        most = std::max(most, kept.reach);
    return most;
}

void TextArea::CatchUp()
{
    if (mCatchingUp)
        return;
    mCatchingUp = true;
    while (!mLater.empty() && !Loading() && mHeld == 0) {
        const std::function<void()> action = std::move(mLater.front().action);
        mLater.pop_front();
        action();
    }
    mCatchingUp = false;
}

void TextArea::Settled()
{
    if (!mLater.empty() && !mCatchingUp)
        QTimer::singleShot(0, this, [this] { CatchUp(); });
}

bool TextArea::event(QEvent* event)
{
    // While a text goes in the area is read-only, and the window's
    // shortcuts would take the keys it waits to carry out.
    if (event->type() == QEvent::ShortcutOverride && Waiting() && Acts(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

bool TextArea::focusNextPrevChild(bool next)
{
    // Tab types a tab in an area that takes it, read-only for a load or not.
    if (mEditable && !tabChangesFocus() && Waiting())
        return false;
    return QPlainTextEdit::focusNextPrevChild(next);
}

bool TextArea::PointerLater(QMouseEvent* event)
{
    const QEvent::Type type = event->type();
    // A drag kept goes on being kept (or replayed) until its release: the
    // standard handling never saw its press.
    if (!mPointerDown) {
        if (!Waiting())
            return false;
        const bool slices = mLoadAt >= 0 && !mClearing && !mPending && mLater.empty() && mHeld == 0;
        if (slices)
            return false;
    }
    event->accept();
    // Only the left button selects; a move with it up selects nothing.
    const bool left = type == QEvent::MouseMove ? bool(event->buttons() & Qt::LeftButton)
                                                : event->button() == Qt::LeftButton;
    if (!left || (type == QEvent::MouseButtonRelease && !mPointerDown))
        return true;
    // The offset shown under the pointer now: slices only append, and a text
    // being replaced is read at the same offsets.
    const qsizetype offset = TextOffset(cursorForPosition(event->position().toPoint()).position());
    mPointerDown = type != QEvent::MouseButtonRelease;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!Later([this, type, modifiers, offset] { Point(type, modifiers, offset); }, Reach::Selection))
        Point(type, modifiers, offset);
    return true;
}

void TextArea::Point(QEvent::Type type, Qt::KeyboardModifiers modifiers, qsizetype offset)
{
    if (type == QEvent::MouseButtonRelease)
        return;
    const int pos = DocumentPosition(int(std::min<qsizetype>(offset, Plain().size())), false);
    QTextCursor cursor = textCursor();
    if (type == QEvent::MouseMove || (type == QEvent::MouseButtonPress && (modifiers & Qt::ShiftModifier))) {
        cursor.setPosition(pos, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(pos);
        if (type == QEvent::MouseButtonDblClick)
            cursor.select(QTextCursor::WordUnderCursor);
    }
    setTextCursor(cursor);
}

void TextArea::KeepUserCaret()
{
    // A caret at the end of the part in moves on with each slice.
    QTextCursor cursor = textCursor();
    if (cursor.anchor() == mUserAnchor && cursor.position() == mUserPosition)
        return;
    cursor.setPosition(mUserAnchor);
    cursor.setPosition(mUserPosition, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TextArea::mousePressEvent(QMouseEvent* event)
{
    // While a text goes in, a press waits with what waits; in the slices,
    // with nothing waiting, it acts on the part already in.
    if (PointerLater(event))
        return;
    QPlainTextEdit::mousePressEvent(event);
    NoteUserCaret(event);
}

void TextArea::mouseMoveEvent(QMouseEvent* event)
{
    if (PointerLater(event))
        return;
    QPlainTextEdit::mouseMoveEvent(event);
    NoteUserCaret(event);
}

void TextArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (PointerLater(event))
        return;
    QPlainTextEdit::mouseReleaseEvent(event);
    NoteUserCaret(event);
}

void TextArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (PointerLater(event))
        return;
    QPlainTextEdit::mouseDoubleClickEvent(event);
    NoteUserCaret(event);
}

void TextArea::NoteUserCaret(const QMouseEvent* event)
{
    if (!Loading() || !((event->buttons() | event->button()) & Qt::LeftButton))
        return;
    mUserCaret = true;
    mUserAnchor = textCursor().anchor();
    mUserPosition = textCursor().position();
}

void TextArea::keyPressEvent(QKeyEvent* event)
{
    if (Waiting() && Acts(event)) {
        // Carried out once the text is in.
        std::shared_ptr<QKeyEvent> key(static_cast<QKeyEvent*>(event->clone()));
        Later([this, key] { keyPressEvent(key.get()); }, KeyReach(event));
        event->accept();
        return;
    }
    if (event == QKeySequence::InsertLineSeparator) {
        // Shift+Return breaks the line as Return does: the area holds no
        // line separator but those that came in as characters.
        QKeyEvent line(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                       event->isAutoRepeat(), event->count());
        keyPressEvent(&line);
        event->setAccepted(line.isAccepted());
        return;
    }
    if (!isReadOnly()) {
        if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
            setOverwriteMode(!overwriteMode());
            event->accept();
            return;
        }
        if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
            event == QKeySequence::Undo ? Undo() : Redo();
            event->accept();
            return;
        }
        if (BigKey(event) || OverwriteAtJoin(event)) {
            event->accept();
            return;
        }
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
        if (event == QKeySequence::InsertParagraphSeparator && (NewLineOverSelection() || NewLineAsPlain())) {
            event->accept();
            return;
        }
    }
    if (event == QKeySequence::Cut && !isReadOnly()) {
        RemoveSelection(true);
        event->accept();
        return;
    }
    if (TypeJoined(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool TextArea::NewLineOverSelection()
{
    // Qt's own Return over a selection into an empty last line loses the
    // marks of the joins it takes when undone; a line break put in as a
    // paste puts it keeps them.
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return false;
    cursor.beginEditBlock();
    InsertPlain(cursor, QStringLiteral("\n"));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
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
    cursor.insertBlock(cursor.blockFormat(), PlainFormat(cursor));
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
        const QString before = TextBetween(DocumentPosition(std::max(0, at - 2), true), DocumentPosition(at, false));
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
        plain.setPlainText(TextBetween(DocumentPosition(from, true), DocumentPosition(to, false)));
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
    const bool noJoin = !JoinsIn(start, stop);
    // Two rows becoming one longer than twice JoinedUnits are joined again,
    // in the same step to undo.
    const QTextBlock head = document()->findBlock(start);
    const QTextBlock tail = document()->findBlock(stop);
    const int merged = (start - head.position()) + (tail.position() + tail.length() - 1 - stop);
    if (head != tail && merged > 2 * JoinedUnits) {
        cursor.beginEditBlock();
        cursor.setPosition(start);
        cursor.setPosition(stop, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        JoinLongBlock(start);
        cursor.endEditBlock();
        cursor.setPosition(DocumentPosition(first, true));
    } else if (!cursor.hasSelection() && noJoin && backspace) {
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

QString TextArea::TextBetween(int from, int to) const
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
    return t;
}

std::vector<qsizetype> TextArea::Joins() const
{
    if (mRawValid && mRawRead)
        return mJoinAt;
    std::vector<qsizetype> joins;
    joins.reserve(mJoins.size());
    for (size_t k = 0; k < mJoins.size(); ++k)
        joins.push_back(qsizetype(mJoins[k]) - qsizetype(k));
    return joins;
}

QMimeData* TextArea::createMimeDataFromSelection() const
{
    // The characters themselves, from the text kept beside the document
    // (Qt's own copy turns a no-break space into a space, and walks every
    // block).
    // The string is made when a reader asks for it, from pieces shared with
    // the text as it is now.
    const QTextCursor cursor = textCursor();
    // While an old text is emptied, the document is no longer the text.
    if (mClearing || mPending)
        return new QMimeData;
    const qsizetype from = TextOffset(cursor.selectionStart());
    const qsizetype to = TextOffset(cursor.selectionEnd());
    ExactText part;
    const bool raw = mRawValid && mRawRead;
    if (raw) {
        // Unedited, the text is the one set: its CR LF pairs and other
        // breaks as they were.
        auto raw = [this](qsizetype at) {
            return at + (std::lower_bound(mPairs.begin(), mPairs.end(), at) - mPairs.begin());
        };
        part.plain.Append(mRaw, raw(from), raw(to) - raw(from));
    } else {
        part = ExactPart(from, to);
    }
    if (part.plain.size() < SliceUnits) {
        auto* data = new QMimeData;
        data->setText(part.Flat());
        return data;
    }
    return new LazyText(std::move(part), raw);
}

bool TextArea::DropLater(QDropEvent* event)
{
    if (!Waiting())
        return false;
    // Read-only for the load, the area still takes text from elsewhere; a
    // selection of its own is not dragged within it meanwhile.
    const bool within = event->source() == this || event->source() == viewport();
    if (!mEditable || within || !event->mimeData()->hasText()) {
        event->ignore();
        return true;
    }
    event->acceptProposedAction();
    return true;
}

void TextArea::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DropLater(event))
        QPlainTextEdit::dragEnterEvent(event);
}

void TextArea::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DropLater(event))
        QPlainTextEdit::dragMoveEvent(event);
}

void TextArea::dropEvent(QDropEvent* event)
{
    if (DropLater(event)) {
        if (!event->isAccepted())
            return;
        // In its turn, where it was dropped, as a drop goes in then.
        auto data = std::make_shared<QMimeData>();
        data->setText(event->mimeData()->text());
        const qsizetype offset = TextOffset(cursorForPosition(event->position().toPoint()).position());
        Later([this, data, offset] {
            QTextCursor at(document());
            at.setPosition(DocumentPosition(int(std::min<qsizetype>(offset, Plain().size())), false));
            setTextCursor(at);
            insertFromMimeData(data.get());
        });
        return;
    }
    // A selection dragged within the area: a plain area removes it and puts
    // it in where it is dropped, as one edit. The area makes that edit
    // itself, so that the text goes in with breaks that are line breaks.
    const QTextCursor selection = textCursor();
    const bool within = event->source() == this || event->source() == viewport();
    if (!isReadOnly() && !within && event->mimeData()->hasText()
        && (event->dropAction() == Qt::CopyAction || event->dropAction() == Qt::MoveAction)) {
        // A large text from elsewhere: made anew here, outside the edit
        // block a drop is otherwise inserted in.
        const QString dropped = event->mimeData()->text();
        const int to = cursorForPosition(event->position().toPoint()).position();
        if (!dropped.isEmpty() && Big(to, to, dropped)) {
            QDragLeaveEvent leave;
            QPlainTextEdit::dragLeaveEvent(&leave);
            event->acceptProposedAction();
            const qsizetype at = TextOffset(to);
            ReplaceAsNewText(at, at, dropped);
            return;
        }
    }
    if (isReadOnly() || !within || event->dropAction() != Qt::MoveAction || !selection.hasSelection()
        || !event->mimeData()->hasText()) {
        mDropping = true;
        QPlainTextEdit::dropEvent(event);
        mDropping = false;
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
    // The area's own selection dragged: its characters are the pieces of
    // the selection, made flat only where they are small.
    const bool ours = dynamic_cast<const LazyText*>(event->mimeData()) != nullptr;
    const QString dropped = ours ? QString() : event->mimeData()->text();
    if (ours ? Big(s, e, {}) : Big(s, e, dropped)) {
        const qsizetype from = TextOffset(s);
        const qsizetype till = TextOffset(e);
        const qsizetype at = TextOffset(to);
        const ExactText put = ours ? ExactPart(from, till) : ExactOf(AsInserted(dropped));
        const qsizetype n = mText.size();
        ExactText after;
        if (at < from) {
            after = ExactPart(0, at);
            after.Append(put);
            after.Append(ExactPart(at, from));
            after.Append(ExactPart(till, n));
            EditAsNewText(after, at + put.size());
        } else {
            after = ExactPart(0, from);
            after.Append(ExactPart(till, at));
            after.Append(put);
            after.Append(ExactPart(at, n));
            EditAsNewText(after, at - (till - from) + put.size());
        }
        return;
    }
    const QString small = ours ? event->mimeData()->text() : dropped;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(s);
    cursor.setPosition(e, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    const int at = to > e ? to - (e - s) : to;
    cursor.setPosition(at);
    InsertPlain(cursor, small);
    const int end = cursor.position();
    cursor.endEditBlock();
    cursor.setPosition(at);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}
