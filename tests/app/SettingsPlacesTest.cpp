// Where the settings store looks for its folder: folders of the host seen
// from a user namespace, links on the way that other users made, folders it
// makes itself.
#include "TestSupport.h"
#include "ChildProcess.h"
#include "SettingsTestSupport.h"
#include "SettingsNamespaceSupport.h"
#include "common/FileIO.h"
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <tuple>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <grp.h>
#include <pwd.h>
#include <linux/capability.h>
#include <sched.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <cstddef>
#include <iterator>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A folder `above` between the test's folder and the user's home (which
// holds .config/Gearloft/settings.json), as the host sees it, or a link to
// it (`above`-link) the path goes through.
struct HostCase {
    const char* what;
    QString above;
    uid_t aboveOwner;
    mode_t aboveMode;
    uid_t linkOwner; // kNoLink: none
    QString why; // %1: `above`; empty: used as anywhere else
};
constexpr uid_t kNoLink = uid_t(-1);

// Lays out each case for the user `me` (group `group`), loads and saves
// its settings in a child `run` puts in a user namespace, and checks the
// settings were used, or refused naming why, with nothing made there.
// `rootHidden`: the namespace does not show the host's root as itself.
// Returns why the cases were skipped, or empty.
QByteArray CheckHostCases(const QString& root, uid_t me, gid_t group, const std::vector<HostCase>& cases,
                          const std::function<QByteArray(const std::function<QByteArray()>&)>& run, bool rootHidden = true)
{
    for (const HostCase& c : cases) {
        const QString home = c.above + "/home";
        const QString folder = home + "/.config/Gearloft";
        const QString path = (c.linkOwner == kNoLink ? c.above : c.above + "-link") + "/home/.config/Gearloft/settings.json";
        EXPECT_TRUE(QDir().mkpath(folder));
        Put(folder + "/settings.json", R"({"kept": "yes"})");
        for (const QString& made : {home, home + "/.config", folder, folder + "/settings.json"}) {
            EXPECT_EQ(::chown(Native(made).constData(), me, group), 0);
            EXPECT_EQ(::chmod(Native(made).constData(), made.endsWith(".json") ? 0600 : 0700), 0);
        }
        EXPECT_EQ(::chown(Native(c.above).constData(), c.aboveOwner, c.aboveOwner), 0);
        EXPECT_EQ(::chmod(Native(c.above).constData(), c.aboveMode), 0);
        if (c.linkOwner != kNoLink) {
            EXPECT_EQ(::symlink(Native(c.above).constData(), Native(c.above + "-link").constData()), 0);
            EXPECT_EQ(::lchown(Native(c.above + "-link").constData(), c.linkOwner, c.linkOwner), 0);
        }

        const QByteArray out = run([&] {
            struct stat st {};
            const QByteArray seen = ::stat(Native(root).constData(), &st) == 0 ? QByteArray::number(st.st_uid) : "?";
            return seen + '\n' + LoadAndSave(path);
        });
        if (out.startsWith("(skip)"))
            return out;
        const QByteArrayList r = out.split('\n');
        EXPECT_EQ(r.size(), 5) << c.what << ": " << out.constData();
        if (r.size() != 5)
            continue;
        if (::geteuid() == 0 && rootHidden)
            EXPECT_NE(r[0], "0") << "the host's root shows as itself in the namespace";
        const QString file = folder + "/settings.json";
        if (c.why.isEmpty()) {
            EXPECT_EQ(r[1] + '|' + r[2] + '|' + r[3] + '|' + r[4], "yes|||") << c.what;
            EXPECT_EQ(QJsonDocument::fromJson(ReadAll(file)).object().keys(), QStringList({"kept", "mine", "quit"})) << c.what;
            EXPECT_EQ(StatOf(file).st_uid, me) << c.what;
            EXPECT_EQ(StatOf(file).st_mode & 07777, 0600u) << c.what;
        } else {
            const QString why = c.why.arg(c.above);
            EXPECT_EQ(r[1], "-") << c.what;
            EXPECT_TRUE(QString::fromUtf8(r[2]).contains("because " + why + ":")) << c.what << ": " << r[2].constData();
            EXPECT_EQ(QString::fromUtf8(r[3]), why) << c.what;
            EXPECT_FALSE(r[4].isEmpty()) << c.what;
            EXPECT_EQ(ReadAll(file), QByteArray(R"({"kept": "yes"})")) << c.what;
            EXPECT_EQ(AllEntries(folder), QStringList({"settings.json"})) << c.what;
        }
    }
    return {};
}

} // namespace

// In a user namespace that maps only the user, the folders of the host's
// root (and of users the namespace does not map) show as the overflow
// user: the user's own settings folder under them loads and saves as
// anywhere else, in a namespace the user made as in one root made. A
// folder of another user that a namespace root made maps is still not
// trusted.
TEST_F(ShellTest, SettingsUnderTheHostsFoldersLoadAndSaveInAUserNamespace)
{
    const bool asRoot = ::geteuid() == 0;
    const uid_t me = asRoot ? 4444 : ::geteuid();
    const gid_t myGroup = asRoot ? 4444 : ::getegid();
    const uid_t mappedOther = 5555;
    if (!asRoot)
        std::cout << "(needs root to map another user: a mapped user's folder not tried)\n";
    // First in a namespace the user made, mapping the user alone; then, as
    // root, in one root made that maps another user too.
    for (const bool others : {false, true}) {
        if (others && !asRoot)
            break;
        QTemporaryDir root; // the host's root's where the test runs as root; /tmp above is root's in any case
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
        std::vector<HostCase> cases = {{"under the host's folders", root.filePath("host"), ::geteuid(), 0755, kNoLink, {}},
                                       {"through a link of the host's", root.filePath("linked"), ::geteuid(), 0755, ::geteuid(), {}}};
        if (asRoot) {
            cases.push_back({"under a folder of a user the namespace does not map", root.filePath("unmapped"), 6666, 0755, kNoLink, {}});
            cases.push_back({"through a link of a user the namespace does not map", root.filePath("unmappedlink"), 0, 0755, 6666, {}});
        }
        if (others) {
            const QString mapped = UserNamed(mappedOther);
            cases.push_back({"under a folder of a user the namespace maps", root.filePath("mapped"), mappedOther, 0755, kNoLink,
                             "the folder %1 above it belongs to another user (" + mapped + ")"});
            cases.push_back({"through a link of a user the namespace maps", root.filePath("mappedlink"), 0, 0755, mappedOther,
                             "the link %1-link on the way to it was made by another user (" + mapped + ")"});
        }
        const QByteArray skipped = CheckHostCases(root.path(), me, myGroup, cases, [&](const std::function<QByteArray()>& work) {
            return RunInUserNamespace(others ? std::vector<uid_t>{mappedOther} : std::vector<uid_t>{}, work);
        });
        if (!skipped.isEmpty())
            GTEST_SKIP() << skipped.constData();
    }
}

