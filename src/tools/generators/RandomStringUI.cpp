/*
 * Lays out the random string view and keeps its output in step with the controls. Changes to the
 * slider, text fields and check boxes lead straight to Generate, which reads the controls afresh
 * and shows the new strings. Choosing a preset goes through ApplyPreset, which sets several
 * controls and then generates once. The mLoading flag joins the two: while it is set, Generate
 * returns at once, so half-applied settings produce nothing.
 */
#include "tools/generators/RandomStringUI.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

using namespace ToolWidgets;
using E = AnchorLayout::Edge;

RandomStringUI::RandomStringUI(QWidget* parent) : GeneratorView(parent)
{
    mCard1 = new ToolCard(this, Layout(), QRect(4, 4, 736, 108));
    mCard1->setObjectName(QStringLiteral("Card1"));
    mPresetLabel = MakeLabel(mCard1, QStringLiteral("PresetLabel"), QStringLiteral("Preset"));
    mCard1->Add(mPresetLabel, QRect(12, 13, 44, 20));
    mPresetMenu = new QComboBox(mCard1);
    mPresetMenu->setObjectName(QStringLiteral("PresetMenu"));
    mCard1->Add(mPresetMenu, QRect(58, 11, 130, 22));
    mLengthLabel = MakeLabel(mCard1, QStringLiteral("LengthLabel"), QStringLiteral("Length"));
    mCard1->Add(mLengthLabel, QRect(200, 13, 46, 20));
    mLengthSlider = new QSlider(Qt::Horizontal, mCard1);
    mLengthSlider->setObjectName(QStringLiteral("LengthSlider"));
    mLengthSlider->setRange(RandomStringGenerator::MinLength, RandomStringGenerator::MaxLength);
    // Set before the signals are connected, so it starts no generation. The label below begins
    // with the same number.
    mLengthSlider->setValue(20);
    mLengthSlider->setSingleStep(1);
    mLengthSlider->setPageStep(8);
    mLengthSlider->setTickPosition(QSlider::NoTicks);
    // Reports values during a drag, so the strings and the length label follow the handle and not
    // just its release.
    mLengthSlider->setTracking(true);
    mCard1->Add(mLengthSlider, QRect(248, 11, 130, 23));
    mLengthValue = MakeLabel(mCard1, QStringLiteral("LengthValue"), QStringLiteral("20"));
    mCard1->Add(mLengthValue, QRect(380, 13, 32, 20));
    mCountLabel = MakeLabel(mCard1, QStringLiteral("CountLabel"), QStringLiteral("Count"));
    mCard1->Add(mCountLabel, QRect(424, 13, 40, 20));
    mCountField = MakeField(mCard1, QStringLiteral("CountField"), QStringLiteral("5"));
    mCard1->Add(mCountField, QRect(468, 11, 56, 22));
    mGenerateButton = MakeButton(mCard1, QStringLiteral("GenerateButton"), QStringLiteral("Generate"));
    mCard1->Add(mGenerateButton, QRect(536, 12, 90, 20));

    mUpperCheck = MakeCheck(mCard1, QStringLiteral("UpperCheck"), QStringLiteral("Uppercase"), true);
    mCard1->Add(mUpperCheck, QRect(12, 46, 100, 20));
    mLowerCheck = MakeCheck(mCard1, QStringLiteral("LowerCheck"), QStringLiteral("Lowercase"), true);
    mCard1->Add(mLowerCheck, QRect(116, 46, 100, 20));
    mDigitCheck = MakeCheck(mCard1, QStringLiteral("DigitCheck"), QStringLiteral("Digits"), true);
    mCard1->Add(mDigitCheck, QRect(220, 46, 80, 20));
    mSymbolCheck = MakeCheck(mCard1, QStringLiteral("SymbolCheck"), QStringLiteral("Symbols"), false);
    mCard1->Add(mSymbolCheck, QRect(304, 46, 90, 20));
    mLookalikeCheck = MakeCheck(mCard1, QStringLiteral("LookalikeCheck"), QStringLiteral("No look-alikes"), false);
    mCard1->Add(mLookalikeCheck, QRect(398, 46, 150, 20));
    mEachCheck = MakeCheck(mCard1, QStringLiteral("EachCheck"), QStringLiteral("One of each set"), false);
    mCard1->Add(mEachCheck, QRect(552, 46, 170, 20));
    mCustomLabel = MakeLabel(mCard1, QStringLiteral("CustomLabel"), QStringLiteral("Also include"));
    mCard1->Add(mCustomLabel, QRect(12, 77, 84, 20));
    mCustomField = MakeField(mCard1, QStringLiteral("CustomField"), QString());
    mCustomField->setPlaceholderText(QStringLiteral("Extra characters to draw from"));
    mCard1->Add(mCustomField, QRect(100, 75, 300, 22));

    mOutputArea = MakeOutputArea(this, QStringLiteral("OutputArea"), false);
    Layout()->Add(mOutputArea, QRect(12, 120, 720, 586), E::Left | E::Top | E::Right | E::Bottom);
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy"));
    Layout()->Add(mCopyButton, QRect(12, 714, 70, 20), E::Left | E::Bottom);
    mSaveButton = MakeButton(this, QStringLiteral("SaveButton"), QStringLiteral("Save..."));
    Layout()->Add(mSaveButton, QRect(90, 714, 70, 20), E::Left | E::Bottom);
    mStatusLabel = MakeLabel(this, QStringLiteral("StatusLabel"), QString());
    Layout()->Add(mStatusLabel, QRect(172, 714, 560, 20), E::Left | E::Right | E::Bottom);

    // Lists the controls in tab order; the loop links each one to the one before it, so a new
    // control only needs a place in this list.
    QWidget* order[] = {mPresetMenu, mLengthSlider, mCountField, mGenerateButton, mUpperCheck, mLowerCheck, mDigitCheck,
                        mSymbolCheck, mLookalikeCheck, mEachCheck, mCustomField, mOutputArea, mCopyButton, mSaveButton};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The presets have indexes 0 to 4. Index 5 is the "Custom" entry, which leaves the controls as
    // they are. The 5 must be raised if a preset is added.
    connect(mPresetMenu, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 5)
            ApplyPreset(index);
    });
    // Generate takes no arguments, so Qt drops the value that this and the other change signals
    // carry.
    connect(mLengthSlider, &QSlider::valueChanged, this, &RandomStringUI::Generate);
    connect(mCountField, &QLineEdit::textChanged, this, &RandomStringUI::Generate);
    connect(mGenerateButton, &QPushButton::clicked, this, &RandomStringUI::Generate);
    for (QCheckBox* check : {mUpperCheck, mLowerCheck, mDigitCheck, mSymbolCheck, mLookalikeCheck, mEachCheck})
        connect(check, &QCheckBox::toggled, this, &RandomStringUI::Generate);
    connect(mCustomField, &QLineEdit::textChanged, this, &RandomStringUI::Generate);
    // Copies the stored strings and replaces the generation summary in the status line until the
    // next result.
    connect(mCopyButton, &QPushButton::clicked, this, [this] {
        CopyText(mOutput);
        ShowStatus(mStatusLabel, QStringLiteral("Copied."), false);
    });
    // Saves the same stored text that Copy uses, with a suggested file name.
    connect(mSaveButton, &QPushButton::clicked, this, [this] { SaveTextFile(mOutput, QStringLiteral("random-strings.txt")); });
}

