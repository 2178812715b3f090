#include "tools/json/ui/JsonCsvUI.h"
#include "app/AnchorLayout.h"
#include "app/SegmentedButton.h"
#include "editor/control/CodeEditors.h"
#include "editor/control/Editor.h"
#include "editor/control/Editor.h"
#include "tools/json/JsonCsvLogic.h"
#include "tools/json/ui/JsonEditorText.h"
#include "app/ToolWidgets.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

using namespace ToolWidgets;
using E = AnchorLayout::Edge;

JsonCsvUI::JsonCsvUI(QWidget* parent)
    : ToolView(parent), mLayout(new AnchorLayout(this, QSize(DesignWidth, DesignHeight)))
{
    mCard1 = new ToolCard(this, mLayout, QRect(4, 4, 736, 76));
    mCard1->setObjectName(QStringLiteral("Card1"));
    mSelectFileButton = MakeButton(mCard1, QStringLiteral("SelectFileButton"), QStringLiteral("Open File\u2026"));
    mCard1->Add(mSelectFileButton, QRect(12, 12, 100, 20));
    mClipboardButton = MakeButton(mCard1, QStringLiteral("ClipboardButton"), QStringLiteral("Clipboard"));
    mCard1->Add(mClipboardButton, QRect(120, 12, 90, 20));
    mSampleButton = MakeButton(mCard1, QStringLiteral("SampleButton"), QStringLiteral("Sample"));
    mCard1->Add(mSampleButton, QRect(218, 12, 80, 20));
    mClearButton = MakeButton(mCard1, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    mCard1->Add(mClearButton, QRect(306, 12, 70, 20));
    mModeMenu = new SegmentedButton({QStringLiteral("JSON to CSV"), QStringLiteral("CSV to JSON")}, mCard1);
    mModeMenu->setObjectName(QStringLiteral("ModeMenu"));
    mModeMenu->SetSelectedSegmentIndex(JsonCsvLogic::JsonToCsv);
    mModeMenu->setFocusPolicy(Qt::NoFocus);
    mCard1->Add(mModeMenu, QRect(12, 46, 230, 24));
    mDelimMenu = new QComboBox(mCard1);
    mDelimMenu->setObjectName(QStringLiteral("DelimMenu"));
    mCard1->Add(mDelimMenu, QRect(254, 45, 170, 22));
    mFlattenCheck = MakeCheck(mCard1, QStringLiteral("FlattenCheck"), QStringLiteral("Flatten nested objects"), false);
    mCard1->Add(mFlattenCheck, QRect(436, 47, 190, 20));
    mHeaderCheck = MakeCheck(mCard1, QStringLiteral("HeaderCheck"), QStringLiteral("Header row"), true);
    mHeaderCheck->setVisible(false);
    mCard1->Add(mHeaderCheck, QRect(436, 47, 110, 20));
    mTypedCheck = MakeCheck(mCard1, QStringLiteral("TypedCheck"), QStringLiteral("Numbers and booleans"), true);
    mTypedCheck->setVisible(false);
    mCard1->Add(mTypedCheck, QRect(552, 47, 172, 20));

    mInputLabel = MakeLabel(this, QStringLiteral("InputLabel"), QStringLiteral("JSON"));
    mLayout->Add(mInputLabel, QRect(12, 88, 300, 20));
    mInputArea = new SyntaxArea::Editor(this);
    mInputArea->setObjectName(QStringLiteral("InputArea"));
    mLayout->Add(mInputArea, QRect(12, 108, 720, 236), E::Left | E::Top | E::Right);
    mOutputLabel = MakeLabel(this, QStringLiteral("OutputLabel"), QStringLiteral("CSV"));
    mLayout->Add(mOutputLabel, QRect(12, 356, 300, 20));
    mOutputArea = new SyntaxArea::Editor(this);
    mOutputArea->setObjectName(QStringLiteral("OutputArea"));
    mLayout->Add(mOutputArea, QRect(12, 376, 720, 320), E::Left | E::Top | E::Right | E::Bottom);

    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy"));
    mLayout->Add(mCopyButton, QRect(12, 712, 80, 20), E::Left | E::Bottom);
    mSaveButton = MakeButton(this, QStringLiteral("SaveButton"), QStringLiteral("Save\u2026"));
    mLayout->Add(mSaveButton, QRect(100, 712, 80, 20), E::Left | E::Bottom);
    mSwapButton = MakeButton(this, QStringLiteral("SwapButton"), QStringLiteral("Use as input"));
    mLayout->Add(mSwapButton, QRect(188, 712, 130, 20), E::Left | E::Bottom);
    mStatusLabel = MakeLabel(this, QStringLiteral("StatusLabel"), QString());
    mLayout->Add(mStatusLabel, QRect(330, 714, 402, 20), E::Left | E::Right | E::Bottom);

    setTabOrder(mSelectFileButton, mClipboardButton);
    setTabOrder(mClipboardButton, mSampleButton);
    setTabOrder(mSampleButton, mClearButton);
    setTabOrder(mClearButton, mDelimMenu);
    setTabOrder(mDelimMenu, mFlattenCheck);
    setTabOrder(mFlattenCheck, mHeaderCheck);
    setTabOrder(mHeaderCheck, mTypedCheck);
    setTabOrder(mTypedCheck, mInputArea);
    setTabOrder(mInputArea, mOutputArea);
    setTabOrder(mOutputArea, mCopyButton);
    setTabOrder(mCopyButton, mSaveButton);
    setTabOrder(mSaveButton, mSwapButton);

    connect(mSelectFileButton, &QPushButton::clicked, this, [this] { OpenTextFile(); });
    connect(mClipboardButton, &QPushButton::clicked, this, [this] { PasteInput(); });
    connect(mSampleButton, &QPushButton::clicked, this, [this] { LoadSample(); });
    connect(mClearButton, &QPushButton::clicked, this, [this] { ClearInput(); });
    connect(mModeMenu, &SegmentedButton::Pressed, this, [this](int) { ModeMenu_Pressed(); });
    connect(mDelimMenu, &QComboBox::currentIndexChanged, this, [this](int) { Convert(); });
    connect(mFlattenCheck, &QCheckBox::toggled, this, [this] { Convert(); });
    connect(mHeaderCheck, &QCheckBox::toggled, this, [this] { Convert(); });
    connect(mTypedCheck, &QCheckBox::toggled, this, [this] { Convert(); });
    connect(mInputArea, &SyntaxArea::EditorCore::textChanged, this, [this] { InputArea_TextChanged(); });
    connect(mCopyButton, &QPushButton::clicked, this, [this] { CopyButton_Pressed(); });
    connect(mSaveButton, &QPushButton::clicked, this, [this] { SaveButton_Pressed(); });
    connect(mSwapButton, &QPushButton::clicked, this, [this] { SwapButton_Pressed(); });
}

void JsonCsvUI::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    const QString font = MonospaceFontName();
    CodeEditors::Setup(mInputArea, QStringLiteral("json"), font, 13, true, true);
    CodeEditors::Setup(mOutputArea, QStringLiteral("text"), font, 13, false, true);
    AcceptFileDrops(mInputArea);
    {
        // Filling the menu must not convert before the view is set up.
        const QSignalBlocker block(mDelimMenu);
        mDelimMenu->addItems(JsonCsvLogic::DelimiterMenuRows());
        mDelimMenu->setCurrentIndex(JsonCsvLogic::Comma);
    }
    UpdateControls();
    Convert();
}

