#include "ChildProcess.h"
#include "FileSizeLimit.h"
#include "common/FileIO.h"
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <map>
#include <functional>
#include <optional>
#include <vector>
#include <iostream>
#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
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
        // share), the file is written in place and stays nobody's tool.
        {"root without chown saves nobody's tool", {65534, 65534}, 06755, RootWithoutChown, {65534, 65534}, 06755},
        {"root without chown saves its own tool", {0, 0}, 04755, RootWithoutChown, {0, 0}, 04755},
        // Nobody may not give it to root: written in place, it stays root's,
        // and the system drops the set-ID bits, as for any write by another.
        {"nobody saves root's set-id file it may write", {0, 65534}, 06775, Nobody, {0, 65534}, 0775},
        {"nobody saves root's group file", {0, 65534}, 0664, Nobody, {0, 65534}, 0664},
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

namespace {
const quint32 kNoId = 0xFFFFFFFF;

struct Saver {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    bool mayChown = true; // false: root without CAP_CHOWN
};

bool Become(const Saver& saver)
{
    if (::setgroups(saver.groups.size(), saver.groups.data()) != 0 || ::setresgid(saver.gid, saver.gid, saver.gid) != 0
        || ::setresuid(saver.uid, saver.uid, saver.uid) != 0)
        return false;
    if (!saver.mayChown) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (::syscall(SYS_capget, &header, data) != 0)
            return false;
        data[0].effective &= ~(1u << CAP_CHOWN);
        if (::syscall(SYS_capset, &header, data) != 0)
            return false;
    }
    return true;
}

// Runs `work` in a child process as `saver`; returns what it returned, or
// why it could not run.
QByteArray RunAs(const Saver& saver, const std::function<QByteArray()>& work)
{
    return RunInChildProcess([&] { return Become(saver); }, work, "(could not become the saver)");
}

// "ok", or what WriteFileWhole said.
QByteArray Save(const QString& path, const QByteArray& bytes)
{
    QString error;
    return WriteFileWhole(path, bytes, &error) ? QByteArray("ok") : error.toUtf8();
}

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0;
};

Identity IdentityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, st.st_nlink};
}

void Give(const QString& path, Owner owner, int mode)
{
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner.uid, owner.gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

// A folder that the savers below may write: open to all, or set-group-ID
// and of another group.
void OpenFolder(const QTemporaryDir& dir, gid_t setGroup = gid_t(-1))
{
    const QByteArray native = QFile::encodeName(dir.path());
    if (setGroup != gid_t(-1)) {
        ASSERT_EQ(::chown(native.constData(), 0, setGroup), 0);
        ASSERT_EQ(::chmod(native.constData(), 02777), 0);
    } else {
        ASSERT_EQ(::chmod(native.constData(), 0777), 0);
    }
}
} // namespace

TEST(FileIO, ASaveBySomeoneWhoMayWriteButNotOwnTheFileKeepsWhoOwnsAndReadsIt)
{
    // A new file would be the saver's (and of the saver's or the folder's
    // group): the file is written in place, and its owner, group, mode,
    // list and hard links stay.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    struct Case {
        const char* what;
        int mode;
        QByteArray acl; // empty: none
        Saver saver;
        gid_t folderGroup; // set-group-ID folder of that group, or -1
    };
    // u::rw-, u:4003:rw-, g::r--, mask::rw-, o::---
    const QByteArray shared = AclBytes({{0x01, 6, kNoId}, {0x02, 6, 4003}, {0x04, 4, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}});
    // u::rw-, u:4003:rw-, g::---, mask::rw-, o::---
    const QByteArray sharedOnly = AclBytes({{0x01, 6, kNoId}, {0x02, 6, 4003}, {0x04, 0, kNoId}, {0x10, 6, kNoId}, {0x20, 0, kNoId}});
    const Case cases[] = {
        {"a member of the file's group", 0660, {}, {4003, 4003, {4002}}, gid_t(-1)},
        {"a member of the file's group, in a set-group-ID folder", 0660, {}, {4003, 4003, {4002}}, 4005},
        {"a user the list lets write a 0600 file", 0600, sharedOnly, {4003, 4003, {}}, gid_t(-1)},
        {"a user the list lets write, in a set-group-ID folder", 0640, shared, {4003, 4003, {}}, 4005},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        OpenFolder(dir, c.folderGroup);
        const QString path = dir.filePath("file");
        const QString alias = dir.filePath("alias");
        Put(path, "old text of the owner");
        Give(path, {4001, 4002}, c.mode);
        if (!c.acl.isEmpty()
            && ::setxattr(QFile::encodeName(path).constData(), kAccessAcl, c.acl.constData(), size_t(c.acl.size()), 0) != 0)
            GTEST_SKIP() << "the file system takes no access control lists: " << std::strerror(errno);
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(alias).constData()), 0);
        const int mode = ModeOf(path);
        const Identity before = IdentityOf(path);

        EXPECT_EQ(RunAs(c.saver, [&] { return Save(path, "new text"); }), "ok") << c.what;
        EXPECT_EQ(Contents(path), QByteArray("new text")) << c.what;
        const Owner owner = OwnerOf(path);
        EXPECT_EQ(owner.uid, 4001u) << c.what;
        EXPECT_EQ(owner.gid, 4002u) << c.what;
        EXPECT_EQ(ModeOf(path), mode) << c.what << ": " << std::oct << ModeOf(path);
        EXPECT_EQ(AclOf(path), c.acl) << c.what;
        const Identity after = IdentityOf(path);
        EXPECT_EQ(after.inode, before.inode) << c.what;
        EXPECT_EQ(after.links, nlink_t(2)) << c.what;
        EXPECT_EQ(Contents(alias), QByteArray("new text")) << c.what;
        EXPECT_EQ(Entries(dir), QStringList({"alias", "file"})) << c.what;
    }
}

