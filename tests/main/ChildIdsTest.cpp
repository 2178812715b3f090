// A copy of the program made setgid to a group the user is not in, run by
// the user: every program it starts (the search program, the desktop's
// opener, the page engine's check) runs with the user's real ids, the
// groups the user has, and no capability. A probe stands in for each and
// says what the kernel shows of it.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The made-up user, the one group it has besides its own, and the group of
// the copy, which it is not in.
constexpr uid_t kUser = 4444;
constexpr gid_t kOwnGroup = 4444, kOtherGroup = 4447, kCopyGroup = 4446;

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Copies `from` to `to`, executable by everyone.
bool Put(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to) && ::chmod(Native(to).constData(), 0755) == 0;
}

// Makes `path` setgid to the copy's group, as an administrator would.
bool MakeSetgid(const QString& path)
{
    return ::chown(Native(path).constData(), 0, kCopyGroup) == 0 && ::chmod(Native(path).constData(), 02755) == 0;
}

struct Outcome {
    bool started = false;
    int status = -1; // the exit status, -1 for a signal
    QByteArray out;  // what it and everything it started wrote, to the end
};

// Runs `program` with `arguments` and exactly `env` as the made-up user
// (its own group and one more), in `dir`, and reads its output and that of
// everything it started until all of them have closed it.
Outcome RunAsUser(const QString& program, const QList<QByteArray>& arguments, const QList<QByteArray>& env, const QString& dir)
{
    Outcome run;
    QList<QByteArray> owned = arguments;
    owned.prepend(Native(program));
    std::vector<char*> argv;
    for (QByteArray& value : owned)
        argv.push_back(value.data());
    argv.push_back(nullptr);
    QList<QByteArray> ownedEnv = env;
    std::vector<char*> envp;
    for (QByteArray& entry : ownedEnv)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const QByteArray where = Native(dir);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    const gid_t groups[] = {kOtherGroup};
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(1, groups) != 0 || ::setresgid(kOwnGroup, kOwnGroup, kOwnGroup) != 0
            || ::setresuid(kUser, kUser, kUser) != 0 || ::chdir(where.constData()) != 0)
            ::_exit(125);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(126);
    }
    ::close(out[1]);
    if (child < 0) {
        ::close(out[0]);
        return run;
    }
    run.started = true;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        run.out.append(buffer, n);
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The probe's line for the program named `name` in `out`, from its "|"
// on; empty where it did not run.
QByteArray ProbeLine(const QByteArray& out, const QByteArray& name)
{
    const QByteArray mark = "ids " + name + "|";
    const qsizetype at = out.indexOf(mark);
    if (at < 0)
        return {};
    const qsizetype end = out.indexOf('\n', at);
    return out.mid(at + mark.size() - 1, end < 0 ? -1 : end - at - mark.size() + 1);
}

QByteArray Ids(uid_t uid, gid_t gid, gid_t effectiveGid)
{
    const QByteArray u = QByteArray::number(uid), g = QByteArray::number(gid), e = QByteArray::number(effectiveGid);
    return "|Uid: " + u + ' ' + u + ' ' + u + ' ' + u + "|Gid: " + g + ' ' + e + ' ' + e + ' ' + e
        + "|Groups: " + QByteArray::number(kOtherGroup)
        + "|CapPrm: 0000000000000000|CapEff: 0000000000000000|CapAmb: 0000000000000000";
}

struct Child {
    const char* what;
    QString driver;           // the program copied and made setgid
    QList<QByteArray> arguments;
    QString probeAt;          // where the probe goes, relative to the copy's folder
};

} // namespace