int JsonCsvUI::Direction() const
{
    return mModeMenu->SelectedSegmentIndex();
}

void JsonCsvUI::TextReceived(const QString& text)
{
    mModeMenu->SetSelectedSegmentIndex(JsonCsvLogic::DirectionForText(text));
    UpdateControls();
    mInputArea->SetText(text);
    Convert();
}

QString JsonCsvUI::SampleRequested()
{
    return JsonCsvLogic::Sample(Direction());
}

void JsonCsvUI::FileLoaded(const QString& text, const QString& file)
{
    Q_UNUSED(file);
    ReceiveText(text);
}

void JsonCsvUI::FileError(const QString& message)
{
    SetStatus(message, true);
}

void JsonCsvUI::ClearRequested()
{
    mInputArea->SetText(QString());
    Convert();
}

void JsonCsvUI::SetStatus(const QString& message, bool isError)
{
    ShowStatus(mStatusLabel, message, isError);
}

QString JsonCsvUI::Delimiter(const QString& text) const
{
    return JsonCsvLogic::Delimiter(mDelimMenu->currentIndex(), Direction(), text);
}

void JsonCsvUI::UpdateControls()
{
    const int direction = Direction();
    mInputLabel->setText(JsonCsvLogic::InputLabel(direction));
    mOutputLabel->setText(JsonCsvLogic::OutputLabel(direction));
    const bool toCsv = direction == JsonCsvLogic::JsonToCsv;
    mFlattenCheck->setVisible(toCsv);
    mHeaderCheck->setVisible(!toCsv);
    mTypedCheck->setVisible(!toCsv);
    CodeEditors::SetLanguage(mInputArea, JsonCsvLogic::InputLanguage(direction));
    CodeEditors::SetLanguage(mOutputArea, JsonCsvLogic::OutputLanguage(direction));
}

