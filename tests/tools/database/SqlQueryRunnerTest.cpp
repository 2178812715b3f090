/*
 * Runs SQL scripts through SqlQueryRunner against small throwaway databases and compares the
 * status text, the grid action and the rows with fixed expectations. SqlDatabase is tested below
 * that, for how it opens files that are missing, locked, read-only or left with a journal or log
 * beside them, and SqlQueryJob above it, for running a script on a worker and stopping it.
 * SqlFormatter's output is run as SQL and judged by its effect as well as by its text. Tests that
 * change permissions or install the open-failure hook must undo this before they end, because the
 * hook is shared by the whole process.
 */
#include "common/Format.h"
#include "tools/database/SqlFormatter.h"
#include "tools/database/SqlQueryRunner.h"
#include "EventWait.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// The status without its timing text, which varies.
QString Untimed(const QString& status)
{
    // The pattern is anchored at the end and takes grouped digits with at most one decimal, so
    // both " (3 ms)" and " (1,234.6 ms)" match. It is static so that it is compiled once.
    static const QRegularExpression timing(QStringLiteral(" \\([0-9,]+(\\.[0-9])? ms\\)$"));
    QString s = status;
    // A status without timing text is a failure here, not something to pass over. EXPECT is used
    // because ASSERT needs a function that returns void.
    EXPECT_TRUE(timing.match(s).hasMatch()) << s.toStdString();
    return s.remove(timing);
}

// Callers own the database they get and take a new one for each test or case, so a script that
// deletes rows cannot disturb the counts another one expects.
std::unique_ptr<SqlDatabase> Sample()
{
    return SqlQueryRunner::MakeSampleDatabase();
}

} // namespace

// Pins down the whole result of the sample query. The orders column adds up to 3 + 3 + 3 + 2 + 1 =
// 12, which is the row count other tests expect of the orders table, so changing the sample data
// means changing them too.
TEST(SqlQueryRunnerTest, SampleQueryShowsFiveCustomers)
{
    auto db = Sample();
    const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), SqlQueryRunner::SampleQuery());
    EXPECT_FALSE(out.IsError);
    EXPECT_EQ(out.GridAction, SqlRunOutcome::ShowGrid);
    // Status carries the timing and InfoText does not, so only Status goes through Untimed.
    EXPECT_EQ(Untimed(out.Status), QStringLiteral("5 rows"));
    EXPECT_EQ(out.InfoText, QStringLiteral("5 rows"));
    EXPECT_EQ(out.Table.Headers, QStringList({"name", "country", "orders", "total"}));
    // Rows come with the highest total first. Numbers are shown without padding, so a total of
    // 64.50 reads 64.5, and no line end follows the last row.
    EXPECT_EQ(out.Table.AsTSV(), QStringLiteral("name\tcountry\torders\ttotal\n"
                                                "Maya Thompson\tUS\t3\t132.23\n"
                                                "Aino Virtanen\tFI\t3\t107.24\n"
                                                "Oliver Bennett\tUK\t3\t79.74\n"
                                                "James Carter\tUS\t2\t64.5\n"
                                                "Emily Clarke\tUK\t1\t42.5"));
    EXPECT_EQ(db->TablesAndViews(), QStringList({"customers", "orders", "products"}));
}

// One script with what the run must report. Each case runs on its own sample database, so the
// order of the cases does not matter.
struct RunCase {
    const char* script;
    const char* status; // without the timing text; empty when the run has none
    bool error;
    // The cases follow one rule: KeepGrid when there was nothing to run, ShowGrid when the last
    // statement gave a result set, even one of 0 rows, and ClearGrid for errors and for statements
    // without a result to show.
    SqlRunOutcome::Grid grid;
    // Tells that a statement of a changing kind ran, not that data differs: a delete that matches
    // 0 rows still sets it. It also stays true when a later statement in the script fails.
    bool changed;
};

class SqlRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(SqlRunTest, Outcome)
{
    const RunCase& c = GetParam();
    auto db = Sample();
    const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), QString::fromUtf8(c.script));
    // Only a run that succeeded and had something to execute ends its status with timing text.
    // Passing an error or the "Type some SQL" hint to Untimed would fail its own check.
    const bool timed = !c.error && c.grid != SqlRunOutcome::KeepGrid;
    EXPECT_EQ(timed ? Untimed(out.Status) : out.Status, QString::fromUtf8(c.status)) << c.script;
    EXPECT_EQ(out.IsError, c.error) << c.script;
    EXPECT_EQ(out.GridAction, c.grid) << c.script;
    EXPECT_EQ(out.Changed, c.changed) << c.script;
}

// The last statement decides the grid and the count: "select 1; select * from customers" reports
// the 6 customers, not 7 rows. "Statement 2 of 3" is put before an error only when the script has
// several statements. An insert with RETURNING reports affected rows instead of a grid. The abs
// case builds the lowest 64-bit integer, which has no positive counterpart, so it fails while the
// statement is running and not while it is being prepared.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlRunTest,
    ::testing::Values(
        RunCase{" -- c\n ;; /* d */", "Type some SQL to run.", false, SqlRunOutcome::KeepGrid, false},
        RunCase{"select nope from customers", "no such column: nope", true, SqlRunOutcome::ClearGrid, false},
        RunCase{"insert into products (name, price) values ('a', 1); select nope; select 1",
                "Statement 2 of 3: no such column: nope", true, SqlRunOutcome::ClearGrid, true},
        RunCase{"select 1; select * from customers", "Ran 2 statements. 6 rows", false, SqlRunOutcome::ShowGrid, false},
        RunCase{"select 1; insert into products (name, price) values ('a', 1)", "Ran 2 statements. 1 row affected.",
                false, SqlRunOutcome::ClearGrid, true},
        RunCase{"delete from orders where id > 100", "0 rows affected.", false, SqlRunOutcome::ClearGrid, true},
        RunCase{"update orders set quantity = quantity + 1", "12 rows affected.", false, SqlRunOutcome::ClearGrid, true},
        RunCase{"create table t (x)", "Command completed.", false, SqlRunOutcome::ClearGrid, true},
        RunCase{"(select 1)", "near \"(\": syntax error", true, SqlRunOutcome::ClearGrid, false},
        RunCase{"with x as (select 1) select * from x", "1 row", false, SqlRunOutcome::ShowGrid, false},
        RunCase{"insert into products (name, price) values ('a', 1) returning id", "1 row affected.", false,
                SqlRunOutcome::ClearGrid, true},
        RunCase{"pragma user_version = 3", "The statement returned no rows.", false, SqlRunOutcome::ClearGrid, false},
        RunCase{"select * from customers where id < 0", "0 rows", false, SqlRunOutcome::ShowGrid, false},
        RunCase{"select load_extension('x')", "not authorized", true, SqlRunOutcome::ClearGrid, false},
        RunCase{"select abs(-9223372036854775807 - 1)", "integer overflow", true, SqlRunOutcome::ClearGrid, false}));

