#include "tools/json/ui/JSONFormatterUI.h"
#include "app/AnchorLayout.h"
#include "app/MainWindow.h"
#include "app/SegmentedButton.h"
#include "editor/control/CodeEditors.h"
#include "editor/control/Editor.h"
#include "editor/control/Editor.h"
#include "tools/json/JsonFormatterLogic.h"
#include "tools/json/ui/JsonEditorText.h"
#include "app/ToolWidgets.h"
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace ToolWidgets;
using E = AnchorLayout::Edge;

JSONFormatterUI::JSONFormatterUI(QWidget* parent)
    : ToolView(parent), mLayout(new AnchorLayout(this, QSize(DesignWidth, DesignHeight)))
{
    mCard1 = new ToolCard(this, mLayout, QRect(4, 4, 736, 72));
    mCard1->setObjectName(QStringLiteral("Card1"));
    mSelectFileButton = MakeButton(mCard1, QStringLiteral("SelectFileButton"), QStringLiteral("Open File\u2026"));
    mCard1->Add(mSelectFileButton, QRect(12, 12, 100, 20));
    mPasteButton = MakeButton(mCard1, QStringLiteral("PasteButton"), QStringLiteral("Clipboard"));
    mCard1->Add(mPasteButton, QRect(120, 12, 90, 20));
    mSampleButton = MakeButton(mCard1, QStringLiteral("SampleButton"), QStringLiteral("Sample"));
    mCard1->Add(mSampleButton, QRect(218, 12, 80, 20));
    mClearButton = MakeButton(mCard1, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    mCard1->Add(mClearButton, QRect(308, 12, 70, 20));
    mModeMenu = new SegmentedButton({QStringLiteral("2 spaces"), QStringLiteral("4 spaces"), QStringLiteral("Tab"),
                                     QStringLiteral("Minify")},
                                    mCard1);
    mModeMenu->setObjectName(QStringLiteral("ModeMenu"));
    mModeMenu->SetSelectedSegmentIndex(JsonFormatterLogic::FourSpaces);
    mModeMenu->setFocusPolicy(Qt::NoFocus);
    mCard1->Add(mModeMenu, QRect(12, 46, 300, 24));
    mSortKeysCheck = MakeCheck(mCard1, QStringLiteral("SortKeysCheck"), QStringLiteral("Sort keys"), false);
    mCard1->Add(mSortKeysCheck, QRect(362, 47, 90, 20));
    mLenientCheck = MakeCheck(mCard1, QStringLiteral("LenientCheck"), QStringLiteral("Lenient parsing"), false);
    mLenientCheck->setToolTip(QStringLiteral("Also accept comments (they are removed from the output) and trailing commas"));
    mCard1->Add(mLenientCheck, QRect(452, 47, 268, 20));

    mInputLabel = MakeLabel(this, QStringLiteral("InputLabel"), QStringLiteral("Input"));
    mLayout->Add(mInputLabel, QRect(12, 80, 300, 20));
    mInputArea = new SyntaxArea::Editor(this);
    mInputArea->setObjectName(QStringLiteral("InputArea"));
    mInputArea->SetText(JsonFormatterLogic::InitialDocument());
    mLayout->Add(mInputArea, QRect(12, 100, 720, 280), E::Left | E::Top | E::Right);
    mOutputLabel = MakeLabel(this, QStringLiteral("OutputLabel"), QStringLiteral("Output"));
    mLayout->Add(mOutputLabel, QRect(12, 392, 300, 20));
    mOutputArea = new SyntaxArea::Editor(this);
    mOutputArea->setObjectName(QStringLiteral("OutputArea"));
    mLayout->Add(mOutputArea, QRect(12, 412, 720, 288), E::Left | E::Top | E::Right | E::Bottom);

    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy"));
    mLayout->Add(mCopyButton, QRect(12, 712, 80, 20), E::Left | E::Bottom);
    mSaveButton = MakeButton(this, QStringLiteral("SaveButton"), QStringLiteral("Save\u2026"));
    mLayout->Add(mSaveButton, QRect(100, 712, 80, 20), E::Left | E::Bottom);
    mOpenInViewerButton = MakeButton(this, QStringLiteral("OpenInViewerButton"), QStringLiteral("Open in Viewer"));
    mLayout->Add(mOpenInViewerButton, QRect(188, 712, 140, 20), E::Left | E::Bottom);
    mGoToErrorButton = MakeButton(this, QStringLiteral("GoToErrorButton"), QStringLiteral("Go to Error"));
    mGoToErrorButton->setToolTip(QStringLiteral("Move the cursor to the error in the input"));
    mGoToErrorButton->setVisible(false);
    mLayout->Add(mGoToErrorButton, QRect(340, 712, 100, 20), E::Left | E::Bottom);
    mStatusLabel = MakeLabel(this, QStringLiteral("StatusLabel"), QString());
    mLayout->Add(mStatusLabel, QRect(448, 714, 284, 20), E::Left | E::Right | E::Bottom);

    setTabOrder(mSelectFileButton, mPasteButton);
    setTabOrder(mPasteButton, mSampleButton);
    setTabOrder(mSampleButton, mClearButton);
    setTabOrder(mClearButton, mSortKeysCheck);
    setTabOrder(mSortKeysCheck, mLenientCheck);
    setTabOrder(mLenientCheck, mInputArea);
    setTabOrder(mInputArea, mOutputArea);
    setTabOrder(mOutputArea, mCopyButton);
    setTabOrder(mCopyButton, mSaveButton);
    setTabOrder(mSaveButton, mOpenInViewerButton);
    setTabOrder(mOpenInViewerButton, mGoToErrorButton);

    mReformatTimer = new QTimer(this);
    mReformatTimer->setSingleShot(true);
    mReformatTimer->setInterval(ReformatDelayMs);
    connect(mReformatTimer, &QTimer::timeout, this, [this] { ReformatTimerFired(); });

    connect(mSelectFileButton, &QPushButton::clicked, this, [this] { OpenTextFile(); });
    connect(mPasteButton, &QPushButton::clicked, this, [this] { PasteButton_Pressed(); });
    connect(mSampleButton, &QPushButton::clicked, this, [this] { LoadSample(); });
    connect(mClearButton, &QPushButton::clicked, this, [this] { LoadText(QString()); });
    connect(mModeMenu, &SegmentedButton::Pressed, this, [this](int) { Reformat(true); });
    connect(mSortKeysCheck, &QCheckBox::toggled, this, [this] { Reformat(true); });
    connect(mLenientCheck, &QCheckBox::toggled, this, [this] { Reformat(true); });
    connect(mInputArea, &SyntaxArea::EditorCore::textChanged, this, [this] { InputArea_TextChanged(); });
    connect(mCopyButton, &QPushButton::clicked, this, [this] { CopyButton_Pressed(); });
    connect(mSaveButton, &QPushButton::clicked, this, [this] { SaveButton_Pressed(); });
    connect(mOpenInViewerButton, &QPushButton::clicked, this, [this] { OpenInViewerButton_Pressed(); });
    connect(mGoToErrorButton, &QPushButton::clicked, this, [this] { GoToError(); });
}

void JSONFormatterUI::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    const QString font = MonospaceFontName();
    AcceptFileDrops(mInputArea);
    CodeEditors::Setup(mInputArea, QStringLiteral("json"), font, 13, true, true);
    CodeEditors::Setup(mOutputArea, QStringLiteral("json"), font, 13, false, true);
    Reformat(false);
}

