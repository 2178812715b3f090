#include "app/Settings.h"
#include "common/FileIO.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace Settings {
namespace {

// Settings hold the REST history: only the user reads or writes them.
constexpr int kFileMode = 0600;
// A save whose text is at most this big is written at once on the caller's
// thread (well under a frame); a bigger one goes to the background writer.
constexpr qint64 kWriteAtOnceBytes = 1024 * 1024;
// Values whose text is made on the caller's thread when saving; anything
// bigger is made by the writer, once, and then kept.
constexpr qint64 kSmallValueChars = 64 * 1024;
// A file this big is not read (it is kept aside like an unreadable one).
constexpr qint64 kMaxFileBytes = qint64(512) * 1024 * 1024;

// One member of the settings object as it appears in the file, indented as
// QJsonDocument::Indented writes it: `    "key": value`.
QByteArray MemberText(const QString& key, const QJsonValue& value)
{
    QJsonObject one;
    one.insert(key, value);
    const QByteArray doc = QJsonDocument(one).toJson(QJsonDocument::Indented);
    // "{\n" + member + "\n}\n"
    return doc.mid(2, doc.size() - 5);
}

bool IsSmall(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().size() <= kSmallValueChars;
    case QJsonValue::Array:
    case QJsonValue::Object:
        return false;
    default:
        return true;
    }
}

// One member handed to a save: its text when known, else the value that the
// writer turns into text.
struct Entry {
    QString key;
    QByteArray text;
    QJsonValue value;
    quint64 generation = 0;
};

QByteArray Join(const std::vector<Entry>& entries)
{
    qint64 size = 4;
    for (const Entry& e : entries)
        size += e.text.size() + 2;
    QByteArray out;
    out.reserve(qsizetype(size));
    out += "{\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out += ",\n";
        out += entries[i].text;
    }
    out += entries.empty() ? "}\n" : "\n}\n";
    return out;
}

struct Store {
    quint64 id = 0;
    QHash<QString, QJsonValue> values;
    // Each member's text in the file, kept so a save only makes the text of
    // what changed; a key without an entry here is made again.
    QHash<QString, QByteArray> texts;
    QHash<QString, quint64> generations;
    quint64 nextGeneration = 1;
    // The unreadable file could not be moved aside: never write over it.
    bool saveBlocked = false;
    QString notice;

    void Set(const QString& key, const QJsonValue& v)
    {
        values.insert(key, v);
        texts.remove(key);
        generations.insert(key, nextGeneration++);
    }
};

std::unique_ptr<Store>& Values()
{
    static std::unique_ptr<Store> store;
    return store;
}

std::atomic<quint64> gNextStoreId{1};

// Texts the writer made, handed back to the store on the UI thread (unless
// the value changed meanwhile).
void KeepTexts(quint64 storeId, const std::vector<Entry>& made)
{
    Store* store = Values().get();
    if (!store || store->id != storeId)
        return;
    for (const Entry& e : made) {
        if (store->generations.value(e.key) == e.generation && !store->texts.contains(e.key))
            store->texts.insert(e.key, e.text);
    }
}

struct Job {
    QString path;
    quint64 storeId = 0;
    std::vector<Entry> entries;
};

// Writes saves one after another on its own thread. Only the newest save
// waiting matters: it holds every setting, so it replaces an older one that
// has not started.
class Writer {
public:
    ~Writer()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mChanged.notify_all();
        if (mThread.joinable())
            mThread.join();
    }
    bool Idle()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return !mPending && !mBusy;
    }
    void Post(Job job)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPending = std::move(job);
        if (!mThread.joinable())
            mThread = std::thread([this] { Run(); });
        mChanged.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [this] { return !mPending && !mBusy; });
    }
    void SetError(const QString& error)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mError = error;
    }
    QString Error()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mError;
    }

