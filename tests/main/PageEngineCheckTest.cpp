// The page engine's check seen from outside, through the built program: a
// check that never ends (a stand-in that sleeps, one stopped with SIGSTOP,
// the real engine whose page process waits for a debugger) holds nothing.
// The window opens its tools while the check runs (--check-tools walks
// them, says each one's status line and ends through File > Exit), and
// nothing of the check is left once the program ends, however it ends.
//
// Every process the program starts inherits a mark in its environment that
// is this run's own, so what is left of a run is found in /proc. A program
// that waits for its check (a thread of it in wait4 on the check) is told in
// words, and its check ended so that the run still ends.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString Program = QStringLiteral(GEARLOFT_PROGRAM);
const QString CheckName = QStringLiteral("gearloft-page-engine-check");
// What the check program calls its watcher (its comm).
const QByteArray WatcherName = "gearloft-watch";

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return f.readAll();
}

struct Proc {
    pid_t pid = 0;
    pid_t ppid = 0;
    char state = '?';
    QByteArray comm;
    QByteArray cmdline; // arguments joined with spaces
    bool killPending = false;

    // Ends whatever it does: SIGKILL is on its way, or it is gone.
    bool Dying() const { return state == 'Z' || state == 'X' || killPending; }
    std::string Describe() const
    {
        return QStringLiteral("pid %1 (%2, state %3): %4")
            .arg(pid)
            .arg(QString::fromLocal8Bit(comm))
            .arg(QLatin1Char(state))
            .arg(QString::fromLocal8Bit(cmdline.left(200)))
            .toStdString();
    }
};

bool ReadProc(pid_t pid, Proc& p)
{
    const QString dir = QStringLiteral("/proc/%1/").arg(pid);
    const QByteArray stat = ReadFile(dir + QStringLiteral("stat"));
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open || close + 4 > stat.size())
        return false;
    p.pid = pid;
    p.comm = stat.mid(open + 1, close - open - 1);
    const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
    if (rest.size() < 2)
        return false;
    p.state = rest.at(0).isEmpty() ? '?' : rest.at(0).at(0);
    p.ppid = pid_t(rest.at(1).toInt());
    p.cmdline = ReadFile(dir + QStringLiteral("cmdline")).replace('\0', ' ').trimmed();
    p.killPending = false;
    for (const QByteArray& line : ReadFile(dir + QStringLiteral("status")).split('\n')) {
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) {
            bool ok = false;
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            if (ok && (mask & (quint64(1) << (SIGKILL - 1))))
                p.killPending = true;
        }
    }
    return true;
}

// The processes whose environment holds `mark` (NAME=value), but zombies,
// whose environment is gone with them.
QList<Proc> Marked(const QByteArray& mark)
{
    QList<Proc> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || pid == ::getpid())
            continue;
        const QByteArray environment = ReadFile(QStringLiteral("/proc/%1/environ").arg(pid));
        if (!environment.split('\0').contains(mark))
            continue;
        Proc p;
        if (ReadProc(pid, p))
            found.append(p);
    }
    return found;
}

void Pause()
{
    QThread::msleep(10);
}

// Once the program has ended: every process of its check must end too. The
// check's watcher, where there is one, ends the rest once the check's first
// process is gone (which dies with the program): it is waited for, then
// whatever else is left and not already being killed is left for good.
// Those are named in the failure, and ended here.
void ExpectNothingOfTheCheckLeft(const QByteArray& mark)
{
    for (;;) {
        const QList<Proc> procs = Marked(mark);
        bool watching = false;
        for (const Proc& p : procs)
            watching = watching || (p.comm == WatcherName && !p.Dying());
        if (watching) {
            Pause();
            continue;
        }
        QList<Proc> left;
        bool dying = false;
        for (const Proc& p : procs) {
            if (!p.Dying())
                left.append(p);
            else
                dying = true;
        }
        for (const Proc& p : left) {
            ADD_FAILURE() << "a process of the check is left after the program ended: " << p.Describe();
            ::kill(p.pid, SIGKILL);
        }
        if (!left.isEmpty())
            return;
        if (!dying)
            return;
        // Being killed: gone in a moment.
        Pause();
    }
}

struct Outcome {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QString out;
    QString err;
    QStringList waited; // how the program was seen waiting for its check
};

// What the program is started with: its own home, no display, and the mark.
QProcessEnvironment Environment(const QString& home, const QByteArray& mark)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name.startsWith(QLatin1String("QTWEBENGINE_")))
            env.remove(name);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const qsizetype eq = mark.indexOf('=');
    env.insert(QString::fromLatin1(mark.left(eq)), QString::fromLatin1(mark.mid(eq + 1)));
    return env;
}

