#pragma once
// The JSON and CSV tool: converts the input editor between JSON and
// delimited text into the read-only output editor.
#include "app/ToolView.h"

class AnchorLayout;
class ToolCard;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class SegmentedButton;
namespace SyntaxArea {
class Editor;
}

class JsonCsvUI : public ToolView {
    Q_OBJECT
public:
    explicit JsonCsvUI(QWidget* parent = nullptr);

    static constexpr int ReconvertDelayMs = 300;

    void Convert();
    QString Delimiter(const QString& text) const;
    void UpdateControls();
    void SetStatus(const QString& message, bool isError);
    void ReconvertTimerFired();

    // 0: JSON to CSV, 1: CSV to JSON (the selected mode segment).
    int Direction() const;
    // The output exactly as converted (the editor keeps its own line ends).
    QString OutputText() const { return mOutputText; }
    QTimer* ReconvertTimer() const { return mTimer; }

    ToolCard* Card1() const { return mCard1; }
    QPushButton* SelectFileButton() const { return mSelectFileButton; }
    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    SegmentedButton* ModeMenu() const { return mModeMenu; }
    QComboBox* DelimMenu() const { return mDelimMenu; }
    QCheckBox* FlattenCheck() const { return mFlattenCheck; }
    QCheckBox* HeaderCheck() const { return mHeaderCheck; }
    QCheckBox* TypedCheck() const { return mTypedCheck; }
    QLabel* InputLabel() const { return mInputLabel; }
    SyntaxArea::Editor* InputArea() const { return mInputArea; }
    QLabel* OutputLabel() const { return mOutputLabel; }
    SyntaxArea::Editor* OutputArea() const { return mOutputArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QPushButton* SaveButton() const { return mSaveButton; }
    QPushButton* SwapButton() const { return mSwapButton; }
    QLabel* StatusLabel() const { return mStatusLabel; }

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void FileLoaded(const QString& text, const QString& file) override;
    void FileError(const QString& message) override;
    void ClearRequested() override;

private:
    void ModeMenu_Pressed();
    void InputArea_TextChanged();
    void CopyButton_Pressed();
    void SaveButton_Pressed();
    void SwapButton_Pressed();
    void SetOutput(const QString& text);

    AnchorLayout* mLayout;
    QTimer* mTimer = nullptr;
    QString mOutputText;
    // The input changed since the last Convert read it.
    bool mInputChanged = false;

    ToolCard* mCard1;
    QPushButton* mSelectFileButton;
    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    SegmentedButton* mModeMenu;
    QComboBox* mDelimMenu;
    QCheckBox* mFlattenCheck;
    QCheckBox* mHeaderCheck;
    QCheckBox* mTypedCheck;
    QLabel* mInputLabel;
    SyntaxArea::Editor* mInputArea;
    QLabel* mOutputLabel;
    SyntaxArea::Editor* mOutputArea;
    QPushButton* mCopyButton;
    QPushButton* mSaveButton;
    QPushButton* mSwapButton;
    QLabel* mStatusLabel;
};
