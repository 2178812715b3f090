#include "common/FileIO.h"
#include "common/Format.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <csignal>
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

// Where the new file is written before it replaces the old one: beside it,
// hidden, under a name no one else picks.
QString TemporaryName(const QString& target, quint32 salt)
{
    const QFileInfo info(target);
    const QString suffix = QStringLiteral(".%1.tmp").arg(salt, 8, 16, QLatin1Char('0'));
    return info.absolutePath() + QLatin1Char('/') + TemporaryStem(info.fileName()) + suffix;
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
    const QString target = options.followLinks ? WriteTarget(path) : QFileInfo(path).absoluteFilePath();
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

    QString temporary;
    QByteArray temporaryNative;
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temporary = TemporaryName(target, QRandomGenerator::global()->generate());
        temporaryNative = QFile::encodeName(temporary);
        fd = ::open(temporaryNative.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode >= 0 ? mode_t(mode & 0777) : 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(Reason(errno));
    }
    if (fd < 0)
        return fail(Reason(EEXIST));

    auto abandon = [&](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporaryNative.constData());
        return fail(Reason(code));
    };
    if (replacesFile) {
        // The old owner and group, where this user may give them (root
        // may; others only a group they are in). A file that is now
        // someone else's never keeps set-user-ID or set-group-ID bits.
        struct stat now {};
        if (::fstat(fd, &now) != 0)
            return abandon(errno);
        if (now.st_uid != st.st_uid || now.st_gid != st.st_gid) {
            if (::fchown(fd, st.st_uid, st.st_gid) != 0 && now.st_gid != st.st_gid)
                ::fchown(fd, uid_t(-1), st.st_gid);
            if (::fstat(fd, &now) != 0)
                return abandon(errno);
            if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) && mode >= 0)
                mode &= ~int(S_ISUID | S_ISGID);
        }
    }
    // open() leaves out what the umask removes; a mode asked for (0600) or
    // the old file's mode is set as it is (after chown, which clears the
    // set-ID bits).
    if (mode >= 0)
        ::fchmod(fd, mode_t(mode));
    if (keepsAcl) {
        // Also drops a list the new file took from the folder's default.
        if (!acl.isEmpty()) {
            if (::fsetxattr(fd, kAccessAcl, acl.constData(), size_t(acl.size()), 0) != 0)
                return abandon(errno);
        } else {
            ::fremovexattr(fd, kAccessAcl);
        }
    }

    // Unbuffered, every count checked: a write that stops part way (a full
    // disk, a file size limit) is an error, never a shorter file.
    const char* data = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(left, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        if (n == 0)
            return abandon(EIO);
        data += n;
        left -= n;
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
    QString target = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            break;
        target = info.symLinkTarget();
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
