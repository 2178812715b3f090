/*
 * Declares the subnet calculator's view, with read access to its widgets and to the texts it last
 * applied. Recalculate is public, so a caller can refresh the results directly; the protected
 * overrides are the points where KitView hands over or asks for input.
 */
#pragma once
#include "toolkit/KitView.h"

class QLabel;
class QLineEdit;
class QTreeWidget;

class SubnetCalculatorUI : public KitView {
    Q_OBJECT
public:
    explicit SubnetCalculatorUI(QWidget* parent = nullptr);

    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QLineEdit* InputField() const { return mInputField; }
    QLineEdit* SplitField() const { return mSplitField; }
    QLineEdit* CheckField() const { return mCheckField; }
    QLabel* ContainsLabel() const { return mContainsLabel; }
    QTreeWidget* DetailsList() const { return mDetailsList; }
    QLabel* SubnetsLabel() const { return mSubnetsLabel; }
    QTreeWidget* SubnetsList() const { return mSubnetsList; }
    QPushButton* CopyButton() const { return mCopyButton; }
    // The text that the Copy button puts on the clipboard; empty until a calculation has stored
    // one.
    QString CopyText() const { return mCopyText; }
    // The widths text last applied to each list ("150,250,*").
    QString DetailsWidths() const { return mDetailsWidths; }
    QString SubnetsWidths() const { return mSubnetsWidths; }

    void Recalculate();

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Also records the widths text for the list, so that a later resize can apply it again.
    void SetWidths(QTreeWidget* list, const QString& widths);
    void CopyButton_Pressed();

    // The constructor assigns these pointers; they have no default value.
    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    QLabel* mAddressLabel;
    QLineEdit* mInputField;
    QLabel* mSplitLabel;
    QLineEdit* mSplitField;
    QLabel* mCheckLabel;
    QLineEdit* mCheckField;
    QLabel* mContainsLabel;
    QTreeWidget* mDetailsList;
    QLabel* mSubnetsLabel;
    QTreeWidget* mSubnetsList;
    QPushButton* mCopyButton;
    QString mCopyText;
    QString mDetailsWidths;
    QString mSubnetsWidths;
    // True while code sets the fields, which keeps their change signals from calculating.
    bool mUpdating = false;
};
