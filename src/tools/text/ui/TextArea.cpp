#include "tools/text/ui/TextArea.h"

#include "ui/Appearance.h"
#include <QPalette>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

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
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!mSetting)
            mRawValid = false;
    });
}

void TextArea::SetText(const QString& text, bool sliced)
{
    const quint64 load = ++mLoad;
    mRaw = text;
    mRawValid = true;
    if (!sliced || text.size() < SlicedFrom) {
        mLoadAt = -1;
        setReadOnly(!mEditable);
        mSetting = true;
        setPlainText(text);
        mSetting = false;
        return;
    }
    // The user must not edit a half-built document; the raw text is whole.
    setReadOnly(true);
    {
        const QSignalBlocker quiet(this);
        mSetting = true;
        setPlainText(QString());
        mSetting = false;
    }
    mLoadAt = 0;
    AddSlice(load);
}

void TextArea::AddSlice(quint64 load)
{
    if (load != mLoad || mLoadAt < 0)
        return;
    const qsizetype n = mRaw.size();
    qsizetype end = std::min(n, mLoadAt + SliceUnits);
    // Cut after a line break (and never inside a CR LF pair or a surrogate
    // pair) so each slice adds whole blocks.
    if (end < n) {
        const qsizetype lf = mRaw.lastIndexOf(QLatin1Char('\n'), end - 1);
        if (lf >= mLoadAt)
            end = lf + 1;
        else if (mRaw.at(end - 1).isHighSurrogate() || mRaw.at(end - 1) == QLatin1Char('\r'))
            --end;
    }
    {
        const QSignalBlocker quiet(this);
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
    moveCursor(QTextCursor::Start);
    emit textChanged();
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
