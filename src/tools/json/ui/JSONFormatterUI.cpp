#include "tools/json/ui/JSONFormatterUI.h"
#include "app/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "tools/json/JsonFormatterLogic.h"
#include <QCheckBox>
#include <QPushButton>

using namespace ToolWidgets;

namespace {
TransformView::Design FormatterDesign()
{
    TransformView::Design d;
    d.cardHeight = 72;
    d.inputTop = 100;
    d.inputHeight = 280;
    d.outputTop = 412;
    d.outputHeight = 288;
    d.inputCaption = QStringLiteral("Input");
    d.outputCaption = QStringLiteral("Output");
    d.inputLanguage = QStringLiteral("json");
    d.outputLanguage = QStringLiteral("json");
    d.delayMs = JSONFormatterUI::ReformatDelayMs;
    d.clearLeft = 308;
    return d;
}
} // namespace

JSONFormatterUI::JSONFormatterUI(QWidget* parent) : TransformView(FormatterDesign(), parent)
{
    mModeMenu = new SegmentedButton({QStringLiteral("2 spaces"), QStringLiteral("4 spaces"), QStringLiteral("Tab"),
                                     QStringLiteral("Minify")},
                                    Card1());
    mModeMenu->setObjectName(QStringLiteral("ModeMenu"));
    mModeMenu->SetSelectedSegmentIndex(JsonFormatterLogic::FourSpaces);
    mModeMenu->setFocusPolicy(Qt::NoFocus);
    mSortKeysCheck = MakeCheck(Card1(), QStringLiteral("SortKeysCheck"), QStringLiteral("Sort keys"), false);
    mLenientCheck = MakeCheck(Card1(), QStringLiteral("LenientCheck"), QStringLiteral("Lenient parsing"), false);
    mLenientCheck->setToolTip(QStringLiteral("Also accept comments (they are removed from the output) and trailing commas"));
    mOpenInViewerButton = MakeButton(this, QStringLiteral("OpenInViewerButton"), QStringLiteral("Open in Viewer"));
    Place({
        {mModeMenu, QRect(12, 46, 300, 24)},
        {mSortKeysCheck, QRect(362, 47, 90, 20)},
        {mLenientCheck, QRect(452, 47, 268, 20)},
    });
    AddBottomRow({{CopyButton(), 80}, {SaveButton(), 80}, {mOpenInViewerButton, 140}, {MakeGoToErrorButton(), 100, 340}});
    InputArea()->SetText(JsonFormatterLogic::InitialDocument());
    SetTabChain({SelectFileButton(), ClipboardButton(), SampleButton(), ClearButton(), mSortKeysCheck, mLenientCheck,
                 InputArea(), OutputArea(), CopyButton(), SaveButton(), mOpenInViewerButton, GoToErrorButton()});

    connect(mModeMenu, &SegmentedButton::Pressed, this, [this](int) { Process(true); });
    connect(mSortKeysCheck, &QCheckBox::toggled, this, [this] { Process(true); });
    connect(mLenientCheck, &QCheckBox::toggled, this, [this] { Process(true); });
    connect(mOpenInViewerButton, &QPushButton::clicked, this, [this] { OpenInViewerButton_Pressed(); });
}

TransformView::Result JSONFormatterUI::Transform(const QString& input)
{
    const JsonFormatterLogic::Result r = JsonFormatterLogic::Reformat(
        input, mModeMenu->SelectedSegmentIndex(), mSortKeysCheck->isChecked(), mLenientCheck->isChecked());
    return {r.output, r.status, r.isError, r.isError ? r.errorChar : -1};
}

QString JSONFormatterUI::SampleRequested()
{
    return JsonFormatterLogic::Sample();
}

QString JSONFormatterUI::SuggestedFileName() const
{
    return JsonFormatterLogic::SuggestedFileName();
}

void JSONFormatterUI::OpenInViewerButton_Pressed()
{
    if (ShowingError() || OutputText().isEmpty())
        return;
    SendToTool(QStringLiteral("JSON Viewer"), OutputText());
}
