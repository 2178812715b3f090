#include "common/FileIO.h"
#include "common/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

// The hidden name the temporary files of `target` start with.
QString TemporaryStem(const QString& fileName)
{
    const QString name = QLatin1Char('.') + fileName;
    // Keep within the usual 255-byte limit of one name (".1a2b3c4d.tmp").
    if (QFile::encodeName(name).size() + 13 > 240)
        return QStringLiteral(".gearloft-save");
    return name;
}

// A hidden name beside the target that no one else picks: the new file
// while it is written (".tmp"), or the copy of the old text while the file
// is rewritten in place (".old").
QString BesideName(const QString& target, quint32 salt, QLatin1String extension)
{
    // Split as text: the folder is the very one the target is renamed in.
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString suffix = QStringLiteral(".%1.").arg(salt, 8, 16, QLatin1Char('0')) + extension;
    return target.left(slash + 1) + TemporaryStem(target.mid(slash + 1)) + suffix;
}

// Creates a new file under such a name; -1 with errno set when it cannot.
int CreateBeside(const QString& target, QLatin1String extension, int flags, mode_t mode, QString* name, QByteArray* native)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        *name = BesideName(target, QRandomGenerator::global()->generate(), extension);
        *native = QFile::encodeName(*name);
        const int fd = ::open(native->constData(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether the path holds a "." or ".." step. The system takes such a step
// in the folder it has reached, after any link before it, so the text
// cannot be cleaned as text.
bool HasDotStep(const QString& path)
{
    for (const QStringView step : QStringView(path).split(QLatin1Char('/'))) {
        if (step == QLatin1String(".") || step == QLatin1String(".."))
            return true;
    }
    return false;
}

// The folder as the system resolves it; empty when it cannot.
QString RealPath(const QString& path)
{
    char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return {};
    const QString result = QFile::decodeName(real);
    ::free(real);
    return result;
}

QString Absolute(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
}

// The absolute `path` with its folder named so that text and system agree:
// as given when it has no step up or down (links on the way lead where the
// system follows them), else as the system resolves it. The last name is
// kept, link or not. A folder the system cannot reach stays as given, so
// using the path fails as it would.
QString ExactPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash);
    const QString name = path.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        // Names a folder, which no file write takes.
        const QString real = RealPath(path);
        return real.isEmpty() ? path : real;
    }
    QString exact;
    if (!HasDotStep(folder)) {
        exact = QDir::cleanPath(folder); // only repeated slashes go
    } else {
        exact = RealPath(folder);
        if (exact.isEmpty())
            return path;
    }
    if (exact == QLatin1String("/"))
        exact.clear();
    return exact + QLatin1Char('/') + name;
}