// Containers that root runs may map the user to root and a range of
// subordinate ids from 1 up, which takes in the overflow id (65534): the
// host's root still shows as it, and so does the container's own user
// 65534. The container's root, with its powers, tells them apart by what
// the kernel lets it do, also for a folder it may not list. The user's own
// settings under the host's folders load and save as in a namespace that
// maps only the user, also where the sandbox has no /proc to read the maps
// from; a folder or link of another user the namespace maps (the
// container's 65534 too), and a folder others may write, are refused, each
// refusal naming the folder. Without those powers the two cannot be told
// apart: a folder or link shown as the overflow id is refused, saying so,
// and so is a folder that cannot be listed where there is no /proc to ask
// through. (In a namespace the user made, every id it maps is the user's:
// see TheUsersOwnSettingsLoadInNamespacesTheUserMade.)
TEST_F(ShellTest, SettingsUnderTheHostsFoldersLoadAndSaveWhereTheMapAlsoCoversTheOverflowId)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to map a range of users";
    const uid_t me = 4444;
    const uid_t subordinate = 100000; // inside: 1 and up
    const uid_t mappedOther = subordinate + 999; // inside: 1000
    const QString mapped = UserNamed(1000);
    const QString untold = " cannot be told here from the host's root: the system does not say whether this user "
                           "namespace maps that id";
    const QString folderUntold = "the folder %1 above it belongs to " + UserNamed(65534) + ", who" + untold;
    const QString linkUntold = "the link %1-link on the way to it was made by " + UserNamed(65534) + ", who" + untold;
    struct Round {
        bool proc, powers;
    };
    for (const Round round : {Round{true, true}, Round{false, true}, Round{true, false}}) {
        const bool proc = round.proc;
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
        auto told = [&](const QString& why) { return round.powers ? why : folderUntold; };
        const std::vector<HostCase> cases = {
            {"under the host's folders", root.filePath("host"), 0, 0755, kNoLink, told({})},
            {"through a link of the host's", root.filePath("linked"), 0, 0755, 0, round.powers ? QString() : linkUntold},
            {"under a folder of a user the namespace maps", root.filePath("mapped"), mappedOther, 0755, kNoLink,
             "the folder %1 above it belongs to another user (" + mapped + ")"},
            {"through a link of a user the namespace maps", root.filePath("mappedlink"), 0, 0755, mappedOther,
             "the link %1-link on the way to it was made by another user (" + mapped + ")"},
            {"under a folder of the host's others may write", root.filePath("open"), 0, 0777, kNoLink,
             told("other users may write in the folder %1 above it (mode 0777)")},
            {"under a folder of the namespace's own user 65534", root.filePath("nobody"), subordinate + 65533, 0755, kNoLink,
             told("the folder %1 above it belongs to another user (" + UserNamed(65534) + ")")},
            {"under a folder of the host's others may not list", root.filePath("unlisted"), 0, 0711, kNoLink,
             round.powers && proc ? QString() : folderUntold},
        };
        // Root makes the namespace; the user is its root.
        Namespace ns{0, 0, IdLine(0, me) + IdLine(1, subordinate, 65536), IdLine(0, me) + IdLine(1, subordinate, 65536),
                     proc ? std::function<QByteArray()>() : WithoutProc, round.powers, true};
        const QByteArray skipped = CheckHostCases(root.path(), me, me, cases, [&](const std::function<QByteArray()>& work) {
            return RunInNamespace(ns, [&] {
                return !proc && ::access("/proc/self", F_OK) == 0 ? QByteArray("(/proc is still there)") : work();
            });
        });
        if (!skipped.isEmpty())
            GTEST_SKIP() << (proc ? "" : "without /proc: ") << skipped.constData();
    }
}

// Inside `unshare -Ur` the user's primary group shows as gid 0, root's. Where
// that group is shared with others ("users"), a settings folder or file it
// may write is open to them, and so is a config folder holding a link
// another member made: refused, as with a plain map or none, the link not
// followed, and the group named by the id it stands for. So is a group
// named as the user with no other member that is another account's
// primary group. Where it is the user's own private
// group, the settings are used under either map and outside any user
// namespace, also without /proc (the file's access list read all the same).
TEST_F(ShellTest, GroupWriteCountsAsOthersUnlessTheGroupIsReallyTheUsersOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the test's users their groups";
    const uid_t me = 4444, mate = 4445;
    const gid_t users = 100, own = 4444;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
    const QString overflow = UserNamed(uid_t(ReadAll("/proc/sys/kernel/overflowuid").trimmed().toUInt()));
    struct Case {
        const char* what;
        gid_t group; // the user's primary group, of the folders below
        mode_t config, folder, file; // modes of ~/.config, ~/.config/Gearloft, settings.json
        bool mateLink; // ~/.config/Gearloft is a link the other member made, to another folder of the user's
        gid_t matePrimary; // the other account's primary group
        QString why; // %1: ~/.config, %2: the other member as shown, %3: the group's id as shown; empty: used
    };
    const Case cases[] = {
        {"a shared group may write the folder", users, 0700, 0775, 0664, false, users,
         "other users may write in the folder %1/Gearloft (mode 0775 gives group users (gid 100%3) rwx)"},
        {"a shared group may write the file", users, 0700, 0700, 0664, false, users,
         "other users may write to it (mode 0664 gives group users (gid 100%3) rw-)"},
        {"a shared group may write the config folder", users, 0775, 0700, 0600, true, users,
         "the link %1/Gearloft on the way to it was made by another user (%2)"},
        {"the user's own group may write the folder and file", own, 0700, 0775, 0664, false, users, {}},
        {"the user's group is another account's primary group", own, 0700, 0770, 0660, false, own,
         "other users may write in the folder %1/Gearloft (mode 0770 gives group gearuser (gid 4444%3) rwx)"},
    };
    struct Map {
        const char* what;
        enum { Root, Itself, None, NoneWithoutProc } kind;
    };
    const Map maps[] = {{"mapped to root", Map::Root},
                        {"mapped to itself", Map::Itself},
                        {"outside any user namespace", Map::None},
                        {"outside any user namespace, without /proc", Map::NoneWithoutProc}};
    int round = 0;
    for (const Map& map : maps) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + ", " + map.what;
            const QString base = root.filePath(QString::number(++round));
            const QString home = base + "/home", config = home + "/.config", folder = config + "/Gearloft";
            const QString theirs = base + "/other";
            // Each with its mode set, whatever the umask: the user must enter them.
            for (const QString& made : {base, home, config, c.mateLink ? theirs : folder})
                ASSERT_TRUE(MakeFoldersWithMode(made, 0755)) << what;
            const QString file = (c.mateLink ? theirs : folder) + "/settings.json";
            Put(file, R"({"kept": "yes"})");
            for (const QString& made : {home, config, c.mateLink ? theirs : folder, file}) {
                ASSERT_EQ(::chown(Native(made).constData(), me, c.group), 0);
                const mode_t mode = made == home ? 0755 : made == config ? c.config : made == file ? c.file : c.folder;
                ASSERT_EQ(::chmod(Native(made).constData(), mode), 0);
            }
            if (c.mateLink) {
                ASSERT_EQ(::symlink(Native(theirs).constData(), Native(folder).constData()), 0);
                ASSERT_EQ(::lchown(Native(folder).constData(), mate, users), 0);
            }
            const QString passwd = base + "/passwd", group = base + "/group";
            // Readable by the user, whatever the umask.
            ASSERT_TRUE(PutWithMode(passwd,
                                    AccountsWith("/etc/passwd", {"4444", "4445"}, {"gearuser", "gearmate"},
                                                 "gearuser:x:4444:" + QByteArray::number(c.group) + "::/nonexistent:/bin/false\n"
                                                 "gearmate:x:4445:" + QByteArray::number(c.matePrimary)
                                                     + "::/nonexistent:/bin/false\n"),
                                    0644));
            ASSERT_TRUE(PutWithMode(group,
                                    AccountsWith("/etc/group", {"100", "4444"}, {"users", "gearuser"},
                                                 "users:x:100:gearuser,gearmate\ngearuser:x:4444:\n"),
                                    0644));
            const bool asRoot = map.kind == Map::Root;
            const Namespace ns{me, c.group, IdLine(asRoot ? 0 : me, me), IdLine(asRoot ? 0 : c.group, c.group),
                               [&] { return WithAccounts(passwd, group, me, "gearuser"); }};
            const auto work = [&] { return LoadAndSave(folder + "/settings.json"); };
            const QByteArray out = map.kind == Map::Root || map.kind == Map::Itself
                ? RunInNamespace(ns, work)
                : RunAsUser(me, c.group, 022, work, [&] {
                      const QByteArray why = WithAccounts(passwd, group, me, "gearuser");
                      return why.isEmpty() && map.kind == Map::NoneWithoutProc ? WithoutProc() : why;
                  });
            if (out.startsWith("(skip)"))
                GTEST_SKIP() << out.constData();
            const QByteArrayList r = out.split('\n');
            ASSERT_EQ(r.size(), 4) << what << ": " << out.constData();
            if (c.why.isEmpty()) {
                EXPECT_EQ(r[0] + '|' + r[1] + '|' + r[2] + '|' + r[3], "yes|||") << what;
                EXPECT_EQ(QJsonDocument::fromJson(ReadAll(file)).object().keys(), QStringList({"kept", "mine", "quit"})) << what;
                continue;
            }
            const QString mateShown = map.kind == Map::Root || map.kind == Map::Itself ? overflow : QStringLiteral("gearmate");
            const QString groupShown = map.kind == Map::Root ? QStringLiteral(", gid 0 in this user namespace") : QString();
            const QString why = QString(c.why).replace("%1", config).replace("%2", mateShown).replace("%3", groupShown);
            EXPECT_EQ(r[0], "-") << what;
            EXPECT_TRUE(QString::fromUtf8(r[1]).contains("because " + why + ":")) << what << ": " << r[1].constData();
            EXPECT_EQ(QString::fromUtf8(r[2]), why) << what;
            EXPECT_FALSE(r[3].isEmpty()) << what;
            EXPECT_EQ(ReadAll(file), QByteArray(R"({"kept": "yes"})")) << what;
            EXPECT_EQ(AllEntries(c.mateLink ? theirs : folder), QStringList({"settings.json"})) << what;
        }
    }
}