// A thread of `program` waiting (wait4 or waitid) on a child of it that
// carries the mark: the check. That child's pid, else 0.
pid_t CheckWaitedFor(qint64 program, const QList<Proc>& marked, QString* how)
{
    const QStringList tasks =
        QDir(QStringLiteral("/proc/%1/task").arg(program)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        const QList<QByteArray> call =
            ReadFile(QStringLiteral("/proc/%1/task/%2/syscall").arg(program).arg(task)).trimmed().split(' ');
        if (call.size() < 3)
            continue;
        const long number = call.at(0).toLong();
        bool ok = false;
        long long target = -1;
        if (number == SYS_wait4)
            target = call.at(1).toLongLong(&ok, 0);
        else if (number == SYS_waitid && call.at(1).toLongLong(nullptr, 0) == P_PID)
            target = call.at(2).toLongLong(&ok, 0);
        if (!ok || target <= 0)
            continue;
        for (const Proc& p : marked) {
            if (p.pid == pid_t(target) && p.ppid == pid_t(program)) {
                *how = QStringLiteral("thread %1 of the program waits (syscall %2) for its check, pid %3")
                           .arg(task)
                           .arg(number)
                           .arg(target);
                return p.pid;
            }
        }
    }
    return 0;
}

// Runs the program to its end. While it runs, a program seen waiting for
// its check has that check ended, so that the run ends and says so.
Outcome RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env, const QByteArray& mark)
{
    Outcome o;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] {
        // A crash leaves no core file behind.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    });
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        if (p.state() != QProcess::Running)
            return;
        QString how;
        if (const pid_t check = CheckWaitedFor(p.processId(), Marked(mark), &how)) {
            o.waited.append(how);
            ::kill(check, SIGKILL);
        }
    });
    p.start(program, args);
    if (!p.waitForStarted(-1)) {
        o.err = p.errorString();
        return o;
    }
    o.started = true;
    probe.start();
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    probe.stop();
    o.crashed = p.exitStatus() != QProcess::NormalExit;
    o.exitCode = o.crashed ? -1 : p.exitCode();
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

// The status line the walk printed after `line` (a line of its output).
QString StatusAfter(const QString& out, const QString& line)
{
    const QStringList lines = out.split(QLatin1Char('\n'));
    const qsizetype at = lines.indexOf(line);
    if (at < 0 || at + 1 >= lines.size() || !lines.at(at + 1).startsWith(QLatin1String("  status: ")))
        return QStringLiteral("(no status after \"%1\")").arg(line);
    return lines.at(at + 1).mid(10);
}

