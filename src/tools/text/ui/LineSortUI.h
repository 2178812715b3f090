/*
 * Declares a view that sorts and filters the lines of one text area into another. Four check boxes
 * and a row of segments hold the options; no copy of them is kept, so Process reads the widgets
 * afresh on each run. Text changes reach Process by way of mPause, option changes directly. The
 * accessors return pointers that stay owned by the view.
 */
#pragma once
#include "toolkit/KitView.h"

class QCheckBox;
class QLabel;
class QPushButton;
class InputPause;
class SegmentedButton;
class TextArea;

class LineSortUI : public KitView {
    Q_OBJECT
public:
    explicit LineSortUI(QWidget* parent = nullptr);

    ToolCard* Card1() const { return mCard1; }
    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QCheckBox* DedupeCheck() const { return mDedupeCheck; }
    QCheckBox* IgnoreCaseCheck() const { return mIgnoreCaseCheck; }
    QCheckBox* TrimCheck() const { return mTrimCheck; }
    QCheckBox* BlankCheck() const { return mBlankCheck; }
    SegmentedButton* SortMenu() const { return mSortMenu; }
    QLabel* InputLabel() const { return mInputLabel; }
    TextArea* InputArea() const { return mInputArea; }
    QLabel* OutputLabel() const { return mOutputLabel; }
    TextArea* OutputArea() const { return mOutputArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    InputPause* Pause() const { return mPause; }

    // Sorts the input; a large one on a worker (see Runner()).
    void Process();

protected:
    // Sets the fonts and makes the first run.
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;

private:
    ToolCard* mCard1;
    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    QCheckBox* mDedupeCheck;
    QCheckBox* mIgnoreCaseCheck;
    QCheckBox* mTrimCheck;
    QCheckBox* mBlankCheck;
    // Its selected index is passed to LineSort as the order, so reordering the segments changes
    // what each one does.
    SegmentedButton* mSortMenu;
    QLabel* mInputLabel;
    TextArea* mInputArea;
    QLabel* mOutputLabel;
    TextArea* mOutputArea;
    QPushButton* mCopyButton;
    // A child of the view whose callback is Process; Process in turn stops it, so one change does
    // not run twice.
    InputPause* mPause;
};