// Each row copies a program that starts a child, with the probe in the
// child's place, makes the copy setgid and runs it as the made-up user;
// the probe must show the user's own ids alone. The probe made setgid
// itself shows first that this system honours the bit here.
TEST(ChildIds, ASetgidCopyStartsEachChildWithTheUsersRealIds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a setgid copy and running it as another user needs root";
    std::vector<Child> children = {
        {"the search program", QStringLiteral(GEARLOFT_PROGRAM), {"--check-search-program"},
         QStringLiteral("gearloft-regexp-search")},
    };
#ifdef GEARLOFT_OPEN_URL_CHILD
    children.push_back({"the desktop's opener", QStringLiteral(GEARLOFT_OPEN_URL_CHILD), {"https://example.org/"},
                        QStringLiteral("bin/xdg-open")});
#endif
#ifdef GEARLOFT_PREVIEW_START_CHILD
    children.push_back({"the page engine's check", QStringLiteral(GEARLOFT_PREVIEW_START_CHILD), {},
                        QStringLiteral("gearloft-page-engine-check")});
#endif

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/gearloft-ids-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    struct statvfs mount {};
    ASSERT_EQ(::statvfs(Native(dir.path()).constData(), &mount), 0) << std::strerror(errno);
    if (mount.f_flag & ST_NOSUID)
        GTEST_SKIP() << dir.path().toStdString() << " is on a file system mounted nosuid";
    ASSERT_EQ(::chmod(Native(dir.path()).constData(), 0755), 0);
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_EQ(::chown(Native(home).constData(), kUser, kOwnGroup), 0);
    const QList<QByteArray> env = {
        "PATH=" + Native(dir.filePath(QStringLiteral("bin"))) + ":/usr/bin:/bin",
        "HOME=" + Native(home),
        "LANG=C.UTF-8",
        "QT_QPA_PLATFORM=offscreen",
    };

    const QString probe = dir.filePath(QStringLiteral("probe"));
    ASSERT_TRUE(Put(QStringLiteral(GEARLOFT_IDS_PROBE), probe));
    if (!MakeSetgid(probe))
        GTEST_SKIP() << "this system refuses a setgid copy here: " << std::strerror(errno);
    const Outcome seen = RunAsUser(probe, {}, env, dir.path());
    ASSERT_TRUE(seen.started);
    const QByteArray probeIds = ProbeLine(seen.out, "probe");
    ASSERT_FALSE(probeIds.isEmpty()) << "the probe did not run: " << seen.out.toStdString();
    if (probeIds != Ids(kUser, kOwnGroup, kCopyGroup))
        GTEST_SKIP() << "a setgid program does not run with its group here: " << probeIds.toStdString();

    int number = 0;
    for (const Child& c : children) {
        const QString folder = dir.filePath(QString::number(++number));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/bin")));
        ASSERT_EQ(::chmod(Native(folder).constData(), 0755), 0);
        ASSERT_EQ(::chmod(Native(folder + QStringLiteral("/bin")).constData(), 0755), 0);
        const QString copy = folder + QLatin1Char('/') + QFileInfo(c.driver).fileName();
        ASSERT_TRUE(Put(c.driver, copy)) << c.what;
        ASSERT_TRUE(MakeSetgid(copy)) << c.what << ": " << std::strerror(errno);
        const QString at = folder + QLatin1Char('/') + c.probeAt;
        ASSERT_TRUE(Put(QStringLiteral(GEARLOFT_IDS_PROBE), at)) << c.what;
        QList<QByteArray> childEnv = env;
        childEnv[0] = "PATH=" + Native(folder + QStringLiteral("/bin")) + ":/usr/bin:/bin";
        const Outcome run = RunAsUser(copy, c.arguments, childEnv, folder);
        ASSERT_TRUE(run.started) << c.what;
        const QByteArray ids = ProbeLine(run.out, QFileInfo(at).fileName().toUtf8());
        ASSERT_FALSE(ids.isEmpty()) << c.what << " did not run (status " << run.status << "): " << run.out.toStdString();
        EXPECT_EQ(ids.toStdString(), Ids(kUser, kOwnGroup, kOwnGroup).toStdString()) << c.what;
    }
}
