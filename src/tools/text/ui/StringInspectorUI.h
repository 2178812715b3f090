/*
 * Declares a tool view built around one text input and two tree lists. Analyze() starts from the
 * input, ShowResult() takes a finished StringInspection::Result, and the protected overrides are
 * the points where KitView calls into this view.
 */
#pragma once
#include "toolkit/KitView.h"

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class SegmentedButton;
class TextArea;
namespace StringInspection {
// A declaration is enough here because Result is only passed by reference; code that reads its
// fields needs the full definition.
struct Result;
}

class StringInspectorUI : public KitView {
    Q_OBJECT
public:
    explicit StringInspectorUI(QWidget* parent = nullptr);

    // These const accessors return non-const pointers, so a caller can change a widget but not
    // replace it.
    ToolCard* Card1() const { return mCard1; }
    QPushButton* SelectFileButton() const { return mSelectFileButton; }
    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QLabel* InputLabel() const { return mInputLabel; }
    TextArea* InputArea() const { return mInputArea; }
    SegmentedButton* ViewMenu() const { return mViewMenu; }
    QLabel* HintLabel() const { return mHintLabel; }
    QTreeWidget* SummaryList() const { return mSummaryList; }
    QTreeWidget* CharsList() const { return mCharsList; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QTimer* AnalyzeTimer() const { return mAnalyzeTimer; }

    // Analyses the input; a large one on a worker (see Runner()).
    void Analyze();
    void AnalyzeTimerFired();
    // Static, so it has only the list passed to work from, not the view's own state.
    static QString ListAsText(QTreeWidget* list);

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;

private:
    void ShowList(int index);
    void ShowResult(const StringInspection::Result& r);

    // These pointers have no initialisers here: the constructor must set each one before anything
    // reads it.
    ToolCard* mCard1;
    QPushButton* mSelectFileButton;
    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    QLabel* mInputLabel;
    TextArea* mInputArea;
    SegmentedButton* mViewMenu;
    QLabel* mHintLabel;
    QTreeWidget* mSummaryList;
    QTreeWidget* mCharsList;
    QPushButton* mCopyButton;
    QTimer* mAnalyzeTimer;
};