// A null database is an accepted input. It is reported as an error, yet the grid keeps what it
// shows, unlike an error raised by SQL.
TEST(SqlQueryRunnerTest, NoDatabase)
{
    const SqlRunOutcome out = SqlQueryRunner::Run(nullptr, QStringLiteral("select 1"));
    EXPECT_EQ(out.Status, QStringLiteral("Open a database first, or press Sample for a small practice database."));
    EXPECT_TRUE(out.IsError);
    EXPECT_EQ(out.GridAction, SqlRunOutcome::KeepGrid);
}

TEST(SqlQueryRunnerTest, BigUpdateGroupsDigitsAndEarlierChangesStay)
{
    auto db = Sample();
    // The recursion starts at 1 and adds rows while i < 1234, so exactly 1,234 rows go in. This
    // outcome is dropped; the count below proves that the setup worked.
    SqlQueryRunner::Run(db.get(), QStringLiteral("create table n (x); with recursive c(i) as (select 1 union all select "
                                                 "i + 1 from c where i < 1234) insert into n select i from c"));
    // A WITH statement runs as a query, so it reports no change count.
    SqlRunOutcome out = SqlQueryRunner::Run(db.get(), QStringLiteral("select count(*) from n"));
    // Cells are compared as text, whatever type SQLite gave them.
    EXPECT_EQ(out.Table.Rows, QList<QStringList>({{"1234"}}));
    out = SqlQueryRunner::Run(db.get(), QStringLiteral("update n set x = x + 1"));
    EXPECT_EQ(Untimed(out.Status), QStringLiteral("1,234 rows affected."));
    // The script has no transaction around it: the first delete stays, the second statement fails,
    // and the third must not run.
    out = SqlQueryRunner::Run(db.get(), QStringLiteral("delete from n; select bad; delete from products"));
    EXPECT_EQ(out.Status, QStringLiteral("Statement 2 of 3: no such column: bad"));
    out = SqlQueryRunner::Run(db.get(), QStringLiteral("select (select count(*) from n), count(*) from products"));
    // The 0 shows that the delete before the error was kept, and the 5 shows that products was not
    // touched after it.
    EXPECT_EQ(out.Table.Rows, QList<QStringList>({{"0", "5"}}));
}

TEST(SqlQueryRunnerTest, RowLimitAndCells)
{
    auto db = Sample();
    // The %1 is the number of rows, since the recursion stops once i has reached it. That allows
    // one script for a result exactly at the limit and one far above it.
    const QString series = QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c where i < %1) "
                                          "select i from c");
    SqlRunOutcome out = SqlQueryRunner::Run(db.get(), series.arg(5000));
    EXPECT_EQ(out.InfoText, QStringLiteral("5,000 rows"));
    // Exactly 5,000 rows is a complete result. Cut may be set only when there was a further row
    // that was left out.
    EXPECT_FALSE(out.Table.Cut);
    out = SqlQueryRunner::Run(db.get(), series.arg(1000000));
    EXPECT_EQ(out.InfoText, QStringLiteral("Showing the first 5,000 rows"));
    EXPECT_EQ(out.Table.Rows.size(), 5000);
    // One header and 5,000 rows make 5,001 lines, and with line ends only between them that is
    // 5,000.
    EXPECT_EQ(out.Table.AsCSV().count(QLatin1Char('\n')), 5000);

    // A real null and the text 'NULL' look the same in the grid. A blob is never shown as text,
    // even when its bytes are readable as x'6869' is, and text that is not valid UTF-8 gets the
    // same placeholder. CR LF, a lone CR and a lone LF each become one visible mark, so that a
    // cell stays on one line.
    out = SqlQueryRunner::Run(db.get(), QStringLiteral("select null, 'NULL', x'00ff', x'6869', cast(x'ff' as text), "
                                                       "'a' || char(13, 10) || 'b' || char(13) || 'c' || char(10) || "
                                                       "'d', zeroblob(2048), 1.5, 'caf\u00e9'"));
    // value(0) gives an empty list when there are no rows, so a failed query shows up as a
    // mismatch and not as a read past the end.
    EXPECT_EQ(out.Table.Rows.value(0),
              QStringList({"NULL", "NULL", "(binary, 2 bytes)", "(binary, 2 bytes)", "(binary, 1 bytes)",
                           "a \u21B5 b \u21B5 c \u21B5 d", "(binary, 2,048 bytes)", "1.5", "caf\u00e9"}));
}

TEST(SqlQueryRunnerTest, ExportsAndWidths)
{
    SqlResultTable t;
    t.Headers = {"id", "a,b", "say \"hi\""};
    t.Rows = {{"1", " x\t", "q\"q"}, {"2", "", "line\rx"}};
    // A CSV cell is quoted when it holds a comma, a quote, or a CR or LF, and quotes inside are
    // doubled. A leading blank or a tab is no reason to quote, and an empty cell is written as
    // nothing.
    EXPECT_EQ(t.AsCSV(), QStringLiteral("id,\"a,b\",\"say \"\"hi\"\"\"\n1, x\t,\"q\"\"q\"\n2,,\"line\rx\""));
    EXPECT_EQ(t.AsTSV(), QStringLiteral("id\ta,b\tsay \"hi\"\n1\t x\t\tq\"q\n2\t\tline\rx"));
    EXPECT_EQ(SqlResultTable::CSVCell(QStringLiteral("a\nb")), QStringLiteral("\"a\nb\""));

    // The widths fit 8 per character plus 24, held between 60 and 320: 4 characters give 56 and
    // are raised to 60, 5 give 64, 25 give 224, 37 give exactly 320, and 38 would give 328 and are
    // held at 320.
    const struct {
        int longest;
        int width;
    } widths[] = {{2, 60}, {4, 60}, {5, 64}, {25, 224}, {37, 320}, {38, 320}};
    for (const auto& w : widths) {
        SqlResultTable one;
        one.Headers = {QString(w.longest, QLatin1Char('h')), QStringLiteral("last")};
        // The last column is "*" whatever its text, so the measured header has to be in the first
        // of two columns.
        EXPECT_EQ(one.ColumnWidths(), QString::number(w.width) + QStringLiteral(",*")) << w.longest;
    }
    SqlResultTable late;
    late.Headers = {"a", "b"};
    // The long cell is at index 200, the 201st row. Its 30 characters would make the column 30 * 8
    // + 24 = 264 wide, so a width of 60 shows that a row this far down is not measured.
    for (int r = 0; r < 201; ++r)
        late.Rows.append({r == 200 ? QString(30, QLatin1Char('x')) : QStringLiteral("1"), "z"});
    EXPECT_EQ(late.ColumnWidths(), QStringLiteral("60,*"));
    SqlResultTable single;
    single.Headers = {"only"};
    // With one column the first is also the last, so no number is written. The table has no rows
    // either, and its CSV is the header alone without a line end.
    EXPECT_EQ(single.ColumnWidths(), QStringLiteral("*"));
    EXPECT_EQ(single.CountText(), QStringLiteral("0 rows"));
    EXPECT_EQ(single.AsCSV(), QStringLiteral("only"));
}

