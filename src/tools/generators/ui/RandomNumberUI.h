/*
 * Declares the random number view, which holds the limits, the count, the duplicate setting and
 * the separator in its widgets and keeps no copy of them. A caller who wants other numbers changes
 * the fields through the accessors and then calls Generate, because editing a field does not start
 * a run.
 */
#pragma once
#include "toolkit/GeneratorView.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class SegmentedButton;

class RandomNumberUI : public GeneratorView {
    Q_OBJECT
public:
    explicit RandomNumberUI(QWidget* parent = nullptr);

    QLabel* MinLabel() const { return mMinLabel; }
    QLineEdit* MinField() const { return mMinField; }
    QLabel* MaxLabel() const { return mMaxLabel; }
    QLineEdit* MaxField() const { return mMaxField; }
    QLabel* CountLabel() const { return mCountLabel; }
    QLineEdit* CountField() const { return mCountField; }
    QCheckBox* UniqueCheck() const { return mUniqueCheck; }
    SegmentedButton* SeparatorMenu() const { return mSeparatorMenu; }

    void Generate() override;

protected:
    void Event_Opening() override;

private:
    QLabel* mMinLabel;
    QLineEdit* mMinField;
    QLabel* mMaxLabel;
    QLineEdit* mMaxField;
    QLabel* mCountLabel;
    QLineEdit* mCountField;
    QCheckBox* mUniqueCheck;
    SegmentedButton* mSeparatorMenu;
};
