#pragma once
// A thin, exception-based wrapper over the SQLite C API for the SQL Query
// tool. Files are opened read-write (read-only when they cannot be written)
// but never created, extension loading is off, and a prepared statement
// that leaves unread SQL behind is refused.
#include "common/Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace Gearloft {
GEARLOFT_EXCEPTION(DatabaseException, RuntimeException)
}
using Gearloft::DatabaseException;

class SqlRowSet;

class SqlDatabase {
public:
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // An existing database file; a missing file is an error, never created.
    // A file that cannot be opened or read for writing (a WAL database in a
    // folder the user cannot write, a read-only file) is opened read-only,
    // and as a last resort as immutable, but never past a -journal or a -wal
    // beside it; IsReadOnly then says so. Failures say in words what stands
    // in the way. It may take seconds: callers on the UI thread use SqlOpenJob.
    static std::unique_ptr<SqlDatabase> OpenFile(const QString& path);
    bool IsReadOnly() const { return mReadOnly; }
    // Tests only: an open whose SQLite name and flags make this return true
    // fails as a write-protected folder makes it fail. Empty restores it.
    static void SetOpenFailureForTesting(std::function<bool(const QByteArray& name, int flags)> fails);
    // A new, empty database in memory.
    static std::unique_ptr<SqlDatabase> OpenMemory();

    // Runs a statement to its end, discarding any rows.
    void Execute(const QString& sql);
    // Runs a statement and returns its rows, positioned on the first one.
    std::unique_ptr<SqlRowSet> Select(const QString& sql);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    qint64 Changes() const;
    // Stops the statement running on another thread, and every statement
    // after it, until ClearInterrupt.
    void Interrupt();
    void ClearInterrupt() { mStop = false; }
    bool Interrupted() const { return mStop; }
    QStringList TablesAndViews();

private:
    explicit SqlDatabase(sqlite3* db) : mDB(db) {}
    static std::unique_ptr<SqlDatabase> Open(const QByteArray& name, int flags);
    sqlite3_stmt* Prepare(const QString& sql);
    [[noreturn]] void Fail();

    static int Progress(void* self);

    sqlite3* mDB = nullptr;
    bool mReadOnly = false;
    std::atomic_bool mStop{false};
    friend class SqlRowSet;
};

class SqlRowSet {
public:
    ~SqlRowSet();
    int ColumnCount() const { return mColumns; }
    QString ColumnName(int i) const;
    bool AfterLastRow() const { return mDone; }
    void MoveToNextRow();
    bool IsNull(int i) const;
    // The value as the list shows it: text, a number's text form, a binary
    // placeholder for BLOBs and invalid UTF-8; "NULL" for SQL NULL. Text of
    // more than maxChars characters is cut to that many and "..." and *cut
    // is set; only the part kept is decoded.
    QString CellText(int i, qsizetype maxChars = -1, bool* cut = nullptr) const;
    qint64 IntegerValue(int i) const;
    void Close();

private:
    friend class SqlDatabase;
    SqlRowSet(SqlDatabase* db, sqlite3_stmt* stmt);
    void Step();

    SqlDatabase* mDBObj;
    sqlite3_stmt* mStmt;
    int mColumns = 0;
    bool mDone = false;
};
