/*
 * Shows the formatter's options and feeds them, with the input text, to JsonFormatterLogic. The
 * layout and the input and output editors come from TransformView, which this view configures
 * through a Design and the controls it adds. Each option change calls Process. The formatting
 * itself is packed into a function object by BackgroundTransform, and Transform runs that same
 * object directly, so both routes give the same result.
 */
#include "tools/json/ui/JSONFormatterUI.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "tools/json/JsonFormatterLogic.h"
#include <QCheckBox>
#include <QPushButton>

using namespace ToolWidgets;

namespace {
TransformView::Design FormatterDesign()
{
    return TransformView::Design{
        .cardHeight = 72,
        .inputTop = 100,
        .inputHeight = 280,
        .outputTop = 412,
        .outputHeight = 288,
        .inputCaption = QStringLiteral("Input"),
        .outputCaption = QStringLiteral("Output"),
        .inputLanguage = QStringLiteral("json"),
        .outputLanguage = QStringLiteral("json"),
        .delayMs = JSONFormatterUI::ReformatDelayMs,
        .clearLeft = 308,
    };
}
} // namespace

JSONFormatterUI::JSONFormatterUI(QWidget* parent) : TransformView(FormatterDesign(), parent)
{
    // The selected index goes to Reformat as its mode, so the order of these labels must match the
    // mode values in JsonFormatterLogic.
    mModeMenu = MakeSegments(Card1(), QStringLiteral("ModeMenu"),
                             {QStringLiteral("2 spaces"), QStringLiteral("4 spaces"), QStringLiteral("Tab"),
                              QStringLiteral("Minify")}, JsonFormatterLogic::FourSpaces);
    mSortKeysCheck = MakeCheck(Card1(), QStringLiteral("SortKeysCheck"), QStringLiteral("Sort keys"), false);
    mLenientCheck = MakeCheck(Card1(), QStringLiteral("LenientCheck"), QStringLiteral("Lenient parsing"), false);
    mLenientCheck->setToolTip(QStringLiteral("Also accept comments (they are removed from the output) and trailing commas"));
    mOpenInViewerButton = MakeButton(this, QStringLiteral("OpenInViewerButton"), QStringLiteral("Open in Viewer"));
    Place({
        {mModeMenu, QRect(12, 46, 300, 24)},
        {mSortKeysCheck, QRect(362, 47, 90, 20)},
        {mLenientCheck, QRect(452, 47, 268, 20), TopLeft, QRect(456, 47, 210, 20)},
    });
    AddBottomRow({{CopyButton(), 80}, {SaveButton(), 80}, {mOpenInViewerButton, 140}, {MakeGoToErrorButton(), 100, 340}});
    InputArea()->SetText(JsonFormatterLogic::InitialDocument());
    SetTabChain({SelectFileButton(), ClipboardButton(), SampleButton(), ClearButton(), mSortKeysCheck, mLenientCheck,
                 InputArea(), OutputArea(), CopyButton(), SaveButton(), mOpenInViewerButton, GoToErrorButton()});

    // Passing true asks for a move to the error, the meaning Reformat gives to the same argument.
    connect(mModeMenu, &SegmentedButton::Pressed, this, [this](int) { Process(true); });
    connect(mSortKeysCheck, &QCheckBox::toggled, this, [this] { Process(true); });
    connect(mLenientCheck, &QCheckBox::toggled, this, [this] { Process(true); });
    connect(mOpenInViewerButton, &QPushButton::clicked, this, [this] { OpenInViewerButton_Pressed(); });
}

TransformView::Result JSONFormatterUI::Transform(const QString& input)
{
    // The direct route reuses the background work with a cancel flag that stays false, which keeps
    // the formatting call in one place.
    const BackgroundRunner::CancelFlag never(false);
    return BackgroundTransform()(input, never);
}

TransformView::Work JSONFormatterUI::BackgroundTransform()
{
    // The options are read here, before the work starts, and captured by value. The returned
    // function may run on a worker thread, where Qt widgets must not be touched, so it has to rely
    // on these copies alone.
    const int mode = mModeMenu->SelectedSegmentIndex();
    const bool sortKeys = mSortKeysCheck->isChecked();
    const bool lenient = mLenientCheck->isChecked();
    return [=](const QString& input, const BackgroundRunner::CancelFlag&) -> Result {
        const JsonFormatterLogic::Result r = JsonFormatterLogic::Reformat(input, mode, sortKeys, lenient);
        // An output past the size cap has no place in the input to go to.
        return {r.output, r.status, r.isError, r.isError && !r.isTooLarge ? r.errorChar : -1};
    };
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
    // An error or an empty output is not passed on, so the viewer receives only text that Reformat
    // produced.
    if (ShowingError() || !HasOutput())
        return;
    SendToTool(QStringLiteral("JSON Viewer"), OutputText());
}