namespace {
QByteArray gSteps;

// Whether user 4010 (in no group of the files here) may open `file`.
bool OutsiderMayOpen(const QString& file)
{
    const pid_t child = ::fork();
    if (child < 0)
        return true;
    if (child == 0) {
        if (!Become({4010, 4010, {}}))
            ::_exit(2);
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 1;
}

void NoteWhoMayOpen(SaveStep step, const QString& file)
{
    static const char* const names[] = {"created", "written", "old text kept"};
    gSteps += QByteArray(names[int(step)]) + (OutsiderMayOpen(file) ? ": open; " : ": closed; ");
}
} // namespace

TEST(FileIO, NoOneTheFileKeepsOutMayOpenItsNewTextWhileItIsSaved)
{
    // The folder's default list lets user 4010 read new files; the file's
    // mode keeps 4010 out. At no step of a save may 4010 open a file that
    // holds (or will hold) its new text or its old text.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    struct Case {
        const char* what;
        Saver saver;
        QByteArray steps;
    };
    const Case cases[] = {
        {"root replaces the file", {0, 0, {}}, "created: closed; written: closed; "},
        {"root without chown writes it in place", {0, 0, {}, false}, "created: closed; old text kept: closed; "},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        OpenFolder(dir);
        // u::rwx, u:4010:rw-, g::rwx, mask::rwx, o::---
        const QByteArray folderDefault =
            AclBytes({{0x01, 7, kNoId}, {0x02, 6, 4010}, {0x04, 7, kNoId}, {0x10, 7, kNoId}, {0x20, 0, kNoId}});
        if (::setxattr(QFile::encodeName(dir.path()).constData(), "system.posix_acl_default", folderDefault.constData(),
                       size_t(folderDefault.size()), 0) != 0)
            GTEST_SKIP() << "the file system takes no access control lists: " << std::strerror(errno);
        // The default list does let 4010 open a new file of the usual mode.
        const QString probe = dir.filePath("probe");
        Put(probe, "probe");
        ASSERT_TRUE(OutsiderMayOpen(probe));
        ASSERT_TRUE(QFile::remove(probe));

        const QString path = dir.filePath("file");
        Put(path, "old text");
        Give(path, {4001, 4002}, 0640);
        ASSERT_EQ(::removexattr(QFile::encodeName(path).constData(), kAccessAcl), 0); // taken from the folder
        ASSERT_FALSE(OutsiderMayOpen(path));
        const QByteArray steps = RunAs(c.saver, [&] {
            gSteps.clear();
            SetSaveStepWatcherForTesting(NoteWhoMayOpen);
            return Save(path, "new text") + "; " + gSteps;
        });
        EXPECT_EQ(steps, "ok; " + c.steps) << c.what;
        EXPECT_EQ(Contents(path), QByteArray("new text")) << c.what;
        EXPECT_FALSE(OutsiderMayOpen(path)) << c.what;
        EXPECT_EQ(ModeOf(path), 0640) << c.what;
        EXPECT_EQ(AclOf(path), QByteArray()) << c.what;
        EXPECT_EQ(Entries(dir), QStringList({"file"})) << c.what;
    }
}

namespace {
rlim_t gLimitOnceKept = 0;

void LowerTheLimitOnceKept(SaveStep step, const QString&)
{
    if (step != SaveStep::OldTextKept || gLimitOnceKept == 0)
        return;
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = gLimitOnceKept;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}
} // namespace

TEST(FileIO, AFailedWriteInPlaceKeepsTheOldTextOrSaysWhereItIs)
{
    // A group member saves another user's file, so it is written in place,
    // under a file size limit: from the start, or lowered once the old text
    // is copied, so that putting it back fails too.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const QString tooLarge = qt_error_string(EFBIG);
    struct Case {
        const char* what;
        int oldSize;
        int mode;
        rlim_t limitFromStart; // 0: none
        rlim_t limitOnceKept; // 0: none
        QString error; // a leading part of it, when the copy stays
        bool copyStays;
        bool folderClosed = false;
    };
    const Case cases[] = {
        {"the new text passes the limit", 100, 0660, 4096, 0, tooLarge, false},
        {"the old text passes it", 6000, 0660, 4096, 0,
         "could not keep a copy of its old text beside it (" + tooLarge + "), so it was left as it was.", false},
        {"putting the old text back passes it", 6000, 0660, 0, 4096,
         tooLarge + ". The file is only partly written; its old text is in ", true},
        {"a file the saver may write but not read", 100, 0620, 0, 0,
         "it is another user's file that this user may write but not read, and rewriting it needs a copy of its old "
         "text first.",
         false},
        {"a folder where the saver may not create the copy", 100, 0660, 0, 0, qt_error_string(EACCES), false, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        if (c.folderClosed)
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        else
            OpenFolder(dir);
        const QString path = dir.filePath("file");
        const QString alias = dir.filePath("alias");
        const QByteArray old(c.oldSize, 'o');
        Put(path, old);
        Give(path, {4001, 4002}, c.mode);
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(alias).constData()), 0);
        const Identity before = IdentityOf(path);

        const QByteArray said = RunAs({4003, 4003, {4002}}, [&] {
            gLimitOnceKept = c.limitOnceKept;
            SetSaveStepWatcherForTesting(LowerTheLimitOnceKept);
            std::optional<FileSizeLimit> limit;
            if (c.limitFromStart)
                limit.emplace(c.limitFromStart);
            else
                std::signal(SIGXFSZ, SIG_IGN);
            return Save(path, QByteArray(10 * 1024, 'n'));
        });
        const QString error = QString::fromUtf8(said);
        if (!c.copyStays) {
            EXPECT_EQ(error, c.error) << c.what;
            EXPECT_EQ(Contents(path), old) << c.what;
            EXPECT_EQ(Entries(dir), QStringList({"alias", "file"})) << c.what;
        } else {
            // Named in the message, and only the saver may open it.
            ASSERT_TRUE(error.startsWith(c.error)) << c.what << ": " << said.constData();
            const QString copy = error.mid(c.error.size());
            EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(path).absolutePath()) << c.what;
            EXPECT_EQ(Contents(copy), old) << c.what;
            EXPECT_EQ(ModeOf(copy), 0600) << c.what;
            EXPECT_EQ(OwnerOf(copy).uid, 4003u) << c.what;
            EXPECT_EQ(Entries(dir), QStringList({QFileInfo(copy).fileName(), "alias", "file"})) << c.what;
            EXPECT_FALSE(IsTemporaryNameOf(QFile::encodeName(QFileInfo(path).fileName()), QFile::encodeName(QFileInfo(copy).fileName())))
                << c.what;
        }
        EXPECT_EQ(OwnerOf(path).uid, 4001u) << c.what;
        EXPECT_EQ(OwnerOf(path).gid, 4002u) << c.what;
        EXPECT_EQ(ModeOf(path), c.mode) << c.what;
        EXPECT_EQ(IdentityOf(path).inode, before.inode) << c.what;
        EXPECT_EQ(IdentityOf(alias).inode, before.inode) << c.what;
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