namespace {
struct LinkCase {
    const char* what;
    // The settings folder's path from the test's folder, and the links the
    // test makes on the way: name, text, and who makes each (0: the user
    // the store runs as).
    QString settingsFolder;
    struct Link {
        QString at;
        QString text;
        uid_t maker;
    };
    std::vector<Link> links;
    QString why; // %1: the test's folder; empty: followed
};
} // namespace

// A link on the way to the settings that another user made (in a shared
// sticky config folder, where fs.protected_symlinks off lets the system
// follow it), or that sits in a folder others may change, is not followed:
// the settings it leads to (the user's own other folder, holding another
// program's settings.json) are neither read nor written, the user is told
// at start and at quit, and nothing is made there. The user's own links,
// and root's, are followed as before. Run as root, whose store the planted
// link would lead into its own folder, and as another user.
TEST_F(ShellTest, ALinkAnotherUserMadeOnTheWayToTheSettingsIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make links as other users";
    const uid_t other = 65534;
    const QString madeBy = "the link %1/%2 on the way to it was made by another user (" + UserNamed(other) + ")";
    const LinkCase cases[] = {
        {"another user's link in a shared sticky folder", "shared/Gearloft", {{"shared/Gearloft", "%1/mine", other}},
         madeBy.arg("%1", "shared/Gearloft")},
        {"another user's link, named by the user's own link", "own/Gearloft",
         {{"shared/cfg", "%1/mine", other}, {"own/Gearloft", "%1/shared/cfg", 0}}, madeBy.arg("%1", "shared/cfg")},
        {"another user's link to the settings file", "own/Gearloft",
         {{"shared/file", "%1/mine/settings.json", other}, {"own/Gearloft", "%1/box", 0}, {"box/settings.json", "%1/shared/file", 0}},
         madeBy.arg("%1", "shared/file")},
        {"the user's own link in a folder others may change", "open/Gearloft", {{"open/Gearloft", "%1/mine", 0}},
         QStringLiteral("other users may write in the folder %1/open that holds the link %1/open/Gearloft (mode 0777)")},
        {"the user's own link in a shared sticky folder", "shared/Gearloft", {{"shared/Gearloft", "%1/mine", 0}}, QString()},
        {"root's link in a shared sticky folder", "shared/Gearloft", {{"shared/Gearloft", "%1/mine", 1}}, QString()},
    };
    const QByteArray others = "{\"kept\": \"program\"}\n";
    for (const uid_t user : {uid_t(0), uid_t(4444)}) {
        for (const LinkCase& c : cases) {
            const QString what = QString::fromUtf8(c.what) + (user ? " (a user)" : " (root)");
            QTemporaryDir root;
            ASSERT_TRUE(root.isValid());
            ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
            const QString base = root.path();
            ASSERT_EQ(::mkdir(Native(base + "/shared").constData(), 0700), 0);
            ASSERT_EQ(::chmod(Native(base + "/shared").constData(), 01777), 0);
            ASSERT_EQ(::mkdir(Native(base + "/open").constData(), 0700), 0);
            ASSERT_EQ(::chmod(Native(base + "/open").constData(), 0777), 0);
            for (const char* name : {"own", "box", "mine"}) {
                ASSERT_EQ(::mkdir(Native(base + '/' + name).constData(), 0700), 0);
                ASSERT_EQ(::chown(Native(base + '/' + name).constData(), user, user), 0);
            }
            // The user's other folder, with another program's settings.
            const QString theirs = base + "/mine/settings.json";
            Put(theirs, others);
            ASSERT_EQ(::chown(Native(theirs).constData(), user, user), 0);
            ASSERT_EQ(::chmod(Native(theirs).constData(), 0644), 0);
            for (const LinkCase::Link& link : c.links) {
                const QByteArray at = Native(base + '/' + link.at);
                ASSERT_EQ(::symlink(Native(link.text.arg(base)).constData(), at.constData()), 0) << what.toStdString();
                const uid_t maker = link.maker == 0 ? user : link.maker == 1 ? 0 : link.maker;
                ASSERT_EQ(::lchown(at.constData(), maker, maker), 0);
            }
            const QString path = base + '/' + c.settingsFolder + "/settings.json";
            const struct stat before = StatOf(theirs);

            const QByteArray out = RunAsUser(user, user, 022, [&] { return LoadAndSave(path); });
            const QByteArrayList r = out.split('\n');
            ASSERT_EQ(r.size(), 4) << what.toStdString() << ": " << out.constData();
            if (c.why.isEmpty()) {
                EXPECT_EQ(r[0] + '|' + r[1] + '|' + r[2] + '|' + r[3], "program|||") << what.toStdString();
                EXPECT_EQ(QJsonDocument::fromJson(ReadAll(theirs)).object().keys(), QStringList({"kept", "mine", "quit"}))
                    << what.toStdString();
                continue;
            }
            const QString why = c.why.arg(base);
            EXPECT_EQ(r[0], "-") << what.toStdString();
            EXPECT_TRUE(QString::fromUtf8(r[1]).startsWith("Gearloft did not read its settings file " + path
                                                           + " and does not save its settings there, because " + why + ":"))
                << what.toStdString() << ": " << r[1].constData();
            EXPECT_EQ(QString::fromUtf8(r[2]), why) << what.toStdString();
            EXPECT_TRUE(r[3].contains("The settings changed since they were last saved are lost.")) << what.toStdString();
            EXPECT_EQ(ReadAll(theirs), others) << what.toStdString();
            const struct stat after = StatOf(theirs);
            EXPECT_EQ(after.st_ino, before.st_ino) << what.toStdString();
            EXPECT_EQ(after.st_mode, before.st_mode) << what.toStdString();
            EXPECT_EQ(AllEntries(base + "/mine"), QStringList({"settings.json"})) << what.toStdString();
        }
    }
}

namespace {
struct Switch {
    QString link;
    QString to;
    bool done = true;
};
Switch gSwitch;

// Points the link elsewhere once, between the store's check of the folders
// and its writing of the new file: as another user switching a link back
// and forth would, at the worst moment.
void SwitchTheLinkOnce(Gearloft::SaveStep step, const QString&)
{
    if (step != Gearloft::SaveStep::TemporaryCreated || std::exchange(gSwitch.done, true))
        return;
    const QByteArray fresh = Native(gSwitch.link + ".new");
    if (::symlink(Native(gSwitch.to).constData(), fresh.constData()) == 0)
        ::rename(fresh.constData(), Native(gSwitch.link).constData());
}
} // namespace

