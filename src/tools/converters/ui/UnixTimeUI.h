/*
 * Declares the view that turns one input into its rows of results, with accessors to the widgets.
 */
#pragma once
// The Unix Time view: a timestamp or date in, nine readings of it out.
#include "toolkit/KitView.h"

class QLabel;
class QLineEdit;
class QPushButton;
class SegmentedButton;

class UnixTimeUI : public KitView {
    Q_OBJECT
public:
    explicit UnixTimeUI(QWidget* parent = nullptr);

    QLineEdit* InputField() const { return mInputField; }
    SegmentedButton* UnitMenu() const { return mUnitMenu; }
    // Fields come in display order, from local time to leap year.
    QList<QLineEdit*> OutputFields() const { return mOutputs; }
    // The row must be 0 to 8, counted from the top as in OutputFields.
    QPushButton* CopyButton(int row) const { return mCopyButtons[row]; }
    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QPushButton* NowButton() const { return mNowButton; }
    // Can be called at any time after construction; it works from the current text, unit and
    // clock.
    void Convert();

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;

private:
    void EmptyOutputs();
    void NowButton_Pressed();

    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    QPushButton* mNowButton;
    QLineEdit* mInputField;
    SegmentedButton* mUnitMenu;
    // Runs parallel to mCopyButtons: the same index gives a result and the button that copies it.
    QList<QLineEdit*> mOutputs;
    QList<QPushButton*> mCopyButtons;
};