namespace {
// Every entry under `root` as it is on disk, links not followed: a folder,
// a link and the text it holds, or a file and its bytes.
std::map<QString, QByteArray> Tree(const QString& root)
{
    std::map<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        QByteArray what = "?";
        if (::lstat(native.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                what = "folder";
            } else if (S_ISLNK(st.st_mode)) {
                QByteArray text(4096, Qt::Uninitialized);
                const ssize_t n = ::readlink(native.constData(), text.data(), size_t(text.size()));
                what = "link -> " + text.left(qsizetype(std::max<ssize_t>(n, 0)));
            } else if (S_ISREG(st.st_mode)) {
                what = "file: " + Contents(path);
            }
        }
        tree[QDir(root).relativeFilePath(path)] = what;
    }
    return tree;
}
} // namespace

// A save through links writes the file the system opens through the path,
// at every hop: a relative link's target is taken from the real folder that
// holds the link, which is another one than its path's text when a folder
// on the way is itself a link. Nothing else is created or changed, and the
// links stay links.
TEST(FileIO, ASaveThroughLinksWritesTheFileTheSystemOpens)
{
    struct Entry {
        const char* path;
        const char* link; // null: a folder (no file) or a file holding `text`
        const char* text;
    };
    struct Case {
        const char* what;
        std::vector<Entry> tree; // a link starting with "/" is taken from the root
        const char* save;
        const char* writes; // null: refused
    };
    const Case cases[] = {
        {"a relative link in a linked folder",
         {{"home", nullptr, nullptr}, {"work/proj", nullptr, nullptr}, {"home/proj", "../work/proj", nullptr},
          {"work/proj/notes.txt", "../notes.txt", nullptr}, {"work/notes.txt", nullptr, "old"}},
         "home/proj/notes.txt", "work/notes.txt"},
        {"the same with a file where the link's text would lead",
         {{"home", nullptr, nullptr}, {"work/proj", nullptr, nullptr}, {"home/proj", "../work/proj", nullptr},
          {"work/proj/notes.txt", "../notes.txt", nullptr}, {"work/notes.txt", nullptr, "old"},
          {"home/notes.txt", nullptr, "unrelated"}},
         "home/proj/notes.txt", "work/notes.txt"},
        {"a chain of relative and absolute hops through linked folders",
         {{"a", nullptr, nullptr}, {"b/c", nullptr, nullptr}, {"d/e", nullptr, nullptr}, {"f", nullptr, nullptr},
          {"a/in", "../b/c", nullptr}, {"b/c/one", "../two", nullptr}, {"b/lnk", "../d/e", nullptr},
          {"b/two", "lnk/../three", nullptr}, {"d/three", "/f/four", nullptr}, {"f/four", nullptr, "old"},
          {"a/two", nullptr, "unrelated"}, {"b/three", nullptr, "unrelated"}},
         "a/in/one", "f/four"},
        {"an absolute link with a step up after a linked folder",
         {{"home", nullptr, nullptr}, {"work/proj", nullptr, nullptr}, {"home/proj", "../work/proj", nullptr},
          {"link.txt", "/home/proj/../notes.txt", nullptr}, {"work/notes.txt", nullptr, "old"},
          {"home/notes.txt", nullptr, "unrelated"}},
         "link.txt", "work/notes.txt"},
        {"a relative link with a step up after a linked folder",
         {{"home", nullptr, nullptr}, {"work/proj", nullptr, nullptr}, {"home/proj", "../work/proj", nullptr},
          {"a/link.txt", "../home/proj/../notes.txt", nullptr}, {"home/notes.txt", nullptr, "unrelated"}},
         "a/link.txt", "work/notes.txt"},
        {"a dangling link in a linked folder",
         {{"home", nullptr, nullptr}, {"work/proj", nullptr, nullptr}, {"home/proj", "../work/proj", nullptr},
          {"work/proj/new.txt", "../new.txt", nullptr}},
         "home/proj/new.txt", "work/new.txt"},
        {"a path with a step up after a linked folder",
         {{"home", nullptr, nullptr}, {"work/proj", nullptr, nullptr}, {"home/proj", "../work/proj", nullptr},
          {"work/notes.txt", nullptr, "old"}, {"home/notes.txt", nullptr, "unrelated"}},
         "home/proj/../notes.txt", "work/notes.txt"},
        {"a loop of links", {{"one", "two", nullptr}, {"two", "one", nullptr}}, "one", nullptr},
        {"a folder that links to itself", {{"loop", "loop", nullptr}}, "loop/x.txt", nullptr},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        for (const Entry& e : c.tree) {
            const QString path = root + "/" + e.path;
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (e.link) {
                const QString text = e.link[0] == '/' ? root + e.link : QString(e.link);
                ASSERT_EQ(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(path).constData()), 0) << e.path;
            } else if (e.text) {
                Put(path, e.text);
            } else {
                ASSERT_TRUE(QDir().mkpath(path)) << e.path;
            }
        }
        const QString path = root + "/" + c.save;
        std::map<QString, QByteArray> want = Tree(root);
        for (const QByteArray& bytes : {QByteArray("saved once"), QByteArray("saved twice, longer")}) {
            QString error;
            EXPECT_EQ(WriteFileWhole(path, bytes, &error), c.writes != nullptr) << c.what << ": " << error.toStdString();
            if (c.writes) {
                want[c.writes] = "file: " + bytes;
                EXPECT_EQ(ReadRegularFile(path, 100).bytes, bytes) << c.what;
            } else {
                EXPECT_FALSE(error.isEmpty()) << c.what;
            }
            EXPECT_EQ(Tree(root), want) << c.what;
        }
    }
}