QByteArray NewMark()
{
    return "GEARLOFT_CHECK_TEST_RUN=" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

// A folder with a copy of the program and, beside it, a stand-in for its
// check (a shell script); readable by every user, whatever the umask.
struct Copy {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/gearloft-check-XXXXXX")};
    QString program;
    QString error;

    explicit Copy(const QByteArray& script)
    {
        if (!dir.isValid() || ::chmod(QFile::encodeName(dir.path()).constData(), 0755) != 0) {
            error = QStringLiteral("no temporary folder");
            return;
        }
        program = dir.filePath(QStringLiteral("gearloft"));
        const QString check = dir.filePath(CheckName);
        QFile f(check);
        if (!QFile::copy(Program, program) || ::chmod(QFile::encodeName(program).constData(), 0755) != 0 ||
            !f.open(QIODevice::WriteOnly) || f.write(script) != script.size() || !f.flush() ||
            ::chmod(QFile::encodeName(check).constData(), 0755) != 0)
            error = QStringLiteral("the program and its stand-in check could not be put in place");
    }
};

// Stand-ins: each leaves a second process in its group, as an engine would.
const QByteArray NeverEnds = "#!/bin/sh\nsleep infinity &\nexec sleep infinity\n";
const QByteArray StopsItself = "#!/bin/sh\nsleep infinity &\nkill -STOP $$\nexec sleep infinity\n";

struct Case {
    const char* name;
    const char* check;    // the stand-in's script, or nullptr: the real check
    const char* engineFlags; // QTWEBENGINE_CHROMIUM_FLAGS, or nullptr
    const char* atStart;  // the tool the window shows at start, or nullptr
    const char* walk;     // the tools --check-tools opens
    const char* preview;  // the preview that must not wait
};

class CheckNeverEnds : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(CheckNeverEnds, TheWindowAnswersExitQuitsAndNothingOfTheCheckIsLeft)
{
    const Case& c = GetParam();
    std::unique_ptr<Copy> copy;
    QString program = Program;
    if (c.check) {
        copy = std::make_unique<Copy>(QByteArray(c.check));
        ASSERT_TRUE(copy->error.isEmpty()) << copy->error.toStdString();
        program = copy->program;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/gearloft-check-home-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    if (c.atStart) {
        ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".config/Gearloft"))));
        QFile settings(home.filePath(QStringLiteral(".config/Gearloft/settings.json")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("{\"lastTool\": \"%1\"}\n").arg(QLatin1String(c.atStart)).toUtf8());
    }
    const QByteArray mark = NewMark();
    QProcessEnvironment env = Environment(home.path(), mark);
    if (c.engineFlags)
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QLatin1String(c.engineFlags));

    const Outcome o = RunProgram(program, {QStringLiteral("--check-tools=") + QLatin1String(c.walk)}, env, mark);
    ASSERT_TRUE(o.started) << o.err.toStdString();
    const std::string said = "\n" + o.out.toStdString() + o.err.right(3000).toStdString();
    for (const QString& how : o.waited)
        ADD_FAILURE() << "the program waited for its check: " << how.toStdString() << said;
    EXPECT_FALSE(o.crashed) << said;
    EXPECT_EQ(o.exitCode, 0) << said;
    const qsizetype walked = QString::fromLatin1(c.walk).split(QLatin1Char(',')).size();
    EXPECT_TRUE(o.out.contains(QStringLiteral("tools opened: %1 of %1\n").arg(walked))) << said;
    // The preview opened, at once, and said that the engine has not started
    // yet: its check was still running when the walk read its status.
    const QString opened = c.atStart ? QStringLiteral("shown at start: %1").arg(QLatin1String(c.preview))
                                     : QStringLiteral("tool %1: opened").arg(QLatin1String(c.preview));
    EXPECT_TRUE(StatusAfter(o.out, opened).startsWith(QStringLiteral("Starting the page engine")))
        << "after \"" << opened.toStdString() << "\" the status line read: "
        << StatusAfter(o.out, opened).toStdString() << said;
    ExpectNothingOfTheCheckLeft(mark);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, CheckNeverEnds,
    ::testing::Values(
        Case{"NeverEndsOpenedAtStart", NeverEnds, nullptr, "HTML Preview", "Base64,JSON Formatter", "HTML Preview"},
        Case{"NeverEndsOpenedLater", NeverEnds, nullptr, nullptr, "Base64,HTML Preview,JSON Formatter",
             "HTML Preview"},
        Case{"StoppedOpenedLater", StopsItself, nullptr, nullptr, "Base64,Markdown Preview,JSON Formatter",
             "Markdown Preview"},
        Case{"StoppedOpenedAtStart", StopsItself, nullptr, "Markdown Preview", "Base64", "Markdown Preview"},
        Case{"RendererWaitsForADebugger", nullptr, "--renderer-startup-dialog --disable-gpu", nullptr,
             "Base64,HTML Preview,JSON Formatter", "HTML Preview"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

namespace {

struct Ending {
    const char* name;
    int signal;
};

class ProgramEnds : public ::testing::TestWithParam<Ending> {};

// The real check, whose page process waits for a debugger: once that
// process runs (forked by a zygote), the check has every kind of engine process it will have.
// True then; false, with the reason, where the check ended first.
bool WaitForTheRenderer(const QProcess& program, const QByteArray& mark, std::string* why)
{
    bool seen = false;
    for (;;) {
        bool checking = false;
        const QList<Proc> marked = Marked(mark);
        for (const Proc& p : marked) {
            // A page's process is forked by the engine's zygote, whose
            // command line it keeps.
            for (const Proc& parent : marked) {
                if (parent.pid == p.ppid && parent.cmdline.contains("--type=zygote") && !p.Dying())
                    return true;
            }
            checking = checking || (p.cmdline.contains(CheckName.toLatin1()) && !p.Dying());
        }
        seen = seen || checking;
        Proc self;
        if (!ReadProc(pid_t(program.processId()), self) || self.Dying()) {
            *why = "the program ended before its check's engine started";
            return false;
        }
        if (seen && !checking) {
            *why = "the check ended before its page's process started";
            return false;
        }
        Pause();
    }
}

} // namespace

TEST_P(ProgramEnds, NothingOfTheCheckIsLeft)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/gearloft-check-home-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const QByteArray mark = NewMark();
    QProcessEnvironment env = Environment(home.path(), mark);
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--renderer-startup-dialog --disable-gpu"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
    });
    p.start(Program, {});
    ASSERT_TRUE(p.waitForStarted(-1)) << p.errorString().toStdString();
    std::string why;
    const bool running = WaitForTheRenderer(p, mark, &why);
    if (running)
        ::kill(pid_t(p.processId()), GetParam().signal);
    else
        p.kill();
    p.waitForFinished(-1);
    ASSERT_TRUE(running) << why << "\n" << p.readAllStandardOutput().toStdString()
                         << p.readAllStandardError().right(3000).toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    ExpectNothingOfTheCheckLeft(mark);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEnds,
                         ::testing::Values(Ending{"Killed", SIGKILL}, Ending{"Terminated", SIGTERM},
                                           Ending{"Interrupted", SIGINT}, Ending{"Crashed", SIGSEGV}),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });
