/*
 * Shows an analysis of the input text as two lists, of which one is visible at a time. Typing
 * restarts a short timer, while opening, received text and clearing start the analysis directly;
 * both ways meet in Analyze(), which hands a snapshot to the background runner. ShowResult() then
 * fills both lists, the hint and the status from one result. Copying reads the visible list back,
 * so it gives what is on screen.
 */
#include "tools/text/ui/StringInspectorUI.h"
#include <QStyledItemDelegate>
#include <algorithm>
#include "ui/SegmentedButton.h"
#include "tools/text/StringInspection.h"
#include "tools/text/ui/TextArea.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace ToolWidgets;

namespace {

// Rows with room above and below the text: the "\u2423" shown for a space
// sits below the baseline and would otherwise touch the next row's text.
class PaddedRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int Padding = 3;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The text height never falls below the font's own: a hint of 14 with a font height of 16
        // gives 16 + 2 * 3 = 22.
        size.setHeight(std::max(size.height(), option.fontMetrics.height()) + 2 * Padding);
        return size;
    }
};

QTreeWidget* MakeList(QWidget* parent, const QString& name, const QStringList& headers, const QList<int>& widths)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    // Qt then measures one row and uses its height for the rest, so a long list is not measured
    // row by row; rows of differing heights would be laid out wrongly.
    list->setUniformRowHeights(true);
    list->setItemDelegate(new PaddedRows(list));
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->header()->setSectionsMovable(false);
    list->header()->setStretchLastSection(true);
    // There may be fewer widths than columns. The last column stretches over the room left,
    // whatever width it is given here.
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    return list;
}

} // namespace

StringInspectorUI::StringInspectorUI(QWidget* parent) : KitView(parent)
{
    AddCard(QRect(4, 4, 736, 40));
    AddInputRow({.card = Card1(), .openFile = true});
    mInputLabel = MakeLabel(this, QStringLiteral("InputLabel"), QStringLiteral("Text to inspect"));
    mInputArea = new TextArea(this, QStringLiteral("InputArea"), true, true, false);
    mViewMenu = MakeSegments(this, QStringLiteral("ViewMenu"),
                             {QStringLiteral("Summary"), QStringLiteral("Characters")});
    mHintLabel = MakeLabel(this, QStringLiteral("HintLabel"), QString());
    mSummaryList = MakeList(this, QStringLiteral("SummaryList"), StringInspection::SummaryHeaders(), {260});
    mCharsList = MakeList(this, QStringLiteral("CharsList"), StringInspection::CharsHeaders(), {46, 56, 86, 70, 110, 110, 100});
    // Both lists are placed on the same rectangle, so one has to be hidden; the summary goes
    // first.
    mCharsList->hide();
    Place({
        {mInputLabel, QRect(12, 52, 300, 20)},
        {mInputArea, QRect(12, 72, 720, 150), TopWide},
        {mViewMenu, QRect(12, 234, 200, 24)},
        {mHintLabel, QRect(224, 236, 508, 20), TopWide},
        {mSummaryList, QRect(12, 268, 720, 428), Fill},
        {mCharsList, QRect(12, 268, 720, 428), Fill},
    });
    // The list is picked when the text is asked for, so the copy follows the selected segment.
    AddCopyRow({.text = [this] { return ListAsText(mViewMenu->SelectedSegmentIndex() == 0 ? mSummaryList : mCharsList); },
                .copyReports = true});
    SetTabChain({SelectFileButton(), ClipboardButton(), SampleButton(), ClearButton(), mInputArea, mSummaryList,
                 mCharsList, CopyButton()});

    mAnalyzeTimer = new QTimer(this);
    mAnalyzeTimer->setSingleShot(true);
    mAnalyzeTimer->setInterval(200);
    connect(mAnalyzeTimer, &QTimer::timeout, this, &StringInspectorUI::AnalyzeTimerFired);

    connect(mInputArea, &QPlainTextEdit::textChanged, this, [this] {
        // A run over the old text would only be dropped when it ends.
        if (Runner()->IsBusy())
            Runner()->Cancel();
        // Starting a running timer begins its 200 ms anew: edits at 0, 150 and 300 ms lead to one
        // analysis, at 500 ms.
        mAnalyzeTimer->start();
    });
    connect(mViewMenu, &SegmentedButton::Pressed, this, [this](int index) { ShowList(index); });
}

void StringInspectorUI::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    AcceptFileDrops(mInputArea);
    QFont font(MonospaceFontName());
    font.setPointSize(13);
    mInputArea->setFont(font);
    mCharsList->setFont(QFont(MonospaceFontName()));
    // Fills the lists, hint and status before the first edit.
    Analyze();
}

// Takes the segment's index, 0 or 1; another value would hide both lists.
void StringInspectorUI::ShowList(int index)
{
    mSummaryList->setVisible(index == 0);
    mCharsList->setVisible(index == 1);
}

void StringInspectorUI::Analyze()
{
    // A direct call may come while the timer is still counting; left running, it would analyse the
    // same text a second time.
    mAnalyzeTimer->stop();
    // The text is made flat where the analysis runs.
    const TextSnapshot input = mInputArea->Snapshot();
    // The job holds its own snapshot and touches no widget; widgets are changed in the result
    // callback alone. The cancel flag is passed on so that the analysis can see that an edit has
    // made it stale.
    Runner()->Run(
        input.size(),
        [input](const BackgroundRunner::CancelFlag& cancel) {
            return StringInspection::Analyze(input.Flat(), &cancel);
        },
        [this](const StringInspection::Result& r) { ShowResult(r); });
}

// Fills the hidden list too, so switching views needs no new analysis.
void StringInspectorUI::ShowResult(const StringInspection::Result& r)
{
    mSummaryList->clear();
    QList<QTreeWidgetItem*> stats;
    for (const StringInspection::Stat& s : r.stats)
        stats.append(new QTreeWidgetItem(QStringList{s.label, s.value}));
    // The items are built without a parent and added in one call, which spares the tree an
    // insertion per row. The tree owns them from here, and the next clear() deletes them.
    mSummaryList->addTopLevelItems(stats);
    mCharsList->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(r.rows.size()));
    for (const QStringList& row : r.rows)
        rows.append(new QTreeWidgetItem(row));
    mCharsList->addTopLevelItems(rows);
    mHintLabel->setText(r.hint);
    SetStatus(r.status, r.statusIsError);
}

void StringInspectorUI::AnalyzeTimerFired()
{
    Analyze();
}

// Reads the cells from the tree, not from a kept result. After an edit it therefore still gives
// the earlier analysis until the new one is shown.
QString StringInspectorUI::ListAsText(QTreeWidget* list)
{
    QStringList headers;
    QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < list->columnCount(); ++c)
        headers << header->text(c);
    std::vector<QStringList> rows;
    rows.reserve(size_t(list->topLevelItemCount()));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        rows.push_back(cells);
    }
    return StringInspection::ListAsText(headers, rows);
}

void StringInspectorUI::TextReceived(const QString& text)
{
    mInputArea->SetText(text);
    // A text that arrives whole has no typing pause to wait for.
    Analyze();
}

QString StringInspectorUI::SampleRequested()
{
    return StringInspection::Sample();
}

void StringInspectorUI::ClearRequested()
{
    mInputArea->SetText(QString());
    // The empty text is analysed like any other; its result is what replaces the old rows, hint
    // and status.
    Analyze();
}
