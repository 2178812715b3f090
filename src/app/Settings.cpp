#include "app/Settings.h"
#include "common/FileIO.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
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
// How long the background writer waits for another copy's save.
constexpr int kLockWaitMs = 5000;

std::atomic<void (*)(const QByteArray&)> gRightsFixWatcher{nullptr};
std::atomic<void (*)(const QByteArray&)> gStepWatcher{nullptr};

// Tests look in at each step where another user could change a name the
// store is about to use: "look", "make", "made", "fix", "lock", "read",
// "aside", then the name.
void WatchStep(const char* step, const QByteArray& name)
{
    if (auto watcher = gStepWatcher.load())
        watcher(QByteArray(step) + ' ' + name);
}

void WatchRightsFix(const QByteArray& name)
{
    WatchStep("fix", name);
    if (auto watcher = gRightsFixWatcher.load())
        watcher(name);
}

using Held = Gearloft::Fd;

// "/proc/self/fd/N": what a descriptor holds, for calls that take a path.
QByteArray ProcPath(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

// Sets the mode of what `fd` holds (opened O_PATH, without following a
// link) through the descriptor, never through a name that another user
// could point elsewhere meanwhile: by the descriptor itself where the
// kernel allows it, through a folder's "." opened from it, or through
// /proc's link to it. 0, or errno.
int SetModeThrough(int fd, mode_t mode)
{
#ifndef SYS_fchmodat2
#define SYS_fchmodat2 452
#endif
    // The first reason that is not "this way is not there here".
    int why = 0;
    auto failed = [&why](int code) {
        if (why == 0 && code != ENOSYS && code != EINVAL && code != ENOENT && code != EBADF)
            why = code;
        return false;
    };
    if (::syscall(SYS_fchmodat2, fd, "", mode, AT_EMPTY_PATH) == 0)
        return 0;
    failed(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return errno;
    if (S_ISDIR(st.st_mode)) {
        Held open(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (open.Get() >= 0 && ::fchmod(open.Get(), mode) == 0)
            return 0;
        failed(errno);
    }
    if (::chmod(ProcPath(fd).constData(), mode) == 0)
        return 0;
    failed(errno);
    return why ? why : ENOTSUP;
}

// Whether a file has a name elsewhere too (a hard link), or is no regular
// file: changing it would change what that other name holds, which may be
// anyone's. The store never sets the mode of, or writes, such a file.
bool HasOtherNames(const struct stat& st)
{
    return !S_ISREG(st.st_mode) || st.st_nlink != 1;
}

// Gives this user's file `name` in `folder`, as `seen` found it, the mode
// `mode` again, through a descriptor of what is there (see SetModeThrough):
// never through a link put in its place, and never to a file with another
// name. Whether it was.
bool GiveOwnRights(int folder, const QByteArray& name, const struct stat& seen, mode_t mode)
{
    Held held(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (held.Get() < 0 || ::fstat(held.Get(), &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino
        || st.st_uid != ::geteuid() || HasOtherNames(st))
        return false;
    WatchRightsFix(name);
    // Linked meanwhile: the other name may be anyone's.
    if (::fstat(held.Get(), &st) != 0 || HasOtherNames(st))
        return false;
    return SetModeThrough(held.Get(), mode) == 0;
}

QString LockedMessage()
{
    return QStringLiteral("another running copy of Gearloft kept the settings folder locked");
}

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

// A member of the file: its text once made, else the value it is made of.
struct Member {
    QByteArray text;
    QJsonValue value;
};

// The file's members in key order, as QJsonObject writes them.
using Members = std::map<QString, Member>;

QByteArray Join(const Members& members)
{
    qint64 size = 4;
    for (const auto& [key, m] : members)
        size += m.text.size() + 2;
    QByteArray out;
    out.reserve(qsizetype(size));
    out += "{\n";
    bool first = true;
    for (const auto& [key, m] : members) {
        if (!first)
            out += ",\n";
        first = false;
        out += m.text;
    }
    out += members.empty() ? "}\n" : "\n}\n";
    return out;
}

// One key this copy changed (or removed) since the file last had it.
struct Change {
    QString key;
    bool removed = false;
    Member member;
    quint64 generation = 0;
};

struct Job {
    QString path;
    std::vector<Change> changes;
    // Changes made from this generation on came after the save was asked for.
    quint64 since = 0;
};

// What one save did, handed back to the store on the UI thread.
struct Outcome {
    QString path;
    bool ok = false;
    QString error;
    std::vector<std::pair<QString, quint64>> written;
    quint64 since = 0;
    QSet<QString> changed;
    // The file was read again (another copy wrote it): its members.
    bool reread = false;
    QHash<QString, QJsonValue> fileValues;
    QString recoveryNotice;
    // Written without a lock: why none could be taken.
    QString unlocked;
    // The place changed under the save (nothing written): look again.
    bool again = false;
};

// Every copy of the program writes the settings file while holding this
// lock, so a file just read again is not replaced by another copy before
// the merged one is written. It is taken in the folder the save writes in
// (that of the file a link there names, so copies whose settings.json lead
// to one file take one lock), on a lock file beside the file: that works
// wherever the file can be written, also in a folder this user may write
// but not list. The lock file stays for good (removed, two copies could
// lock two files of one name). The folder itself is locked too where it
// can be opened, as earlier versions of the program lock it.
class SaveLock {
public:
    // Waits at most `waitMs` for another copy to release it (0: one try). A
    // copy that hangs while holding the lock must not keep this one from
    // quitting; past the wait the lock is Busy() and nothing is written.
    // `withFile` false: the folder only (a folder the settings file is not
    // written in, cleaned of old temporaries).
    SaveLock(const Gearloft::SavePlace& place, int waitMs, bool withFile = true)
    {
        if (place.Folder() < 0)
            return; // nowhere to save: the save fails and says why
        if (withFile)
            OpenLockFile(place);
        mFds[1] = ::openat(place.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (int i = 0; i < 2; ++i) {
            while (mFds[i] >= 0 && ::flock(mFds[i], LOCK_EX | LOCK_NB) != 0) {
                if (errno == EINTR)
                    continue;
                if (errno != EWOULDBLOCK) {
                    // A file system without locks.
                    Drop(i, qt_error_string(errno));
                    break;
                }
                if (std::chrono::steady_clock::now() >= deadline) {
                    mBusy = true;
                    Drop(0, {});
                    Drop(1, {});
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        mUnlocked = withFile && mFds[0] < 0 && (mFds[1] < 0 || mLockFileOut);
        if (mUnlocked && mWhy.isEmpty())
            mWhy = qt_error_string(EACCES);
    }
    ~SaveLock()
    {
        Drop(0, {});
        Drop(1, {});
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    // Another copy held it all the while.
    bool Busy() const { return mBusy; }
    // Neither lock could be taken (why, in words); empty when one was.
    QString Unlocked() const { return mUnlocked ? mWhy : QString(); }

    static QByteArray LockName(const QByteArray& fileName)
    {
        // Within the usual 255-byte limit of one name.
        if (fileName.size() + 6 > 240)
            return QByteArrayLiteral(".gearloft-settings.lock");
        return '.' + fileName + ".lock";
    }

private:
    // The lock file as found under its name, or a new one this copy makes
    // (exclusively) where none was: never a file that took the place of the
    // one looked at, so nothing is made that the save then disowns.
    void OpenLockFile(const Gearloft::SavePlace& place)
    {
        const int folder = place.Folder();
        const QByteArray name = LockName(place.Name());
        const QString notAFile = QStringLiteral("its lock file %1 is not a regular file").arg(place.PathOf(name));
        const QString linked = QStringLiteral("its lock file %1 is also a file of another name (a hard link), which "
                                              "Gearloft leaves as it is")
                                   .arg(place.PathOf(name));
        // Left as it is, and told: the save goes on without it.
        auto refuse = [&](const struct stat& st) {
            mWhy = S_ISREG(st.st_mode) ? linked : notAFile;
            mLockFileOut = true;
        };
        for (int attempt = 0; attempt < 8; ++attempt) {
            WatchStep("lock", name);
            struct stat found {};
            const bool there = ::fstatat(folder, name.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0;
            if (there && HasOtherNames(found)) {
                refuse(found);
                return;
            }
            constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
            int fd = there ? ::openat(folder, name.constData(), O_WRONLY | flags)
                           : ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | flags, 0600);
            // The user's alone, as the settings are, whatever the umask.
            if (fd >= 0 && !there && ::fchmod(fd, 0600) != 0) {
                const int code = errno;
                ::close(fd);
                mWhy = qt_error_string(code);
                return;
            }
            const int refused = fd < 0 ? errno : 0;
            // This user's, made without rights by a umask that took them:
            // given them through its own descriptor, else used as it is.
            if (refused == EACCES && there && found.st_uid == ::geteuid() && (found.st_mode & 0600) != 0600
                && GiveOwnRights(folder, name, found, 0600))
                continue;
            errno = refused;
            if (fd < 0 && there && refused == EACCES) // another user's
                fd = ::openat(folder, name.constData(), O_RDONLY | flags);
            if (fd < 0) {
                const int code = errno;
                if (code == EEXIST || code == ELOOP || (there && code == ENOENT))
                    continue; // made, replaced or removed meanwhile: look again
                mWhy = qt_error_string(code);
                // A lock file this copy cannot open is another copy's
                // lock: the folder alone would be a lock of its own.
                struct stat st {};
                mLockFileOut = ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
                if (mLockFileOut)
                    mWhy = QStringLiteral("its lock file %1 could not be opened: %2").arg(place.PathOf(name), qt_error_string(code));
                return;
            }
            struct stat st {};
            if (::fstat(fd, &st) != 0 || HasOtherNames(st)) {
                ::close(fd);
                refuse(st);
                return;
            }
            if (there && (st.st_dev != found.st_dev || st.st_ino != found.st_ino)) {
                ::close(fd);
                continue;
            }
            mFds[0] = fd;
            return;
        }
        mWhy = QStringLiteral("its lock file %1 kept changing").arg(place.PathOf(name));
    }

    void Drop(int i, const QString& why)
    {
        if (mFds[i] >= 0)
            ::close(mFds[i]);
        mFds[i] = -1;
        if (i == 0 && !why.isEmpty())
            mWhy = why;
    }

    int mFds[2] = {-1, -1};
    bool mBusy = false;
    bool mUnlocked = false;
    bool mLockFileOut = false; // the lock file is there but could not be opened
    QString mWhy;
};

// The folder of a path, as text.
QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The paths of the folders the look-up of the settings went through on
// this thread, by device and inode, as it named them: where there is no
// /proc they name a folder that cannot be left through ".." (one this user
// may not enter). Emptied at each look-up.
using FolderKey = std::pair<dev_t, ino_t>;
thread_local std::map<FolderKey, QString> tWalked;

std::optional<FolderKey> KeyOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return FolderKey(st.st_dev, st.st_ino);
}

QString WalkedPath(int fd)
{
    const std::optional<FolderKey> key = KeyOf(fd);
    const auto it = key ? tWalked.find(*key) : tWalked.end();
    return it == tWalked.end() ? QString() : it->second;
}

void NoteWalked(int fd, const QString& path)
{
    if (const std::optional<FolderKey> key = KeyOf(fd); key && tWalked.size() < 4096)
        tWalked.insert_or_assign(*key, path);
}

// `name` in the folder named `folder`, as text; ".." by the name's folder.
QString Within(const QString& folder, const QByteArray& name)
{
    if (name == "..") {
        const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
        return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    }
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + QFile::decodeName(name);
}

// The path of the folder `fd` holds, found without /proc (a sandbox may
// have none): by the look-up that went through it, or by walking up
// through "..", each folder's name being the entry of the folder above
// that is it. Where a folder above cannot be listed, the part above it is
// shown as "…".
QString PathOfFolderWalkingUp(int fd)
{
    QStringList names;
    Held at(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    for (int depth = 0; at.Get() >= 0 && depth < 4096; ++depth) {
        if (const QString walked = WalkedPath(at.Get()); !walked.isEmpty())
            return names.isEmpty() ? walked : Within(walked, QFile::encodeName(names.join(QLatin1Char('/'))));
        struct stat here {}, above {};
        Held up(::openat(at.Get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (::fstat(at.Get(), &here) != 0 || up.Get() < 0 || ::fstat(up.Get(), &above) != 0)
            break;
        if (here.st_dev == above.st_dev && here.st_ino == above.st_ino)
            return QLatin1Char('/') + names.join(QLatin1Char('/'));
        DIR* dir = ::fdopendir(::fcntl(up.Get(), F_DUPFD_CLOEXEC, 0));
        if (!dir)
            break;
        QByteArray found;
        // By inode first; a folder another file system is mounted on shows
        // the inode below the mount in its entry, so then each is looked at.
        for (int pass = 0; pass < 2 && found.isNull(); ++pass) {
            ::rewinddir(dir);
            while (const dirent* entry = ::readdir(dir)) {
                const QByteArray name = entry->d_name;
                if (name == "." || name == ".." || (pass == 0 && entry->d_ino != here.st_ino))
                    continue;
                struct stat st {};
                if (::fstatat(up.Get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == here.st_dev
                    && st.st_ino == here.st_ino) {
                    found = name;
                    break;
                }
            }
        }
        ::closedir(dir);
        if (found.isNull())
            break;
        names.prepend(QFile::decodeName(found));
        at = std::move(up);
    }
    return QStringLiteral("…/") + names.join(QLatin1Char('/'));
}

// The folder a descriptor holds, as text, for messages.
QString PathOfFolder(int fd)
{
    QByteArray path(4096, '\0');
    const ssize_t n = ::readlink(ProcPath(fd).constData(), path.data(), size_t(path.size()));
    if (n <= 0)
        return QDir::toNativeSeparators(PathOfFolderWalkingUp(fd));
    path.resize(qsizetype(n));
    return QDir::toNativeSeparators(QFile::decodeName(path));
}

QByteArray ReadSmallFile(const char* path)
{
    QByteArray text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (int chunks = 0; chunks < 64; ++chunks) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    ::close(fd);
    return text;
}

// One of this process's user or group maps, as the kernel gives it in
// /proc/self/uid_map or gid_map: ranges of ids within the namespace and the
// ids they stand for in the one above it. Read each time: a process may
// enter a namespace.
struct IdMap {
    struct Range {
        quint64 inside, outside, count;
    };
    std::vector<Range> ranges;

    // Empty when the map cannot be read (no /proc).
    static std::optional<IdMap> Read(const char* path)
    {
        IdMap map;
        for (const QByteArray& line : ReadSmallFile(path).split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() == 3)
                map.ranges.push_back({fields[0].toULongLong(), fields[1].toULongLong(), fields[2].toULongLong()});
        }
        if (map.ranges.empty())
            return std::nullopt;
        return map;
    }
    std::optional<quint64> Outside(quint64 id) const
    {
        for (const Range& r : ranges) {
            if (id >= r.inside && id - r.inside < r.count)
                return r.outside + (id - r.inside);
        }
        return std::nullopt;
    }
    bool MapsOutside(quint64 id) const
    {
        return std::any_of(ranges.begin(), ranges.end(), [&](const Range& r) { return id >= r.outside && id - r.outside < r.count; });
    }
};

// The id the kernel shows for every user (or group) the namespace does not
// map: /proc/sys/kernel/overflowuid (gid), 65534 unless set otherwise.
quint64 OverflowId(const char* path)
{
    bool ok = false;
    const quint64 id = ReadSmallFile(path).trimmed().toULongLong(&ok);
    return ok ? id : 65534;
}

// A descriptor of this process's user namespace: through a pidfd (Linux
// 6.11 and later), which needs no /proc, else through /proc; -1 where
// neither gives one.
int UserNamespace()
{
    constexpr unsigned long kGetUserNamespace = _IO(0xFF, 9); // PIDFD_GET_USER_NAMESPACE
    Held pidfd(int(::syscall(SYS_pidfd_open, ::getpid(), 0)));
    if (pidfd.Get() >= 0) {
        if (const int ns = ::ioctl(pidfd.Get(), kGetUserNamespace, 0); ns >= 0)
            return ns;
    }
    return ::open("/proc/self/ns/user", O_RDONLY | O_CLOEXEC);
}

// Whether this process is in the first user namespace, the one every
// process starts in (where every id is what it shows), as the kernel says
// by that namespace's fixed inode number. Empty when it cannot say.
std::optional<bool> InFirstUserNamespace()
{
    constexpr ino_t kFirstUserNamespace = 0xEFFFFFFDU;
    Held ns(UserNamespace());
    struct stat st {};
    if (ns.Get() >= 0 && ::fstat(ns.Get(), &st) == 0)
        return st.st_ino == kFirstUserNamespace;
    if (::stat("/proc/self/ns/user", &st) == 0)
        return st.st_ino == kFirstUserNamespace;
    return std::nullopt;
}

// Whether this user's own account made the user namespace this process is
// in (not the first one): its owner, which the kernel gives as the id it
// has here, is this user. Rootless containers and sandboxes a user starts
// are such namespaces; their maps hold only the user's own id and the
// user's subordinate ids, which no one else may run as. An owner this
// namespace does not map shows as the overflow id and is another.
bool NamespaceIsThisUsers()
{
    if (InFirstUserNamespace().value_or(true))
        return false;
    constexpr unsigned long kGetOwnerUid = _IO(0xB7, 0x4); // NS_GET_OWNER_UID
    Held ns(UserNamespace());
    uid_t owner = 0;
    if (ns.Get() < 0 || ::ioctl(ns.Get(), kGetOwnerUid, &owner) != 0)
        return false;
    return owner == ::geteuid() && quint64(owner) != OverflowId("/proc/sys/kernel/overflowuid");
}

// Whether this process has `capability` in its user namespace (effective).
bool HasCapability(int capability)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[capability / 32].effective >> (capability % 32)) & 1;
}

ssize_t Exchange(int socket, char* c, bool send)
{
    for (;;) {
        const ssize_t n = send ? ::send(socket, c, 1, MSG_NOSIGNAL) : ::recv(socket, c, 1, 0);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Whether the owner of the folder `fd` holds, shown as the overflow id
// `shown`, is the user this namespace maps to that id, asked without
// reading the folder: a child in a user namespace of its own below this
// one, whose map holds only that id, sees its owner as its root where the
// owner is that user, and as the overflow id where it is a user this
// namespace does not map. The child does nothing but look. Needs /proc to
// write the child's map and the power to map an id other than one's own;
// empty where either is missing or no namespace may be made here.
std::optional<bool> OwnerMappedSeenFromBelow(int fd, uid_t shown)
{
    if (!HasCapability(CAP_SETUID))
        return std::nullopt;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return std::nullopt;
    Held mine(pair[0]), theirs(pair[1]);
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // Only system calls here: the parent may have other threads. Its
        // map in /proc is the parent's to write, also where a change of
        // ids left the parent's memory not dumpable (/proc then gives
        // root that file); this copy of it holds nothing.
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
        char c = ::unshare(CLONE_NEWUSER) == 0 ? 'r' : 'x';
        if (Exchange(theirs.Get(), &c, true) != 1 || c != 'r' || Exchange(theirs.Get(), &c, false) != 1 || c != 'm')
            ::_exit(1);
        struct stat st {};
        c = ::fstat(fd, &st) != 0 ? 'x' : st.st_uid == 0 ? 'y' : 'n';
        Exchange(theirs.Get(), &c, true);
        ::_exit(0);
    }
    theirs.Reset();
    char c = 0;
    bool mapped = false;
    if (Exchange(mine.Get(), &c, false) == 1 && c == 'r') {
        const QByteArray map = "0 " + QByteArray::number(shown) + " 1\n";
        Held file(::open(("/proc/" + QByteArray::number(child) + "/uid_map").constData(), O_WRONLY | O_CLOEXEC));
        mapped = file.Get() >= 0 && ::write(file.Get(), map.constData(), size_t(map.size())) == map.size();
        c = mapped ? 'm' : 'x';
        Exchange(mine.Get(), &c, true);
    }
    c = 0;
    if (mapped && Exchange(mine.Get(), &c, false) != 1)
        c = 0;
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (c == 'y' || c == 'n')
        return c == 'y';
    return std::nullopt;
}

// Whether the owner of the folder `fd` holds, shown as `shown`, is a user
// this namespace maps, as the kernel tells it: to a process with its
// namespace's powers, opening with O_NOATIME is allowed on what a mapped
// user owns and refused (EPERM) on what a user the namespace does not map
// owns; where the folder may not be read, a namespace below says (see
// OwnerMappedSeenFromBelow). Empty where it cannot be told.
std::optional<bool> OwnerMapped(int fd, uid_t shown)
{
    if (fd < 0)
        return std::nullopt;
    if (HasCapability(CAP_FOWNER)) {
        Held open(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_NOATIME | O_CLOEXEC));
        if (open.Get() >= 0)
            return true;
        if (errno == EPERM)
            return false;
    }
    return OwnerMappedSeenFromBelow(fd, shown);
}

// Whether an owner shown as `uid` (of the folder `fd` holds, or -1) is
// the host's root. The kernel shows every user the namespace does not map
// as the overflow id, so the host's root shows as it where the map leaves
// the host's root out; it counts as the host's root only where it can be
// nothing else: the map leaves that id out as well, or the kernel says the
// owner is a user the map leaves out (see OwnerMapped). A user the
// namespace maps is another user. In the first user namespace it is the
// user of that id (nobody). Empty where it cannot be told: the map cannot
// be read, or gives that id to a user of its own (rootless containers map
// a range of subordinate ids over it), and the kernel does not say.
std::optional<bool> HostsOwner(uid_t uid, int fd = -1)
{
    if (quint64(uid) != OverflowId("/proc/sys/kernel/overflowuid"))
        return false;
    if (InFirstUserNamespace().value_or(false))
        return false;
    if (const std::optional<IdMap> map = IdMap::Read("/proc/self/uid_map")) {
        if (map->MapsOutside(0))
            return false; // the host's root shows as itself
        if (!map->Outside(uid))
            return true;
    }
    if (const std::optional<bool> mapped = OwnerMapped(fd, uid))
        return !*mapped;
    return std::nullopt;
}

// In a user namespace this user's account made (see NamespaceIsThisUsers),
// whether an owner shown as `uid` (of the folder `fd` holds, or -1) is this
// user's or the host's root's: every id the map holds is the user's, and
// an owner shown as the overflow id is either one of those or a user the
// map leaves out, which counts as the host's root where the map leaves the
// host's root out too. Where the map shows the host's root as itself, a
// user it leaves out is another, so the kernel is asked which it is. Empty
// where that cannot be told.
std::optional<bool> OwnInThisUsersNamespace(uid_t uid, int fd)
{
    if (quint64(uid) != OverflowId("/proc/sys/kernel/overflowuid"))
        return true; // shown as itself: mapped
    const std::optional<IdMap> map = IdMap::Read("/proc/self/uid_map");
    if (map && !map->MapsOutside(0))
        return true;
    if (map && !map->Outside(uid))
        return false;
    const std::optional<bool> mapped = OwnerMapped(fd, uid);
    // Without the map, one it leaves out is taken for the host's root, as
    // in any namespace.
    return mapped ? std::optional<bool>(*mapped || !map) : std::nullopt;
}

QString UserName(uid_t uid)
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("uid %1").arg(uid);
}

// Why the owner `uid` of a folder on the way to the settings (`fd` holds
// it, or -1) is not to be trusted there, in words that go after "belongs
// to"; empty for this user, root, or the host's (see HostsOwner).
QString ForeignOwner(uid_t uid, int fd)
{
    if (uid == ::geteuid() || uid == 0)
        return {};
    const bool own = NamespaceIsThisUsers();
    const std::optional<bool> hosts = own ? OwnInThisUsersNamespace(uid, fd) : HostsOwner(uid, fd);
    if (!hosts) {
        return QStringLiteral("%1, who cannot be told here from the host's root: the system does not say whether this "
                              "user namespace maps that id")
            .arg(UserName(uid));
    }
    return *hosts ? QString() : QStringLiteral("another user (%1)").arg(UserName(uid));
}

// The uid of the account named `name`, as the system's account list gives
// it; empty where it has none or cannot be read.
std::optional<quint64> AccountNamed(const QByteArray& name)
{
    std::vector<char> buffer(16384);
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int code = ::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found);
        if (code == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (code != 0 || !found)
            return std::nullopt;
        return quint64(found->pw_uid);
    }
}

// The C library walks each account list with one shared position: every
// walk here holds this lock.
std::mutex& AccountWalk()
{
    static std::mutex walking;
    return walking;
}

// The whole of the file `path`, or nothing, with the reason in `why`, where
// it cannot be opened or read to its end, or is longer than `maxBytes`;
// `openError`: why it could not be opened (0 where it was).
std::optional<QByteArray> WholeFile(const char* path, qint64 maxBytes, QString* why, int* openError = nullptr)
{
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = QStringLiteral("%1 %2").arg(QString::fromLocal8Bit(path), reason);
        return std::nullopt;
    };
    if (openError)
        *openError = 0;
    Held file(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        const int error = errno;
        if (openError)
            *openError = error;
        return fail(QStringLiteral("cannot be opened: ") + QString::fromLocal8Bit(std::strerror(error)));
    }
    QByteArray text;
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(file.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(QStringLiteral("cannot be read: ") + QString::fromLocal8Bit(std::strerror(errno)));
        if (text.size() + n > maxBytes)
            return fail(QStringLiteral("is too long to read whole"));
        if (n == 0)
            return text;
        text.append(buffer.data(), n);
    }
}

// Each line of an account file that holds an entry, as the C library
// reads them: leading blanks left out, empty lines and comments skipped.
template <typename Take>
void EntryLines(const QByteArray& text, Take take)
{
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        QByteArrayView line(text.constData() + at, end - at);
        at = end + 1;
        while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t'))
            line = line.sliced(1);
        if (!line.isEmpty() && line.front() != '#')
            take(line);
    }
}

// An id field in any form strtoul reads, cut to the id's width as the C
// library does; nothing where the field is not a number.
std::optional<quint64> IdField(QByteArrayView field)
{
    const std::string digits(field.data(), size_t(field.size()));
    char* stop = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(digits.c_str(), &stop, 10);
    if (stop == digits.c_str() || *stop != '\0' || errno != 0)
        return std::nullopt;
    return quint64(gid_t(value));
}

// The entries for the group `gid` in the text of a group file, as the C
// library reads its lines (NAME:PASSWORD:GID:MEMBER,...; the number in
// any form strtoul reads, and taken for 0 where it is left out of a line
// whose name starts with + or -; blanks and comments skipped): whether one
// is there, and their members into `members`.
bool GroupLinesFor(const QByteArray& text, quint64 gid, QSet<QByteArray>& members)
{
    bool listed = false;
    EntryLines(text, [&](QByteArrayView line) {
        // Name, password, number and members, as far as the line has them.
        QByteArrayView fields[4];
        int count = 0;
        for (QByteArrayView left = line; count < 4;) {
            const qsizetype colon = count < 3 ? left.indexOf(':') : -1;
            fields[count++] = colon < 0 ? left : left.first(colon);
            if (colon < 0)
                break;
            left = left.sliced(colon + 1);
        }
        const bool either = fields[0].startsWith('+') || fields[0].startsWith('-');
        quint64 number = 0;
        if (count >= 3 && !(either && fields[2].isEmpty())) {
            const std::optional<quint64> read = IdField(fields[2]);
            if (!read)
                return;
            number = *read;
        } else if (!either) {
            return;
        }
        if (number != gid)
            return;
        listed = true;
        if (count < 4)
            return;
        for (const QByteArray& name : fields[3].toByteArray().split(',')) {
            const QByteArray trimmed = name.trimmed();
            if (!name.isEmpty())
                members.insert(name);
            if (!trimmed.isEmpty())
                members.insert(trimmed);
        }
    });
    return listed;
}

// The group `gid` as the system gives it: whether any entry has it, and the
// members of all of them, by name. The login path (initgroups) reads every
// entry of every source the group list is configured with, so a second
// entry for the same gid, by another name, the same name or another form
// of the number, gives its members the group as well: /etc/group is read
// line by line here, and every source walked. Nothing, with the reason in
// `why`, where the list cannot be read whole: the file cannot be read (the
// next source then answers as if it had no entries), a source reports an
// error, or an entry is too long for any buffer.
struct GroupEntry {
    bool listed = false;
    QSet<QByteArray> members;
};
std::optional<GroupEntry> GroupOf(quint64 gid, QString* why)
{
    constexpr qint64 kMaxBytes = qint64(64) * 1024 * 1024;
    const auto fail = [why](const QString& reason) {
        *why = QStringLiteral("the group list cannot be read whole: ") + reason;
        return std::nullopt;
    };
    GroupEntry group;
    QString fileWhy;
    const std::optional<QByteArray> file = WholeFile("/etc/group", kMaxBytes, &fileWhy);
    if (!file)
        return fail(fileWhy);
    group.listed = GroupLinesFor(*file, gid, group.members);

    std::lock_guard<std::mutex> lock(AccountWalk());
    std::vector<char> buffer(65536);
    std::optional<QString> failed;
    qint64 entries = 0;
    ::setgrent();
    for (;;) {
        struct group entry {};
        struct group* next = nullptr;
        const int code = ::getgrent_r(&entry, buffer.data(), buffer.size(), &next);
        if (code == ERANGE) {
            if (buffer.size() >= size_t(kMaxBytes)) {
                failed = QStringLiteral("an entry is too long to read");
                break;
            }
            buffer.resize(buffer.size() * 2); // the entry is read again with room for it
            continue;
        }
        if (code == ENOENT || (code == 0 && !next))
            break;
        if (code != 0) {
            failed = QStringLiteral("a source of it reports an error: ") + QString::fromLocal8Bit(std::strerror(code));
            break;
        }
        if (++entries > 10000000) {
            failed = QStringLiteral("it has too many entries to walk whole");
            break;
        }
        if (quint64(next->gr_gid) != gid)
            continue;
        group.listed = true;
        for (char** member = next->gr_mem; member && *member; ++member)
            group.members.insert(QByteArray(*member));
    }
    ::endgrent();
    if (failed)
        return fail(*failed);
    return group;
}

// The accounts the system lets map the group `gid` into a user namespace
// of their own (newgidmap), as /etc/subgid names them, by name or uid:
// their processes there act as that group. None where there is no such
// list; nothing where it cannot be read whole.
std::optional<QByteArrayList> SubordinateOwners(quint64 gid)
{
    constexpr qint64 kMaxBytes = qint64(16) * 1024 * 1024;
    int openError = 0;
    const std::optional<QByteArray> text = WholeFile("/etc/subgid", kMaxBytes, nullptr, &openError);
    if (!text)
        return openError == ENOENT ? std::optional<QByteArrayList>(QByteArrayList()) : std::nullopt;
    QByteArrayList owners;
    for (const QByteArray& line : text->split('\n')) {
        const QByteArrayList fields = line.split(':');
        bool startRead = false, countRead = false;
        const quint64 start = fields.size() == 3 ? fields[1].toULongLong(&startRead) : 0;
        const quint64 count = fields.size() == 3 ? fields[2].toULongLong(&countRead) : 0;
        if (startRead && countRead && gid >= start && gid - start < count)
            owners.push_back(fields[0]);
    }
    return owners;
}

// The accounts /etc/passwd lists, as the C library reads its lines
// (NAME:PASSWORD:UID:GID:...), for `take` (name, uid, primary gid).
template <typename Take>
void PasswdLines(const QByteArray& text, Take take)
{
    EntryLines(text, [&](QByteArrayView line) {
        const QByteArrayList fields = line.toByteArray().split(':');
        if (fields.size() < 4)
            return;
        const std::optional<quint64> uid = IdField(fields[2]), gid = IdField(fields[3]);
        if (uid && gid)
            take(fields[0], *uid, *gid);
    });
}

// Whether an account other than the user `uid` and root may act as the
// group `gid`, and so write what the group may: one that any of the
// group's entries lists as a member, one that has it as its primary group,
// or one that may map it into a namespace of its own (see
// SubordinateOwners); whatever the group's name, root's group too. Judged
// by the system's account lists (all of their sources, not only the
// files): a name they do not give, and a list too long to walk whole count
// as others, and so does a group they do not know at all (no entry, no
// account's primary or subordinate group), which a service or a container
// may run as. A list that cannot be read whole (see GroupOf) counts as
// others too, with the reason in `why`. The accounts are walked under one
// lock: the C library walks them with one shared position.
bool OthersInGroup(quint64 uid, quint64 gid, QString* why)
{
    QString unused;
    if (!why)
        why = &unused;
    const auto mineOrRoots = [uid](quint64 id) { return id == uid || id == 0; };
    const std::optional<GroupEntry> group = GroupOf(gid, why);
    if (!group)
        return true;
    const std::optional<QByteArrayList> owners = SubordinateOwners(gid);
    if (!owners) {
        *why = QStringLiteral("/etc/subgid cannot be read whole");
        return true;
    }
    QString passwdWhy;
    const std::optional<QByteArray> passwd = WholeFile("/etc/passwd", qint64(64) * 1024 * 1024, &passwdWhy);
    if (!passwd) {
        *why = QStringLiteral("the account list cannot be read whole: ") + passwdWhy;
        return true;
    }
    // The names of the accounts that may act as the group; an owner of
    // subordinate ids may also be named by its uid.
    QSet<QByteArray> names;
    const auto another = [&](const QByteArray& name, bool owner) {
        const bool number = owner && !name.isEmpty()
            && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
        bool read = false;
        const quint64 id = number ? name.toULongLong(&read) : 0;
        const std::optional<quint64> account = AccountNamed(name);
        names.insert(name);
        return (account && !mineOrRoots(*account)) || (number && (!read || !mineOrRoots(id))) || (!account && !number);
    };
    const auto member = [&](const QByteArray& name) { return another(name, false); };
    const auto owner = [&](const QByteArray& name) { return another(name, true); };
    if (std::any_of(group->members.begin(), group->members.end(), member)
        || std::any_of(owners->begin(), owners->end(), owner))
        return true;
    bool known = group->listed || !owners->isEmpty();
    bool found = false;
    // Another account of a member's name is that member to the system too
    // (its groups are given by name).
    const auto account = [&](const QByteArray& name, quint64 accountUid, quint64 primary) {
        known = known || primary == gid;
        found = found || (!mineOrRoots(accountUid) && (primary == gid || names.contains(name)));
    };
    PasswdLines(*passwd, account);
    if (found)
        return true;
    std::lock_guard<std::mutex> lock(AccountWalk());
    std::vector<char> buffer(16384);
    int accounts = 0;
    ::setpwent();
    for (;;) {
        struct passwd entry {};
        struct passwd* next = nullptr;
        const int code = ::getpwent_r(&entry, buffer.data(), buffer.size(), &next);
        if (code == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2); // the entry is read again with room for it
            continue;
        }
        if (code == ENOENT || (code == 0 && !next))
            break;
        // An error, or a list too long to walk whole.
        if (code != 0 || ++accounts > 1000000) {
            *why = code != 0 ? QStringLiteral("the account list cannot be read whole: a source of it reports an error: ")
                    + QString::fromLocal8Bit(std::strerror(code))
                             : QStringLiteral("the account list has too many entries to walk whole");
            found = true;
            break;
        }
        account(QByteArray(next->pw_name), next->pw_uid, next->pw_gid);
        if (found)
            break;
    }
    ::endpwent();
    return found || !known;
}

// Whether a group's write lets no one but this user (and root) in: no
// other account may act as it (see OthersInGroup). In a user namespace ids
// stand for others outside it (inside `unshare -Ur` the user's shared
// primary group shows as gid 0), so the group and the user are taken
// through the maps to the ids they stand for, and a group the namespace
// does not map is anyone's; in a namespace the user made, the user's
// subordinate groups are mapped, which no other account may act as. Where
// the maps cannot be read, the ids are taken as they show, except gid 0
// outside the first user namespace, which may then be any group.
bool GroupOnlyMine(gid_t gid, QString* why = nullptr)
{
    const std::optional<IdMap> groups = IdMap::Read("/proc/self/gid_map");
    const std::optional<IdMap> users = IdMap::Read("/proc/self/uid_map");
    if (!groups || !users)
        return (gid != 0 || InFirstUserNamespace().value_or(false)) && !OthersInGroup(::geteuid(), gid, why);
    const std::optional<quint64> group = groups->Outside(gid);
    const std::optional<quint64> me = users->Outside(::geteuid());
    return group && me && !OthersInGroup(*me, *group, why);
}

// `what` lets others in, with `why` (see GroupOnlyMine) where it is said.
QString WithReason(const QString& what, const QString& why)
{
    return why.isEmpty() ? what : what + QStringLiteral("; ") + why;
}

QString ModeText(mode_t mode)
{
    return QStringLiteral("mode %1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

// Whether a user an access list names, shown as `uid`, counts as this user:
// its own id or root's, or, in a user namespace this user's account made
// (see NamespaceIsThisUsers), any id the namespace maps (the user's
// subordinate ids). A user the namespace does not map shows as -1; the
// overflow id may stand for such a user too, so neither counts.
bool ListedUserIsMine(quint32 uid)
{
    if (uid == quint32(-1))
        return false;
    if (uid == ::geteuid() || uid == 0)
        return true;
    if (quint64(uid) == OverflowId("/proc/sys/kernel/overflowuid") || !NamespaceIsThisUsers())
        return false;
    const std::optional<IdMap> map = IdMap::Read("/proc/self/uid_map");
    return map && map->Outside(uid);
}

// The access list of what `fd` holds, as the system gives its value: empty
// where it has none, nothing where it cannot be read. A descriptor opened
// only to find it (O_PATH) is read through /proc, or through a descriptor
// opened to read it: a folder's "." from it, or a file by its name `name`
// in the folder `holder` (when given), checked to be the one `st`
// describes.
std::optional<QByteArray> AccessListOf(int fd, const struct stat& st, int holder, const QByteArray& name)
{
    const char* const list = "system.posix_acl_access";
    // The largest value the kernel keeps (XATTR_SIZE_MAX): read at once,
    // so the size cannot change between asking and reading.
    QByteArray value(65536, Qt::Uninitialized);
    auto got = [&value](ssize_t n) -> std::optional<QByteArray> {
        if (n > 0)
            return value.left(n);
        if (n < 0 && (errno == ENODATA || errno == ENOTSUP))
            return QByteArray();
        return std::nullopt;
    };
    const ssize_t n = ::fgetxattr(fd, list, value.data(), size_t(value.size()));
    if (n >= 0 || errno != EBADF)
        return got(n);
    if (const ssize_t m = ::getxattr(ProcPath(fd).constData(), list, value.data(), size_t(value.size()));
        m >= 0 || errno != ENOENT)
        return got(m);
    Held open(S_ISDIR(st.st_mode) ? ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                  : holder >= 0 && S_ISREG(st.st_mode)
                  ? ::openat(holder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                  : -1);
    struct stat opened {};
    if (open.Get() < 0 || ::fstat(open.Get(), &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
        return std::nullopt;
    return got(::fgetxattr(open.Get(), list, value.data(), size_t(value.size())));
}

// One entry of an access list: whom it names (its tag, and the id for a
// named user or group) and its rights (4 read, 2 write, 1 enter).
struct AccessEntry {
    quint16 tag;
    quint16 rights;
    quint32 id;
};
constexpr quint16 kListOwner = 0x01, kListUser = 0x02, kListOwningGroup = 0x04, kListGroup = 0x08, kListMask = 0x10,
                  kListOthers = 0x20;

// The entries of an access list's value, as the kernel gives it: version 2,
// then 8 bytes an entry (tag, rights, id), little-endian. Nothing where it
// is not such a value.
std::optional<std::vector<AccessEntry>> AccessEntries(const QByteArray& value)
{
    const auto bytes = reinterpret_cast<const uchar*>(value.constData());
    auto at = [bytes](qsizetype i, int size) {
        quint32 n = 0;
        for (int b = size - 1; b >= 0; --b)
            n = (n << 8) | bytes[i + b];
        return n;
    };
    if (value.size() < 12 || (value.size() - 4) % 8 != 0 || at(0, 4) != 2)
        return std::nullopt;
    std::vector<AccessEntry> entries;
    for (qsizetype i = 4; i < value.size(); i += 8) {
        const AccessEntry e{quint16(at(i, 2)), quint16(at(i + 2, 2)), at(i + 4, 4)};
        if (e.tag != kListOwner && e.tag != kListUser && e.tag != kListOwningGroup && e.tag != kListGroup
            && e.tag != kListMask && e.tag != kListOthers)
            return std::nullopt;
        entries.push_back(e);
    }
    return entries;
}

QString RightsText(quint16 rights)
{
    return QString(rights & 4 ? QLatin1Char('r') : QLatin1Char('-')) + (rights & 2 ? QLatin1Char('w') : QLatin1Char('-'))
        + (rights & 1 ? QLatin1Char('x') : QLatin1Char('-'));
}

// A user or group an access list names, or the group of a mode, in words.
// A group that a user namespace shows as another id is named by the id it
// stands for, as it is judged (see GroupOnlyMine).
QString ListedName(quint16 tag, quint32 id)
{
    const bool user = tag == kListUser;
    quint64 named = id;
    QString here;
    if (!user && id != quint32(-1)) {
        if (const std::optional<IdMap> groups = IdMap::Read("/proc/self/gid_map")) {
            const std::optional<quint64> outside = groups->Outside(id);
            if (!outside)
                return QStringLiteral("a group this user namespace does not map");
            named = *outside;
            if (named != id)
                here = QStringLiteral(", gid %1 in this user namespace").arg(id);
        }
    }
    if (id == quint32(-1))
        return user ? QStringLiteral("a user this user namespace does not map")
                    : QStringLiteral("a group this user namespace does not map");
    QByteArray name;
    if (user) {
        std::vector<char> buffer(16384);
        struct passwd entry {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(uid_t(named), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            name = found->pw_name;
    } else {
        std::vector<char> buffer(65536);
        struct group entry {};
        struct group* found = nullptr;
        if (::getgrgid_r(gid_t(named), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            name = found->gr_name;
    }
    const QString kind = user ? QStringLiteral("user") : QStringLiteral("group");
    const QString number =
        QStringLiteral("%1 %2").arg(user ? QStringLiteral("uid") : QStringLiteral("gid")).arg(named) + here;
    if (name.isEmpty())
        return QStringLiteral("%1 with %2").arg(kind, number);
    return QStringLiteral("%1 %2 (%3)").arg(kind, QString::fromLocal8Bit(name), number);
}

// The rights that let one write what `st` describes: a file's write, or a
// folder's write together with its search, without which no name in it
// may be made, removed or renamed.
quint16 WriteRights(const struct stat& st)
{
    return S_ISDIR(st.st_mode) ? 3 : 2;
}

// What in the access list `entries` of what `st` describes lets anyone but
// this user (and root) write, in words that go in brackets; empty where
// nothing does. Each entry counts with the rights the mask leaves it, and
// only where they give write (see WriteRights). The user's own entries do
// not count, nor groups no one else may act as (see GroupOnlyMine).
QString AccessListLetsIn(const std::vector<AccessEntry>& entries, const struct stat& st)
{
    const quint16 need = WriteRights(st);
    quint16 mask = 7; // a list that names anyone always has a mask
    for (const AccessEntry& e : entries) {
        if (e.tag == kListMask)
            mask = e.rights;
    }
    for (const AccessEntry& e : entries) {
        const quint16 rights = e.tag == kListOthers ? e.rights : e.rights & mask;
        if ((rights & need) != need || e.tag == kListOwner || e.tag == kListMask)
            continue;
        if (e.tag == kListOthers)
            return ModeText(st.st_mode);
        QString why;
        if (e.tag == kListUser ? ListedUserIsMine(e.id) : GroupOnlyMine(e.tag == kListGroup ? gid_t(e.id) : st.st_gid, &why))
            continue;
        const QString whom = e.tag == kListOwningGroup ? QStringLiteral("the owning ") + ListedName(kListGroup, st.st_gid)
                                                       : ListedName(e.tag, e.id);
        return WithReason(QStringLiteral("its access list gives %1 %2").arg(whom, RightsText(rights)), why);
    }
    return {};
}

// What lets anyone but the owner (and root) write what `st` describes, in
// words that go in brackets: the mode's bits (naming the group where its
// bits let in), or the entry of its access list; empty where nothing
// does. Only bits that give write count (see WriteRights). `fd` holds it,
// for its access list (see AccessListOf); where the group bits allow
// writing they are the list's mask, if it has one, and its entries tell
// who may. Where the list cannot be read, others may.
QString OthersMayWrite(const struct stat& st, int fd, int holder = -1, const QByteArray& name = {})
{
    const quint16 need = WriteRights(st);
    if ((st.st_mode & need) == need)
        return ModeText(st.st_mode);
    if (((st.st_mode >> 3) & need) != need)
        return {};
    const std::optional<QByteArray> list = AccessListOf(fd, st, holder, name);
    if (!list)
        return ModeText(st.st_mode);
    if (list->isEmpty()) {
        QString why;
        if (GroupOnlyMine(st.st_gid, &why))
            return {};
        return WithReason(QStringLiteral("%1 gives %2 %3")
                              .arg(ModeText(st.st_mode), ListedName(kListGroup, st.st_gid), RightsText((st.st_mode >> 3) & 7)),
                          why);
    }
    const std::optional<std::vector<AccessEntry>> entries = AccessEntries(*list);
    return entries ? AccessListLetsIn(*entries, st) : ModeText(st.st_mode);
}

QString Shown(int folder, const QByteArray& name)
{
    const QString text = PathOfFolder(folder);
    return text.endsWith(QLatin1Char('/')) ? text + QFile::decodeName(name) : text + QLatin1Char('/') + QFile::decodeName(name);
}

// Why another user could change the one folder `fd` holds (`st`), in words
// (`how` says how it stands to the settings); empty when it is this
// user's, root's or the host's, and closed to others unless it is sticky.
QString FolderOnTheWayDistrust(int fd, const struct stat& st, const QString& how)
{
    if (const QString owner = ForeignOwner(st.st_uid, fd); !owner.isEmpty())
        return QStringLiteral("the folder %1 %2 belongs to %3").arg(PathOfFolder(fd), how, owner);
    if (st.st_mode & S_ISVTX)
        return {};
    if (const QString others = OthersMayWrite(st, fd); !others.isEmpty())
        return QStringLiteral("other users may write in the folder %1 %2 (%3)").arg(PathOfFolder(fd), how, others);
    return {};
}

// Why the folder `fd` holds, or one above it, could be changed by another
// user, in words (`where` says how the folder stands to the settings);
// empty when each is this user's, root's or the host's, and closed to
// others unless it is sticky (as /tmp is: no one else may move or replace
// what is this user's there). Whoever may rename in one could put another
// folder in its place. `fd` is taken.
QString WayDistrust(int fd, const QString& where, const QString& whereAbove)
{
    QString why;
    struct stat below {};
    bool first = true;
    int folder = fd;
    for (int depth = 0; folder >= 0 && depth < 4096; ++depth) {
        struct stat up {};
        if (::fstat(folder, &up) != 0 || (!first && up.st_dev == below.st_dev && up.st_ino == below.st_ino))
            break; // the root
        why = FolderOnTheWayDistrust(folder, up, first ? where : whereAbove);
        if (!why.isEmpty())
            break;
        const int next = ::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = next;
        below = up;
        first = false;
    }
    if (folder >= 0)
        ::close(folder);
    return why;
}

// Why the settings must not be kept in the folder `fd` holds, in words;
// empty when no one but this user (and root) may change what is in it. The
// folder must be this user's and closed to others, and so must each folder
// above it be (see WayDistrust).
QString FolderDistrust(int fd)
{
    const uid_t me = ::geteuid();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return qt_error_string(errno);
    if (st.st_uid != me)
        return QStringLiteral("the folder %1 belongs to another user (%2)").arg(PathOfFolder(fd), UserName(st.st_uid));
    if (const QString others = OthersMayWrite(st, fd); !others.isEmpty())
        return QStringLiteral("other users may write in the folder %1 (%2)").arg(PathOfFolder(fd), others);
    const QString above = QStringLiteral("above it");
    return WayDistrust(::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC), above, above);
}

// Why the link `name` in the folder `holder` must not be followed on the
// way to the settings: another user made it, or it is in a folder another
// user may change (where one could put another link in its place). In a
// shared sticky folder only this user's and root's links are followed.
QString LinkDistrust(int holder, const QByteArray& name, const struct stat& link)
{
    const QString shown = Shown(holder, name);
    struct stat folder {};
    if (::fstat(holder, &folder) != 0)
        return qt_error_string(errno);
    const bool shared = !OthersMayWrite(folder, holder).isEmpty();
    if (link.st_uid != ::geteuid() && link.st_uid != 0) {
        if (shared)
            return QStringLiteral("the link %1 on the way to it was made by another user (%2)").arg(shown, UserName(link.st_uid));
        // A link's owner cannot be asked of the kernel as a folder's can;
        // in a folder no one else may write, one that shows as its owner
        // was made by it.
        const QString maker = ForeignOwner(link.st_uid, link.st_uid == folder.st_uid ? holder : -1);
        if (!maker.isEmpty())
            return QStringLiteral("the link %1 on the way to it was made by %2").arg(shown, maker);
    }
    return WayDistrust(::fcntl(holder, F_DUPFD_CLOEXEC, 0), QStringLiteral("that holds the link %1").arg(shown),
                       QStringLiteral("above the link %1").arg(shown));
}

// Why the settings file `st` describes must not be used; empty when it is
// this user's and closed to others. `fd` holds it; `holder` and `name`,
// where given, are where it is, to read its access list by.
QString FileDistrust(const struct stat& st, int fd, int holder = -1, const QByteArray& name = {})
{
    if (st.st_uid != ::geteuid())
        return QStringLiteral("it belongs to another user (%1)").arg(UserName(st.st_uid));
    // Whoever put it there may have given it the name of a file of anyone's.
    if (S_ISREG(st.st_mode) && st.st_nlink > 1)
        return QStringLiteral("it is also a file of another name (a hard link), which Gearloft leaves as it is");
    if (const QString others = OthersMayWrite(st, fd, holder, name); !others.isEmpty())
        return QStringLiteral("other users may write to it (%1)").arg(others);
    return {};
}

// Splits a path into its folder part and its last name, as bytes.
void SplitLast(const QByteArray& path, QByteArray* folder, QByteArray* name)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        *folder = QByteArrayLiteral(".");
        *name = path;
        return;
    }
    *folder = slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
    *name = path.mid(slash + 1);
}

// A walk along a path to the settings: links it followed, or why it
// stopped (a link not to be followed, in words; else errno).
struct Walk {
    int hops = 0;
    QString why;
    int error = 0;
    // The name it stopped at, for messages.
    QString at;
    // Why, in words, where errno says too little.
    QString detail;
    // A folder it made was replaced before it was given its rights.
    bool replaced = false;
};

// Why the store cannot do its work in the folder `fd` holds where it is
// this user's own but its mode leaves out rights the store needs there
// (`need`: X_OK to look up names, W_OK as well to make or write them), as
// a umask or the user may leave it (the store sets the mode only of what
// it has just made), in words; empty otherwise, and where the kernel lets
// the user in all the same (root's powers pass over the mode).
QString OwnFolderWithoutRights(int fd, int need = W_OK | X_OK)
{
#ifndef SYS_faccessat2
#define SYS_faccessat2 439
#endif
    const mode_t wanted = (need & W_OK ? S_IWUSR : 0) | (need & X_OK ? S_IXUSR : 0);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & wanted) == wanted)
        return {};
    if (::syscall(SYS_faccessat2, fd, "", need, AT_EMPTY_PATH | AT_EACCESS) == 0
        || ((errno == ENOSYS || errno == EINVAL) && HasCapability(CAP_DAC_OVERRIDE)))
        return {};
    return QStringLiteral("the folder %1 has %2, without the user's own rights, and Gearloft changes the mode only of "
                          "a folder it has just made")
        .arg(PathOfFolder(fd), ModeText(st.st_mode));
}

enum class Made { Yes, No, Untold };

// Whether the folder `fd` holds is the one this process has just made, the
// coarse clock showing `before` right before: born no earlier (where the
// file system tells birth times) and holding nothing (where it may be
// listed). Another user who may rename things where it was made (one the
// namespace cannot tell from the user or the host's root) could have put an
// older folder of the user's under its name before it was first opened.
Made JustMade(int fd, const struct timespec& before)
{
    struct statx sx {};
    const bool born = ::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0
        && (sx.stx_mask & STATX_BTIME);
    const auto& at = sx.stx_btime;
    if (born && (at.tv_sec < before.tv_sec || (at.tv_sec == before.tv_sec && at.tv_nsec < quint32(before.tv_nsec))))
        return Made::No;
    Held open(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* dir = open.Get() >= 0 ? ::fdopendir(open.Get()) : nullptr;
    if (!dir)
        return born ? Made::Yes : Made::Untold;
    open.Release(); // the listing has it now
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty ? Made::Yes : Made::No;
}

// Makes the folder `name` in `parent` for this user alone (0700) and holds
// it in `made` (O_PATH); 0, or errno, with `why` in words where there is
// more to say. `made` stays -1 where what is under the name now is not
// what was made (removed, or not this user's): looked at again. The umask
// or the folder's default list may leave it otherwise (a umask of 0777
// leaves 0000), so its mode is then set through the descriptor got when it
// was first opened (see SetModeThrough), never by its name, and only while
// the name still leads to it: where another user could swap it meanwhile
// (the way judged as this user's, in a namespace that cannot tell), what
// took its place is left as it is. Where the mode cannot be set here, a
// folder that still has all of the user's rights is left as it came out
// (the checks that follow judge it), and one without them is not used,
// saying why.
int MakeOwnFolder(int parent, const QByteArray& name, Held* made, QString* why, bool* replaced)
{
    struct timespec before {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &before);
    WatchStep("make", name);
    if (::mkdirat(parent, name.constData(), 0700) != 0)
        return errno;
    WatchStep("made", name);
    Held held(::openat(parent, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (held.Get() < 0 || ::fstat(held.Get(), &st) != 0 || st.st_uid != ::geteuid())
        return 0;
    if ((st.st_mode & 07777) != 0700) {
        const Made fresh = JustMade(held.Get(), before);
        WatchRightsFix(name);
        struct stat now {};
        if (fresh == Made::No || ::fstatat(parent, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0
            || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            *why = QStringLiteral("something else took its place while it was being made");
            *replaced = true;
            return EAGAIN;
        }
        const int code = fresh == Made::Yes ? SetModeThrough(held.Get(), 0700) : ENOTSUP;
        if (code != 0 && (st.st_mode & 0700) != 0700) {
            *why = fresh == Made::Yes
                ? QStringLiteral("it was made with %1 and could not be given the user's rights (%2)")
                      .arg(ModeText(st.st_mode), qt_error_string(code))
                : QStringLiteral("it was made with %1, and the file system does not tell whether what is there now is the "
                                 "folder made, so it was not given the user's rights")
                      .arg(ModeText(st.st_mode));
            return code;
        }
        if (::fstat(held.Get(), &st) != 0)
            return errno;
        if ((st.st_mode & 0700) != 0700)
            return EPERM;
    }
    *made = std::move(held);
    return 0;
}

// The folder a walk to the settings holds, and whether it was judged: it
// and each folder above it are ones no other user may change (see
// WayDistrust). The judgement goes with the descriptor it was made for:
// a step to another folder (one looked up, one made, one found where the
// store was about to make it, or the one above through "..") judges that
// folder by its own descriptor before the walk counts it as judged, and a
// walk that went elsewhere through a link judges the whole way again
// before anything is made.
class TrustedWalk {
public:
    explicit TrustedWalk(Held start) : mHeld(std::move(start)) {}
    int Get() const { return mHeld.Get(); }
    // Goes on to `next`, a folder in the one held or the one above it: its
    // way is the one held, so it is judged where that was and it passes.
    void StepTo(Held next)
    {
        struct stat st {};
        mJudged = mJudged && ::fstat(next.Get(), &st) == 0 && FolderOnTheWayDistrust(next.Get(), st, {}).isEmpty();
        mHeld = std::move(next);
    }
    // Goes on to a folder elsewhere (where a link leads): not judged.
    void LeaveFor(Held next)
    {
        mJudged = false;
        mHeld = std::move(next);
    }
    // Why nothing may be made in the folder held, in words; empty when it
    // and every folder above it pass.
    QString Judge()
    {
        if (mJudged)
            return {};
        const QString above = QStringLiteral("above it");
        QString why = WayDistrust(::fcntl(mHeld.Get(), F_DUPFD_CLOEXEC, 0), above, above);
        mJudged = why.isEmpty();
        return why;
    }
    int Release() { return mHeld.Release(); }

private:
    Held mHeld;
    bool mJudged = false;
};

// Opens the folder `path` names (from the folder `base` when relative) as
// O_PATH, one name at a time, never letting the system follow a link: a
// link is followed by its text only where LinkDistrust finds nothing
// against it, so no other user's link leads the settings elsewhere. ".."
// goes where the kernel takes it from the folder held. With `make`, each
// missing folder is made for this user alone (0700, whatever the umask and
// the folder's default list), so none is refused later, and only in a
// folder judged as it is held (see TrustedWalk). Returns -1 with `walk`
// saying why.
int OpenFolderOnTheWay(int base, const QByteArray& path, bool make, Walk& walk)
{
    TrustedWalk folder(Held(::openat(base, path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)));
    if (folder.Get() < 0) {
        walk.error = errno;
        return -1;
    }
    // Each folder's path as walked, for messages (see PathOfFolderWalkingUp).
    QString here = path.startsWith('/') ? QStringLiteral("/") : WalkedPath(folder.Get());
    if (here.isEmpty() && base == AT_FDCWD)
        here = QDir::currentPath();
    if (!here.isEmpty())
        NoteWalked(folder.Get(), here);
    const QList<QByteArray> names = path.split('/');
    for (qsizetype i = 0, tries = 0; i < names.size(); ++i) {
        const QByteArray& name = names[i];
        if (name.isEmpty() || name == ".")
            continue;
        struct stat st {};
        if (name != "..")
            WatchStep("look", name);
        if (name != ".." && ::fstatat(folder.Get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int code = errno;
            // The folder held, and each above it, is judged before anything
            // is made in it: one another user may rename things in is
            // refused before anything of the user's is touched.
            if (code == ENOENT) {
                walk.why = folder.Judge();
                if (!walk.why.isEmpty())
                    return -1;
            }
            // Each missing folder is made once; one removed as soon as it
            // is made is made again a few times at most.
            if (code != ENOENT || !make || ++tries > names.size() + 8) {
                walk.error = code;
                walk.at = Shown(folder.Get(), name);
                if (code == EACCES)
                    walk.detail = OwnFolderWithoutRights(folder.Get(), X_OK);
                return -1;
            }
            Held made;
            const int result = MakeOwnFolder(folder.Get(), name, &made, &walk.detail, &walk.replaced);
            if (result != 0 && result != EEXIST) {
                walk.error = result;
                walk.at = Shown(folder.Get(), name);
                if (result == EACCES && walk.detail.isEmpty())
                    walk.detail = OwnFolderWithoutRights(folder.Get());
                return -1;
            }
            if (made.Get() < 0) {
                --i; // look at it again: what is there now is judged as found
                continue;
            }
            // Gone on from what was made, never from what the name leads to now.
            folder.StepTo(std::move(made));
            if (!here.isEmpty()) {
                here = Within(here, name);
                NoteWalked(folder.Get(), here);
            }
            continue;
        }
        if (name != ".." && S_ISLNK(st.st_mode)) {
            if (++walk.hops > 40) {
                walk.error = ELOOP;
                return -1;
            }
            walk.why = LinkDistrust(folder.Get(), name, st);
            if (!walk.why.isEmpty())
                return -1;
            QByteArray text;
            if (!Gearloft::ReadLinkAt(folder.Get(), name, &text)) {
                walk.error = errno == EINVAL ? EAGAIN : errno; // replaced meanwhile
                return -1;
            }
            Held next(OpenFolderOnTheWay(folder.Get(), text, make, walk));
            if (next.Get() < 0)
                return -1;
            folder.LeaveFor(std::move(next));
            here = WalkedPath(folder.Get());
            continue;
        }
        Held next(::openat(folder.Get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.Get() < 0) {
            // A link now, where a folder was a moment ago: looked at again.
            walk.error = errno == ELOOP ? EAGAIN : errno;
            walk.at = Shown(folder.Get(), name);
            return -1;
        }
        folder.StepTo(std::move(next));
        if (!here.isEmpty()) {
            here = Within(here, name);
            NoteWalked(folder.Get(), here);
        }
    }
    return folder.Release();
}

// Makes the folder where it is missing, and each missing folder above it,
// for this user alone (0700). A link on the way that is not followed is
// left for the look-up of the settings to tell. False with `why` in words
// where it could not be made, and `replaced` set where what it made was
// replaced meanwhile.
bool MakeFolder(const QString& folder, QString* why = nullptr, bool* replaced = nullptr)
{
    tWalked.clear();
    Walk walk;
    Held made(OpenFolderOnTheWay(AT_FDCWD, QFile::encodeName(folder), true, walk));
    if (made.Get() >= 0 || !walk.why.isEmpty())
        return true;
    if (replaced)
        *replaced = walk.replaced;
    if (why) {
        // Named as the user named it; where the way to it went wrong
        // elsewhere (a link there leads to a file), that place too.
        const QString wanted = QDir::toNativeSeparators(folder);
        const QString at = walk.at.isEmpty() ? wanted : walk.at;
        const QString reason = walk.detail.isEmpty() ? qt_error_string(walk.error) : walk.detail;
        if (walk.error == ENOTDIR && at != wanted)
            *why = QStringLiteral("its folder %1 could not be made: the way to it leads to %2, which is not a folder").arg(wanted, at);
        else
            *why = QStringLiteral("its folder %1 could not be made: %2").arg(at, reason);
    }
    return false;
}

// Where settings.json is looked for, made or not.
QString DefaultSettingsPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Gearloft/settings.json");
}

// SettingsFile(), or empty with `why` in words (see MakeFolder).
QString SettingsFileOrWhy(QString* why, bool* replaced = nullptr)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) {
        if (why)
            *why = QStringLiteral("no folder for settings is known");
        return {};
    }
    const QString folder = base + QStringLiteral("/Gearloft");
    if (!MakeFolder(folder, why, replaced))
        return {};
    return folder + QStringLiteral("/settings.json");
}

// Where the settings are, found by OpenFolderOnTheWay and checked: the
// settings folder and file name in it (a link there not followed), and the
// file a link there leads to (else the same). Every read and write works
// in the folders these hold open, never through the path again.
struct Places {
    Gearloft::SavePlace own;
    Gearloft::SavePlace target;
    // Why settings must be neither read nor written there: the folder, the
    // folder the link leads to, a folder above either or the file is
    // another user's, or others may change them, or a link on the way was
    // made by another user.
    QString why;
    // Why the settings cannot be saved there (nor read, where the place was
    // not found): the settings folder, or the one a link there leads to, is
    // the user's own but without the user's rights, in words.
    QString denied;
    // The place could not be found (errno).
    int error = 0;
    // Why nothing is read, written or made there, in words; empty when it may be.
    QString Refusal() const { return why.isEmpty() ? denied : why; }
};

Places Find(const QString& path)
{
    tWalked.clear();
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 0; attempt < 8; ++attempt) {
        Places p;
        QByteArray folderPart, name;
        SplitLast(native, &folderPart, &name);
        if (name.isEmpty() || name == "." || name == "..") {
            p.error = EISDIR;
            return p;
        }
        Walk walk;
        Held folder(OpenFolderOnTheWay(AT_FDCWD, folderPart, false, walk));
        if (!walk.why.isEmpty()) {
            p.why = walk.why;
            return p;
        }
        if (folder.Get() < 0) {
            if (walk.error == EAGAIN)
                continue;
            p.error = walk.error;
            return p;
        }
        p.why = FolderDistrust(folder.Get());
        if (!p.why.isEmpty())
            return p;
        p.denied = OwnFolderWithoutRights(folder.Get(), X_OK);
        if (!p.denied.isEmpty())
            return p;
        // Named as the user named it; a file a link there leads to, by the
        // folder it is in.
        p.own = Gearloft::SavePlace(folder.Get(), name, path);
        if (!p.own.Error().isEmpty()) {
            p.error = p.own.ErrorCode() ? p.own.ErrorCode() : EAGAIN;
            return p;
        }
        // A link there: followed by its text where it may be trusted.
        Held at(::fcntl(folder.Get(), F_DUPFD_CLOEXEC, 0));
        QByteArray atName = name;
        bool linked = false, again = false;
        for (int hops = walk.hops;;) {
            struct stat st {};
            if (::fstatat(at.Get(), atName.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    p.error = errno;
                break;
            }
            if (!S_ISLNK(st.st_mode))
                break;
            if (++hops > 40) {
                p.error = ELOOP;
                break;
            }
            p.why = LinkDistrust(at.Get(), atName, st);
            if (!p.why.isEmpty())
                return p;
            QByteArray text, textFolder, last;
            if (!Gearloft::ReadLinkAt(at.Get(), atName, &text)) {
                if (errno == EINVAL)
                    again = true;
                else
                    p.error = errno;
                break;
            }
            SplitLast(text, &textFolder, &last);
            if (last.isEmpty() || last == "." || last == "..") {
                // It names a folder: that is what is there.
                textFolder = text;
                last = ".";
            }
            Walk on;
            on.hops = hops;
            Held next(OpenFolderOnTheWay(at.Get(), textFolder, false, on));
            if (!on.why.isEmpty()) {
                p.why = on.why;
                return p;
            }
            if (next.Get() < 0) {
                if (on.error == EAGAIN)
                    again = true;
                else
                    p.error = on.error;
                break;
            }
            hops = on.hops;
            at.Reset(next.Release());
            atName = last;
            linked = true;
        }
        if (again)
            continue;
        if (p.error)
            return p;
        p.target = Gearloft::SavePlace(at.Get(), atName, linked ? Shown(at.Get(), atName) : path);
        if (!p.target.Error().isEmpty()) {
            p.error = p.target.ErrorCode() ? p.target.ErrorCode() : EAGAIN;
            return p;
        }
        if (p.target.Exists() && S_ISLNK(p.target.Mode()) && atName != ".")
            continue; // made a link meanwhile
        struct stat a {}, b {};
        const bool same = ::fstat(folder.Get(), &a) == 0 && ::fstat(at.Get(), &b) == 0 && a.st_dev == b.st_dev
            && a.st_ino == b.st_ino;
        if (!same) {
            p.why = FolderDistrust(at.Get());
            if (!p.why.isEmpty())
                return p;
        }
        // Written in: the user's rights are needed there.
        p.denied = OwnFolderWithoutRights(at.Get());
        struct stat st {};
        if (p.target.IsRegularFile() && ::fstat(p.target.File(), &st) == 0)
            p.why = FileDistrust(st, p.target.File(), p.target.Folder(), p.target.Name());
        return p;
    }
    Places p;
    p.error = EAGAIN;
    return p;
}

QString NotAFileReason()
{
    return QStringLiteral("it is not a regular file, so settings cannot be saved there");
}

// Moves the unreadable file to settings.json.bad (or .bad-2, .bad-3, ...),
// never over an earlier one. For a link that is the file it names, kept
// beside itself: the link stays and the next save writes a new file there.
// Only a regular file is ever moved: a folder, a device or a pipe that a
// link names is not the settings file and stays where it is. Returns the
// new name, or empty with `error` set.
QString MoveAside(const Places& places, QString* error)
{
    const Gearloft::SavePlace& place = places.target;
    if (!places.Refusal().isEmpty() || places.error) {
        *error = places.Refusal().isEmpty() ? qt_error_string(places.error) : places.Refusal();
        return {};
    }
    if (!place.IsRegularFile()) {
        *error = place.Exists() ? NotAFileReason() : qt_error_string(ENOENT);
        return {};
    }
    const int folder = place.Folder();
    const QByteArray& from = place.Name();
    // The file that was read, as the place holds it: one with another name
    // is not the store's to move or to give rights.
    struct stat read {};
    if (place.File() < 0 || ::fstat(place.File(), &read) != 0 || HasOtherNames(read)) {
        *error = QStringLiteral("it is also a file of another name (a hard link), which Gearloft leaves as it is");
        return {};
    }
    for (int n = 1; n <= 1000; ++n) {
        const QByteArray to = from + (n == 1 ? QByteArrayLiteral(".bad") : ".bad-" + QByteArray::number(n));
        WatchStep("aside", from);
        int moved = ::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the no-replace rename: look first.
            struct stat st {};
            if (::fstatat(folder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
                continue;
            moved = ::renameat(folder, from.constData(), folder, to.constData());
        }
        if (moved == 0) {
            struct stat st {};
            if (::fstatat(folder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != read.st_dev
                || st.st_ino != read.st_ino) {
                // Another file took its place before the move: put back.
                ::renameat2(folder, to.constData(), folder, from.constData(), RENAME_NOREPLACE);
                *error = QStringLiteral("another file took its place while it was being moved aside");
                return {};
            }
            // It may hold the REST history: for the user's eyes only, as
            // settings are (never one that has another name meanwhile).
            GiveOwnRights(folder, to, read, kFileMode);
            return place.PathOf(to);
        }
        if (errno != EEXIST) {
            *error = qt_error_string(errno);
            return {};
        }
    }
    *error = qt_error_string(EEXIST);
    return {};
}

QByteArray HashOf(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
}

// The file's text as this copy last read or wrote it, told by its size and
// hash. Whether another copy wrote the file since is judged from the text
// alone: two writes of one size within a tick of a coarse clock leave the
// times equal, and a new file renamed into place may get the old inode.
struct Seen {
    bool exists = false;
    qint64 size = 0;
    QByteArray hash;
    bool operator==(const Seen&) const = default;
};

Seen SeenOf(QByteArrayView bytes)
{
    return Seen{true, qint64(bytes.size()), HashOf(bytes)};
}

// The settings file as read, or why it must not be used.
struct SettingsRead : Gearloft::FileReadResult {
    QString distrust;
    // The place no longer holds the file it found: look again.
    bool changed = false;
};

// Whether `read` found the text `seen` describes (or no file, as seen).
bool Holds(const SettingsRead& read, const Seen& seen)
{
    if (!read.distrust.isEmpty())
        return false;
    if (read.status == Gearloft::FileReadResult::Failed && read.errorCode == ENOENT)
        return !seen.exists;
    return read.status == Gearloft::FileReadResult::Ok && seen.exists && read.bytes.size() == seen.size
        && HashOf(read.bytes) == seen.hash;
}

// What the settings file holds, or why it cannot be used.
struct Parsed {
    // NotAFile: a folder, a device, a pipe (what a link there names), never
    // moved or written. Distrusted: another user's, or others may change it.
    enum Kind { Missing, Members, Unusable, Unreadable, NotAFile, Distrusted };
    Kind kind = Missing;
    QJsonObject object;
    qint64 bytes = 0;
    Seen seen;
    QString reason;
};

// Reads the settings file of at most `maxBytes` bytes at the places found
// (see Find), where it may be trusted: the folders are checked as the
// places hold them open, and the file as the read holds it open, so nothing
// swapped in between is read. Anything but a regular file is refused
// before it is opened, without blocking.
SettingsRead ReadSettings(const Places& places, qint64 maxBytes)
{
    SettingsRead result;
    auto failed = [&](int code) {
        result.status = Gearloft::FileReadResult::Failed;
        result.errorCode = code;
        result.error = qt_error_string(code);
        return result;
    };
    result.distrust = places.why;
    if (!result.distrust.isEmpty())
        return result;
    if (places.error)
        return failed(places.error);
    const Gearloft::SavePlace& place = places.target;
    if (place.Exists() && !place.IsRegularFile()) {
        result.status = S_ISDIR(place.Mode()) ? Gearloft::FileReadResult::Folder : Gearloft::FileReadResult::NotRegular;
        return result;
    }
    if (!place.Exists() || place.Folder() < 0)
        return failed(ENOENT);
    WatchStep("read", place.Name());
    const int fd = ::openat(place.Folder(), place.Name().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        if (code == ELOOP || code == ENOENT)
            result.changed = true; // replaced or removed meanwhile
        return failed(code);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(code);
    }
    if (!S_ISREG(st.st_mode) || quint64(st.st_dev) != place.Device() || quint64(st.st_ino) != place.Inode()) {
        ::close(fd);
        result.changed = true; // something else took its place
        return failed(EAGAIN);
    }
    result.distrust = FileDistrust(st, fd);
    if (!result.distrust.isEmpty()) {
        ::close(fd);
        return result;
    }
    Gearloft::ReadOpenedFile(fd, maxBytes, result);
    return result;
}

// The settings at `path`, found and read again while they change under the
// read (a bounded number of times).
SettingsRead FindAndRead(const QString& path, qint64 maxBytes, Places* places)
{
    SettingsRead read;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (attempt > 0)
            *places = Find(path);
        read = ReadSettings(*places, maxBytes);
        if (!read.changed)
            break;
    }
    return read;
}

Parsed Parse(const SettingsRead& read)
{
    Parsed parsed;
    if (!read.distrust.isEmpty()) {
        parsed.kind = Parsed::Distrusted;
        parsed.reason = read.distrust;
        return parsed;
    }
    switch (read.status) {
    case Gearloft::FileReadResult::Ok:
        break;
    case Gearloft::FileReadResult::Folder:
        parsed.kind = Parsed::NotAFile;
        parsed.reason = QStringLiteral("a folder");
        return parsed;
    case Gearloft::FileReadResult::NotRegular:
        parsed.kind = Parsed::NotAFile;
        parsed.reason = QStringLiteral("a device, a pipe or a socket");
        return parsed;
    case Gearloft::FileReadResult::TooLarge:
        parsed.kind = Parsed::Unusable;
        parsed.reason = QStringLiteral("it is larger than 512 MB");
        return parsed;
    case Gearloft::FileReadResult::Failed:
        // A link to a file that is not there: the first save creates it.
        if (read.errorCode == ENOENT)
            return parsed;
        parsed.kind = Parsed::Unreadable;
        parsed.reason = read.error;
        return parsed;
    }
    parsed.kind = Parsed::Members;
    parsed.seen = SeenOf(read.bytes);
    parsed.bytes = read.bytes.size();
    // An empty file holds nothing to lose.
    if (read.bytes.trimmed().isEmpty())
        return parsed;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(read.bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        parsed.kind = Parsed::Unusable;
        parsed.reason = QStringLiteral("%1 at byte %2").arg(error.errorString()).arg(error.offset);
    } else if (!doc.isObject()) {
        parsed.kind = Parsed::Unusable;
        parsed.reason = QStringLiteral("it does not hold a JSON object");
    } else {
        parsed.object = doc.object();
    }
    return parsed;
}

// Removes the temporary files that saves of the place's file left in its
// folder. A folder this user may not list is left for a start that may.
void RemoveTemporariesOf(const Gearloft::SavePlace& place)
{
    const int fd = ::openat(place.Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<QByteArray> stale;
    while (const dirent* entry = ::readdir(dir)) {
        if (Gearloft::IsTemporaryNameOf(place.Name(), entry->d_name))
            stale.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& name : stale) {
        struct stat st {};
        if (::fstatat(place.Folder(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(place.Folder(), name.constData(), 0);
    }
}

// A save that was killed part way leaves its hidden temporary file
// (".settings.json.1a2b3c4d.tmp", as big as the settings) beside the file
// it writes: the one a link at the path names, else the settings file.
// Each folder is cleaned while no copy saves there: every save holds the
// lock of the place it writes in.
void RemoveStaleTemporaries(const Gearloft::SavePlace& own, const Gearloft::SavePlace& target)
{
    auto samePlace = [&] {
        struct stat a {}, b {};
        return target.Folder() >= 0 && ::fstat(own.Folder(), &a) == 0 && ::fstat(target.Folder(), &b) == 0
            && a.st_dev == b.st_dev && a.st_ino == b.st_ino && own.Name() == target.Name();
    };
    if (own.Folder() >= 0 && !samePlace()) {
        SaveLock lock(own, 0, false);
        if (!lock.Busy()) // else the next start does it
            RemoveTemporariesOf(own);
    }
    // A folder or a device a link names is not the settings file: nothing
    // of it is touched.
    if (target.Folder() >= 0 && (!target.Exists() || target.IsRegularFile())) {
        SaveLock lock(target, 0);
        if (!lock.Busy())
            RemoveTemporariesOf(target);
    }
}

// A number of the file as a 64-bit integer; empty for one with a fraction
// or out of range (a hand-edited 1e300), which no integer setting holds.
std::optional<qint64> IntegerOf(const QJsonValue& v)
{
    // toInteger gives the default for such a number: a 0 is checked against the value.
    const qint64 n = v.toInteger(0);
    if (n != 0 || v.toDouble() == 0.0)
        return n;
    return std::nullopt;
}

QString WithoutFinalStop(QString text)
{
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

struct Store::Impl : std::enable_shared_from_this<Impl> {
    explicit Impl(const QString& path) : fixedPath(path) {}
    ~Impl()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    // Empty, with `why` in words, where its folder could not be made.
    // Where another took the place of a folder the store made before it
    // was given its rights, the place is not used again in this run: the
    // way there is not what it was judged to be.
    QString Path(QString* why = nullptr)
    {
        QString reason = replacedWhy;
        QString path;
        if (reason.isEmpty()) {
            bool replaced = false;
            if (fixedPath.isEmpty())
                path = SettingsFileOrWhy(&reason, &replaced);
            else if (MakeFolder(FolderOf(fixedPath), &reason, &replaced))
                path = fixedPath;
            if (replaced) {
                replacedWhy = reason;
                Distrusted(fixedPath.isEmpty() ? DefaultSettingsPath() : fixedPath, reason);
            }
        }
        if (why)
            *why = reason;
        return path;
    }

    // UI thread.
    QString fixedPath;
    bool loaded = false;
    // Why the place is not used in this run (see Path).
    QString replacedWhy;
    QHash<QString, QJsonValue> values;
    // When each key was last changed here; 0 for what came from the file.
    QHash<QString, quint64> generations;
    quint64 nextGeneration = 1;
    // Keys changed or removed here that the file does not have yet, with
    // the generation of the change.
    QHash<QString, quint64> dirty;
    // The unreadable file could not be moved aside, or is no file at all:
    // never write over it. Why, for the quit save.
    bool saveBlocked = false;
    QString blockedReason;
    // A save without a lock was told.
    bool unlockedNoted = false;
    QString recoveryNotice;
    QString failureNotice;
    QString unlockedNotice;
    bool failureNoted = false;
    QString lastError;
    // The file the last failed save was for.
    QString lastFailedPath;
    std::function<void()> handler;
    bool problemPosted = false;

    // Touched only by the one writing: the UI thread while the writer is
    // idle, else the writer.
    Members disk; // the file as this copy last read or wrote it
    Seen seen; // and its text

    // Shared with the writer.
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Job> pending;
    bool busy = false;
    bool stop = false;
    std::vector<Outcome> done;
    std::thread thread;
    std::atomic<int> lockWaitMs{kLockWaitMs};

    void Load();
    void Set(const QString& key, const QJsonValue& value);
    // False when no save could be asked for (nowhere to write, or a file
    // that must not be written over).
    bool Save();
    QString SaveBeforeQuitting();
    void Drain();
    void Apply(Outcome& out);
    void PostProblem();
    void Wait();
    bool WriterIdle();
    bool DiskFitsAtOnce(const std::vector<Change>& changes) const;
    void Post(Job job);
    void Run();
    Outcome Refused(const Job& job, const QString& why);
    // `current`: the file as just read under the lock, when it was.
    Outcome Perform(Job& job, bool flushToDisk, const Places& places, const SettingsRead* current = nullptr);
    // Told once, as a failed save is: the settings at `path` are not used.
    void Distrusted(const QString& path, const QString& why);
    // Told once: the settings file at `path` could not be written (`why`),
    // or cannot be, as the store started (`startedEmpty`: with defaults).
    void CannotWrite(const QString& path, const QString& why, bool startedEmpty);
    // The settings file's path for messages, made or not.
    QString ShownPath() const;
    bool Reread(const Parsed& parsed, const Places& places, Outcome& out);
};

void Store::Impl::Load()
{
    if (loaded)
        return;
    // Before the file is read, so a failed read is not tried again.
    loaded = true;
    QString why;
    const QString path = Path(&why);
    if (path.isEmpty()) {
        // Told now: no save can succeed until the folder can be made.
        if (!why.isEmpty())
            CannotWrite(ShownPath(), why, true);
        return;
    }
    // Nothing is touched in a place another user may change.
    Places places = Find(path);
    if (!places.why.isEmpty()) {
        Distrusted(path, places.why);
        return;
    }
    if (!places.denied.isEmpty()) {
        // Read where it can be; never written, nor cleaned, until the
        // user gives the folder its rights back.
        const bool unread = places.target.Folder() < 0;
        CannotWrite(path, places.denied, unread);
        if (unread)
            return;
    } else {
        RemoveStaleTemporaries(places.own, places.target);
    }
    if (!places.error && !places.own.Exists())
        return;
    Parsed parsed = Parse(FindAndRead(path, kMaxFileBytes, &places));
    switch (parsed.kind) {
    case Parsed::Missing:
        return;
    case Parsed::Distrusted:
        Distrusted(path, parsed.reason);
        return;
    case Parsed::Members: {
        seen = parsed.seen;
        const bool small = parsed.bytes <= kWriteAtOnceBytes;
        for (auto it = parsed.object.begin(); it != parsed.object.end(); ++it) {
            values.insert(it.key(), it.value());
            // A small file's members get their text now; a big file's are
            // made by the first save's writer.
            Member m;
            if (small || IsSmall(it.value()))
                m.text = MemberText(it.key(), it.value());
            else
                m.value = it.value();
            disk.emplace(it.key(), std::move(m));
        }
        return;
    }
    case Parsed::NotAFile:
        // Not the settings file (a folder or a device a link names): left
        // as it is, and nothing is saved there.
        saveBlocked = true;
        blockedReason = NotAFileReason();
        recoveryNotice = QStringLiteral("Gearloft's settings file %1 is %2, not a regular file, so settings cannot be "
                                        "saved there. It was left as it is: Gearloft started with default settings, and "
                                        "changed settings last only until Gearloft quits.")
                             .arg(QDir::toNativeSeparators(path), parsed.reason);
        return;
    case Parsed::Unusable:
    case Parsed::Unreadable:
        break;
    }
    // The file exists but cannot be used: keep it for the user and start empty.
    QString error;
    const QString kept = MoveAside(places, &error);
    if (!kept.isEmpty()) {
        recoveryNotice = QStringLiteral("Gearloft started with default settings because its settings file could not be read (%1). "
                                        "The old file was kept as %2.")
                             .arg(parsed.reason, QDir::toNativeSeparators(kept));
        // Gone from here: a file that another copy puts there is read first.
        seen = {};
        return;
    }
    if (const Places now = Find(path); now.why.isEmpty() && !now.error && !now.target.Exists())
        return; // another copy of the program moved it meanwhile
    saveBlocked = true;
    blockedReason = QStringLiteral("the settings file could not be read and was left as it is");
    recoveryNotice = QStringLiteral("Gearloft started with default settings because its settings file could not be read (%1). "
                                    "The file could not be moved aside (%2), so it was left as it is at %3 and settings "
                                    "will not be saved until Gearloft is started again.")
                         .arg(parsed.reason, error, QDir::toNativeSeparators(path));
}

QString Store::Impl::ShownPath() const
{
    if (!fixedPath.isEmpty())
        return fixedPath;
    const QString path = DefaultSettingsPath();
    return path.isEmpty() ? QStringLiteral("settings.json") : path;
}

void Store::Impl::CannotWrite(const QString& path, const QString& why, bool startedEmpty)
{
    if (failureNoted)
        return;
    failureNoted = true;
    failureNotice = QStringLiteral("Gearloft could not write its settings file %1 (%2). Until a save succeeds, changed "
                                   "settings last only until Gearloft quits. Gearloft tries again with every change and "
                                   "does not show this message again.")
                        .arg(QDir::toNativeSeparators(path), WithoutFinalStop(why));
    if (startedEmpty)
        failureNotice += QStringLiteral(" Gearloft started with default settings.");
    PostProblem();
}

void Store::Impl::Distrusted(const QString& path, const QString& why)
{
    failureNoted = true;
    failureNotice = QStringLiteral("Gearloft did not read its settings file %1 and does not save its settings there, "
                                   "because %2: other users could change what Gearloft reads there, or read what it "
                                   "writes. Gearloft started with default settings, and changed settings last only "
                                   "until Gearloft quits.")
                        .arg(QDir::toNativeSeparators(path), why);
    PostProblem();
}

void Store::Impl::Set(const QString& key, const QJsonValue& value)
{
    Load();
    Drain();
    const quint64 generation = nextGeneration++;
    if (value.isUndefined())
        values.remove(key);
    else
        values.insert(key, value);
    generations.insert(key, generation);
    dirty.insert(key, generation);
}

bool Store::Impl::WriterIdle()
{
    std::lock_guard<std::mutex> lock(mutex);
    return !pending && !busy;
}

bool Store::Impl::DiskFitsAtOnce(const std::vector<Change>& changes) const
{
    qint64 size = 0;
    for (const Change& c : changes) {
        if (!c.removed && c.member.text.isNull())
            return false;
        size += c.member.text.size();
    }
    for (const auto& [key, m] : disk) {
        if (m.text.isNull())
            return false;
        size += m.text.size();
    }
    return size <= kWriteAtOnceBytes;
}

bool Store::Impl::Save()
{
    Load();
    Drain();
    if (saveBlocked) {
        if (!dirty.isEmpty())
            lastError = blockedReason;
        return false;
    }
    QString why;
    const QString path = Path(&why);
    if (path.isEmpty()) {
        // Nothing can be written: a failed save, told as one.
        if (!dirty.isEmpty()) {
            Outcome out;
            out.path = ShownPath();
            out.error = why.isEmpty() ? QStringLiteral("its folder could not be made") : why;
            Apply(out);
        }
        return false;
    }

    Job job{path, {}, nextGeneration};
    job.changes.reserve(size_t(dirty.size()));
    for (auto it = dirty.constBegin(); it != dirty.constEnd(); ++it) {
        Change c;
        c.key = it.key();
        c.generation = it.value();
        auto value = values.constFind(it.key());
        c.removed = value == values.constEnd();
        if (!c.removed) {
            // Small values get their text here; big ones from the writer.
            if (IsSmall(*value))
                c.member.text = MemberText(it.key(), *value);
            else
                c.member.value = *value;
        }
        job.changes.push_back(std::move(c));
    }

    // Nothing is on its way to the file and no other copy wrote it: a small
    // file is written now, which keeps the order of the saves.
    if (WriterIdle()) {
        Drain(); // what the writer did comes first
        const Places places = Find(path);
        if (const QString refusal = places.Refusal(); !refusal.isEmpty()) {
            // Refused before anything is made there, not even the lock.
            if (dirty.isEmpty())
                return false;
            Outcome out = Refused(job, refusal);
            Apply(out);
            return true;
        }
        SaveLock lock(places.target, 0);
        if (!lock.Busy() && DiskFitsAtOnce(job.changes)) {
            // Read under the lock, no further than this copy's own text: a
            // file that holds another goes to the writer, which merges it.
            const SettingsRead current = ReadSettings(places, seen.size);
            if (Holds(current, seen)) {
                // Not forced to the disk: that can take longer than a frame.
                Outcome out = Perform(job, false, places, &current);
                if (!out.again) {
                    if (out.ok)
                        out.unlocked = lock.Unlocked();
                    Apply(out);
                    return true;
                }
                // Changed under the save: the writer looks again.
            }
        }
    }
    Post(std::move(job));
    return true;
}

QString Store::Impl::SaveBeforeQuitting()
{
    const bool asked = Save();
    Wait();
    // What is said here replaces a notice not yet taken: this save's
    // outcome is the one that counts.
    failureNotice.clear();
    QString why;
    QString path = lastFailedPath;
    if (asked) {
        // The newest save of the queue, so the last one applied.
        if (lastError.isEmpty())
            return {};
        why = lastError;
    } else {
        // Nothing could be written: told when that loses changes.
        if (dirty.isEmpty())
            return {};
        QString folderWhy;
        path = Path(&folderWhy);
        why = saveBlocked ? blockedReason : folderWhy.isEmpty() ? QStringLiteral("its folder could not be made") : folderWhy;
    }
    const QString file = path.isEmpty() ? QStringLiteral("settings file") : QStringLiteral("settings file %1").arg(QDir::toNativeSeparators(path));
    return QStringLiteral("Gearloft could not write its %1 (%2) while quitting. The settings changed since they were "
                          "last saved are lost.")
        .arg(file, WithoutFinalStop(why));
}

void Store::Impl::Post(Job job)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The newest save holds every change of an older one that has not started.
    pending = std::move(job);
    if (!thread.joinable())
        thread = std::thread([this] { Run(); });
    changed.notify_all();
}

void Store::Impl::Run()
{
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        // A save still waiting is written before the thread stops.
        changed.wait(lock, [this] { return stop || pending; });
        if (!pending)
            return;
        Job job = std::move(*pending);
        pending.reset();
        busy = true;
        lock.unlock();

        Outcome out;
        // Found, checked, locked, read and written again from the start
        // when the place changes under the save.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const Places places = Find(job.path);
            if (const QString refusal = places.Refusal(); !refusal.isEmpty()) {
                out = Refused(job, refusal);
                break;
            }
            // Waits while another copy writes; never writes past its lock,
            // which would replace what that copy is about to rename over.
            SaveLock held(places.target, lockWaitMs.load());
            if (held.Busy()) {
                out = Refused(job, LockedMessage());
                break;
            }
            Outcome tried = Perform(job, true, places);
            // What an earlier try read or kept aside still counts.
            if (!tried.reread && out.reread) {
                tried.reread = true;
                tried.fileValues = std::move(out.fileValues);
            }
            if (tried.recoveryNotice.isEmpty())
                tried.recoveryNotice = out.recoveryNotice;
            out = std::move(tried);
            if (out.ok)
                out.unlocked = held.Unlocked();
            if (!out.again)
                break;
        }

        lock.lock();
        done.push_back(std::move(out));
        busy = false;
        lock.unlock();
        changed.notify_all();
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, [weak = weak_from_this()] {
                if (auto self = weak.lock())
                    self->Drain();
            }, Qt::QueuedConnection);
        }
    }
}

bool Store::Impl::Reread(const Parsed& parsed, const Places& places, Outcome& out)
{
    switch (parsed.kind) {
    case Parsed::Missing:
        // Removed since (the user starting afresh): only this copy's
        // changes are written.
        disk.clear();
        seen = {};
        out.reread = true;
        return true;
    case Parsed::Members:
        disk.clear();
        for (auto it = parsed.object.begin(); it != parsed.object.end(); ++it) {
            out.fileValues.insert(it.key(), it.value());
            disk.emplace(it.key(), Member{QByteArray(), it.value()});
        }
        seen = parsed.seen;
        out.reread = true;
        return true;
    case Parsed::Unreadable:
        // Never written over while it cannot be read.
        out.error = parsed.reason;
        return false;
    case Parsed::NotAFile:
        out.error = NotAFileReason();
        return false;
    case Parsed::Distrusted:
        out.error = parsed.reason;
        return false;
    case Parsed::Unusable:
        break;
    }
    // Kept aside; this copy's settings are written from what it knew.
    QString error;
    const QString kept = MoveAside(places, &error);
    if (kept.isEmpty()) {
        out.error = QStringLiteral("the settings file could not be read (%1) or moved aside (%2)").arg(parsed.reason, error);
        return false;
    }
    out.recoveryNotice = QStringLiteral("Gearloft's settings file had been changed and could not be read (%1). "
                                        "It was kept as %2, and Gearloft saved the settings it had.")
                             .arg(parsed.reason, QDir::toNativeSeparators(kept));
    seen = {};
    return true;
}

Outcome Store::Impl::Refused(const Job& job, const QString& why)
{
    Outcome out;
    out.path = job.path;
    out.since = job.since;
    out.error = why;
    for (const Change& c : job.changes)
        out.changed.insert(c.key);
    return out;
}

Outcome Store::Impl::Perform(Job& job, bool flushToDisk, const Places& places, const SettingsRead* current)
{
    Outcome out;
    out.path = job.path;
    out.since = job.since;
    for (const Change& c : job.changes)
        out.changed.insert(c.key);
    if (places.error) {
        out.error = qt_error_string(places.error);
        return out;
    }
    // Another copy wrote the file since this one last read or wrote it:
    // its settings are taken, and only this copy's changes go over them.
    {
        SettingsRead read;
        if (!current) {
            read = ReadSettings(places, kMaxFileBytes);
            current = &read;
        }
        if (current->changed) {
            out.again = true;
            out.error = QStringLiteral("the settings file changed while it was being saved");
            return out;
        }
        if (!Holds(*current, seen) && !Reread(Parse(*current), places, out))
            return out;
    }
    // Copies: a save tried again applies them again.
    for (const Change& c : job.changes) {
        if (c.removed)
            disk.erase(c.key);
        else
            disk.insert_or_assign(c.key, c.member);
    }
    for (auto& [key, m] : disk) {
        if (m.text.isNull())
            m.text = MemberText(key, m.value);
        // Kept as text from now on.
        m.value = QJsonValue();
    }
    const QByteArray text = Join(disk);
    // Written in the folder that was checked, never by the path again;
    // where the file was just kept aside, under its name there.
    const Gearloft::SavePlace& target = places.target;
    // Linked since it was checked: the other name may be anyone's, and a
    // file rewritten in place would change it too.
    struct stat now {};
    if (out.recoveryNotice.isEmpty() && target.File() >= 0 && ::fstat(target.File(), &now) == 0 && S_ISREG(now.st_mode)
        && now.st_nlink > 1) {
        out.error = FileDistrust(now, target.File());
        return out;
    }
    std::optional<Gearloft::SavePlace> emptied;
    if (!out.recoveryNotice.isEmpty())
        emptied.emplace(target.Folder(), target.Name(), target.PathOf(target.Name()));
    const Gearloft::PlaceSaved saved = Gearloft::WriteFileAt(emptied ? *emptied : target, text, &out.error,
                                                             Gearloft::WriteOptions{kFileMode, false, flushToDisk});
    out.ok = saved == Gearloft::PlaceSaved::Saved;
    out.again = saved == Gearloft::PlaceSaved::Changed;
    if (out.ok) {
        seen = SeenOf(text);
        out.error.clear();
        for (const Change& c : job.changes)
            out.written.emplace_back(c.key, c.generation);
    }
    return out;
}

void Store::Impl::Drain()
{
    std::vector<Outcome> outs;
    {
        std::lock_guard<std::mutex> lock(mutex);
        outs.swap(done);
    }
    for (Outcome& out : outs)
        Apply(out);
}

void Store::Impl::Apply(Outcome& out)
{
    if (out.reread) {
        // The other copies' settings, except what this copy changed since.
        auto untouched = [&](const QString& key) {
            return !out.changed.contains(key) && generations.value(key) < out.since;
        };
        for (auto it = values.begin(); it != values.end();) {
            if (untouched(it.key()) && !out.fileValues.contains(it.key()))
                it = values.erase(it);
            else
                ++it;
        }
        for (auto it = out.fileValues.constBegin(); it != out.fileValues.constEnd(); ++it) {
            if (untouched(it.key()))
                values.insert(it.key(), it.value());
        }
    }
    if (out.ok) {
        lastError.clear();
        for (const auto& [key, generation] : out.written) {
            auto it = dirty.find(key);
            if (it != dirty.end() && it.value() == generation)
                dirty.erase(it);
        }
    } else {
        lastError = out.error;
        lastFailedPath = out.path;
        CannotWrite(out.path, out.error, false);
    }
    if (!out.recoveryNotice.isEmpty()) {
        recoveryNotice = out.recoveryNotice;
        PostProblem();
    }
    if (out.ok && !out.unlocked.isEmpty() && !unlockedNoted) {
        // Saved, but another copy may write over it unseen: said once.
        unlockedNoted = true;
        const QString notice = QStringLiteral("Gearloft saved its settings file %1 without a lock (%2). Settings that other "
                                              "running copies of Gearloft save at the same time may overwrite these, or be "
                                              "overwritten.")
                                   .arg(QDir::toNativeSeparators(out.path), WithoutFinalStop(out.unlocked));
        unlockedNotice = notice;
        PostProblem();
    }
}

void Store::Impl::PostProblem()
{
    // Told from the event loop, never from inside the call that saved.
    QCoreApplication* app = QCoreApplication::instance();
    if (!handler || problemPosted || !app)
        return;
    problemPosted = true;
    QMetaObject::invokeMethod(app, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self)
            return;
        self->problemPosted = false;
        if (const auto handler = self->handler)
            handler();
    }, Qt::QueuedConnection);
}

void Store::Impl::Wait()
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return !pending && !busy; });
    }
    Drain();
}

Store::Store(const QString& path) : d(std::make_shared<Impl>(path))
{
}

Store::~Store()
{
    d->Wait();
}

void Store::EnsureLoaded()
{
    d->Load();
}

qint64 Store::GetInteger(const QString& key, qint64 defaultValue)
{
    d->Load();
    d->Drain();
    auto it = d->values.constFind(key);
    if (it == d->values.constEnd())
        return defaultValue;
    const QJsonValue& v = *it;
    if (v.isDouble())
        return IntegerOf(v).value_or(defaultValue);
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : defaultValue;
    }
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return defaultValue;
}

QString Store::GetString(const QString& key, const QString& defaultValue)
{
    d->Load();
    d->Drain();
    auto it = d->values.constFind(key);
    if (it == d->values.constEnd())
        return defaultValue;
    const QJsonValue& v = *it;
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const std::optional<qint64> n = IntegerOf(v);
        return n ? QString::number(*n) : defaultValue;
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return defaultValue;
}

void Store::SetInteger(const QString& key, qint64 value)
{
    d->Set(key, QJsonValue(value));
}

void Store::SetString(const QString& key, const QString& value)
{
    d->Set(key, QJsonValue(value));
}

void Store::Remove(const QString& key)
{
    d->Set(key, QJsonValue(QJsonValue::Undefined));
}

void Store::Save()
{
    d->Save();
}

void Store::WaitForSaves()
{
    d->Wait();
}

QString Store::SaveBeforeQuitting()
{
    return d->SaveBeforeQuitting();
}

QString Store::TakeRecoveryNotice()
{
    d->Load();
    d->Drain();
    return std::exchange(d->recoveryNotice, QString());
}

QString Store::TakeSaveFailureNotice()
{
    d->Load();
    d->Drain();
    return std::exchange(d->failureNotice, QString());
}

QString Store::TakeUnlockedNotice()
{
    d->Drain();
    return std::exchange(d->unlockedNotice, QString());
}

QString Store::LastSaveError()
{
    d->Wait();
    return d->lastError;
}

void Store::SetProblemHandler(std::function<void()> handler)
{
    d->handler = std::move(handler);
}

void Store::SetLockWait(int milliseconds)
{
    d->lockWaitMs.store(std::max(0, milliseconds));
}

namespace {

std::function<void()>& ProblemHandler()
{
    static std::function<void()> handler;
    return handler;
}

std::unique_ptr<Store>& TheStore()
{
    static std::unique_ptr<Store> store;
    return store;
}

int& LockWait()
{
    static int wait = kLockWaitMs;
    return wait;
}

Store& Instance()
{
    auto& store = TheStore();
    if (!store) {
        store = std::make_unique<Store>();
        store->SetProblemHandler(ProblemHandler());
        store->SetLockWait(LockWait());
    }
    return *store;
}

} // namespace

QString SettingsFile()
{
    return SettingsFileOrWhy(nullptr);
}

void EnsureLoaded()
{
    Instance().EnsureLoaded();
}

qint64 GetInteger(const QString& key, qint64 defaultValue)
{
    return Instance().GetInteger(key, defaultValue);
}

QString GetString(const QString& key, const QString& defaultValue)
{
    return Instance().GetString(key, defaultValue);
}

void SetInteger(const QString& key, qint64 value)
{
    Instance().SetInteger(key, value);
}

void SetString(const QString& key, const QString& value)
{
    Instance().SetString(key, value);
}

void Save()
{
    Instance().Save();
}

void WaitForSaves()
{
    Instance().WaitForSaves();
}

QString SaveBeforeQuitting()
{
    return Instance().SaveBeforeQuitting();
}

QString TakeRecoveryNotice()
{
    return Instance().TakeRecoveryNotice();
}

QString TakeSaveFailureNotice()
{
    return Instance().TakeSaveFailureNotice();
}

QString TakeUnlockedNotice()
{
    return Instance().TakeUnlockedNotice();
}

QString LastSaveError()
{
    return Instance().LastSaveError();
}

void SetProblemHandler(std::function<void()> handler)
{
    ProblemHandler() = handler;
    Instance().SetProblemHandler(std::move(handler));
}

void ResetForTesting()
{
    TheStore().reset();
    LockWait() = kLockWaitMs;
}

void SetLockWait(int milliseconds)
{
    LockWait() = milliseconds;
    Instance().SetLockWait(milliseconds);
}

void SetRightsFixWatcherForTesting(void (*watcher)(const QByteArray& name))
{
    gRightsFixWatcher.store(watcher);
}

void SetStepWatcherForTesting(void (*watcher)(const QByteArray& step))
{
    gStepWatcher.store(watcher);
}

} // namespace Settings
