/*
 * Drives the SQL Formatter and SQL Query views through their buttons, menus and editors, and
 * checks status lines, results, clipboard and saved files. Formatting of big inputs, queries and
 * opening a file run as jobs, so a test starts one, waits for its Finished signal and only then
 * looks at the view. File dialogs are answered by a fake, and hooks make a database open fail or
 * catch text sent to another tool. Settings, the dialog service and those hooks are shared by the
 * whole process, so each test has to set them up and put them back.
 */
#include "FakeDialogs.h"
#include "ViewTestSupport.h"
#include "app/Dialogs.h"
#include "ui/SegmentedButton.h"
#include "app/Settings.h"
#include "editor/control/Editor.h"
#include "tools/database/ui/SqlFormatterTool.h"
#include "tools/database/ui/SqlFormatterUI.h"
#include "tools/database/ui/SqlQueryTool.h"
#include "tools/database/ui/SqlQueryUI.h"
#include "tools/database/SqlResultModel.h"
#include "EventWait.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <sys/stat.h>

namespace {

// The views mark an error only by the colour of the status text, so this has to equal the colour
// they use or StatusIsError would be false throughout.
const QColor kError(220, 60, 50);

// Sends a press and a release to the middle of the widget, so its own mouse handling is tested
// along with what it triggers.
void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

// Puts the fake dialogs in place for one scope. The destructor takes the service away before the
// member fake is destroyed, so the service pointer does not outlive it.
class DialogsScope {
public:
    DialogsScope() { Dialogs::SetService(&fake); }
    ~DialogsScope() { Dialogs::SetService(nullptr); }
    FakeDialogs fake;
};

// A file that cannot be opened reads as an empty string, so comparing with empty text cannot tell
// a missing file from an empty one.
QString ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// ------------------------------------------------------------ SQL Formatter

TEST(SqlToolsDetectTest, Scores)
{
    // A statement keyword must come first, after blanks at most, and be followed by a space:
    // "select" alone and "select" before a line break score 0. The keyword alone earns 35, and a
    // fitting second word, such as SET after UPDATE, raises it to 65.
    SqlFormatterTool formatter;
    const struct {
        const char* text;
        qint64 score;
    } formatterCases[] = {
        {"SELECT * FROM t", 65}, {"select 1", 35}, {"update t", 35}, {"update t set a = 1", 65},
        {"with x as (select 1) select * from x", 65}, {"drop table t", 65}, {"  \ninsert into t values (1)", 65},
        {"select", 0}, {"selection from here", 0}, {"select\n* from t", 0}, {"-- c\nselect 1 from t", 0},
    };
    for (const auto& c : formatterCases)
        EXPECT_EQ(formatter.Detect(QString::fromUtf8(c.text)), c.score) << c.text;

    // Here SELECT and a later FROM are both needed, each followed by a space; a tab or line break
    // in its place gives 0. The score of 30 stays below both formatter scores, 35 and 65.
    SqlQueryTool query;
    const struct {
        const char* text;
        qint64 score;
    } queryCases[] = {
        {"SELECT id FROM users", 30}, {"  SELECT id FROM users  ", 30}, {"Select a From b", 30}, {"select 1", 0},
        {"select id\nfrom t", 0}, {"select\tid from t", 0}, {"select from t", 30}, {"select id from", 0},
        {"-- x\nselect a from t", 0}, {"with a as (select 1) select * from a", 0}, {"", 0}, {"   ", 0},
    };
    for (const auto& c : queryCases)
        EXPECT_EQ(query.Detect(QString::fromUtf8(c.text)), c.score) << c.text;
    EXPECT_EQ(query.ToolName(), QStringLiteral("SQL Query"));
    EXPECT_EQ(formatter.IconText(), QStringLiteral("SQL"));
}

class SqlFormatterViewTest : public ::testing::Test {
protected:
    // Clears what an earlier test stored and starts from the first indent and the first keyword
    // case.
    void SetUp() override
    {
        Settings::ResetForTesting();
        Settings::SetInteger(QStringLiteral("sqlIndent"), 0);
        Settings::SetInteger(QStringLiteral("sqlCase"), 0);
    }
    // Kept apart from SetUp because the view reads the settings as it opens; a test can store
    // other values first.
    void Open() { view = OpenView<SqlFormatterUI>(tool); }
    QString Status() const { return view->StatusLabel()->text(); }
    bool StatusIsError() const { return TextColor(view->StatusLabel()) == kError; }

