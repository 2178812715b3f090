/*
 * Builds the Base64 view and turns its mode and URL-safe choice into a conversion. A change of
 * either control calls Process, while Transform reads both controls and hands the work to
 * RunConversion. Swap and received text set the mode first and load the text second.
 */
#include "tools/encoding/ui/Base64UI.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "tools/encoding/Base64Logic.h"
#include "tools/encoding/ui/EncodingViewSupport.h"
#include <QCheckBox>
#include <QPushButton>

using namespace ToolWidgets;

Base64UI::Base64UI(QWidget* parent) : EncodingTransformView(EncodingViews::TextDesign(72, 100, 280, 412, 288), parent)
{
    EncodingViews::DropOpenFileButton(this);
    // The segment index is passed to Base64Logic as the mode, so the order of the segments must
    // match its Encode and Decode values.
    mModeMenu = new SegmentedButton({QStringLiteral("Encode"), QStringLiteral("Decode")}, Card1());
    mModeMenu->setObjectName(QStringLiteral("ModeMenu"));
    mModeMenu->SetSelectedSegmentIndex(Base64Logic::Encode);
    mModeMenu->setFocusPolicy(Qt::NoFocus);
    mUrlSafeCheck = MakeCheck(Card1(), QStringLiteral("UrlSafeCheck"), QStringLiteral("URL-safe"), false);
    MakeUseAsInputButton(QStringLiteral("Swap"));
    SaveButton()->hide();
    Place({
        {ClipboardButton(), QRect(12, 12, 90, 20)},
        {SampleButton(), QRect(110, 12, 80, 20)},
        {ClearButton(), QRect(198, 12, 70, 20)},
        {mModeMenu, QRect(12, 46, 150, 24)},
        {mUrlSafeCheck, QRect(176, 47, 120, 20)},
    });
    AddBottomRow({{CopyButton(), 80}, {SwapButton(), 80}}, BottomRowTop, StatusTop, 192);
    SetTabChain({ClipboardButton(), ClearButton(), mUrlSafeCheck, InputArea(), OutputArea(), CopyButton(), SwapButton(),
                 SampleButton()});

    // Connected last, so that setting up the controls above does not start a conversion.
    connect(mModeMenu, &SegmentedButton::Pressed, this, [this](int) { Process(); });
    connect(mUrlSafeCheck, &QCheckBox::toggled, this, [this] { Process(); });
}

TransformView::Result Base64UI::Transform(const QString& input)
{
    const int mode = mModeMenu->SelectedSegmentIndex();
    const bool urlSafe = mUrlSafeCheck->isChecked();
    // The lambda holds copies of the input and both settings, because a large input is converted
    // on a worker thread, where widgets must not be touched.
    return RunConversion(input, [input, mode, urlSafe](const std::atomic<bool>* cancel) {
        return Base64Logic::Convert(input, mode, urlSafe, cancel);
    });
}

QString Base64UI::SampleRequested()
{
    return Base64Logic::Sample();
}

void Base64UI::UseAsInputRequested()
{
    // The output is taken before the mode or the input changes, as either could replace it. With
    // no output, Swap leaves the mode alone.
    const QString output = OutputText();
    if (output.isEmpty())
        return;
    mModeMenu->SetSelectedSegmentIndex(mModeMenu->SelectedSegmentIndex() == Base64Logic::Encode ? Base64Logic::Decode
                                                                                              : Base64Logic::Encode);
    // Loaded after the mode has flipped, so that the old output is converted in the opposite
    // direction.
    LoadText(output);
}

void Base64UI::TextReceived(const QString& text)
{
    // Base64 of text is decoded rather than encoded a second time.
    mModeMenu->SetSelectedSegmentIndex(Base64Logic::ModeForReceivedText(text));
    LoadText(text);
}
