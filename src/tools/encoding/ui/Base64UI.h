/*
 * Declares a view that keeps no conversion state of its own: the mode and the option live in the
 * two widgets and are read again for each Transform. The public getters hand out those widgets,
 * and Swap is the kit's "use as input" button under another name.
 */
#pragma once
// The Base64 view: text to Base64 and back, with the URL-safe option and Swap.
#include "tools/encoding/ui/EncodingViewSupport.h"

class QCheckBox;
class SegmentedButton;

class Base64UI : public EncodingTransformView {
    Q_OBJECT
public:
    explicit Base64UI(QWidget* parent = nullptr);

    SegmentedButton* ModeMenu() const { return mModeMenu; }
    QCheckBox* UrlSafeCheck() const { return mUrlSafeCheck; }
    QPushButton* SwapButton() const { return UseAsInputButton(); }

protected:
    Result Transform(const QString& input) override;
    QString SampleRequested() override;
    QString SuggestedFileName() const override { return QStringLiteral("base64.txt"); }
    void UseAsInputRequested() override;
    void TextReceived(const QString& text) override;

private:
    SegmentedButton* mModeMenu;
    QCheckBox* mUrlSafeCheck;
};
