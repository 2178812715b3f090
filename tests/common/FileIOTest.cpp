#include "FileSizeLimit.h"
#include "common/FileIO.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <array>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

const char kAccessAcl[] = "system.posix_acl_access";

// The access ACL attribute as the kernel takes it: version 2, then entries
// of tag, permissions and id (little-endian), sorted by tag and id.
QByteArray AclBytes(std::initializer_list<std::array<quint32, 3>> entries)
{
    QByteArray bytes;
    auto put = [&bytes](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return bytes;
}

QByteArray AclOf(const QString& path)
{
    QByteArray bytes(4096, Qt::Uninitialized);
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), kAccessAcl, bytes.data(), size_t(bytes.size()));
    return n < 0 ? QByteArray() : bytes.left(qsizetype(n));
}

struct Owner {
    uid_t uid;
    gid_t gid;
};

Owner OwnerOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {uid_t(-1), gid_t(-1)};
    return {st.st_uid, st.st_gid};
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

TEST(FileIO, AProcessThatIgnoresTheSizeSignalReportsAWriteTooLarge)
{
    // Under `ulimit -f` a write past the limit ends the process unless it
    // ignores SIGXFSZ, as the program does from its start.
    QTemporaryDir dir;
    const QString path = dir.filePath("big.txt");
    Put(path, "old text");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 0: refused with "File too large", 1: written, 2: another reason.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        KeepRunningPastTheFileSizeLimit();
        QString error;
        if (WriteFileWhole(path, QByteArray(64 * 1024, 'n'), &error))
            ::_exit(1);
        ::_exit(error == qt_error_string(EFBIG) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Contents(path), QByteArray("old text"));
    EXPECT_EQ(Entries(dir), QStringList({"big.txt"}));
}

TEST(FileIO, ASaveKeepsTheAccessControlListOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.txt");
    Put(path, "old text");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    // u::rw-, u:1234:rw-, g::---, mask::rw-, o::---  (ls: -rw-rw----+)
    const quint32 none = 0xFFFFFFFF;
    const QByteArray acl = AclBytes({{0x01, 6, none}, {0x02, 6, 1234}, {0x04, 0, none}, {0x10, 6, none}, {0x20, 0, none}});
    if (::setxattr(QFile::encodeName(path).constData(), kAccessAcl, acl.constData(), size_t(acl.size()), 0) != 0)
        GTEST_SKIP() << "the file system takes no access control lists: " << std::strerror(errno);
    ASSERT_EQ(ModeOf(path), 0660);
    ASSERT_EQ(AclOf(path), acl);

    QString error;
    FileStamp written;
    ASSERT_TRUE(WriteFileWhole(path, "new text", &error, {}, &written)) << error.toStdString();
    EXPECT_EQ(Contents(path), QByteArray("new text"));
    EXPECT_EQ(AclOf(path), acl);
    EXPECT_EQ(ModeOf(path), 0660); // the group bits are the mask
    EXPECT_EQ(StampOf(path), written);
    EXPECT_EQ(Entries(dir), QStringList({"shared.txt"}));

    // A failed save leaves the old file with its list.
    {
        FileSizeLimit limit(4096);
        EXPECT_FALSE(WriteFileWhole(path, QByteArray(10 * 1024, 'n'), &error));
    }
    EXPECT_EQ(Contents(path), QByteArray("new text"));
    EXPECT_EQ(AclOf(path), acl);
    EXPECT_EQ(Entries(dir), QStringList({"shared.txt"}));

    // A file without a list gets none, also in a folder whose default list
    // would give one to a new file.
    const QString plain = dir.filePath("plain.txt");
    Put(plain, "old text");
    ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0640), 0);
    const QByteArray folderDefault = AclBytes({{0x01, 7, none}, {0x02, 7, 1234}, {0x04, 5, none}, {0x10, 7, none}, {0x20, 0, none}});
    ASSERT_EQ(::setxattr(QFile::encodeName(dir.path()).constData(), "system.posix_acl_default", folderDefault.constData(),
                         size_t(folderDefault.size()), 0), 0);
    ASSERT_TRUE(WriteFileWhole(plain, "new text", &error)) << error.toStdString();
    EXPECT_EQ(AclOf(plain), QByteArray());
    EXPECT_EQ(ModeOf(plain), 0640);
}

TEST(FileIO, ASaveKeepsTheOwnerOrDropsTheSetIdBits)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to other users";
    enum Saver { Root, RootWithoutChown, Nobody };
    struct Case {
        const char* what;
        Owner owner; // of the old file
        int mode;
        Saver saver;
        Owner newOwner;
        int newMode;
    };
    const Case cases[] = {
        // Root may give the new file the old owner: nothing changes.
        {"root saves nobody's set-user-ID tool", {65534, 65534}, 04755, Root, {65534, 65534}, 04755},
        {"root saves a set-group-ID file", {0, 65534}, 02755, Root, {0, 65534}, 02755},
        {"root saves nobody's plain file", {65534, 65534}, 0644, Root, {65534, 65534}, 0644},
        // Where it may not (no CAP_CHOWN: a user namespace, a squashed
        // share), the tool is root's now and no longer set-user-ID.
        {"root without chown saves nobody's tool", {65534, 65534}, 06755, RootWithoutChown, {0, 0}, 0755},
        {"root without chown saves its own tool", {0, 0}, 04755, RootWithoutChown, {0, 0}, 04755},
        // Nobody may not give it to root: it is nobody's now, without the bits.
        {"nobody saves root's set-id file it may write", {0, 65534}, 06775, Nobody, {65534, 65534}, 0775},
        {"nobody saves root's group file", {0, 65534}, 0664, Nobody, {65534, 65534}, 0664},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QString path = dir.filePath("tool");
        Put(path, "old content");
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.owner.uid, c.owner.gid), 0) << c.what;
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(c.mode)), 0) << c.what;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // 0: written, 1: refused, 3: could not become the saver.
            if (c.saver == Nobody && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(3);
            if (c.saver == RootWithoutChown) {
                __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
                __user_cap_data_struct data[2]{};
                if (::syscall(SYS_capget, &header, data) != 0)
                    ::_exit(3);
                data[0].effective &= ~(1u << CAP_CHOWN);
                if (::syscall(SYS_capset, &header, data) != 0)
                    ::_exit(3);
            }
            QString error;
            ::_exit(WriteFileWhole(path, "new content", &error) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        ASSERT_EQ(WEXITSTATUS(status), 0) << c.what;
        EXPECT_EQ(Contents(path), QByteArray("new content")) << c.what;
        const Owner owner = OwnerOf(path);
        EXPECT_EQ(owner.uid, c.newOwner.uid) << c.what;
        EXPECT_EQ(owner.gid, c.newOwner.gid) << c.what;
        EXPECT_EQ(ModeOf(path), c.newMode) << c.what << ": " << std::oct << ModeOf(path);
        EXPECT_EQ(Entries(dir), QStringList({"tool"})) << c.what;
    }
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
