/*
 * Declares a transform view whose result depends on the input and on three controls: a mode menu,
 * a scope menu and a check box. Transform reads them at call time, so it needs no separate copy of
 * the settings.
 */
#pragma once
// The URL Tools view: percent-encode in two scopes, percent-decode, or take a
// URL apart.
#include "tools/encoding/ui/EncodingViewSupport.h"

class QCheckBox;
class SegmentedButton;

class URLToolsUI : public EncodingTransformView {
    Q_OBJECT
public:
    explicit URLToolsUI(QWidget* parent = nullptr);

    SegmentedButton* ModeMenu() const { return mModeMenu; }
    SegmentedButton* ScopeMenu() const { return mScopeMenu; }
    QCheckBox* PlusCheck() const { return mPlusCheck; }

protected:
    Result Transform(const QString& input) override;
    QString SampleRequested() override;
    QString SuggestedFileName() const override { return QStringLiteral("url.txt"); }
    void TextReceived(const QString& text) override;

private:
    SegmentedButton* mModeMenu;
    SegmentedButton* mScopeMenu;
    QCheckBox* mPlusCheck;
};
