#pragma once
// The Backslash Escape view: text to a string-literal body for one of six
// targets, or such a body back to text. The target is kept in escapeStyle.
#include "tools/encoding/ui/EncodingViewSupport.h"

class QCheckBox;
class QComboBox;
class SegmentedButton;

class BackslashEscapeUI : public EncodingTransformView {
    Q_OBJECT
public:
    explicit BackslashEscapeUI(QWidget* parent = nullptr);

    SegmentedButton* ModeMenu() const { return mModeMenu; }
    QComboBox* StyleMenu() const { return mStyleMenu; }
    QCheckBox* NonAsciiCheck() const { return mNonAsciiCheck; }
    QCheckBox* WrapCheck() const { return mWrapCheck; }
    QPushButton* SwapButton() const { return UseAsInputButton(); }

    void UpdateControls();

protected:
    Result Transform(const QString& input) override;
    QString SampleRequested() override;
    QString SuggestedFileName() const override { return QStringLiteral("escaped.txt"); }
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    void FileLoaded(const QString& text, const QString& file) override;
    void CopyRequested() override;
    void UseAsInputRequested() override;

private:
    void StyleMenu_SelectionChanged();

    SegmentedButton* mModeMenu;
    QComboBox* mStyleMenu;
    QCheckBox* mNonAsciiCheck;
    QCheckBox* mWrapCheck;
};