TEST(SqlQueryRunnerTest, Helpers)
{
    // Quotes in a table name are doubled inside the quoted name, so the name my "t" reaches SQLite
    // unchanged. The menu relies on this for names of any kind.
    EXPECT_EQ(SqlQueryRunner::TableQuery(QStringLiteral("my \"t\"")),
              QStringLiteral("SELECT * FROM \"my \"\"t\"\"\" LIMIT 100;"));
    EXPECT_EQ(SqlQueryRunner::DbLabelText(QStringLiteral("a.db"), 1), QStringLiteral("a.db  -  1 table or view"));
    // Zero takes the plural form; only a count of 1 takes the singular.
    EXPECT_EQ(SqlQueryRunner::DbLabelText(QStringLiteral("a.db"), 0), QStringLiteral("a.db  -  0 tables and views"));
    EXPECT_EQ(SqlQueryRunner::TimingText(1234.56), QStringLiteral(" (1,234.6 ms)"));
    // The time is rounded to one decimal and a zero decimal is dropped: 1234.56 becomes 1,234.6,
    // while 3.02 becomes 3.0 and then 3.
    EXPECT_EQ(SqlQueryRunner::TimingText(3.02), QStringLiteral(" (3 ms)"));
    // Keywords are recognised in lower case too. INSERT is not a query keyword, which fits the
    // cases above where an insert reports affected rows.
    EXPECT_TRUE(SqlQueryRunner::IsQueryKeyword(QStringLiteral("pragma")));
    EXPECT_FALSE(SqlQueryRunner::IsQueryKeyword(QStringLiteral("INSERT")));
}

TEST(SqlDatabaseTest, OpensExistingFilesOnly)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    EXPECT_THROW(SqlDatabase::OpenFile(missing), DatabaseException);
    // SQLite by itself can create a missing file when it opens one, so the exception alone is not
    // enough: a mistyped path must leave nothing on disk.
    EXPECT_FALSE(QFile::exists(missing));

    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'x'));
    }
    // SQLite may read a file's header only when the first statement needs it, so the select
    // belongs inside the try as well. The test accepts the error from either call.
    try {
        auto db = SqlDatabase::OpenFile(text);
        db->Select(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        FAIL() << "a text file opened as a database";
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("file is not a database"));
    }

    // A statement with unread SQL after it is refused rather than half run.
    auto db = Sample();
    EXPECT_THROW(db->Execute(QStringLiteral("delete from orders; delete from customers")), DatabaseException);
    // All 12 orders are still there, so the refusal came before the first delete took effect.
    EXPECT_EQ(db->Select(QStringLiteral("select count(*) from orders"))->CellText(0), QStringLiteral("12"));
    // A cell's leading U+FEFF is data and stays.
    EXPECT_EQ(db->Select(QStringLiteral("select char(65279) || 'a'"))->CellText(0), QStringLiteral("\uFEFFa"));
}

// Formatting and minifying must not change what a statement does.
TEST(SqlQueryRunnerTest, FormattedAndMinifiedSqlGiveTheSameRows)
{
    // The queries hold the places where a lost blank or line end changes the meaning. Joining "-
    // -1" gives "--1", which starts a comment, and putting "order by" on the line of "-- people"
    // makes it part of that comment. Doubled quotes, blob literals and operators of two characters
    // must stay whole.
    const char* const queries[] = {
        "SELECT c.name, c.country, COUNT(o.id) AS orders, ROUND(SUM(o.quantity * p.price), 2) AS total\nFROM customers "
        "c\nJOIN orders o ON o.customer_id = c.id\nJOIN products p ON p.id = o.product_id\nGROUP BY c.id\nORDER BY "
        "total DESC",
        "with big as (select customer_id, sum(quantity) q from orders group by customer_id) select c.name, case when "
        "b.q > 5 then 'many' when b.q between 2 and 5 then 'some' else 'few' end as kind, -b.q as neg, - -1 as one "
        "from customers c left join big b on b.customer_id = c.id and b.q > 0 where c.email is not null or "
        "c.country in ('US', 'FI') -- people\norder by c.name",
        "select p.name || ' (' || p.price || ')' as label, p.price * -1 as debit, (select count(*) from orders o where "
        "o.product_id = p.id /* count */) as n from products p where p.id not in (select product_id from orders where "
        "quantity > 5) and p.price between 4 and 50 order by 1",
        "select 'it''s', \"name\", x'41', 2 - -1, 1 - 1, 3 % 2, 1 << 3, 5 >= 4, 'a' like 'A', 7 / 2, coalesce(null, "
        "'z') from customers limit 2",
    };
    for (const char* q : queries) {
        const QString original = QString::fromUtf8(q);
        SqlFormatter f;
        const QString formatted = f.Format(original, QStringLiteral("  "), 0);
        const QString minified = f.Minify(original, 1);
        auto db = Sample();
        // Headers of unnamed columns repeat the expression's text, so only the
        // rows are compared.
        const QList<QStringList> expected = SqlQueryRunner::Run(db.get(), original).Table.Rows;
        // A failed run has no rows either, so without this check three failing scripts would
        // compare as equal.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(SqlQueryRunner::Run(db.get(), formatted).Table.Rows, expected) << formatted.toStdString();
        EXPECT_EQ(SqlQueryRunner::Run(db.get(), minified).Table.Rows, expected) << minified.toStdString();
    }
}

// Follows one job from Start to its Finished signal. The signal carries the outcome first and the
// list of tables and views second.
TEST(SqlQueryJobTest, RunsOnAWorkerAndReportsTables)
{
    std::shared_ptr<SqlDatabase> db = SqlQueryRunner::MakeSampleDatabase();
    SqlQueryJob job;
    // The spy is connected before Start, so a job that ends quickly cannot send its signal unseen.
    QSignalSpy spy(&job, &SqlQueryJob::Finished);
    job.Start(db, QStringLiteral("create table zeta (x); select 1"));
    // The job counts as running as soon as Start returns, whether or not the worker has reached
    // the SQL yet.
    EXPECT_TRUE(job.Running());
    // An assertion, because spy.at(0) below must not be reached with an empty spy.
    ASSERT_TRUE(WaitForNext(spy));
    EXPECT_FALSE(job.Running());
    const auto outcome = spy.at(0).at(0).value<SqlRunOutcome>();
    EXPECT_EQ(outcome.Table.Rows, QList<QStringList>({{"1"}}));
    // The new table zeta is in the list, so the names are read after the script has run and not
    // when the job starts.
    EXPECT_EQ(spy.at(0).at(1).toStringList(), QStringList({"customers", "orders", "products", "zeta"}));
}

