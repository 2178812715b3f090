#include "tools/text/ui/TextArea.h"

#include "app/Appearance.h"
#include <QPalette>
#include <QTextDocument>

TextArea::TextArea(QWidget* parent, const QString& name, bool editable, bool tabTypes, bool wrap)
    : QPlainTextEdit(parent)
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

void TextArea::SetText(const QString& text)
{
    mSetting = true;
    mRaw = text;
    mRawValid = true;
    setPlainText(text);
    mSetting = false;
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
