/*
 * Adds XML options to a TransformView and turns their state into a formatting job. A change of any
 * option calls Process, and both Transform and BackgroundTransform end in the same lambda, so a
 * direct run and a background run give the same result for the same options. Of the options, the
 * indent alone is kept in the settings.
 */
#include "tools/text/ui/XmlFormatterUI.h"
#include "ui/SegmentedButton.h"
#include "app/Settings.h"
#include "tools/text/XmlFormatter.h"

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>

using namespace ToolWidgets;

namespace {

// A free function, because its result goes to the base class constructor, before the members of
// this class exist.
TransformView::Design XmlDesign()
{
    return TransformView::Design{
        .inputCaption = QStringLiteral("XML"),
        .outputCaption = QStringLiteral("Result"),
        .inputLanguage = QStringLiteral("xml"),
        .outputLanguage = QStringLiteral("xml"),
        .delayMs = 300,
    };
}

} // namespace

XmlFormatterUI::XmlFormatterUI(QWidget* parent) : TransformView(XmlDesign(), parent)
{
    mModeMenu = MakeSegments(Card1(), QStringLiteral("ModeMenu"), {QStringLiteral("Format"), QStringLiteral("Minify")});
    mIndentMenu = MakeSegments(Card1(), QStringLiteral("IndentMenu"),
                               {QStringLiteral("2 spaces"), QStringLiteral("4 spaces"), QStringLiteral("Tab")});
    mWrapCheck = MakeCheck(Card1(), QStringLiteral("WrapCheck"), QStringLiteral("One attribute per line"), false);
    mCommentsCheck = MakeCheck(Card1(), QStringLiteral("CommentsCheck"), QStringLiteral("Remove comments"), false);
    mCommentsCheck->setToolTip(QStringLiteral("Remove comments"));
    Place({
        {mModeMenu, QRect(12, 46, 170, 24), TopLeft, QRect(12, 46, 160, 24)},
        {mIndentMenu, QRect(194, 46, 230, 24), TopLeft, QRect(180, 46, 200, 24)},
        {mWrapCheck, QRect(436, 47, 140, 20), TopLeft, QRect(390, 47, 140, 20)},
        {mCommentsCheck, QRect(584, 47, 136, 20), TopLeft, QRect(538, 47, 134, 20)},
    });
    AddBottomRow({{CopyButton(), 80}, {SaveButton(), 80}});
    SetOpensFiles(true);

    connect(mModeMenu, &SegmentedButton::Pressed, this, [this](int) { Process(false); });
    connect(mIndentMenu, &SegmentedButton::Pressed, this, [this](int index) {
        // What is stored is the segment's index, not a width: 0 for 2 spaces, 1 for 4 spaces and 2
        // for a tab.
        Settings::SetInteger(QStringLiteral("xmlIndent"), index);
        Settings::Save();
        Process(false);
    });
    connect(mWrapCheck, &QCheckBox::toggled, this, [this] { Process(false); });
    connect(mCommentsCheck, &QCheckBox::toggled, this, [this] { Process(false); });
}

// Sets the indent before the base class opens, so that a run started there already uses it. A
// stored 7 selects segment 2 and a stored -1 segment 0.
void XmlFormatterUI::Event_Opening()
{
    // The stored indent is clamped for display only; the file keeps its value
    // until the user presses a segment.
    mIndentMenu->SetSelectedSegmentIndex(int(std::clamp<qint64>(Settings::GetInteger(QStringLiteral("xmlIndent"), 0), 0, 2)));
    TransformView::Event_Opening();
}

// Runs the job on the spot, with a flag that is never set, so it cannot be cancelled.
TransformView::Result XmlFormatterUI::Transform(const QString& input)
{
    const BackgroundRunner::CancelFlag never(false);
    return BackgroundTransform()(input, never);
}

// Reads the controls now and gives back a job that holds their values as copies. The job does not
// use this view, so it can run on a worker, and an option changed later has no effect on it.
TransformView::Work XmlFormatterUI::BackgroundTransform()
{
    const int indent = mIndentMenu->SelectedSegmentIndex();
    const bool minify = mModeMenu->SelectedSegmentIndex() == 1;
    const bool wrap = mWrapCheck->isChecked();
    const bool removeComments = mCommentsCheck->isChecked();
    return [=](const QString& input, const BackgroundRunner::CancelFlag& cancel) {
        // A newer input sets the flag: the run stops and its result is dropped.
        const XmlFormatterLogic::Result r =
            XmlFormatterLogic::Reformat(input, indent, minify, wrap, removeComments, &cancel);
        // The logic has a result type of its own; its fields are carried over to the view's.
        Result out;
        out.output = r.output;
        out.status = r.status;
        out.isError = r.isError;
        return out;
    };
}

QString XmlFormatterUI::SampleRequested()
{
    return XmlFormatterLogic::Sample();
}

void XmlFormatterUI::CopyRequested()
{
    CopyText(OutputText());
    SetStatus(QStringLiteral("Copied."), false);
}
