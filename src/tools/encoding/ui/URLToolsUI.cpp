/*
 * Wires two segmented menus and a check box to a URL conversion. Pressing either menu or toggling
 * the box calls Process, and Transform reads the three controls and passes their values with the
 * input to URLToolsLogic::Convert. Received text picks the mode first and is then loaded.
 */
#include "tools/encoding/ui/URLToolsUI.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "tools/encoding/ui/EncodingViewSupport.h"
#include "tools/encoding/URLToolsLogic.h"
#include <QCheckBox>
#include <QPushButton>

using namespace ToolWidgets;

URLToolsUI::URLToolsUI(QWidget* parent) : EncodingTransformView(EncodingViews::TextDesign(72, 100, 220, 352, 344), parent)
{
    EncodingViews::DropOpenFileButton(this);
    mModeMenu = new SegmentedButton({QStringLiteral("Encode"), QStringLiteral("Decode"), QStringLiteral("Parse")}, Card1());
    mModeMenu->setObjectName(QStringLiteral("ModeMenu"));
    // The mode constant doubles as a segment index, so the order of the labels must match the mode
    // values Convert takes.
    mModeMenu->SetSelectedSegmentIndex(URLToolsLogic::Encode);
    mModeMenu->setFocusPolicy(Qt::NoFocus);
    mScopeMenu = new SegmentedButton({QStringLiteral("Component"), QStringLiteral("Full URL")}, Card1());
    mScopeMenu->setObjectName(QStringLiteral("ScopeMenu"));
    mScopeMenu->SetSelectedSegmentIndex(0);
    mScopeMenu->setFocusPolicy(Qt::NoFocus);
    mPlusCheck = MakeCheck(Card1(), QStringLiteral("PlusCheck"), QStringLiteral("Treat + as a space when decoding"), false);
    SaveButton()->hide();
    Place({
        {ClipboardButton(), QRect(12, 12, 90, 20)},
        {SampleButton(), QRect(110, 12, 80, 20)},
        {ClearButton(), QRect(198, 12, 70, 20)},
        {mModeMenu, QRect(12, 46, 220, 24)},
        {mScopeMenu, QRect(244, 46, 190, 24)},
        {mPlusCheck, QRect(446, 47, 285, 20), TopLeft, QRect(446, 47, 222, 20)},
    });
    AddBottomRow({{CopyButton(), 80}});
    SetTabChain({ClipboardButton(), SampleButton(), ClearButton(), mPlusCheck, InputArea(), OutputArea(), CopyButton()});

    connect(mModeMenu, &SegmentedButton::Pressed, this, [this](int) { Process(); });
    connect(mScopeMenu, &SegmentedButton::Pressed, this, [this](int) { Process(); });
    connect(mPlusCheck, &QCheckBox::toggled, this, [this] { Process(); });
}

TransformView::Result URLToolsUI::Transform(const QString& input)
{
    // The controls are read before the lambda is built. It captures copies, so the conversion
    // itself touches no widget.
    const int mode = mModeMenu->SelectedSegmentIndex();
    const bool fullUrl = mScopeMenu->SelectedSegmentIndex() == 1;
    const bool plus = mPlusCheck->isChecked();
    return RunConversion(input, [input, mode, fullUrl, plus](const std::atomic<bool>* cancel) {
        return URLToolsLogic::Convert(input, mode, fullUrl, plus, cancel);
    });
}

QString URLToolsUI::SampleRequested()
{
    return URLToolsLogic::Sample();
}

void URLToolsUI::TextReceived(const QString& text)
{
    // The mode is set before LoadText, so a conversion started by the load already reads the mode
    // chosen for this text.
    mModeMenu->SetSelectedSegmentIndex(URLToolsLogic::ModeForReceivedText(text));
    LoadText(text);
}
