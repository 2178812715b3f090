#include "FileSizeLimit.h"
#include "common/FileIO.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Gearloft;

namespace {
QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

int ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList Entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}
} // namespace

TEST(FileIO, AWriteThatStopsPartWayKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.txt");
    Put(path, "old text");
    // 10 KB over a 4 KB limit: small enough for a buffered writer to hold it
    // all until the end.
    QString error;
    bool written = true;
    {
        FileSizeLimit limit(4096);
        written = WriteFileWhole(path, QByteArray(10 * 1024, 'n'), &error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, qt_error_string(EFBIG));
    EXPECT_EQ(Contents(path), QByteArray("old text"));
    EXPECT_EQ(Entries(dir), QStringList({"keep.txt"}));

    // A write that fits replaces the file.
    ASSERT_TRUE(WriteFileWhole(path, QByteArray(10 * 1024, 'n'), &error)) << error.toStdString();
    EXPECT_EQ(Contents(path), QByteArray(10 * 1024, 'n'));
    EXPECT_EQ(Entries(dir), QStringList({"keep.txt"}));
}

TEST(FileIO, ModesAreKeptOrSetAndLinksFollowedOrReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    Put(path, "a");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString error;
    ASSERT_TRUE(WriteFileWhole(path, "b", &error));
    EXPECT_EQ(ModeOf(path), 0640);
    ASSERT_TRUE(WriteFileWhole(dir.filePath("secret.json"), "{}", &error, WriteOptions{0600, true}));
    EXPECT_EQ(ModeOf(dir.filePath("secret.json")), 0600);
    ASSERT_TRUE(WriteFileWhole(path, "c", &error, WriteOptions{0600, true}));
    EXPECT_EQ(ModeOf(path), 0600);

    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(WriteFileWhole(link, "through the link", &error));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Contents(path), QByteArray("through the link"));
    ASSERT_TRUE(WriteFileWhole(link, "link replaced", &error, WriteOptions{0600, false}));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Contents(path), QByteArray("through the link"));
    EXPECT_EQ(Contents(link), QByteArray("link replaced"));
}

TEST(FileIO, AReadOnlyFileIsRefusedAndKept)
{
    // Decided by the permission bits, so root (who may write anything) is
    // refused a 0444 file too.
    struct Case {
        int mode;
        bool written;
    };
    const Case cases[] = {{0444, false}, {0400, false}, {0555, false}, {0644, true}, {0600, true}, {0200, true}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("notes.txt");
        Put(path, "old text");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.mode)), 0);
        QString error;
        EXPECT_EQ(WriteFileWhole(path, "new text", &error), c.written) << std::oct << c.mode;
        if (c.mode & 0400)
            EXPECT_EQ(Contents(path), c.written ? QByteArray("new text") : QByteArray("old text")) << std::oct << c.mode;
        EXPECT_EQ(error, c.written ? QString() : QString("it is read-only.")) << std::oct << c.mode;
        EXPECT_EQ(ModeOf(path), c.mode) << std::oct << c.mode;
        EXPECT_EQ(Entries(dir), QStringList({"notes.txt"})) << std::oct << c.mode;
    }

    // Through a link the file it names is judged; a link that is itself
    // replaced leaves that file alone.
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.txt");
    const QString link = dir.filePath("link.txt");
    Put(path, "old text");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    ASSERT_TRUE(QFile::link(path, link));
    QString error;
    EXPECT_FALSE(WriteFileWhole(link, "new text", &error));
    EXPECT_EQ(error, ReadOnlyMessage());
    EXPECT_EQ(Contents(path), QByteArray("old text"));
    EXPECT_TRUE(WriteFileWhole(link, "own file", &error, WriteOptions{0600, false}));
    EXPECT_EQ(Contents(path), QByteArray("old text"));
    EXPECT_EQ(Contents(link), QByteArray("own file"));
}

TEST(FileIO, AFileOfAnotherUserInOnesOwnFolderIsRefused)
{
    // The folder lets anyone rename over the file; writing the file in place
    // is allowed to its owner only.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath("root.txt");
    Put(path, "old text");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As nobody: 0 refused as read-only, 1 written, 2 anything else.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        QString error;
        if (WriteFileWhole(path, "new text", &error))
            ::_exit(1);
        ::_exit(error == ReadOnlyMessage() ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Contents(path), QByteArray("old text"));
    EXPECT_EQ(Entries(dir), QStringList({"root.txt"}));
}

