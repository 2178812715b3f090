/*
 * Converts between JSON and delimited text in either direction, with JsonCsvLogic doing the
 * conversion and TransformView supplying the editors. The selected mode segment is the only record
 * of the direction; labels, visible options, editor languages, the sample and the file name are
 * all derived from it. Whatever changes the direction must therefore call UpdateControls, and then
 * Convert if the output is to follow.
 */
#include "tools/json/ui/JsonCsvUI.h"
#include "ui/SegmentedButton.h"
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include "tools/json/JsonCsvLogic.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

using namespace ToolWidgets;

namespace {
TransformView::Design ConverterDesign()
{
    return TransformView::Design{
        .cardHeight = 76,
        .inputTop = 108,
        .inputHeight = 236,
        .outputTop = 376,
        .outputHeight = 320,
        .inputCaption = QStringLiteral("JSON"),
        .outputCaption = QStringLiteral("CSV"),
        .inputLanguage = QStringLiteral("json"),
        .outputLanguage = QStringLiteral("text"),
        .delayMs = JsonCsvUI::ReconvertDelayMs,
    };
}
} // namespace

JsonCsvUI::JsonCsvUI(QWidget* parent) : TransformView(ConverterDesign(), parent)
{
    mModeMenu = new SegmentedButton({QStringLiteral("JSON to CSV"), QStringLiteral("CSV to JSON")}, Card1());
    mModeMenu->setObjectName(QStringLiteral("ModeMenu"));
    // The segment index doubles as the direction value, so the order of the two labels must match
    // the constants in JsonCsvLogic.
    mModeMenu->SetSelectedSegmentIndex(JsonCsvLogic::JsonToCsv);
    mModeMenu->setFocusPolicy(Qt::NoFocus);
    mDelimMenu = new QComboBox(Card1());
    mDelimMenu->setObjectName(QStringLiteral("DelimMenu"));
    mFlattenCheck = MakeCheck(Card1(), QStringLiteral("FlattenCheck"), QStringLiteral("Flatten nested objects"), false);
    mHeaderCheck = MakeCheck(Card1(), QStringLiteral("HeaderCheck"), QStringLiteral("Header row"), true);
    // The header and type options apply to CSV input only, so they start hidden. The header check
    // sits at the same place as the flatten check, so the two must not be shown together.
    mHeaderCheck->setVisible(false);
    mTypedCheck = MakeCheck(Card1(), QStringLiteral("TypedCheck"), QStringLiteral("Numbers and booleans"), true);
    mTypedCheck->setVisible(false);
    Place({
        {mModeMenu, QRect(12, 46, 230, 24)},
        {mDelimMenu, QRect(254, 45, 170, 22)},
        {mFlattenCheck, QRect(436, 47, 190, 20)},
        {mHeaderCheck, QRect(436, 47, 110, 20)},
        {mTypedCheck, QRect(552, 47, 172, 20)},
    });
    AddBottomRow({{CopyButton(), 80}, {SaveButton(), 80}, {MakeUseAsInputButton(), 130}}, BottomRowTop, StatusTop, 330);
    SetTabChain({SelectFileButton(), ClipboardButton(), SampleButton(), ClearButton(), mDelimMenu, mFlattenCheck,
                 mHeaderCheck, mTypedCheck, InputArea(), OutputArea(), CopyButton(), SaveButton(), SwapButton()});

    connect(mModeMenu, &SegmentedButton::Pressed, this, [this](int) { ModeMenu_Pressed(); });
    // This signal also fires when code changes the index, not just the user, which is why
    // Event_Opening blocks it while filling the menu.
    connect(mDelimMenu, &QComboBox::currentIndexChanged, this, [this](int) { Convert(); });
    connect(mFlattenCheck, &QCheckBox::toggled, this, [this] { Convert(); });
    connect(mHeaderCheck, &QCheckBox::toggled, this, [this] { Convert(); });
    connect(mTypedCheck, &QCheckBox::toggled, this, [this] { Convert(); });
}