namespace {
// The names in a folder as the system holds them: bytes, sorted.
QByteArrayList NamesAt(const QByteArray& folder)
{
    QByteArrayList names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QByteArrayList NamesIn(const QString& folder)
{
    return NamesAt(QFile::encodeName(folder));
}

QByteArray BytesAt(const QByteArray& native)
{
    // Opened by its bytes: a name that is not UTF-8 does not survive a
    // QString.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(missing)";
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

void PutAt(const QByteArray& native, const QByteArray& bytes)
{
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << native.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

bool HasTemporary(const QString& folder)
{
    for (const QByteArray& name : NamesIn(folder)) {
        if (name.endsWith(".tmp") || name.endsWith(".old"))
            return true;
    }
    return false;
}
} // namespace

// A link's text is a name in bytes: one that is not UTF-8 (an old Latin-1
// name), or that starts with a byte order mark, names exactly that file.
TEST(FileIO, ASaveThroughALinkTakesTheLinksTextAsBytes)
{
    struct Case {
        const char* what;
        QByteArray linkText;
        bool exists; // the file the link names is there
        QByteArray unrelated; // a file that must stay as it is, or empty
    };
    const Case cases[] = {
        {"a Latin-1 name", "caf\xe9.txt", true, {}},
        {"a name that starts with a byte order mark", "\xef\xbb\xbfreport.txt", true, "report.txt"},
        {"a Latin-1 name in a Latin-1 folder", "d\xe9j\xe0/caf\xe9.txt", true, {}},
        {"a Latin-1 name not there yet", "n\xe9w.txt", false, {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path()) + '/';
        if (c.linkText.contains('/'))
            ASSERT_EQ(::mkdir((root + c.linkText.left(c.linkText.indexOf('/'))).constData(), 0755), 0);
        if (c.exists)
            PutAt(root + c.linkText, "old text");
        if (!c.unrelated.isEmpty())
            PutAt(root + c.unrelated, "unrelated");
        ASSERT_EQ(::symlink(c.linkText.constData(), (root + "link.txt").constData()), 0) << c.what;
        const QByteArrayList before = NamesIn(dir.path());

        QString error;
        EXPECT_TRUE(WriteFileWhole(dir.filePath("link.txt"), "new text", &error)) << c.what << ": " << error.toStdString();
        EXPECT_EQ(BytesAt(root + c.linkText), QByteArray("new text")) << c.what;
        EXPECT_EQ(BytesAt(root + "link.txt"), QByteArray("new text")) << c.what;
        if (!c.unrelated.isEmpty())
            EXPECT_EQ(BytesAt(root + c.unrelated), QByteArray("unrelated")) << c.what;
        QByteArrayList want = before;
        if (!c.exists && !c.linkText.contains('/')) {
            want.push_back(c.linkText);
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(NamesIn(dir.path()), want) << c.what;
        if (c.linkText.contains('/'))
            EXPECT_EQ(NamesAt(root + c.linkText.left(c.linkText.indexOf('/'))).size(), 1) << c.what;
        struct stat st {};
        ASSERT_EQ(::lstat((root + "link.txt").constData(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
        // Removed by their bytes: QDir cannot name them.
        ::unlink((root + c.linkText).constData());
        if (c.linkText.contains('/'))
            ::rmdir((root + c.linkText.left(c.linkText.indexOf('/'))).constData());
    }
}

namespace {
// A switch of the system's file rules (/proc/sys/fs/NAME), or -1 where it
// cannot be read. Tests only read these: one switch serves the whole
// machine and every test running on it.
int SystemSwitch(const char* name)
{
    QFile f(QStringLiteral("/proc/sys/fs/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const int value = f.readAll().trimmed().toInt(&ok);
    return ok ? value : -1;
}
} // namespace

// With fs.protected_symlinks on, the system follows a link in a sticky
// world-writable folder (a shared /tmp) only for the link's owner or the
// folder's: a link another user planted there is refused, as the shell's
// write through it is, and the file it names is left alone.
TEST(FileIO, ALinkTheSystemRefusesToFollowIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    // Debian turns the switch on; a container may have it off.
    if (SystemSwitch("protected_symlinks") < 1)
        GTEST_SKIP() << "fs.protected_symlinks is off here (or unreadable), so the system follows every link";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString shared = dir.filePath("shared");
    const QString alice = dir.filePath("alice");
    ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    ASSERT_EQ(::mkdir(QFile::encodeName(alice).constData(), 0755), 0);
    ASSERT_EQ(::chown(QFile::encodeName(alice).constData(), 4444, 4444), 0);
    const QString important = alice + "/important.txt";
    Put(important, "alice's file");
    Give(important, {4444, 4444}, 0644);
    const QString own = alice + "/own.txt";
    Put(own, "alice's other file");
    Give(own, {4444, 4444}, 0644);
    const Saver planter{65534, 65534, {}};
    const Saver alicia{4444, 4444, {}};
    auto plant = [](const Saver& who, const QString& text, const QString& link) {
        return RunAs(who, [&] {
            return ::symlink(QFile::encodeName(text).constData(), QFile::encodeName(link).constData()) == 0
                ? QByteArray("ok") : QByteArray(std::strerror(errno));
        });
    };
    ASSERT_EQ(plant(planter, "../alice/important.txt", shared + "/report.txt"), "ok");
    ASSERT_EQ(plant(alicia, "../alice/own.txt", shared + "/mine.txt"), "ok");
    ASSERT_EQ(plant(planter, "../alice/new.txt", shared + "/new.txt"), "ok");

    // Another's link: refused with the system's reason; her own: followed.
    EXPECT_EQ(RunAs(alicia, [&] { return Save(shared + "/report.txt", "report text"); }),
              qt_error_string(EACCES).toUtf8());
    EXPECT_EQ(Contents(important), QByteArray("alice's file"));
    // Also where it would make a new file.
    EXPECT_EQ(RunAs(alicia, [&] { return Save(shared + "/new.txt", "report text"); }), qt_error_string(EACCES).toUtf8());
    EXPECT_EQ(RunAs(alicia, [&] { return Save(shared + "/mine.txt", "new text"); }), "ok");
    EXPECT_EQ(Contents(own), QByteArray("new text"));
    EXPECT_EQ(NamesIn(shared), QByteArrayList({"mine.txt", "new.txt", "report.txt"}));
    EXPECT_EQ(NamesIn(alice), QByteArrayList({"important.txt", "own.txt"}));
}

// With fs.protected_regular on, the system refuses an open that may create
// (the shell's `>`) of an existing file in a sticky shared folder to all
// but the file's owner, and anyone where the file is the folder owner's:
// root too, and also for a hard link there to a file elsewhere. A save is
// such a write: it is refused with the system's reason and leaves the file
// as it was, whether it would have renamed a new file over it (root) or
// rewritten it in place. At 2 the rule also holds in a folder only its
// group may write.
TEST(FileIO, AFileTheSystemWillNotOpenForWritingByNameIsNotSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const int protection = SystemSwitch("protected_regular");
    if (protection < 1)
        GTEST_SKIP() << "fs.protected_regular is off here (or unreadable), so the system lets these writes through";
    enum Place { InFolder, HardLinkToHome, ThroughOwnLink };
    struct Case {
        const char* what;
        Saver saver;
        Owner folder; // of the sticky folder
        int folderMode;
        Owner file;
        int fileMode;
        Place place;
        int needs; // the switch's value the case needs
        bool refused;
    };
    const Saver user{4444, 4444, {}};
    const Saver root{0, 0, {}};
    const Case cases[] = {
        {"user 4444 over nobody's 0666 file", user, {0, 0}, 01777, {65534, 65534}, 0666, InFolder, 1, true},
        {"root over nobody's 0644 file", root, {0, 0}, 01777, {65534, 65534}, 0644, InFolder, 1, true},
        {"root over nobody's 0666 file", root, {0, 0}, 01777, {65534, 65534}, 0666, InFolder, 1, true},
        {"root over nobody's file in user 5555's folder", root, {5555, 5555}, 01777, {65534, 65534}, 0666, InFolder, 1, true},
        {"user 4444 over its folder's file of nobody", user, {4444, 4444}, 01777, {65534, 65534}, 0666, InFolder, 1, true},
        {"user 4444 over a hard link to user 5555's 0666 file", user, {0, 0}, 01777, {5555, 5555}, 0666, HardLinkToHome, 1, true},
        {"user 4444 through its own link to nobody's file", user, {0, 0}, 01777, {65534, 65534}, 0666, ThroughOwnLink, 1, true},
        {"user 4444 in the group of a 1770 folder", user, {0, 4444}, 01770, {65534, 4444}, 0666, InFolder, 2, true},
        // What the system lets through is saved.
        {"user 4444 over its own file", user, {0, 0}, 01777, {4444, 4444}, 0644, InFolder, 1, false},
        {"user 4444 over the folder owner's 0666 file", user, {0, 0}, 01777, {0, 0}, 0666, InFolder, 1, false},
        {"root over nobody's file in nobody's folder", root, {65534, 65534}, 01777, {65534, 65534}, 0644, InFolder, 1, false},
    };
    for (const Case& c : cases) {
        if (protection < c.needs)
            continue; // the system lets it through here
        QTemporaryDir dir;
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString shared = dir.filePath("S");
        ASSERT_EQ(::mkdir(QFile::encodeName(shared).constData(), 0700), 0);
        Give(shared, c.folder, c.folderMode);
        const QString report = shared + "/report.txt";
        QString file = report; // where the text lives
        QString path = report; // what the saver saves
        if (c.place == HardLinkToHome) {
            const QString home = dir.filePath("home");
            ASSERT_EQ(::mkdir(QFile::encodeName(home).constData(), 0755), 0);
            Give(home, c.file, 0755);
            file = home + "/notes.txt";
        }
        Put(file, "old text");
        Give(file, c.file, c.fileMode);
        if (c.place == HardLinkToHome)
            ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(report).constData()), 0);
        if (c.place == ThroughOwnLink) {
            path = dir.filePath("mine.txt");
            ASSERT_TRUE(QFile::link("S/report.txt", path));
        }
        const QByteArrayList names = NamesIn(shared);

        // The system's answer to the shell's `>` as the saver, then the save.
        const QByteArray out = RunAs(c.saver, [&] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            QByteArray said = fd >= 0 ? QByteArray("ok") : qt_error_string(errno).toUtf8();
            if (fd >= 0)
                ::close(fd);
            return said + "; " + Save(path, "new text");
        });
        const QByteArray refused = qt_error_string(EACCES).toUtf8();
        EXPECT_EQ(out, c.refused ? refused + "; " + refused : QByteArray("ok; ok")) << c.what;
        EXPECT_EQ(Contents(file), c.refused ? QByteArray("old text") : QByteArray("new text")) << c.what;
        const Owner owner = OwnerOf(file);
        EXPECT_EQ(owner.uid, c.file.uid) << c.what;
        EXPECT_EQ(owner.gid, c.file.gid) << c.what;
        EXPECT_EQ(ModeOf(file), c.fileMode) << c.what;
        EXPECT_EQ(NamesIn(shared), names) << c.what;
    }
}

// A path through /proc/PID/root leads into that process's mount namespace;
// a link there with a step up ("../share/conf.txt", as /etc/resolv.conf
// often is) leads on inside it. The save writes that file, never the host's
// file of the same name.
TEST(FileIO, ASaveThroughAnotherMountNamespaceWritesTheFileThePathOpens)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a mount namespace";
    QTemporaryDir dir;
    const QString c = QFileInfo(dir.path()).canonicalFilePath() + "/c";
    ASSERT_TRUE(QDir().mkpath(c + "/etc"));
    ASSERT_TRUE(QDir().mkpath(c + "/share"));
    Put(c + "/share/conf.txt", "host file");
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const QByteArray mountPoint = QFile::encodeName(c);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Its own namespace, with a tmpfs at c/ the host does not see.
        ::close(ready[0]);
        ::close(done[1]);
        char status = 'x';
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, nullptr) == 0
            && ::mkdir((mountPoint + "/etc").constData(), 0755) == 0 && ::mkdir((mountPoint + "/share").constData(), 0755) == 0
            && ::symlink("../share/conf.txt", (mountPoint + "/etc/conf").constData()) == 0) {
            const int fd = ::open((mountPoint + "/share/conf.txt").constData(), O_WRONLY | O_CREAT, 0644);
            if (fd >= 0 && ::write(fd, "namespace file", 14) == 14)
                status = 'y';
            ::close(fd);
        }
        if (::write(ready[1], &status, 1) != 1)
            ::_exit(1);
        char ignored;
        while (::read(done[0], &ignored, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char status = 'x';
    const bool made = ::read(ready[0], &status, 1) == 1 && status == 'y';
    ::close(ready[0]);
    QString error;
    bool saved = false;
    QByteArray inside;
    const QString root = QStringLiteral("/proc/%1/root").arg(child);
    if (made) {
        saved = WriteFileWhole(root + c + "/etc/conf", "new text", &error);
        inside = Contents(root + c + "/share/conf.txt");
    }
    ::close(done[1]);
    int wstatus = 0;
    ::waitpid(child, &wstatus, 0);
    if (!made)
        GTEST_SKIP() << "no mount namespace could be made here";
    EXPECT_TRUE(saved) << error.toStdString();
    EXPECT_EQ(inside, QByteArray("new text"));
    EXPECT_EQ(Contents(c + "/share/conf.txt"), QByteArray("host file"));
    EXPECT_EQ(NamesIn(c + "/share"), QByteArrayList({"conf.txt"}));
}

// The system follows at most 40 links in one path, counting linked folders
// on the way with the links at the end. A chain it refuses to open is not
// saved either, with the system's reason.
TEST(FileIO, ASaveFollowsNoMoreLinksThanTheSystemDoes)
{
    struct Case {
        int links; // each reached through a linked folder: twice as many for the system
        bool saved;
    };
    for (const Case& c : {Case{20, true}, Case{21, false}}) {
        QTemporaryDir dir;
        const QString root = dir.path();
        ASSERT_TRUE(QDir().mkpath(root + "/d"));
        ASSERT_TRUE(QFile::link("d", root + "/D"));
        Put(root + "/f", "old text");
        for (int i = 1; i < c.links; ++i)
            ASSERT_TRUE(QFile::link(QStringLiteral("../D/l%1").arg(i + 1), root + QStringLiteral("/d/l%1").arg(i)));
        ASSERT_TRUE(QFile::link("../f", root + QStringLiteral("/d/l%1").arg(c.links)));
        const QByteArray path = QFile::encodeName(root + "/D/l1");
        // Asked again on ELOOP, as the save asks: a mount changed anywhere
        // meanwhile can make the system count links twice.
        int fd = -1;
        for (int ask = 0; ask < 16 && fd < 0; ++ask)
            fd = ::open(path.constData(), O_RDONLY);
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        ASSERT_EQ(fd >= 0, c.saved) << c.links << ": the system's count differs here";

        QString error;
        EXPECT_EQ(WriteFileWhole(root + "/D/l1", "new text", &error), c.saved) << c.links << ": " << error.toStdString();
        if (c.saved) {
            EXPECT_EQ(Contents(root + "/f"), QByteArray("new text")) << c.links;
        } else {
            EXPECT_EQ(error, qt_error_string(code)) << c.links;
            EXPECT_EQ(code, ELOOP);
            EXPECT_EQ(Contents(root + "/f"), QByteArray("old text")) << c.links;
        }
        EXPECT_FALSE(HasTemporary(root)) << c.links;
        EXPECT_FALSE(HasTemporary(root + "/d")) << c.links;
    }
}

// Mounts made and removed elsewhere (here in a namespace of a child's own)
// make the system walk some paths again, counting their links twice: a
// path of 40 links then gets ELOOP from it now and then. A save through
// such a path is not refused for that.
TEST(FileIO, ASaveThroughFortyLinksHoldsWhileMountsChangeElsewhere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a mount namespace";
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + "/d"));
    ASSERT_TRUE(QDir().mkpath(root + "/m"));
    ASSERT_TRUE(QFile::link("d", root + "/D"));
    Put(root + "/f", "old text");
    constexpr int links = 20; // each through the linked folder: 40 for the system
    for (int i = 1; i < links; ++i)
        ASSERT_TRUE(QFile::link(QStringLiteral("../D/l%1").arg(i + 1), root + QStringLiteral("/d/l%1").arg(i)));
    ASSERT_TRUE(QFile::link("../f", root + QStringLiteral("/d/l%1").arg(links)));

    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const QByteArray mountPoint = QFile::encodeName(root + "/m");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Mounts and removes a tmpfs until the parent is done.
        ::close(ready[0]);
        ::close(done[1]);
        const bool made = ::unshare(CLONE_NEWNS) == 0
            && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, nullptr) == 0
            && ::umount2(mountPoint.constData(), 0) == 0;
        const char status = made ? 'y' : 'x';
        if (::write(ready[1], &status, 1) != 1 || !made)
            ::_exit(1);
        ::fcntl(done[0], F_SETFL, O_NONBLOCK);
        char ignored;
        while (::read(done[0], &ignored, 1) < 0 && errno == EAGAIN) {
            if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, nullptr) == 0)
                ::umount2(mountPoint.constData(), 0);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char status = 'x';
    const bool made = ::read(ready[0], &status, 1) == 1 && status == 'y';
    ::close(ready[0]);
    int refused = 0;
    QString firstError;
    WriteOptions options;
    options.flushToDisk = false;
    if (made) {
        for (int save = 0; save < 1000; ++save) {
            QString error;
            if (!WriteFileWhole(root + "/D/l1", QByteArray::number(save), &error, options)) {
                if (refused++ == 0)
                    firstError = error;
            }
        }
    }
    ::close(done[1]);
    int wstatus = 0;
    ::waitpid(child, &wstatus, 0);
    if (!made)
        GTEST_SKIP() << "no mount namespace could be made here";
    EXPECT_EQ(refused, 0) << firstError.toStdString();
    EXPECT_EQ(Contents(root + "/f"), QByteArray("999"));
    EXPECT_FALSE(HasTemporary(root + "/d"));
    EXPECT_FALSE(HasTemporary(root));
}

namespace {
QString gFlipRoot;
int gFlips = 0; // left to make; -1: at every save step

// Switches the linked folder "p" between "a" and "b" the way deploy tools
// do (a new link renamed over the old one), while a save is under way.
void FlipLinkedFolder(SaveStep step, const QString&)
{
    if (step != SaveStep::TemporaryCreated || gFlips == 0)
        return;
    if (gFlips > 0)
        --gFlips;
    const QByteArray p = QFile::encodeName(gFlipRoot + "/p");
    char now[8] = {};
    const ssize_t n = ::readlink(p.constData(), now, sizeof now - 1);
    const char* next = n == 1 && now[0] == 'a' ? "b" : "a";
    ::unlink((p + ".new").constData());
    if (::symlink(next, (p + ".new").constData()) == 0)
        ::rename((p + ".new").constData(), p.constData());
}
} // namespace

// A linked folder switched while a save goes through it: the save writes
// the file the path opens when it replaces it (taken again from the start
// when the path led elsewhere meanwhile), or fails and says so; either way
// its temporary file is gone, from whichever folder it was made in.
TEST(FileIO, ASaveThroughAFolderSwitchedMeanwhileLeavesNoTemporary)
{
    struct Case {
        const char* what;
        int flips;
        const char* writes; // null: refused
    };
    const Case cases[] = {
        {"switched once", 1, "b/x.txt"},
        {"switched at every try", -1, nullptr},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        gFlipRoot = dir.path();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("a")));
        ASSERT_TRUE(QDir().mkpath(dir.filePath("b")));
        Put(dir.filePath("a/x.txt"), "a");
        Put(dir.filePath("b/x.txt"), "b");
        ASSERT_TRUE(QFile::link("a", dir.filePath("p")));
        ASSERT_TRUE(QFile::link("x.txt", dir.filePath("a/l")));
        ASSERT_TRUE(QFile::link("../b/x.txt", dir.filePath("b/l")));
        gFlips = c.flips;
        SetSaveStepWatcherForTesting(FlipLinkedFolder);
        QString error;
        const bool saved = WriteFileWhole(dir.filePath("p/l"), "new text", &error);
        SetSaveStepWatcherForTesting(nullptr);
        EXPECT_EQ(saved, c.writes != nullptr) << c.what << ": " << error.toStdString();
        if (!saved)
            EXPECT_FALSE(error.isEmpty()) << c.what;
        for (const char* file : {"a/x.txt", "b/x.txt"}) {
            const bool written = c.writes && QByteArray(file) == c.writes;
            EXPECT_EQ(Contents(dir.filePath(file)), written ? QByteArray("new text") : QByteArray(file, 1)) << c.what << " " << file;
        }
        EXPECT_EQ(NamesIn(dir.filePath("a")), QByteArrayList({"l", "x.txt"})) << c.what;
        EXPECT_EQ(NamesIn(dir.filePath("b")), QByteArrayList({"l", "x.txt"})) << c.what;
    }
}

