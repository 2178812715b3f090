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
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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
// everything it started until all of them have closed it. With `ambient`
// the user holds cap_net_bind_service as an ambient capability, as a
// service manager may hand one on, which an exec keeps.
Outcome RunAsUser(const QString& program, const QList<QByteArray>& arguments, const QList<QByteArray>& env, const QString& dir,
                  bool ambient = false)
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
        if ((ambient && ::prctl(PR_SET_KEEPCAPS, 1L, 0L, 0L, 0L) != 0) || ::setgroups(1, groups) != 0
            || ::setresgid(kOwnGroup, kOwnGroup, kOwnGroup) != 0 || ::setresuid(kUser, kUser, kUser) != 0
            || ::chdir(where.constData()) != 0)
            ::_exit(125);
        if (ambient) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            data[0].permitted = data[0].effective = data[0].inheritable = 1u << CAP_NET_BIND_SERVICE;
            if (::syscall(SYS_capset, &header, data) != 0
                || ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_RAISE, long(CAP_NET_BIND_SERVICE), 0L, 0L) != 0)
                ::_exit(124);
        }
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
// on; empty where it did not run. A message that quotes the line may go on
// after it with ". " (its fields never hold one).
QByteArray ProbeLine(const QByteArray& out, const QByteArray& name)
{
    const QByteArray mark = "ids " + name + "|";
    const qsizetype at = out.indexOf(mark);
    if (at < 0)
        return {};
    qsizetype end = out.indexOf('\n', at);
    const qsizetype sentence = out.indexOf(". ", at);
    if (sentence >= 0 && (end < 0 || sentence < end))
        end = sentence;
    return out.mid(at + mark.size() - 1, end < 0 ? -1 : end - at - mark.size() + 1);
}

// The probe's line for the made-up user, with `effectiveGid` as its
// effective (and saved) group and `caps` (hex, 16 digits) as its permitted,
// effective and ambient capabilities.
QByteArray Ids(gid_t effectiveGid, const QByteArray& caps = "0000000000000000")
{
    const QByteArray u = QByteArray::number(kUser), g = QByteArray::number(kOwnGroup), e = QByteArray::number(effectiveGid);
    return "|Uid: " + u + ' ' + u + ' ' + u + ' ' + u + "|Gid: " + g + ' ' + e + ' ' + e + ' ' + e
        + "|Groups: " + QByteArray::number(kOtherGroup) + "|CapPrm: " + caps + "|CapEff: " + caps + "|CapAmb: " + caps;
}

// A folder of the test's, readable by every user, with a home for the
// made-up user, where this system honours a setgid bit: the probe, made
// setgid, shows its group first.
class ChildIds : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "making a setgid copy and running it as another user needs root";
        ASSERT_TRUE(mDir.isValid());
        struct statvfs mount {};
        ASSERT_EQ(::statvfs(Native(mDir.path()).constData(), &mount), 0) << std::strerror(errno);
        if (mount.f_flag & ST_NOSUID)
            GTEST_SKIP() << mDir.path().toStdString() << " is on a file system mounted nosuid";
        ASSERT_EQ(::chmod(Native(mDir.path()).constData(), 0755), 0);
        const QString home = mDir.filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_EQ(::chown(Native(home).constData(), kUser, kOwnGroup), 0);
        mEnv = {"PATH=/usr/bin:/bin", "HOME=" + Native(home), "LANG=C.UTF-8", "QT_QPA_PLATFORM=offscreen"};

        const QString probe = mDir.filePath(QStringLiteral("probe"));
        ASSERT_TRUE(Put(QStringLiteral(GEARLOFT_IDS_PROBE), probe));
        if (!MakeSetgid(probe))
            GTEST_SKIP() << "this system refuses a setgid copy here: " << std::strerror(errno);
        const Outcome seen = RunAsUser(probe, {}, mEnv, mDir.path());
        ASSERT_TRUE(seen.started);
        const QByteArray ids = ProbeLine(seen.out, "probe");
        ASSERT_FALSE(ids.isEmpty()) << "the probe did not run: " << seen.out.toStdString();
        if (ids != Ids(kCopyGroup))
            GTEST_SKIP() << "a setgid program does not run with its group here: " << ids.toStdString();
    }

    // A folder of its own for a copy of `driver`, setgid unless `plain`;
    // the copy's path.
    QString CopyOf(const QString& driver, bool plain = false)
    {
        const QString folder = mDir.filePath(QString::number(++mCopies));
        const QString copy = folder + QLatin1Char('/') + QFileInfo(driver).fileName();
        if (!QDir().mkpath(folder + QStringLiteral("/bin")) || ::chmod(Native(folder).constData(), 0755) != 0
            || ::chmod(Native(folder + QStringLiteral("/bin")).constData(), 0755) != 0 || !Put(driver, copy)
            || (!plain && !MakeSetgid(copy)))
            return {};
        return copy;
    }

    // The start environment for a copy in `folder`: its bin folder first
    // on the path.
    QList<QByteArray> EnvFor(const QString& folder) const
    {
        QList<QByteArray> env = mEnv;
        env[0] = "PATH=" + Native(folder + QStringLiteral("/bin")) + ":/usr/bin:/bin";
        return env;
    }

    QTemporaryDir mDir{QDir::tempPath() + QStringLiteral("/gearloft-ids-XXXXXX")};
    QList<QByteArray> mEnv;
    int mCopies = 0;
};

