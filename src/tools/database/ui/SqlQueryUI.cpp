/*
 * Opens SQLite databases and runs SQL on them, leaving the slow work to two job objects whose
 * Finished signals come back to the view. A file goes from OpenDatabase through mOpenJob to
 * OpenFinished; a query goes from RunSQL through mJob to RunFinished, which fills or clears
 * mModel. UseDatabase is the one place that replaces mDB, and it cancels the open job and stops
 * the query job first. mHasResults enables Copy and Save, mUpdatingMenu mutes the table menu while
 * code changes it, and mRunAfterReceive carries a sample request over to TextReceived.
 */
#include "tools/database/ui/SqlQueryUI.h"

#include "app/Dialogs.h"
#include "ui/ToolWidgets.h"
#include "common/FileIO.h"
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include "tools/database/SqlResultModel.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace ToolWidgets;

namespace {
const QString kRunCaption = QStringLiteral("Run");
const QString kStopCaption = QStringLiteral("Stop");

// The key that runs the SQL, as this system names it.
QString RunKeyHint()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("\u2318\u21A9 runs it");
#else
    return QStringLiteral("Ctrl+Enter runs it");
#endif
}
} // namespace

SqlQueryUI::SqlQueryUI(QWidget* parent) : KitView(parent)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 76));
    mOpenButton = MakeButton(card, QStringLiteral("OpenButton"), QStringLiteral("Open Database\u2026"));
    AddInputRow({.card = card, .left = 150, .clipboard = false});
    mDbLabel = MakeLabel(card, QStringLiteral("DbLabel"), QStringLiteral("No database open"));
    mTableMenu = new QComboBox(card);
    mTableMenu->setObjectName(QStringLiteral("TableMenu"));
    // RefreshTables enables the menu once a database with at least one table or view is in use.
    mTableMenu->setEnabled(false);
    mRunButton = MakeButton(card, QStringLiteral("RunButton"), kRunCaption);
    mFormatButton = MakeButton(card, QStringLiteral("FormatButton"), QStringLiteral("Format SQL"));
    mHintLabel = MakeLabel(card, QStringLiteral("HintLabel"), RunKeyHint());
    mTablesLabel = MakeLabel(card, QStringLiteral("TablesLabel"), QStringLiteral("Tables"));
    mTablesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mInputLabel = MakeLabel(this, QStringLiteral("InputLabel"), QStringLiteral("SQL"));
    mInputArea = new SyntaxArea::Editor(this);
    mInputArea->setObjectName(QStringLiteral("InputArea"));
    mResultsLabel = MakeLabel(this, QStringLiteral("ResultsLabel"), QStringLiteral("Results"));
    mResultsInfoLabel = MakeLabel(this, QStringLiteral("ResultsInfoLabel"), QString());
    // The view is the model's parent because setModel does not take ownership.
    mModel = new SqlResultModel(this);
    mResultsList = new QTableView(this);
    mResultsList->setObjectName(QStringLiteral("ResultsList"));
    mResultsList->setModel(mModel);
    mResultsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    mResultsList->setSelectionMode(QAbstractItemView::SingleSelection);
    mResultsList->setShowGrid(false);
    mResultsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mResultsList->setWordWrap(false);
    mResultsList->verticalHeader()->hide();
    mResultsList->horizontalHeader()->setStretchLastSection(true);
    mResultsList->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    mResultsList->horizontalHeader()->setHighlightSections(false);
    mResultsList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The status line takes up to three lines: engine messages can be long.
    mStatusLabel = new QLabel(this);
    mStatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    // Engine messages, paths and SQL fragments may hold characters such as "<"; plain text keeps
    // QLabel from reading them as markup.
    mStatusLabel->setTextFormat(Qt::PlainText);
    mStatusLabel->setWordWrap(true);
    mStatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetStatusLabel(mStatusLabel);
    MakeCopyButton([this] { CopyButton_Pressed(); }, QStringLiteral("Copy Results"));
    MakeSaveButton([this] { SaveButton_Pressed(); }, QStringLiteral("Save CSV\u2026"));
    mJob = new SqlQueryJob(this);
    mOpenJob = new SqlOpenJob(this);

    Place({
        {mOpenButton, QRect(12, 12, 130, 20)},
        {mDbLabel, QRect(326, 14, 400, 20), TopWide},
        {mTableMenu, QRect(572, 45, 152, 22), TopRight},
        {mRunButton, QRect(12, 46, 80, 20)},
        {mFormatButton, QRect(100, 46, 110, 20)},
        {mHintLabel, QRect(220, 48, 290, 20), TopWide},
        {mTablesLabel, QRect(518, 48, 50, 20), TopRight},
        {mInputLabel, QRect(12, 88, 300, 20)},
        {mInputArea, QRect(12, 108, 720, 170), TopWide},
        {mResultsLabel, QRect(12, 288, 300, 20)},
        {mResultsInfoLabel, QRect(320, 288, 412, 20), TopWide},
        {mResultsList, QRect(12, 310, 720, 318), Fill},
        {mStatusLabel, QRect(12, 636, 720, 60), BottomWide},
        {CopyButton(), QRect(12, 712, 110, 20), BottomLeft},
        {SaveButton(), QRect(130, 712, 110, 20), BottomLeft},
    });
    SetDefaultButton(mRunButton);
    SetTabChain({mOpenButton, SampleButton(), ClearButton(), mTableMenu, mRunButton, mFormatButton, mInputArea,
                 mResultsList, CopyButton(), SaveButton()});

    connect(mOpenButton, &QPushButton::clicked, this, [this] { OpenButton_Pressed(); });
    connect(mTableMenu, &QComboBox::currentIndexChanged, this, [this](int row) { TableMenu_SelectionChanged(row); });
    connect(mRunButton, &QPushButton::clicked, this, [this] { RunSQL(); });
    connect(mFormatButton, &QPushButton::clicked, this, [this] { FormatButton_Pressed(); });
    connect(mOpenJob, &SqlOpenJob::Finished, this,
            [this](const QString& path, const SqlOpenOutcome& outcome) { OpenFinished(path, outcome); });
    connect(mJob, &SqlQueryJob::Finished, this,
            [this](const SqlRunOutcome& outcome, const QStringList& tables) { RunFinished(outcome, tables); });
    // Shares RunSQL with the button, so pressing the key during a run stops that run.
    mInputArea->OnCommandReturn = [this] {
        RunSQL();
        return true;
    };
}

