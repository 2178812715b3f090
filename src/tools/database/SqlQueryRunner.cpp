/*
 * Runs SQL scripts against a database and turns the last query's rows into display text, CSV or
 * TSV. Run splits the script, executes the statements in order and passes a final query to
 * ReadRows; its outcome tells the view what to do with the grid and what to write in the status.
 * SqlQueryJob and SqlOpenJob move the slow work to worker threads and report through queued calls
 * on their own thread. Both must recognise results that are no longer wanted: the query job
 * compares a generation number, the open job a shared pointer.
 */
#include "tools/database/SqlQueryRunner.h"

#include "common/Format.h"
#include "tools/database/SqlSplitter.h"

#include <QElapsedTimer>
#include <algorithm>

using Gearloft::FormatCount;

// CR LF gives one mark, not two, so "a\r\nb" becomes "a ↵ b". Text without line endings is
// returned as it is, without building a copy.
QString SqlResultTable::MarkLineBreaks(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    const QString mark = QStringLiteral(" \u21B5 ");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += mark;
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += mark;
        } else {
            out += c;
        }
    }
    return out;
}

// Estimates widths from the longest text among the header and the first 200 rows, at 8 pixels a
// character plus 24, kept within 60 to 320. Lengths of 4, 25 and 40 give 60, 224 and 320. The last
// column gets no entry, because ColumnWidths writes "*" for it.
QList<int> SqlResultTable::ColumnPixelWidths() const
{
    QList<int> longest;
    for (const QString& h : Headers)
        longest << int(h.size());
    const qsizetype sample = std::min<qsizetype>(Rows.size(), WidthSampleRows);
    for (qsizetype r = 0; r < sample; ++r) {
        const QStringList& row = Rows[r];
        for (qsizetype i = 0; i < row.size() && i < longest.size(); ++i)
            longest[i] = std::max(longest[i], int(row[i].size()));
    }
    QList<int> widths;
    for (qsizetype i = 0; i + 1 < longest.size(); ++i)
        widths << std::max(60, std::min(320, longest[i] * 8 + 24));
    return widths;
}

QString SqlResultTable::ColumnWidths() const
{
    QStringList parts;
    for (int w : ColumnPixelWidths())
        parts << QString::number(w);
    parts << QStringLiteral("*");
    return parts.join(QLatin1Char(','));
}