    // Declared before the view, so it is destroyed after it.
    SqlFormatterTool tool;
    std::unique_ptr<SqlFormatterUI> view;
};

TEST_F(SqlFormatterViewTest, OpensWithDefaultsAndThePrompt)
{
    Open();
    EXPECT_EQ(view->ModeMenu()->SelectedSegmentIndex(), 0);
    EXPECT_EQ(view->IndentMenu()->SelectedSegmentIndex(), 0);
    EXPECT_EQ(view->CaseMenu()->currentText(), QStringLiteral("UPPERCASE keywords"));
    EXPECT_EQ(view->CaseMenu()->count(), 3);
    EXPECT_EQ(view->OutputText(), QString());
    EXPECT_EQ(Status(), QStringLiteral("Paste or type some SQL to format it."));
    EXPECT_FALSE(StatusIsError());
    EXPECT_TRUE(view->CanOpenFile());
    EXPECT_TRUE(view->OutputArea()->ReadOnly());
    EXPECT_EQ(view->PrimaryInput(), view->InputArea());
}

TEST_F(SqlFormatterViewTest, StoredOptionsAreClamped)
{
    // Values outside the menus are pulled to the nearest end: 7 becomes 2, the last indent choice,
    // which is a tab, and -3 becomes 0.
    Settings::SetInteger(QStringLiteral("sqlIndent"), 7);
    Settings::SetInteger(QStringLiteral("sqlCase"), -3);
    Open();
    EXPECT_EQ(view->IndentMenu()->SelectedSegmentIndex(), 2);
    EXPECT_EQ(view->CaseMenu()->currentIndex(), 0);
    EXPECT_EQ(view->IndentUnit(), QStringLiteral("\t"));
    // Restoring does not write the clamped values back.
    EXPECT_EQ(Settings::GetInteger(QStringLiteral("sqlIndent"), 0), 7);
}

TEST_F(SqlFormatterViewTest, SampleModesOptionsAndWarnings)
{
    Open();
    view->LoadSample();
    EXPECT_EQ(view->OutputText().split(QLatin1Char('\n')).size(), 39);
    EXPECT_EQ(Status(), QStringLiteral("2 statements, 39 lines"));

    // The second mode puts everything on one line. Line comments could not survive that, and the
    // status says that comments were removed.
    Click(view->ModeMenu()->Segment(1));
    EXPECT_EQ(Status(), QStringLiteral("2 statements, 1 line (comments removed)"));
    EXPECT_FALSE(view->OutputText().contains(QLatin1Char('\n')));
    Click(view->ModeMenu()->Segment(0));
    EXPECT_EQ(Status(), QStringLiteral("2 statements, 39 lines"));

    // The second indent choice is four spaces. The SELECT inside the WITH clause is one level
    // deep, so it starts after four and its columns after eight.
    Click(view->IndentMenu()->Segment(1));
    EXPECT_EQ(Settings::GetInteger(QStringLiteral("sqlIndent"), 0), 1);
    EXPECT_TRUE(view->OutputText().contains(QStringLiteral("\n    SELECT\n        id,")));
    view->CaseMenu()->setCurrentIndex(1);
    EXPECT_EQ(Settings::GetInteger(QStringLiteral("sqlCase"), 0), 1);
    EXPECT_TRUE(view->OutputText().startsWith(QStringLiteral("with recent as (")));

    // An unclosed quote is a warning and not a refusal: the text is still formatted, and the
    // message comes before the usual counts. The output is in lower case with four spaces because
    // of the two choices made above.
    view->ReceiveText(QStringLiteral("select 'open"));
    EXPECT_EQ(Status(), QStringLiteral("A quoted string or name is not closed. 1 statement, 2 lines"));
    EXPECT_TRUE(StatusIsError());
    EXPECT_EQ(view->OutputText(), QStringLiteral("select\n    'open"));

    view->ClearInput();
    EXPECT_EQ(view->OutputText(), QString());
    EXPECT_EQ(Status(), QStringLiteral("Paste or type some SQL to format it."));
}

TEST_F(SqlFormatterViewTest, CopyAndSave)
{
    DialogsScope dialogs;
    Open();
    // With no output, Save does not even ask for a file name.
    Click(view->SaveButton());
    EXPECT_EQ(dialogs.fake.saveCalls, 0);
    Click(view->CopyButton());
    EXPECT_EQ(Status(), QStringLiteral("Copied."));

    view->ReceiveText(QStringLiteral("select 1"));
    Click(view->CopyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("SELECT\n  1"));
    QTemporaryDir dir;
    // The fake returns this path as the user's choice and records the name that the view
    // suggested.
    dialogs.fake.saveFile = dir.filePath(QStringLiteral("out.sql"));
    Click(view->SaveButton());
    EXPECT_EQ(dialogs.fake.suggested, QStringLiteral("query.sql"));
    EXPECT_EQ(ReadFile(dialogs.fake.saveFile), QStringLiteral("SELECT\n  1"));
}

TEST_F(SqlFormatterViewTest, BigInputIsFormattedOnAWorker)
{
    Open();
    const QString big = QStringLiteral("select a, b from t where x = 1;\n").repeated(20000);
    // The spy has to exist before the text arrives, or a quick job could finish unseen.
    QSignalSpy spy(view->Job(), &SqlFormatJob::Finished);
    view->ReceiveText(big);
    EXPECT_EQ(Status(), QStringLiteral("Formatting\u2026"));
    ASSERT_TRUE(WaitForNext(spy));
    // Each statement takes five lines and a blank line separates it from the next: 20,000 * 5 +
    // 19,999 = 119,999.
    EXPECT_EQ(Status(), QStringLiteral("20,000 statements, 119,999 lines"));
    EXPECT_TRUE(view->OutputText().startsWith(QStringLiteral("SELECT\n  a,\n  b\nFROM t\nWHERE x = 1;\n\nSELECT")));
    // A small input replaces a running big one, which then never reports.
    view->ReceiveText(big);
    view->ReceiveText(QStringLiteral("select 2"));
    // The small input is formatted within ReceiveText itself, so there is nothing to wait for.
    EXPECT_EQ(view->OutputText(), QStringLiteral("SELECT\n  2"));
    EXPECT_FALSE(view->Job()->Running());
}

// --------------------------------------------------------------- SQL Query

class SqlQueryViewTest : public ::testing::Test {
protected:
    void SetUp() override { view = OpenView<SqlQueryUI>(tool); }
    QString Status() const { return view->Status()->text(); }
    bool StatusIsError() const { return TextColor(view->Status()) == kError; }
    // Waits for the run that was just started to report.
    void WaitForRun()
    {
        // With no job running there may be no signal left to come, and waiting for one would fail
        // the test. The ASSERT below leaves only this helper; the calling test goes on.
        if (!view->Job()->Running())
            return;
        QSignalSpy spy(view->Job(), &SqlQueryJob::Finished);
        ASSERT_TRUE(WaitForNext(spy));
    }
    // Waits for the file that is opening to report.
    void WaitForOpen()
    {
        if (!view->OpenJob()->Running())
            return;
        QSignalSpy spy(view->OpenJob(), &SqlOpenJob::Finished);
        ASSERT_TRUE(WaitForNext(spy));
    }
    // Replaces the editor text, runs it and returns when the run has reported, so callers can
    // check the view at once.
    void Run(const QString& sql)
    {
        view->InputArea()->SetText(sql);
        view->RunSQL();
        WaitForRun();
    }
    // Takes off the running time, which differs from run to run: "5 rows (3 ms)" becomes "5 rows".
    // It cuts at the last " (" so that earlier brackets stay, and returns a status without a time
    // unchanged.
    QString StatusUntimed() const
    {
        QString s = Status();
        const qsizetype at = s.lastIndexOf(QStringLiteral(" ("));
        return at >= 0 && s.endsWith(QStringLiteral(" ms)")) ? s.left(at) : s;
    }

