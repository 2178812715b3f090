#pragma once
// A plain-text area that gives back exactly the text it was given.
// QPlainTextEdit turns CR and CR LF into paragraph breaks and reads U+00A0
// back as a space; tools that count characters need the raw text, so the
// area keeps what was set until the user edits it, and otherwise reads the
// document's raw text.
#include <QPlainTextEdit>

class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    // editable: the user may type; tabTypes: the Tab key types a tab instead
    // of moving the focus; wrap: lines wrap at the area's width.
    TextArea(QWidget* parent, const QString& name, bool editable, bool tabTypes, bool wrap);

    void SetText(const QString& text);
    QString Text() const;

private:
    QString mRaw;
    bool mRawValid = true;
    bool mSetting = false;
};