// The settings are written in the folder that was checked, through the
// descriptors the check held, never through the path looked up again: a
// link on the way switched after the check (to a folder another user may
// write, holding a file open to all) does not lead the save there.
TEST_F(ShellTest, ASettingsSaveWritesTheFolderItCheckedWhenALinkOnTheWayIsSwitched)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = root.path();
    const QString checked = base + "/checked";
    const QString elsewhere = base + "/elsewhere";
    ASSERT_EQ(::mkdir(Native(checked).constData(), 0700), 0);
    ASSERT_EQ(::mkdir(Native(elsewhere).constData(), 0700), 0);
    ASSERT_EQ(::chmod(Native(elsewhere).constData(), 0777), 0);
    Put(checked + "/settings.json", R"({"kept": "yes"})");
    const QByteArray planted = "{\"planted\": \"x\"}\n";
    Put(elsewhere + "/settings.json", planted);
    ASSERT_EQ(::chmod(Native(elsewhere + "/settings.json").constData(), 0666), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(Native(elsewhere).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(Native(elsewhere + "/settings.json").constData(), 65534, 65534), 0);
    }
    ASSERT_EQ(::mkdir(Native(base + "/cfg").constData(), 0700), 0);
    const QString link = base + "/cfg/Gearloft";
    ASSERT_EQ(::symlink(Native(checked).constData(), Native(link).constData()), 0);

    Settings::Store s(link + "/settings.json");
    EXPECT_EQ(s.GetString("kept", "-"), "yes");
    s.SetString("secret", "the user's");
    gSwitch = {link, elsewhere, false};
    Gearloft::SetSaveStepWatcherForTesting(SwitchTheLinkOnce);
    s.Save();
    s.WaitForSaves();
    Gearloft::SetSaveStepWatcherForTesting(nullptr);
    EXPECT_TRUE(gSwitch.done) << "the save made no new file";
    EXPECT_EQ(s.LastSaveError(), QString());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), elsewhere) << "the link was not switched";
    EXPECT_EQ(ReadAll(elsewhere + "/settings.json"), planted);
    EXPECT_EQ(AllEntries(elsewhere), QStringList({"settings.json"}));
    const QJsonObject saved = QJsonDocument::fromJson(ReadAll(checked + "/settings.json")).object();
    EXPECT_EQ(saved.keys(), QStringList({"kept", "secret"}));
}

// Every folder the store makes on the way to its settings (the config
// folder too) is made for the user alone, 0700, and its lock file and
// settings file 0600, whatever the umask: with umask 002 and a primary
// group shared with others, none is then refused as open to other users;
// with a umask that takes the owner's rights (0277, or 0777, which would
// leave 0000), the store can still write in what it made, and a later
// start reads and saves there.
TEST_F(ShellTest, FoldersTheSettingsStoreMakesAreTheUsersAloneWhateverTheUmask)
{
    const bool asRoot = ::geteuid() == 0;
    // A primary group shared with others ("users"), where the test may
    // choose one.
    const gid_t shared = asRoot ? 100 : ::getegid();
    for (const mode_t mask : {mode_t(002), mode_t(0277), mode_t(0777)}) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
        const QString home = root.filePath("home");
        ASSERT_EQ(::mkdir(Native(home).constData(), 0755), 0);
        if (asRoot)
            ASSERT_EQ(::chown(Native(home).constData(), 4444, shared), 0);
        const QString config = home + "/.qttest/config";
        // Two starts, each with a save and the save at quit.
        const QByteArray out = RunAsUser(4444, shared, mask, [&] {
            qputenv("HOME", Native(home));
            QByteArrayList r;
            for (const char* tool : {"Base64", "Hash Generator"}) {
                Settings::ResetForTesting();
                r << Native(Settings::SettingsFile());
                r << Settings::GetString("lastTool", "-").toUtf8();
                r << Settings::TakeSaveFailureNotice().toUtf8();
                Settings::SetString("lastTool", tool);
                Settings::Save();
                Settings::WaitForSaves();
                r << Settings::LastSaveError().toUtf8();
                r << Settings::TakeUnlockedNotice().toUtf8();
                r << Settings::SaveBeforeQuitting().toUtf8();
            }
            Settings::ResetForTesting();
            return r.join('\n');
        });
        const QString what = QStringLiteral("umask %1").arg(uint(mask), 3, 8, QLatin1Char('0'));
        const QByteArray file = Native(config + "/Gearloft/settings.json");
        EXPECT_EQ(out, file + "\n-\n\n\n\n\n" + file + "\nBase64\n\n\n\n") << what.toStdString();
        for (const QString& made : {home + "/.qttest", config, config + "/Gearloft"})
            EXPECT_EQ(StatOf(made).st_mode & 07777, 0700u) << what.toStdString() << ": " << made.toStdString();
        for (const QString& made : {config + "/Gearloft/settings.json", config + "/Gearloft/.settings.json.lock"})
            EXPECT_EQ(StatOf(made).st_mode & 07777, 0600u) << what.toStdString() << ": " << made.toStdString();
        EXPECT_EQ(QJsonDocument::fromJson(ReadAll(config + "/Gearloft/settings.json")).object().value("lastTool"),
                  "Hash Generator")
            << what.toStdString();
    }
}

// A lock file of the user's that a umask left without the user's rights
// (an earlier version made it under umask 0777) is given them again: the
// save takes its lock, rather than going on without one.
TEST_F(ShellTest, ALockFileLeftWithoutTheUsersRightsIsTakenAgain)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
    const QString folder = root.filePath("cfg");
    const QString lock = folder + "/.settings.json.lock";
    ASSERT_EQ(::mkdir(Native(folder).constData(), 0700), 0);
    Put(lock, {});
    ASSERT_EQ(::chmod(Native(lock).constData(), 0), 0);
    const uid_t user = ::geteuid() == 0 ? 4444 : ::geteuid();
    for (const QString& made : {folder, lock})
        ASSERT_EQ(::chown(Native(made).constData(), user, ::geteuid() == 0 ? 4444 : ::getegid()), 0);
    const QByteArray out = RunAsUser(user, ::geteuid() == 0 ? 4444 : ::getegid(), 022, [&] {
        Settings::Store s(folder + "/settings.json");
        s.SetString("lastTool", "Base64");
        s.Save();
        s.WaitForSaves();
        return s.LastSaveError().toUtf8() + '|' + s.TakeUnlockedNotice().toUtf8();
    });
    EXPECT_EQ(out, "|");
    EXPECT_EQ(StatOf(lock).st_mode & 07777, 0600u);
}

// A settings file named deep under folders that are not there yet (a
// settings path given to the store): each is made, 0700.
TEST_F(ShellTest, EveryMissingFolderOnTheWayToTheSettingsIsMadeForTheUserAlone)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QString folder = root.path();
    QStringList made;
    for (int depth = 0; depth < 20; ++depth) {
        folder += QStringLiteral("/d%1").arg(depth);
        made << folder;
    }
    const mode_t old = ::umask(022);
    Settings::Store s(folder + "/settings.json");
    s.SetString("lastTool", "Base64");
    s.Save();
    ::umask(old);
    EXPECT_EQ(s.LastSaveError(), QString());
    for (const QString& each : made)
        EXPECT_EQ(StatOf(each).st_mode & 07777, 0700u) << each.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(ReadAll(folder + "/settings.json")).object().keys(), QStringList({"lastTool"}));
}