SqlQueryUI::~SqlQueryUI()
{
    // The worker must let go of the database before it closes.
    mJob->StopAndWait();
}

void SqlQueryUI::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    CodeEditors::Setup(mInputArea, QStringLiteral("sql"), MonospaceFontName(), 13, true, false);
    AcceptFileDrops(mInputArea);
    mResultsList->setFont(QFont(MonospaceFontName()));
    // The vertical header is hidden but still sets the row height: the font's height plus 6
    // pixels.
    mResultsList->verticalHeader()->setDefaultSectionSize(mResultsList->fontMetrics().height() + 6);
    // Also brings Copy and Save into their disabled starting state.
    ClearResults();
    SetStatus(QStringLiteral("Open a SQLite database, or press Sample for a small practice database."), false);
}

void SqlQueryUI::SetStatus(const QString& message, bool isError)
{
    ShowStatus(mStatusLabel, message, isError);
}

void SqlQueryUI::FileError(const QString& message)
{
    SetStatus(message, true);
}

// Switches the button caption. The status is written only when a run starts; at the end
// RunFinished writes the outcome instead.
void SqlQueryUI::SetRunning(bool running)
{
    mRunButton->setText(running ? kStopCaption : kRunCaption);
    if (running)
        SetStatus(QStringLiteral("Running\u2026 (press Stop to interrupt)"), false);
}

// Works as a toggle: during a run it only asks the job to stop and returns, and RunFinished
// restores the caption later. A caller that wants a new query must therefore end the running one
// first, as TableMenu_SelectionChanged does.
void SqlQueryUI::RunSQL()
{
    if (mJob->Running()) {
        mJob->Stop();
        return;
    }
    if (!mDB) {
        SetStatus(QStringLiteral("Open a database first, or press Sample for a small practice database."), true);
        return;
    }
    mJob->Start(mDB, mInputArea->Text());
    SetRunning(true);
}

