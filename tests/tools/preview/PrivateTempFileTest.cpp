/*
 * Exercises PrivateTempFile, which writes a named file into a folder private to the user under a
 * given base. The tests check folder mode 0700 and file mode 0600, replacement of an earlier file
 * or link, and refusals, which come back as an empty path with a text in error. Tests that need a
 * real base make a fresh QTemporaryDir, so no folder or link carries over from one to the next.
 */
#include "FileSizeLimit.h"
#include "tools/preview/PrivateTempFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat reports on a link itself rather than its target, and the 0777 mask drops the file type
// bits, so the result compares directly with 0700 or 0600.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 0777;
}

TEST(PrivateTempFile, WritesIntoAPrivateFolderAndReplaces)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QString error;
    const QString path = PrivateTempFile::Write(base.path(), QStringLiteral("gearloft-preview.html"),
                                                QByteArray("first"), &error);
    ASSERT_FALSE(path.isEmpty()) << qPrintable(error);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("gearloft-preview.html"));
    EXPECT_EQ(ModeOf(QFileInfo(path).path()), mode_t(0700));
    EXPECT_EQ(ModeOf(path), mode_t(0600));
    const QString again = PrivateTempFile::Write(base.path(), QStringLiteral("gearloft-preview.html"),
                                                 QByteArray("second \xC3\xA9"), &error);
    EXPECT_EQ(again, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second \xC3\xA9"));
}

TEST(PrivateTempFile, TightensAnOpenFolderOfItsOwn)
{
    QTemporaryDir base;
    QString error;
    const QString folder = PrivateTempFile::Folder(base.path(), &error);
    ASSERT_FALSE(folder.isEmpty());
    // chmod is not subject to the umask, so the folder really is open here; the second Folder call
    // has to keep the path and bring the mode back to 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    EXPECT_EQ(PrivateTempFile::Folder(base.path(), &error), folder);
    EXPECT_EQ(ModeOf(folder), mode_t(0700));
}

TEST(PrivateTempFile, ReplacesALinkInsteadOfFollowingIt)
{
    QTemporaryDir base;
    QString error;
    const QString folder = PrivateTempFile::Folder(base.path(), &error);
    const QString victim = base.path() + QStringLiteral("/victim.txt");
    {
        // The block closes the file, which flushes "keep" before the link is made and Write runs.
        QFile v(victim);
        ASSERT_TRUE(v.open(QIODevice::WriteOnly));
        v.write("keep");
    }
    const QString link = folder + QStringLiteral("/gearloft-preview.html");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(link).constData()), 0);
    const QString path = PrivateTempFile::Write(base.path(), QStringLiteral("gearloft-preview.html"), "page", &error);
    ASSERT_EQ(path, link) << qPrintable(error);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep"));
}

TEST(PrivateTempFile, RefusesALinkInPlaceOfTheFolder)
{
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    // This has to be the name Write builds, with the effective user id; under another name Write
    // would make its own folder and succeed, and the test would fail.
    const QString folder = base.path() + QStringLiteral("/gearloft-%1").arg(::geteuid());
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), QFile::encodeName(folder).constData()), 0);
    QString error;
    EXPECT_TRUE(PrivateTempFile::Write(base.path(), QStringLiteral("x.html"), "x", &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(elsewhere.path() + QStringLiteral("/x.html")));
}

TEST(PrivateTempFile, ReportsAMissingBase)
{
    QString error;
    EXPECT_TRUE(PrivateTempFile::Write(QStringLiteral("/nonexistent-gearloft-base"), QStringLiteral("x.html"), "x", &error)
                    .isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

TEST(PrivateTempFile, AWriteThatFailsPartWayKeepsTheOldFile)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QString error;
    const QString path = PrivateTempFile::Write(base.path(), QStringLiteral("page.html"), QByteArray("old page"), &error);
    ASSERT_FALSE(path.isEmpty()) << qPrintable(error);
    QString written;
    {
        // The limit object lives for this one write: 10,240 bytes against 4,096, so the write is
        // expected to fail with EFBIG.
        FileSizeLimit limit(4096);
        written = PrivateTempFile::Write(base.path(), QStringLiteral("page.html"), QByteArray(10 * 1024, 'n'), &error);
    }
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(error, qt_error_string(EFBIG));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old page"));
    // Hidden files are listed too, so a partly written temporary file left beside the page would
    // show.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("page.html")}));
}