    SqlQueryTool tool;
    std::unique_ptr<SqlQueryUI> view;
};

TEST_F(SqlQueryViewTest, OpensWithoutADatabase)
{
    EXPECT_EQ(view->DbLabel()->text(), QStringLiteral("No database open"));
    EXPECT_FALSE(view->TableMenu()->isEnabled());
    EXPECT_EQ(view->TableMenu()->count(), 0);
    EXPECT_TRUE(view->RunButton()->isDefault());
    EXPECT_FALSE(view->CopyButton()->isEnabled());
    EXPECT_FALSE(view->SaveButton()->isEnabled());
    EXPECT_FALSE(view->CanOpenFile());
    EXPECT_EQ(Status(), QStringLiteral("Open a SQLite database, or press Sample for a small practice database."));
    // Without a database the run is refused at once, so the status can be read without waiting.
    view->RunSQL();
    EXPECT_EQ(Status(), QStringLiteral("Open a database first, or press Sample for a small practice database."));
    EXPECT_TRUE(StatusIsError());
}

TEST_F(SqlQueryViewTest, SampleRunsAtOnceAndShowsFiveCustomers)
{
    // Sample opens the practice database and also runs a query on it, hence the wait.
    Click(view->SampleButton());
    WaitForRun();
    EXPECT_EQ(view->DbLabel()->text(), QStringLiteral("Sample database (in memory)  -  3 tables and views"));
    EXPECT_TRUE(view->TableMenu()->isEnabled());
    // No entry is selected, so choosing the first one counts as a change too.
    EXPECT_EQ(view->TableMenu()->currentIndex(), -1);
    EXPECT_EQ(view->ResultsInfoLabel()->text(), QStringLiteral("5 rows"));
    EXPECT_EQ(StatusUntimed(), QStringLiteral("5 rows"));
    EXPECT_EQ(view->Results()->rowCount(), 5);
    // Column 3 is the total of the first customer, as the header of the copied text below shows.
    EXPECT_EQ(view->Results()->data(view->Results()->index(0, 3)).toString(), QStringLiteral("132.23"));
    EXPECT_TRUE(view->CopyButton()->isEnabled());
    EXPECT_EQ(view->ResultsList()->font().family(), QFont(view->MonospaceFontName()).family());

    Click(view->CopyButton());
    EXPECT_EQ(Status(), QStringLiteral("Copied the results."));
    // The clipboard gets a header line and tabs between the cells, while Save writes the same
    // results with commas.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("name\tcountry\torders\ttotal\nMaya")));

    DialogsScope dialogs;
    QTemporaryDir dir;
    dialogs.fake.saveFile = dir.filePath(QStringLiteral("r.csv"));
    Click(view->SaveButton());
    EXPECT_EQ(dialogs.fake.suggested, QStringLiteral("results.csv"));
    EXPECT_TRUE(ReadFile(dialogs.fake.saveFile).endsWith(QStringLiteral("\nEmily Clarke,UK,1,42.5")));
}

TEST_F(SqlQueryViewTest, TableMenuCommandsErrorsAndClear)
{
    view->LoadSample();
    WaitForRun();
    // Choosing a table writes a query for it into the editor and runs it. The name is quoted, so
    // unusual table names work as well.
    view->TableMenu()->setCurrentIndex(view->TableMenu()->findText(QStringLiteral("customers")));
    WaitForRun();
    EXPECT_EQ(view->InputArea()->Text(), QStringLiteral("SELECT * FROM \"customers\" LIMIT 100;"));
    EXPECT_EQ(view->Results()->rowCount(), 6);
    // The menu goes back to no selection, so that picking the same table again is a change and
    // runs the query again.
    EXPECT_EQ(view->TableMenu()->currentIndex(), -1);

    // The doubled quotes stand for single ones, so the table is named my "t" x. The table count in
    // the label goes from 3 to 4 after the run.
    Run(QStringLiteral("create table \"my \"\"t\"\" x\" (a)"));
    EXPECT_EQ(StatusUntimed(), QStringLiteral("Command completed."));
    EXPECT_EQ(view->DbLabel()->text(), QStringLiteral("Sample database (in memory)  -  4 tables and views"));
    EXPECT_FALSE(view->HasResults());

    Run(QStringLiteral("select 1; insert into \"my \"\"t\"\" x\" values (1)"));
    EXPECT_EQ(StatusUntimed(), QStringLiteral("Ran 2 statements. 1 row affected."));
    // The grid belongs to the last statement of a script. That is an INSERT here, so the row from
    // select 1 is not shown.
    EXPECT_EQ(view->Results()->rowCount(), 0);

    // The second statement fails and the message gives its place in the script. The delete after
    // it has no effect: customers still counts 6 below.
    Run(QStringLiteral("delete from orders; select nope; delete from customers"));
    EXPECT_EQ(Status(), QStringLiteral("Statement 2 of 3: no such column: nope"));
    EXPECT_TRUE(StatusIsError());
    Run(QStringLiteral("select count(*) from orders; select count(*) from customers"));
    EXPECT_EQ(StatusUntimed(), QStringLiteral("Ran 2 statements. 1 row"));
    EXPECT_EQ(view->Results()->data(view->Results()->index(0, 0)).toString(), QStringLiteral("6"));

    // Nothing is left to run after comments and blanks are skipped, so the results of the previous
    // run stay on screen.
    Run(QStringLiteral("  -- nothing\n ;"));
    EXPECT_EQ(Status(), QStringLiteral("Type some SQL to run."));
    EXPECT_TRUE(view->HasResults());

    // Clearing empties the editor, the results and the status, but the database stays open.
    view->ClearInput();
    EXPECT_EQ(view->InputArea()->Text(), QString());
    EXPECT_FALSE(view->HasResults());
    EXPECT_EQ(Status(), QString());
    EXPECT_TRUE(view->HasDatabase());
    EXPECT_TRUE(view->TableMenu()->isEnabled());
}

TEST_F(SqlQueryViewTest, CtrlEnterRunsWithoutALineBreak)
{
    view->LoadSample();
    WaitForRun();
    view->InputArea()->SetText(QStringLiteral("select 42"));
    view->InputArea()->setFocus();
    QTest::keyClick(view->InputArea(), Qt::Key_Return, Qt::ControlModifier);
    WaitForRun();
    // The key must start the run without also reaching the editor as a line break.
    EXPECT_EQ(view->InputArea()->Text(), QStringLiteral("select 42"));
    EXPECT_EQ(view->Results()->data(view->Results()->index(0, 0)).toString(), QStringLiteral("42"));
}

TEST_F(SqlQueryViewTest, OpeningFilesAndHandingSqlOn)
{
    DialogsScope dialogs;
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Long enough to be read as a database header, but it does not hold one, so SQLite reports
        // that the file is not a database.
        f.write(QByteArray(4096, 'x'));
    }
    // An empty file is an empty SQLite database.
    const QString dbPath = dir.filePath(QStringLiteral("shop.db"));
    {
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    dialogs.fake.openFile = dbPath;
    Click(view->OpenButton());
    WaitForOpen();
    EXPECT_EQ(view->DbLabel()->text(), QStringLiteral("shop.db  -  0 tables and views")) << Status().toStdString();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Opened ")));
    EXPECT_TRUE(Status().endsWith(QStringLiteral("shop.db")));
    // With no tables there is nothing to pick.
    EXPECT_FALSE(view->TableMenu()->isEnabled());
    // The label is counted again after a run, and a count of one has its own wording.
    Run(QStringLiteral("create table items (name text); insert into items values ('a\nb'), (NULL)"));
    EXPECT_EQ(view->DbLabel()->text(), QStringLiteral("shop.db  -  1 table or view"));
    // Attaching a file that is not there does not create it either.
    Run(QStringLiteral("attach database '") + dir.filePath(QStringLiteral("other.db")) + QStringLiteral("' as o"));
    EXPECT_TRUE(StatusIsError());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("other.db"))));
    Run(QStringLiteral("select * from items"));
    // A line break inside a cell is shown as an arrow between spaces, so each row stays on one
    // line, and NULL is written out as a word.
    EXPECT_EQ(view->Results()->Table().AsCSV(), QStringLiteral("name\na \u21B5 b\nNULL"));

    dialogs.fake.openFile = text;
    Click(view->OpenButton());
    WaitForOpen();
    EXPECT_EQ(Status(), QStringLiteral("Could not open that file as a SQLite database: file is not a database"));
    EXPECT_TRUE(StatusIsError());
    // A failed open leaves the earlier database open and its label unchanged.
    EXPECT_EQ(view->DbLabel()->text(), QStringLiteral("shop.db  -  1 table or view"));

    // Nothing creates a file that is not there.
    dialogs.fake.openFile = dir.filePath(QStringLiteral("new.db"));
    Click(view->OpenButton());
    WaitForOpen();
    EXPECT_TRUE(StatusIsError());
    EXPECT_FALSE(QFile::exists(dialogs.fake.openFile));

    QString sentTool, sentText;
    // The sender is shared by all views and holds references to these two locals, so it has to be
    // removed before the test returns.
    ToolView::SetToolSender([&](const QString& tool, const QString& t) {
        sentTool = tool;
        sentText = t;
    });
    view->InputArea()->SetText(QStringLiteral("   "));
    Click(view->FormatButton());
    EXPECT_EQ(Status(), QStringLiteral("There is no SQL to format."));
    EXPECT_TRUE(sentTool.isEmpty());
    // Text that arrives from outside is only put into the editor. It is not run, since it could
    // change the open database.
    view->ReceiveText(QStringLiteral(" select 1 "));
    EXPECT_FALSE(view->Job()->Running());
    Click(view->FormatButton());
    EXPECT_EQ(sentTool, QStringLiteral("SQL Formatter"));
    // The SQL is handed on exactly as typed, with its outer spaces.
    EXPECT_EQ(sentText, QStringLiteral(" select 1 "));
    ToolView::SetToolSender(nullptr);
}

