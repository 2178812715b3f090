#include "tools/preview/PrivateTempFile.h"
#include "common/FileIO.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateTempFile {

namespace {

QString SystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString Folder(const QString& base, QString* error)
{
    const QString root = base.isEmpty() ? QDir::tempPath() : base;
    const QString path = root + QStringLiteral("/gearloft-%1").arg(::geteuid());
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *error = SystemError();
        return {};
    }
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        *error = SystemError();
        return {};
    }
    // Someone else's folder, or a link planted in its place, is never used.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        *error = QStringLiteral("the temporary folder %1 is not yours").arg(path);
        return {};
    }
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        *error = SystemError();
        return {};
    }
    return path;
}

QString Write(const QString& base, const QString& name, const QByteArray& data, QString* error)
{
    const QString folder = Folder(base, error);
    if (folder.isEmpty())
        return {};
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // The save replaces the file by renaming over it; a link or anything else
    // that is not a plain file is removed first, so nothing is followed.
    if (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode) || ::unlink(native.constData()) != 0) {
            *error = QStringLiteral("%1 is in the way").arg(path);
            return {};
        }
    }
    // Written beside the old file and renamed over it, mode 0600 from the
    // start; a link that appeared meanwhile is replaced, not followed.
    if (!Gearloft::WriteFileWhole(path, data, error, Gearloft::WriteOptions{0600, false}))
        return {};
    if (::chmod(native.constData(), 0600) != 0) {
        *error = SystemError();
        return {};
    }
    return path;
}

} // namespace PrivateTempFile
