/*
 * Declares the random number view. It keeps no request or result between draws: the settings live
 * in the input widgets and the last numbers in the output area. The getters hand out the widgets
 * themselves, so changing one through them affects the next draw.
 */
#pragma once
#include "tools/generators/GeneratorWidgets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SegmentedButton;

class RandomNumberUI : public GeneratorView {
    Q_OBJECT
public:
    explicit RandomNumberUI(QWidget* parent = nullptr);

    ToolCard* Card1() const { return mCard1; }
    QLabel* MinLabel() const { return mMinLabel; }
    QLineEdit* MinField() const { return mMinField; }
    QLabel* MaxLabel() const { return mMaxLabel; }
    QLineEdit* MaxField() const { return mMaxField; }
    QLabel* CountLabel() const { return mCountLabel; }
    QLineEdit* CountField() const { return mCountField; }
    QCheckBox* UniqueCheck() const { return mUniqueCheck; }
    SegmentedButton* SeparatorMenu() const { return mSeparatorMenu; }
    QPushButton* GenerateButton() const { return mGenerateButton; }
    QPlainTextEdit* OutputArea() const { return mOutputArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QLabel* StatusLabel() const { return mStatusLabel; }

    /* Draws again from the current settings; the output is replaced only when they are valid. */
    void Generate();

protected:
    void Event_Opening() override;

private:
    /* Forwards to the shared status helper with this view's own label. */
    void SetStatus(const QString& message, bool isError);

    /* The constructor body assigns these pointers, so nothing may use them before it has run. */
    ToolCard* mCard1;
    QLabel* mMinLabel;
    QLineEdit* mMinField;
    QLabel* mMaxLabel;
    QLineEdit* mMaxField;
    QLabel* mCountLabel;
    QLineEdit* mCountField;
    QCheckBox* mUniqueCheck;
    SegmentedButton* mSeparatorMenu;
    QPushButton* mGenerateButton;
    QPlainTextEdit* mOutputArea;
    QPushButton* mCopyButton;
    QLabel* mStatusLabel;
};
