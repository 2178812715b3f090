/*
 * Declares the XML view, a TransformView with controls for mode, indent, attribute wrapping and
 * comment removal. Transform gives a result directly, while BackgroundTransform gives a job that
 * carries the current options with it and can be run later or elsewhere.
 */
#pragma once
#include "toolkit/TransformView.h"

class QCheckBox;
class SegmentedButton;

class XmlFormatterUI : public TransformView {
    Q_OBJECT
public:
    explicit XmlFormatterUI(QWidget* parent = nullptr);

    SegmentedButton* ModeMenu() const { return mModeMenu; }
    SegmentedButton* IndentMenu() const { return mIndentMenu; }
    QCheckBox* WrapCheck() const { return mWrapCheck; }
    QCheckBox* CommentsCheck() const { return mCommentsCheck; }

protected:
    Result Transform(const QString& input) override;
    Work BackgroundTransform() override;
    QString SampleRequested() override;
    QString SuggestedFileName() const override { return QStringLiteral("formatted.xml"); }
    void CopyRequested() override;
    void Event_Opening() override;

private:
    SegmentedButton* mModeMenu;
    SegmentedButton* mIndentMenu;
    QCheckBox* mWrapCheck;
    QCheckBox* mCommentsCheck;
};
