// The built program started as users and packagers start it: through the
// dynamic loader, from a copy with a file capability (secure mode), and
// plainly. It must run once, as itself, and hand its children the
// environment it was started with. --check-search-program runs one search
// through the search program beside the program; a probe put there in its
// place says what that child sees.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <elf.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/cn_proc.h>
#include <linux/connector.h>
#include <linux/netlink.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace {

const QString Program = QStringLiteral(GEARLOFT_PROGRAM);
const QString SearchProgram = QStringLiteral(GEARLOFT_SEARCH_PROGRAM);
const QString Probe = QStringLiteral(GEARLOFT_START_PROBE);
const QString SearchName = QStringLiteral("gearloft-regexp-search");

// The program's exec events, from the kernel's process connector: how often
// a process ran a new image.
class ExecEvents {
public:
    ExecEvents()
    {
        mFd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_CONNECTOR);
        if (mFd < 0) {
            mError = std::strerror(errno);
            return;
        }
        // Every process on the machine reports here; room for a busy one.
        const int size = 8 << 20;
        if (setsockopt(mFd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_nl at{};
        at.nl_family = AF_NETLINK;
        at.nl_groups = CN_IDX_PROC;
        if (bind(mFd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            mError = std::strerror(errno);
            return;
        }
        alignas(nlmsghdr) char message[NLMSG_SPACE(sizeof(cn_msg) + sizeof(int))] = {};
        auto* header = reinterpret_cast<nlmsghdr*>(message);
        header->nlmsg_len = NLMSG_LENGTH(sizeof(cn_msg) + sizeof(int));
        header->nlmsg_type = NLMSG_DONE;
        auto* body = static_cast<cn_msg*>(NLMSG_DATA(header));
        body->id.idx = CN_IDX_PROC;
        body->id.val = CN_VAL_PROC;
        body->len = sizeof(int);
        const int listen = PROC_CN_MCAST_LISTEN;
        std::memcpy(body->data, &listen, sizeof listen);
        if (send(mFd, message, header->nlmsg_len, 0) < 0)
            mError = std::strerror(errno);
    }
    ~ExecEvents()
    {
        if (mFd >= 0)
            close(mFd);
    }

    bool Listening() const { return mFd >= 0 && mError.empty(); }
    const std::string& Error() const { return mError; }
    int Fd() const { return mFd; }

    // Takes what has arrived, without waiting.
    void Read()
    {
        alignas(nlmsghdr) static char buffer[1 << 16];
        for (;;) {
            const ssize_t n = recv(mFd, buffer, sizeof buffer, 0);
            if (n < 0) {
                if (errno == ENOBUFS)
                    continue; // some were dropped; later ones still count
                return;
            }
            int left = int(n);
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                const auto* body = static_cast<const cn_msg*>(NLMSG_DATA(h));
                if (body->id.idx != CN_IDX_PROC)
                    continue;
                proc_event event;
                std::memcpy(&event, body->data, std::min<size_t>(sizeof event, body->len));
                if (event.what == proc_event::PROC_EVENT_EXEC)
                    mExecs.append(event.event_data.exec.process_tgid);
            }
        }
    }

    int Count(qint64 pid) const { return int(mExecs.count(pid)); }

private:
    int mFd = -1;
    std::string mError;
    QList<qint64> mExecs;
};

struct Outcome {
    bool started = false;
    int exitCode = -1;
    QString out;
    QString err;
    int execs = 0;       // counted where asked
    bool again = false;  // a second image was started, and the process ended
};

struct User {
    uid_t uid;
    gid_t gid;
};

// Runs a program to its end. With `events`, counts its images, and ends it
// once it starts a second one.
Outcome RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
            std::optional<User> as = {}, ExecEvents* events = nullptr)
{
    Outcome o;
    QProcess p;
    p.setProcessEnvironment(env);
    if (as) {
        const User user = *as;
        p.setChildProcessModifier([user] {
            if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
                _exit(126);
        });
    }
    QEventLoop loop;
    qint64 pid = 0;
    std::unique_ptr<QSocketNotifier> notifier;
    if (events) {
        notifier = std::make_unique<QSocketNotifier>(events->Fd(), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [&] {
            events->Read();
            if (pid > 0 && events->Count(pid) > 1 && !o.again) {
                o.again = true;
                p.kill();
            }
        });
    }
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    p.start(program, args);
    if (!p.waitForStarted(-1)) {
        o.err = p.errorString();
        return o;
    }
    o.started = true;
    pid = p.processId();
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (events) {
        // The kernel queued an exec before the process could end.
        events->Read();
        o.execs = events->Count(pid);
    }
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

// What the program is started with here: a small, known environment (a
// value with a line break too), so that a child's can be compared whole.
QProcessEnvironment StartEnvironment(const QString& home)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("GEARLOFT_START_MARK"), QStringLiteral("a b:c=d\\e\nf"));
    return env;
}