TEST(SqlQueryJobTest, StopInterruptsALongQuery)
{
    std::shared_ptr<SqlDatabase> db = SqlQueryRunner::MakeSampleDatabase();
    SqlQueryJob job;
    QSignalSpy spy(&job, &SqlQueryJob::Finished);
    // The recursion has no upper bound, so this query never ends on its own. If Stop did not work,
    // the wait below would be what fails.
    job.Start(db, QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c) "
                                 "select count(*) from c"));
    // Stop follows Start at once and may come before the worker has begun the statement. The job
    // has to end as interrupted in that order too.
    job.Stop();
    ASSERT_TRUE(WaitForNext(spy));
    const auto outcome = spy.at(0).at(0).value<SqlRunOutcome>();
    EXPECT_TRUE(outcome.IsError);
    EXPECT_EQ(outcome.Status, QStringLiteral("interrupted"));
    // The request is still on record after the job has ended, so a listener can tell a stopped run
    // from an ordinary SQL error.
    EXPECT_TRUE(job.StopRequested());
}

namespace {
// A small database file holding a view whose 100 cells are 20 M characters each.
QString HugeCellDatabase(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("huge.db"));
    {
        // OpenFile refuses a path that does not exist, so the file has to be made before it is
        // opened.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)); // an empty file is an empty database
    }
    auto db = SqlDatabase::OpenFile(path);
    db->Execute(QStringLiteral("create table t (i integer)"));
    db->Execute(QStringLiteral("insert into t with recursive c(i) as (select 1 union all select i + 1 from c "
                               "where i < 200) select i from c"));
    // The view stores only its text, and each cell is built when it is read. The table has 200
    // rows but the view stops at 100, so reading it whole produces 100 * 20,000,000 =
    // 2,000,000,000 characters from a very small file.
    db->Execute(QStringLiteral("create view huge as select printf('%.*c', 20000000, 'x') as v from t limit 100"));
    return path;
}
} // namespace

// Cells keep at most 10,000 characters for display and are decoded once;
// the file itself is a few kilobytes.
TEST(SqlQueryRunnerTest, HugeCellsAreCut)
{
    QTemporaryDir dir;
    const QString path = HugeCellDatabase(dir);
    // Guards the setup: the long values must come from the view and not be stored in the file.
    EXPECT_LT(QFileInfo(path).size(), 20000);
    auto db = SqlDatabase::OpenFile(path);
    const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), SqlQueryRunner::TableQuery(QStringLiteral("huge")));
    ASSERT_FALSE(out.IsError) << out.Status.toStdString();
    EXPECT_EQ(out.InfoText, QStringLiteral("100 rows"));
    ASSERT_EQ(out.Table.Rows.size(), 100);
    // A cut cell holds MaxCellChars characters and then three dots, 10,003 in all. The last row is
    // checked, so cutting must work for the whole result and not just at its start.
    EXPECT_EQ(out.Table.Rows[99][0], QString(SqlResultTable::MaxCellChars, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(out.Table.CutCells, 100);
    EXPECT_EQ(out.Table.CutCellsNote(), QStringLiteral("100 long values are cut to 10,000 characters and \"...\"."));

    // Cut by characters, never inside one; at the limit nothing is cut;
    // invalid UTF-8 stays a binary placeholder however long it is.
    const struct { const char* sql; QString cell; qint64 cut; } cells[] = {
        {"select printf('%.*c', 20000, char(233))", QString(10000, QChar(0xE9)) + QStringLiteral("..."), 1},
        {"select replace(printf('%.*c', 15000, 'x'), 'x', char(128512))",
         QString::fromUcs4(std::u32string(10000, U'\U0001F600').c_str(), 10000) + QStringLiteral("..."), 1},
        {"select printf('%.*c', 10000, 'y')", QString(10000, QLatin1Char('y')), 0},
        {"select cast(zeroblob(30000) || x'ff' as text)", QStringLiteral("(binary, 30,001 bytes)"), 0},
    };
    for (const auto& c : cells) {
        const SqlRunOutcome one = SqlQueryRunner::Run(db.get(), QString::fromUtf8(c.sql));
        // A failed query has no rows, so this has to stop the test before Rows[0][0] is read.
        ASSERT_EQ(one.Table.Rows.size(), 1) << c.sql << one.Status.toStdString();
        EXPECT_EQ(one.Table.Rows[0][0], c.cell) << c.sql;
        EXPECT_EQ(one.Table.CutCells, c.cut) << c.sql;
        EXPECT_EQ(one.Table.CutCellsNote().isEmpty(), c.cut == 0);
    }

    // A whole result holds at most MaxTotalChars: wide rows stop early.
    const SqlRunOutcome wide = SqlQueryRunner::Run(
        db.get(), QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c where i < 5000) "
                                 "select printf('%.*c', 20000, 'a'), printf('%.*c', 20000, 'b'), i from c"));
    ASSERT_FALSE(wide.IsError);
    // The query yields exactly 5,000 rows, which the row limit alone would let through, so Cut can
    // only come from the limit on characters here.
    EXPECT_TRUE(wide.Table.Cut);
    // The fewest characters a row can hold: two cut cells of 10,003 each and one digit for i,
    // 20,007 in all.
    const qsizetype perRow = 2 * (SqlResultTable::MaxCellChars + 3) + 1;
    EXPECT_LT(wide.Table.Rows.size(), 5000);
    // Rows are kept whole, so the last one may cross the limit, but the rows before it must fit
    // within it. The numbers in the third column are left out, which keeps this a lower bound of
    // what those rows hold.
    EXPECT_LE(qsizetype(wide.Table.Rows.size() - 1) * 2 * (SqlResultTable::MaxCellChars + 3),
              SqlResultTable::MaxTotalChars);
    // The opposite bound: reading must not stop clearly before the limit is reached.
    EXPECT_GE(wide.Table.Rows.size() * perRow, SqlResultTable::MaxTotalChars);
    EXPECT_EQ(wide.InfoText,
              QStringLiteral("Showing the first ") + Gearloft::FormatCount(wide.Table.Rows.size()) + QStringLiteral(" rows"));
}

