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

    QLabel* InputLabel() const { return mInputLabel; }
    TextArea* InputArea() const { return mInputArea; }
    QLabel* StyleLabel() const { return mStyleLabel; }
    QComboBox* StyleMenu() const { return mStyleMenu; }
    TextArea* OutputArea() const { return mOutputArea; }
    InputPause* Pause() const { return mPause; }

    // Converts the input; a large one on a worker (see Runner()).
    void Convert();

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;

private:
    QLabel* mInputLabel;
    TextArea* mInputArea;
    QLabel* mStyleLabel;
    QComboBox* mStyleMenu;
    TextArea* mOutputArea;
    InputPause* mPause;
};