private:
    void Run()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(mMutex);
            // A save still waiting is written before the thread stops.
            mChanged.wait(lock, [this] { return mStop || mPending; });
            if (!mPending)
                return;
            Job job = std::move(*mPending);
            mPending.reset();
            mBusy = true;
            lock.unlock();

            std::vector<Entry> made;
            for (Entry& e : job.entries) {
                if (e.text.isNull()) {
                    e.text = MemberText(e.key, e.value);
                    made.push_back(Entry{e.key, e.text, QJsonValue(), e.generation});
                }
                e.value = QJsonValue();
            }
            QString error;
            const bool ok = Gearloft::WriteFileWhole(job.path, Join(job.entries), &error,
                                                     Gearloft::WriteOptions{kFileMode, true});
            job.entries.clear();
            if (!made.empty()) {
                if (QCoreApplication* app = QCoreApplication::instance()) {
                    const quint64 storeId = job.storeId;
                    QMetaObject::invokeMethod(app, [storeId, made = std::move(made)] { KeepTexts(storeId, made); },
                                              Qt::QueuedConnection);
                }
            }

            lock.lock();
            mError = ok ? QString() : error;
            mBusy = false;
            lock.unlock();
            mChanged.notify_all();
        }
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::optional<Job> mPending;
    bool mBusy = false;
    bool mStop = false;
    QString mError;
    std::thread mThread;
};

Writer& TheWriter()
{
    static Writer writer;
    return writer;
}

bool Exists(const QByteArray& native)
{
    struct stat st {};
    return ::lstat(native.constData(), &st) == 0 || errno != ENOENT;
}

// Moves the unreadable file to settings.json.bad (or .bad-2, .bad-3, ...),
// never over an earlier one. Returns the new name, or empty with `error` set.
QString MoveAside(const QString& path, QString* error)
{
    const QByteArray from = QFile::encodeName(path);
    for (int n = 1; n <= 1000; ++n) {
        const QString name = path + (n == 1 ? QStringLiteral(".bad") : QStringLiteral(".bad-%1").arg(n));
        const QByteArray to = QFile::encodeName(name);
        int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: look first.
            if (Exists(to))
                continue;
            moved = ::rename(from.constData(), to.constData());
        }
        if (moved == 0)
            return name;
        if (errno != EEXIST) {
            *error = qt_error_string(errno);
            return {};
        }
    }
    *error = qt_error_string(EEXIST);
    return {};
}

// The file exists but cannot be used: keep it for the user and start empty.
void KeepUnreadable(Store& store, const QString& path, const QString& reason)
{
    QString error;
    const QString kept = MoveAside(path, &error);
    if (!kept.isEmpty()) {
        // It may hold the REST history: for the user's eyes only, as settings are.
        struct stat st {};
        const QByteArray native = QFile::encodeName(kept);
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::chmod(native.constData(), kFileMode);
        store.notice = QStringLiteral("Gearloft started with default settings because its settings file could not be read (%1). "
                                      "The old file was kept as %2.")
                           .arg(reason, QDir::toNativeSeparators(kept));
        return;
    }
    if (!Exists(QFile::encodeName(path)))
        return; // another copy of the program moved it meanwhile
    store.saveBlocked = true;
    store.notice = QStringLiteral("Gearloft started with default settings because its settings file could not be read (%1). "
                                  "The file could not be moved aside (%2), so it was left as it is at %3 and settings "
                                  "will not be saved until Gearloft is started again.")
                       .arg(reason, error, QDir::toNativeSeparators(path));
}

} // namespace

QString SettingsFile()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/Gearloft");
    if (!QDir().mkpath(folder))
        return {};
    return folder + QStringLiteral("/settings.json");
}

