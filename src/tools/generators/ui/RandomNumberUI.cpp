/*
 * Builds the random number view and connects it to RandomNumberLogic. Generate packs the state of
 * the controls into a Request, and the Result decides whether the output is replaced and whether
 * the status is shown as an error. It runs when the view opens and when a separator segment is
 * pressed.
 */
#include "tools/generators/ui/RandomNumberUI.h"
#include "ui/SegmentedButton.h"
#include "tools/generators/RandomNumberLogic.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ToolWidgets;

RandomNumberUI::RandomNumberUI(QWidget* parent) : GeneratorView(parent)
{
    ToolCard* card = AddOptionsCard(72);
    mMinLabel = MakeLabel(card, QStringLiteral("MinLabel"), QStringLiteral("Min"));
    mMinField = MakeField(card, QStringLiteral("MinField"), QStringLiteral("1"));
    mMaxLabel = MakeLabel(card, QStringLiteral("MaxLabel"), QStringLiteral("Max"));
    mMaxField = MakeField(card, QStringLiteral("MaxField"), QStringLiteral("100"));
    mCountLabel = MakeLabel(card, QStringLiteral("CountLabel"), QStringLiteral("Count"));
    mCountField = MakeField(card, QStringLiteral("CountField"), QStringLiteral("10"));
    mUniqueCheck = MakeCheck(card, QStringLiteral("UniqueCheck"), QStringLiteral("No duplicates"), false);
    // The selected index becomes request.separator, so the captions must stay in the order of the
    // separator values in RandomNumberLogic.
    mSeparatorMenu = new SegmentedButton({QStringLiteral("New line"), QStringLiteral("Comma"), QStringLiteral("Space")}, card);
    mSeparatorMenu->setObjectName(QStringLiteral("SeparatorMenu"));
    mSeparatorMenu->SetSelectedSegmentIndex(RandomNumberLogic::NewLine);
    mSeparatorMenu->setFocusPolicy(Qt::NoFocus);
    Place({
        {mMinLabel, QRect(12, 13, 34, 20)},
        {mMinField, QRect(48, 12, 110, 22)},
        {mMaxLabel, QRect(172, 13, 34, 20)},
        {mMaxField, QRect(208, 12, 110, 22)},
        {mCountLabel, QRect(332, 13, 46, 20)},
        {mCountField, QRect(380, 12, 70, 22)},
        {mUniqueCheck, QRect(12, 46, 130, 20)},
        {mSeparatorMenu, QRect(152, 46, 240, 24)},
    });
    AddGenerateButton(QRect(404, 46, 100, 20));
    AddOutputArea(QRect(12, 80, 720, 616));
    AddCopyRow({});
    SetTabChain({mMinField, mMaxField, mCountField, mUniqueCheck, GenerateButton(), OutputArea(), CopyButton()});

    // A new separator draws new numbers rather than joining the old ones again. The check box has
    // no such connection, so a change to it takes effect at the next Generate.
    connect(mSeparatorMenu, &SegmentedButton::Pressed, this, [this](int) { Generate(); });
}

void RandomNumberUI::Event_Opening()
{
    QFont font(MonospaceFontName());
    font.setPointSize(14);
    OutputArea()->setFont(font);
    Generate();
}

void RandomNumberUI::Generate()
{
    RandomNumberLogic::Request request;
    // The three fields go over as raw text, so reading the numbers and rejecting bad ones is left
    // to RandomNumberLogic, whose message reports the outcome.
    request.minText = mMinField->text();
    request.maxText = mMaxField->text();
    request.countText = mCountField->text();
    request.unique = mUniqueCheck->isChecked();
    request.separator = mSeparatorMenu->SelectedSegmentIndex();
    const RandomNumberLogic::Result result = RandomNumberLogic::Generate(request);
    // On failure the previous numbers stay in the output area and only the status line changes.
    if (result.ok)
        SetOutput(result.output);
    SetStatus(result.message, !result.ok);
}
