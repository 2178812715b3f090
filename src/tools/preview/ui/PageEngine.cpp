#include "tools/preview/ui/PageEngine.h"

#include "common/ProgramArguments.h"
#include "common/StartEnvironment.h"
#include "ui/Appearance.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace PageEngine {

namespace {

const QString CheckName = QStringLiteral("gearloft-page-engine-check");

struct Check {
    bool started = false;
    pid_t pid = -1; // until reaped
    int pidfd = -1;
    int output = -1;
    QSocketNotifier* exited = nullptr;
    QSocketNotifier* outputReady = nullptr;
    QTimer* poll = nullptr;
    CheckOutput said;
    Verdict verdict = Verdict::Unknown;
    QString problem;
};

Check& TheCheck()
{
    static Check check;
    return check;
}

// Why this process's own engine is not started though the check passed:
// the check runs with the user's real ids, as every program started from
// here does, while a copy of the program made setgid or setuid runs with
// rights the user does not have; the engine would start with them, and
// Chromium ends the whole process when its sandbox cannot start under them.
QString OwnRightsProblem()
{
    QStringList rights;
    if (::geteuid() != ::getuid())
        rights << QStringLiteral("uid %1 where the user's is %2").arg(::geteuid()).arg(::getuid());
    if (::getegid() != ::getgid())
        rights << QStringLiteral("gid %1 where the user's is %2").arg(::getegid()).arg(::getgid());
    if (rights.isEmpty())
        return {};
    return QStringLiteral("The page engine was not started: this copy of Gearloft runs with rights the user does not "
                          "have (%1: its file is setuid or setgid), and the engine would start with them.")
        .arg(rights.join(QStringLiteral(", ")));
}

// The check's process group while it may run: read by the signal handler.
std::atomic<pid_t> gGroup{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void EndGroup()
{
    const pid_t group = gGroup.exchange(0);
    if (group > 0)
        ::kill(-group, SIGKILL);
}

// Async-signal-safe: ends the check's group, then the program as the
// signal would have (SA_RESETHAND put the default action back).
void EndOnSignal(int signal)
{
    const pid_t group = gGroup.load(std::memory_order_relaxed);
    if (group > 0)
        ::kill(-group, SIGKILL);
    ::raise(signal);
}

// For the signals that end the program by default; one handled or ignored
// already is left as it is.
void EndCheckWithTheProgram()
{
    std::atexit([] { EndGroup(); });
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, Events(), [] { EndCheck(); });
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL)
            continue;
        struct sigaction ours {};
        ours.sa_handler = EndOnSignal;
        sigemptyset(&ours.sa_mask);
        ours.sa_flags = SA_RESETHAND | SA_RESTART;
        ::sigaction(signal, &ours, nullptr);
    }
}

void Decide(Verdict verdict, const QString& problem)
{
    Check& c = TheCheck();
    if (c.verdict != Verdict::Unknown)
        return;
    c.verdict = verdict;
    c.problem = problem;
    emit Events()->Decided();
}

// Decided always comes as an event, even where the answer is known at once.
void DecideLater(Verdict verdict, const QString& problem)
{
    QMetaObject::invokeMethod(Events(), [verdict, problem] { Decide(verdict, problem); }, Qt::QueuedConnection);
}

void ReadOutput(qsizetype most)
{
    Check& c = TheCheck();
    if (c.output < 0)
        return;
    char buffer[4096];
    for (qsizetype read = 0; read < most;) {
        const ssize_t n = ::read(c.output, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // At its end (every writer gone) or nothing more for now.
            if (n == 0 && c.outputReady)
                c.outputReady->setEnabled(false);
            return;
        }
        c.said.Feed(buffer, n);
        read += n;
    }
}

void CloseCheck()
{
    Check& c = TheCheck();
    if (c.exited)
        c.exited->setEnabled(false);
    if (c.outputReady)
        c.outputReady->setEnabled(false);
    if (c.poll)
        c.poll->stop();
    for (QObject* o : {static_cast<QObject*>(c.exited), static_cast<QObject*>(c.outputReady),
                       static_cast<QObject*>(c.poll)}) {
        if (o)
            o->deleteLater();
    }
    c.exited = nullptr;
    c.outputReady = nullptr;
    c.poll = nullptr;
    if (c.pidfd >= 0)
        ::close(c.pidfd);
    if (c.output >= 0)
        ::close(c.output);
    c.pidfd = -1;
    c.output = -1;
}

QString FailedToRun(const QByteArray& program, const QString& why)
{
    return QStringLiteral("The page engine was not started: its check (%1) could not run: %2.")
        .arg(QString::fromLocal8Bit(program), why);
}

