/*
 * Declares the view whose fields mirror one number, with accessors to its widgets and the state
 * that links them.
 */
#pragma once
// The Number Base view: one signed 64-bit value in five fields at once.
#include "toolkit/KitView.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class NumberBaseUI : public KitView {
    Q_OBJECT
public:
    explicit NumberBaseUI(QWidget* parent = nullptr);

    QLineEdit* DecimalField() const { return mDecimalField; }
    QLineEdit* HexField() const { return mHexField; }
    QLineEdit* BinaryField() const { return mBinaryField; }
    QLineEdit* OctalField() const { return mOctalField; }
    QLineEdit* CustomField() const { return mCustomField; }
    QComboBox* CustomBaseMenu() const { return mCustomBaseMenu; }
    // The index must be 0 to 4, in the order decimal, hex, binary, octal, custom.
    QPushButton* CopyButton(int index) const { return mCopyButtons[index]; }
    QPushButton* ClearButton() const { return mClearButton; }
    int CustomBase() const;

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;

private:
    QList<QLineEdit*> AllFields() const;
    int BaseOf(QLineEdit* field) const;
    void Changed(QLineEdit* source);
    void CustomBaseMenu_SelectionChanged();

    QLineEdit* mDecimalField;
    QLineEdit* mHexField;
    QLineEdit* mBinaryField;
    QLineEdit* mOctalField;
    QLineEdit* mCustomField;
    QComboBox* mCustomBaseMenu;
    QPushButton* mCopyButtons[5];
    QPushButton* mClearButton;
    // The last number parsed; it has meaning only while mHasValue is true.
    qint64 mValue = 0;
    bool mHasValue = false;
    // True while the view itself writes to fields, so that Changed can tell its own writes from
    // the user's edits.
    bool mUpdating = false;
};
