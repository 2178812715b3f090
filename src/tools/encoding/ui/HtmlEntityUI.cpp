/*
 * Builds the HTML Entities view and feeds its mode and style to HtmlEntityLogic. Process is called
 * when the user presses a mode or picks a style, and Transform then reads both controls and passes
 * the work to RunConversion. Wherever the mode changes, UpdateControls has to follow, since it
 * decides whether the style menu is shown.
 */
#include "tools/encoding/ui/HtmlEntityUI.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "tools/encoding/ui/EncodingViewSupport.h"
#include "tools/encoding/HtmlEntityLogic.h"
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

using namespace ToolWidgets;

HtmlEntityUI::HtmlEntityUI(QWidget* parent) : EncodingTransformView(EncodingViews::TextDesign(76, 108, 236, 376, 320), parent)
{
    // The segment order must match the Encode and Decode values of HtmlEntityLogic, because the
    // index is used as the mode.
    mModeMenu = new SegmentedButton({QStringLiteral("Encode"), QStringLiteral("Decode")}, Card1());
    mModeMenu->setObjectName(QStringLiteral("ModeMenu"));
    mModeMenu->SetSelectedSegmentIndex(HtmlEntityLogic::Encode);
    mModeMenu->setFocusPolicy(Qt::NoFocus);
    mStyleMenu = new QComboBox(Card1());
    mStyleMenu->setObjectName(QStringLiteral("StyleMenu"));
    {
        // Filling must not count as a choice.
        const QSignalBlocker block(mStyleMenu);
        // The row number is what Transform passes on as the style, so the rows cannot be reordered
        // here alone.
        mStyleMenu->addItems(HtmlEntityLogic::StyleRows());
        mStyleMenu->setCurrentIndex(0);
    }
    MakeUseAsInputButton();
    SaveButton()->hide();
    Place({
        {mModeMenu, QRect(12, 46, 180, 24)},
        {mStyleMenu, QRect(204, 45, 380, 22)},
    });
    AddBottomRow({{CopyButton(), 80}, {SwapButton(), 150}}, BottomRowTop, StatusTop, 262);
    SetTabChain({SelectFileButton(), ClipboardButton(), SampleButton(), ClearButton(), mStyleMenu, InputArea(),
                 OutputArea(), CopyButton(), SwapButton()});

    connect(mModeMenu, &SegmentedButton::Pressed, this, [this](int) {
        UpdateControls();
        Process();
    });
    connect(mStyleMenu, &QComboBox::currentIndexChanged, this, [this](int) { Process(); });
}

// Hiding the menu does not change its row, so the chosen style is back when the user returns to
// Encode.
void HtmlEntityUI::UpdateControls()
{
    mStyleMenu->setVisible(mModeMenu->SelectedSegmentIndex() == HtmlEntityLogic::Encode);
}

TransformView::Result HtmlEntityUI::Transform(const QString& input)
{
    const int mode = mModeMenu->SelectedSegmentIndex();
    const int style = mStyleMenu->currentIndex();
    // Mode and style are read here on the UI thread and copied into the lambda, which may run on a
    // worker.
    return RunConversion(input, [input, mode, style](const std::atomic<bool>* cancel) {
        return HtmlEntityLogic::Convert(input, mode, style, cancel);
    });
}

QString HtmlEntityUI::SampleRequested()
{
    return HtmlEntityLogic::Sample();
}

void HtmlEntityUI::TextReceived(const QString& text)
{
    // The mode is picked from the text itself and set before loading, so that the text is
    // converted in the right direction.
    mModeMenu->SetSelectedSegmentIndex(HtmlEntityLogic::ModeForReceivedText(text));
    UpdateControls();
    LoadText(text);
}

void HtmlEntityUI::FileLoaded(const QString& text, const QString& file)
{
    Q_UNUSED(file);
    // A file keeps the mode the view is in.
    LoadText(text);
}

void HtmlEntityUI::CopyRequested()
{
    CopyText(OutputText());
    SetStatus(QStringLiteral("Copied."), false);
}

void HtmlEntityUI::UseAsInputRequested()
{
    // Held in a local, because the mode change and the load below can replace the output.
    const QString output = OutputText();
    mModeMenu->SetSelectedSegmentIndex(mModeMenu->SelectedSegmentIndex() == HtmlEntityLogic::Encode
                                           ? HtmlEntityLogic::Decode
                                           : HtmlEntityLogic::Encode);
    UpdateControls();
    LoadText(output);
}
