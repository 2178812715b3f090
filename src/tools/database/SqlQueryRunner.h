#pragma once
// The SQL Query tool's statement runner and result table, without widgets:
// a run splits the script, runs each statement, stops at the first error and
// reads the last query's rows (at most 5,000) into a table of cell texts.
// A run only touches the database it is given, so the view can hand it to a
// worker thread; SqlDatabase::Interrupt stops it.
#include "tools/database/SqlDatabase.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QString>
#include <QStringList>
#include <memory>

// The rows of one query as the results list shows them.
struct SqlResultTable {
    static constexpr int RowLimit = 5000;
    static constexpr int WidthSampleRows = 200;
    // A cell keeps at most this many characters for display ("..." marks
    // the cut), and a whole result at most MaxTotalChars: rows after that
    // are left unread as after RowLimit.
    static constexpr qsizetype MaxCellChars = 10000;
    static constexpr qsizetype MaxTotalChars = 20000000;

    QStringList Headers;
    QList<QStringList> Rows;
    bool Cut = false;        // rows were left unread
    qint64 CutCells = 0;     // cells shown cut to MaxCellChars

    // "60,224,*": widths of every column but the last, which takes the rest.
    QString ColumnWidths() const;
    QList<int> ColumnPixelWidths() const;
    // "12 rows", "1 row", "Showing the first 5,000 rows".
    QString CountText() const;
    // Empty when no cell was cut; else a sentence saying how many cells
    // copies and exports give cut, for the status line.
    QString CutCellsNote() const;
    QString AsCSV() const;
    QString AsTSV() const;

    static QString CSVCell(const QString& value);
    // A cell never holds a line break: each line ending becomes " ↵ ".
    static QString MarkLineBreaks(const QString& text);
};

struct SqlRunOutcome {
    enum Grid { KeepGrid, ClearGrid, ShowGrid };
    Grid GridAction = KeepGrid;
    SqlResultTable Table;
    // The text beside the list's caption (count text, or "The statement
    // returned no rows." for a row set without columns).
    QString InfoText;
    QString Status;
    bool IsError = false;
    // A command ran, so the table list should be read again.
    bool Changed = false;
};

namespace SqlQueryRunner {

// Runs the script; db may be null (the outcome then asks for a database).
SqlRunOutcome Run(SqlDatabase* db, const QString& script);

// Reads a row set into a table: up to RowLimit rows, then closes it.
SqlResultTable ReadRows(SqlRowSet& rs);

bool IsQueryKeyword(const QString& keyword);
// " (12.3 ms)": "#,0.#" with one optional decimal.
QString TimingText(double milliseconds);
// "SELECT * FROM " + the name as a delimited identifier + " LIMIT 100;".
QString TableQuery(const QString& name);
// "name  -  3 tables and views".
QString DbLabelText(const QString& name, qint64 count);

// The practice database: three tables filled in memory.
std::unique_ptr<SqlDatabase> MakeSampleDatabase();
QString SampleQuery();
QString SampleDatabaseName();

} // namespace SqlQueryRunner

// Runs a script on a worker thread so the window stays responsive; Stop
// interrupts the statement that is running. One run at a time.
class SqlQueryJob : public QObject {
    Q_OBJECT
public:
    explicit SqlQueryJob(QObject* parent = nullptr) : QObject(parent) {}
    ~SqlQueryJob() override;

    // The outcome arrives through Finished; with Changed set it also carries
    // the database's table list, read on the worker after the run.
    void Start(std::shared_ptr<SqlDatabase> db, const QString& script);
    void Stop();
    // Stops a run and waits until the worker has let go of the database.
    void StopAndWait();
    bool Running() const { return mThread != nullptr; }
    bool StopRequested() const { return mStopRequested; }

signals:
    void Finished(const SqlRunOutcome& outcome, const QStringList& tables);

private:
    std::shared_ptr<SqlDatabase> mDB;
    QThread* mThread = nullptr;
    bool mStopRequested = false;
    quint64 mGeneration = 0;
};

// What opening a database file gave: the database and its tables, or why
// it could not be opened.
struct SqlOpenOutcome {
    std::shared_ptr<SqlDatabase> DB;
    QStringList Tables;
    QString Error;
};

// Opens a database file on a worker thread: SQLite can wait for seconds on
// a damaged log or a slow disk, and the window stays responsive meanwhile.
// Only the newest open reports, through Finished on this object's thread;
// Cancel drops the one that is running.
class SqlOpenJob : public QObject {
    Q_OBJECT
public:
    explicit SqlOpenJob(QObject* parent = nullptr) : QObject(parent) {}
    ~SqlOpenJob() override;

    void Start(const QString& path);
    void Cancel();
    bool Running() const { return bool(mCurrent); }

signals:
    void Finished(const QString& path, const SqlOpenOutcome& outcome);

private:
    struct Run {};
    std::shared_ptr<Run> mCurrent;
    QList<QPointer<QThread>> mThreads;
};
