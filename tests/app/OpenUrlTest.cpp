// An address opened from the program reaches the desktop's opener with the
// environment the program was started with, byte for byte and entry for
// entry: bytes that are not UTF-8 and a name given twice included.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Starts `program` with exactly `env`, and returns what it and everything it
// started wrote to standard output, to its end.
QByteArray RunWithEnvironment(const QByteArray& program, const QByteArray& argument, const QList<QByteArray>& env,
                              int* exitCode)
{
    QList<QByteArray> owned = env;
    std::vector<char*> envp;
    for (QByteArray& entry : owned)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QByteArray p = program, a = argument;
    char* argv[] = {p.data(), a.data(), nullptr};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    QByteArray seen;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        seen.append(buffer, n);
    }
    ::close(out[0]);
    int status = 0;
    *exitCode = -1;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        *exitCode = WEXITSTATUS(status);
    return seen;
}

} // namespace

TEST(OpenUrl, TheOpenerGetsTheStartEnvironmentByteForByte)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The opener found first: it writes its own environment, as the kernel
    // handed it over, to the output it inherited.
    QFile opener(dir.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\ncat /proc/$$/environ\n");
    opener.close();
    ASSERT_TRUE(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QList<QByteArray> env{
        "PATH=" + QFile::encodeName(dir.path()) + ":/usr/bin:/bin",
        "HOME=" + QFile::encodeName(dir.path()),
        "GEARLOFT_LATIN=caf\xe9",
        "GEARLOFT_BYTES=\xff\xfe",
        "GEARLOFT_TWICE=first",
        "GEARLOFT_TWICE=second",
    };
    QByteArray expected;
    for (const QByteArray& entry : env)
        expected += entry + '\0';

    int exitCode = -1;
    const QByteArray seen =
        RunWithEnvironment(GEARLOFT_OPEN_URL_CHILD, "https://example.org/report?a=1", env, &exitCode);
    EXPECT_EQ(exitCode, 0) << "the address was not opened";
    ASSERT_FALSE(seen.isEmpty()) << "the opener did not run";
    EXPECT_EQ(seen.toHex(' ').toStdString(), expected.toHex(' ').toStdString())
        << "seen: " << seen.toPercentEncoding().toStdString();
}