void JSONFormatterUI::TextReceived(const QString& text)
{
    LoadText(text);
}

QString JSONFormatterUI::SampleRequested()
{
    return JsonFormatterLogic::Sample();
}

void JSONFormatterUI::FileLoaded(const QString& text, const QString& file)
{
    Q_UNUSED(file);
    LoadText(text);
}

void JSONFormatterUI::FileError(const QString& message)
{
    SetStatus(message, true);
}

void JSONFormatterUI::ClearRequested()
{
    LoadText(QString());
}

void JSONFormatterUI::SetStatus(const QString& message, bool isError)
{
    ShowStatus(mStatusLabel, message, isError);
}

void JSONFormatterUI::LoadText(const QString& text)
{
    mInputArea->SetText(text);
    mInputArea->ResetScroll();
    Reformat(true);
}

void JSONFormatterUI::SetOutput(const QString& text)
{
    // Setting the same text again would only reset the output's scrolling.
    if (text == mOutputText)
        return;
    mOutputText = text;
    mOutputArea->SetText(text);
}

void JSONFormatterUI::Reformat(bool moveToError)
{
    const QString input = JsonEditorText::ForParsing(mInputArea->Text());
    mInputChanged = false;
    mShowingError = false;
    mGoToErrorButton->setVisible(false);
    const JsonFormatterLogic::Result r = JsonFormatterLogic::Reformat(
        input, mModeMenu->SelectedSegmentIndex(), mSortKeysCheck->isChecked(), mLenientCheck->isChecked());
    SetOutput(r.output);
    SetStatus(r.status, r.isError);
    if (!r.isError)
        return;
    mErrorChar = r.errorChar;
    mShowingError = true;
    mGoToErrorButton->setVisible(true);
    if (moveToError)
        GoToError();
}

void JSONFormatterUI::GoToError()
{
    if (!mShowingError)
        return;
    mInputArea->setFocus(Qt::OtherFocusReason);
    mInputArea->RevealOffset(mErrorChar);
}

void JSONFormatterUI::ReformatTimerFired()
{
    // After LoadText the input is already formatted; a second pass over a
    // large document would give the same result.
    if (!mInputChanged)
        return;
    Reformat(false);
}

void JSONFormatterUI::InputArea_TextChanged()
{
    mInputChanged = true;
    // Restarting keeps one pending call: formatting waits for a pause.
    mReformatTimer->start();
}

void JSONFormatterUI::PasteButton_Pressed()
{
    QString text;
    if (ClipboardText(text))
        LoadText(text);
}

void JSONFormatterUI::CopyButton_Pressed()
{
    if (mShowingError)
        return;
    CopyText(mOutputText);
}

void JSONFormatterUI::SaveButton_Pressed()
{
    if (mShowingError || mOutputText.isEmpty())
        return;
    SaveTextFile(mOutputText, JsonFormatterLogic::SuggestedFileName());
}

void JSONFormatterUI::OpenInViewerButton_Pressed()
{
    if (mShowingError || mOutputText.isEmpty())
        return;
    if (MainWindow* window = MainWindow::Instance())
        window->ShowTool(QStringLiteral("JSON Viewer"), mOutputText);
}
