#pragma once
// The JSON Formatter: re-indents, minifies and key-sorts the input editor's
// JSON into the output editor, or shows the first error.
#include "app/ToolView.h"

class AnchorLayout;
class ToolCard;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class SegmentedButton;
namespace SyntaxArea {
class Editor;
}

class JSONFormatterUI : public ToolView {
    Q_OBJECT
public:
    explicit JSONFormatterUI(QWidget* parent = nullptr);

    static constexpr int ReformatDelayMs = 300;

    virtual void LoadText(const QString& text);
    void Reformat(bool moveToError);
    void GoToError();
    void ReformatTimerFired();
    void SetStatus(const QString& message, bool isError);

    bool ShowingError() const { return mShowingError; }
    qint64 ErrorChar() const { return mErrorChar; }
    // The output exactly as written (the editor keeps its own line ends).
    QString OutputText() const { return mOutputText; }
    QTimer* ReformatTimer() const { return mReformatTimer; }

    ToolCard* Card1() const { return mCard1; }
    QPushButton* SelectFileButton() const { return mSelectFileButton; }
    QPushButton* PasteButton() const { return mPasteButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    SegmentedButton* ModeMenu() const { return mModeMenu; }
    QCheckBox* SortKeysCheck() const { return mSortKeysCheck; }
    QCheckBox* LenientCheck() const { return mLenientCheck; }
    QLabel* InputLabel() const { return mInputLabel; }
    SyntaxArea::Editor* InputArea() const { return mInputArea; }
    QLabel* OutputLabel() const { return mOutputLabel; }
    SyntaxArea::Editor* OutputArea() const { return mOutputArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QPushButton* SaveButton() const { return mSaveButton; }
    QPushButton* OpenInViewerButton() const { return mOpenInViewerButton; }
    QPushButton* GoToErrorButton() const { return mGoToErrorButton; }
    QLabel* StatusLabel() const { return mStatusLabel; }

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void FileLoaded(const QString& text, const QString& file) override;
    void FileError(const QString& message) override;
    void ClearRequested() override;

private:
    void InputArea_TextChanged();
    void PasteButton_Pressed();
    void CopyButton_Pressed();
    void SaveButton_Pressed();
    void OpenInViewerButton_Pressed();
    void SetOutput(const QString& text);

    AnchorLayout* mLayout;
    qint64 mErrorChar = 0;
    bool mShowingError = false;
    QString mOutputText;
    QTimer* mReformatTimer;
    // The input changed since the last Reformat read it.
    bool mInputChanged = false;

    ToolCard* mCard1;
    QPushButton* mSelectFileButton;
    QPushButton* mPasteButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    SegmentedButton* mModeMenu;
    QCheckBox* mSortKeysCheck;
    QCheckBox* mLenientCheck;
    QLabel* mInputLabel;
    SyntaxArea::Editor* mInputArea;
    QLabel* mOutputLabel;
    SyntaxArea::Editor* mOutputArea;
    QPushButton* mCopyButton;
    QPushButton* mSaveButton;
    QPushButton* mOpenInViewerButton;
    QPushButton* mGoToErrorButton;
    QLabel* mStatusLabel;
};