QString SqlResultTable::CountText() const
{
    if (Cut)
        return QStringLiteral("Showing the first ") + FormatCount(Rows.size()) + QStringLiteral(" rows");
    const qsizetype r = Rows.size();
    return FormatCount(r) + (r == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

QString SqlResultTable::CutCellsNote() const
{
    if (CutCells == 0)
        return {};
    return (CutCells == 1 ? QStringLiteral("1 long value is") : FormatCount(CutCells) + QStringLiteral(" long values are"))
        + QStringLiteral(" cut to ") + FormatCount(MaxCellChars) + QStringLiteral(" characters and \"...\".");
}

// Quotes only values holding a comma, quote or line ending, and doubles the inner quotes: a"b
// becomes "a""b". The line ending test matters for headers, which ReadRows does not pass through
// MarkLineBreaks.
QString SqlResultTable::CSVCell(const QString& value)
{
    if (value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\n'))
        || value.contains(QLatin1Char('\r'))) {
        QString quoted = value;
        quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return value;
}

QString SqlResultTable::AsCSV() const
{
    QStringList lines;
    QStringList cells;
    for (const QString& h : Headers)
        cells << CSVCell(h);
    lines << cells.join(QLatin1Char(','));
    for (const QStringList& row : Rows) {
        cells.clear();
        for (const QString& c : row)
            cells << CSVCell(c);
        lines << cells.join(QLatin1Char(','));
    }
    return lines.join(QLatin1Char('\n'));
}

QString SqlResultTable::AsTSV() const
{
    QStringList lines;
    lines << Headers.join(QLatin1Char('\t'));
    for (const QStringList& row : Rows)
        lines << row.join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n'));
}

namespace SqlQueryRunner {

bool IsQueryKeyword(const QString& keyword)
{
    static const QStringList queries = {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("PRAGMA"),
                                        QStringLiteral("EXPLAIN"), QStringLiteral("VALUES")};
    return queries.contains(keyword, Qt::CaseInsensitive);
}

// Adding 0.5 before the cast rounds non-negative times to the nearest tenth: 12.34 gives 123
// tenths and " (12.3 ms)", while 5.04 gives 50 and " (5 ms)". The leading space lets callers
// append the result directly.
QString TimingText(double milliseconds)
{
    // "#,0.#": round to tenths, then group the whole part.
    const qint64 tenths = qint64(milliseconds * 10.0 + 0.5);
    QString text = FormatCount(tenths / 10);
    if (tenths % 10 != 0)
        text += QLatin1Char('.') + QString::number(tenths % 10);
    return QStringLiteral(" (") + text + QStringLiteral(" ms)");
}

// Doubling the quotes keeps a name such as a"b inside one delimited identifier, "a""b".
QString TableQuery(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QStringLiteral("SELECT * FROM \"") + quoted + QStringLiteral("\" LIMIT 100;");
}

QString DbLabelText(const QString& name, qint64 count)
{
    return name + QStringLiteral("  -  ") + FormatCount(count)
           + (count == 1 ? QStringLiteral(" table or view") : QStringLiteral(" tables and views"));
}

// Expects the row set to stand on its first row already, since a row is read before the first
// MoveToNextRow.
SqlResultTable ReadRows(SqlRowSet& rs)
{
    SqlResultTable table;
    const int n = rs.ColumnCount();
    for (int i = 0; i < n; ++i)
        table.Headers << rs.ColumnName(i);
    qsizetype held = 0;
    while (!rs.AfterLastRow()) {
        // Tested only when another row is waiting, so a result of exactly 5,000 rows is not marked
        // as cut. The row that takes held past MaxTotalChars is still kept whole; reading stops
        // before the next one.
        if (table.Rows.size() >= SqlResultTable::RowLimit || held >= SqlResultTable::MaxTotalChars) {
            table.Cut = true;
            break;
        }
        QStringList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            bool cut = false;
            row << SqlResultTable::MarkLineBreaks(rs.CellText(i, SqlResultTable::MaxCellChars, &cut));
            held += row.last().size();
            table.CutCells += cut ? 1 : 0;
        }
        table.Rows.append(std::move(row));
        rs.MoveToNextRow();
    }
    rs.Close();
    return table;
}

// Statements run one after another and the first exception ends the run; the code here does not
// undo earlier ones. Only the last statement decides the grid and the message, so rows of earlier
// queries are dropped unread. With no database or an empty script, GridAction stays KeepGrid and
// the grid is left alone.
SqlRunOutcome Run(SqlDatabase* db, const QString& script)
{
    SqlRunOutcome out;
    if (!db) {
        out.Status = QStringLiteral("Open a database first, or press Sample for a small practice database.");
        out.IsError = true;
        return out;
    }
    const QStringList statements = SqlSplitter::Split(SqlSplitter::LoneCRsToLFOutsideNames(script));
    const qsizetype n = statements.size();
    if (n == 0) {
        out.Status = QStringLiteral("Type some SQL to run.");
        return out;
    }
    QElapsedTimer timer;
    timer.start();
    bool lastWasQuery = false;
    std::unique_ptr<SqlRowSet> held;
    QString message;
    qsizetype i = 0;
    // Reads i by reference to name the failing statement. Changed is left as it was, so commands
    // that succeeded before the error still cause the table list to be read again.
    const auto fail = [&](const DatabaseException& e) {
        out.GridAction = SqlRunOutcome::ClearGrid;
        out.InfoText.clear();
        out.Table = SqlResultTable();
        out.Status = (n > 1 ? QStringLiteral("Statement %1 of %2: ").arg(i + 1).arg(n) : QString()) + e.Message();
        out.IsError = true;
        return out;
    };
    for (i = 0; i < n; ++i) {
        const QString& statement = statements[i];
        const QString keyword = SqlSplitter::FirstKeyword(statement);
        try {
            // A held result set is finished before the next statement runs,
            // so it cannot keep a table locked against it.
            held.reset();
            if (IsQueryKeyword(keyword)) {
                held = db->Select(statement);
                lastWasQuery = true;
            } else {
                db->Execute(statement);
                lastWasQuery = false;
                out.Changed = true;
                if (keyword == u"INSERT" || keyword == u"UPDATE" || keyword == u"DELETE" || keyword == u"REPLACE") {
                    const qint64 count = db->Changes();
                    message = FormatCount(count) + (count == 1 ? QStringLiteral(" row affected.")
                                                               : QStringLiteral(" rows affected."));
                } else {
                    message = QStringLiteral("Command completed.");
                }
            }
        } catch (const DatabaseException& e) {
            return fail(e);
        }
    }
    // The loop leaves i at n. Stepping back makes an error while reading rows say "Statement 3 of
    // 3" rather than "Statement 4 of 3".
    i = n - 1;
    // Taken before ReadRows, so the time shown covers running the statements but not filling the
    // table.
    const QString timing = TimingText(double(timer.nsecsElapsed()) / 1e6);
    const QString prefix = n > 1 ? QStringLiteral("Ran %1 statements. ").arg(n) : QString();
    if (lastWasQuery && held) {
        try {
            if (held->ColumnCount() == 0) {
                held->Close();
                out.GridAction = SqlRunOutcome::ClearGrid;
                out.InfoText = QStringLiteral("The statement returned no rows.");
            } else {
                out.Table = ReadRows(*held);
                out.GridAction = SqlRunOutcome::ShowGrid;
                out.InfoText = out.Table.CountText();
            }
        } catch (const DatabaseException& e) {
            // Rows that fail while they are read fail the statement.
            return fail(e);
        }
        out.Status = prefix + out.InfoText + timing;
    } else {
        out.GridAction = SqlRunOutcome::ClearGrid;
        out.Status = prefix + message + timing;
    }
    return out;
}

// The order of the inserts matters: customers and products get ids counting up from 1 in their
// empty tables, and the orders refer to those numbers. The sixth customer has no orders, so the
// inner joins in SampleQuery leave that row out and give five rows.
std::unique_ptr<SqlDatabase> MakeSampleDatabase()
{
    auto db = SqlDatabase::OpenMemory();
    static const char* const statements[] = {
        "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT NOT NULL, email TEXT, country TEXT)",
        "CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT NOT NULL, price REAL NOT NULL)",
        "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer_id INTEGER NOT NULL REFERENCES customers(id), "
        "product_id INTEGER NOT NULL REFERENCES products(id), quantity INTEGER NOT NULL, ordered_at TEXT)",
        "INSERT INTO customers (name, email, country) VALUES "
        "('Oliver Bennett', 'oliver@example.com', 'UK'), ('Maya Thompson', 'maya@example.com', 'US'), "
        "('Aino Virtanen', 'aino@example.com', 'FI'), ('James Carter', 'james@example.com', 'US'), "
        "('Emily Clarke', 'emily@example.com', 'UK'), ('Lucas Reed', NULL, 'US')",
        "INSERT INTO products (name, price) VALUES ('Desk Lamp', 49.99), ('Coffee Mug', 6.5), "
        "('Notebook (3-pack)', 4.25), ('Wireless Mouse', 18), ('Water Bottle', 12.75)",
        "INSERT INTO orders (customer_id, product_id, quantity, ordered_at) VALUES "
        "(1, 1, 1, '2026-01-12'), (1, 3, 4, '2026-01-12'), (2, 2, 3, '2026-02-03'), (2, 5, 1, '2026-02-03'), "
        "(3, 4, 2, '2026-02-20'), (3, 1, 1, '2026-03-01'), (4, 5, 2, '2026-03-14'), (4, 2, 6, '2026-03-14'), "
        "(5, 3, 10, '2026-04-02'), (1, 5, 1, '2026-04-18'), (2, 1, 2, '2026-05-05'), (3, 3, 5, '2026-05-30')",
    };
    for (const char* s : statements)
        db->Execute(QString::fromUtf8(s));
    return db;
}

QString SampleQuery()
{
    return QStringLiteral(
        "SELECT c.name, c.country, COUNT(o.id) AS orders, ROUND(SUM(o.quantity * p.price), 2) AS total\n"
        "FROM customers c\n"
        "JOIN orders o ON o.customer_id = c.id\n"
        "JOIN products p ON p.id = o.product_id\n"
        "GROUP BY c.id\n"
        "ORDER BY total DESC;");
}

QString SampleDatabaseName()
{
    return QStringLiteral("Sample database (in memory)");
}

} // namespace SqlQueryRunner

SqlQueryJob::~SqlQueryJob()
{
    StopAndWait();
}

// Blocks until a previous run has ended. db must not be null here, although Run itself accepts
// null. The worker's copy of the pointer keeps the database alive during the run.
void SqlQueryJob::Start(std::shared_ptr<SqlDatabase> db, const QString& script)
{
    StopAndWait();
    mDB = db;
    mStopRequested = false;
    db->ClearInterrupt();
    const quint64 generation = ++mGeneration;
    QThread* thread = QThread::create([this, db, script, generation] {
        SqlRunOutcome outcome = SqlQueryRunner::Run(db.get(), script);
        QStringList tables;
        if (outcome.Changed)
            tables = db->TablesAndViews();
        // Queued to this object: dropped if it is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, outcome, tables, generation] {
                if (generation != mGeneration)
                    return; // a run that StopAndWait discarded
                // The worker queued this call from inside its own function and may still be
                // returning, so it is waited for before deletion. mThread is cleared before the
                // signal, so a slot sees Running() as false and can start another run.
                if (mThread) {
                    mThread->wait();
                    mThread->deleteLater();
                    mThread = nullptr;
                }
                emit Finished(outcome, tables);
            },
            Qt::QueuedConnection);
    });
    mThread = thread;
    thread->start();
}