TEST(FileIO, StampsTellTheVersionsOfAFileApart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    EXPECT_FALSE(StampOf(path).exists);
    QString error;
    FileStamp first;
    ASSERT_TRUE(WriteFileWhole(path, "{}", &error, {}, &first));
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(StampOf(path), first);
    EXPECT_EQ(ReadRegularFile(path, 100).stamp, first);
    // The same bytes written again are another version.
    FileStamp second;
    ASSERT_TRUE(WriteFileWhole(path, "{}", &error, {}, &second));
    EXPECT_NE(second, first);
    EXPECT_EQ(StampOf(path), second);
}

TEST(FileIO, WhatIsNotAFileIsNeitherWrittenNorRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(WriteFileWhole(dir.path(), "x", &error));
    EXPECT_EQ(error, "That is a folder, not a file.");
    EXPECT_FALSE(WriteFileWhole(fifo, "x", &error));
    EXPECT_EQ(error, "That is not a regular file.");
    EXPECT_FALSE(WriteFileWhole(dir.filePath("no/such/folder/x"), "x", &error));
    EXPECT_FALSE(error.isEmpty());

    struct Case {
        QString path;
        FileReadResult::Status status;
        QString reason;
    };
    const Case cases[] = {
        {fifo, FileReadResult::NotRegular, "That is not a regular file."}, // would block when opened
        {"/dev/zero", FileReadResult::NotRegular, "That is not a regular file."}, // endless
        {dir.path(), FileReadResult::Folder, "That is a folder, not a file."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadRegularFile(c.path, 1024).status, c.status) << c.path.toStdString();
        EXPECT_EQ(NonRegularFileReason(c.path), c.reason) << c.path.toStdString();
    }
    const QString plain = dir.filePath("plain.txt");
    Put(plain, "12345");
    EXPECT_EQ(NonRegularFileReason(plain), QString());
    EXPECT_EQ(NonRegularFileReason(dir.filePath("missing")), QString());
    FileReadResult read = ReadRegularFile(plain, 5);
    EXPECT_EQ(read.status, FileReadResult::Ok);
    EXPECT_EQ(read.bytes, QByteArray("12345"));
    EXPECT_EQ(ReadRegularFile(plain, 4).status, FileReadResult::TooLarge);
    read = ReadRegularFile(dir.filePath("missing"), 4);
    EXPECT_EQ(read.status, FileReadResult::Failed);
    EXPECT_EQ(read.error, qt_error_string(ENOENT));
}

TEST(FileIO, InvalidUtf8BytesAreCounted)
{
    struct Case {
        QByteArray bytes;
        qint64 invalid;
    };
    const Case cases[] = {
        {"plain ascii text, long enough for the word loop", 0},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", 0},
        {"\xEF\xBB\xBFwith a UTF-8 byte order mark", 0},
        {"\xC0\x80", 2},           // overlong NUL
        {"\xE0\x80\xAF", 3},       // overlong slash
        {"\xED\xA0\x80", 3},       // a surrogate
        {"\xF4\x90\x80\x80", 4},   // above U+10FFFF
        {"\xF5", 1},
        {"ab\xE2\x82", 2},         // cut off at the end
        {"\xE2\x82" "ab", 2},      // cut off in the middle
        {"\x80\xBF", 2},           // lone continuation bytes
        {"latin-1 caf\xE9!", 1},
        {QByteArray("\xFF\xFEh\0i\0", 6), 2}, // UTF-16 with its byte order mark
    };
    for (const Case& c : cases)
        EXPECT_EQ(InvalidUtf8Bytes(c.bytes), c.invalid) << c.bytes.toHex().constData();
    EXPECT_EQ(InvalidUtf8Message(1), "1 byte was not valid UTF-8 and was replaced.");
    EXPECT_EQ(InvalidUtf8Message(12345), "12,345 bytes were not valid UTF-8 and were replaced.");
}