// A folder holding a copy of the program and, beside it, what it runs as its
// search program; readable by every user, whatever the umask.
struct Copy {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/gearloft-start-XXXXXX")};
    QString program;
    QString error;

    explicit Copy(const QString& search)
    {
        if (!dir.isValid() || chmod(QFile::encodeName(dir.path()).constData(), 0755) != 0) {
            error = QStringLiteral("no temporary folder");
            return;
        }
        program = dir.filePath(QStringLiteral("gearloft"));
        if (!Put(Program, program) || !Put(search, dir.filePath(SearchName)))
            error = QStringLiteral("the program could not be copied");
    }

    static bool Put(const QString& from, const QString& to)
    {
        return QFile::copy(from, to) && chmod(QFile::encodeName(to).constData(), 0755) == 0;
    }
};

// The probe's lines "probe <name> <value>": the values of one name.
QStringList ProbeSaid(const QString& out, const QString& name)
{
    QStringList values;
    const QString start = QStringLiteral("probe ") + name + QLatin1Char(' ');
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(start))
            continue;
        QString value;
        const QString raw = line.mid(start.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) {
                ++i;
                value += raw[i] == QLatin1Char('n') ? QLatin1Char('\n') : raw[i];
            } else {
                value += raw[i];
            }
        }
        values.append(value);
    }
    return values;
}

// The dynamic loader named in the program's file (PT_INTERP), or empty.
QString Interpreter(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    Elf64_Ehdr header;
    if (data.size() < qsizetype(sizeof header))
        return {};
    std::memcpy(&header, data.constData(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr ph;
        const quint64 at = header.e_phoff + quint64(i) * header.e_phentsize;
        if (at + sizeof ph > quint64(data.size()))
            return {};
        std::memcpy(&ph, data.constData() + at, sizeof ph);
        if (ph.p_type == PT_INTERP && ph.p_offset + ph.p_filesz <= quint64(data.size()))
            return QString::fromLocal8Bit(data.constData() + ph.p_offset).trimmed();
    }
    return {};
}

// Gives a file cap_net_bind_service, effective, as setcap would; 0 or errno.
int GiveCapability(const QString& path)
{
    vfs_cap_data cap{};
    cap.magic_etc = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
    cap.data[0].permitted = 1u << CAP_NET_BIND_SERVICE;
    if (setxattr(QFile::encodeName(path).constData(), "security.capability", &cap, XATTR_CAPS_SZ_2, 0) != 0)
        return errno;
    return 0;
}

} // namespace

TEST(Start, ThroughTheDynamicLoaderTheProgramRuns)
{
    const QString loader = Interpreter(Program);
    if (loader.isEmpty() || !QFileInfo(loader).isExecutable())
        GTEST_SKIP() << "the program names no dynamic loader that can be run here";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const Outcome o = RunProgram(loader, {Program, QStringLiteral("--check-search-program")}, StartEnvironment(home.path()));
    ASSERT_TRUE(o.started) << o.err.toStdString();
    EXPECT_EQ(o.exitCode, 0) << o.out.toStdString() << o.err.toStdString();
    EXPECT_TRUE(o.out.contains(QStringLiteral("search of (b) over abcabc:"))) << o.out.toStdString() << o.err.toStdString();
}