void JsonCsvUI::SetOutput(const QString& text)
{
    // Setting the same text again would only reset the output's scrolling.
    if (text == mOutputText)
        return;
    mOutputText = text;
    mOutputArea->SetText(text);
}

void JsonCsvUI::Convert()
{
    const QString input = JsonEditorText::ForParsing(mInputArea->Text());
    mInputChanged = false;
    const JsonCsvLogic::Result r = JsonCsvLogic::Convert(input, Direction(), mDelimMenu->currentIndex(),
                                                         mFlattenCheck->isChecked(), mHeaderCheck->isChecked(),
                                                         mTypedCheck->isChecked());
    SetOutput(r.output);
    SetStatus(r.status, r.isError);
}

void JsonCsvUI::ReconvertTimerFired()
{
    // The view converts at once after replacing the input itself; a second
    // pass over the same input would give the same result.
    if (!mInputChanged)
        return;
    Convert();
}

void JsonCsvUI::InputArea_TextChanged()
{
    if (!mTimer) {
        mTimer = new QTimer(this);
        mTimer->setSingleShot(true);
        mTimer->setInterval(ReconvertDelayMs);
        connect(mTimer, &QTimer::timeout, this, [this] { ReconvertTimerFired(); });
    }
    mInputChanged = true;
    // Restarting keeps one pending conversion: it runs after a pause.
    mTimer->start();
}

void JsonCsvUI::ModeMenu_Pressed()
{
    mInputArea->SetText(QString());
    UpdateControls();
    Convert();
}

void JsonCsvUI::CopyButton_Pressed()
{
    CopyText(mOutputText);
    SetStatus(QStringLiteral("Copied."), false);
}

void JsonCsvUI::SaveButton_Pressed()
{
    if (mOutputText.isEmpty())
        return;
    SaveTextFile(mOutputText, JsonCsvLogic::SuggestedFileName(Direction()));
}

void JsonCsvUI::SwapButton_Pressed()
{
    const QString taken = mOutputText;
    mModeMenu->SetSelectedSegmentIndex(Direction() == JsonCsvLogic::JsonToCsv ? JsonCsvLogic::CsvToJson
                                                                              : JsonCsvLogic::JsonToCsv);
    UpdateControls();
    mInputArea->SetText(taken);
    Convert();
}
