#include "tools/database/SqlDatabase.h"

#include "common/Format.h"
#include "common/Utf8.h"
#include "tools/database/SqlSplitter.h"

#include <QStringDecoder>
#include <sqlite3.h>

namespace {

bool IsValidUtf8(const char* data, int size)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(data, size));
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

} // namespace

std::unique_ptr<SqlDatabase> SqlDatabase::Open(const QByteArray& name, int flags)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseException(message);
    }
    sqlite3_extended_result_codes(db, 0);
    // No extension loading, from C or from SQL.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    std::unique_ptr<SqlDatabase> out(new SqlDatabase(db));
    // A stop request also reaches a statement that had not begun when it came.
    sqlite3_progress_handler(db, 1000, &SqlDatabase::Progress, out.get());
    return out;
}

int SqlDatabase::Progress(void* self)
{
    return static_cast<SqlDatabase*>(self)->mStop.load() ? 1 : 0;
}

std::unique_ptr<SqlDatabase> SqlDatabase::OpenFile(const QString& path)
{
    // Without SQLITE_OPEN_CREATE a missing file fails instead of appearing
    // empty; without SQLITE_OPEN_URI the path is taken literally.
    return Open(path.toUtf8(), SQLITE_OPEN_READWRITE);
}

std::unique_ptr<SqlDatabase> SqlDatabase::OpenMemory()
{
    return Open(QByteArrayLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
}

SqlDatabase::~SqlDatabase()
{
    sqlite3_close_v2(mDB);
}

void SqlDatabase::Fail()
{
    throw DatabaseException(QString::fromUtf8(sqlite3_errmsg(mDB)));
}

sqlite3_stmt* SqlDatabase::Prepare(const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(mDB, utf8.constData(), int(utf8.size()), &stmt, &tail) != SQLITE_OK)
        Fail();
    const qsizetype used = tail ? tail - utf8.constData() : utf8.size();
    const QString rest = QString::fromUtf8(utf8.constData() + used, utf8.size() - used);
    if (SqlSplitter::HasContent(rest)) {
        sqlite3_finalize(stmt);
        throw DatabaseException(QStringLiteral("Only one statement can run at a time; this one is followed by: ")
                                + rest.trimmed().left(60));
    }
    if (!stmt) // only white space or comments
        throw DatabaseException(QStringLiteral("There is no statement to run."));
    return stmt;
}

void SqlDatabase::Execute(const QString& sql)
{
    sqlite3_stmt* stmt = Prepare(sql);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(mDB));
        sqlite3_finalize(stmt);
        throw DatabaseException(message);
    }
    sqlite3_finalize(stmt);
}

std::unique_ptr<SqlRowSet> SqlDatabase::Select(const QString& sql)
{
    sqlite3_stmt* stmt = Prepare(sql);
    std::unique_ptr<SqlRowSet> rs(new SqlRowSet(this, stmt));
    rs->Step();
    return rs;
}

qint64 SqlDatabase::Changes() const
{
    return sqlite3_changes64(mDB);
}

void SqlDatabase::Interrupt()
{
    mStop = true;
    sqlite3_interrupt(mDB);
}

QStringList SqlDatabase::TablesAndViews()
{
    QStringList names;
    try {
        auto rs = Select(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT "
                                        "LIKE 'sqlite_%' ORDER BY name"));
        while (!rs->AfterLastRow()) {
            names << rs->CellText(0);
            rs->MoveToNextRow();
        }
    } catch (const DatabaseException&) {
        // The names read so far stay.
    }
    return names;
}

SqlRowSet::SqlRowSet(SqlDatabase* db, sqlite3_stmt* stmt) : mDBObj(db), mStmt(stmt)
{
    mColumns = sqlite3_column_count(stmt);
}

SqlRowSet::~SqlRowSet()
{
    Close();
}

void SqlRowSet::Close()
{
    if (mStmt) {
        sqlite3_finalize(mStmt);
        mStmt = nullptr;
    }
    mDone = true;
}

void SqlRowSet::Step()
{
    if (!mStmt || mDone)
        return;
    const int rc = sqlite3_step(mStmt);
    if (rc == SQLITE_ROW)
        return;
    mDone = true;
    if (rc != SQLITE_DONE) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(mDBObj->mDB));
        Close();
        throw DatabaseException(message);
    }
}

void SqlRowSet::MoveToNextRow()
{
    Step();
}

QString SqlRowSet::ColumnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(mStmt, i));
}

bool SqlRowSet::IsNull(int i) const
{
    return sqlite3_column_type(mStmt, i) == SQLITE_NULL;
}

qint64 SqlRowSet::IntegerValue(int i) const
{
    return sqlite3_column_int64(mStmt, i);
}

QString SqlRowSet::CellText(int i) const
{
    const int type = sqlite3_column_type(mStmt, i);
    if (type == SQLITE_NULL)
        return QStringLiteral("NULL");
    if (type == SQLITE_BLOB) {
        const int size = sqlite3_column_bytes(mStmt, i);
        return QStringLiteral("(binary, ") + Gearloft::FormatCount(size) + QStringLiteral(" bytes)");
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, i));
    const int size = sqlite3_column_bytes(mStmt, i);
    if (!IsValidUtf8(text, size))
        return QStringLiteral("(binary, ") + Gearloft::FormatCount(size) + QStringLiteral(" bytes)");
    return Gearloft::TextFromUtf8(QByteArrayView(text, size));
}
