#include "tools/text/ui/TextArea.h"

#include "ui/Appearance.h"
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

} // namespace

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
    if (!sliced || (text.size() < SlicedFrom && !ManyLines(text))) {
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
    mLoadAt = 0;
    emit LoadStarted();
    AddSlice(load);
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
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(mRaw.mid(mLoadAt, end - mLoadAt));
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
    QString t = document()->toRawText();
    t.replace(QChar(0x2029), QLatin1Char('\n'));
    t.replace(QChar(0x2028), QLatin1Char('\n'));
    return t;
}