// Started plainly, with the probe as its search program: the probe reads
// the name of the program waiting for it, and its own environment.
class StartedPlainly : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sCopy = new Copy(Probe);
        if (!sCopy->error.isEmpty())
            return;
        sEnv = new QProcessEnvironment(StartEnvironment(sCopy->dir.path()));
        sOutcome = new Outcome(RunProgram(sCopy->program, {QStringLiteral("--check-search-program")}, *sEnv));
    }
    static void TearDownTestSuite()
    {
        delete sOutcome;
        delete sEnv;
        delete sCopy;
        sOutcome = nullptr;
        sEnv = nullptr;
        sCopy = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(sCopy->error.isEmpty()) << sCopy->error.toStdString();
        ASSERT_TRUE(sOutcome->started) << sOutcome->err.toStdString();
        ASSERT_EQ(ProbeSaid(sOutcome->out, QStringLiteral("parent")).size(), 1)
            << "the probe did not run: " << sOutcome->out.toStdString() << sOutcome->err.toStdString();
    }

    static inline Copy* sCopy = nullptr;
    static inline QProcessEnvironment* sEnv = nullptr;
    static inline Outcome* sOutcome = nullptr;
};

TEST_F(StartedPlainly, TheProgramKeepsItsName)
{
    // /proc/<pid>/comm of the program, while it waits for its child.
    EXPECT_EQ(ProbeSaid(sOutcome->out, QStringLiteral("parent")).first(), QStringLiteral("gearloft"));
}

TEST_F(StartedPlainly, AChildSeesTheEnvironmentTheProgramWasStartedWith)
{
    const QStringList seen = ProbeSaid(sOutcome->out, QStringLiteral("env"));
    const QStringList given = sEnv->toStringList();
    const QSet<QString> seenSet(seen.begin(), seen.end());
    const QSet<QString> givenSet(given.begin(), given.end());
    for (const QString& added : seenSet - givenSet)
        ADD_FAILURE() << "the child also sees " << added.toStdString();
    for (const QString& lost : givenSet - seenSet)
        ADD_FAILURE() << "the child does not see " << lost.toStdString();
    EXPECT_EQ(seen.size(), given.size());
}

TEST(Start, InSecureModeTheProgramStartsOnce)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a copy a file capability and starting it as another user needs root";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0)
        GTEST_SKIP() << "there is no user 'nobody' to start the copy as";
    const User user{nobody->pw_uid, nobody->pw_gid};
    Copy copy(SearchProgram);
    ASSERT_TRUE(copy.error.isEmpty()) << copy.error.toStdString();
    const QString probe = copy.dir.filePath(QStringLiteral("probe"));
    ASSERT_TRUE(Copy::Put(Probe, probe));
    for (const QString& file : {probe, copy.program}) {
        if (const int e = GiveCapability(file))
            GTEST_SKIP() << "this system refuses a file capability here: " << std::strerror(e);
    }
    ExecEvents events;
    if (!events.Listening())
        GTEST_SKIP() << "the kernel's exec events cannot be followed here: " << events.Error();
    const QProcessEnvironment env = StartEnvironment(copy.dir.path());

    // The probe, started the same way, shows the events arrive and the
    // capability puts a program in secure mode here.
    const Outcome seen = RunProgram(probe, {}, env, user, &events);
    ASSERT_TRUE(seen.started) << seen.err.toStdString();
    if (seen.execs != 1)
        GTEST_SKIP() << "the kernel's exec events of other processes do not reach this test here";
    if (ProbeSaid(seen.out, QStringLiteral("secure")) != QStringList{QStringLiteral("1")})
        GTEST_SKIP() << "a file capability does not start a program in secure mode here (a nosuid mount?)";

    const Outcome o = RunProgram(copy.program, {QStringLiteral("--check-search-program")}, env, user, &events);
    ASSERT_TRUE(o.started) << o.err.toStdString();
    EXPECT_FALSE(o.again) << "the program started itself again and was ended";
    EXPECT_EQ(o.execs, 1);
    if (!o.again) {
        EXPECT_EQ(o.exitCode, 0) << o.out.toStdString() << o.err.toStdString();
        EXPECT_TRUE(o.out.contains(QStringLiteral("search of (b) over abcabc:"))) << o.out.toStdString();
    }
}
