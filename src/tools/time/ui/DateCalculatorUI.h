#pragma once
#include "toolkit/KitView.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// Days between two dates, adding or subtracting time, and facts about a date:
// every change of an input recalculates at once through DateCalculatorLogic.
class DateCalculatorUI : public KitView {
    Q_OBJECT
public:
    explicit DateCalculatorUI(QWidget* parent = nullptr);

    QLabel* ModeLabel() const { return mModeLabel; }
    QComboBox* ModeMenu() const { return mModeMenu; }
    QLabel* Label1() const { return mLabel1; }
    QLineEdit* Field1() const { return mField1; }
    QPushButton* Today1Button() const { return mToday1Button; }
    QLabel* Label2() const { return mLabel2; }
    QLineEdit* Field2() const { return mField2; }
    QPushButton* Today2Button() const { return mToday2Button; }
    QCheckBox* IncludeCheck() const { return mIncludeCheck; }
    QLabel* AmountLabel() const { return mAmountLabel; }
    QLineEdit* AmountField() const { return mAmountField; }
    QComboBox* UnitMenu() const { return mUnitMenu; }
    QComboBox* DirMenu() const { return mDirMenu; }
    QPlainTextEdit* ResultArea() const { return mResultArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    // The result area's text as last written (LF between lines).
    QString ResultText() const { return mResultText; }
    // How many calculations have run since the view was created.
    int Calculations() const { return mCalculations; }

    void ShowMode();
    void Calculate();

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;

private:
    void ModeMenu_SelectionChanged();
    void TodayButton_Pressed(QLineEdit* field);
    void CopyButton_Pressed();

    QLabel* mModeLabel;
    QComboBox* mModeMenu;
    QLabel* mLabel1;
    QLineEdit* mField1;
    QPushButton* mToday1Button;
    QLabel* mLabel2;
    QLineEdit* mField2;
    QPushButton* mToday2Button;
    QCheckBox* mIncludeCheck;
    QLabel* mAmountLabel;
    QLineEdit* mAmountField;
    QComboBox* mUnitMenu;
    QComboBox* mDirMenu;
    QPlainTextEdit* mResultArea;
    QPushButton* mCopyButton;
    QString mResultText;
    int mCalculations = 0;
    bool mReady = false;
};