namespace {
// A WAL-mode database with one table, closed again (so no -wal or -shm file).
QString WalDatabase(const QString& path)
{
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto db = SqlDatabase::OpenFile(path);
    EXPECT_EQ(db->Select(QStringLiteral("pragma journal_mode=wal"))->CellText(0), QStringLiteral("wal"));
    db->Execute(QStringLiteral("create table items (name text)"));
    db->Execute(QStringLiteral("insert into items values ('lamp'), ('mug')"));
    // The file is writable at this point, so a later read-only result comes from what the test did
    // to it.
    EXPECT_FALSE(db->IsReadOnly());
    // The connection closes on return. As the last one it moves the log into the database and
    // removes the -wal and -shm files.
    return path;
}

// Makes chosen open attempts fail for as long as the object lives. The function is given the name
// about to be opened and returns true to make that attempt fail. Scopes must not be nested,
// because the destructor clears the hook and does not bring back an earlier one.
struct OpenFailureScope {
    explicit OpenFailureScope(std::function<bool(const QByteArray&, int)> fails)
    {
        SqlDatabase::SetOpenFailureForTesting(std::move(fails));
    }
    // Runs on an exception or an early return from a failed assertion too, so the hook cannot leak
    // into the next test.
    ~OpenFailureScope() { SqlDatabase::SetOpenFailureForTesting({}); }
};
} // namespace

// When a database cannot be opened for writing it is opened read-only (or,
// failing that, as immutable). The writable open is made to fail the way a
// write-protected folder makes it fail, which also holds when the tests run
// as root (root writes anywhere).
TEST(SqlDatabaseTest, FallsBackToReadOnly)
{
    QTemporaryDir dir;
    // Characters that mean something in a URI stay part of the file name.
    const QString path = WalDatabase(dir.filePath(QStringLiteral("odd ?#%20name.db")));
    // The name tells the attempts apart: the writable open uses the plain path, the read-only one
    // a "file:" URI, and the last one a URI with immutable=1. The first case therefore blocks only
    // the writable open, and the second blocks everything but the immutable one.
    const struct { const char* name; std::function<bool(const QByteArray&, int)> fails; } cases[] = {
        {"read-only", [](const QByteArray& name, int) { return !name.startsWith("file:"); }},
        {"immutable", [](const QByteArray& name, int) { return !name.contains("immutable=1"); }},
    };
    for (const auto& c : cases) {
        OpenFailureScope scope(c.fails);
        auto db = SqlDatabase::OpenFile(path);
        EXPECT_TRUE(db->IsReadOnly()) << c.name;
        const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), QStringLiteral("select name from items order by name"));
        EXPECT_EQ(out.Table.AsCSV(), QStringLiteral("name\nlamp\nmug")) << c.name << out.Status.toStdString();
        // The connection must really refuse writes, and not merely say that it is read-only.
        const SqlRunOutcome write = SqlQueryRunner::Run(db.get(), QStringLiteral("insert into items values ('x')"));
        EXPECT_TRUE(write.IsError) << c.name;
    }
    {
        // When no way opens it, the first error is the one reported.
        OpenFailureScope scope([](const QByteArray&, int) { return true; });
        try {
            SqlDatabase::OpenFile(path);
            FAIL() << "opened";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("attempt to write a readonly database"));
        }
    }
    // With the hook gone the same file opens for writing again, so the fallback left no lasting
    // mark on it.
    EXPECT_FALSE(SqlDatabase::OpenFile(path)->IsReadOnly());

    // A database another connection holds locked is not read past its lock.
    const QString locked = dir.filePath(QStringLiteral("locked.db"));
    {
        QFile f(locked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto holder = SqlDatabase::OpenFile(locked);
    holder->Execute(QStringLiteral("create table items (name text)"));
    // This file is not in WAL mode, so an exclusive transaction keeps readers out as well as
    // writers.
    holder->Execute(QStringLiteral("begin exclusive"));
    holder->Execute(QStringLiteral("insert into items values ('half done')"));
    try {
        SqlDatabase::OpenFile(locked);
        FAIL() << "opened past the lock";
    } catch (const DatabaseException& e) {
        // A lock is no reason to fall back: an immutable open takes no locks and could show the
        // row that is only half done. The error has to reach the caller instead.
        EXPECT_EQ(e.Message(), QStringLiteral("database is locked"));
    }
    holder->Execute(QStringLiteral("rollback"));
}

// The real case: a WAL database in a folder the user cannot write.
TEST(SqlDatabaseTest, OpensWalDatabaseInReadOnlyFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder; FallsBackToReadOnly covers the fallback";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The database is built while the folder can still be written. The permissions are taken away
    // afterwards, the folder's first and then the file's.
    const QString path = WalDatabase(folder + QStringLiteral("/shop.db"));
    // The execute permission stays, because without it the files inside the folder cannot be
    // reached at all.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    auto db = SqlDatabase::OpenFile(path);
    EXPECT_TRUE(db->IsReadOnly());
    const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), QStringLiteral("select count(*) from items"));
    EXPECT_EQ(out.Table.AsCSV(), QStringLiteral("count(*)\n2")) << out.Status.toStdString();
    db.reset();
    // Removing a file needs write permission on its folder, so this has to be given back before
    // QTemporaryDir cleans up.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Typed SQL cannot hand SQLite a pointer, read a code address or write
// around the schema's guards.
TEST(SqlDatabaseTest, TypedSqlCannotReachPointersOrBypassGuards)
{
    auto db = Sample();
    const SqlRunOutcome crash = SqlQueryRunner::Run(
        db.get(), QStringLiteral("SELECT fts3_tokenizer('simple', x'4141414141414141'); "
                                 "CREATE VIRTUAL TABLE f USING fts3(c);"));
    EXPECT_TRUE(crash.IsError);
    // The run stops at the first statement, so the virtual table after it is never attempted.
    EXPECT_EQ(crash.Status, QStringLiteral("Statement 1 of 2: fts3tokenize disabled"));
    // The built-in tokenizer still works.
    const SqlRunOutcome fts = SqlQueryRunner::Run(
        db.get(), QStringLiteral("CREATE VIRTUAL TABLE g USING fts3(c); INSERT INTO g VALUES ('red lamp'); "
                                 "SELECT count(*) FROM g WHERE g MATCH 'lamp'"));
    EXPECT_EQ(fts.Table.AsCSV(), QStringLiteral("count(*)\n1")) << fts.Status.toStdString();

    // quote() turns a null into the text NULL, which shows that the call with one argument
    // succeeds and returns nothing of use. With trusted_schema at 0, views and triggers cannot
    // call functions that SQLite does not regard as harmless.
    const struct { const char* sql; const char* csv; } reads[] = {
        {"SELECT quote(fts3_tokenizer('simple')) AS a", "a\nNULL"},
        {"PRAGMA trusted_schema", "trusted_schema\n0"},
    };
    for (const auto& r : reads) {
        const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), QString::fromUtf8(r.sql));
        EXPECT_EQ(out.Table.AsCSV(), QString::fromUtf8(r.csv)) << r.sql << out.Status.toStdString();
    }
    const SqlRunOutcome schema = SqlQueryRunner::Run(
        db.get(), QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'x' WHERE name = 'orders'"));
    EXPECT_TRUE(schema.IsError);
    // The error alone does not prove that the schema was left as it was. Reading all 12 orders
    // does, since a table whose stored SQL had become 'x' could not be read.
    EXPECT_EQ(SqlQueryRunner::Run(db.get(), QStringLiteral("SELECT count(*) FROM orders")).Table.AsCSV(),
              QStringLiteral("count(*)\n12"));
}

