#pragma once
#include "toolkit/KitView.h"

class QLabel;
class QLineEdit;
class QTreeWidget;

class SubnetCalculatorUI : public KitView {
    Q_OBJECT
public:
    explicit SubnetCalculatorUI(QWidget* parent = nullptr);

    QLineEdit* InputField() const { return mInputField; }
    QLineEdit* SplitField() const { return mSplitField; }
    QLineEdit* CheckField() const { return mCheckField; }
    QLabel* ContainsLabel() const { return mContainsLabel; }
    QTreeWidget* DetailsList() const { return mDetailsList; }
    QLabel* SubnetsLabel() const { return mSubnetsLabel; }
    QTreeWidget* SubnetsList() const { return mSubnetsList; }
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
    void SetWidths(QTreeWidget* list, const QString& widths);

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
    QString mCopyText;
    QString mDetailsWidths;
    QString mSubnetsWidths;
    bool mUpdating = false;
};
