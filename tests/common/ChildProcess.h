#pragma once
// Runs work in a forked child: `become` first (switch user, drop
// capabilities), then `work`. Returns what the child returned, or why it
// could not run.
#include <QByteArray>
#include <cerrno>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// In the child: writes its answer whole to `fd` and ends.
[[noreturn]] inline void AnswerAndExit(int fd, const QByteArray& answer)
{
    for (qsizetype done = 0; done < answer.size();) {
        const ssize_t n = ::write(fd, answer.constData() + done, size_t(answer.size() - done));
        if (n <= 0)
            ::_exit(1);
        done += n;
    }
    ::_exit(0);
}

// Reads the child's answer from `fd` to its end, closes it and reaps the
// child; a child that ended badly is said at the end of the answer.
inline QByteArray ReadChildAnswer(int fd, pid_t child)
{
    QByteArray out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        out.append(buffer, n);
    }
    ::close(fd);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += "(the child ended badly)";
    return out;
}

inline QByteArray RunInChildProcess(const std::function<bool()>& become, const std::function<QByteArray()>& work,
                                    const char* couldNotBecome)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "(no pipe)";
    const pid_t child = ::fork();
    if (child < 0)
        return "(no child)";
    if (child == 0) {
        ::close(fds[0]);
        AnswerAndExit(fds[1], become() ? work() : QByteArray(couldNotBecome));
    }
    ::close(fds[1]);
    return ReadChildAnswer(fds[0], child);
}