void JsonCsvUI::Event_Opening()
{
    {
        // Filling the menu must not convert before the view is set up.
        const QSignalBlocker block(mDelimMenu);
        mDelimMenu->addItems(JsonCsvLogic::DelimiterMenuRows());
        mDelimMenu->setCurrentIndex(JsonCsvLogic::Comma);
    }
    TransformView::Event_Opening();
    // Brings labels, options and languages in line with the direction, which the constructor only
    // set on the segment.
    UpdateControls();
}

int JsonCsvUI::Direction() const
{
    return mModeMenu->SelectedSegmentIndex();
}

void JsonCsvUI::SetDirection(int direction)
{
    mModeMenu->SetSelectedSegmentIndex(direction);
    UpdateControls();
}

void JsonCsvUI::TextReceived(const QString& text)
{
    // The direction is chosen from the text before the text goes in, because the conversion, the
    // labels and the editor languages depend on it.
    SetDirection(JsonCsvLogic::DirectionForText(text));
    ReplaceInput(text);
    Convert();
}

QString JsonCsvUI::SampleRequested()
{
    return JsonCsvLogic::Sample(Direction());
}

QString JsonCsvUI::SuggestedFileName() const
{
    return JsonCsvLogic::SuggestedFileName(Direction());
}

// The result may depend on the text as well as on the menu row and the direction, so the caller
// passes the text it is asking about.
QString JsonCsvUI::Delimiter(const QString& text) const
{
    return JsonCsvLogic::Delimiter(mDelimMenu->currentIndex(), Direction(), text);
}

// Only adjusts what is shown and starts no conversion, so callers that change the direction call
// Convert afterwards.
void JsonCsvUI::UpdateControls()
{
    const int direction = Direction();
    InputLabel()->setText(JsonCsvLogic::InputLabel(direction));
    OutputLabel()->setText(JsonCsvLogic::OutputLabel(direction));
    const bool toCsv = direction == JsonCsvLogic::JsonToCsv;
    mFlattenCheck->setVisible(toCsv);
    mHeaderCheck->setVisible(!toCsv);
    mTypedCheck->setVisible(!toCsv);
    // The two editors trade languages with the direction, so highlighting is set again for both.
    CodeEditors::SetLanguage(InputArea(), JsonCsvLogic::InputLanguage(direction));
    CodeEditors::SetLanguage(OutputArea(), JsonCsvLogic::OutputLanguage(direction));
}

TransformView::Result JsonCsvUI::Transform(const QString& input)
{
    // The options are read from the widgets during the call, so this must run on the GUI thread.
    // Every option is passed in both directions, including those whose controls are hidden.
    const JsonCsvLogic::Result r = JsonCsvLogic::Convert(input, Direction(), mDelimMenu->currentIndex(),
                                                         mFlattenCheck->isChecked(), mHeaderCheck->isChecked(),
                                                         mTypedCheck->isChecked());
    // The last value is -1 because this conversion reports no error position in the input.
    return {r.output, r.status, r.isError, -1};
}

void JsonCsvUI::ModeMenu_Pressed()
{
    // The other direction starts from an empty input; Undo brings it back.
    UpdateControls();
    ReplaceInput(QString());
    Convert();
}

void JsonCsvUI::CopyRequested()
{
    CopyText(OutputText());
    SetStatus(QStringLiteral("Copied."), false);
}

void JsonCsvUI::UseAsInputRequested()
{
    // The output is taken before the direction and the input change, since the conversion that
    // follows replaces it.
    const QString taken = OutputText();
    // The old output is in the other format, so the direction flips with it. JSON converted to CSV
    // becomes CSV input to be converted back to JSON.
    SetDirection(Direction() == JsonCsvLogic::JsonToCsv ? JsonCsvLogic::CsvToJson : JsonCsvLogic::JsonToCsv);
    ReplaceInput(taken);
    Convert();
}
