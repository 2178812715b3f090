/*
 * Shows a list of freshly made GUIDs with a count, a format choice and a copy button. Opening the
 * view, pressing a format segment and pressing the Generate button all lead to Generate, which
 * reads the count field and replaces the whole output. Each GUID takes its form from the segment
 * selected at that moment. The status label then reports how many were made.
 */
#include "tools/generators/GuidUI.h"
#include "app/SegmentedButton.h"
#include "tools/generators/GeneratorText.h"
#include "tools/generators/GuidGenerator.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

using namespace ToolWidgets;
using E = AnchorLayout::Edge;

GuidUI::GuidUI(QWidget* parent) : GeneratorView(parent)
{
    mCard1 = new ToolCard(this, Layout(), QRect(4, 4, 736, 40));
    mCard1->setObjectName(QStringLiteral("Card1"));
    mCountLabel = MakeLabel(mCard1, QStringLiteral("CountLabel"), QStringLiteral("Count"));
    mCard1->Add(mCountLabel, QRect(12, 13, 50, 20));
    mCountField = MakeField(mCard1, QStringLiteral("CountField"), QStringLiteral("1"));
    mCard1->Add(mCountField, QRect(64, 12, 60, 22));
    // The segment order has to match GuidGenerator::Form, since the selected index is passed on as
    // the form.
    mFormatMenu = new SegmentedButton({QStringLiteral("Lowercase"), QStringLiteral("Uppercase"), QStringLiteral("No hyphens"), QStringLiteral("{Braces}")}, mCard1);
    mFormatMenu->setObjectName(QStringLiteral("FormatMenu"));
    mFormatMenu->SetSelectedSegmentIndex(GuidGenerator::Lowercase);
    // Takes no keyboard focus, so the tab order below leaves it out.
    mFormatMenu->setFocusPolicy(Qt::NoFocus);
    mCard1->Add(mFormatMenu, QRect(136, 12, 360, 24));
    mGenerateButton = MakeButton(mCard1, QStringLiteral("GenerateButton"), QStringLiteral("Generate"));
    mCard1->Add(mGenerateButton, QRect(508, 12, 100, 20));
    SetDefaultButton(mGenerateButton);

    mOutputArea = MakeOutputArea(this, QStringLiteral("OutputArea"));
    Layout()->Add(mOutputArea, QRect(12, 46, 720, 650), E::Left | E::Top | E::Right | E::Bottom);
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy"));
    Layout()->Add(mCopyButton, QRect(12, 712, 80, 20), E::Left | E::Bottom);
    mStatusLabel = MakeLabel(this, QStringLiteral("StatusLabel"), QString());
    Layout()->Add(mStatusLabel, QRect(100, 714, 630, 20), E::Left | E::Bottom);

    setTabOrder(mCountField, mGenerateButton);
    setTabOrder(mGenerateButton, mOutputArea);
    setTabOrder(mOutputArea, mCopyButton);

    // Picking a format makes new GUIDs; the ones on show aren't reformatted.
    connect(mFormatMenu, &SegmentedButton::Pressed, this, [this](int) { Generate(); });
    connect(mGenerateButton, &QPushButton::clicked, this, &GuidUI::Generate);
    connect(mCopyButton, &QPushButton::clicked, this, [this] { CopyText(mOutputArea->toPlainText()); });
}

void GuidUI::Event_Opening()
{
    QFont font(MonospaceFontName());
    font.setPointSize(14);
    mOutputArea->setFont(font);
    Generate();
}

void GuidUI::Generate()
{
    // Text without leading digits reads as 0 and becomes 1, and 5000 becomes 1000. The count
    // really used goes back into the field.
    const qint64 count = GuidGenerator::ClampCount(GeneratorText::TextToInt64(mCountField->text()));
    mCountField->setText(QString::number(count));
    QStringList guids;
    guids.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        guids << NewGuid();
    // The line break stands between GUIDs, so copied text doesn't end in an empty line.
    mOutputArea->setPlainText(guids.join(QLatin1Char('\n')));
    SetStatus(GuidGenerator::StatusText(count), false);
}

QString GuidUI::NewGuid()
{
    return GuidGenerator::NewGuid(mFormatMenu->SelectedSegmentIndex());
}

void GuidUI::SetStatus(const QString& text, bool isError)
{
    ShowStatus(mStatusLabel, text, isError);
}