void SqlQueryUI::RunFinished(const SqlRunOutcome& outcome, const QStringList& tables)
{
    // A stop request can come too late. A run that still succeeded has IsError false and keeps its
    // normal status, without the "Stopped." prefix.
    const bool stopped = mJob->StopRequested() && outcome.IsError;
    SetRunning(false);
    // The table list is used only when the run reported a change; otherwise the menu and the count
    // in the label stay as they are.
    if (outcome.Changed)
        RefreshTables(tables);
    // With any other GridAction the earlier rows, info text and button states remain, and only the
    // status changes.
    if (outcome.GridAction == SqlRunOutcome::ShowGrid) {
        ShowRows(outcome);
    } else if (outcome.GridAction == SqlRunOutcome::ClearGrid) {
        // ClearResults empties the info label, so the new text has to be set after it.
        ClearResults();
        mResultsInfoLabel->setText(outcome.InfoText);
    }
    SetStatus(stopped ? QStringLiteral("Stopped. ") + outcome.Status : outcome.Status, outcome.IsError);
}

void SqlQueryUI::ShowRows(const SqlRunOutcome& outcome)
{
    const QList<int> widths = outcome.Table.ColumnPixelWidths();
    // The model must hold the new columns before their widths are set: the reset makes the header
    // rebuild its sections, and a width for a column that does not exist yet has no effect.
    mModel->SetTable(outcome.Table);
    for (int i = 0; i < widths.size(); ++i)
        mResultsList->setColumnWidth(i, widths[i]);
    mResultsList->scrollToTop();
    // Set even when the query returned no rows, so a result with headers alone can still be copied
    // or saved.
    mHasResults = true;
    mResultsInfoLabel->setText(outcome.InfoText);
    UpdateControls();
}

void SqlQueryUI::ClearResults()
{
    mModel->Clear();
    mResultsInfoLabel->clear();
    mHasResults = false;
    UpdateControls();
}

void SqlQueryUI::UpdateControls()
{
    CopyButton()->setEnabled(mHasResults);
    SaveButton()->setEnabled(mHasResults);
}

void SqlQueryUI::OpenButton_Pressed()
{
    const QString path = Dialogs::Service().GetOpenFileName(this);
    // An empty path means that no file was chosen; the current database stays open.
    if (!path.isEmpty())
        OpenDatabase(path);
}

