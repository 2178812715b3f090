#pragma once
// Helpers of the settings tests that run the store as other users and in
// user namespaces: namespaces made by the user or by root, with the maps
// root writes, and a store started and saved as the program does.
#include "ChildProcess.h"
#include "app/Settings.h"
#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

inline void Put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline struct stat StatOf(const QString& path)
{
    struct stat st {};
    ::lstat(Native(path).constData(), &st);
    return st;
}

inline QStringList AllEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

inline bool WriteText(const QString& file, const QByteArray& text)
{
    const int fd = ::open(Native(file).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

inline void ReadByte(int fd, char* c)
{
    while (::read(fd, c, 1) < 0 && errno == EINTR) {
    }
}

// A user namespace for a child: the user it runs as (made so first where
// the test runs as root) and the maps its parent writes from outside
// ("inside outside count" lines; none: every id shows as the overflow id).
// `prepare`, when given, runs first, as the test's user (root: for a mount
// namespace of its own); it returns why it could not, or empty. The child
// drops its powers within the namespace, as in a sandbox, unless
// `keepPowers` (as a rootless container's root). The user's own account
// makes the namespace and root writes its maps, as rootless podman does
// with newuidmap; `byRoot`: root makes it and then becomes the user within
// (`uid` and `gid` are then ids inside), as a container run by root.
struct Namespace {
    uid_t uid;
    gid_t gid;
    QByteArray uidMap;
    QByteArray gidMap;
    std::function<QByteArray()> prepare;
    bool keepPowers = false;
    bool byRoot = false;
};

inline QByteArray IdLine(quint64 inside, quint64 outside, quint64 count = 1)
{
    return QByteArray::number(inside) + ' ' + QByteArray::number(outside) + ' ' + QByteArray::number(count) + '\n';
}

// Runs `work` in a child in the user namespace `ns` and returns what it
// returned, or "(skip) why" where the system allows no user namespace or
// refuses its maps. The parent writes the maps only once the child has
// said it made the namespace, and never into a pipe whose reader may be
// gone: a child that ends early leaves it reading that child's answer.
inline QByteArray RunInNamespace(const Namespace& ns, const std::function<QByteArray()>& work)
{
    const bool asRoot = ::geteuid() == 0;
    int ready[2], mapped[2], out[2];
    if (::pipe(ready) != 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, mapped) != 0 || ::pipe(out) != 0)
        return "(no pipe)";
    const pid_t child = ::fork();
    if (child < 0)
        return "(no child)";
    if (child == 0) {
        ::close(ready[0]);
        ::close(mapped[1]);
        ::close(out[0]);
        auto say = [&](const QByteArray& text) { AnswerAndExit(out[1], text); };
        if (ns.prepare) {
            if (const QByteArray why = ns.prepare(); !why.isEmpty())
                say(why);
        }
        const auto become = [&] {
            return ::setgroups(0, nullptr) == 0 && ::setresgid(ns.gid, ns.gid, ns.gid) == 0
                && ::setresuid(ns.uid, ns.uid, ns.uid) == 0;
        };
        if (ns.byRoot && !asRoot)
            say("(skip) needs root to make the namespace");
        if (asRoot && !ns.byRoot && !become())
            say("(could not become the user)");
        if (::unshare(CLONE_NEWUSER) != 0)
            say("(skip) no user namespace here: " + QByteArray(std::strerror(errno)));
        char c = 0;
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(1);
        ReadByte(mapped[0], &c);
        if (c != 'm')
            say("(skip) the user namespace could not be mapped");
        if (ns.byRoot && !become())
            say("(could not become the user within the namespace)");
        // No powers within it either, as in a sandbox.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (!ns.keepPowers && ::syscall(SYS_capset, &header, data) != 0)
            say("(could not drop capabilities)");
        say(work());
    }
    ::close(ready[1]);
    ::close(mapped[0]);
    ::close(out[1]);
    char c = 0;
    ReadByte(ready[0], &c);
    ::close(ready[0]);
    if (c == 'r') {
        const QByteArray proc = "/proc/" + QByteArray::number(child);
        // Root, who made it, keeps the right to drop its groups within.
        const bool ok = ns.uidMap.isEmpty()
            || ((ns.byRoot || WriteText(proc + "/setgroups", "deny")) && WriteText(proc + "/uid_map", ns.uidMap)
                && WriteText(proc + "/gid_map", ns.gidMap));
        // A socket, so a child gone meanwhile gives an error, not SIGPIPE.
        if (::send(mapped[1], ok ? "m" : "x", 1, MSG_NOSIGNAL) != 1) {
        }
    }
    ::close(mapped[1]);
    return ReadChildAnswer(out[0], child);
}

// Runs `work` in a child process as `uid` (when root; as this user
// otherwise) with the umask given, and returns what it returned, or why
// `prepare` (run first, as the test's user) could not.
inline QByteArray RunAsUser(uid_t uid, gid_t gid, mode_t mask, const std::function<QByteArray()>& work,
                     const std::function<QByteArray()>& prepare = {})
{
    const auto run = [&]() -> QByteArray {
        if (prepare) {
            if (const QByteArray why = prepare(); !why.isEmpty())
                return why;
        }
        ::umask(mask);
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0))
            return "(could not become the user)";
        return work();
    };
    return RunInChildProcess([] { return true; }, run, "");
}