// The editor shows a lone CR as a line break; SQLite must see one there too,
// or a "--" comment runs on over the next line.
TEST(SqlQueryRunnerTest, LoneCREndsALineComment)
{
    // If the comment ran on over the CR, the WHERE would be lost and all three rows deleted. With
    // the line ended, only a = 1 goes and 2,3 are left. In the last script both deletes remove one
    // row, and the status gives the count of the second one, not the sum of 2.
    const struct { const char* script; const char* status; const char* left; } cases[] = {
        {"delete from t -- old rows\rwhere a = 1", "1 row affected.", "2,3"},
        {"delete from t -- old rows\r\nwhere a = 1", "1 row affected.", "2,3"},
        {"-- keep\rdelete from t where a = 2; delete from t -- x\r\rwhere a = 3",
         "Ran 2 statements. 1 row affected.", "1"},
    };
    for (const auto& c : cases) {
        auto db = SqlDatabase::OpenMemory();
        db->Execute(QStringLiteral("create table t (a)"));
        db->Execute(QStringLiteral("insert into t values (1), (2), (3)"));
        const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), QString::fromUtf8(c.script));
        EXPECT_EQ(Untimed(out.Status), QString::fromUtf8(c.status)) << c.script;
        EXPECT_EQ(SqlQueryRunner::Run(db.get(), QStringLiteral("select group_concat(a) as a from t")).Table.Rows,
                  QList<QStringList>({{QString::fromUtf8(c.left)}}))
            << c.script;
    }
    // Inside a string a lone CR is the line break the user sees, too.
    auto db = SqlDatabase::OpenMemory();
    const SqlRunOutcome text = SqlQueryRunner::Run(db.get(), QStringLiteral("select hex('a\rb'), hex('a\r\nb')"));
    // A lone CR (0D) in a string arrives as LF (0A), while CR LF stays as 0D 0A. The replacement
    // keeps the length, one character for one.
    EXPECT_EQ(text.Table.Rows, QList<QStringList>({{"610A62", "610D0A62"}}));
}

// SQLite takes any character in a quoted name, a CR included: such a table
// is listed, and the table menu's query opens it. The step that lets a lone
// CR end a "--" comment leaves quoted names as they are.
TEST(SqlQueryRunnerTest, QuotedNamesKeepTheirCRs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("names.db"));
    {
        // Made by SQLite itself, as any program can make it.
        sqlite3* raw = nullptr;
        // Unlike OpenFile, sqlite3_open creates the file when it is missing. Going through the
        // library directly also keeps the names out of the step under test.
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
        // The second table differs from the first only in having LF where the first has CR. If a
        // CR in a quoted name were turned into LF, a query would find that table and its 'lf' row
        // instead of failing, and the tests below would notice.
        ASSERT_EQ(sqlite3_exec(raw,
                               "create table \"x\ry\" (\"c\rd\", [e\r\nf]);"
                               "insert into \"x\ry\" values (1, 2), (3, 4);"
                               "create table \"x\ny\" (a); insert into \"x\ny\" values ('lf');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    auto db = SqlDatabase::OpenFile(path);
    ASSERT_TRUE(db);
    // Checked first, because the query after it depends on getting exactly this name.
    ASSERT_TRUE(db->TablesAndViews().contains(QStringLiteral("x\ry")));
    const SqlRunOutcome listed = SqlQueryRunner::Run(db.get(), SqlQueryRunner::TableQuery(QStringLiteral("x\ry")));
    EXPECT_FALSE(listed.IsError) << listed.Status.toStdString();
    EXPECT_EQ(listed.Table.Rows, QList<QStringList>({{"1", "2"}, {"3", "4"}}));

    // Both kinds of CR meet in these scripts. In the fourth, the CR after "first" must end the
    // comment so that the WHERE leaves only 3, while the CRs in the names stay. In the sixth, the
    // quote marks inside the comment must not open a name, or "limit 1" would be lost and two rows
    // returned. In the seventh, descending order puts the text ending in 3 before the one ending
    // in 1.
    const struct { const char* sql; QList<QStringList> rows; } cases[] = {
        {"select count(*) from `x\ry`", {{"2"}}},
        {"select count(*) from [x\ry]", {{"2"}}},
        {"select a from \"x\ny\"", {{"lf"}}},
        {"select \"c\rd\" from \"x\ry\" -- first\rwhere \"c\rd\" > 1", {{"3"}}},
        {"select [c\rd] from \"x\ry\" /* [ \" ` */ where `e\r\nf` = 4", {{"3"}}},
        // Quotes inside a comment or a string open nothing.
        {"select hex('a\rb') from [x\ry] -- \" [ `\rlimit 1", {{"610A62"}}},
        {"select 'it''s \"' || \"c\rd\" from \"x\ry\" -- '\rorder by 1 desc limit 1", {{"it's \"3"}}},
        // A doubled quote stays inside the name.
        {"create table \"q\"\"\r\" (a); insert into [q\"\r] values (5); select * from `q\"\r`", {{"5"}}},
    };
    for (const auto& c : cases) {
        const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), QString::fromUtf8(c.sql));
        EXPECT_FALSE(out.IsError) << c.sql << " " << out.Status.toStdString();
        EXPECT_EQ(out.Table.Rows, c.rows) << c.sql;
    }
}

// The formatter's output is run elsewhere too: a line comment ends its line
// and every line end in it is LF, so SQLite reads it as the editor shows the
// input.
TEST(SqlQueryRunnerTest, FormattedCRScriptRunsAsShown)
{
    // Has a CR in each place where it matters: after a line comment, inside a block comment and
    // inside a string.
    const QString script = QStringLiteral("delete from t -- old rows\rwhere a = 1 /* one\rtwo */ and b <> 'x\ry'");
    SqlFormatter f;
    const QString formatted = f.Format(script, QStringLiteral("  "), 0);
    const QString minified = f.Minify(script, 0);
    // Format keeps both comments and writes each CR as LF, also the one in the string. Minify with
    // these arguments drops the comments, which removes the need for line ends outside the string.
    EXPECT_EQ(formatted, QStringLiteral("DELETE FROM t -- old rows\nWHERE a = 1 /* one\ntwo */\n  AND b <> 'x\ny'"));
    EXPECT_EQ(minified, QStringLiteral("DELETE FROM t WHERE a = 1 AND b <> 'x\ny'"));
    for (const QString& sql : {formatted, minified}) {
        auto db = SqlDatabase::OpenMemory();
        db->Execute(QStringLiteral("create table t (a, b)"));
        db->Execute(QStringLiteral("insert into t values (1, 'z'), (2, 'z'), (3, 'z')"));
        db->Execute(sql); // straight to SQLite, as another program would run it
        // Only the row with a = 1 may go. A count of 3 would mean that the WHERE had become part
        // of the comment.
        EXPECT_EQ(db->Changes(), 1) << sql.toStdString();
    }
}

