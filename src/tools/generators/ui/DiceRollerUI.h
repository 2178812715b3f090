/*
 * Declares the dice roller view, with its notation input, quick buttons, result labels and
 * history. RollNow takes no parameters: a caller sets the notation field first and then calls it,
 * just as the quick buttons do. The accessors return widgets that the view goes on using, so
 * callers must not delete them.
 */
#pragma once
#include "toolkit/KitView.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class DiceRollerUI : public KitView {
    Q_OBJECT
public:
    explicit DiceRollerUI(QWidget* parent = nullptr);

    ToolCard* Card1() const { return mCard1; }
    QLineEdit* NotationField() const { return mNotationField; }
    QPushButton* RollButton() const { return mRollButton; }
    QPushButton* QuickD4Button() const { return mQuick[0]; }
    QPushButton* QuickD6Button() const { return mQuick[1]; }
    QPushButton* QuickD8Button() const { return mQuick[2]; }
    QPushButton* QuickD10Button() const { return mQuick[3]; }
    QPushButton* QuickD12Button() const { return mQuick[4]; }
    QPushButton* QuickD20Button() const { return mQuick[5]; }
    QPushButton* QuickD100Button() const { return mQuick[6]; }
    ToolCard* Card2() const { return mCard2; }
    QLabel* TotalLabel() const { return mTotalLabel; }
    QLabel* DetailLabel() const { return mDetailLabel; }
    QPlainTextEdit* HistoryArea() const { return mHistoryArea; }
    QPushButton* ClearButton() const { return mClearButton; }

    // Static, so the colour can be read without a view. RollNow applies it after each successful
    // roll.
    static QColor TotalColor() { return QColor(10, 132, 255); }

    void RollNow();

protected:
    void Event_Opening() override;

private:
    ToolCard* mCard1;
    QLineEdit* mNotationField;
    QPushButton* mRollButton;
    // Held in the order d4, d6, d8, d10, d12, d20, d100; the accessors rely on these positions.
    QPushButton* mQuick[7];
    ToolCard* mCard2;
    QLabel* mTotalLabel;
    QLabel* mDetailLabel;
    QPlainTextEdit* mHistoryArea;
    QPushButton* mClearButton;
    QString mHistory; // the exact text shown in HistoryArea
};
