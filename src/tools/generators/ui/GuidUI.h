/*
 * Declares the GUID view, in which Generate replaces the whole list and NewGuid returns a single
 * GUID in the format now selected in the segmented control.
 */
#pragma once
#include "toolkit/GeneratorView.h"

class QLabel;
class QLineEdit;
class SegmentedButton;

class GuidUI : public GeneratorView {
    Q_OBJECT
public:
    explicit GuidUI(QWidget* parent = nullptr);

    QLabel* CountLabel() const { return mCountLabel; }
    QLineEdit* CountField() const { return mCountField; }
    SegmentedButton* FormatMenu() const { return mFormatMenu; }

    void Generate() override;
    QString NewGuid();

protected:
    void Event_Opening() override;

private:
    QLabel* mCountLabel;
    QLineEdit* mCountField;
    SegmentedButton* mFormatMenu;
};
