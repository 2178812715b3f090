#include "tools/database/SqlDatabase.h"

#include "common/Format.h"
#include "common/Utf8.h"
#include "tools/database/SqlSplitter.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace {

std::function<bool(const QByteArray&, int)>& OpenFailure()
{
    static std::function<bool(const QByteArray&, int)> fails;
    return fails;
}

// Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF),
// checked without building a string: a cell can be many megabytes.
bool IsValidUtf8(const unsigned char* s, qsizetype size)
{
    qsizetype i = 0;
    while (i < size) {
        // ASCII runs, eight bytes at a time.
        while (i + 8 <= size) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else
            return false;
        if (i + extra >= size)
            return false;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (int k = 2; k <= extra; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        i += extra + 1;
    }
    return true;
}

// The byte length of the first maxChars code points of valid UTF-8, or -1
// when the text has no more than that.
qsizetype PrefixBytes(const unsigned char* s, qsizetype size, qsizetype maxChars)
{
    qsizetype chars = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if ((s[i] & 0xC0) == 0x80)
            continue;
        if (chars == maxChars)
            return i;
        ++chars;
    }
    return -1;
}

// The -wal file beside a database: none (or empty), a log, or a file whose
// header no log has (the checks SQLite makes before it reads the frames).
enum class WalState { None, Log, Damaged };

WalState WalBeside(const QString& path)
{
    QFile f(path + QStringLiteral("-wal"));
    const qint64 size = f.size();
    if (size <= 0)
        return WalState::None;
    // Shorter than a header, SQLite reads the database alone.
    if (size < 32 || !f.open(QIODevice::ReadOnly))
        return WalState::Log;
    const QByteArray h = f.read(32);
    if (h.size() < 32)
        return WalState::Log;
    const auto word = [&h](int at, bool bigEndian) {
        const auto* b = reinterpret_cast<const unsigned char*>(h.constData()) + at;
        return bigEndian ? quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3]
                         : quint32(b[3]) << 24 | quint32(b[2]) << 16 | quint32(b[1]) << 8 | b[0];
    };
    const quint32 magic = word(0, true);
    const quint32 page = word(8, true);
    if ((magic & 0xFFFFFFFEu) != 0x377F0682u || word(4, true) != 3007000u || page < 512 || page > 65536
        || (page & (page - 1)) != 0)
        return WalState::Damaged;
    // The header's checksum, its words read in the byte order the magic names.
    const bool bigEndian = magic & 1;
    quint32 s1 = 0, s2 = 0;
    for (int at = 0; at < 24; at += 8) {
        s1 += word(at, bigEndian) + s2;
        s2 += word(at + 4, bigEndian) + s1;
    }
    return s1 == word(24, true) && s2 == word(28, true) ? WalState::Log : WalState::Damaged;
}

QString HotJournalText(const QString& name)
{
    return QStringLiteral("its last change was never finished (") + name
           + QStringLiteral("-journal lies beside it), and only a program that may write the database can undo it. "
                            "Read as it is, the file would show data that was never saved.");
}

QString UnreadWalText(const QString& name)
{
    return QStringLiteral("its newest changes are in ") + name
           + QStringLiteral("-wal beside it, which SQLite cannot read without write access to the folder. Read "
                            "without them, the file would show old data.");
}

QString DamagedWalText(const QString& name)
{
    return name + QStringLiteral("-wal beside it is damaged (it is not a SQLite write-ahead log), and without "
                                 "write access SQLite cannot read the database past it.");
}

QString BinaryText(qint64 size)
{
    return QStringLiteral("(binary, ") + Gearloft::FormatCount(size) + QStringLiteral(" bytes)");
}

} // namespace

void SqlDatabase::SetOpenFailureForTesting(std::function<bool(const QByteArray& name, int flags)> fails)
{
    OpenFailure() = std::move(fails);
}

