// How the settings store judges who may write a folder or file: by its
// mode and its access list's entries, each under the list's mask, and a
// group by who is in it.
#include "TestSupport.h"
#include "SettingsTestSupport.h"
#include "SettingsNamespaceSupport.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {
// An entry of an access list as the kernel keeps it: tag, rights, id.
struct Entry {
    quint16 tag, rights;
    quint32 id;
};
constexpr quint16 kOwner = 0x01, kUser = 0x02, kOwningGroup = 0x04, kGroup = 0x08, kMask = 0x10, kOthers = 0x20;
constexpr quint32 kNone = ~0u;

// The value of system.posix_acl_access holding `entries`: version 2, then
// 8 bytes an entry, little-endian.
QByteArray ListValue(const std::vector<Entry>& entries)
{
    QByteArray value;
    auto put = [&value](quint32 n, int size) {
        for (int b = 0; b < size; ++b)
            value.append(char((n >> (8 * b)) & 0xFF));
    };
    put(2, 4);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.rights, 2);
        put(e.id, 4);
    }
    return value;
}

// Makes every way of reading an extended attribute fail (EIO) in this
// process: the access list cannot be read. Whether it could.
bool WithoutReadingAttributes()
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getxattr, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_lgetxattr, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fgetxattr, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 464, 0, 1), // getxattrat
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
} // namespace

