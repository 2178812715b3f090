/*
 * Declares the view for random strings: option controls held as Qt widgets, a generator owned by
 * value and a copy of the output text. The accessors hand out the view's own widgets, so outside
 * code can read or drive the same controls as the user. ApplyPreset and SetSets take values for
 * those controls, while Generate has no parameters and so depends on the current state of the
 * view.
 */
#pragma once
#include "tools/generators/GeneratorWidgets.h"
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

    ToolCard* Card1() const { return mCard1; }
    QLabel* PresetLabel() const { return mPresetLabel; }
    QComboBox* PresetMenu() const { return mPresetMenu; }
    QLabel* LengthLabel() const { return mLengthLabel; }
    QSlider* LengthSlider() const { return mLengthSlider; }
    QLabel* LengthValue() const { return mLengthValue; }
    QLabel* CountLabel() const { return mCountLabel; }
    QLineEdit* CountField() const { return mCountField; }
    QPushButton* GenerateButton() const { return mGenerateButton; }
    QCheckBox* UpperCheck() const { return mUpperCheck; }
    QCheckBox* LowerCheck() const { return mLowerCheck; }
    QCheckBox* DigitCheck() const { return mDigitCheck; }
    QCheckBox* SymbolCheck() const { return mSymbolCheck; }
    QCheckBox* LookalikeCheck() const { return mLookalikeCheck; }
    QCheckBox* EachCheck() const { return mEachCheck; }
    QLabel* CustomLabel() const { return mCustomLabel; }
    QLineEdit* CustomField() const { return mCustomField; }
    QPlainTextEdit* OutputArea() const { return mOutputArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QPushButton* SaveButton() const { return mSaveButton; }
    QLabel* StatusLabel() const { return mStatusLabel; }

    // The exact output text (the text area may show it with altered spaces).
    QString OutputText() const { return mOutput; }

    void ApplyPreset(qint64 index);
    void SetSets(bool upper, bool lower, bool digits, bool symbols);
    void Generate();

protected:
    void Event_Opening() override;
    void FileError(const QString& message) override;

private:
    // These pointers have no initializers, so the constructor must set each one before its
    // accessor is used.
    ToolCard* mCard1;
    QLabel* mPresetLabel;
    QComboBox* mPresetMenu;
    QLabel* mLengthLabel;
    QSlider* mLengthSlider;
    QLabel* mLengthValue;
    QLabel* mCountLabel;
    QLineEdit* mCountField;
    QPushButton* mGenerateButton;
    QCheckBox* mUpperCheck;
    QCheckBox* mLowerCheck;
    QCheckBox* mDigitCheck;
    QCheckBox* mSymbolCheck;
    QCheckBox* mLookalikeCheck;
    QCheckBox* mEachCheck;
    QLabel* mCustomLabel;
    QLineEdit* mCustomField;
    QPlainTextEdit* mOutputArea;
    QPushButton* mCopyButton;
    QPushButton* mSaveButton;
    QLabel* mStatusLabel;

    RandomStringGenerator mGenerator;
    // QString is implicitly shared, so OutputText can return this by value without copying the
    // characters.
    QString mOutput;
    // Starts true so that a Generate call set off by a control does nothing until the view has
    // been opened and its preset menu filled.
    bool mLoading = true;
};