namespace {
// Whether the kernel sets a mode through an O_PATH descriptor (fchmodat2,
// Linux 6.6 and later): without it and without /proc, a file the user has
// no rights to open cannot be given them back through a descriptor.
bool KernelSetsModesThroughDescriptors()
{
    const int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    // The mode it has: nothing changes.
    const bool works = ::syscall(452, fd, "", st.st_mode & 07777, AT_EMPTY_PATH) == 0 || errno != ENOSYS;
    ::close(fd);
    return works;
}

// Whether the kernel says, without /proc, which user namespace a process
// is in (a pidfd's PIDFD_GET_USER_NAMESPACE, Linux 6.11 and later).
bool KernelNamesTheUserNamespace()
{
    const int pidfd = int(::syscall(SYS_pidfd_open, ::getpid(), 0));
    const int ns = pidfd >= 0 ? ::ioctl(pidfd, _IO(0xFF, 9), 0) : -1;
    for (const int fd : {pidfd, ns}) {
        if (fd >= 0)
            ::close(fd);
    }
    return ns >= 0;
}

// Another user, in a process of its own, who swaps `what` (in a folder it
// owns) for a link to `to` at the moment the store stops to give a folder
// it made, or its lock file, the user's rights again (the store's process
// asks through a pipe and waits for the swap).
class Swapper {
public:
    Swapper(uid_t as, const QString& what, const QString& to)
    {
        if (::pipe(mGo) != 0 || ::pipe(mDone) != 0)
            return;
        mChild = ::fork();
        if (mChild == 0) {
            ::close(mGo[1]);
            ::close(mDone[0]);
            char c = 0;
            if (::setgroups(0, nullptr) != 0 || ::setresgid(as, as, as) != 0 || ::setresuid(as, as, as) != 0)
                ::_exit(2);
            ReadByte(mGo[0], &c);
            if (c != 'g')
                ::_exit(1);
            const bool swapped = ::rename(Native(what).constData(), Native(what + ".old").constData()) == 0
                && ::symlink(Native(to).constData(), Native(what).constData()) == 0;
            ::_exit(::write(mDone[1], "d", 1) == 1 && swapped ? 0 : 3);
        }
        ::close(mGo[0]);
        ::close(mDone[1]);
        sGo = mGo[1];
        sDone = mDone[0];
    }
    ~Swapper() { Swapped(); }
    // Waits for the other user: whether the swap was made.
    bool Swapped()
    {
        for (int* fd : {&mGo[1], &mDone[0]}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        sGo = sDone = -1;
        int status = 0;
        if (mChild > 0 && ::waitpid(mChild, &status, 0) == mChild)
            mSwapped = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        mChild = -1;
        return mSwapped;
    }
    // The store's watcher, in the store's process: the first fix-up of
    // `name` waits for the swap.
    static void AtFix(const QByteArray& name)
    {
        if (name != sName || sGo < 0)
            return;
        char c = 0;
        if (::write(sGo, "g", 1) == 1)
            ReadByte(sDone, &c);
        sGo = -1;
    }
    static inline QByteArray sName;

private:
    static inline int sGo = -1, sDone = -1;
    int mGo[2] = {-1, -1}, mDone[2] = {-1, -1};
    pid_t mChild = -1;
    bool mSwapped = false;
};
} // namespace

// A lock file of the user's left without rights, in a folder another user
// owns that a namespace without the user's map shows as the user's, is
// given them again through a descriptor of what was found, never by its
// name: the other user, who swaps it for a link to the user's web page
// right then, gets no change of that page's mode. A folder the store would
// make (here coming out without the user's rights, by a umask of 0277) in
// a shared sticky folder another user owns is not made at all: the way is
// judged first, so there is nothing to swap. With /proc and without.
TEST_F(ShellTest, WhatTheStoreGivesItsRightsAgainIsNeverSwappedForALinkUnderIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const uid_t me = 4444, other = 65534;
    const QByteArray page = "<p>the user's page</p>\n";
    for (const bool lock : {false, true}) {
        for (const bool proc : {true, false}) {
            const std::string what = std::string(lock ? "the lock file" : "a folder the store made") + (proc ? "" : ", without /proc");
            QTemporaryDir root;
            ASSERT_TRUE(root.isValid());
            ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
            const QString www = root.filePath("www"), index = www + "/index.html", shared = root.filePath("shared");
            ASSERT_TRUE(MakeFoldersWithMode(www, 0755));
            ASSERT_TRUE(PutWithMode(index, page, 0644));
            ASSERT_TRUE(MakeFoldersWithMode(shared, 0700));
            for (const QString& made : {www, index})
                ASSERT_EQ(::chown(Native(made).constData(), me, me), 0);
            ASSERT_EQ(::chown(Native(shared).constData(), other, other), 0);
            const QString folder = shared + (lock ? "" : "/Gearloft");
            const QString swapped = lock ? shared + "/.settings.json.lock" : folder;
            if (lock) {
                // The other user's folder, with the user's lock file left without rights.
                ASSERT_EQ(::chmod(Native(shared).constData(), 0755), 0);
                ASSERT_TRUE(PutWithMode(swapped, {}, 0));
                ASSERT_EQ(::chown(Native(swapped).constData(), me, me), 0);
            } else {
                ASSERT_EQ(::chmod(Native(shared).constData(), 01777), 0);
            }
            Swapper swapper(other, swapped, index);
            Swapper::sName = lock ? QByteArray(".settings.json.lock") : QByteArray("Gearloft");
            const auto work = [&] {
                if (!proc && ::access("/proc/self", F_OK) == 0)
                    return QByteArray("(/proc is still there)");
                Settings::SetRightsFixWatcherForTesting(Swapper::AtFix);
                const QByteArray out = LoadAndSave(folder + "/settings.json");
                Settings::SetRightsFixWatcherForTesting(nullptr);
                return out;
            };
            // The lock: in a namespace where the user shows as the overflow
            // user, as every user the namespace does not map does.
            const Namespace ns{me, me, IdLine(other, me), IdLine(other, me), proc ? std::function<QByteArray()>() : WithoutProc};
            const QByteArray out = lock ? RunInNamespace(ns, work)
                                        : RunAsUser(me, me, 0277, work, proc ? std::function<QByteArray()>() : WithoutProc);
            if (out.startsWith("(skip)"))
                GTEST_SKIP() << what << ": " << out.constData();
            EXPECT_EQ(swapper.Swapped(), lock) << what << ": " << out.constData();
            const struct stat st = StatOf(index);
            EXPECT_EQ(st.st_mode & 07777, 0644u) << what << ": " << out.constData();
            EXPECT_EQ(ReadAll(index), page) << what;
            const QByteArrayList r = out.split('\n');
            ASSERT_EQ(r.size(), 4) << what << ": " << out.constData();
            EXPECT_EQ(r[0], "-") << what;
            if (lock) {
                // What the store found got its rights all the same. (A lock
                // file without rights is left as it is where the kernel
                // cannot set its mode through a descriptor and there is no
                // /proc.)
                const mode_t given = !proc && !KernelSetsModesThroughDescriptors() ? 0 : 0600;
                EXPECT_EQ(StatOf(swapped + ".old").st_mode & 07777, given) << what;
                EXPECT_FALSE(r[2].isEmpty()) << what;
            } else {
                // Refused before anything is made there, naming the folder.
                const QString why = "the folder " + shared + " above it belongs to another user (" + UserNamed(other) + ")";
                EXPECT_EQ(QString::fromUtf8(r[2]), why) << what;
                EXPECT_EQ(AllEntries(shared), QStringList()) << what;
            }
            EXPECT_EQ(AllEntries(www), QStringList({"index.html"})) << what;
        }
    }
}

// Where the namespace is the first one (no user namespace at all), uid
// 65534 is the user nobody, whom daemons run as, not the host's root shown
// as the overflow id: its folder on the way to the settings, and its link
// there, are another user's, with /proc or without. Where the map shows the
// host's root as itself, an owner shown as the overflow id cannot be the
// host's root either: a user the namespace does not map is another user
// there.
TEST_F(ShellTest, TheOverflowIdIsTheHostsRootOnlyWhereItCanBeNothingElse)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const uid_t me = 4444, unmapped = 6666;
    const QString nobody = UserNamed(65534);
    const QString folderOf = "the folder %1 above it belongs to another user (" + nobody + ")";
    const QString linkOf = "the link %1-link on the way to it was made by another user (" + nobody + ")";
    // Where the kernel cannot say which namespace this is and there is no
    // /proc, the store cannot tell nobody from the host's root: refused, saying so.
    const QString untold = ", who cannot be told here from the host's root: the system does not say whether this user "
                           "namespace maps that id";
    const QString folderUntold = "the folder %1 above it belongs to " + nobody + untold;
    const QString linkUntold = "the link %1-link on the way to it was made by " + nobody + untold;
    const bool namesIt = KernelNamesTheUserNamespace();
    struct Round {
        const char* what;
        bool proc;
        uid_t stranger; // shown as the overflow id
        std::optional<Namespace> ns; // none: the first user namespace
    };
    const Round rounds[] = {
        {"the first user namespace", true, 65534, std::nullopt},
        {"the first user namespace, without /proc", false, 65534, std::nullopt},
        {"a map that shows the host's root as itself", true, unmapped,
         Namespace{me, me, IdLine(0, 0) + IdLine(me, me), IdLine(0, 0) + IdLine(me, me), {}}},
    };
    for (const Round& round : rounds) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
        const std::vector<HostCase> cases = {
            {"under the host's folders", root.filePath("host"), 0, 0755, kNoLink, {}},
            {"under a folder of the user shown as the overflow id", root.filePath("stranger"), round.stranger, 0755, kNoLink,
             round.proc || namesIt ? folderOf : folderUntold},
            {"through a link of the user shown as the overflow id", root.filePath("strangerlink"), 0, 0755, round.stranger,
             round.proc || namesIt ? linkOf : linkUntold},
        };
        const std::function<QByteArray()> prepare = round.proc ? std::function<QByteArray()>() : WithoutProc;
        const QByteArray skipped = CheckHostCases(
            root.path(), me, me, cases,
            [&](const std::function<QByteArray()>& work) {
                const auto checked = [&] {
                    return !round.proc && ::access("/proc/self", F_OK) == 0 ? QByteArray("(/proc is still there)") : work();
                };
                return round.ns ? RunInNamespace(*round.ns, checked) : RunAsUser(me, me, 022, checked, prepare);
            },
            false);
        if (!skipped.isEmpty())
            GTEST_SKIP() << round.what << ": " << skipped.constData();
    }
}