void SqlQueryUI::OpenDatabase(const QString& path)
{
    // Reading a pipe or a device as a database would block the window.
    if (const QString why = Gearloft::NonRegularFileReason(path); !why.isEmpty()) {
        SetStatus(why, true);
        return;
    }
    // SQLite may take seconds over a damaged log or a slow disk: the open
    // (which reads the schema once, so a file that is no database fails)
    // runs on a worker.
    mOpenJob->Start(path);
    SetStatus(QStringLiteral("Opening ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())
                  + QStringLiteral("\u2026"),
              false);
}

void SqlQueryUI::OpenFinished(const QString& path, const SqlOpenOutcome& outcome)
{
    // A null DB marks a failed open. The database in use, its results and the typed SQL are left
    // untouched.
    if (!outcome.DB) {
        SetStatus(QStringLiteral("Could not open that file as a SQLite database: ") + outcome.Error, true);
        return;
    }
    const bool readOnly = outcome.DB->IsReadOnly();
    UseDatabase(outcome.DB, QFileInfo(path).fileName(), outcome.Tables);
    // The editor is emptied only after a successful open, so SQL written for the previous database
    // does not stay behind.
    mInputArea->SetText(QString());
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (readOnly)
        SetStatus(QStringLiteral("Opened read-only. ") + shown + QStringLiteral(" cannot be written from here."), false);
    else
        SetStatus(QStringLiteral("Opened ") + shown, false);
}

void SqlQueryUI::UseDatabase(std::shared_ptr<SqlDatabase> db, const QString& name)
{
    // Read before the move below, which leaves db null. This overload lists the tables on the
    // calling thread, while OpenFinished passes a list that came with the outcome.
    const QStringList tables = db->TablesAndViews();
    UseDatabase(std::move(db), name, tables);
}

// The order matters: both jobs are ended before mDB changes, so no query of the old database is
// still running when the new one takes its place. The menu is refreshed last because its label
// text uses the new mDBName.
void SqlQueryUI::UseDatabase(std::shared_ptr<SqlDatabase> db, const QString& name, const QStringList& tables)
{
    // A file still opening would replace this database when it is done.
    mOpenJob->Cancel();
    mJob->StopAndWait();
    // The caption is reset here rather than left to RunFinished, so the button reads Run as soon
    // as the switch is made.
    mRunButton->setText(kRunCaption);
    mDB = std::move(db); // the previous database closes with its last reference
    mDBName = name;
    ClearResults();
    RefreshTables(tables);
}

void SqlQueryUI::RefreshTables(const QStringList& names)
{
    // Adding names to the empty menu selects row 0 and emits a change. Without the flag, opening a
    // database would overwrite the editor and query its first table.
    mUpdatingMenu = true;
    mTableMenu->clear();
    mTableMenu->addItems(names);
    // No row stays selected, so picking the first table counts as a change too.
    mTableMenu->setCurrentIndex(-1);
    mTableMenu->setEnabled(!names.isEmpty());
    mUpdatingMenu = false;
    mDbLabel->setText(SqlQueryRunner::DbLabelText(mDBName, names.size()));
}

void SqlQueryUI::TableMenu_SelectionChanged(int row)
{
    // Rows below 0 come from clearing the selection, not from picking a table.
    if (mUpdatingMenu || row < 0)
        return;
    mInputArea->SetText(SqlQueryRunner::TableQuery(mTableMenu->itemText(row)));
    // RunSQL would only stop a job that is still running, and the query for the picked table would
    // never start; waiting here makes the next call start it.
    if (mJob->Running())
        mJob->StopAndWait();
    RunSQL();
    // Going back to -1 lets the same table be picked twice in a row, since the combo box signals
    // only a changed index. The flag mutes the signal of this reset.
    mUpdatingMenu = true;
    mTableMenu->setCurrentIndex(-1);
    mUpdatingMenu = false;
}

// Puts the sample database in use and returns the query for it. On a DatabaseException it returns
// a null string and leaves mRunAfterReceive unset, so nothing is run.
QString SqlQueryUI::SampleRequested()
{
    try {
        std::shared_ptr<SqlDatabase> db = SqlQueryRunner::MakeSampleDatabase();
        UseDatabase(db, SqlQueryRunner::SampleDatabaseName());
    } catch (const DatabaseException& e) {
        SetStatus(QStringLiteral("Could not create the sample database: ") + e.Message(), true);
        return QString();
    }
    // Set only once the sample database is in place; TextReceived then runs the query it is given.
    mRunAfterReceive = true;
    return SqlQueryRunner::SampleQuery();
}

void SqlQueryUI::TextReceived(const QString& text)
{
    mInputArea->SetText(text);
    if (mRunAfterReceive) {
        // Cleared before the run, so the flag serves one text only; text received later is placed
        // in the editor without being run.
        mRunAfterReceive = false;
        RunSQL();
    }
}

// SQL from a file is only shown; running it takes a separate press of Run.
void SqlQueryUI::FileLoaded(const QString& text, const QString& file)
{
    Q_UNUSED(file);
    mInputArea->SetText(text);
}

// Empties the editor, results and status, but the database stays open and its table menu stays
// filled.
void SqlQueryUI::ClearRequested()
{
    mInputArea->SetText(QString());
    ClearResults();
    SetStatus(QString(), false);
}

void SqlQueryUI::FormatButton_Pressed()
{
    const QString text = mInputArea->Text();
    // The trimmed copy serves only this test; the formatter receives the text with its outer
    // blanks.
    if (text.trimmed().isEmpty()) {
        SetStatus(QStringLiteral("There is no SQL to format."), false);
        return;
    }
    SendToTool(QStringLiteral("SQL Formatter"), text);
}

void SqlQueryUI::CopyButton_Pressed()
{
    CopyText(mModel->Table().AsTSV());
    // A non-empty note says that cells were cut, and it is added to the status so the user knows
    // the copy holds shortened values.
    const QString cut = mModel->Table().CutCellsNote();
    SetStatus(cut.isEmpty() ? QStringLiteral("Copied the results.") : QStringLiteral("Copied the results. ") + cut,
              false);
}

void SqlQueryUI::SaveButton_Pressed()
{
    // The file holds the cells as shown; say so before the dialog, and a
    // failed save replaces the note with its error.
    const QString cut = mModel->Table().CutCellsNote();
    if (!cut.isEmpty())
        SetStatus(QStringLiteral("The CSV holds the results as shown: ") + cut, false);
    SaveTextFile(mModel->Table().AsCSV(), QStringLiteral("results.csv"));
}
