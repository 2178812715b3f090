#include "common/StartEnvironment.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Gearloft {

namespace {

struct Snapshot {
    std::vector<std::string> entries;
    std::vector<char*> pointers;
};

const Snapshot& Kept()
{
    static const Snapshot kept = [] {
        Snapshot s;
        for (char** e = environ; e && *e; ++e)
            s.entries.emplace_back(*e);
        for (std::string& entry : s.entries)
            s.pointers.push_back(entry.data());
        s.pointers.push_back(nullptr);
        return s;
    }();
    return kept;
}

void Tell(int fd, int error)
{
    while (::write(fd, &error, sizeof error) < 0 && errno == EINTR) {
    }
}

// Sets this thread's effective and saved ids to its real ones and clears
// its ambient capabilities, which an exec would otherwise keep. A program
// started with real ids other than root's then has no capability after
// its exec. Only system calls: safe in a copy made by fork.
bool ToRealIds()
{
    ::syscall(SYS_prctl, PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0L, 0L, 0L); // EINVAL before Linux 4.3: none to clear
    const long gid = ::syscall(SYS_getgid), uid = ::syscall(SYS_getuid);
    return ::syscall(SYS_setresgid, gid, gid, gid) == 0 && ::syscall(SYS_setresuid, uid, uid, uid) == 0;
}

// In the started program's own process, made by fork in a program with
// threads: only calls safe there, and no allocation.
[[noreturn]] void BecomeProgram(char* const* argv, char* const* envp, int report)
{
    // Signals as a freshly started program has them.
    struct sigaction plain;
    std::memset(&plain, 0, sizeof plain);
    plain.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s)
        ::sigaction(s, &plain, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The user's own ids: a copy of the program made setgid or setuid does
    // not hand its extra group or user on (the exec then keeps them as the
    // saved ids too), and no capability goes with it (see PlainSignals).
    // Straight to the kernel: the C library's calls would signal threads
    // this copy does not have.
    if (!ToRealIds()) {
        Tell(report, errno);
        ::_exit(127);
    }
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0) {
        Tell(report, errno);
        ::_exit(127);
    }
    // None of the program's own files goes with it.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(argv[0], argv, envp);
    Tell(report, errno);
    ::_exit(127);
}

} // namespace

void KeepStartEnvironment()
{
    Kept();
}

char* const* StartEnvironment()
{
    return Kept().pointers.data();
}

bool StartDetached(const QByteArray& program, const QList<QByteArray>& arguments, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1 could not be started: %2").arg(QString::fromLocal8Bit(program), why);
        return false;
    };
    if (program.isEmpty())
        return fail(QStringLiteral("no program was named"));
    // Everything the copies use is made here, before fork.
    QList<QByteArray> owned{program};
    owned += arguments;
    std::vector<char*> argv;
    for (QByteArray& value : owned)
        argv.push_back(value.data());
    argv.push_back(nullptr);
    char* const* envp = StartEnvironment();

    // The started program's exec closes the pipe; until then it can say why
    // it could not start.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // A copy in between starts it and ends at once: the started program is
    // then nobody's child here, and the copy is reaped now.
    const pid_t between = ::fork();
    if (between < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return fail(QString::fromLocal8Bit(std::strerror(e)));
    }
    if (between == 0) {
        ::close(report[0]);
        const pid_t child = ::fork();
        if (child == 0)
            BecomeProgram(argv.data(), envp, report[1]);
        if (child < 0)
            Tell(report[1], errno);
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(between, &status, 0) < 0 && errno == EINTR) {
    }
    int reason = 0;
    ssize_t got = 0;
    for (ssize_t n; got < ssize_t(sizeof reason); got += n) {
        n = ::read(report[0], reinterpret_cast<char*>(&reason) + got, sizeof reason - size_t(got));
        if (n < 0 && errno == EINTR) {
            n = 0;
            continue;
        }
        if (n <= 0)
            break;
    }
    ::close(report[0]);
    if (got == ssize_t(sizeof reason))
        return fail(QString::fromLocal8Bit(std::strerror(reason)));
    return true;
}

PlainSignals::PlainSignals()
{
    posix_spawnattr_init(&mAttributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&mAttributes, &none);
    posix_spawnattr_setsigdefault(&mAttributes, &all);
    posix_spawnattr_setflags(&mAttributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_RESETIDS);
    // Capabilities are a thread's own, and the child starts as a copy of
    // the thread that spawns it: this one gives up its ambient ones, which
    // the child's exec would otherwise keep (the program itself never
    // needs them for what it starts).
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0L, 0L, 0L);
}

PlainSignals::~PlainSignals()
{
    posix_spawnattr_destroy(&mAttributes);
}

} // namespace Gearloft
