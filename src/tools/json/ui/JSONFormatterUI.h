#pragma once
// The JSON Formatter: re-indents, minifies and key-sorts the input editor's
// JSON into the output editor, or shows the first error.
#include "toolkit/TransformView.h"

class QCheckBox;
class SegmentedButton;

class JSONFormatterUI : public TransformView {
    Q_OBJECT
public:
    explicit JSONFormatterUI(QWidget* parent = nullptr);

    static constexpr int ReformatDelayMs = 300;

    void Reformat(bool moveToError) { Process(moveToError); }

    SegmentedButton* ModeMenu() const { return mModeMenu; }
    QCheckBox* SortKeysCheck() const { return mSortKeysCheck; }
    QCheckBox* LenientCheck() const { return mLenientCheck; }
    QPushButton* OpenInViewerButton() const { return mOpenInViewerButton; }

protected:
    Result Transform(const QString& input) override;
    // Large inputs are formatted on a worker.
    Work BackgroundTransform() override;
    QString SampleRequested() override;
    QString SuggestedFileName() const override;

private:
    void OpenInViewerButton_Pressed();

    SegmentedButton* mModeMenu;
    QCheckBox* mSortKeysCheck;
    QCheckBox* mLenientCheck;
    QPushButton* mOpenInViewerButton;
};
