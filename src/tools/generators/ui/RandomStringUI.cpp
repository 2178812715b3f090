/*
 * Builds the random string view, applies presets and regenerates the output whenever an option
 * changes. The slider, the text fields and the check boxes are all connected to Generate, which
 * collects their state into Options and shows the Result. Since a preset changes several controls
 * at once, mLoading holds Generate back until they are all set. Opening the view fills the preset
 * menu, lifts that guard and applies the first preset.
 */
#include "tools/generators/ui/RandomStringUI.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

using namespace ToolWidgets;

RandomStringUI::RandomStringUI(QWidget* parent) : GeneratorView(parent)
{
    ToolCard* card = AddOptionsCard(108);
    mPresetLabel = MakeLabel(card, QStringLiteral("PresetLabel"), QStringLiteral("Preset"));
    Place(mPresetLabel, QRect(12, 13, 44, 20));
    mPresetMenu = new QComboBox(card);
    mPresetMenu->setObjectName(QStringLiteral("PresetMenu"));
    Place(mPresetMenu, QRect(58, 11, 130, 22));
    mLengthLabel = MakeLabel(card, QStringLiteral("LengthLabel"), QStringLiteral("Length"));
    Place(mLengthLabel, QRect(200, 13, 46, 20));
    mLengthSlider = new QSlider(Qt::Horizontal, card);
    mLengthSlider->setObjectName(QStringLiteral("LengthSlider"));
    // The range has to be set before the value, because QSlider forces a value into the range it
    // has at that moment.
    mLengthSlider->setRange(RandomStringGenerator::MinLength, RandomStringGenerator::MaxLength);
    mLengthSlider->setValue(20);
    mLengthSlider->setSingleStep(1);
    mLengthSlider->setPageStep(8);
    mLengthSlider->setTickPosition(QSlider::NoTicks);
    // With tracking on, valueChanged fires during a drag, so the strings and the length label
    // follow the handle.
    mLengthSlider->setTracking(true);
    Place(mLengthSlider, QRect(248, 11, 130, 23));
    // Must repeat the slider's starting value by hand, since valueChanged is not connected yet.
    mLengthValue = MakeLabel(card, QStringLiteral("LengthValue"), QStringLiteral("20"));
    Place(mLengthValue, QRect(380, 13, 32, 20));
    mCountLabel = MakeLabel(card, QStringLiteral("CountLabel"), QStringLiteral("Count"));
    Place(mCountLabel, QRect(424, 13, 40, 20));
    mCountField = MakeField(card, QStringLiteral("CountField"), QStringLiteral("5"));
    Place(mCountField, QRect(468, 11, 56, 22));
    QPushButton* generate = AddGenerateButton(QRect(536, 12, 90, 20));
    SetDefaultButton(nullptr);

    mUpperCheck = MakeCheck(card, QStringLiteral("UpperCheck"), QStringLiteral("Uppercase"), true);
    Place(mUpperCheck, QRect(12, 46, 100, 20), TopLeft, QRect(12, 46, 90, 20));
    mLowerCheck = MakeCheck(card, QStringLiteral("LowerCheck"), QStringLiteral("Lowercase"), true);
    Place(mLowerCheck, QRect(116, 46, 100, 20), TopLeft, QRect(106, 46, 88, 20));
    mDigitCheck = MakeCheck(card, QStringLiteral("DigitCheck"), QStringLiteral("Digits"), true);
    Place(mDigitCheck, QRect(220, 46, 80, 20), TopLeft, QRect(198, 46, 62, 20));
    mSymbolCheck = MakeCheck(card, QStringLiteral("SymbolCheck"), QStringLiteral("Symbols"), false);
    Place(mSymbolCheck, QRect(304, 46, 90, 20), TopLeft, QRect(264, 46, 78, 20));
    mLookalikeCheck = MakeCheck(card, QStringLiteral("LookalikeCheck"), QStringLiteral("No look-alikes"), false);
    Place(mLookalikeCheck, QRect(398, 46, 150, 20), TopLeft, QRect(346, 46, 110, 20));
    mEachCheck = MakeCheck(card, QStringLiteral("EachCheck"), QStringLiteral("One of each set"), false);
    Place(mEachCheck, QRect(552, 46, 170, 20), TopLeft, QRect(460, 46, 170, 20));
    mCustomLabel = MakeLabel(card, QStringLiteral("CustomLabel"), QStringLiteral("Also include"));
    Place(mCustomLabel, QRect(12, 77, 84, 20));
    mCustomField = MakeField(card, QStringLiteral("CustomField"), QString());
    mCustomField->setPlaceholderText(QStringLiteral("Extra characters to draw from"));
    Place(mCustomField, QRect(100, 75, 300, 22));

    AddOutputArea(QRect(12, 120, 720, 586), false);
    CopyRow row;
    row.top = 714;
    row.buttonWidth = 70;
    row.statusLeft = 172;
    row.saveName = QStringLiteral("random-strings.txt");
    row.saveCaption = QStringLiteral("Save...");
    row.copyReports = true;
    AddCopyRow(row);
    SetTabChain({mPresetMenu, mLengthSlider, mCountField, generate, mUpperCheck, mLowerCheck, mDigitCheck, mSymbolCheck,
                 mLookalikeCheck, mEachCheck, mCustomField, OutputArea(), CopyButton(), SaveButton()});

    // An index of 5 or more leaves the controls as they are. QComboBox reports -1 when nothing is
    // selected; that passes this test and is caught by the range check in ApplyPreset.
    connect(mPresetMenu, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 5)
            ApplyPreset(index);
    });
    // These signals carry a value that Generate does not take. Qt lets a slot ignore extra
    // arguments, and Generate reads every control itself.
    connect(mLengthSlider, &QSlider::valueChanged, this, &RandomStringUI::Generate);
    connect(mCountField, &QLineEdit::textChanged, this, &RandomStringUI::Generate);
    for (QCheckBox* check : {mUpperCheck, mLowerCheck, mDigitCheck, mSymbolCheck, mLookalikeCheck, mEachCheck})
        connect(check, &QCheckBox::toggled, this, &RandomStringUI::Generate);
    connect(mCustomField, &QLineEdit::textChanged, this, &RandomStringUI::Generate);
}