TEST_F(SqlQueryViewTest, OpenRefusesPipesAndDevices)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // Opening a pipe to read blocks until somebody writes to it, and /dev/zero has no end. The
    // refusal comes before a job starts, so the status is checked without waiting.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        view->OpenDatabase(path);
        EXPECT_EQ(Status(), QStringLiteral("That is not a regular file.")) << path.toStdString();
        EXPECT_TRUE(StatusIsError());
        EXPECT_EQ(view->DbLabel()->text(), QStringLiteral("No database open"));
    }
}

// A view of 100 cells of 20 M characters each, picked from the Tables menu:
// the list shows them cut, Copy says so; a database that cannot be opened
// for writing opens read-only and says so.
TEST_F(SqlQueryViewTest, HugeCellsAndReadOnlyDatabases)
{
    DialogsScope dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.db"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        auto db = SqlDatabase::OpenFile(path);
        db->Execute(QStringLiteral("create table t (i integer)"));
        db->Execute(QStringLiteral("insert into t values (1), (2), (3)"));
        // The precision in %.*c repeats the character, so one cell holds 20,000,000 of them. Table
        // t has three rows, so the view gives three such cells and its limit of 100 is not
        // reached.
        db->Execute(QStringLiteral("create view huge as select printf('%.*c', 20000000, 'x') as v from t limit 100"));
    }
    dialogs.fake.openFile = path;
    Click(view->OpenButton());
    WaitForOpen();
    EXPECT_EQ(Status(), QStringLiteral("Opened ") + QDir::toNativeSeparators(path));
    const int row = view->TableMenu()->findText(QStringLiteral("huge"));
    ASSERT_GE(row, 0);
    view->TableMenu()->setCurrentIndex(row);
    WaitForRun();
    ASSERT_EQ(view->Results()->Table().Rows.size(), 3) << Status().toStdString();
    // 10,000 characters are kept and "..." is added, which makes 10,003.
    EXPECT_EQ(view->Results()->data(view->Results()->index(2, 0)).toString().size(), 10003);
    Click(view->CopyButton());
    EXPECT_EQ(Status(), QStringLiteral("Copied the results. 3 long values are cut to 10,000 characters and \"...\"."));
    EXPECT_EQ(QGuiApplication::clipboard()->text().size(), 1 + 3 * 10004); // "v", then a line break and 10,003 characters a row

    // The hook fails an open whose name does not start with "file:". The plain writable attempt is
    // therefore turned down, and the read-only one, which uses such a name, goes through. It stays
    // in force until it is cleared, so that happens right after the open has finished.
    SqlDatabase::SetOpenFailureForTesting([](const QByteArray& name, int) { return !name.startsWith("file:"); });
    Click(view->OpenButton());
    WaitForOpen();
    SqlDatabase::SetOpenFailureForTesting({});
    EXPECT_EQ(Status(), QStringLiteral("Opened read-only. ") + QDir::toNativeSeparators(path)
                            + QStringLiteral(" cannot be written from here."));
    EXPECT_FALSE(StatusIsError());
    EXPECT_EQ(view->DbLabel()->text(), QStringLiteral("huge.db  -  2 tables and views"));
    Run(QStringLiteral("select count(*) from t"));
    EXPECT_EQ(view->Results()->Table().AsCSV(), QStringLiteral("count(*)\n3"));
    // Reading works on this connection, but a write must end in an error.
    Run(QStringLiteral("delete from t"));
    EXPECT_TRUE(StatusIsError());
}