// Runs `work` in a child in a user namespace of its own that maps only the
// user it runs as (or, where the test runs as root, user 4444 and the users
// in `alsoMapped`), as the sandboxes of rootless containers and desktop
// apps do: the host's root and other users show as the overflow user. A
// namespace that maps other users is made by root (only root may map
// them): one the user's own account made counts every id it maps as the
// user's.
inline QByteArray RunInUserNamespace(const std::vector<uid_t>& alsoMapped, const std::function<QByteArray()>& work)
{
    const bool asRoot = ::geteuid() == 0;
    Namespace ns{asRoot ? 4444 : ::geteuid(), asRoot ? 4444 : ::getegid(), {}, {}, {}};
    ns.byRoot = asRoot && !alsoMapped.empty();
    ns.uidMap = IdLine(ns.uid, ns.uid);
    ns.gidMap = IdLine(ns.gid, ns.gid);
    for (const uid_t other : asRoot ? alsoMapped : std::vector<uid_t>()) {
        ns.uidMap += IdLine(other, other);
        ns.gidMap += IdLine(other, other);
    }
    return RunInNamespace(ns, work);
}

// Loads, changes and saves the settings at `path` as the program does, and
// says what happened: the value of "kept", the last save's error, whether
// the user was told, and whether quitting saved.
inline QByteArray LoadAndSave(const QString& path)
{
    Settings::Store s(path);
    QByteArrayList r;
    r << s.GetString("kept", "-").toUtf8();
    r << s.TakeSaveFailureNotice().toUtf8();
    s.SetString("mine", "x");
    s.Save();
    s.WaitForSaves();
    r << s.LastSaveError().toUtf8();
    s.SetString("quit", "y");
    r << s.SaveBeforeQuitting().toUtf8();
    return r.join('\n');
}

// Hides /proc from the child, in a mount namespace of its own, as some
// sandboxes do. Run as root, before the child becomes the user.
inline QByteArray WithoutProc()
{
    if (::unshare(CLONE_NEWNS) != 0)
        return "(skip) no mount namespace here: " + QByteArray(std::strerror(errno));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("none", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=16k,mode=0755") != 0)
        return "(skip) /proc could not be covered: " + QByteArray(std::strerror(errno));
    return {};
}

// The lines of an account file (/etc/passwd or /etc/group) without those
// of the ids or names given, and then `added`.
inline QByteArray AccountsWith(const char* file, const QList<QByteArray>& ids, const QList<QByteArray>& names, const QByteArray& added)
{
    QByteArray out;
    for (const QByteArray& line : ReadAll(QString::fromLatin1(file)).split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (line.isEmpty() || (fields.size() > 2 && (ids.contains(fields[2]) || names.contains(fields[0]))))
            continue;
        out += line + '\n';
    }
    return out + added;
}

// Puts `passwd` and `group` over /etc/passwd and /etc/group in a mount
// namespace of the child's own, so the test's users have the names and
// groups it needs whatever accounts the machine has. Run as root, before
// the child becomes the user.
inline QByteArray WithAccounts(const QString& passwdFile, const QString& groupFile, uid_t uid, const char* name)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return "(skip) no mount namespace here: " + QByteArray(std::strerror(errno));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount(Native(passwdFile).constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0
        || ::mount(Native(groupFile).constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
        return "(skip) the account files could not be replaced: " + QByteArray(std::strerror(errno));
    const struct passwd* user = ::getpwuid(uid);
    if (!user || QByteArray(user->pw_name) != name)
        return "(skip) accounts are not read from /etc/passwd here";
    return {};
}

// Another user, in a process of its own, who acts at the moment the
// store's process asks (from one of the store's test watchers), while that
// process waits: the store is stopped right there. `act` runs with the
// other user's file rights (fsuid and fsgid); Hardlink gives it root's
// for a link the system's fs.protected_hardlinks keeps from it, as a
// machine with that setting off (the kernel's own default) would allow.
class OtherUser {
public:
    OtherUser(uid_t as, std::function<bool()> act)
    {
        int go[2], done[2];
        if (::pipe(go) != 0 || ::pipe(done) != 0)
            return;
        mChild = ::fork();
        if (mChild == 0) {
            ::close(go[1]);
            ::close(done[0]);
            sAs = as;
            ::setgroups(0, nullptr);
            ::setfsgid(as);
            ::setfsuid(as);
            char c = 0;
            ReadByte(go[0], &c);
            if (c != 'g')
                ::_exit(1);
            const bool acted = act();
            ::_exit(::write(done[1], "d", 1) == 1 && acted ? 0 : 3);
        }
        ::close(go[0]);
        ::close(done[1]);
        sGo = go[1];
        sDone = done[0];
    }
    ~OtherUser() { Acted(); }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;
    // Waits for the other user: whether it was asked and its act succeeded.
    bool Acted()
    {
        for (int* fd : {&sGo, &sDone}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        int status = 0;
        if (mChild > 0 && ::waitpid(mChild, &status, 0) == mChild)
            mActed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        mChild = -1;
        return mActed;
    }
    // In the store's process: has the other user act now, and waits for
    // it. Only the first call asks.
    static void ActNow()
    {
        if (sGo < 0)
            return;
        char c = 0;
        if (::write(sGo, "g", 1) == 1)
            ReadByte(sDone, &c);
        sGo = -1;
    }
    // Within `act`: a hard link `to` of `from`, made by the other user, or
    // by root where the system refuses it only by fs.protected_hardlinks.
    static bool Hardlink(const QString& from, const QString& to)
    {
        if (::link(Native(from).constData(), Native(to).constData()) == 0)
            return true;
        if (errno != EPERM)
            return false;
        ::setfsuid(0);
        ::setfsgid(0);
        const bool linked = ::link(Native(from).constData(), Native(to).constData()) == 0;
        ::setfsgid(sAs);
        ::setfsuid(sAs);
        return linked;
    }

private:
    static inline int sGo = -1, sDone = -1;
    static inline uid_t sAs = 0;
    pid_t mChild = -1;
    bool mActed = false;
};
