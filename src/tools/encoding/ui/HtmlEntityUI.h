/*
 * Declares a view whose settings live in its mode and style widgets, which the getters hand out.
 * UpdateControls is public and brings the style menu in line with the mode, so code that sets the
 * mode through ModeMenu should call it afterwards.
 */
#pragma once
// The HTML Entities view: text to character references in four styles, or
// references back to text.
#include "tools/encoding/ui/EncodingViewSupport.h"

// Forward declarations are enough here, as the header only passes pointers to these classes.
class QComboBox;
class SegmentedButton;

class HtmlEntityUI : public EncodingTransformView {
    Q_OBJECT
public:
    explicit HtmlEntityUI(QWidget* parent = nullptr);

    SegmentedButton* ModeMenu() const { return mModeMenu; }
    QComboBox* StyleMenu() const { return mStyleMenu; }
    QPushButton* SwapButton() const { return UseAsInputButton(); }

    void UpdateControls();

protected:
    Result Transform(const QString& input) override;
    QString SampleRequested() override;
    QString SuggestedFileName() const override { return QStringLiteral("entities.txt"); }
    void TextReceived(const QString& text) override;
    void FileLoaded(const QString& text, const QString& file) override;
    void CopyRequested() override;
    void UseAsInputRequested() override;

private:
    SegmentedButton* mModeMenu;
    QComboBox* mStyleMenu;
};
