/*
 * Lays out the random number view and passes its field texts, unchecked, to RandomNumberLogic,
 * which does the validation. Opening the view, pressing a separator segment or clicking the button
 * starts a new draw. Edits to the fields and the duplicates check box wait for the next draw. A
 * failed request changes only the status line, so the last good numbers stay on screen.
 */
#include "tools/generators/RandomNumberUI.h"
#include "app/SegmentedButton.h"
#include "tools/generators/RandomNumberLogic.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ToolWidgets;
using E = AnchorLayout::Edge;

RandomNumberUI::RandomNumberUI(QWidget* parent) : GeneratorView(parent)
{
    mCard1 = new ToolCard(this, Layout(), QRect(4, 4, 736, 72));
    mCard1->setObjectName(QStringLiteral("Card1"));
    mMinLabel = MakeLabel(mCard1, QStringLiteral("MinLabel"), QStringLiteral("Min"));
    mCard1->Add(mMinLabel, QRect(12, 13, 34, 20));
    mMinField = MakeField(mCard1, QStringLiteral("MinField"), QStringLiteral("1"));
    mCard1->Add(mMinField, QRect(48, 12, 110, 22));
    mMaxLabel = MakeLabel(mCard1, QStringLiteral("MaxLabel"), QStringLiteral("Max"));
    mCard1->Add(mMaxLabel, QRect(172, 13, 34, 20));
    mMaxField = MakeField(mCard1, QStringLiteral("MaxField"), QStringLiteral("100"));
    mCard1->Add(mMaxField, QRect(208, 12, 110, 22));
    mCountLabel = MakeLabel(mCard1, QStringLiteral("CountLabel"), QStringLiteral("Count"));
    mCard1->Add(mCountLabel, QRect(332, 13, 46, 20));
    mCountField = MakeField(mCard1, QStringLiteral("CountField"), QStringLiteral("10"));
    mCard1->Add(mCountField, QRect(380, 12, 70, 22));
    mUniqueCheck = MakeCheck(mCard1, QStringLiteral("UniqueCheck"), QStringLiteral("No duplicates"), false);
    mCard1->Add(mUniqueCheck, QRect(12, 46, 130, 20));
    mSeparatorMenu = new SegmentedButton({QStringLiteral("New line"), QStringLiteral("Comma"), QStringLiteral("Space")}, mCard1);
    mSeparatorMenu->setObjectName(QStringLiteral("SeparatorMenu"));
    // The segment captions must stay in the order of the Separator enum, because the selected
    // index is used directly as the separator.
    mSeparatorMenu->SetSelectedSegmentIndex(RandomNumberLogic::NewLine);
    // Keeps the control out of the keyboard focus chain, so the tab order goes from the check box
    // to the button.
    mSeparatorMenu->setFocusPolicy(Qt::NoFocus);
    mCard1->Add(mSeparatorMenu, QRect(152, 46, 240, 24));
    mGenerateButton = MakeButton(mCard1, QStringLiteral("GenerateButton"), QStringLiteral("Generate"));
    mCard1->Add(mGenerateButton, QRect(404, 46, 100, 20));
    SetDefaultButton(mGenerateButton);

    mOutputArea = MakeOutputArea(this, QStringLiteral("OutputArea"));
    Layout()->Add(mOutputArea, QRect(12, 80, 720, 616), E::Left | E::Top | E::Right | E::Bottom);
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy"));
    Layout()->Add(mCopyButton, QRect(12, 712, 80, 20), E::Left | E::Bottom);
    mStatusLabel = MakeLabel(this, QStringLiteral("StatusLabel"), QString());
    Layout()->Add(mStatusLabel, QRect(100, 714, 630, 20), E::Left | E::Bottom);

    setTabOrder(mMinField, mMaxField);
    setTabOrder(mMaxField, mCountField);
    setTabOrder(mCountField, mUniqueCheck);
    setTabOrder(mUniqueCheck, mGenerateButton);
    setTabOrder(mGenerateButton, mOutputArea);
    setTabOrder(mOutputArea, mCopyButton);

    // Draws new numbers instead of joining the present ones again with the other separator, as the
    // values are not kept.
    connect(mSeparatorMenu, &SegmentedButton::Pressed, this, [this](int) { Generate(); });
    connect(mGenerateButton, &QPushButton::clicked, this, &RandomNumberUI::Generate);
    // The output area is the only place the numbers are stored, so Copy reads them from there,
    // even after a later request has failed.
    connect(mCopyButton, &QPushButton::clicked, this, [this] { CopyText(mOutputArea->toPlainText()); });
}

// The fields already hold 1, 100 and 10, so the view opens with ten numbers rather than an empty
// area.
void RandomNumberUI::Event_Opening()
{
    QFont font(MonospaceFontName());
    font.setPointSize(14);
    mOutputArea->setFont(font);
    Generate();
}

// Gathers a request from the controls and shows its result. The fields are not rewritten, so a
// wrong entry stays there to be corrected.
void RandomNumberUI::Generate()
{
    RandomNumberLogic::Request request;
    request.minText = mMinField->text();
    request.maxText = mMaxField->text();
    request.countText = mCountField->text();
    request.unique = mUniqueCheck->isChecked();
    request.separator = mSeparatorMenu->SelectedSegmentIndex();
    const RandomNumberLogic::Result result = RandomNumberLogic::Generate(request);
    if (result.ok)
        mOutputArea->setPlainText(result.output);
    // The message is shown in both cases: a summary after success, the reason after failure,
    // marked as an error.
    SetStatus(result.message, !result.ok);
}

void RandomNumberUI::SetStatus(const QString& message, bool isError)
{
    ShowStatus(mStatusLabel, message, isError);
}
