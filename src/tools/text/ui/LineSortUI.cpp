/*
 * Builds the line sorting view and recomputes its output whenever the text or an option changes.
 * Check boxes and sort segments call Process directly, while edits of the text go through the
 * pause, which may delay them. Process gathers the options and a snapshot of the input, passes
 * both to the runner and shows the output and status that come back. The order menu's segment
 * index is used as the sort order itself, so the two numberings must agree.
 */
#include "tools/text/ui/LineSortUI.h"
#include "ui/SegmentedButton.h"
#include "tools/text/LineSortLogic.h"
#include "tools/text/ui/InputPause.h"
#include "tools/text/ui/TextArea.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

using namespace ToolWidgets;

LineSortUI::LineSortUI(QWidget* parent) : KitView(parent)
{
    AddCard(QRect(4, 4, 736, 72));
    AddInputRow({.card = Card1()});
    mDedupeCheck = MakeCheck(Card1(), QStringLiteral("DedupeCheck"), QStringLiteral("Dedupe"), false);
    mIgnoreCaseCheck = MakeCheck(Card1(), QStringLiteral("IgnoreCaseCheck"), QStringLiteral("Ignore case"), false);
    mTrimCheck = MakeCheck(Card1(), QStringLiteral("TrimCheck"), QStringLiteral("Trim"), false);
    mBlankCheck = MakeCheck(Card1(), QStringLiteral("BlankCheck"), QStringLiteral("Drop blanks"), false);
    // The names and the starting segment both come from LineSort, which also receives the selected
    // index as its order.
    mSortMenu = MakeSegments(Card1(), QStringLiteral("SortMenu"), LineSort::SegmentNames(), LineSort::AToZ);
    mInputLabel = MakeLabel(this, QStringLiteral("InputLabel"), QStringLiteral("Input"));
    mInputArea = new TextArea(this, QStringLiteral("InputArea"), true, false, true);
    mOutputLabel = MakeLabel(this, QStringLiteral("OutputLabel"), QStringLiteral("Output"));
    mOutputArea = new TextArea(this, QStringLiteral("OutputArea"), false, false, true);
    Place({
        {mDedupeCheck, QRect(284, 12, 80, 20)},
        {mIgnoreCaseCheck, QRect(372, 12, 100, 20)},
        {mTrimCheck, QRect(480, 12, 62, 20)},
        {mBlankCheck, QRect(548, 12, 110, 20)},
        {mSortMenu, QRect(12, 46, 504, 24)},
        {mInputLabel, QRect(12, 80, 300, 20)},
        {mInputArea, QRect(12, 100, 720, 220), TopWide},
        {mOutputLabel, QRect(12, 332, 300, 20)},
        {mOutputArea, QRect(12, 352, 720, 344), Fill},
    });
    AddCopyRow({.text = [this] { return mOutputArea->Text(); }});
    SetTabChain({ClipboardButton(), SampleButton(), ClearButton(), mDedupeCheck, mIgnoreCaseCheck, mTrimCheck,
                 mBlankCheck, mInputArea, mOutputArea, CopyButton()});

    // Connected after the boxes are made with their starting values, so building the view starts
    // no run.
    for (QCheckBox* check : {mDedupeCheck, mIgnoreCaseCheck, mTrimCheck, mBlankCheck})
        connect(check, &QCheckBox::toggled, this, [this] { Process(); });
    connect(mSortMenu, &SegmentedButton::Pressed, this, [this](int) { Process(); });
    // Made before the connection below, whose handler calls it. Process is the callback, so a
    // delayed run reads the options as they are when the pause ends, not when the key was pressed.
    mPause = new InputPause(this, BackgroundRunner::DefaultThreshold, [this] { Process(); }, this);
    connect(mInputArea, &QPlainTextEdit::textChanged, this,
            [this] { mPause->Changed(mInputArea->document()->characterCount()); });
}

void LineSortUI::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    QFont font(MonospaceFontName());
    font.setPointSize(13);
    mInputArea->setFont(font);
    mOutputArea->setFont(font);
    // The constructor starts no run, so this one gives the view its first output and status.
    Process();
}

void LineSortUI::Process()
{
    // Read from the widgets here and copied into the work below, which may run on a worker and
    // must not touch them. A click during a run therefore cannot alter that run's options.
    LineSort::Options o;
    o.dedupe = mDedupeCheck->isChecked();
    o.ignoreCase = mIgnoreCaseCheck->isChecked();
    o.trim = mTrimCheck->isChecked();
    o.dropBlanks = mBlankCheck->isChecked();
    o.order = mSortMenu->SelectedSegmentIndex();
    // The run starting here covers the latest text, so one still waiting for the pause is dropped.
    mPause->Stop();
    // The text is made flat where the sort runs.
    const TextSnapshot input = mInputArea->Snapshot();
    Runner()->Run(
        input.size(), [input, o](const BackgroundRunner::CancelFlag&) { return LineSort::Process(input.Flat(), o); },
        [this](const LineSort::Result& r) {
            // Widgets are changed only in this second lambda, which receives the finished result.
            mOutputArea->SetText(r.output);
            SetStatus(r.status, false);
        });
}

void LineSortUI::TextReceived(const QString& text)
{
    // Process is not called here: the text change reaches it through mPause, so a large text waits
    // for the pause.
    mInputArea->SetText(text);
}

QString LineSortUI::SampleRequested()
{
    return LineSort::Sample();
}

void LineSortUI::ClearRequested()
{
    // Goes the same way as typed text, through the change signal and mPause; the options keep
    // their settings.
    mInputArea->SetText(QString());
}