namespace {
// The mode and the entries of what `fd` holds (the test runs as root, with
// /proc), wherever it was moved.
QByteArray StateOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return "(gone)";
    QByteArray state = QByteArray::number(st.st_mode & 07777, 8) + ' ' + QByteArray::number(st.st_uid);
    if (S_ISDIR(st.st_mode))
        state += ' ' + AllEntries("/proc/self/fd/" + QString::number(fd)).join(',').toUtf8();
    else
        state += ' ' + ReadAll("/proc/self/fd/" + QString::number(fd));
    return state;
}

// Whether the system gives the folder `path` a default access list that
// lets its owner read and enter what is made in it, but not write.
bool GiveDefaultReadOnlyList(const QString& path)
{
    const QByteArray command = "setfacl -d -m u::rx '" + Native(path) + "' 2>/dev/null";
    return std::system(command.constData()) == 0;
}

QByteArray gStopAt;
// The store's watcher: the other user acts when the store stops at `gStopAt`.
void StopAt(const QByteArray& name)
{
    if (name == gStopAt)
        OtherUser::ActNow();
}
} // namespace

// Another user B owns the shared sticky folder `par` the user's settings
// folder is to be made in, and so may rename what is in it: B renames the
// user's shared folder `pub` over the folder the store has just made,
// right when the store stops to give it the user's rights (it comes out
// 0500 by the folder's default access list, or by a umask of 0277). The
// whole way is judged before anything is made, so nothing is made in
// `par`, `pub` keeps its mode and what it holds, and the start refuses,
// naming `par`. Where a namespace without the user's map shows B's folder
// as the user's, the store makes its folder there; when B renames `pub`
// over it, the name no longer leads to what the store made, so the store
// changes nothing (`pub` keeps its mode, nothing is made in it) and does
// not use the place in that run.
TEST_F(ShellTest, TheWayIsJudgedBeforeTheStoreMakesAnythingInIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const uid_t me = 4444, other = 5555;
    struct Case {
        const char* what;
        bool defaultList; // else a umask of 0277
        bool seenAsMine; // a namespace that shows B's folder as the user's
    };
    const Case cases[] = {
        {"a default access list", true, false},
        {"a umask of 0277", false, false},
        {"a default access list, B's folder seen as the user's", true, true},
        {"a umask of 0277, B's folder seen as the user's", false, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
        const QString par = root.filePath("par"), pub = par + "/pub", cfg = par + "/cfg";
        ASSERT_TRUE(MakeFoldersWithMode(pub, 0755));
        ASSERT_TRUE(PutWithMode(pub + "/index.html", "<p>shared</p>\n", 0644));
        ASSERT_EQ(::chmod(Native(par).constData(), 01777), 0);
        ASSERT_EQ(::chown(Native(par).constData(), other, other), 0);
        for (const QString& made : {pub, pub + "/index.html"})
            ASSERT_EQ(::chown(Native(made).constData(), me, me), 0);
        if (c.defaultList && !GiveDefaultReadOnlyList(par)) {
            std::cout << "(" << c.what << ": no default access list here, not tried)\n";
            continue;
        }
        const int held = ::open(Native(pub).constData(), O_PATH | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const QByteArray before = StateOf(held);
        OtherUser b(other, [&] { return ::rename(Native(pub).constData(), Native(cfg).constData()) == 0; });
        gStopAt = "cfg";
        const auto work = [&] {
            Settings::SetRightsFixWatcherForTesting(StopAt);
            const QByteArray out = LoadAndSave(cfg + "/Gearloft/settings.json");
            Settings::SetRightsFixWatcherForTesting(nullptr);
            return out;
        };
        const mode_t mask = c.defaultList ? 022 : 0277;
        const QByteArray out = c.seenAsMine
            ? RunInNamespace(Namespace{me, me, IdLine(65534, me), IdLine(65534, me), [mask] {
                                           ::umask(mask);
                                           return QByteArray();
                                       }},
                             work)
            : RunAsUser(me, me, mask, work);
        if (out.startsWith("(skip)"))
            GTEST_SKIP() << c.what << ": " << out.constData();
        const bool acted = b.Acted();
        EXPECT_EQ(StateOf(held), before) << c.what << ": " << out.constData();
        ::close(held);
        const QByteArrayList r = out.split('\n');
        ASSERT_EQ(r.size(), 4) << c.what << ": " << out.constData();
        EXPECT_EQ(r[0], "-") << c.what;
        EXPECT_FALSE(r[1].isEmpty()) << c.what << ": the start did not refuse";
        EXPECT_FALSE(r[2].isEmpty()) << c.what;
        if (!c.seenAsMine) {
            EXPECT_FALSE(acted) << c.what << ": the store made something in B's folder";
            const QString why = "the folder " + par + " above it belongs to another user (" + UserNamed(other) + ")";
            EXPECT_EQ(QString::fromUtf8(r[2]), why) << c.what;
            EXPECT_EQ(AllEntries(par), QStringList({"pub"})) << c.what;
        } else {
            EXPECT_TRUE(acted) << c.what << ": the store did not stop to give its folder rights: " << out.constData();
        }
    }
}

// A file that has another name (a hard link) is never given rights or
// written by the store, whatever the namespace shows: where another user's
// folder looks like the user's own (no map at all, as `unshare -U` leaves
// it, or the user mapped to the overflow id, as `--map-user=65534`), B
// puts there a lock file, or a settings file, that is a hard link to the
// user's read-only page ro.txt; ro.txt keeps its mode 0444 and its text.
// In the user's own settings folder such a lock is left as it is and the
// save goes on without it, telling the user; such a settings file is
// neither read nor written, telling the user.
TEST_F(ShellTest, AFileWithAnotherNameIsNeverGivenRightsOrWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const uid_t me = 4444, other = 5555;
    const QByteArray page = "<p>read only</p>\n";
    enum Where { NoMap, MappedToOverflow, OwnFolder };
    struct Case {
        const char* what;
        Where where;
        bool lock; // else the settings file
    };
    const Case cases[] = {
        {"a lock in B's folder, no map", NoMap, true},
        {"a settings file in B's folder, no map", NoMap, false},
        {"a lock in B's folder, the user mapped to the overflow id", MappedToOverflow, true},
        {"a settings file in B's folder, the user mapped to the overflow id", MappedToOverflow, false},
        {"a lock in the user's own folder", OwnFolder, true},
        {"a settings file in the user's own folder", OwnFolder, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
        const QString www = root.filePath("www"), ro = www + "/ro.txt", folder = root.filePath("cfg");
        ASSERT_TRUE(MakeFoldersWithMode(www, 0755));
        ASSERT_TRUE(PutWithMode(ro, page, 0444));
        ASSERT_TRUE(MakeFoldersWithMode(folder, c.where == OwnFolder ? 0700 : 0755));
        for (const QString& made : {www, ro})
            ASSERT_EQ(::chown(Native(made).constData(), me, me), 0);
        const uid_t folderOwner = c.where == OwnFolder ? me : other;
        ASSERT_EQ(::chown(Native(folder).constData(), folderOwner, folderOwner), 0);
        const QString name = folder + (c.lock ? "/.settings.json.lock" : "/settings.json");
        {
            OtherUser planter(folderOwner, [&] { return OtherUser::Hardlink(ro, name); });
            OtherUser::ActNow();
            ASSERT_TRUE(planter.Acted()) << c.what;
        }
        const auto work = [&] {
            const QByteArray out = LoadAndSave(folder + "/settings.json");
            Settings::Store again(folder + "/settings.json");
            again.SetString("again", "z");
            again.Save();
            return out + '\n' + again.TakeUnlockedNotice().toUtf8();
        };
        const Namespace ns{me, me, c.where == NoMap ? QByteArray() : IdLine(65534, me),
                           c.where == NoMap ? QByteArray() : IdLine(65534, me), {}};
        const QByteArray out = c.where == OwnFolder ? RunAsUser(me, me, 022, work) : RunInNamespace(ns, work);
        if (out.startsWith("(skip)"))
            GTEST_SKIP() << c.what << ": " << out.constData();
        struct stat st {};
        ASSERT_EQ(::stat(Native(ro).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u) << c.what << ": " << out.constData();
        EXPECT_EQ(ReadAll(ro), page) << c.what;
        EXPECT_EQ(AllEntries(www), QStringList({"ro.txt"})) << c.what;
        const QByteArrayList r = out.split('\n');
        ASSERT_EQ(r.size(), 5) << c.what << ": " << out.constData();
        if (c.where != OwnFolder)
            continue;
        const QString linked = "is also a file of another name (a hard link), which Gearloft leaves as it is";
        if (c.lock) {
            // Saved, without that lock, and told.
            EXPECT_EQ(r[0] + '|' + r[1] + '|' + r[2] + '|' + r[3], "-|||") << c.what;
            EXPECT_TRUE(QString::fromUtf8(r[4]).contains("without a lock (its lock file " + name + " " + linked + ")"))
                << c.what << ": " << r[4].constData();
            EXPECT_EQ(QJsonDocument::fromJson(ReadAll(folder + "/settings.json")).object().keys(),
                      QStringList({"again", "mine", "quit"}))
                << c.what;
        } else {
            EXPECT_EQ(r[0], "-") << c.what;
            EXPECT_EQ(QString::fromUtf8(r[2]), "it " + linked) << c.what;
            EXPECT_TRUE(QString::fromUtf8(r[1]).contains("because it " + linked + ":")) << c.what;
        }
    }
}

// In a user namespace the user's own account made (rootless podman: the
// user unshares, and newuidmap, as root, writes the maps), every id the map
// holds is the user's own or one of the user's subordinate ids, so an
// owner shown as the overflow id is one of those or a user the map leaves
// out, taken for the host's root. The user's own settings under the host's
// folders load: in a keep-id map without powers (the user's id kept, the
// host's root and the container's 65534 both shown as 65534), and in a
// map with the user as root inside, with its powers, under a host folder
// others may enter but not list (0711), also under a folder of the
// container's own users. A folder others may write is still refused. In a
// namespace root made with a map that shows the host's root as 0, an owner
// shown as the overflow id is another user, as before.
TEST_F(ShellTest, TheUsersOwnSettingsLoadInNamespacesTheUserMade)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to write the maps";
    const uid_t me = 4444, subordinate = 100000;
    const QString nobody = UserNamed(65534);
    struct Round {
        const char* what;
        Namespace ns;
        // What, the folder's name, its owner and mode, the owner of a link to it (or none), why refused.
        std::vector<std::tuple<const char*, const char*, uid_t, mode_t, uid_t, QString>> cases;
    };
    const QByteArray keepId = IdLine(0, subordinate, me) + IdLine(me, me) + IdLine(me + 1, subordinate + me + 1, 65536 - me - 1);
    const QByteArray podman = IdLine(0, me) + IdLine(1, subordinate, 65536);
    const QString openToAll = "other users may write in the folder %1 above it (mode 0777)";
    const Round rounds[] = {
        {"keep-id without powers",
         Namespace{me, me, keepId, keepId, {}, false},
         {{"under the host's folders", "host", 0, 0755, kNoLink, {}},
          {"under a host folder others may not list", "unlisted", 0, 0711, kNoLink, {}},
          {"through a link of the host's", "linked", 0, 0755, 0, {}},
          {"under a folder of the container's own 65534", "nobody", subordinate + 65534, 0755, kNoLink, {}},
          {"under a folder of a user the map leaves out", "unmapped", 6666, 0755, kNoLink, {}},
          {"under a host folder others may write", "open", 0, 0777, kNoLink, openToAll}}},
        {"the user as root inside, with powers",
         Namespace{me, me, podman, podman, {}, true},
         {{"under a host folder others may not list", "unlisted", 0, 0711, kNoLink, {}},
          {"under a folder of the container's user 1000", "container", subordinate + 999, 0755, kNoLink, {}},
          {"under a folder of the container's own 65534", "nobody", subordinate + 65533, 0711, kNoLink, {}},
          {"under a host folder others may write", "open", 0, 0777, kNoLink, openToAll}}},
        {"made by root, showing the host's root as 0",
         Namespace{me, me, IdLine(0, 0) + IdLine(me, me), IdLine(0, 0) + IdLine(me, me), {}, false, true},
         {{"under the host's folders", "host", 0, 0711, kNoLink, {}},
          {"under a folder of a user the map leaves out", "unmapped", 6666, 0755, kNoLink,
           "the folder %1 above it belongs to another user (" + nobody + ")"},
          {"through a link of a user the map leaves out", "unmappedlink", 0, 0755, 6666,
           "the link %1-link on the way to it was made by another user (" + nobody + ")"}}},
    };
    for (const Round& round : rounds) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
        std::vector<HostCase> cases;
        for (const auto& [what, name, owner, mode, link, why] : round.cases)
            cases.push_back({what, root.filePath(name), owner, mode, link, why});
        const QByteArray skipped = CheckHostCases(
            root.path(), me, me, cases, [&](const std::function<QByteArray()>& work) { return RunInNamespace(round.ns, work); },
            !round.ns.byRoot);
        if (!skipped.isEmpty())
            GTEST_SKIP() << round.what << ": " << skipped.constData();
    }
}

namespace {
// Has fchmodat2 fail with ENOSYS in this process, as on kernels before
// 6.6: a filter the process cannot drop. Whether the system took it.
bool WithoutSettingModesThroughDescriptors()
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 452, 0, 1), // fchmodat2
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
} // namespace

// Where a folder the store makes cannot be given the user's rights (a
// umask of 0777 leaves ~/.config 0000, fchmodat2 is missing, and there is
// no /proc to set its mode through), the saves say why in the store's
// own words, naming that folder and its mode, not only the system's
// "Permission denied" for the folder below it.
TEST_F(ShellTest, AFolderLeftWithoutTheUsersRightsIsNamedWithTheStoresReason)
{
    const uid_t me = ::geteuid() == 0 ? 4444 : ::geteuid();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
    const QString home = root.filePath("home"), config = home + "/.config";
    ASSERT_TRUE(MakeFoldersWithMode(home, 0755));
    ASSERT_EQ(::chown(Native(home).constData(), me, me), 0);
    const QByteArray out = RunAsUser(
        me, me, 0777,
        [&] {
            if (::access("/proc/self", F_OK) == 0)
                return QByteArray("(/proc is still there)");
            if (!WithoutSettingModesThroughDescriptors())
                return QByteArray("(skip) fchmodat2 cannot be filtered here");
            return LoadAndSave(config + "/Gearloft/settings.json");
        },
        [] { return ::geteuid() == 0 ? WithoutProc() : QByteArray("(skip) needs root to hide /proc"); });
    if (out.startsWith("(skip)"))
        GTEST_SKIP() << out.constData();
    const QByteArrayList r = out.split('\n');
    ASSERT_EQ(r.size(), 4) << out.constData();
    EXPECT_EQ(StatOf(config).st_mode & 07777, 0u);
    EXPECT_EQ(QString::fromUtf8(r[2]), "its folder " + config + "/Gearloft could not be made: the folder " + config
                                           + " has mode 0000, without the user's own rights, and Gearloft changes the mode "
                                             "only of a folder it has just made");
    EXPECT_TRUE(r[3].contains("the folder " + Native(config) + " has mode 0000")) << r[3].constData();
}

// Every folder the walk to the settings enters is judged before anything
// is made in it, however it got there: B makes the folder the store is
// about to make in root's shared sticky folder (0777, B's) right before
// the store's mkdirat, and a path climbs with ".." out of the user's home
// (where the store makes `new`) into B's folder, open to all. Nothing of
// the user's is made in B's folders, and the start and the saves refuse,
// naming B's folder.
TEST_F(ShellTest, AFolderTheWalkEntersIsJudgedBeforeAnythingIsMadeInIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users";
    const uid_t me = 4444, other = 5555;
    struct Case {
        const char* what;
        const char* path; // the settings, from the test's folder
        const char* others; // B's folder, where nothing of the user's may be made
        bool race; // B makes `others` right before the store's mkdirat of it
        bool newThere; // home/new is there before the start
    };
    const Case cases[] = {
        {"B makes the folder before the store's mkdirat", "S/cfga/Gearloft/settings.json", "S/cfga", true, false},
        {"the same through \"..\"", "home/new/../../S/cfga/Gearloft/settings.json", "S/cfga", true, false},
        {"\"..\" into B's folder, home/new missing", "home/new/../../bdir/cfg/Gearloft/settings.json", "bdir", false, false},
        {"\"..\" into B's folder, home/new there", "home/new/../../bdir/cfg/Gearloft/settings.json", "bdir", false, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
        const QString home = root.filePath("home"), shared = root.filePath("S"), bdir = root.filePath("bdir");
        const QString others = root.filePath(c.others);
        ASSERT_TRUE(MakeFoldersWithMode(c.newThere ? home + "/new" : home, 0755));
        ASSERT_TRUE(MakeFoldersWithMode(shared, 01777));
        ASSERT_TRUE(MakeFoldersWithMode(bdir, 0777));
        for (const QString& made : c.newThere ? QStringList{home, home + "/new"} : QStringList{home})
            ASSERT_EQ(::chown(Native(made).constData(), me, me), 0);
        ASSERT_EQ(::chown(Native(bdir).constData(), other, other), 0);
        OtherUser b(other, [&] {
            return ::mkdir(Native(others).constData(), 0777) == 0 && ::chmod(Native(others).constData(), 0777) == 0;
        });
        gStopAt = "make " + QFile::encodeName(QFileInfo(others).fileName());
        const auto work = [&] {
            Settings::SetStepWatcherForTesting(c.race ? StopAt : nullptr);
            const QByteArray out = LoadAndSave(root.filePath(c.path));
            Settings::SetStepWatcherForTesting(nullptr);
            return out;
        };
        const QByteArray out = RunAsUser(me, me, 022, work);
        const bool acted = b.Acted();
        if (c.race)
            EXPECT_TRUE(acted) << c.what << ": the store did not stop before making " << c.others << ": " << out.constData();
        EXPECT_EQ(StatOf(others).st_uid, other) << c.what;
        EXPECT_EQ(AllEntries(others), QStringList()) << c.what << ": " << out.constData();
        const QByteArrayList r = out.split('\n');
        ASSERT_EQ(r.size(), 4) << c.what << ": " << out.constData();
        const QString why = "the folder " + others + " above it belongs to another user (" + UserNamed(other) + ")";
        EXPECT_EQ(r[0], "-") << c.what;
        EXPECT_TRUE(QString::fromUtf8(r[1]).contains("because " + why + ":")) << c.what << ": " << r[1].constData();
        EXPECT_EQ(QString::fromUtf8(r[2]), why) << c.what;
        EXPECT_TRUE(QString::fromUtf8(r[3]).contains("(" + why + ")")) << c.what << ": " << r[3].constData();
    }
}

// A folder of the user's whose mode leaves out the rights the store needs
// there is named with its mode, at start and at each save, and keeps its
// mode: ~/.config where Gearloft is to be made in it (the rights to make
// a folder) or is there (the right to enter), and the settings folder
// itself (the rights to enter and to write). Where ~/.config may be
// entered and Gearloft is there, the settings load and save as anywhere.
// Root passes over modes, so the store runs as another user.
TEST_F(ShellTest, AFolderOfTheUsersWithoutItsRightsIsNamedWithItsMode)
{
    const uid_t me = ::geteuid() == 0 ? 4444 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 4444 : ::getegid();
    enum Which { ConfigGearloftMissing, ConfigGearloftThere, SettingsFolder };
    struct Case {
        Which which;
        mode_t mode;
    };
    std::vector<Case> cases;
    for (const Which which : {ConfigGearloftMissing, ConfigGearloftThere, SettingsFolder}) {
        for (const mode_t mode : {0000, 0100, 0200, 0400, 0500, 0600})
            cases.push_back({which, mode});
    }
    for (const Case& c : cases) {
        const std::string what = std::string(c.which == SettingsFolder ? "the settings folder"
                                                 : c.which == ConfigGearloftThere ? "~/.config, Gearloft there"
                                                                                  : "~/.config, Gearloft missing")
            + " at mode " + QByteArray::number(uint(c.mode), 8).toStdString();
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
        const QString config = root.filePath("home/.config"), folder = config + "/Gearloft", probe = root.filePath("probe");
        const QString file = folder + "/settings.json";
        ASSERT_TRUE(MakeFoldersWithMode(c.which == ConfigGearloftMissing ? config : folder, 0700));
        ASSERT_TRUE(MakeFoldersWithMode(probe, 0500));
        if (c.which != ConfigGearloftMissing)
            ASSERT_TRUE(PutWithMode(file, R"({"kept": "yes"})", 0600));
        for (const QString& made : {root.filePath("home"), config, folder, file, probe}) {
            if (QFileInfo::exists(made))
                ASSERT_EQ(::chown(Native(made).constData(), me, group), 0);
        }
        const QString limited = c.which == SettingsFolder ? folder : config;
        ASSERT_EQ(::chmod(Native(limited).constData(), c.mode), 0);
        const QByteArray out = RunAsUser(me, group, 022, [&] {
            if (::access(Native(probe).constData(), W_OK) == 0)
                return QByteArray("(skip) the system lets this user write in a folder of mode 0500");
            return LoadAndSave(file);
        });
        const mode_t left = StatOf(limited).st_mode & 07777;
        // Looked into, and removed, as the test's user may.
        for (const QString& each : {probe, limited})
            ASSERT_EQ(::chmod(Native(each).constData(), 0700), 0);
        if (out.startsWith("(skip)"))
            GTEST_SKIP() << out.constData();
        EXPECT_EQ(left, c.mode) << what;
        const QByteArrayList r = out.split('\n');
        ASSERT_EQ(r.size(), 4) << what << ": " << out.constData();
        const bool enters = c.mode & 0100;
        if (c.which == ConfigGearloftThere && enters) {
            EXPECT_EQ(r[0] + '|' + r[1] + '|' + r[2] + '|' + r[3], "yes|||") << what;
            EXPECT_EQ(QJsonDocument::fromJson(ReadAll(file)).object().keys(), QStringList({"kept", "mine", "quit"})) << what;
            continue;
        }
        const QString named = "the folder " + limited + " has mode " + QStringLiteral("%1").arg(uint(c.mode), 4, 8, QLatin1Char('0'))
            + ", without the user's own rights, and Gearloft changes the mode only of a folder it has just made";
        EXPECT_EQ(r[0], c.which == SettingsFolder && enters ? "yes" : "-") << what;
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(QString::fromUtf8(r[i]).contains(named)) << what << ": " << r[i].constData();
        if (c.which == ConfigGearloftMissing) {
            EXPECT_EQ(AllEntries(config), QStringList()) << what;
        } else {
            EXPECT_EQ(AllEntries(folder), QStringList({"settings.json"})) << what;
            EXPECT_EQ(ReadAll(file), QByteArray(R"({"kept": "yes"})")) << what;
        }
    }
}
