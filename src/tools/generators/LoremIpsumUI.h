/*
 * Declares the placeholder text view, which owns its generator and the last text it made. The
 * public getters expose the widgets, while Generate can be called directly to refresh the output
 * from their current state.
 */
#pragma once
#include "tools/generators/GeneratorWidgets.h"
#include "tools/generators/LoremIpsumGenerator.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SegmentedButton;

class LoremIpsumUI : public GeneratorView {
    Q_OBJECT
public:
    explicit LoremIpsumUI(QWidget* parent = nullptr);

    ToolCard* Card1() const { return mCard1; }
    QLabel* CountLabel() const { return mCountLabel; }
    QLineEdit* CountField() const { return mCountField; }
    SegmentedButton* UnitMenu() const { return mUnitMenu; }
    QPushButton* GenerateButton() const { return mGenerateButton; }
    QCheckBox* StartCheck() const { return mStartCheck; }
    QCheckBox* HtmlCheck() const { return mHtmlCheck; }
    QPlainTextEdit* OutputArea() const { return mOutputArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QLabel* StatusLabel() const { return mStatusLabel; }

    void Generate();

protected:
    void Event_Opening() override;

private:
    ToolCard* mCard1;
    QLabel* mCountLabel;
    QLineEdit* mCountField;
    SegmentedButton* mUnitMenu;
    QPushButton* mGenerateButton;
    QCheckBox* mStartCheck;
    QCheckBox* mHtmlCheck;
    QPlainTextEdit* mOutputArea;
    QPushButton* mCopyButton;
    QLabel* mStatusLabel;
    /* A member rather than a local, so its random state carries over from one Generate call to the
       next. */
    LoremIpsumGenerator mGenerator;
    /* The text last generated, which is what the Copy button uses. */
    QString mOutput;
};
