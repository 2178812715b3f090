/*
 * Declares the form for making random strings: a GeneratorView that holds its widgets by pointer
 * and a RandomStringGenerator by value. The accessors hand out the widget pointers themselves, so
 * a caller that changes one changes the live form. Generate and Event_Opening override hooks of
 * the base view.
 */
#pragma once
#include "toolkit/GeneratorView.h"
#include "tools/generators/RandomStringGenerator.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;

class RandomStringUI : public GeneratorView {
    Q_OBJECT
public:
    explicit RandomStringUI(QWidget* parent = nullptr);

    QLabel* PresetLabel() const { return mPresetLabel; }
    QComboBox* PresetMenu() const { return mPresetMenu; }
    QLabel* LengthLabel() const { return mLengthLabel; }
    QSlider* LengthSlider() const { return mLengthSlider; }
    QLabel* LengthValue() const { return mLengthValue; }
    QLabel* CountLabel() const { return mCountLabel; }
    QLineEdit* CountField() const { return mCountField; }
    QCheckBox* UpperCheck() const { return mUpperCheck; }
    QCheckBox* LowerCheck() const { return mLowerCheck; }
    QCheckBox* DigitCheck() const { return mDigitCheck; }
    QCheckBox* SymbolCheck() const { return mSymbolCheck; }
    QCheckBox* LookalikeCheck() const { return mLookalikeCheck; }
    QCheckBox* EachCheck() const { return mEachCheck; }
    QLabel* CustomLabel() const { return mCustomLabel; }
    QLineEdit* CustomField() const { return mCustomField; }


    void ApplyPreset(qint64 index);
    void SetSets(bool upper, bool lower, bool digits, bool symbols);
    void Generate() override;

protected:
    void Event_Opening() override;

private:
    /* These pointers have no initialiser here, so the constructor must set them before an accessor
       is used. */
    QLabel* mPresetLabel;
    QComboBox* mPresetMenu;
    QLabel* mLengthLabel;
    QSlider* mLengthSlider;
    QLabel* mLengthValue;
    QLabel* mCountLabel;
    QLineEdit* mCountField;
    QCheckBox* mUpperCheck;
    QCheckBox* mLowerCheck;
    QCheckBox* mDigitCheck;
    QCheckBox* mSymbolCheck;
    QCheckBox* mLookalikeCheck;
    QCheckBox* mEachCheck;
    QLabel* mCustomLabel;
    QLineEdit* mCustomField;

    RandomStringGenerator mGenerator;
    /* Starts out true, so the flag is already set while the constructor body runs and stays set
       until some code clears it. */
    bool mLoading = true;
};
