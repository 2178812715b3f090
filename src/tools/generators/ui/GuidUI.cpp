/*
 * Builds the GUID view and fills its output. Opening the view and pressing a format segment both
 * call Generate, which limits the typed count, writes the result back to the field and lists that
 * many GUIDs. NewGuid reads the selected segment on each call, so the format is kept in the
 * control alone.
 */
#include "tools/generators/ui/GuidUI.h"
#include "ui/SegmentedButton.h"
#include "tools/generators/GeneratorText.h"
#include "tools/generators/GuidGenerator.h"
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>

using namespace ToolWidgets;

GuidUI::GuidUI(QWidget* parent) : GeneratorView(parent)
{
    ToolCard* card = AddOptionsCard(40);
    mCountLabel = MakeLabel(card, QStringLiteral("CountLabel"), QStringLiteral("Count"));
    mCountField = MakeField(card, QStringLiteral("CountField"), QStringLiteral("1"));
    // The selected index goes to GuidGenerator::NewGuid as the format, so the captions must stay
    // in the order of the generator's format values.
    mFormatMenu = new SegmentedButton({QStringLiteral("Lowercase"), QStringLiteral("Uppercase"), QStringLiteral("No hyphens"), QStringLiteral("{Braces}")}, card);
    mFormatMenu->setObjectName(QStringLiteral("FormatMenu"));
    mFormatMenu->SetSelectedSegmentIndex(GuidGenerator::Lowercase);
    mFormatMenu->setFocusPolicy(Qt::NoFocus);
    Place({
        {mCountLabel, QRect(12, 13, 50, 20)},
        {mCountField, QRect(64, 12, 60, 22)},
        {mFormatMenu, QRect(136, 12, 360, 24)},
    });
    AddGenerateButton(QRect(508, 12, 100, 20));
    AddOutputArea(QRect(12, 46, 720, 650));
    AddCopyRow({});
    SetTabChain({mCountField, GenerateButton(), OutputArea(), CopyButton()});

    connect(mFormatMenu, &SegmentedButton::Pressed, this, [this](int) { Generate(); });
}

void GuidUI::Event_Opening()
{
    QFont font(MonospaceFontName());
    font.setPointSize(14);
    OutputArea()->setFont(font);
    Generate();
}

void GuidUI::Generate()
{
    // The count is clamped before the loop and written back, so the field shows how many GUIDs
    // were really made.
    const qint64 count = GuidGenerator::ClampCount(GeneratorText::TextToInt64(mCountField->text()));
    mCountField->setText(QString::number(count));
    QStringList guids;
    guids.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        guids << NewGuid();
    // The line break goes only between entries: three GUIDs give two breaks and none at the end.
    SetOutput(guids.join(QLatin1Char('\n')));
    SetStatus(GuidGenerator::StatusText(count), false);
}

QString GuidUI::NewGuid()
{
    return GuidGenerator::NewGuid(mFormatMenu->SelectedSegmentIndex());
}
