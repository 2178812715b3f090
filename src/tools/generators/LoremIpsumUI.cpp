/*
 * Lays out the placeholder text view and connects its controls to one method, Generate. Opening
 * the view, pressing a unit segment, toggling a check box or clicking the button all lead there.
 * Generate hands the current settings to the generator, then spreads the result over the count
 * field, the output area and the status line. Editing the count alone changes nothing until one of
 * those triggers runs.
 */
#include "tools/generators/LoremIpsumUI.h"
#include "app/SegmentedButton.h"
#include "tools/generators/GeneratorText.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ToolWidgets;
using E = AnchorLayout::Edge;

LoremIpsumUI::LoremIpsumUI(QWidget* parent) : GeneratorView(parent)
{
    mCard1 = new ToolCard(this, Layout(), QRect(4, 4, 736, 72));
    mCard1->setObjectName(QStringLiteral("Card1"));
    mCountLabel = MakeLabel(mCard1, QStringLiteral("CountLabel"), QStringLiteral("Count"));
    mCard1->Add(mCountLabel, QRect(12, 13, 50, 20));
    mCountField = MakeField(mCard1, QStringLiteral("CountField"), QStringLiteral("3"));
    mCard1->Add(mCountField, QRect(64, 12, 70, 22));
    mUnitMenu = new SegmentedButton({QStringLiteral("Paragraphs"), QStringLiteral("Sentences"), QStringLiteral("Words")}, mCard1);
    mUnitMenu->setObjectName(QStringLiteral("UnitMenu"));
    mUnitMenu->SetSelectedSegmentIndex(LoremIpsumGenerator::Paragraphs);
    // Takes no keyboard focus, so the tab order below goes from the count field straight to the
    // button.
    mUnitMenu->setFocusPolicy(Qt::NoFocus);
    mCard1->Add(mUnitMenu, QRect(146, 12, 270, 24));
    mGenerateButton = MakeButton(mCard1, QStringLiteral("GenerateButton"), QStringLiteral("Generate"));
    mCard1->Add(mGenerateButton, QRect(430, 12, 100, 20));
    SetDefaultButton(mGenerateButton);
    mStartCheck = MakeCheck(mCard1, QStringLiteral("StartCheck"), QStringLiteral("Start with 'Lorem ipsum'"), true);
    mCard1->Add(mStartCheck, QRect(12, 46, 220, 20));
    mHtmlCheck = MakeCheck(mCard1, QStringLiteral("HtmlCheck"), QStringLiteral("Wrap in <p> tags"), false);
    mCard1->Add(mHtmlCheck, QRect(244, 46, 200, 20));

    mOutputArea = MakeOutputArea(this, QStringLiteral("OutputArea"));
    Layout()->Add(mOutputArea, QRect(12, 80, 720, 616), E::Left | E::Top | E::Right | E::Bottom);
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy"));
    Layout()->Add(mCopyButton, QRect(12, 712, 80, 20), E::Left | E::Bottom);
    mStatusLabel = MakeLabel(this, QStringLiteral("StatusLabel"), QString());
    Layout()->Add(mStatusLabel, QRect(100, 714, 630, 20), E::Left | E::Bottom);

    setTabOrder(mCountField, mGenerateButton);
    setTabOrder(mGenerateButton, mStartCheck);
    setTabOrder(mStartCheck, mHtmlCheck);
    setTabOrder(mHtmlCheck, mOutputArea);
    setTabOrder(mOutputArea, mCopyButton);

    // The index sent with the signal is dropped because Generate asks the control itself. This
    // relies on the selection being up to date when Pressed is emitted.
    connect(mUnitMenu, &SegmentedButton::Pressed, this, [this](int) { Generate(); });
    connect(mGenerateButton, &QPushButton::clicked, this, &LoremIpsumUI::Generate);
    connect(mStartCheck, &QCheckBox::toggled, this, &LoremIpsumUI::Generate);
    connect(mHtmlCheck, &QCheckBox::toggled, this, &LoremIpsumUI::Generate);
    // Copies the stored text, not the contents of the output area.
    connect(mCopyButton, &QPushButton::clicked, this, [this] { CopyText(mOutput); });
}

void LoremIpsumUI::Event_Opening()
{
    // Changes only the size, so the area keeps the font family it was given.
    QFont font = mOutputArea->font();
    font.setPointSize(14);
    mOutputArea->setFont(font);
    Generate();
}

void LoremIpsumUI::Generate()
{
    const LoremIpsumGenerator::Result result = mGenerator.Generate(mUnitMenu->SelectedSegmentIndex(), GeneratorText::TextToInt64(mCountField->text()),
                                                                   mStartCheck->isChecked(), mHtmlCheck->isChecked());
    // Shows the count really used, so a number outside the limits is replaced by the clamped one.
    // Nothing here listens to the field's text changes, so writing to it does not start another
    // run.
    mCountField->setText(QString::number(result.count));
    mOutput = result.text;
    mOutputArea->setPlainText(mOutput);
    ShowStatus(mStatusLabel, result.status, false);
}
