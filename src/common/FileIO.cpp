#include "common/FileIO.h"
#include "common/Format.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <type_traits>
#include <utility>
#include <vector>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Gearloft {

namespace {

QString Reason(int code)
{
    // qt_error_string is safe on any thread (the settings writer uses it).
    return qt_error_string(code);
}

// The hidden name the temporary files of the file named `fileName` start
// with.
QByteArray TemporaryStem(QByteArrayView fileName)
{
    // Keep within the usual 255-byte limit of one name (".1a2b3c4d.tmp").
    if (fileName.size() + 1 + 13 > 240)
        return QByteArrayLiteral(".gearloft-save");
    return '.' + fileName.toByteArray();
}

// A hidden name beside the target that no one else picks: the new file
// while it is written (".tmp"), or the copy of the old text while the file
// is rewritten in place (".old").
QByteArray BesideName(QByteArrayView fileName, quint32 salt, const char* extension)
{
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.%s", unsigned(salt), extension);
    return TemporaryStem(fileName) + suffix;
}

// Creates a new file under such a name in `folder`; -1 with errno set when
// it cannot.
int CreateBeside(int folder, QByteArrayView fileName, const char* extension, int flags, mode_t mode, QByteArray* name)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        *name = BesideName(fileName, QRandomGenerator::global()->generate(), extension);
        const int fd = ::openat(folder, name->constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Splits a path into its folder part and its last name, as bytes: "a/b" ->
// "a", "b"; "b" -> ".", "b"; "/b" -> "/", "b". The folder part is left for
// the system to resolve.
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

bool NamesAFolder(const QByteArray& name)
{
    return name.isEmpty() || name == "." || name == "..";
}

// Opens `path` (from `folder`, or AT_FDCWD) as the system resolves it. The
// system's walk can count a path's links twice: when its lockless walk is
// undone part way (a mount made or removed anywhere meanwhile), it walks
// again from the start with the links already counted, and a path within
// the limit of 40 gets ELOOP. A path that has too many gets it every time,
// so one that opens on asking again is within the limit.
int OpenThroughLinks(int folder, const char* path, int flags)
{
    int fd = -1;
    for (int ask = 0; ask < 16; ++ask) {
        fd = ::openat(folder, path, flags);
        if (fd >= 0 || errno != ELOOP)
            break;
    }
    return fd;
}

// "/proc/self/fd/N": the file a descriptor holds, for calls that take a path.
QByteArray ProcPath(int fd)
{
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

std::atomic<void (*)(SaveStep, const QString&)> gSaveStepWatcher{nullptr};

void Watch(SaveStep step, const QString& file)
{
    if (auto watcher = gSaveStepWatcher.load())
        watcher(step, file);
}

// Unbuffered, every count checked: a write that stops part way (a full disk,
// a file size limit) is an error, never a shorter file. False with errno set.
bool WriteAllAt(int fd, const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Makes `to` hold exactly what `from` holds. False with errno set.
bool CopyWhole(int from, int to)
{
    QByteArray buffer(1 << 18, Qt::Uninitialized);
    qint64 offset = 0;
    for (;;) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(buffer.size()), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        if (!WriteAllAt(to, buffer.constData(), n, offset))
            return false;
        offset += n;
    }
    return ::ftruncate(to, off_t(offset)) == 0;
}

const char kAccessAcl[] = "system.posix_acl_access";

// A file's access control list as its attribute holds it; empty when it
// has none (or the file system keeps none). False on another error. Read by
// path, so "/proc/self/fd/N" of an O_PATH descriptor will do, or from a
// descriptor opened for reading.
template <typename Source>
bool ReadAccessAcl(const Source& source, QByteArray* acl)
{
    auto get = [&source](void* value, size_t size) {
        if constexpr (std::is_same_v<Source, int>)
            return ::fgetxattr(source, kAccessAcl, value, size);
        else
            return ::getxattr(source.constData(), kAccessAcl, value, size);
    };
    acl->clear();
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == ENOTSUP;
        if (size == 0)
            return true;
        acl->resize(qsizetype(size));
        const ssize_t n = get(acl->data(), size_t(size));
        if (n >= 0) {
            acl->resize(qsizetype(n));
            return true;
        }
        if (errno != ERANGE) // grew meanwhile: ask again
            return errno == ENODATA || errno == ENOTSUP;
    }
    errno = ERANGE;
    return false;
}

// The file's extended attributes other than its access lists (kept on
// their own), as name and value, read from `fd`, or from `path` (the
// "/proc/self/fd/N" of a descriptor) when `fd` is -1. False with errno set.
bool ReadOtherAttributes(int fd, const QByteArray& path, std::vector<std::pair<QByteArray, QByteArray>>* out)
{
    auto list = [&](char* names, size_t size) {
        return fd >= 0 ? ::flistxattr(fd, names, size) : ::listxattr(path.constData(), names, size);
    };
    auto get = [&](const char* name, void* value, size_t size) {
        return fd >= 0 ? ::fgetxattr(fd, name, value, size) : ::getxattr(path.constData(), name, value, size);
    };
    out->clear();
    QByteArray names;
    for (int tries = 0;; ++tries) {
        if (tries == 8) {
            errno = ERANGE;
            return false;
        }
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        if (size == 0)
            return true;
        names.resize(qsizetype(size));
        const ssize_t n = list(names.data(), size_t(size));
        if (n >= 0) {
            names.resize(qsizetype(n));
            break;
        }
        if (errno != ERANGE) // grew meanwhile: ask again
            return false;
    }
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty() || name == kAccessAcl || name == "system.posix_acl_default")
            continue;
        QByteArray value;
        bool read = false;
        for (int tries = 0; tries < 8 && !read; ++tries) {
            const ssize_t size = get(name.constData(), nullptr, 0);
            if (size < 0) {
                if (errno == ENODATA)
                    break; // removed meanwhile
                return false;
            }
            value.resize(qsizetype(size));
            const ssize_t n = get(name.constData(), value.data(), size_t(size));
            if (n >= 0) {
                value.resize(qsizetype(n));
                read = true;
            } else if (errno == ENODATA) {
                break;
            } else if (errno != ERANGE) {
                return false;
            }
        }
        if (read)
            out->emplace_back(name, value);
    }
    return true;
}