// Returns at once; the interrupted run still reports through Finished. StopRequested() stays true
// until the next Start, so the receiver can tell a requested stop from an ordinary error.
void SqlQueryJob::Stop()
{
    if (mThread && mDB) {
        mStopRequested = true;
        mDB->Interrupt();
    }
}

void SqlQueryJob::StopAndWait()
{
    if (!mThread)
        return;
    Stop();
    // Makes a result that is already queued, or is queued during the wait, fail the generation
    // test, so Finished is not emitted for this run.
    ++mGeneration;
    mThread->wait();
    delete mThread;
    mThread = nullptr;
    // Cleared only after the worker has ended; earlier, it could cancel the interrupt that the
    // wait relies on.
    if (mDB)
        mDB->ClearInterrupt();
}

SqlOpenJob::~SqlOpenJob()
{
    Cancel();
    // An open cannot be interrupted; waiting keeps this object alive for as
    // long as a worker can reach it.
    for (const QPointer<QThread>& t : std::as_const(mThreads)) {
        if (t)
            t->wait();
    }
}

// Only forgets the run. The worker finishes its open, and its outcome is discarded when the queued
// call finds that mCurrent differs.
void SqlOpenJob::Cancel()
{
    mCurrent.reset();
}

void SqlOpenJob::Start(const QString& path)
{
    auto run = std::make_shared<Run>();
    mCurrent = run;
    QThread* thread = QThread::create([this, run, path] {
        SqlOpenOutcome outcome;
        try {
            outcome.DB = SqlDatabase::OpenFile(path);
            outcome.Tables = outcome.DB->TablesAndViews();
        } catch (const DatabaseException& e) {
            // The open may have succeeded and the table listing failed; dropping the database
            // keeps an outcome from carrying both a database and an error.
            outcome.DB.reset();
            outcome.Error = e.Message();
        }
        // Queued to this object: dropped if it is gone by then, and ignored
        // when a newer open or a cancel came meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, run, path, outcome] {
                // Run is empty and serves only as an identity. This call holds a reference to it,
                // so a newer run cannot have the same address.
                if (mCurrent != run)
                    return;
                mCurrent.reset();
                emit Finished(path, outcome);
            },
            Qt::QueuedConnection);
    });
    mThreads.removeAll(nullptr);
    mThreads.append(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