// Sets the output font, fills the preset menu and applies the first preset, so the view opens with
// strings already made.
void RandomStringUI::Event_Opening()
{
    QFont font(MonospaceFontName());
    font.setPointSize(14);
    mOutputArea->setFont(font);
    {
        // Filling the menu must not apply a preset on its own.
        const QSignalBlocker blocker(mPresetMenu);
        // Emptied first, so that opening the view again does not list the presets twice.
        mPresetMenu->clear();
        for (const auto& preset : RandomStringGenerator::Presets())
            mPresetMenu->addItem(preset.caption);
        // Has to come last, after the presets, so that menu positions match the indexes in
        // Presets().
        mPresetMenu->addItem(QStringLiteral("Custom"));
        mPresetMenu->setCurrentIndex(0);
    }
    mLoading = false;
    // Called directly, because the blocked menu sent no signal for its new index.
    ApplyPreset(0);
}

// Resets the options a preset may leave out, then copies the preset into the controls. The count
// field is left alone, so the chosen number of strings survives a change of preset. An index
// outside the list keeps the sets and the length but still clears the other options.
void RandomStringUI::ApplyPreset(qint64 index)
{
    // The setters below send the change signals connected to Generate. Without the flag, one
    // preset could generate several times from a mix of old and new settings.
    mLoading = true;
    mCustomField->setText(QString());
    // Presets have no look-alike setting, so each one starts with this option off.
    mLookalikeCheck->setChecked(false);
    mEachCheck->setChecked(false);
    const auto& presets = RandomStringGenerator::Presets();
    if (index >= 0 && index < presets.size()) {
        const auto& preset = presets[index];
        SetSets(preset.upper, preset.lower, preset.digits, preset.symbols);
        if (!preset.extra.isEmpty())
            mCustomField->setText(preset.extra);
        mLengthSlider->setValue(preset.length);
        if (preset.oneOfEach)
            mEachCheck->setChecked(true);
    }
    // Must be cleared before the call below, which would otherwise return without doing anything.
    mLoading = false;
    Generate();
}

// Each box that changes sends its own toggled signal, so the caller sets mLoading first to avoid a
// run per box.
void RandomStringUI::SetSets(bool upper, bool lower, bool digits, bool symbols)
{
    mUpperCheck->setChecked(upper);
    mLowerCheck->setChecked(lower);
    mDigitCheck->setChecked(digits);
    mSymbolCheck->setChecked(symbols);
}

// Makes new strings from the current controls, even if only the count has changed; earlier strings
// are not kept.
void RandomStringUI::Generate()
{
    if (mLoading)
        return;
    // Updated here rather than by the slider's signal, so it is also right after a preset moved
    // the slider with mLoading set.
    mLengthValue->setText(QString::number(mLengthSlider->value()));
    RandomStringGenerator::Options options;
    options.upper = mUpperCheck->isChecked();
    options.lower = mLowerCheck->isChecked();
    options.digits = mDigitCheck->isChecked();
    options.symbols = mSymbolCheck->isChecked();
    options.extra = mCustomField->text();
    options.noLookalikes = mLookalikeCheck->isChecked();
    options.oneOfEach = mEachCheck->isChecked();
    options.length = mLengthSlider->value();
    options.countText = mCountField->text();
    const RandomStringGenerator::Result result = mGenerator.Generate(options);
    // After a failure this is empty, so the old strings disappear from the area and from Copy and
    // Save, and the status line gives the reason.
    mOutput = result.output;
    mOutputArea->setPlainText(mOutput);
    ShowStatus(mStatusLabel, result.status, !result.ok);
}

// Shares the status line with Generate, so the next result replaces the message.
void RandomStringUI::FileError(const QString& message)
{
    ShowStatus(mStatusLabel, message, true);
}