std::unique_ptr<SqlDatabase> SqlDatabase::Open(const QByteArray& name, int flags)
{
    if (OpenFailure() && OpenFailure()(name, flags))
        throw DatabaseException(QString::fromUtf8(sqlite3_errstr(SQLITE_READONLY)));
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseException(message);
    }
    sqlite3_extended_result_codes(db, 0);
    // No extension loading, from C or from SQL. fts3_tokenizer() with two
    // arguments installs a tokenizer from a pointer given as a blob (and with
    // one it hands out a code address): typed SQL could crash the program.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    // Files come from anywhere: ordinary SQL may not corrupt them (writable
    // schema, shadow tables), and their schema may not call functions with
    // side effects.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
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
    const auto readable = [](SqlDatabase& db) {
        db.Select(QStringLiteral("SELECT count(*) FROM sqlite_master"))->Close();
    };
    const QString name = QFileInfo(path).fileName();
    const WalState wal = WalBeside(path);
    // SQLite reads a log through a -shm it cannot write only when the log is
    // sound; a damaged one makes it retry for about ten seconds, then fail.
    const QString shm = path + QStringLiteral("-shm");
    if (wal == WalState::Damaged && QFileInfo::exists(shm) && ::access(QFile::encodeName(shm).constData(), W_OK) != 0)
        throw DatabaseException(DamagedWalText(name));
    // What SQLite says when it gave up on a log it could not read.
    const auto reason = [&](const DatabaseException& e) {
        if (wal != WalState::None && e.Message() == QString::fromUtf8(sqlite3_errstr(SQLITE_PROTOCOL)))
            return DatabaseException(DamagedWalText(name));
        return e;
    };
    try {
        auto db = Open(path.toUtf8(), SQLITE_OPEN_READWRITE);
        readable(*db);
        db->mReadOnly = sqlite3_db_readonly(db->mDB, "main") == 1;
        return db;
    } catch (const DatabaseException& first) {
        // A WAL database needs its -shm and -wal files beside it; in a
        // folder that cannot be written a read-only open can still read it,
        // and an immutable one (no locking, no journal) always can. The
        // URI form is needed for those parameters, so the path is escaped.
        // Only for failures a write-protected file or folder gives: a locked
        // or damaged database is reported as it is (an immutable open would
        // read past another program's lock).
        bool writeProblem = false;
        for (int code : {SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_PERM, SQLITE_IOERR})
            writeProblem = writeProblem || first.Message() == QString::fromUtf8(sqlite3_errstr(code));
        if (!writeProblem || !QFileInfo::exists(path))
            throw reason(first);
        if (wal == WalState::Damaged)
            throw DatabaseException(DamagedWalText(name));
        const QByteArray uri = QByteArrayLiteral("file:") + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/");
        try {
            auto db = Open(uri + "?mode=ro", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
            readable(*db);
            db->mReadOnly = true;
            return db;
        } catch (const DatabaseException& e) {
            if (reason(e).Message() != e.Message())
                throw reason(e);
        }
        // An immutable open reads the file alone: a rollback journal or a
        // log beside it would be ignored, and with it the true content.
        if (QFileInfo::exists(path + QStringLiteral("-journal")))
            throw DatabaseException(HotJournalText(name));
        if (wal != WalState::None)
            throw DatabaseException(UnreadWalText(name));
        try {
            auto db = Open(uri + "?mode=ro&immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
            readable(*db);
            db->mReadOnly = true;
            return db;
        } catch (const DatabaseException&) {
            // When no way reads it, the first error says why.
        }
        throw reason(first);
    }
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

QString SqlRowSet::CellText(int i, qsizetype maxChars, bool* cut) const
{
    if (cut)
        *cut = false;
    const int type = sqlite3_column_type(mStmt, i);
    if (type == SQLITE_NULL)
        return QStringLiteral("NULL");
    if (type == SQLITE_BLOB)
        return BinaryText(sqlite3_column_bytes(mStmt, i));
    const auto* text = sqlite3_column_text(mStmt, i);
    const int size = sqlite3_column_bytes(mStmt, i);
    if (!IsValidUtf8(text, size))
        return BinaryText(size);
    // Only the part that is kept is decoded, once.
    const qsizetype keep = maxChars < 0 || size <= maxChars ? -1 : PrefixBytes(text, size, maxChars);
    if (keep < 0)
        return Gearloft::TextFromUtf8(QByteArrayView(text, size));
    if (cut)
        *cut = true;
    return Gearloft::TextFromUtf8(QByteArrayView(text, keep)) + QStringLiteral("...");
}
