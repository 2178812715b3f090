#pragma once
// What the settings tests share.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// A user as the settings store names it: by name where the system has one,
// else by number, so the tests expect what the machine's accounts give.
inline QString UserNamed(uid_t uid)
{
    const passwd* user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QStringLiteral("uid %1").arg(uid);
}

// A group as the settings store names it: by name where the system has
// one, and by number.
inline QString GroupNamed(gid_t gid)
{
    const group* entry = ::getgrgid(gid);
    return entry ? QStringLiteral("group %1 (gid %2)").arg(QString::fromLocal8Bit(entry->gr_name)).arg(gid)
                 : QStringLiteral("group with gid %1").arg(gid);
}

// Makes the folder `path` and each missing folder above it with `mode`,
// set through each folder's own descriptor, so the folders come out the
// same under any umask (other users the tests run as must enter them).
inline bool MakeFoldersWithMode(const QString& path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    for (qsizetype slash = native.startsWith('/') ? 1 : 0; slash >= 0;) {
        slash = native.indexOf('/', slash + 1);
        const QByteArray part = slash < 0 ? native : native.left(slash);
        if (::mkdir(part.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const int fd = ::open(part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool set = fd >= 0 && ::fchmod(fd, mode) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!set)
            return false;
    }
    return true;
}

// Writes `bytes` to a new or emptied file `path` and gives it `mode`
// through its descriptor, whatever the umask.
inline bool PutWithMode(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fchmod(fd, mode) == 0;
    ::close(fd);
    return ok;
}
