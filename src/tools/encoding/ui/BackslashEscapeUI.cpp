/*
 * Builds the backslash escape view and ties its controls to the conversion. Mode, style and the
 * two checkboxes are its state: a change by the user runs Process, and Transform reads all four.
 * UpdateControls keeps the wrap caption and the non-ASCII box in step with mode and style, so
 * handlers that set the mode call it before they load or return text. The style row alone is kept
 * in the settings.
 */
#include "tools/encoding/ui/BackslashEscapeUI.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "app/Settings.h"
#include "tools/encoding/BackslashEscapeLogic.h"
#include "tools/encoding/ui/EncodingViewSupport.h"
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

using namespace ToolWidgets;
using namespace BackslashEscapeLogic;

BackslashEscapeUI::BackslashEscapeUI(QWidget* parent)
    : EncodingTransformView(EncodingViews::TextDesign(76, 108, 236, 376, 320), parent)
{
    mModeMenu = new SegmentedButton({QStringLiteral("Escape"), QStringLiteral("Unescape")}, Card1());
    mModeMenu->setObjectName(QStringLiteral("ModeMenu"));
    mModeMenu->SetSelectedSegmentIndex(Escape);
    mModeMenu->setFocusPolicy(Qt::NoFocus);
    mStyleMenu = new QComboBox(Card1());
    mStyleMenu->setObjectName(QStringLiteral("StyleMenu"));
    mNonAsciiCheck = MakeCheck(Card1(), QStringLiteral("NonAsciiCheck"), QStringLiteral("Escape non-ASCII"), false);
    mWrapCheck = MakeCheck(Card1(), QStringLiteral("WrapCheck"), WrapCaption(Escape), false);
    MakeUseAsInputButton();
    SaveButton()->hide();
    Place({
        {mModeMenu, QRect(12, 46, 170, 24)},
        {mStyleMenu, QRect(194, 45, 230, 22), TopLeft, QRect(194, 45, 180, 22)},
        {mNonAsciiCheck, QRect(436, 47, 140, 20), TopLeft, QRect(386, 47, 140, 20)},
        {mWrapCheck, QRect(584, 47, 140, 20), TopLeft, QRect(538, 47, 130, 20)},
    });
    AddBottomRow({{CopyButton(), 80}, {SwapButton(), 150}}, BottomRowTop, StatusTop, 262);
    SetTabChain({SelectFileButton(), ClipboardButton(), SampleButton(), ClearButton(), mStyleMenu, mNonAsciiCheck,
                 mWrapCheck, InputArea(), OutputArea(), CopyButton(), SwapButton()});

    // The mode changes which options apply, so the controls are refreshed before the conversion
    // runs again; the checkboxes below affect nothing but the output.
    connect(mModeMenu, &SegmentedButton::Pressed, this, [this](int) {
        UpdateControls();
        Process();
    });
    connect(mStyleMenu, &QComboBox::currentIndexChanged, this, [this](int) { StyleMenu_SelectionChanged(); });
    connect(mNonAsciiCheck, &QCheckBox::toggled, this, [this] { Process(); });
    connect(mWrapCheck, &QCheckBox::toggled, this, [this] { Process(); });
}

void BackslashEscapeUI::Event_Opening()
{
    {
        // Filling and restoring the stored row must not write the setting back.
        const QSignalBlocker block(mStyleMenu);
        mStyleMenu->addItems(StyleRows());
        // The stored number passes through ClampStyle before it selects a row, and 0 is used when
        // nothing is stored.
        mStyleMenu->setCurrentIndex(ClampStyle(Settings::GetInteger(QLatin1String(StyleSettingKey), 0)));
    }
    // With its signals blocked the menu did not trigger StyleMenu_SelectionChanged, so the
    // controls are brought up to date here, before the base class opens the view.
    UpdateControls();
    TransformView::Event_Opening();
}

void BackslashEscapeUI::StyleMenu_SelectionChanged()
{
    // Saved at once, so Event_Opening can restore the row the next time a view opens.
    Settings::SetInteger(QLatin1String(StyleSettingKey), mStyleMenu->currentIndex());
    Settings::Save();
    UpdateControls();
    Process();
}

void BackslashEscapeUI::UpdateControls()
{
    const int mode = mModeMenu->SelectedSegmentIndex();
    mWrapCheck->setText(WrapCaption(mode));
    // Depends on both mode and style, which is why a change of either must come through here.
    mNonAsciiCheck->setEnabled(NonAsciiEnabled(mode, mStyleMenu->currentIndex()));
    mWrapCheck->setEnabled(true);
}

TransformView::Result BackslashEscapeUI::Transform(const QString& input)
{
    // The widgets are read here and their values captured by copy, together with the input, so the
    // conversion itself touches no widget and later clicks cannot alter a run already set up.
    const int mode = mModeMenu->SelectedSegmentIndex();
    const int style = mStyleMenu->currentIndex();
    const bool nonAscii = mNonAsciiCheck->isChecked();
    const bool wrap = mWrapCheck->isChecked();
    return RunConversion(input, [input, mode, style, nonAscii, wrap](const std::atomic<bool>* cancel) {
        return Convert(input, mode, style, nonAscii, wrap, cancel);
    });
}

QString BackslashEscapeUI::SampleRequested()
{
    // The sample is meant for escaping, so the mode is set before the text is returned.
    mModeMenu->SetSelectedSegmentIndex(Escape);
    UpdateControls();
    return Sample();
}

void BackslashEscapeUI::TextReceived(const QString& text)
{
    // The current mode is passed along, so the choice can depend on it as well as on the text.
    mModeMenu->SetSelectedSegmentIndex(ModeForReceivedText(text, mModeMenu->SelectedSegmentIndex()));
    UpdateControls();
    LoadText(text);
}

void BackslashEscapeUI::FileLoaded(const QString& text, const QString& file)
{
    Q_UNUSED(file);
    // A file keeps the mode the view is in.
    LoadText(text);
}

void BackslashEscapeUI::CopyRequested()
{
    CopyText(OutputText());
    SetStatus(QStringLiteral("Copied."), false);
}

void BackslashEscapeUI::UseAsInputRequested()
{
    // The output is copied before the mode flips and the text is loaded, so nothing those steps
    // set off can change what becomes the new input. Flipping the mode makes the next conversion
    // run the opposite way.
    const QString output = OutputText();
    mModeMenu->SetSelectedSegmentIndex(mModeMenu->SelectedSegmentIndex() == Escape ? Unescape : Escape);
    UpdateControls();
    LoadText(output);
}