// Quoted names keep every character through the formatter: its output, run
// straight by SQLite or by the tool, reads the same tables and columns as the
// original script, though names hold CRs, doubled blanks, keywords and
// comment markers.
TEST(SqlQueryRunnerTest, FormattedQuotedNamesRunAsTheOriginal)
{
    auto db = SqlDatabase::OpenMemory();
    // Each name with a CR has a twin with LF that holds other values, so a changed name shows as
    // wrong rows. The table "x  y" has two blanks in its name, and its values 1 to 5 tell which
    // column was read.
    for (const char* sql : {
             "create table \"x\ry\" (\"c\rd\", [e\r\nf])", "insert into \"x\ry\" values (1, 'a'), (3, 'b')",
             "create table \"x\ny\" (\"c\nd\", [e\nf])", "insert into \"x\ny\" values (7, 'lf')",
             "create table [x  y] ([from], [select], [a -- b], [a /* b], [x\ry])",
             "insert into [x  y] values (1, 2, 3, 4, 5)"})
        db->Execute(QString::fromUtf8(sql));
    const char* const scripts[] = {
        "select \"c\rd\", [e\r\nf] from \"x\ry\" where [c\rd] > 1",
        "select count(*) as n from [x\ry] -- all\rwhere `c\rd` = 1",
        "select `c\rd` as \"r\rs\", 'p\rq' from `x\ry` order by 1 desc",
        "select [from], [select] , [a -- b], [a /* b], [x\ry] from [x  y]",
        "select \"a -- b\" from \"x  y\" /* \r */ where [from]=1",
        "select t.[c\rd] from [x\ry] as t where t.[e\r\nf] in ('a', 'b')",
    };
    for (const char* script : scripts) {
        const QString text = QString::fromUtf8(script);
        const SqlRunOutcome want = SqlQueryRunner::Run(db.get(), text);
        ASSERT_FALSE(want.IsError) << script << " " << want.Status.toStdString();
        // The result of the unformatted script is the measure for everything below. If it were
        // empty, a formatted script that finds nothing would pass.
        ASSERT_FALSE(want.Table.Rows.isEmpty()) << script;
        for (qint64 mode = 0; mode <= 2; ++mode) {
            SqlFormatter f;
            // Each script gives six outputs, one from Format and one from Minify for each of the
            // modes 0, 1 and 2.
            for (const QString& out : {f.Format(text, QStringLiteral("  "), mode), f.Minify(text, mode)}) {
                SCOPED_TRACE(std::string(script) + " -> " + out.toStdString());
                SqlResultTable got;
                try {
                    // Select hands the text to SQLite without the line-end step that Run applies,
                    // so the output has to be right on its own. The second run further down covers
                    // the way through the tool.
                    auto rows = db->Select(out); // straight to SQLite
                    got = SqlQueryRunner::ReadRows(*rows);
                } catch (const DatabaseException& e) {
                    ADD_FAILURE() << e.Message().toStdString();
                    // One output that fails is reported and the remaining ones are still tried; an
                    // exception that got out would end the whole test.
                    continue;
                }
                EXPECT_EQ(got.Headers, want.Table.Headers);
                EXPECT_EQ(got.Rows, want.Table.Rows);
                // Applying the line-end step to text that has already been formatted must not
                // change its result.
                const SqlRunOutcome again = SqlQueryRunner::Run(db.get(), out);
                EXPECT_EQ(again.Table.Rows, want.Table.Rows) << again.Status.toStdString();
            }
        }
    }
}

namespace {
// A database of 5,000 rows whose writer was killed while it changed every
// row: its small cache spilled changed pages into the file, and the old ones
// wait in the -journal beside it.
void MakeHotJournal(const QString& path)
{
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)); // an empty file is an empty database
    }
    {
        // The block closes this connection before the fork. SQLite connections must not be carried
        // into a child process, so the child opens its own.
        auto db = SqlDatabase::OpenFile(path);
        db->Execute(QStringLiteral("create table t (a integer primary key, v text)"));
        db->Execute(QStringLiteral("insert into t (v) select 'saved' from (with recursive c(i) as (select 1 union all "
                                   "select i + 1 from c where i < 5000) select i from c)"));
    }
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child leaves either by the signal or through _exit, so it never returns into the
        // test runner and never runs the parent's exit handlers or destructors.
        sqlite3* db = nullptr;
        // With a cache of two pages SQLite has to write changed pages into the database before any
        // commit, and it saves their old content in the journal first. SIGKILL then leaves no
        // chance to roll back or to delete the journal.
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_exec(db, "pragma cache_size = 2; begin; update t set v = 'uncommitted ' || a;", nullptr,
                            nullptr, nullptr)
                   == SQLITE_OK)
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells the intended death by SIGKILL from the exit code 1 that the child uses when one of its
    // SQLite calls failed.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(QFile::exists(path + QStringLiteral("-journal")));
}

// Rows that hold uncommitted values when the file is read on its own.
int UncommittedRowsInFile(const QString& path)
{
    // An immutable open ignores journals and locks, so it sees the pages just as they are in the
    // file. The path goes in without escaping, so it must not contain characters with a meaning in
    // a URI.
    const QByteArray uri = "file:" + QFile::encodeName(path) + "?mode=ro&immutable=1";
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // Stays -1 when opening, preparing or stepping fails, which keeps a failure apart from a count
    // of 0.
    int count = -1;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, "select count(*) from t where v like 'uncommitted%'", -1, &stmt, nullptr)
               == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        count = sqlite3_column_int(stmt, 0);
    // The statement is released before its connection. Both calls accept null, so they also serve
    // the paths where an earlier step failed.
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return count;
}
} // namespace

