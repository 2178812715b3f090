/*
 * Builds the formatter's menus and turns the input SQL into formatted or minified text.
 * CurrentOptions reads the menus, and Transform hands them with the input either to
 * SqlFormatterLogic::Reformat at once or to mJob, whose Finished signal leads to JobFinished.
 * Indent and keyword case are saved at each change and restored in Event_Opening, which also fills
 * the case menu; the mode is not saved, so a new view starts with Format.
 */
#include "tools/database/ui/SqlFormatterUI.h"

#include "ui/SegmentedButton.h"
#include "app/Settings.h"
#include "ui/ToolWidgets.h"
#include "editor/control/Editor.h"

#include <QComboBox>
#include <QPushButton>

using namespace ToolWidgets;

namespace {

TransformView::Design FormatterDesign()
{
    return TransformView::Design{
        .cardHeight = 76,
        .inputTop = 108,
        .inputHeight = 236,
        .outputTop = 376,
        .outputHeight = 320,
        .inputCaption = QStringLiteral("SQL"),
        .outputCaption = QStringLiteral("Result"),
        .inputLanguage = QStringLiteral("sql"),
        .outputLanguage = QStringLiteral("sql"),
        .delayMs = SqlFormatterUI::ReformatDelayMs,
    };
}

} // namespace

SqlFormatterUI::SqlFormatterUI(QWidget* parent) : TransformView(FormatterDesign(), parent)
{
    mModeMenu = new SegmentedButton({QStringLiteral("Format"), QStringLiteral("Minify")}, Card1());
    mModeMenu->setObjectName(QStringLiteral("ModeMenu"));
    mModeMenu->SetSelectedSegmentIndex(0);
    mModeMenu->setFocusPolicy(Qt::NoFocus);
    mIndentMenu = new SegmentedButton({QStringLiteral("2 spaces"), QStringLiteral("4 spaces"), QStringLiteral("Tab")},
                                      Card1());
    mIndentMenu->setObjectName(QStringLiteral("IndentMenu"));
    mIndentMenu->SetSelectedSegmentIndex(0);
    mIndentMenu->setFocusPolicy(Qt::NoFocus);
    // Stays empty, with current index -1, until Event_Opening adds its entries.
    mCaseMenu = new QComboBox(Card1());
    mCaseMenu->setObjectName(QStringLiteral("CaseMenu"));
    mJob = new SqlFormatJob(this);
    Place({
        {mModeMenu, QRect(12, 46, 170, 24)},
        {mIndentMenu, QRect(194, 46, 250, 24)},
        {mCaseMenu, QRect(456, 45, 180, 22)},
    });
    AddBottomRow({{CopyButton(), 80}, {SaveButton(), 80}});
    SetTabChain({SelectFileButton(), ClipboardButton(), SampleButton(), ClearButton(), mCaseMenu, InputArea(),
                 OutputArea(), CopyButton(), SaveButton()});

    connect(mModeMenu, &SegmentedButton::Pressed, this, [this](int) { Reformat(); });
    connect(mIndentMenu, &SegmentedButton::Pressed, this, [this](int index) { IndentMenu_Pressed(index); });
    connect(mJob, &SqlFormatJob::Finished, this, [this](const SqlFormatterLogic::Outcome& o) { JobFinished(o); });
}

// Meant to run once per view: a second call would add the three case entries and the connection
// again.
void SqlFormatterUI::Event_Opening()
{
    {
        // Adding entries to an empty combo box selects row 0 and emits a change; the blocker keeps
        // that from any listener.
        const QSignalBlocker block(mCaseMenu);
        mCaseMenu->addItems({QStringLiteral("UPPERCASE keywords"), QStringLiteral("lowercase keywords"),
                             QStringLiteral("Keep keyword case")});
        mCaseMenu->setCurrentIndex(SqlFormatterLogic::ClampIndex(Settings::GetInteger(QStringLiteral("sqlCase"), 0)));
    }
    mIndentMenu->SetSelectedSegmentIndex(
        SqlFormatterLogic::ClampIndex(Settings::GetInteger(QStringLiteral("sqlIndent"), 0)));
    // Connected only after the saved row is restored, so restoring it neither writes the settings
    // nor starts a reformat.
    connect(mCaseMenu, &QComboBox::currentIndexChanged, this, [this](int row) { CaseMenu_SelectionChanged(row); });
    TransformView::Event_Opening();
}

QString SqlFormatterUI::IndentUnit() const
{
    return SqlFormatterLogic::IndentUnit(mIndentMenu->SelectedSegmentIndex());
}

SqlFormatterLogic::Options SqlFormatterUI::CurrentOptions() const
{
    SqlFormatterLogic::Options o;
    // Any segment other than the first counts as Minify, so mode is always 0 or 1.
    o.mode = mModeMenu->SelectedSegmentIndex() == 0 ? 0 : 1;
    o.indent = mIndentMenu->SelectedSegmentIndex();
    // An empty case menu reports -1, which becomes 0, the uppercase choice.
    o.caseMode = mCaseMenu->currentIndex() < 0 ? 0 : mCaseMenu->currentIndex();
    return o;
}

TransformView::Result SqlFormatterUI::Transform(const QString& input)
{
    const SqlFormatterLogic::Options options = CurrentOptions();
    if (input.size() > SqlFormatterLogic::BackgroundThreshold) {
        // Big scripts are formatted on a worker; the output keeps its text
        // until the result arrives, and a newer run replaces this one.
        mJob->Start(input, options);
        return {OutputText(), QStringLiteral("Formatting\u2026"), false, -1};
    }
    // A run still working on an earlier, bigger text would otherwise deliver its result over this
    // one.
    mJob->Cancel();
    const SqlFormatterLogic::Outcome o = SqlFormatterLogic::Reformat(input, options);
    return {o.output, o.status, o.isError, -1};
}

// The background result arrives after Transform has returned, so output and status are set here
// directly.
void SqlFormatterUI::JobFinished(const SqlFormatterLogic::Outcome& outcome)
{
    SetOutput(outcome.output);
    SetStatus(outcome.status, outcome.isError);
}

QString SqlFormatterUI::SampleRequested()
{
    return SqlFormatterLogic::Sample();
}

void SqlFormatterUI::CopyRequested()
{
    CopyText(OutputText());
    SetStatus(QStringLiteral("Copied."), false);
}

void SqlFormatterUI::SaveRequested()
{
    // With no output there is nothing to save, and the status line is left as it was.
    if (OutputText().isEmpty())
        return;
    SaveTextFile(OutputText(), SuggestedFileName());
}

void SqlFormatterUI::IndentMenu_Pressed(int index)
{
    // Stored before Reformat and unchecked; the value passes through ClampIndex when the next view
    // reads it.
    Settings::SetInteger(QStringLiteral("sqlIndent"), index);
    Settings::Save();
    Reformat();
}

void SqlFormatterUI::CaseMenu_SelectionChanged(int row)
{
    Settings::SetInteger(QStringLiteral("sqlCase"), row);
    Settings::Save();
    Reformat();
}
