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
#include <QStringList>

#include <cerrno>
#include <future>
#include <thread>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace PageEngine {

namespace {

const QString CheckName = QStringLiteral("gearloft-page-engine-check");

// What the check wrote last: Chromium's log lines lose their prefix
// ("[pid:tid:time:LEVEL:file(line)] ").
QString LastLine(const QByteArray& output)
{
    const QList<QByteArray> lines = output.split('\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QByteArray line = it->trimmed();
        if (line.startsWith('[')) {
            const qsizetype end = line.indexOf("] ");
            if (end > 0)
                line = line.mid(end + 2).trimmed();
        }
        if (!line.isEmpty())
            return QString::fromLocal8Bit(line);
    }
    return {};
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

// Runs the check with the switches as the engine here will read them, and
// the process's own environment: the check stands in for this process's
// engine, which reads it too. Its output goes to a file in memory, so that
// a talkative engine never waits on a full pipe.
QString RunCheck()
{
    const QByteArray program = QFile::encodeName(CheckProgramPath());
    const auto fail = [&](const QString& why) {
        return QStringLiteral("The page engine was not started: its check (%1) %2.")
            .arg(QString::fromLocal8Bit(program), why);
    };
    std::vector<char*> argv{const_cast<char*>(program.constData()), const_cast<char*>("--webEngineArgs")};
    for (const char* value : Gearloft::ProgramArguments::WebEngineArguments())
        argv.push_back(const_cast<char*>(value));
    argv.push_back(nullptr);

    const int output = ::memfd_create("gearloft-page-engine-check", MFD_CLOEXEC);
    if (output < 0)
        return fail(QStringLiteral("could not run: ") + QString::fromLocal8Bit(std::strerror(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    const Gearloft::PlainSignals attributes;
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, attributes.Get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ::close(output);
        return fail(QStringLiteral("could not run: ") + QString::fromLocal8Bit(std::strerror(error)));
    }
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    QByteArray said;
    char buffer[4096];
    if (::lseek(output, 0, SEEK_SET) == 0) {
        for (ssize_t n; (n = ::read(output, buffer, sizeof buffer)) > 0;)
            said.append(buffer, n);
    }
    ::close(output);
    if (waited != pid)
        return fail(QStringLiteral("was lost: ") + QString::fromLocal8Bit(std::strerror(errno)));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return OwnRightsProblem();
    QString how = WIFEXITED(status) ? QStringLiteral("ended with status %1").arg(WEXITSTATUS(status))
                                    : QStringLiteral("ended by signal %1 (%2)")
                                          .arg(WTERMSIG(status))
                                          .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
    const QString last = LastLine(said);
    if (!last.isEmpty())
        how += QStringLiteral(": ") + last;
    return QStringLiteral("The page engine cannot start here; its check %1").arg(how);
}

// The check started early, on a thread of its own.
std::shared_future<QString>& EarlyCheck()
{
    static std::shared_future<QString> check;
    return check;
}

// Whether a preview asked already (then an early check is too late).
bool& Asked()
{
    static bool asked = false;
    return asked;
}

} // namespace

void StartCheck()
{
    static const bool started = [] {
        if (Asked())
            return false;
        SetSwitches();
        CheckProgramPath();
        std::packaged_task<QString()> task(RunCheck);
        EarlyCheck() = task.get_future().share();
        std::thread(std::move(task)).detach();
        return true;
    }();
    Q_UNUSED(started);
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

QString StartProblem()
{
    static const QString problem = [] {
        Asked() = true;
        SetSwitches();
        if (EarlyCheck().valid())
            return EarlyCheck().get();
        return RunCheck();
    }();
    return problem;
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