// Gives the new file `fd` the attributes. False with errno set and the
// attribute's name in `failed` where one cannot be set (a security
// attribute the system keeps from this user, no room left). One the new
// file already holds as it is (a security label the system gave it) is
// left.
bool WriteAttributes(int fd, const std::vector<std::pair<QByteArray, QByteArray>>& attributes, QByteArray* failed)
{
    for (const auto& [name, value] : attributes) {
        QByteArray now(value.size() + 1, Qt::Uninitialized);
        const ssize_t n = ::fgetxattr(fd, name.constData(), now.data(), size_t(now.size()));
        if (n == value.size() && QByteArrayView(now.constData(), n) == value)
            continue;
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(value.size()), 0) != 0) {
            *failed = name;
            return false;
        }
    }
    return true;
}

FileStamp StampFrom(const struct stat& st)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return stamp;
}

// Sound because the place holds the file it found open: while it does, no
// other file on the device can get its inode number, also after it is
// deleted.
bool SameFile(const struct stat& st, const SavePlace& place)
{
    return quint64(st.st_dev) == place.Device() && quint64(st.st_ino) == place.Inode();
}

// Whether this user may not write the regular file in place. Root may write
// any file, but a file whose owner may not write it was made read-only on
// purpose: root is refused too, as an editor would warn.
bool DeniesWriting(const SavePlace& place, mode_t mode)
{
    if (::geteuid() == 0)
        return (mode & S_IWUSR) == 0;
    return ::faccessat(place.Folder(), place.Name().constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

void WatchAt(SaveStep step, const SavePlace& place, const QByteArray& name)
{
    if (gSaveStepWatcher.load())
        Watch(step, place.PathOf(name));
}

QString ChangedMessage()
{
    return QStringLiteral("the file the path leads to changed while it was being saved.");
}

enum class Saved { Yes, No, Changed };

// Whether the system lets this user write the file by its name, as the
// shell's `printf ... > file` asks it: an open for writing that may create.
// Beyond the file's permissions the system has rules of its own for that
// question (fs.protected_regular refuses it for another user's file in a
// shared sticky folder, to root too), and the save keeps them whether it
// then renames or rewrites in place. Without O_TRUNC the open changes
// nothing in a file that is there. The open must be one that may create:
// the system applies those rules to no other, and with O_EXCL it fails
// before them. So should the file go just before it is asked, the open
// makes a new one; that file is never the one found (see SameFile), it is
// removed and the save starts over from the look-up.
Saved MayWriteByName(const SavePlace& place, QString* error)
{
    const int folder = place.Folder();
    const QByteArray& name = place.Name();
    // Mode 0: no one but this user could open the file should it be made.
    Fd fd(::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (fd.Get() < 0) {
        const int code = errno;
        // Refusals that come after the system's permission checks: a running
        // program, a lease being broken. The save replaces such a file, or
        // the open of the rewrite says why it cannot.
        if (code == ETXTBSY || code == EWOULDBLOCK)
            return Saved::Yes;
        if (!place.StillHolds())
            return Saved::Changed;
        if (error)
            *error = Reason(code);
        return Saved::No;
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) {
        if (error)
            *error = Reason(errno);
        return Saved::No;
    }
    if (S_ISREG(st.st_mode) && SameFile(st, place))
        return Saved::Yes;
    // Not the file found: the path changed. An empty file of this user's
    // without permissions and other names, still under the name, is the one
    // this open made: it goes.
    struct stat now {};
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0 && st.st_size == 0
        && st.st_nlink == 1 && ::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
        && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        ::unlinkat(folder, name.constData(), 0);
    return Saved::Changed;
}

// Writes `bytes` into the file itself, which keeps its owner, group, mode,
// access list and links: for a saver who may not give a new file the old
// owner and group. The old text is first copied beside the file (a hidden
// file only this user may open) and put back when the new bytes cannot be
// written whole; the copy stays, named in the error, only when even that
// fails. No copy, no save: the file is not touched.
Saved WriteInPlace(const SavePlace& place, QByteArrayView bytes, QString* error, FileStamp* written)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return Saved::No;
    };
    const int folder = place.Folder();
    Fd fd(::openat(folder, place.Name().constData(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int code = errno;
        // Refused by a file put there since the place was found.
        if (code == EACCES && !place.StillHolds())
            return Saved::Changed;
        errno = code;
        // It may be written (checked before) but not read.
        if (errno == EACCES)
            return fail(QStringLiteral("it is another user's file that this user may write but not read, "
                                       "and rewriting it needs a copy of its old text first."));
        if (errno == ELOOP || errno == ENOENT || errno == ENXIO)
            return Saved::Changed; // swapped since it was looked at
        return fail(Reason(errno));
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return fail(Reason(errno));
    // The path must still lead here: a linked folder on the way may have
    // been switched since the place was found.
    if (!S_ISREG(st.st_mode) || !SameFile(st, place) || !place.StillHolds())
        return Saved::Changed;

    QByteArray kept;
    Fd copy(CreateBeside(folder, place.Name(), "old", O_RDWR, 0600, &kept));
    auto uncopied = [&](int code) {
        return fail(QStringLiteral("could not keep a copy of its old text beside it (%1), so it was left as it was.")
                        .arg(Reason(code)));
    };
    if (copy.Get() < 0)
        return uncopied(errno);
    // A folder's default list gives nothing at mode 0600; none is kept either.
    ::fremovexattr(copy.Get(), kAccessAcl);
    auto dropCopy = [&] {
        copy.Reset();
        ::unlinkat(folder, kept.constData(), 0);
    };
    // Always forced to the disk: the file is about to be overwritten.
    if (!CopyWhole(fd.Get(), copy.Get()) || ::fsync(copy.Get()) != 0) {
        const int code = errno;
        dropCopy();
        return uncopied(code);
    }
    WatchAt(SaveStep::OldTextKept, place, kept);

    struct stat done {};
    if (WriteAllAt(fd.Get(), bytes.data(), bytes.size(), 0) && ::ftruncate(fd.Get(), off_t(bytes.size())) == 0
        && ::fsync(fd.Get()) == 0 && ::fstat(fd.Get(), &done) == 0) {
        fd.Reset();
        dropCopy();
        if (written)
            *written = StampFrom(done);
        return Saved::Yes;
    }
    const int code = errno;
    const bool restored = CopyWhole(copy.Get(), fd.Get()) && ::fsync(fd.Get()) == 0;
    fd.Reset();
    if (restored) {
        dropCopy();
        return fail(Reason(code));
    }
    return fail(QStringLiteral("%1. The file is only partly written; its old text is in %2")
                    .arg(Reason(code), QDir::toNativeSeparators(place.PathOf(kept))));
}

// One try of a save at the place found; Changed when the path led
// elsewhere meanwhile (nothing written, nothing left behind).
Saved SaveAt(const SavePlace& place, QByteArrayView bytes, QString* error, const WriteOptions& options, FileStamp* written)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return Saved::No;
    };
    const int folder = place.Folder();
    const bool replacesFile = place.IsRegularFile();
    int mode = options.mode;
    // A file given its old mode gets its old access list too: with a list
    // the group bits are the list's mask, and alone they would let the
    // owning group in.
    const bool keepsAcl = mode < 0 && replacesFile;
    struct stat old {};
    QByteArray acl;
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
    if (replacesFile) {
        if (const Saved asked = MayWriteByName(place, error); asked != Saved::Yes)
            return asked;
        // The file found, as the place holds it (never a file that took its
        // name since): owner, mode and list are taken from it.
        const int file = place.File();
        if (file < 0 || ::fstat(file, &old) != 0 || !S_ISREG(old.st_mode))
            return Saved::Changed;
        // Its attributes are read through the file opened for reading, or
        // through what the place holds where it cannot be read.
        Fd readable(::openat(folder, place.Name().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (readable.Get() >= 0 && (::fstat(readable.Get(), &st) != 0 || st.st_ino != old.st_ino || st.st_dev != old.st_dev))
            return Saved::Changed;
        if (keepsAcl) {
            mode = int(old.st_mode & 07777);
            bool read = ReadAccessAcl(ProcPath(file), &acl);
            if (!read && errno == ENOENT) // no /proc here
                read = readable.Get() >= 0 && ReadAccessAcl(readable.Get(), &acl);
            if (!read)
                return fail(Reason(errno));
        }
        if (!ReadOtherAttributes(readable.Get(), ProcPath(file), &attributes))
            return fail(QStringLiteral("could not read its extended attributes (%1), so it was left as it was.")
                            .arg(Reason(errno)));
    }

    // No access beyond the owner's until the final mode and list are set:
    // in a folder with a default list a wider mode would let the folder's
    // entries open it now and read the new text later. A new file without
    // a mode gets the usual one (0666 less the umask, or the folder's
    // default list) from the start, as it keeps it.
    QByteArray temporary;
    Fd fd(CreateBeside(folder, place.Name(), "tmp", O_WRONLY, mode >= 0 ? mode_t(mode) & 0600 : 0666, &temporary));
    if (fd.Get() < 0)
        return fail(Reason(errno));
    WatchAt(SaveStep::TemporaryCreated, place, temporary);

    // Whatever goes wrong from here, the temporary goes: by its name in the
    // folder it was made in, wherever the path leads now.
    auto drop = [&] {
        fd.Reset();
        ::unlinkat(folder, temporary.constData(), 0);
    };
    auto abandon = [&](int code) {
        drop();
        return fail(Reason(code));
    };
    if (replacesFile) {
        // The old owner and group, where this user may give them: root may,
        // others only their own uid and a group they are in.
        struct stat now {};
        if (::fstat(fd.Get(), &now) != 0)
            return abandon(errno);
        if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
            ::fchown(fd.Get(), old.st_uid, old.st_gid);
            if (::fstat(fd.Get(), &now) != 0)
                return abandon(errno);
        }
        if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
            // A new file would take the file from its owner, or give its
            // group's rights to another group: the file is rewritten in
            // place instead, as `printf ... > file` would.
            drop();
            return WriteInPlace(place, bytes, error, written);
        }
    }

    if (!WriteAllAt(fd.Get(), bytes.data(), bytes.size(), 0))
        return abandon(errno);
    WatchAt(SaveStep::TemporaryWritten, place, temporary);
    // The old file's other attributes, set after the text (writing may
    // clear some). One this user may not give a new file is kept by
    // rewriting the file itself, as the owner is.
    if (QByteArray failed; !WriteAttributes(fd.Get(), attributes, &failed)) {
        const int code = errno;
        drop();
        if (code == EPERM || code == EACCES || code == ENOTSUP || code == ENOSPC || code == E2BIG)
            return WriteInPlace(place, bytes, error, written);
        return fail(QStringLiteral("could not keep its extended attribute %1 (%2), so it was left as it was.")
                        .arg(QString::fromUtf8(failed), Reason(code)));
    }
    if (keepsAcl) {
        // Also drops a list the new file took from the folder's default.
        if (!acl.isEmpty()) {
            if (::fsetxattr(fd.Get(), kAccessAcl, acl.constData(), size_t(acl.size()), 0) != 0)
                return abandon(errno);
        } else {
            ::fremovexattr(fd.Get(), kAccessAcl);
        }
    }
    // open() leaves out what the umask removes; a mode asked for (0600) or
    // the old file's mode is set as it is, after the list (whose mask the
    // group bits then set). The old mode must hold, or others lose access.
    if (mode >= 0 && ::fchmod(fd.Get(), mode_t(mode)) != 0 && keepsAcl) {
        const int code = errno;
        struct stat now {};
        if (::fstat(fd.Get(), &now) != 0 || (now.st_mode & 07777) != mode_t(mode))
            return abandon(code);
    }
    // Some file systems report a full disk only here.
    if (options.flushToDisk && ::fsync(fd.Get()) != 0)
        return abandon(errno);
    // The renamed file keeps its inode and modification time.
    struct stat done {};
    if (written && ::fstat(fd.Get(), &done) != 0)
        return abandon(errno);
    const int closed = ::close(fd.Release());
    if (closed != 0)
        return abandon(errno);

    // The system still opens, through the user's path, the file about to be
    // replaced (or still finds nothing there).
    if (!place.StillHolds()) {
        drop();
        return Saved::Changed;
    }
    int renamed = -1;
    if (!place.Exists()) {
        // Nothing there a moment ago: a file made there since is not ours
        // to replace.
        renamed = ::renameat2(folder, temporary.constData(), folder, place.Name().constData(), RENAME_NOREPLACE);
        if (renamed != 0 && errno == EEXIST) {
            drop();
            return Saved::Changed;
        }
        if (renamed != 0 && errno != EINVAL && errno != ENOSYS)
            return abandon(errno);
    }
    if (renamed != 0 && ::renameat(folder, temporary.constData(), folder, place.Name().constData()) != 0)
        return abandon(errno);
    if (written)
        *written = StampFrom(done);
    return Saved::Yes;
}

} // namespace

// The text of the link `name` in `folder`, as bytes; false when it is none.
bool ReadLinkAt(int folder, const QByteArray& name, QByteArray* text)
{
    for (qsizetype size = 256; size <= (qsizetype(1) << 20); size *= 4) {
        text->resize(size);
        const ssize_t n = ::readlinkat(folder, name.constData(), text->data(), size_t(size));
        if (n < 0)
            return false;
        if (n < size) {
            text->resize(qsizetype(n));
            return true;
        }
    }
    errno = ENAMETOOLONG;
    return false;
}

// Finds the place of a SavePlace.
struct SavePlaceFinder {
    // Not a reason: what was found does not hold together (the path was
    // changed meanwhile), look again.
    static constexpr int kChanged = -1;

    static int Find(SavePlace& place)
    {
        QByteArray folderPart, name;
        SplitLast(place.mPath, &folderPart, &name);
        if (NamesAFolder(name)) {
            // "x/", "x/." or "x/..": a folder, if anything.
            struct stat st {};
            if (::stat(place.mPath.constData(), &st) != 0)
                return errno;
            place.mExists = true;
            place.mMode = st.st_mode;
            place.mDevice = quint64(st.st_dev);
            place.mInode = quint64(st.st_ino);
            return 0;
        }
        // The system resolves the folder part, links and all.
        Fd folder(OpenThroughLinks(AT_FDCWD, folderPart.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.Get() < 0)
            return errno;
        struct stat st {};
        if (!place.mFollow) {
            Fd file(::openat(folder.Get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            if (file.Get() >= 0) {
                if (::fstat(file.Get(), &st) != 0)
                    return errno;
                Take(place, st, std::move(file));
            } else if (errno != ENOENT) {
                return errno;
            }
            place.mFolder = folder.Release();
            place.mName = name;
            return 0;
        }

        // What the system opens through the whole path: where it refuses
        // (a link it does not follow for this user, too many links), so
        // does the save, with its reason.
        Fd opened(OpenThroughLinks(AT_FDCWD, place.mPath.constData(), O_PATH | O_CLOEXEC));
        struct stat target {};
        if (opened.Get() < 0) {
            if (errno != ENOENT)
                return errno;
        } else if (::fstat(opened.Get(), &target) != 0) {
            return errno;
        } else if (!S_ISREG(target.st_mode)) {
            // Not a file to replace: told from what it is.
            Take(place, target, std::move(opened));
            place.mFolder = folder.Release();
            place.mName = name;
            return 0;
        }

        // The last links, each read as bytes from the folder that holds it;
        // a link's folder part is resolved by the system from there.
        bool exists = false;
        int hops = 0;
        for (;; ++hops) {
            if (::fstatat(folder.Get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    return errno;
                break;
            }
            if (!S_ISLNK(st.st_mode)) {
                exists = true;
                break;
            }
            if (hops >= 40)
                return ELOOP;
            QByteArray text;
            if (!ReadLinkAt(folder.Get(), name, &text))
                return errno == EINVAL ? kChanged : errno;
            QByteArray textFolder;
            SplitLast(text, &textFolder, &name);
            if (NamesAFolder(name))
                return opened.Get() >= 0 ? kChanged : EISDIR;
            Fd next(OpenThroughLinks(text.startsWith('/') ? AT_FDCWD : folder.Get(), textFolder.constData(),
                                     O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (next.Get() < 0)
                return opened.Get() >= 0 ? kChanged : errno;
            folder = std::move(next);
        }
        // The same file as the system's, or nothing where it finds nothing.
        if (opened.Get() >= 0) {
            if (!exists || st.st_dev != target.st_dev || st.st_ino != target.st_ino)
                return kChanged;
            Take(place, st, std::move(opened));
        } else if (exists) {
            return kChanged;
        }
        place.mHops = hops;
        place.mFolder = folder.Release();
        place.mName = name;
        return 0;
    }

    // `file` holds what was found open (O_PATH), so that its identity stays
    // its own: a file made after it is deleted may get its inode number.
    static void Take(SavePlace& place, const struct stat& st, Fd file)
    {
        place.mFile = file.Release();
        place.mExists = true;
        place.mMode = st.st_mode;
        place.mDevice = quint64(st.st_dev);
        place.mInode = quint64(st.st_ino);
    }
};

SavePlace::SavePlace(const QString& path, bool followLinks) : mPath(QFile::encodeName(path)), mFollow(followLinks)
{
    if (mPath.isEmpty()) {
        mErrorCode = ENOENT;
        mError = Reason(ENOENT);
        return;
    }
    // A path that changes while it is looked at is looked at again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        Close();
        const int code = SavePlaceFinder::Find(*this);
        if (code == SavePlaceFinder::kChanged)
            continue;
        if (code != 0) {
            mErrorCode = code;
            mError = Reason(code);
        }
        return;
    }
    Close();
    mError = ChangedMessage();
}

SavePlace::SavePlace(int folder, const QByteArray& name, const QString& shownAs)
    : mPath(QFile::encodeName(shownAs)), mFollow(false)
{
    mFolder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (mFolder < 0) {
        mErrorCode = errno;
        mError = Reason(mErrorCode);
        return;
    }
    mName = name;
    Fd file(::openat(mFolder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (file.Get() >= 0 && ::fstat(file.Get(), &st) == 0) {
        SavePlaceFinder::Take(*this, st, std::move(file));
    } else if (errno != ENOENT) {
        mErrorCode = errno;
        mError = Reason(mErrorCode);
        Close();
    }
}

SavePlace::~SavePlace()
{
    Close();
}

SavePlace::SavePlace(SavePlace&& other) noexcept
    : mPath(std::move(other.mPath)), mFollow(other.mFollow), mFolder(std::exchange(other.mFolder, -1)),
      mFile(std::exchange(other.mFile, -1)), mName(std::move(other.mName)), mExists(other.mExists), mMode(other.mMode),
      mDevice(other.mDevice), mInode(other.mInode), mHops(other.mHops), mError(std::move(other.mError)),
      mErrorCode(other.mErrorCode)
{
}

SavePlace& SavePlace::operator=(SavePlace&& other) noexcept
{
    if (this != &other) {
        Close();
        mPath = std::move(other.mPath);
        mFollow = other.mFollow;
        mFolder = std::exchange(other.mFolder, -1);
        mFile = std::exchange(other.mFile, -1);
        mName = std::move(other.mName);
        mExists = other.mExists;
        mMode = other.mMode;
        mDevice = other.mDevice;
        mInode = other.mInode;
        mHops = other.mHops;
        mError = std::move(other.mError);
        mErrorCode = other.mErrorCode;
    }
    return *this;
}

void SavePlace::Close()
{
    if (mFolder >= 0)
        ::close(mFolder);
    mFolder = -1;
    if (mFile >= 0)
        ::close(mFile);
    mFile = -1;
    mName.clear();
    mExists = false;
    mMode = 0;
    mDevice = 0;
    mInode = 0;
    mHops = 0;
}

bool SavePlace::IsRegularFile() const
{
    return mExists && S_ISREG(mMode);
}

bool SavePlace::StillHolds() const
{
    if (mFolder < 0)
        return false;
    struct stat st {};
    const bool there = ::fstatat(mFolder, mName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!there && errno != ENOENT)
        return false;
    if (there != mExists || (there && (quint64(st.st_dev) != mDevice || quint64(st.st_ino) != mInode)))
        return false;
    if (!mFollow)
        return true;
    Fd opened(OpenThroughLinks(AT_FDCWD, mPath.constData(), O_PATH | O_CLOEXEC));
    if (opened.Get() < 0)
        return !mExists && errno == ENOENT;
    return mExists && ::fstat(opened.Get(), &st) == 0 && quint64(st.st_dev) == mDevice && quint64(st.st_ino) == mInode;
}

QString SavePlace::PathOf(QByteArrayView name) const
{
    QByteArray folder;
    if (mHops == 0 || mFolder < 0) {
        // Reached without a link at the end: the folder as the path names it.
        QByteArray ignored;
        SplitLast(mPath, &folder, &ignored);
    } else {
        folder.resize(4096);
        const ssize_t n = ::readlink(ProcPath(mFolder).constData(), folder.data(), size_t(folder.size()));
        folder.resize(qsizetype(std::max<ssize_t>(n, 0)));
    }
    if (!folder.endsWith('/'))
        folder += '/';
    return QFile::decodeName(folder + name.toByteArray());
}

QString FolderMessage()
{
    return QStringLiteral("That is a folder, not a file.");
}

QString NotRegularFileMessage()
{
    return QStringLiteral("That is not a regular file.");
}

QString ReadOnlyMessage()
{
    return QStringLiteral("it is read-only.");
}

FileStamp StampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return StampFrom(st);
}

bool WriteFileWhole(const QString& path, QByteArrayView bytes, QString* error, const WriteOptions& options, FileStamp* written)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A path whose meaning changes during a save is saved again from the
    // start; each try leaves nothing behind.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A link is followed to the file it names (also when that file does
        // not exist yet), so saving through it keeps the link.
        const SavePlace place(path, options.followLinks);
        if (!place.Error().isEmpty())
            return fail(place.Error());
        if (place.Folder() < 0)
            return fail(FolderMessage());
        const unsigned mode = place.Mode();
        if (place.Exists() && !S_ISREG(mode) && !(S_ISLNK(mode) && !options.followLinks))
            return fail(S_ISDIR(mode) ? FolderMessage() : NotRegularFileMessage());
        // The rename would replace a file the user may not write; writing
        // into it would be refused, so the save is too.
        if (place.IsRegularFile() && DeniesWriting(place, mode_t(mode)))
            return fail(ReadOnlyMessage());
        switch (SaveAt(place, bytes, error, options, written)) {
        case Saved::Yes:
            return true;
        case Saved::No:
            return false;
        case Saved::Changed:
            break;
        }
    }
    return fail(ChangedMessage());
}

PlaceSaved WriteFileAt(const SavePlace& place, QByteArrayView bytes, QString* error, const WriteOptions& options,
                       FileStamp* written)
{
    auto fail = [error](const QString& why, PlaceSaved how = PlaceSaved::Failed) {
        if (error)
            *error = why;
        return how;
    };
    if (!place.Error().isEmpty())
        return fail(place.Error());
    if (place.Folder() < 0)
        return fail(FolderMessage());
    const unsigned mode = place.Mode();
    if (place.Exists() && S_ISLNK(mode))
        return fail(ChangedMessage(), PlaceSaved::Changed);
    if (place.Exists() && !S_ISREG(mode))
        return fail(S_ISDIR(mode) ? FolderMessage() : NotRegularFileMessage());
    if (place.IsRegularFile() && DeniesWriting(place, mode_t(mode)))
        return fail(ReadOnlyMessage());
    switch (SaveAt(place, bytes, error, options, written)) {
    case Saved::Yes:
        return PlaceSaved::Saved;
    case Saved::No:
        return PlaceSaved::Failed;
    case Saved::Changed:
        break;
    }
    return fail(ChangedMessage(), PlaceSaved::Changed);
}

bool IsTemporaryNameOf(QByteArrayView targetName, QByteArrayView name)
{
    const QByteArray stem = TemporaryStem(targetName);
    if (name.size() != stem.size() + 13 || !name.startsWith(stem) || !name.endsWith(".tmp"))
        return false;
    if (name.at(stem.size()) != '.')
        return false;
    for (qsizetype i = stem.size() + 1; i < stem.size() + 9; ++i) {
        const char c = name.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

void SetSaveStepWatcherForTesting(void (*watcher)(SaveStep step, const QString& file))
{
    gSaveStepWatcher.store(watcher);
}

void KeepRunningPastTheFileSizeLimit()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

QString NonRegularFileReason(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return FolderMessage();
    if (!S_ISREG(st.st_mode))
        return NotRegularFileMessage();
    return {};
}

void ReadOpenedFile(int fd, qint64 maxBytes, FileReadResult& result)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        result.status = FileReadResult::Failed;
        result.errorCode = errno;
        result.error = Reason(result.errorCode);
        ::close(fd);
        return;
    }
    if (qint64(st.st_size) > maxBytes) {
        result.status = FileReadResult::TooLarge;
        ::close(fd);
        return;
    }
    // Read at most one byte past the limit: the file may grow meanwhile.
    QByteArray bytes;
    bytes.resize(qsizetype(qint64(st.st_size) + 1));
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes)
                break;
            bytes.resize(qsizetype(std::min<qint64>(got * 2 + 4096, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.status = FileReadResult::Failed;
            result.errorCode = errno;
            result.error = Reason(result.errorCode);
            ::close(fd);
            return;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) {
        result.status = FileReadResult::TooLarge;
        return;
    }
    bytes.resize(qsizetype(got));
    result.bytes = std::move(bytes);
    result.stamp = StampFrom(st);
    result.status = FileReadResult::Ok;
}

FileReadResult ReadRegularFile(const QString& path, qint64 maxBytes)
{
    FileReadResult result;
    const QByteArray native = QFile::encodeName(path);
    auto judge = [&](const struct stat& st) {
        if (S_ISDIR(st.st_mode))
            result.status = FileReadResult::Folder;
        else if (!S_ISREG(st.st_mode))
            result.status = FileReadResult::NotRegular;
        else if (qint64(st.st_size) > maxBytes)
            result.status = FileReadResult::TooLarge;
        else
            return true;
        return false;
    };
    struct stat st {};
    // Judged before opening: opening a pipe waits for a writer, and opening
    // some devices does something.
    if (::stat(native.constData(), &st) == 0 && !judge(st))
        return result;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.errorCode = errno;
        result.error = Reason(result.errorCode);
        return result;
    }
    // The path may have been swapped for something else in between.
    if (::fstat(fd, &st) != 0) {
        result.errorCode = errno;
        result.error = Reason(result.errorCode);
        ::close(fd);
        return result;
    }
    if (!judge(st)) {
        ::close(fd);
        return result;
    }
    ReadOpenedFile(fd, maxBytes, result);
    return result;
}

qint64 InvalidUtf8Bytes(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qint64 n = bytes.size();
    qint64 invalid = 0;
    qint64 i = 0;
    while (i < n) {
        // ASCII runs, eight bytes at a time.
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Well-formed sequences (Unicode table 3-7): the second byte's range
        // depends on the first, which excludes overlong forms, surrogates and
        // code points above U+10FFFF.
        int length = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        }
        bool ok = length > 0 && i + length <= n;
        if (ok)
            ok = p[i + 1] >= lo && p[i + 1] <= hi;
        for (int k = 2; ok && k < length; ++k)
            ok = p[i + k] >= 0x80 && p[i + k] <= 0xBF;
        if (ok) {
            i += length;
        } else {
            // Counted byte by byte: every byte outside a well-formed
            // sequence is counted once.
            ++invalid;
            ++i;
        }
    }
    return invalid;
}

QString InvalidUtf8Message(qint64 count)
{
    if (count == 1)
        return QStringLiteral("1 byte was not valid UTF-8 and was replaced.");
    return FormatCount(count) + QStringLiteral(" bytes were not valid UTF-8 and were replaced.");
}

} // namespace Gearloft
