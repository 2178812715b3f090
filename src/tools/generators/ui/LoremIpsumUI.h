/*
 * Declares the placeholder text view, which keeps its settings in its widgets and passes them to
 * the generator each time Generate runs. Generate can be called at any time after construction, as
 * it needs no arguments.
 */
#pragma once
#include "toolkit/GeneratorView.h"
#include "tools/generators/LoremIpsumGenerator.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class SegmentedButton;

class LoremIpsumUI : public GeneratorView {
    Q_OBJECT
public:
    explicit LoremIpsumUI(QWidget* parent = nullptr);

    QLabel* CountLabel() const { return mCountLabel; }
    QLineEdit* CountField() const { return mCountField; }
    SegmentedButton* UnitMenu() const { return mUnitMenu; }
    QCheckBox* StartCheck() const { return mStartCheck; }
    QCheckBox* HtmlCheck() const { return mHtmlCheck; }

    void Generate() override;

protected:
    void Event_Opening() override;

private:
    QLabel* mCountLabel;
    QLineEdit* mCountField;
    SegmentedButton* mUnitMenu;
    QCheckBox* mStartCheck;
    QCheckBox* mHtmlCheck;
    /* Held by value, so it lives exactly as long as the view. */
    LoremIpsumGenerator mGenerator;
};