// A folder or file on the way to the settings that no one else may write
// is used as any other; one another user may write is refused, naming what
// lets it in. Access lists count by their entries: the user's own entries,
// entries the mask keeps from writing and a named group no one else may
// act as let no one in, and the owning group counts by its own entry; a
// list that cannot be read counts as letting others in, named by the mode.
// A group, root's too, is judged by who is in it: the members of every
// entry for its gid (another name, the same name again, the number in
// another form), and the accounts that have it as their primary group or
// may map it into a user namespace of their own, whatever its name; one no
// account is in, and that no one may map, may be anyone's, and so is one
// judged from a group or account list the user cannot read whole (the
// refusal says which). A folder lets in only with write and search
// together, by its mode or its list; a file with write.
// The kernel is asked first whether the other user may write, in the
// groups the made-up accounts give it.
TEST_F(ShellTest, WhoMayWriteIsJudgedAsTheKernelLetsIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as the test's users";
    const uid_t me = 4444, mate = 4445;
    const gid_t own = 4444, users = 100, only = 4446;
    enum Where { Base, Config, Folder, File };
    // How the store runs: as the user, with reading extended attributes
    // failing, or in a user namespace the user made that maps the user as
    // its root and subordinate ids from `subordinate` on.
    enum Run { AsUser, Unreadable, InOwnNamespace };
    // The made-up accounts: the group root has no member; the other user is
    // its member; it is the other user's primary group; the user, or the
    // other user, may map subordinate groups from `subordinate` on (the
    // other user acts as one).
    enum Accounts { Usual, MateInRoot, MatePrimaryRoot, MySubordinate, MateSubordinate };
    const quint32 subordinate = 300000;
    struct Case {
        const char* what;
        mode_t config, folder, file; // modes of ~/.config, ~/.config/Gearloft, settings.json
        Where where; // what holds the list; Base: root's folder above the home
        gid_t group; // its group
        std::vector<Entry> list; // none: the mode alone
        Run run;
        bool mateWrites; // the other user may write in (or to) it
        bool read; // the settings are read
        QString why; // %1 the root's folder, %2 ~/.config, %3 ~/.config/Gearloft; empty: used
        Accounts accounts = Usual;
        QByteArray moreGroups = {}; // lines after the usual ones in /etc/group
        bool groupsUnreadable = false; // /etc/group has mode 0000 (root reads it still)
        bool accountsUnreadable = false; // and so has /etc/passwd
    };
    const QString noOwnWrite = "the folder %3 has mode 0570, without the user's own rights, and Gearloft changes the mode "
                               "only of a folder it has just made";
    const std::vector<Entry> rootMayWriteFile = {
        {kOwner, 6, kNone}, {kOwningGroup, 0, kNone}, {kGroup, 6, 0}, {kMask, 6, kNone}, {kOthers, 0, kNone}};
    const std::vector<Entry> rootMayWriteFolder = {
        {kOwner, 7, kNone}, {kOwningGroup, 0, kNone}, {kGroup, 7, 0}, {kMask, 7, kNone}, {kOthers, 0, kNone}};
    const std::vector<Entry> subordinateMayWrite = {
        {kOwner, 7, kNone}, {kOwningGroup, 5, kNone}, {kGroup, 7, subordinate + 4}, {kMask, 7, kNone}, {kOthers, 5, kNone}};
    const std::vector<Case> cases = {
        {"umask 002, ~/.config shared read-only with a colleague", 0775, 0775, 0664, Config, own,
         {{kOwner, 7, kNone}, {kUser, 5, mate}, {kOwningGroup, 7, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}}, AsUser,
         false, true, {}},
        {"a folder of root's that gives write to the user alone", 0700, 0700, 0600, Base, 0,
         {{kOwner, 7, kNone}, {kUser, 7, me}, {kOwningGroup, 5, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}}, AsUser,
         false, true, {}},
        {"the user's own 0500 folder naming only the user and its own group", 0755, 0500, 0600, Folder, own,
         {{kOwner, 5, kNone}, {kUser, 7, me}, {kOwningGroup, 0, kNone}, {kGroup, 7, own}, {kMask, 7, kNone}, {kOthers, 0, kNone}},
         AsUser, false, true, noOwnWrite},
        {"a named user may write", 0755, 0700, 0600, Config, own,
         {{kOwner, 7, kNone}, {kUser, 7, mate}, {kOwningGroup, 5, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}}, AsUser, true,
         false, "other users may write in the folder %2 above it (its access list gives user gearmate (uid 4445) rwx)"},
        {"a named group may write", 0755, 0750, 0600, Folder, own,
         {{kOwner, 7, kNone}, {kOwningGroup, 0, kNone}, {kGroup, 3, users}, {kMask, 7, kNone}, {kOthers, 0, kNone}}, AsUser,
         true, false, "other users may write in the folder %3 (its access list gives group users (gid 100) -wx)"},
        {"a named user may write the file", 0755, 0755, 0600, File, own,
         {{kOwner, 6, kNone}, {kUser, 6, mate}, {kOwningGroup, 0, kNone}, {kMask, 6, kNone}, {kOthers, 0, kNone}}, AsUser, true,
         false, "other users may write to it (its access list gives user gearmate (uid 4445) rw-)"},
        {"the mask takes a named user's write away", 0755, 0700, 0600, Config, own,
         {{kOwner, 7, kNone}, {kUser, 7, mate}, {kOwningGroup, 5, kNone}, {kMask, 5, kNone}, {kOthers, 5, kNone}}, AsUser,
         false, true, {}},
        {"a shared owning group without write, the mask widened by the user's own entry", 0755, 0700, 0600, Config, users,
         {{kOwner, 7, kNone}, {kUser, 7, me}, {kOwningGroup, 5, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}}, AsUser,
         false, true, {}},
        {"a shared owning group may write", 0755, 0700, 0600, Config, users,
         {{kOwner, 7, kNone}, {kOwningGroup, 7, kNone}, {kGroup, 5, own}, {kMask, 7, kNone}, {kOthers, 5, kNone}}, AsUser,
         true, false, "other users may write in the folder %2 above it (its access list gives the owning group users (gid 100) rwx)"},
        {"a list that cannot be read", 0775, 0700, 0600, Config, own,
         {{kOwner, 7, kNone}, {kUser, 5, mate}, {kOwningGroup, 7, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}},
         Unreadable, false, false, "other users may write in the folder %2 above it (mode 0775)"},
        {"a named user the user's own namespace maps may write", 0755, 0700, 0600, Config, own,
         {{kOwner, 7, kNone}, {kUser, 7, subordinate + 5}, {kOwningGroup, 5, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}},
         InOwnNamespace, false, true, {}},
        {"a named user the user's own namespace does not map may write", 0755, 0700, 0600, Config, own,
         {{kOwner, 7, kNone}, {kUser, 7, mate}, {kOwningGroup, 5, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}},
         InOwnNamespace, true, false,
         "other users may write in the folder %2 above it (its access list gives a user this user namespace does not map rwx)"},
        {"the group root with another member may write the file, by its mode", 0755, 0755, 0664, File, 0, {}, AsUser, true,
         false, "other users may write to it (mode 0664 gives group root (gid 0) rw-)", MateInRoot},
        {"the group root with another member may write the settings folder, by its mode", 0755, 0775, 0600, Folder, 0, {},
         AsUser, true, false, "other users may write in the folder %3 (mode 0775 gives group root (gid 0) rwx)", MateInRoot},
        {"the group root with another member may write the file, by its list", 0755, 0755, 0660, File, own, rootMayWriteFile,
         AsUser, true, false, "other users may write to it (its access list gives group root (gid 0) rw-)", MateInRoot},
        {"the group root with another member may write the settings folder, by its list", 0755, 0770, 0600, Folder, own,
         rootMayWriteFolder, AsUser, true, false,
         "other users may write in the folder %3 (its access list gives group root (gid 0) rwx)", MateInRoot},
        {"the group root, another account's primary group, may write ~/.config", 0775, 0700, 0600, Config, 0, {}, AsUser, true,
         false, "other users may write in the folder %2 above it (mode 0775 gives group root (gid 0) rwx)", MatePrimaryRoot},
        {"the group root with no member but root may write the settings folder, by its mode", 0755, 0775, 0600, Folder, 0, {},
         AsUser, false, true, {}},
        {"the group root with no member but root may write the file, by its list", 0755, 0755, 0660, File, own,
         rootMayWriteFile, AsUser, false, true, {}},
        {"a group only the user is in may write ~/.config, by its list", 0755, 0700, 0600, Config, own,
         {{kOwner, 7, kNone}, {kOwningGroup, 5, kNone}, {kGroup, 7, only}, {kMask, 7, kNone}, {kOthers, 5, kNone}}, AsUser,
         false, true, {}},
        {"a group only the user is in may write the settings folder, by its mode", 0755, 0775, 0600, Folder, only, {}, AsUser,
         false, true, {}},
        {"a group only the user is in may write the file, by its list", 0755, 0755, 0660, File, own,
         {{kOwner, 6, kNone}, {kOwningGroup, 0, kNone}, {kGroup, 6, only}, {kMask, 6, kNone}, {kOthers, 0, kNone}}, AsUser,
         false, true, {}},
        {"a named user with write but no search on ~/.config", 0755, 0700, 0600, Config, own,
         {{kOwner, 7, kNone}, {kUser, 2, mate}, {kOwningGroup, 5, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}}, AsUser,
         false, true, {}},
        {"a shared group and others with write but no search on the settings folder, by its mode", 0755, 0722, 0600, Folder,
         users, {}, AsUser, false, true, {}},
        {"a named user with write alone on the file", 0755, 0755, 0600, File, own,
         {{kOwner, 6, kNone}, {kUser, 2, mate}, {kOwningGroup, 0, kNone}, {kMask, 6, kNone}, {kOthers, 0, kNone}}, AsUser, true,
         false, "other users may write to it (its access list gives user gearmate (uid 4445) -w-)"},
        // A second entry for the group, which the login path reads too.
        {"a second entry for the user's own group, by another name, lists the other user", 0755, 0775, 0600, Folder, own, {},
         AsUser, true, false, "other users may write in the folder %3 (mode 0775 gives group gearuser (gid 4444) rwx)", Usual,
         "gearother:x:4444:gearmate\n"},
        {"a second entry for the user's own group, by the same name, lists the other user", 0755, 0755, 0664, File, own, {},
         AsUser, true, false, "other users may write to it (mode 0664 gives group gearuser (gid 4444) rw-)", Usual,
         "gearuser:x:4444:gearmate\n"},
        {"a second entry for gid 0 lists the other user", 0755, 0770, 0600, Folder, own, rootMayWriteFolder, AsUser, true,
         false, "other users may write in the folder %3 (its access list gives group root (gid 0) rwx)", Usual,
         "wheel:x:0:gearmate\n"},
        {"a second entry for gid 0, its number left out after a name starting with -, lists the other user", 0755, 0755,
         0660, File, own, rootMayWriteFile, AsUser, true, false,
         "other users may write to it (its access list gives group root (gid 0) rw-)", Usual, "-wheel:x::gearmate\n"},
        {"a second entry for a group only the user is in, its number written 04446, lists the other user", 0775, 0700, 0600,
         Config, only, {}, AsUser, true, false,
         "other users may write in the folder %2 above it (mode 0775 gives group gearonly (gid 4446) rwx)", Usual,
         "gearpad:x:04446:gearmate\n"},
        {"a second entry for a group only the user is in lists no one else", 0755, 0775, 0600, Folder, only, {}, AsUser, false,
         true, {}, Usual, "gearpad:x:04446:gearuser\ngearonly:x:4446:\n"},
        // A group list the user cannot read whole counts as others'.
        {"the group list cannot be read, and the other user is in the user's own group", 0755, 0775, 0600, Folder, own, {},
         AsUser, true, false,
         "other users may write in the folder %3 (mode 0775 gives group with gid 4444 rwx; the group list cannot be read "
         "whole: /etc/group cannot be opened: Permission denied)",
         Usual, "gearuser:x:4444:gearmate\n", true},
        {"the group list cannot be read, and the other user is in root's group", 0755, 0755, 0660, File, own,
         rootMayWriteFile, AsUser, true, false,
         "other users may write to it (its access list gives group root (gid 0) rw-; the group list cannot be read whole: "
         "/etc/group cannot be opened: Permission denied)",
         MateInRoot, {}, true},
        {"the group list cannot be read, and a group only the user is in may write ~/.config", 0775, 0700, 0600, Config, only,
         {}, AsUser, false, false,
         "other users may write in the folder %2 above it (mode 0775 gives group with gid 4446 rwx; the group list cannot be "
         "read whole: /etc/group cannot be opened: Permission denied)",
         Usual, {}, true},
        {"the account list cannot be read, and root's group is the other user's primary group", 0775, 0700, 0600, Config, 0,
         {}, AsUser, true, false,
         "other users may write in the folder %2 above it (mode 0775 gives group root (gid 0) rwx; the account list cannot "
         "be read whole: /etc/passwd cannot be opened: Permission denied)",
         MatePrimaryRoot, {}, false, true},
        {"a group no account is in, and no one may map, may write ~/.config", 0755, 0700, 0600, Config, own,
         subordinateMayWrite, AsUser, false, false,
         "other users may write in the folder %2 above it (its access list gives group with gid 300004 rwx)"},
        // Last: these need /etc/subgid to put the test's list over.
        {"a subordinate group of the user's own namespace may write ~/.config", 0755, 0700, 0600, Config, own,
         subordinateMayWrite, InOwnNamespace, false, true, {}, MySubordinate},
        {"a group another user may map into a namespace of its own may write ~/.config", 0755, 0700, 0600, Config, own,
         subordinateMayWrite, AsUser, true, false,
         "other users may write in the folder %2 above it (its access list gives group with gid 300004 rwx)", MateSubordinate},
    };
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
    int number = 0;
    for (const Case& c : cases) {
        const QString base = root.filePath(QString::number(++number));
        const QString home = base + "/home", config = home + "/.config", folder = config + "/Gearloft";
        const QString file = folder + "/settings.json";
        ASSERT_TRUE(MakeFoldersWithMode(folder, 0755)) << c.what;
        ASSERT_TRUE(PutWithMode(file, R"({"kept": "yes"})", c.file)) << c.what;
        for (const QString& made : {home, config, folder, file}) {
            ASSERT_EQ(::chown(Native(made).constData(), me, own), 0) << c.what;
            const mode_t mode = made == home ? 0755 : made == config ? c.config : made == folder ? c.folder : c.file;
            ASSERT_EQ(::chmod(Native(made).constData(), mode), 0) << c.what;
        }
        const QString listed = c.where == Base ? base : c.where == Config ? config : c.where == Folder ? folder : file;
        ASSERT_EQ(::chown(Native(listed).constData(), c.where == Base ? 0 : me, c.group), 0) << c.what;
        const QByteArray value = ListValue(c.list);
        if (!c.list.empty()
            && ::setxattr(Native(listed).constData(), "system.posix_acl_access", value.constData(), size_t(value.size()), 0) != 0) {
            if (errno == ENOTSUP)
                GTEST_SKIP() << "the file system of " << root.path().toStdString() << " keeps no access lists";
            FAIL() << c.what << ": the list was refused: " << std::strerror(errno);
        }

        // The made-up accounts, whatever the machine has; readable by the
        // users, whatever the umask.
        const QString passwd = base + "/passwd", group = base + "/group", subgid = base + "/subgid";
        const gid_t matePrimary = c.accounts == MatePrimaryRoot ? 0 : users;
        ASSERT_TRUE(PutWithMode(passwd,
                                "root:x:0:0:root:/root:/bin/sh\n"
                                "nobody:x:65534:65534:nobody:/nonexistent:/bin/false\n"
                                "gearuser:x:4444:4444::/nonexistent:/bin/false\n"
                                "gearmate:x:4445:" + QByteArray::number(matePrimary) + "::/nonexistent:/bin/false\n",
                                0644));
        ASSERT_TRUE(PutWithMode(group,
                                QByteArray("root:x:0:") + (c.accounts == MateInRoot ? "gearmate" : "") + "\n"
                                "users:x:100:gearmate\nnogroup:x:65534:\ngearuser:x:4444:\ngearonly:x:4446:gearuser\n"
                                    + c.moreGroups,
                                0644));
        if (c.groupsUnreadable)
            ASSERT_EQ(::chmod(Native(group).constData(), 0), 0) << c.what;
        if (c.accountsUnreadable)
            ASSERT_EQ(::chmod(Native(passwd).constData(), 0), 0) << c.what;
        ASSERT_TRUE(PutWithMode(subgid,
                                c.accounts == MateSubordinate ? "gearmate:300000:100\n"
                                    : c.accounts == MySubordinate ? "gearuser:300000:100\n"
                                                                  : "",
                                0644));
        const auto accounts = [&](uid_t uid, const char* name) {
            QByteArray why = WithAccounts(passwd, group, uid, name);
            if (why.isEmpty() && ::access("/etc/subgid", F_OK) == 0
                && ::mount(Native(subgid).constData(), "/etc/subgid", nullptr, MS_BIND, nullptr) != 0)
                why = "(skip) /etc/subgid could not be replaced: " + QByteArray(std::strerror(errno));
            if (why.isEmpty() && (c.accounts == MySubordinate || c.accounts == MateSubordinate)
                && ::access("/etc/subgid", F_OK) != 0)
                why = "(skip) there is no /etc/subgid here to put the test's subordinate groups over";
            return why;
        };

        // What the kernel says of the other user, in the groups its account
        // gives it (and the subordinate group it may map).
        const QByteArray mateOut = RunInChildProcess(
            [] { return true; },
            [&]() -> QByteArray {
                if (const QByteArray why = accounts(mate, "gearmate"); !why.isEmpty())
                    return why;
                std::vector<gid_t> groups(64);
                int count = int(groups.size());
                if (::initgroups("gearmate", matePrimary) != 0
                    || (count = ::getgroups(count, groups.data())) < 0)
                    return "(the other user's groups could not be given)";
                groups.resize(size_t(count));
                if (c.accounts == MateSubordinate)
                    groups.push_back(subordinate + 4);
                if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(matePrimary, matePrimary, matePrimary) != 0
                    || ::setresuid(mate, mate, mate) != 0)
                    return "(could not become the other user)";
                ::umask(022);
                if (c.where == File) {
                    const int fd = ::open(Native(file).constData(), O_WRONLY | O_CLOEXEC);
                    return QByteArray(fd >= 0 && ::close(fd) == 0 ? "writes" : "cannot");
                }
                const QByteArray probe = Native(listed + "/probe");
                const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                const bool made = fd >= 0 && ::close(fd) == 0;
                return QByteArray(made && ::unlink(probe.constData()) == 0 ? "writes" : "cannot");
            },
            "");
        if (mateOut.startsWith("(skip)"))
            GTEST_SKIP() << mateOut.constData();
        EXPECT_EQ(mateOut, c.mateWrites ? "writes" : "cannot") << c.what;

        const auto userAccounts = [&] { return accounts(me, "gearuser"); };
        QByteArray out;
        if (c.run == InOwnNamespace) {
            const QByteArray map = IdLine(0, me) + IdLine(1, subordinate, 100);
            out = RunInNamespace({me, own, map, map, userAccounts}, [&] { return LoadAndSave(file); });
        } else {
            out = RunAsUser(
                me, own, c.config == 0775 ? 002 : 022,
                [&] {
                    if (c.run == Unreadable && !WithoutReadingAttributes())
                        return QByteArray("(skip) reading extended attributes cannot be filtered here");
                    return LoadAndSave(file);
                },
                userAccounts);
        }
        if (out.startsWith("(skip)"))
            GTEST_SKIP() << out.constData();
        const QByteArrayList r = out.split('\n');
        ASSERT_EQ(r.size(), 4) << c.what << ": " << out.constData();
        if (c.why.isEmpty()) {
            EXPECT_EQ(r[0] + '|' + r[1] + '|' + r[2] + '|' + r[3], "yes|||") << c.what;
            EXPECT_EQ(QJsonDocument::fromJson(ReadAll(file)).object().keys(), QStringList({"kept", "mine", "quit"})) << c.what;
            continue;
        }
        const QString why = QString(c.why).replace("%1", base).replace("%2", config).replace("%3", folder);
        EXPECT_EQ(r[0], c.read ? "yes" : "-") << c.what;
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(QString::fromUtf8(r[i]).contains(why)) << c.what << ": " << r[i].constData();
        EXPECT_EQ(ReadAll(file), QByteArray(R"({"kept": "yes"})")) << c.what;
        EXPECT_EQ(AllEntries(folder), QStringList({"settings.json"})) << c.what;
    }
}