// The same switch of a linked folder while the file is another user's that
// everyone may write, so it is rewritten in place: the save still writes
// the file the path leads to when it is done.
TEST(FileIO, ASaveInPlaceThroughAFolderSwitchedMeanwhileWritesTheFileThePathOpens)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    QTemporaryDir dir;
    gFlipRoot = dir.path();
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("b")));
    Put(dir.filePath("a/x.txt"), "a");
    Put(dir.filePath("b/x.txt"), "b");
    for (const char* f : {"a", "b"})
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(f)).constData(), 0777), 0);
    for (const char* f : {"a/x.txt", "b/x.txt"}) {
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath(f)).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(f)).constData(), 0666), 0);
    }
    ASSERT_TRUE(QFile::link("a", dir.filePath("p")));
    ASSERT_TRUE(QFile::link("x.txt", dir.filePath("a/l")));
    ASSERT_TRUE(QFile::link("../b/x.txt", dir.filePath("b/l")));
    const QByteArray out = RunInChildProcess(
        [] {
            return ::setgroups(0, nullptr) == 0 && ::setresgid(1234, 1234, 1234) == 0 && ::setresuid(1234, 1234, 1234) == 0;
        },
        [&] {
            gFlips = 1;
            SetSaveStepWatcherForTesting(FlipLinkedFolder);
            QString error;
            const bool saved = WriteFileWhole(dir.filePath("p/l"), "new text", &error);
            SetSaveStepWatcherForTesting(nullptr);
            return saved ? QByteArray("saved") : "failed: " + error.toUtf8();
        },
        "(could not become the saver)");
    EXPECT_EQ(out, "saved");
    EXPECT_EQ(Contents(dir.filePath("p/l")), "new text");
    EXPECT_EQ(Contents(dir.filePath("a/x.txt")), "a");
}

