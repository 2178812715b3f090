/*
 * Builds the placeholder text view and passes its settings to a LoremIpsumGenerator. Opening the
 * view, pressing a unit segment or toggling either check box runs Generate, which reads the
 * controls afresh and shows the text, count and status that come back. Typing a count does not
 * regenerate by itself.
 */
#include "tools/generators/ui/LoremIpsumUI.h"
#include "ui/SegmentedButton.h"
#include "tools/generators/GeneratorText.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace ToolWidgets;

LoremIpsumUI::LoremIpsumUI(QWidget* parent) : GeneratorView(parent)
{
    ToolCard* card = AddOptionsCard(72);
    mCountLabel = MakeLabel(card, QStringLiteral("CountLabel"), QStringLiteral("Count"));
    mCountField = MakeField(card, QStringLiteral("CountField"), QStringLiteral("3"));
    // The selected index is passed to the generator as the unit, so the caption order must match
    // its unit values, where Paragraphs is the one selected at the start.
    mUnitMenu = new SegmentedButton({QStringLiteral("Paragraphs"), QStringLiteral("Sentences"), QStringLiteral("Words")}, card);
    mUnitMenu->setObjectName(QStringLiteral("UnitMenu"));
    mUnitMenu->SetSelectedSegmentIndex(LoremIpsumGenerator::Paragraphs);
    mUnitMenu->setFocusPolicy(Qt::NoFocus);
    mStartCheck = MakeCheck(card, QStringLiteral("StartCheck"), QStringLiteral("Start with 'Lorem ipsum'"), true);
    mHtmlCheck = MakeCheck(card, QStringLiteral("HtmlCheck"), QStringLiteral("Wrap in <p> tags"), false);
    Place({
        {mCountLabel, QRect(12, 13, 50, 20)},
        {mCountField, QRect(64, 12, 70, 22)},
        {mUnitMenu, QRect(146, 12, 270, 24)},
        {mStartCheck, QRect(12, 46, 220, 20)},
        {mHtmlCheck, QRect(244, 46, 200, 20)},
    });
    AddGenerateButton(QRect(430, 12, 100, 20));
    AddOutputArea(QRect(12, 80, 720, 616));
    AddCopyRow({});
    SetTabChain({mCountField, GenerateButton(), mStartCheck, mHtmlCheck, OutputArea(), CopyButton()});

    // The connections come last, so setting the starting states above cannot call Generate on a
    // half-built view.
    connect(mUnitMenu, &SegmentedButton::Pressed, this, [this](int) { Generate(); });
    connect(mStartCheck, &QCheckBox::toggled, this, &LoremIpsumUI::Generate);
    connect(mHtmlCheck, &QCheckBox::toggled, this, &LoremIpsumUI::Generate);
}

void LoremIpsumUI::Event_Opening()
{
    // Starts from the area's own font, so only the size changes and the family is kept.
    QFont font = OutputArea()->font();
    font.setPointSize(14);
    OutputArea()->setFont(font);
    Generate();
}

void LoremIpsumUI::Generate()
{
    const LoremIpsumGenerator::Result result = mGenerator.Generate(mUnitMenu->SelectedSegmentIndex(), GeneratorText::TextToInt64(mCountField->text()),
                                                                   mStartCheck->isChecked(), mHtmlCheck->isChecked());
    // Shows the count the generator reports, which replaces whatever was typed.
    mCountField->setText(QString::number(result.count));
    SetOutput(result.text);
    SetStatus(result.status, false);
}