struct Child {
    const char* what;
    QString driver;           // the program copied
    QList<QByteArray> arguments;
    QString probeAt;          // where the probe goes, relative to the copy's folder
};

} // namespace

// Each row copies a program that starts a child, with the probe in the
// child's place, and runs it as the made-up user: made setgid, and plain
// with an ambient capability. The probe must show the user's own ids, the
// groups it has and no capability.
TEST_F(ChildIds, EachChildRunsWithTheUsersRealIdsAndNoCapability)
{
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
    // Whether an ambient capability reaches a plain program here.
    const QString plainProbe = CopyOf(QStringLiteral(GEARLOFT_IDS_PROBE), true);
    ASSERT_FALSE(plainProbe.isEmpty());
    const Outcome held = RunAsUser(plainProbe, {}, EnvFor(QFileInfo(plainProbe).path()), mDir.path(), true);
    const bool ambient = ProbeLine(held.out, "gearloft_ids_probe") == Ids(kOwnGroup, "0000000000000400");

    for (const bool setgid : {true, false}) {
        if (!setgid && !ambient) {
            std::printf("(an ambient capability cannot be given here: %s)\n", held.out.constData());
            continue;
        }
        for (const Child& c : children) {
            const std::string what = std::string(c.what) + (setgid ? ", from a setgid copy" : ", with an ambient capability");
            const QString copy = CopyOf(c.driver, !setgid);
            ASSERT_FALSE(copy.isEmpty()) << what << ": " << std::strerror(errno);
            const QString folder = QFileInfo(copy).path();
            const QString at = folder + QLatin1Char('/') + c.probeAt;
            ASSERT_TRUE(Put(QStringLiteral(GEARLOFT_IDS_PROBE), at)) << what;
            const Outcome run = RunAsUser(copy, c.arguments, EnvFor(folder), folder, !setgid);
            ASSERT_TRUE(run.started) << what;
            const QByteArray ids = ProbeLine(run.out, QFileInfo(at).fileName().toUtf8());
            ASSERT_FALSE(ids.isEmpty()) << what << " did not run (status " << run.status << "): " << run.out.toStdString();
            EXPECT_EQ(ids.toStdString(), Ids(kOwnGroup).toStdString()) << what;
        }
    }
}

#if defined(GEARLOFT_PREVIEW_START_CHILD) && defined(GEARLOFT_PAGE_ENGINE_CHECK)
// The page engine's real check, started from a setgid copy, runs as the
// user and does not take itself for root; the copy's own engine, which
// would run with the copy's group, is not started, and the preview says
// why while the program runs on.
TEST_F(ChildIds, FromASetgidCopyThePageEngineCheckRunsAsTheUser)
{
    const QString copy = CopyOf(QStringLiteral(GEARLOFT_PREVIEW_START_CHILD));
    ASSERT_FALSE(copy.isEmpty()) << std::strerror(errno);
    const QString folder = QFileInfo(copy).path();
    ASSERT_TRUE(Put(QStringLiteral(GEARLOFT_PAGE_ENGINE_CHECK), folder + QStringLiteral("/gearloft-page-engine-check")));
    const Outcome run = RunAsUser(copy, {}, EnvFor(folder), folder);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.out.contains("Running as root")) << run.out.toStdString();
    // 3: the preview said why its engine does not start, and the program ran on.
    EXPECT_EQ(run.status, 3) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\nstatus The page engine ") || run.out.startsWith("status The page engine "))
        << run.out.toStdString();
}
#endif