// A database that cannot be written and whose writer died mid-transaction
// is not shown with the uncommitted rows: an immutable open would ignore the
// journal. Root writes any file, so there the writable open is made to fail
// as a read-only file makes it fail; otherwise the file is made read-only.
TEST(SqlDatabaseTest, ReadOnlyOpenRefusesAHotJournal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shop.db"));
    MakeHotJournal(path);
    // A failed assertion inside MakeHotJournal returns only from that function, so this check also
    // stops the test when the setup did not succeed. The file must hold uncommitted rows, or
    // refusing it would prove nothing.
    ASSERT_GT(UncommittedRowsInFile(path), 0);

    // The sqlite3 shell refuses it read-only too.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // This comparison runs only where the shell is installed; the rest of the test does not depend
    // on it.
    if (!shell.isEmpty()) {
        QProcess p;
        p.start(shell, {QStringLiteral("-readonly"), path, QStringLiteral("select count(*) from t")});
        ASSERT_TRUE(p.waitForFinished(-1));
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_TRUE(p.readAllStandardError().contains("attempt to write a readonly database"));
    }

    const bool root = ::geteuid() == 0;
    // OpenFailureScope would end with this branch, so the hook is set directly and has to be
    // cleared by hand after the try block.
    if (root)
        SqlDatabase::SetOpenFailureForTesting([](const QByteArray& name, int) { return !name.startsWith("file:"); });
    else
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    try {
        auto db = SqlDatabase::OpenFile(path);
        // Reached only if the open wrongly succeeds. The count then shows in the failure message
        // how many rows are not as they were saved.
        const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), QStringLiteral("select count(*) from t where v <> 'saved'"));
        ADD_FAILURE() << "opened; rows not as saved: " << out.Table.AsCSV().toStdString();
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("its last change was never finished (shop.db-journal lies beside it), "
                                              "and only a program that may write the database can undo it. Read as "
                                              "it is, the file would show data that was never saved."));
    }
    // Must come before the next open, which needs write access to roll the change back.
    if (root)
        SqlDatabase::SetOpenFailureForTesting({});
    else
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Where it can be written, SQLite rolls the change back.
    auto db = SqlDatabase::OpenFile(path);
    // The comparison gives 1 for each row that matches, so a sum of 5000 beside a count of 5000
    // means that no uncommitted value is left.
    EXPECT_EQ(SqlQueryRunner::Run(db.get(), QStringLiteral("select count(*), sum(v = 'saved') from t")).Table.AsCSV(),
              QStringLiteral("count(*),sum(v = 'saved')\n5000,5000"));
}

namespace {
// A WAL header with a good magic number and page size but a wrong checksum.
QByteArray HeaderWithBadChecksum()
{
    // The header is eight 32-bit words, 8 * 4 = 32 bytes, and the last two words stand where the
    // checksum belongs. The loops write the highest byte first, so 0x377F0682 becomes 37 7F 06 82.
    QByteArray h(32, '\0');
    const quint32 words[] = {0x377F0682u, 3007000u, 4096u, 0u, 1u, 2u, 3u, 4u};
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            h[i * 4 + b] = char(words[i] >> (24 - 8 * b));
    // Adds room for one frame, a 24-byte header and a page of 4096 bytes, so the file does not
    // look like a log cut off after its header.
    return h + QByteArray(4096 + 24, '\0');
}
} // namespace

// Read-only opens never read past a log beside the database: a log with
// committed changes is not ignored (as an immutable open would), and a
// damaged one is named at once (SQLite retried it for ten seconds).
TEST(SqlDatabaseTest, ReadOnlyOpenNeverReadsPastALog)
{
    QTemporaryDir dir;
    const QString path = WalDatabase(dir.filePath(QStringLiteral("shop.db")));
    {
        // Committed, and still in the log while this connection holds it.
        auto holder = SqlDatabase::OpenFile(path);
        // Outside a transaction the insert commits at once, but in WAL mode it goes to the log
        // first and the database file still has two items.
        holder->Execute(QStringLiteral("insert into items values ('desk')"));
        ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
        // Leaves only the immutable open possible. It would succeed and count 2 items instead of
        // 3, so OpenFile has to refuse it because of the log.
        OpenFailureScope scope([](const QByteArray& name, int) { return !name.contains("immutable=1"); });
        try {
            auto db = SqlDatabase::OpenFile(path);
            const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), QStringLiteral("select count(*) from items"));
            ADD_FAILURE() << "opened: " << out.Table.AsCSV().toStdString();
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("its newest changes are in shop.db-wal beside it, which SQLite "
                                                  "cannot read without write access to the folder. Read without "
                                                  "them, the file would show old data."));
        }
    }
    // When the holder closed, the log was moved into the database and deleted. From here on the
    // file itself holds three items: lamp, mug and desk.
    ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));

    const QString damaged = QStringLiteral("shop.db-wal beside it is damaged (it is not a SQLite write-ahead log), "
                                           "and without write access SQLite cannot read the database past it.");
    // Two kinds of damage: bytes that are no log header at all, and a header that looks right
    // until its checksum is computed. Both must lead to the same message.
    for (const QByteArray& wal : {QByteArray(4096, 'Z'), HeaderWithBadChecksum()}) {
        QFile f(path + QStringLiteral("-wal"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(wal);
        f.close();
        {
            // Only the writable open fails here. The read-only one is left possible, so it is the
            // log that stands in the way.
            OpenFailureScope scope([](const QByteArray& name, int) { return !name.startsWith("file:"); });
            try {
                SqlDatabase::OpenFile(path);
                ADD_FAILURE() << "opened";
            } catch (const DatabaseException& e) {
                EXPECT_EQ(e.Message(), damaged);
            }
        }
        // Where it can be written, SQLite starts the log afresh.
        auto db = SqlDatabase::OpenFile(path);
        // The damaged log holds nothing that SQLite accepts, so the count is the 3 already in the
        // database. The connection closes at the end of each round, before the next log is
        // written.
        EXPECT_EQ(SqlQueryRunner::Run(db.get(), QStringLiteral("select count(*) from items")).Table.AsCSV(),
                  QStringLiteral("count(*)\n3"));
    }
}

// The real case, which held the window ten seconds: a WAL database, its
// folder, the database and its -shm read-only, and a damaged -wal.
TEST(SqlDatabaseTest, DamagedLogInReadOnlyFolder)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes any file; ReadOnlyOpenNeverReadsPastALog covers the fallback";
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = WalDatabase(folder + QStringLiteral("/shop.db"));
    // The files are made while the folder can still be written, and each is made read-only once
    // its content is in place.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile f(path + suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The log gets bytes that form no valid header, while the -shm file is all zeros and so
        // describes no usable log.
        f.write(suffix == u"-wal" ? QByteArray(4096, 'Z') : QByteArray(32768, '\0'));
        f.close();
        ASSERT_TRUE(QFile::setPermissions(path + suffix, QFileDevice::ReadOwner));
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    // The folder comes last, since nothing can be created in it after this.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    try {
        SqlDatabase::OpenFile(path);
        ADD_FAILURE() << "opened";
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("shop.db-wal beside it is damaged (it is not a SQLite write-ahead "
                                              "log), and without write access SQLite cannot read the database past "
                                              "it."));
    }
    // Gives the folder back its write permission so that QTemporaryDir can delete what is in it.
    // The files may stay read-only, because deleting depends on the folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
