#include "tools/database/SqlFormatter.h"
#include "tools/database/SqlQueryRunner.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The status without its timing text, which varies.
QString Untimed(const QString& status)
{
    static const QRegularExpression timing(QStringLiteral(" \\([0-9,]+(\\.[0-9])? ms\\)$"));
    QString s = status;
    EXPECT_TRUE(timing.match(s).hasMatch()) << s.toStdString();
    return s.remove(timing);
}

std::unique_ptr<SqlDatabase> Sample()
{
    return SqlQueryRunner::MakeSampleDatabase();
}

} // namespace

TEST(SqlQueryRunnerTest, SampleQueryShowsFiveCustomers)
{
    auto db = Sample();
    const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), SqlQueryRunner::SampleQuery());
    EXPECT_FALSE(out.IsError);
    EXPECT_EQ(out.GridAction, SqlRunOutcome::ShowGrid);
    EXPECT_EQ(Untimed(out.Status), QStringLiteral("5 rows"));
    EXPECT_EQ(out.InfoText, QStringLiteral("5 rows"));
    EXPECT_EQ(out.Table.Headers, QStringList({"name", "country", "orders", "total"}));
    EXPECT_EQ(out.Table.AsTSV(), QStringLiteral("name\tcountry\torders\ttotal\n"
                                                "Maya Thompson\tUS\t3\t132.23\n"
                                                "Aino Virtanen\tFI\t3\t107.24\n"
                                                "Oliver Bennett\tUK\t3\t79.74\n"
                                                "James Carter\tUS\t2\t64.5\n"
                                                "Emily Clarke\tUK\t1\t42.5"));
    EXPECT_EQ(db->TablesAndViews(), QStringList({"customers", "orders", "products"}));
}

struct RunCase {
    const char* script;
    const char* status; // without the timing text; empty when the run has none
    bool error;
    SqlRunOutcome::Grid grid;
    bool changed;
};

class SqlRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(SqlRunTest, Outcome)
{
    const RunCase& c = GetParam();
    auto db = Sample();
    const SqlRunOutcome out = SqlQueryRunner::Run(db.get(), QString::fromUtf8(c.script));
    const bool timed = !c.error && c.grid != SqlRunOutcome::KeepGrid;
    EXPECT_EQ(timed ? Untimed(out.Status) : out.Status, QString::fromUtf8(c.status)) << c.script;
    EXPECT_EQ(out.IsError, c.error) << c.script;
    EXPECT_EQ(out.GridAction, c.grid) << c.script;
    EXPECT_EQ(out.Changed, c.changed) << c.script;
}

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
    SqlQueryRunner::Run(db.get(), QStringLiteral("create table n (x); with recursive c(i) as (select 1 union all select "
                                                 "i + 1 from c where i < 1234) insert into n select i from c"));
    // A WITH statement runs as a query, so it reports no change count.
    SqlRunOutcome out = SqlQueryRunner::Run(db.get(), QStringLiteral("select count(*) from n"));
    EXPECT_EQ(out.Table.Rows, QList<QStringList>({{"1234"}}));
    out = SqlQueryRunner::Run(db.get(), QStringLiteral("update n set x = x + 1"));
    EXPECT_EQ(Untimed(out.Status), QStringLiteral("1,234 rows affected."));
    out = SqlQueryRunner::Run(db.get(), QStringLiteral("delete from n; select bad; delete from products"));
    EXPECT_EQ(out.Status, QStringLiteral("Statement 2 of 3: no such column: bad"));
    out = SqlQueryRunner::Run(db.get(), QStringLiteral("select (select count(*) from n), count(*) from products"));
    EXPECT_EQ(out.Table.Rows, QList<QStringList>({{"0", "5"}}));
}

TEST(SqlQueryRunnerTest, RowLimitAndCells)
{
    auto db = Sample();
    const QString series = QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c where i < %1) "
                                          "select i from c");
    SqlRunOutcome out = SqlQueryRunner::Run(db.get(), series.arg(5000));
    EXPECT_EQ(out.InfoText, QStringLiteral("5,000 rows"));
    EXPECT_FALSE(out.Table.Cut);
    out = SqlQueryRunner::Run(db.get(), series.arg(1000000));
    EXPECT_EQ(out.InfoText, QStringLiteral("Showing the first 5,000 rows"));
    EXPECT_EQ(out.Table.Rows.size(), 5000);
    EXPECT_EQ(out.Table.AsCSV().count(QLatin1Char('\n')), 5000);

    out = SqlQueryRunner::Run(db.get(), QStringLiteral("select null, 'NULL', x'00ff', x'6869', cast(x'ff' as text), "
                                                       "'a' || char(13, 10) || 'b' || char(13) || 'c' || char(10) || "
                                                       "'d', zeroblob(2048), 1.5, 'caf\u00e9'"));
    EXPECT_EQ(out.Table.Rows.value(0),
              QStringList({"NULL", "NULL", "(binary, 2 bytes)", "(binary, 2 bytes)", "(binary, 1 bytes)",
                           "a \u21B5 b \u21B5 c \u21B5 d", "(binary, 2,048 bytes)", "1.5", "caf\u00e9"}));
}

