#include "tools/text/ui/TextArea.h"

#include "ui/Appearance.h"
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {

// A line break that ends a block: LF, or CR not followed by LF.
bool EndsLine(const QChar* d, qsizetype i, qsizetype n)
{
    return d[i] == QLatin1Char('\n') || (d[i] == QLatin1Char('\r') && (i + 1 >= n || d[i + 1] != QLatin1Char('\n')));
}

// Marks a block whose break before it is a join.
constexpr int kJoinedProperty = QTextFormat::UserProperty + 0x4A;

QTextBlockFormat JoinedFormat()
{
    QTextBlockFormat format;
    format.setProperty(kJoinedProperty, true);
    return format;
}

} // namespace

bool TextArea::Joined(const QTextBlock& block)
{
    return block.blockFormat().boolProperty(kJoinedProperty);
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
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        if (!mSetting)
            mRawValid = false;
    });
}

void TextArea::SetText(const QString& text, bool sliced)
{
    const quint64 load = ++mLoad;
    mLoadEnding = false;
    mRaw = text;
    mRawValid = true;
    mJoinAt.clear();
    mHasJoins = false;
    mLineStart = 0;
    mFillingJoined = false;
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
            if (mFillingJoined) {
                // A break typed as text would hand the joined mark on to the
                // next line's block.
                const qsizetype stop = d[i] == QLatin1Char('\n') && i > run && d[i - 1] == QLatin1Char('\r') ? i - 1 : i;
                cursor.insertText(mRaw.mid(run, stop - run));
                cursor.insertBlock(QTextBlockFormat());
                mFillingJoined = false;
                run = i + 1;
            }
            mLineStart = i + 1;
            continue;
        }
        // Never inside a surrogate pair, nor before the CR of a CR LF pair.
        if (i - mLineStart >= JoinedUnits && d[i] != QLatin1Char('\r')
            && !(d[i].isLowSurrogate() && d[i - 1].isHighSurrogate())) {
            if (i > run)
                cursor.insertText(mRaw.mid(run, i - run));
            cursor.insertBlock(JoinedFormat());
            mFillingJoined = true;
            mHasJoins = true;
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
    moveCursor(QTextCursor::Start);
    mLoadEnding = true;
    emit textChanged();
    mLoadEnding = false;
    emit Loaded();
}

QString TextArea::Text() const
{
    if (mRawValid)
        return mRaw;
    if (mHasJoins)
        return TextBetween(0, document()->characterCount() - 1);
    QString t = document()->toRawText();
    t.replace(QChar(0x2029), QLatin1Char('\n'));
    t.replace(QChar(0x2028), QLatin1Char('\n'));
    return t;
}

QString TextArea::TextBetween(int from, int to) const
{
    QString t;
    t.reserve(to - from);
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        // The break before the block lies in the range.
        if (block.position() > from && !Joined(block))
            t += QLatin1Char('\n');
        const int start = std::max(from, block.position());
        const int stop = std::min(to, block.position() + block.length() - 1);
        if (stop > start)
            t += QStringView(block.text()).mid(start - block.position(), stop - start);
    }
    t.replace(QChar(0x2028), QLatin1Char('\n'));
    return t;
}

std::vector<qsizetype> TextArea::Joins() const
{
    if (!mHasJoins)
        return {};
    if (mRawValid)
        return mJoinAt;
    // Every break before a block is one unit of the text but a join.
    std::vector<qsizetype> joins;
    for (QTextBlock block = document()->firstBlock().next(); block.isValid(); block = block.next()) {
        if (Joined(block))
            joins.push_back(block.position() - qsizetype(joins.size()) - 1);
    }
    return joins;
}

void TextArea::keyPressEvent(QKeyEvent* event)
{
    if (mHasJoins && !isReadOnly()) {
        QTextCursor cursor = textCursor();
        const QTextBlock block = cursor.block();
        if (event == QKeySequence::InsertParagraphSeparator || event == QKeySequence::InsertLineSeparator) {
            // A new line, even inside a joined block: its block is no join.
            cursor.insertBlock(QTextBlockFormat());
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
        // Backspace and Delete at a join take the character beyond it.
        if (!cursor.hasSelection()) {
            if (event->key() == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier && cursor.atBlockStart()
                && Joined(block)) {
                cursor.movePosition(QTextCursor::PreviousCharacter);
                setTextCursor(cursor);
            } else if (event == QKeySequence::Delete && cursor.atBlockEnd() && Joined(block.next())) {
                cursor.movePosition(QTextCursor::NextCharacter);
                setTextCursor(cursor);
            }
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

QMimeData* TextArea::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    if (!mHasJoins || !cursor.hasSelection())
        return QPlainTextEdit::createMimeDataFromSelection();
    auto* data = new QMimeData;
    data->setText(TextBetween(cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void TextArea::insertFromMimeData(const QMimeData* source)
{
    if (!mHasJoins || isReadOnly() || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    InsertLines(cursor, source->text());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextArea::InsertLines(QTextCursor& cursor, const QString& text)
{
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const bool paragraph = d[i] == QChar(0x2029);
        if (!paragraph && !EndsLine(d, i, n))
            continue;
        const qsizetype stop = d[i] == QLatin1Char('\n') && i > run && d[i - 1] == QLatin1Char('\r') ? i - 1 : i;
        cursor.insertText(text.mid(run, stop - run));
        cursor.insertBlock(QTextBlockFormat());
        run = i + 1;
    }
    cursor.insertText(text.mid(run));
}