// The check's process has ended (or may have): its verdict, and nothing of
// it left running.
void Reap()
{
    Check& c = TheCheck();
    if (c.pid <= 0)
        return;
    // Looked at first, reaped after its group is ended: until then its
    // number cannot name another process group.
    siginfo_t info{};
    const int peeked = ::waitid(P_PID, id_t(c.pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if ((peeked == 0 && info.si_pid == 0) || (peeked < 0 && errno == EINTR))
        return; // still running: the next event asks again
    const pid_t pid = c.pid;
    c.pid = -1;
    // Engine processes it left behind end with it.
    gGroup.store(0);
    ::kill(-pid, SIGKILL);
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    const int lost = errno;
    ReadOutput(1 << 20);
    c.said.Finish();
    const QString reason = c.said.Reason();
    CloseCheck();
    if (got != pid) {
        Decide(Verdict::CannotStart,
               QStringLiteral("The page engine was not started: its check was lost: %1.")
                   .arg(QString::fromLocal8Bit(std::strerror(lost))));
        return;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        const QString rights = OwnRightsProblem();
        if (!rights.isEmpty()) {
            Decide(Verdict::CannotStart, rights);
            return;
        }
        Decide(Verdict::Starts, {});
        return;
    }
    const QString how = WIFEXITED(status) ? QStringLiteral("ended with status %1").arg(WEXITSTATUS(status))
                                          : QStringLiteral("ended by signal %1 (%2)")
                                                .arg(WTERMSIG(status))
                                                .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
    // What failed first, so that a cut status line still says it.
    if (reason.isEmpty()) {
        Decide(Verdict::CannotStart, QStringLiteral("The page engine cannot start here; its check %1.").arg(how));
        return;
    }
    QString said = reason;
    if (!said.endsWith(QLatin1Char('.')) && !said.endsWith(QChar(0x2026)))
        said += QLatin1Char('.');
    Decide(Verdict::CannotStart, QStringLiteral("The page engine cannot start here: %1 Its check %2.").arg(said, how));
}

// Starts the check with the switches as the engine here will read them, and
// the process's own environment: the check stands in for this process's
// engine, which reads it too. Its output comes through a pipe that is read
// as it comes, so a talkative engine never waits and little is kept.
void Spawn()
{
    Check& c = TheCheck();
    const QByteArray program = QFile::encodeName(CheckProgramPath());
    const QByteArray parent = "--parent=" + QByteArray::number(::getpid());
    std::vector<char*> argv{const_cast<char*>(program.constData()), const_cast<char*>(parent.constData()),
                            const_cast<char*>("--webEngineArgs")};
    for (const char* value : Gearloft::ProgramArguments::WebEngineArguments())
        argv.push_back(const_cast<char*>(value));
    argv.push_back(nullptr);

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) {
        DecideLater(Verdict::CannotStart, FailedToRun(program, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    Gearloft::PlainSignals attributes;
    // A process group of its own, which the program ends as a whole.
    short flags = 0;
    posix_spawnattr_getflags(attributes.Get(), &flags);
    posix_spawnattr_setflags(attributes.Change(), short(flags | POSIX_SPAWN_SETPGROUP));
    posix_spawnattr_setpgroup(attributes.Change(), 0);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, attributes.Get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (error != 0) {
        ::close(output[0]);
        DecideLater(Verdict::CannotStart, FailedToRun(program, QString::fromLocal8Bit(std::strerror(error))));
        return;
    }
    c.pid = pid;
    gGroup.store(pid);
    c.output = output[0];
    ::fcntl(c.output, F_SETFL, ::fcntl(c.output, F_GETFL) | O_NONBLOCK);
    c.outputReady = new QSocketNotifier(qintptr(c.output), QSocketNotifier::Read, Events());
    QObject::connect(c.outputReady, &QSocketNotifier::activated, Events(), [] { ReadOutput(1 << 16); });
    // Its end is heard, never waited for.
    c.pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (c.pidfd >= 0) {
        ::fcntl(c.pidfd, F_SETFD, FD_CLOEXEC);
        c.exited = new QSocketNotifier(qintptr(c.pidfd), QSocketNotifier::Read, Events());
        QObject::connect(c.exited, &QSocketNotifier::activated, Events(), [] { Reap(); });
    } else {
        // A kernel without process descriptors: asked now and then.
        c.poll = new QTimer(Events());
        c.poll->setInterval(100);
        QObject::connect(c.poll, &QTimer::timeout, Events(), [] { Reap(); });
        c.poll->start();
    }
}

} // namespace

// What of the check's output is kept, whatever it writes and for however
// long it runs.
constexpr qsizetype kLineBytes = 1000;
constexpr qsizetype kLinesKept = 6;
constexpr qsizetype kPartialBytes = 4096;
// The reason's length in the message; the rest is cut at a word.
constexpr qsizetype kReasonChars = 400;

void CheckOutput::Feed(const char* data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (!mSkipping)
                Take(mPartial);
            mPartial.clear();
            mSkipping = false;
        } else if (!mSkipping) {
            mPartial.append(c);
            // A line that never ends is kept in part, the rest dropped.
            if (mPartial.size() >= kPartialBytes) {
                Take(mPartial);
                mPartial.clear();
                mSkipping = true;
            }
        }
    }
}

void CheckOutput::Finish()
{
    if (!mSkipping)
        Take(mPartial);
    mPartial.clear();
    mSkipping = false;
}

QString CheckOutput::Reason() const
{
    for (const QStringList* lines : {&mFailures, &mFatal, &mErrors}) {
        if (!lines->isEmpty())
            return Bounded(*lines);
    }
    return mLast.isEmpty() ? QString() : Bounded({mLast});
}

void CheckOutput::Keep(QStringList& lines, const QString& line)
{
    if (lines.size() < kLinesKept && !lines.contains(line))
        lines.append(line);
}

QString CheckOutput::Bounded(const QStringList& lines)
{
    QString joined = lines.join(QLatin1Char(' ')).simplified();
    if (joined.size() > kReasonChars) {
        qsizetype cut = joined.lastIndexOf(QLatin1Char(' '), kReasonChars);
        if (cut < kReasonChars / 2)
            cut = kReasonChars;
        joined = joined.left(cut) + QStringLiteral("\u2026");
    }
    return joined;
}

void CheckOutput::Take(QByteArray line)
{
    line = line.trimmed();
    if (line.size() > kLineBytes)
        line.truncate(kLineBytes);
    // Chromium's log lines: "[pid:tid:time:LEVEL:file(line)] text".
    QByteArray level;
    if (line.startsWith('[')) {
        const qsizetype end = line.indexOf("] ");
        if (end > 0) {
            const QList<QByteArray> fields = line.mid(1, end - 1).split(':');
            if (fields.size() >= 5)
                level = fields.at(3);
            line = line.mid(end + 2).trimmed();
        }
    }
    if (line.isEmpty())
        return;
    static const QByteArray Tag = "gearloft-check-failure: ";
    const QString text = QString::fromLocal8Bit(line);
    if (line.startsWith(Tag))
        Keep(mFailures, QString::fromLocal8Bit(line.mid(Tag.size())).trimmed());
    else if (level == "FATAL")
        Keep(mFatal, text);
    else if (level == "ERROR")
        Keep(mErrors, text);
    mLast = text;
}

CheckEvents* Events()
{
    static CheckEvents* events = new CheckEvents;
    return events;
}

void StartCheck()
{
    Check& c = TheCheck();
    if (c.started)
        return;
    c.started = true;
    SetSwitches();
    CheckProgramPath();
    EndCheckWithTheProgram();
    Spawn();
}

Verdict CurrentVerdict()
{
    return TheCheck().verdict;
}

QString Problem()
{
    return TheCheck().problem;
}

QString WaitingWords()
{
    return QStringLiteral("Starting the page engine\u2026");
}

void EndCheck()
{
    EndGroup();
    Check& c = TheCheck();
    if (c.pid > 0) {
        // Reaped where it ended already; else init takes it after the program.
        ::waitpid(c.pid, nullptr, WNOHANG);
        c.pid = -1;
    }
    CloseCheck();
}

void SetSwitches()
{
    static const bool done = [] {
        // Chromium refuses to start as root unless its sandbox is off; it
        // then ends the whole process. Added after the mark (or to the
        // engine's variable) whatever the user gave before it.
        if (::geteuid() == 0)
            Gearloft::ProgramArguments::AddWebEngineSwitch("--no-sandbox");
        // Pages that offer a dark style (the Markdown page does) take it
        // when the program runs dark.
        if (Appearance::IsDark())
            Gearloft::ProgramArguments::AddWebEngineSwitch("--force-dark-mode");
        return true;
    }();
    Q_UNUSED(done);
}

QString CheckProgramPath()
{
    static const QString path = [] {
        if (QCoreApplication::instance()) {
            const QString dir = QCoreApplication::applicationDirPath();
            for (const QString& at : {dir + QLatin1Char('/') + CheckName,
                                      dir + QStringLiteral("/" GEARLOFT_PAGE_ENGINE_CHECK_RELATIVE "/") + CheckName}) {
                if (QFileInfo(at).isExecutable())
                    return QDir::cleanPath(at);
            }
        }
        return QStringLiteral(GEARLOFT_PAGE_ENGINE_CHECK_PROGRAM);
    }();
    return path;
}

} // namespace PageEngine
