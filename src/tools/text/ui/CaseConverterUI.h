/*
 * Declares a view that converts the text of one area into the chosen case style and shows it in
 * another. Text changes pass through mPause, which decides when Convert runs, and the protected
 * overrides are where KitView hands over opening, received text, sample and clear. The accessors
 * return pointers that stay owned by the view.
 */
#pragma once
#include "toolkit/KitView.h"

class QComboBox;
class QLabel;
class QPushButton;
class InputPause;
class TextArea;

class CaseConverterUI : public KitView {
    Q_OBJECT
public:
    explicit CaseConverterUI(QWidget* parent = nullptr);

    ToolCard* Card1() const { return mCard1; }
    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QLabel* InputLabel() const { return mInputLabel; }
    TextArea* InputArea() const { return mInputArea; }
    QLabel* StyleLabel() const { return mStyleLabel; }
    QComboBox* StyleMenu() const { return mStyleMenu; }
    TextArea* OutputArea() const { return mOutputArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    InputPause* Pause() const { return mPause; }

    // Converts the input; a large one on a worker (see Runner()).
    void Convert();

protected:
    // Sets the fonts, restores the stored style and converts a first sample line, so the view
    // opens with a result.
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;

private:
    ToolCard* mCard1;
    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    QLabel* mInputLabel;
    TextArea* mInputArea;
    QLabel* mStyleLabel;
    QComboBox* mStyleMenu;
    TextArea* mOutputArea;
    QPushButton* mCopyButton;
    // A child of the view, holding a callback into Convert.
    InputPause* mPause;
};