// The text of the link at `native`; false when it is none.
bool ReadLink(const QByteArray& native, QByteArray* text)
{
    for (qsizetype size = 256; size <= (qsizetype(1) << 20); size *= 4) {
        text->resize(size);
        const ssize_t n = ::readlink(native.constData(), text->data(), size_t(size));
        if (n < 0)
            return false;
        if (n < size) {
            text->resize(qsizetype(n));
            return true;
        }
    }
    return false;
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

// The file's access control list as its attribute holds it; empty when it
// has none (or the file system keeps none). False on another error.
bool ReadAccessAcl(const QByteArray& native, QByteArray* acl)
{
    acl->clear();
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = ::getxattr(native.constData(), kAccessAcl, nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == ENOTSUP;
        if (size == 0)
            return true;
        acl->resize(qsizetype(size));
        const ssize_t n = ::getxattr(native.constData(), kAccessAcl, acl->data(), size_t(size));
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

// Whether this user may not write the regular file in place. Root may write
// any file, but a file whose owner may not write it was made read-only on
// purpose: root is refused too, as an editor would warn.
bool DeniesWriting(const QByteArray& native, const struct stat& st)
{
    if (::geteuid() == 0)
        return (st.st_mode & S_IWUSR) == 0;
    return ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// Writes `bytes` into the file itself, which keeps its owner, group, mode,
// access list and links: for a saver who may not give a new file the old
// owner and group. The old text is first copied beside the file (a hidden
// file only this user may open) and put back when the new bytes cannot be
// written whole; the copy stays, named in the error, only when even that
// fails. No copy, no save: the file is not touched.
bool WriteInPlace(const QString& target, const QByteArray& native, QByteArrayView bytes, QString* error, FileStamp* written)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const int fd = ::open(native.constData(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // It may be written (checked before) but not read.
        if (errno == EACCES)
            return fail(QStringLiteral("it is another user's file that this user may write but not read, "
                                       "and rewriting it needs a copy of its old text first."));
        return fail(Reason(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(Reason(code));
    }
    if (!S_ISREG(st.st_mode)) { // swapped since it was looked at
        ::close(fd);
        return fail(NotRegularFileMessage());
    }

    QString kept;
    QByteArray keptNative;
    const int copy = CreateBeside(target, QLatin1String("old"), O_RDWR, 0600, &kept, &keptNative);
    auto uncopied = [&](int code) {
        return fail(QStringLiteral("could not keep a copy of its old text beside it (%1), so it was left as it was.")
                        .arg(Reason(code)));
    };
    if (copy < 0) {
        const int code = errno;
        ::close(fd);
        return uncopied(code);
    }
    // A folder's default list gives nothing at mode 0600; none is kept either.
    ::fremovexattr(copy, kAccessAcl);
    auto dropCopy = [&] {
        ::close(copy);
        ::unlink(keptNative.constData());
    };
    // Always forced to the disk: the file is about to be overwritten.
    if (!CopyWhole(fd, copy) || ::fsync(copy) != 0) {
        const int code = errno;
        dropCopy();
        ::close(fd);
        return uncopied(code);
    }
    Watch(SaveStep::OldTextKept, kept);

    struct stat done {};
    if (WriteAllAt(fd, bytes.data(), bytes.size(), 0) && ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0
        && ::fstat(fd, &done) == 0) {
        ::close(fd);
        dropCopy();
        if (written)
            *written = StampFrom(done);
        return true;
    }
    const int code = errno;
    const bool restored = CopyWhole(copy, fd) && ::fsync(fd) == 0;
    ::close(fd);
    if (restored) {
        dropCopy();
        return fail(Reason(code));
    }
    ::close(copy);
    return fail(QStringLiteral("%1. The file is only partly written; its old text is in %2")
                    .arg(Reason(code), QDir::toNativeSeparators(kept)));
}

} // namespace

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
    if (path.isEmpty())
        return fail(Reason(ENOENT));

    // A link is followed to the file it names (also when that file does not
    // exist yet), so saving through it keeps the link.
    const QString target = options.followLinks ? WriteTarget(path) : ExactPath(Absolute(path));
    const QByteArray native = QFile::encodeName(target);

    struct stat st {};
    const bool exists = ::lstat(native.constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode) && !(S_ISLNK(st.st_mode) && !options.followLinks))
        return fail(S_ISDIR(st.st_mode) ? FolderMessage() : NotRegularFileMessage());
    // The rename would replace a file the user may not write; writing into
    // it would be refused, so the save is too.
    if (exists && S_ISREG(st.st_mode) && DeniesWriting(native, st))
        return fail(ReadOnlyMessage());
    const bool replacesFile = exists && S_ISREG(st.st_mode);
    int mode = options.mode;
    // A file given its old mode gets its old access list too: with a list
    // the group bits are the list's mask, and alone they would let the
    // owning group in.
    const bool keepsAcl = mode < 0 && replacesFile;
    QByteArray acl;
    if (keepsAcl) {
        mode = int(st.st_mode & 07777);
        if (!ReadAccessAcl(native, &acl))
            return fail(Reason(errno));
    }

    // No access beyond the owner's until the final mode and list are set:
    // in a folder with a default list a wider mode would let the folder's
    // entries open it now and read the new text later. A new file without
    // a mode gets the usual one (0666 less the umask, or the folder's
    // default list) from the start, as it keeps it.
    QString temporary;
    QByteArray temporaryNative;
    int fd = CreateBeside(target, QLatin1String("tmp"), O_WRONLY, mode >= 0 ? mode_t(mode) & 0600 : 0666, &temporary,
                          &temporaryNative);
    if (fd < 0)
        return fail(Reason(errno));
    Watch(SaveStep::TemporaryCreated, temporary);

    auto abandon = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporaryNative.constData());
        return fail(Reason(code));
    };
    if (replacesFile) {
        // The old owner and group, where this user may give them: root may,
        // others only their own uid and a group they are in.
        struct stat now {};
        if (::fstat(fd, &now) != 0)
            return abandon(errno);
        if (now.st_uid != st.st_uid || now.st_gid != st.st_gid) {
            ::fchown(fd, st.st_uid, st.st_gid);
            if (::fstat(fd, &now) != 0)
                return abandon(errno);
        }
        if (now.st_uid != st.st_uid || now.st_gid != st.st_gid) {
            // A new file would take the file from its owner, or give its
            // group's rights to another group: the file is rewritten in
            // place instead, as `printf ... > file` would.
            ::close(fd);
            ::unlink(temporaryNative.constData());
            return WriteInPlace(target, native, bytes, error, written);
        }
    }

    if (!WriteAllAt(fd, bytes.data(), bytes.size(), 0))
        return abandon(errno);
    Watch(SaveStep::TemporaryWritten, temporary);
    if (keepsAcl) {
        // Also drops a list the new file took from the folder's default.
        if (!acl.isEmpty()) {
            if (::fsetxattr(fd, kAccessAcl, acl.constData(), size_t(acl.size()), 0) != 0)
                return abandon(errno);
        } else {
            ::fremovexattr(fd, kAccessAcl);
        }
    }
    // open() leaves out what the umask removes; a mode asked for (0600) or
    // the old file's mode is set as it is, after the list (whose mask the
    // group bits then set). The old mode must hold, or others lose access.
    if (mode >= 0 && ::fchmod(fd, mode_t(mode)) != 0 && keepsAcl) {
        const int code = errno;
        struct stat now {};
        if (::fstat(fd, &now) != 0 || (now.st_mode & 07777) != mode_t(mode))
            return abandon(code);
    }
    // Some file systems report a full disk only here.
    if (options.flushToDisk && ::fsync(fd) != 0)
        return abandon(errno);
    // The renamed file keeps its inode and modification time.
    struct stat done {};
    if (written && ::fstat(fd, &done) != 0)
        return abandon(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(errno);
    if (::rename(temporaryNative.constData(), native.constData()) != 0)
        return abandon(errno);
    if (written)
        *written = StampFrom(done);
    return true;
}

QString WriteTarget(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Each link's text is taken from the folder that holds the link, as the
    // system takes it: a ".." there goes up from where a linked folder
    // leads, not from the path's text.
    QString target = ExactPath(Absolute(path));
    QByteArray text;
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray native = QFile::encodeName(target);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode) || !ReadLink(native, &text) || text.isEmpty())
            break;
        const QString next = QFile::decodeName(text);
        target = ExactPath(next.startsWith(QLatin1Char('/')) ? next
                                                              : target.left(target.lastIndexOf(QLatin1Char('/')) + 1) + next);
    }
    return target;
}

bool IsTemporaryNameOf(const QString& target, const QString& name)
{
    const QString stem = TemporaryStem(QFileInfo(target).fileName());
    if (name.size() != stem.size() + 13 || !name.startsWith(stem) || !name.endsWith(QLatin1String(".tmp")))
        return false;
    if (name.at(stem.size()) != QLatin1Char('.'))
        return false;
    for (qsizetype i = stem.size() + 1; i < stem.size() + 9; ++i) {
        const QChar c = name.at(i);
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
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
    // Read at most one byte past the limit: the file may grow meanwhile.
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(qint64(st.st_size), maxBytes) + 1));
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
            result.errorCode = errno;
            result.error = Reason(result.errorCode);
            ::close(fd);
            return result;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) {
        result.status = FileReadResult::TooLarge;
        return result;
    }
    bytes.resize(qsizetype(got));
    result.bytes = std::move(bytes);
    result.stamp = StampFrom(st);
    result.status = FileReadResult::Ok;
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