TEST(SqlQueryRunnerTest, ExportsAndWidths)
{
    SqlResultTable t;
    t.Headers = {"id", "a,b", "say \"hi\""};
    t.Rows = {{"1", " x\t", "q\"q"}, {"2", "", "line\rx"}};
    EXPECT_EQ(t.AsCSV(), QStringLiteral("id,\"a,b\",\"say \"\"hi\"\"\"\n1, x\t,\"q\"\"q\"\n2,,\"line\rx\""));
    EXPECT_EQ(t.AsTSV(), QStringLiteral("id\ta,b\tsay \"hi\"\n1\t x\t\tq\"q\n2\t\tline\rx"));
    EXPECT_EQ(SqlResultTable::CSVCell(QStringLiteral("a\nb")), QStringLiteral("\"a\nb\""));

    const struct {
        int longest;
        int width;
    } widths[] = {{2, 60}, {4, 60}, {5, 64}, {25, 224}, {37, 320}, {38, 320}};
    for (const auto& w : widths) {
        SqlResultTable one;
        one.Headers = {QString(w.longest, QLatin1Char('h')), QStringLiteral("last")};
        EXPECT_EQ(one.ColumnWidths(), QString::number(w.width) + QStringLiteral(",*")) << w.longest;
    }
    SqlResultTable late;
    late.Headers = {"a", "b"};
    for (int r = 0; r < 201; ++r)
        late.Rows.append({r == 200 ? QString(30, QLatin1Char('x')) : QStringLiteral("1"), "z"});
    EXPECT_EQ(late.ColumnWidths(), QStringLiteral("60,*"));
    SqlResultTable single;
    single.Headers = {"only"};
    EXPECT_EQ(single.ColumnWidths(), QStringLiteral("*"));
    EXPECT_EQ(single.CountText(), QStringLiteral("0 rows"));
    EXPECT_EQ(single.AsCSV(), QStringLiteral("only"));
}

TEST(SqlQueryRunnerTest, Helpers)
{
    EXPECT_EQ(SqlQueryRunner::TableQuery(QStringLiteral("my \"t\"")),
              QStringLiteral("SELECT * FROM \"my \"\"t\"\"\" LIMIT 100;"));
    EXPECT_EQ(SqlQueryRunner::DbLabelText(QStringLiteral("a.db"), 1), QStringLiteral("a.db  -  1 table or view"));
    EXPECT_EQ(SqlQueryRunner::DbLabelText(QStringLiteral("a.db"), 0), QStringLiteral("a.db  -  0 tables and views"));
    EXPECT_EQ(SqlQueryRunner::TimingText(1234.56), QStringLiteral(" (1,234.6 ms)"));
    EXPECT_EQ(SqlQueryRunner::TimingText(3.02), QStringLiteral(" (3 ms)"));
    EXPECT_TRUE(SqlQueryRunner::IsQueryKeyword(QStringLiteral("pragma")));
    EXPECT_FALSE(SqlQueryRunner::IsQueryKeyword(QStringLiteral("INSERT")));
}

TEST(SqlDatabaseTest, OpensExistingFilesOnly)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    EXPECT_THROW(SqlDatabase::OpenFile(missing), DatabaseException);
    EXPECT_FALSE(QFile::exists(missing));

    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, 'x'));
    }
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
    EXPECT_EQ(db->Select(QStringLiteral("select count(*) from orders"))->CellText(0), QStringLiteral("12"));
    // A cell's leading U+FEFF is data and stays.
    EXPECT_EQ(db->Select(QStringLiteral("select char(65279) || 'a'"))->CellText(0), QStringLiteral("\uFEFFa"));
}

// Formatting and minifying must not change what a statement does.
TEST(SqlQueryRunnerTest, FormattedAndMinifiedSqlGiveTheSameRows)
{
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
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(SqlQueryRunner::Run(db.get(), formatted).Table.Rows, expected) << formatted.toStdString();
        EXPECT_EQ(SqlQueryRunner::Run(db.get(), minified).Table.Rows, expected) << minified.toStdString();
    }
}

TEST(SqlQueryJobTest, RunsOnAWorkerAndReportsTables)
{
    std::shared_ptr<SqlDatabase> db = SqlQueryRunner::MakeSampleDatabase();
    SqlQueryJob job;
    QSignalSpy spy(&job, &SqlQueryJob::Finished);
    job.Start(db, QStringLiteral("create table zeta (x); select 1"));
    EXPECT_TRUE(job.Running());
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_FALSE(job.Running());
    const auto outcome = spy.at(0).at(0).value<SqlRunOutcome>();
    EXPECT_EQ(outcome.Table.Rows, QList<QStringList>({{"1"}}));
    EXPECT_EQ(spy.at(0).at(1).toStringList(), QStringList({"customers", "orders", "products", "zeta"}));
}

TEST(SqlQueryJobTest, StopInterruptsALongQuery)
{
    std::shared_ptr<SqlDatabase> db = SqlQueryRunner::MakeSampleDatabase();
    SqlQueryJob job;
    QSignalSpy spy(&job, &SqlQueryJob::Finished);
    job.Start(db, QStringLiteral("with recursive c(i) as (select 1 union all select i + 1 from c) "
                                 "select count(*) from c"));
    job.Stop();
    ASSERT_TRUE(spy.wait(30000));
    const auto outcome = spy.at(0).at(0).value<SqlRunOutcome>();
    EXPECT_TRUE(outcome.IsError);
    EXPECT_EQ(outcome.Status, QStringLiteral("interrupted"));
    EXPECT_TRUE(job.StopRequested());
}