// Opening runs on a worker: a damaged log beside a database that cannot be
// written made SQLite retry for ten seconds on the UI thread. The writable
// open is made to fail as a write-protected file makes it fail.
TEST_F(SqlQueryViewTest, OpensOnAWorkerAndSaysWhatIsWrong)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.db"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)); // an empty file is an empty database
    }
    view->OpenDatabase(path);
    // The path is shown while the job is still running, before its result is known.
    EXPECT_EQ(Status(), QStringLiteral("Opening ") + QDir::toNativeSeparators(path) + QStringLiteral("\u2026"));
    EXPECT_FALSE(StatusIsError());
    EXPECT_TRUE(view->OpenJob()->Running());
    WaitForOpen();
    EXPECT_EQ(Status(), QStringLiteral("Opened ") + QDir::toNativeSeparators(path));
    EXPECT_EQ(view->DbLabel()->text(), QStringLiteral("shop.db  -  0 tables and views"));

    {
        // SQLite looks for its write-ahead log under the database name plus "-wal". These bytes
        // are not a valid log header.
        QFile wal(path + QStringLiteral("-wal"));
        ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
        wal.write(QByteArray(4096, 'Z'));
    }
    SqlDatabase::SetOpenFailureForTesting([](const QByteArray& name, int) { return !name.startsWith("file:"); });
    view->OpenDatabase(path);
    WaitForOpen();
    SqlDatabase::SetOpenFailureForTesting({});
    EXPECT_EQ(Status(), QStringLiteral("Could not open that file as a SQLite database: shop.db-wal beside it is "
                                       "damaged (it is not a SQLite write-ahead log), and without write access "
                                       "SQLite cannot read the database past it."));
    EXPECT_TRUE(StatusIsError());

    // Sample while a file is opening: the sample stays.
    view->OpenDatabase(path);
    view->LoadSample();
    WaitForRun();
    // Loading the sample gives up the open in progress, so its late result cannot replace the
    // sample database.
    EXPECT_FALSE(view->OpenJob()->Running());
    EXPECT_EQ(view->DbLabel()->text(), QStringLiteral("Sample database (in memory)  -  3 tables and views"));
}

