// gearloft-page-engine-check: starts the web engine and shows it one page,
// offscreen, with the switches and environment it was given; 0 once the
// page has loaded. The program runs it before its own engine starts: some
// failures at the engine's start end the process they happen in.
//
// It never outlives the program that started it ("--parent=<pid>", given
// first), whatever ends that one: the process started stays small and dies
// with its parent (a parent-death signal); the engine runs in a child of it,
// which dies with it; and a watcher, a second child, ends the whole process
// group (every engine process, stopped or not) once the first process is
// gone. The program runs the check in a process group of its own, and ends
// that group itself when it quits.
#include <QGuiApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Says a failure of the engine's start whole, on one line the program looks
// for, before the default handler prints it (and ends the process for a
// fatal one).
QtMessageHandler gDefaultHandler = nullptr;

void KeepFailures(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg || type == QtCriticalMsg) {
        QString line = message.simplified();
        if (line.size() > 2000)
            line = line.left(2000);
        std::fprintf(stderr, "gearloft-check-failure: %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    if (gDefaultHandler)
        gDefaultHandler(type, context, message);
}

int CheckEngine(int argc, char** argv)
{
    gDefaultHandler = qInstallMessageHandler(KeepFailures);
    // Nothing is shown: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication application(argc, argv);
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QObject::connect(&page, &QWebEnginePage::loadFinished, &application, [](bool ok) {
        if (!ok)
            std::fprintf(stderr, "gearloft-check-failure: the engine started but did not show a page\n");
        QCoreApplication::exit(ok ? 0 : 1);
    });
    page.setHtml(QStringLiteral("<p>ok</p>"));
    return application.exec();
}

// Only calls safe after fork from here on, in the watcher.
[[noreturn]] void Watch(int gone, pid_t group)
{
    // A group of its own: a stop sent to the check's group leaves it
    // running, so it can still end that group.
    ::setpgid(0, 0);
    ::prctl(PR_SET_NAME, "gearloft-watch");
    char byte;
    for (;;) {
        const ssize_t n = ::read(gone, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
    ::kill(-group, SIGKILL);
    ::_exit(0);
}

// Ends as the engine's process ended, so the program reads the same.
[[noreturn]] void EndAs(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // Its core, if any, was the engine's.
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        ::sigaction(signal, &plain, nullptr);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace

int main(int argc, char** argv)
{
    // --parent=<pid>: the program that waits for the verdict.
    pid_t parent = 0;
    if (argc > 1 && std::strncmp(argv[1], "--parent=", 9) == 0) {
        parent = pid_t(std::strtol(argv[1] + 9, nullptr, 10));
        for (int i = 1; i + 1 <= argc; ++i)
            argv[i] = argv[i + 1];
        --argc;
    }
    if (parent <= 0)
        return CheckEngine(argc, argv);

    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        return 1; // the program is gone already
    if (::getpgrp() != ::getpid())
        ::setpgid(0, 0);
    const pid_t group = ::getpgrp();

    // The watcher hears this process end when the pipe's only writer goes.
    int gone[2];
    if (::pipe2(gone, O_CLOEXEC) != 0) {
        std::perror("gearloft-check-failure: no pipe for the check's watcher");
        return 1;
    }
    const pid_t watcher = ::fork();
    if (watcher < 0) {
        std::perror("gearloft-check-failure: the check's watcher could not start");
        return 1;
    }
    if (watcher == 0) {
        ::close(gone[1]);
        Watch(gone[0], group);
    }
    ::close(gone[0]);

    const pid_t engine = ::fork();
    if (engine < 0) {
        std::perror("gearloft-check-failure: the check could not start the engine");
        return 1;
    }
    if (engine == 0) {
        ::close(gone[1]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != ::getpgrp())
            ::_exit(1);
        std::exit(CheckEngine(argc, argv));
    }
    int status = 0;
    while (::waitpid(engine, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("gearloft-check-failure: the engine's process was lost");
            return 1;
        }
    }
    EndAs(status);
}