namespace {
// The file's extended attributes other than its access list, by name.
std::map<QByteArray, QByteArray> AttributesOf(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    QByteArray names(65536, '\0');
    const ssize_t n = ::listxattr(native.constData(), names.data(), size_t(names.size()));
    std::map<QByteArray, QByteArray> out;
    for (const QByteArray& name : names.left(qsizetype(std::max<ssize_t>(n, 0))).split('\0')) {
        if (name.isEmpty() || name == kAccessAcl)
            continue;
        QByteArray value(65536, '\0');
        const ssize_t size = ::getxattr(native.constData(), name.constData(), value.data(), size_t(value.size()));
        out[name] = size < 0 ? QByteArray("(unreadable)") : value.left(qsizetype(size));
    }
    return out;
}
} // namespace

// A save keeps the file's extended attributes as it keeps its owner, mode
// and access list: user attributes (an empty value, bytes that are not
// text, a large one), and as root trusted and security ones, also of a
// file another user owns. An attribute the saver may read but not give a
// new file (a security one, to anyone but root) is kept by writing the file
// in place, as the shell's `>` does.
TEST(FileIO, ASaveKeepsTheFilesExtendedAttributes)
{
    const bool asRoot = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::vector<std::pair<QByteArray, QByteArray>> attributes;
        Owner owner; // uid -1: the test's own
        int mode; // -1: the save keeps the file's mode, else sets it
        std::optional<Saver> saver; // else the test's own user
        bool inPlace;
    };
    const QByteArray big(3000, 'v');
    const std::vector<std::pair<QByteArray, QByteArray>> user = {
        {"user.mime_type", "text/plain"}, {"user.empty", ""}, {QByteArray("user.bytes"), QByteArray("\0\x01\xff", 3)}, {"user.big", big}};
    std::vector<Case> cases = {
        {"user attributes", user, {uid_t(-1), gid_t(-1)}, -1, std::nullopt, false},
        {"user attributes, mode set by the save", user, {uid_t(-1), gid_t(-1)}, 0600, std::nullopt, false},
    };
    if (asRoot) {
        cases.push_back({"trusted and security attributes, as root", {{"trusted.origin", "x"}, {"security.mark", "y"}, {"user.a", "1"}},
                         {uid_t(-1), gid_t(-1)}, -1, std::nullopt, false});
        cases.push_back({"another user's file, as root", {{"trusted.origin", "x"}, {"user.a", "1"}}, {4001, 4002}, -1, std::nullopt, false});
        cases.push_back({"a security attribute its owner may not set", {{"security.mark", "y"}, {"user.a", "1"}}, {4001, 4001}, -1,
                         Saver{4001, 4001, {}}, true});
    } else {
        std::cout << "(needs root for trusted and security attributes: not tried)\n";
    }
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("notes.txt");
        Put(path, "old text");
        const QByteArray native = QFile::encodeName(path);
        for (const auto& [name, value] : c.attributes) {
            if (::setxattr(native.constData(), name.constData(), value.constData(), size_t(value.size()), 0) != 0) {
                if (errno == ENOTSUP)
                    GTEST_SKIP() << "the file system here keeps no extended attributes";
                FAIL() << c.what << ": " << name.constData() << ": " << std::strerror(errno);
            }
        }
        if (c.owner.uid != uid_t(-1)) {
            Give(path, c.owner, 0644);
            ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), c.owner.uid, c.owner.gid), 0);
        }
        const std::map<QByteArray, QByteArray> before = AttributesOf(path);
        ASSERT_EQ(before.size(), c.attributes.size()) << c.what;
        const Identity old = IdentityOf(path);
        auto save = [&] {
            QString error;
            WriteOptions options;
            options.mode = c.mode;
            return WriteFileWhole(path, "new text", &error, options) ? QByteArray("ok") : error.toUtf8();
        };
        EXPECT_EQ(c.saver ? RunAs(*c.saver, save) : save(), "ok") << c.what;
        EXPECT_EQ(Contents(path), QByteArray("new text")) << c.what;
        EXPECT_EQ(AttributesOf(path), before) << c.what;
        EXPECT_EQ(IdentityOf(path).inode == old.inode, c.inPlace) << c.what;
        if (c.owner.uid != uid_t(-1))
            EXPECT_EQ(OwnerOf(path).uid, c.owner.uid) << c.what;
        EXPECT_EQ(Entries(dir), QStringList({"notes.txt"})) << c.what;
    }
}