// A comment line typed before WHERE ends where the editor breaks the line,
// whatever line end the editor keeps.
TEST_F(SqlQueryViewTest, TypedCommentLineEndsAtTheLineBreak)
{
    view->LoadSample();
    WaitForRun();
    view->InputArea()->SetText(QString());
    view->InputArea()->setFocus();
    QTest::keyClicks(view->InputArea(), QStringLiteral("delete from orders -- old rows"));
    QTest::keyClick(view->InputArea(), Qt::Key_Return);
    QTest::keyClicks(view->InputArea(), QStringLiteral("where id = 1"));
    QTest::keyClick(view->InputArea(), Qt::Key_Return, Qt::ControlModifier);
    WaitForRun();
    // If the comment ran on past the line break, WHERE would be part of it and the DELETE would
    // remove all orders instead of one.
    EXPECT_EQ(StatusUntimed(), QStringLiteral("1 row affected.")) << view->InputArea()->Text().toStdString();
    // A lone CR is the hard case, since SQLite ends a line comment only at LF. Were the CR passed
    // on as it is, WHERE would be lost and the count would cover all the orders that are left.
    view->InputArea()->SetText(QStringLiteral("select count(*) from orders -- all\rwhere id = 2"));
    view->RunSQL();
    WaitForRun();
    EXPECT_EQ(view->Results()->Table().AsCSV(), QStringLiteral("count(*)\n1"));
}

TEST_F(SqlQueryViewTest, HintNamesThisSystemsKey)
{
#ifdef Q_OS_MACOS
    EXPECT_EQ(view->HintLabel()->text(), QStringLiteral("\u2318\u21A9 runs it"));
#else
    EXPECT_EQ(view->HintLabel()->text(), QStringLiteral("Ctrl+Enter runs it"));
#endif
    // Not clipped, and clear of the Tables label beside it.
    const QLabel* hint = view->HintLabel();
    // Measures the text itself, because a label that is too narrow would still return its full
    // text.
    EXPECT_LE(hint->fontMetrics().horizontalAdvance(hint->text()), hint->width());
    const QWidget* tables = view->findChild<QWidget*>(QStringLiteral("TablesLabel"));
    ASSERT_NE(tables, nullptr);
    // Compares where the hint's text ends, not its label, with the left edge of the next label.
    // The two positions can be compared only while both labels have the same parent.
    EXPECT_LE(hint->x() + hint->fontMetrics().horizontalAdvance(hint->text()), tables->x());
}