void EnsureLoaded()
{
    auto& store = Values();
    if (store)
        return;
    store = std::make_unique<Store>();
    store->id = gNextStoreId++;
    const QString path = SettingsFile();
    if (path.isEmpty() || !Exists(QFile::encodeName(path)))
        return;
    const Gearloft::FileReadResult read = Gearloft::ReadRegularFile(path, kMaxFileBytes);
    QString reason;
    switch (read.status) {
    case Gearloft::FileReadResult::Ok:
        break;
    case Gearloft::FileReadResult::Folder:
    case Gearloft::FileReadResult::NotRegular:
        reason = QStringLiteral("it is not a regular file");
        break;
    case Gearloft::FileReadResult::TooLarge:
        reason = QStringLiteral("it is larger than 512 MB");
        break;
    case Gearloft::FileReadResult::Failed:
        // A link to a file that is not there: the first save creates it.
        if (read.errorCode == ENOENT)
            return;
        reason = read.error;
        break;
    }
    if (reason.isEmpty()) {
        // An empty file holds nothing to lose.
        if (read.bytes.trimmed().isEmpty())
            return;
        QJsonParseError parse{};
        const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &parse);
        if (parse.error != QJsonParseError::NoError) {
            reason = QStringLiteral("%1 at byte %2").arg(parse.errorString()).arg(parse.offset);
        } else if (!doc.isObject()) {
            reason = QStringLiteral("it does not hold a JSON object");
        } else {
            const QJsonObject obj = doc.object();
            const bool small = read.bytes.size() <= kWriteAtOnceBytes;
            for (auto it = obj.begin(); it != obj.end(); ++it) {
                store->Set(it.key(), it.value());
                // A small file's members get their text now; a big file's
                // are made by the first save's writer.
                if (small || IsSmall(it.value()))
                    store->texts.insert(it.key(), MemberText(it.key(), it.value()));
            }
            return;
        }
    }
    KeepUnreadable(*store, path, reason);
}

qint64 GetInteger(const QString& key, qint64 defaultValue)
{
    EnsureLoaded();
    const auto& values = Values()->values;
    auto it = values.constFind(key);
    if (it == values.constEnd())
        return defaultValue;
    const QJsonValue& v = *it;
    if (v.isDouble())
        return v.toInteger(qint64(v.toDouble()));
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : defaultValue;
    }
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return defaultValue;
}

QString GetString(const QString& key, const QString& defaultValue)
{
    EnsureLoaded();
    const auto& values = Values()->values;
    auto it = values.constFind(key);
    if (it == values.constEnd())
        return defaultValue;
    const QJsonValue& v = *it;
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger(qint64(v.toDouble())));
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return defaultValue;
}

void SetInteger(const QString& key, qint64 value)
{
    EnsureLoaded();
    Values()->Set(key, QJsonValue(value));
}

void SetString(const QString& key, const QString& value)
{
    EnsureLoaded();
    Values()->Set(key, QJsonValue(value));
}

void Save()
{
    EnsureLoaded();
    Store& store = *Values();
    if (store.saveBlocked)
        return;
    const QString path = SettingsFile();
    if (path.isEmpty())
        return;

    // Members in key order, as QJsonObject writes them. Known texts are
    // shared, not copied; only small changed values are made here.
    QStringList keys = store.values.keys();
    std::sort(keys.begin(), keys.end());
    std::vector<Entry> entries;
    entries.reserve(size_t(keys.size()));
    bool complete = true;
    qint64 size = 0;
    for (const QString& key : keys) {
        Entry e{key, store.texts.value(key), QJsonValue(), store.generations.value(key)};
        if (e.text.isNull()) {
            const QJsonValue value = store.values.value(key);
            if (IsSmall(value)) {
                e.text = MemberText(key, value);
                store.texts.insert(key, e.text);
            } else {
                e.value = value;
                complete = false;
            }
        }
        size += e.text.size();
        entries.push_back(std::move(e));
    }

    Writer& writer = TheWriter();
    // Nothing is on its way to the file, so writing now keeps the order.
    if (complete && size <= kWriteAtOnceBytes && writer.Idle()) {
        QString error;
        // Not forced to the disk: that can take longer than a frame.
        const bool ok = Gearloft::WriteFileWhole(path, Join(entries), &error, Gearloft::WriteOptions{kFileMode, true, false});
        writer.SetError(ok ? QString() : error);
        return;
    }
    writer.Post(Job{path, store.id, std::move(entries)});
}

void WaitForSaves()
{
    TheWriter().Wait();
}

QString TakeRecoveryNotice()
{
    EnsureLoaded();
    QString notice;
    std::swap(notice, Values()->notice);
    return notice;
}

QString LastSaveError()
{
    WaitForSaves();
    return TheWriter().Error();
}

void ResetForTesting()
{
    WaitForSaves();
    TheWriter().SetError(QString());
    Values().reset();
}

} // namespace Settings
