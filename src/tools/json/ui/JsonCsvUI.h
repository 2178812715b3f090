#pragma once
// The JSON and CSV tool: converts the input editor between JSON and
// delimited text into the read-only output editor.
#include "toolkit/TransformView.h"

class QCheckBox;
class QComboBox;
class SegmentedButton;

class JsonCsvUI : public TransformView {
    Q_OBJECT
public:
    explicit JsonCsvUI(QWidget* parent = nullptr);

    static constexpr int ReconvertDelayMs = 300;

    void Convert() { Process(false); }
    QString Delimiter(const QString& text) const;
    void UpdateControls();

    // 0: JSON to CSV, 1: CSV to JSON (the selected mode segment).
    int Direction() const;

    SegmentedButton* ModeMenu() const { return mModeMenu; }
    QComboBox* DelimMenu() const { return mDelimMenu; }
    QCheckBox* FlattenCheck() const { return mFlattenCheck; }
    QCheckBox* HeaderCheck() const { return mHeaderCheck; }
    QCheckBox* TypedCheck() const { return mTypedCheck; }
    QPushButton* SwapButton() const { return UseAsInputButton(); }

protected:
    Result Transform(const QString& input) override;
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    QString SuggestedFileName() const override;
    void CopyRequested() override;
    void UseAsInputRequested() override;

private:
    void ModeMenu_Pressed();
    void SetDirection(int direction);

    SegmentedButton* mModeMenu;
    QComboBox* mDelimMenu;
    QCheckBox* mFlattenCheck;
    QCheckBox* mHeaderCheck;
    QCheckBox* mTypedCheck;
};
