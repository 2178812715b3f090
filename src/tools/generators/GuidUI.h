/*
 * Declares the GUID view: Generate fills the output from the count and format controls, and the
 * accessors hand out the widgets that the constructor made.
 */
#pragma once
#include "tools/generators/GeneratorWidgets.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SegmentedButton;

class GuidUI : public GeneratorView {
    Q_OBJECT
public:
    explicit GuidUI(QWidget* parent = nullptr);

    ToolCard* Card1() const { return mCard1; }
    QLabel* CountLabel() const { return mCountLabel; }
    QLineEdit* CountField() const { return mCountField; }
    SegmentedButton* FormatMenu() const { return mFormatMenu; }
    QPushButton* GenerateButton() const { return mGenerateButton; }
    QPlainTextEdit* OutputArea() const { return mOutputArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QLabel* StatusLabel() const { return mStatusLabel; }

    void Generate();
    /* Returns one GUID in the selected format without touching the output or the status. */
    QString NewGuid();

protected:
    void Event_Opening() override;

private:
    void SetStatus(const QString& text, bool isError);

    /* The constructor assigns these plain pointers once. They carry no ownership, as Qt parents
       delete their child widgets. */
    ToolCard* mCard1;
    QLabel* mCountLabel;
    QLineEdit* mCountField;
    SegmentedButton* mFormatMenu;
    QPushButton* mGenerateButton;
    QPlainTextEdit* mOutputArea;
    QPushButton* mCopyButton;
    QLabel* mStatusLabel;
};
