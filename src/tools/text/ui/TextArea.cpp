#include "tools/text/ui/TextArea.h"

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
    // One colour pair in both appearances: black on white.
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, QColor(255, 255, 255));
        pal.setColor(group, QPalette::Text, QColor(0, 0, 0));
    }
    if (!editable) {
        pal.setColor(QPalette::Inactive, QPalette::Highlight, QColor(255, 255, 255));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(0, 0, 0));
    }
    setPalette(pal);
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