void RandomStringUI::Event_Opening()
{
    QFont font(MonospaceFontName());
    font.setPointSize(14);
    OutputArea()->setFont(font);
    {
        // Filling the menu must not apply a preset on its own.
        const QSignalBlocker blocker(mPresetMenu);
        // Emptied first so that opening the view again does not list the presets twice.
        mPresetMenu->clear();
        for (const auto& preset : RandomStringGenerator::Presets())
            mPresetMenu->addItem(preset.caption);
        mPresetMenu->addItem(QStringLiteral("Custom"));
        // The blocker hides this selection from the handler, so the first preset is applied by the
        // explicit call below.
        mPresetMenu->setCurrentIndex(0);
    }
    mLoading = false;
    ApplyPreset(0);
}

// Resets the controls that presets only switch on, then sets the rest from the preset and
// generates once. Without mLoading, each control that changed would start its own run with a mix
// of old and new settings. The preset menu is not updated here.
void RandomStringUI::ApplyPreset(qint64 index)
{
    mLoading = true;
    mCustomField->setText(QString());
    mLookalikeCheck->setChecked(false);
    mEachCheck->setChecked(false);
    const auto& presets = RandomStringGenerator::Presets();
    // An index outside the list still clears the extra characters and the two option boxes, but
    // leaves the character sets and the length alone.
    if (index >= 0 && index < presets.size()) {
        const auto& preset = presets[index];
        SetSets(preset.upper, preset.lower, preset.digits, preset.symbols);
        if (!preset.extra.isEmpty())
            mCustomField->setText(preset.extra);
        mLengthSlider->setValue(preset.length);
        if (preset.oneOfEach)
            mEachCheck->setChecked(true);
    }
    // Must come before the call, or Generate would return at once and the old output would stay.
    mLoading = false;
    Generate();
}

// Outside ApplyPreset, each box that really changes calls Generate through its toggled signal.
// Going from upper, lower and digits to digits alone changes two boxes and so gives two runs;
// setting a box to the state it already has gives none.
void RandomStringUI::SetSets(bool upper, bool lower, bool digits, bool symbols)
{
    mUpperCheck->setChecked(upper);
    mLowerCheck->setChecked(lower);
    mDigitCheck->setChecked(digits);
    mSymbolCheck->setChecked(symbols);
}

void RandomStringUI::Generate()
{
    // Covers both the time before the view is opened and the middle of ApplyPreset. The length
    // label is skipped too, but the Generate call that ends ApplyPreset brings it up to date.
    if (mLoading)
        return;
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
    // Passed on as typed and not written back to the field. Since textChanged leads here,
    // replacing the text would call Generate again and disturb the user's typing.
    options.countText = mCountField->text();
    const RandomStringGenerator::Result result = mGenerator.Generate(options);
    // The output is replaced even when the result is not ok, so strings from earlier settings do
    // not stay beside an error message.
    SetOutput(result.output);
    SetStatus(result.status, !result.ok);
}
