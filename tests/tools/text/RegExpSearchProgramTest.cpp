// The RegExp Tester's search program seen from the program: what it says is
// checked before use, and a waiting process that ended is replaced.
#include "tools/text/RegExpRun.h"
#include "tools/text/RegExpSearchWire.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <cstring>
#include <thread>

namespace {

const QString Text = QStringLiteral("abc").repeated(300);

void ExpectTheSearch(const RegExpRun::Result& r, const char* what)
{
    EXPECT_FALSE(r.isError) << what << ": " << r.status.toStdString();
    EXPECT_EQ(r.status, "300 matches.") << what;
    EXPECT_EQ(r.replaced, QStringLiteral("a<b>c").repeated(300)) << what;
}

// Restores the usual search program however a test ends.
struct StandIn {
    ~StandIn() { RegExpRun::UseSearchProgram(QString()); }
};

// A stand-in search program that greets wrongly, or answers what no search
// gives: each run ends with a message that names the program and says
// what was wrong, never a crash or a result built from outside the text.
// The real program then answers as before.
TEST(RegExpSearchProgramTest, AnswersNoSearchGivesAreErrorsInWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        const char* says;
    } rows[] = {
        {"wrong-exchange", "speaks another exchange than this Gearloft; it may be another build's."},
        {"random-greeting", "speaks another exchange than this Gearloft; it may be another build's."},
        {"silent-exit", "ended before it said what exchange it speaks; it may be another build's."},
        {"wrong-serial", "gave an answer no search gives (not the mark of the search asked for)"},
        {"far", "gave an answer no search gives (a match past the end of the text)"},
        {"past-end", "gave an answer no search gives (a match past the end of the text)"},
        {"start-after-end", "gave an answer no search gives (a match that ends before it starts)"},
        {"group-past", "gave an answer no search gives (a group outside the text)"},
        {"half-unset-group", "gave an answer no search gives (a group outside the text)"},
        {"late-group-past", "gave an answer no search gives (a group outside the text)"},
        {"backwards", "gave an answer no search gives (a match where the search had already been)"},
        {"empty-again", "gave an answer no search gives (a match where the search had already been)"},
        {"odd-end", "gave an answer no search gives (an end that is neither the engine's nor the system's)"},
        {"after-end", "gave an answer no search gives (words after its end)"},
        {"random", "gave an answer no search gives ("},
    };
    StandIn restore;
    for (const auto& row : rows) {
        const QString program = dir.filePath(QString::fromLatin1(row.name));
        ASSERT_TRUE(QFile::link(QStringLiteral(GEARLOFT_REGEXP_STAND_IN), program));
        RegExpRun::UseSearchProgram(program);
        const auto r = RegExpRun::Run("(b)", "<\\1>", Text, {});
        const QString opening = "Could not run that pattern: the search program " + program + " ";
        EXPECT_TRUE(r.isError) << row.name;
        EXPECT_TRUE(r.status.startsWith(opening)) << row.name << ": " << r.status.toStdString();
        EXPECT_TRUE(r.status.contains(QString::fromLatin1(row.says))) << row.name << ": " << r.status.toStdString();
        EXPECT_TRUE(r.matches.isEmpty()) << row.name;
        EXPECT_TRUE(r.replaced.isEmpty()) << row.name;
        EXPECT_TRUE(r.highlights.empty()) << row.name;
        EXPECT_EQ(r.count, 0) << row.name;
    }
    RegExpRun::UseSearchProgram(QString());
    ExpectTheSearch(RegExpRun::Run("(b)", "<\\1>", Text, {}), "the real program after them");
}

// The search program's own check: a request of another exchange gets
// nothing after the greeting, and the program ends.
TEST(RegExpSearchProgramTest, TheSearchProgramAnswersNoRequestOfAnotherExchange)
{
    using namespace RegExpSearchWire;
    for (const bool otherMagic : {false, true}) {
        int requests[2];
        int answers[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requests), 0);
        ASSERT_EQ(pipe2(answers, O_CLOEXEC), 0);
        // Its ends above 4 first, so that neither is overwritten by the other.
        const int theirRequests = fcntl(requests[1], F_DUPFD_CLOEXEC, 10);
        const int theirAnswers = fcntl(answers[1], F_DUPFD_CLOEXEC, 10);
        close(requests[1]);
        close(answers[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, theirRequests, RequestFd);
        posix_spawn_file_actions_adddup2(&actions, theirAnswers, AnswerFd);
        const std::string program = RegExpRun::SearchProgramPath().toStdString();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t process = -1;
        const int spawned = posix_spawn(&process, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(theirRequests);
        close(theirAnswers);
        ASSERT_EQ(spawned, 0) << program;
        Request q;
        if (otherMagic)
            q.magic = Magic + 1;
        else
            q.exchange = Exchange + 1;
        q.listedWords = 2;
        EXPECT_EQ(send(requests[0], &q, sizeof q, MSG_NOSIGNAL), ssize_t(sizeof q));
        // All it writes, to its end.
        std::vector<size_t> said;
        size_t word;
        for (ssize_t n; (n = read(answers[0], &word, sizeof word)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            ASSERT_EQ(n, ssize_t(sizeof word));
            said.push_back(word);
        }
        int status = 0;
        ASSERT_EQ(waitpid(process, &status, 0), process);
        close(requests[0]);
        close(answers[0]);
        EXPECT_EQ(said, (std::vector<size_t>{GreetingMark, size_t(Exchange)})) << otherMagic;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << otherMagic << ": " << status;
    }
}

int PidOpen(pid_t process) { return int(syscall(SYS_pidfd_open, process, 0)); }

// A waiting search process that is gone before a run, or that ends with
// the run's request still unread in its socket (stopped first, killed once
// the request is there): the run starts another and gives its answer.
TEST(RegExpSearchProgramTest, AWaitingProcessGoneBeforeItTookTheRequestIsReplaced)
{
    for (const bool requestWaiting : {false, true}) {
        const char* row = requestWaiting ? "request waiting" : "gone before the run";
        RegExpRun::EndSearchProcesses();
        pid_t process = 0;
        RegExpRun::Options o;
        o.started = [&](qint64 p) { process = pid_t(p); };
        ExpectTheSearch(RegExpRun::Run("(b)", "<\\1>", Text, o), row);
        ASSERT_GT(process, 0);
        const int pidfd = PidOpen(process);
        if (pidfd < 0)
            GTEST_SKIP() << "no process descriptors here";
        std::thread killer;
        if (!requestWaiting) {
            ASSERT_EQ(kill(process, SIGKILL), 0);
            // Readable once it has ended.
            pollfd p{pidfd, POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, -1), 1);
        } else {
            ASSERT_EQ(kill(process, SIGSTOP), 0);
            siginfo_t info{};
            ASSERT_EQ(waitid(P_PID, id_t(process), &info, WSTOPPED | WNOWAIT), 0);
            // Its request socket, to see the request arrive.
            const int socket = int(syscall(SYS_pidfd_getfd, pidfd, 3, 0));
            if (socket < 0) {
                kill(process, SIGCONT);
                close(pidfd);
                GTEST_SKIP() << "this system does not lend another process's descriptor: " << strerror(errno);
            }
            killer = std::thread([process, socket] {
                pollfd p{socket, POLLIN, 0};
                poll(&p, 1, -1);
                close(socket);
                kill(process, SIGKILL);
            });
        }
        const pid_t first = process;
        const auto r = RegExpRun::Run("(b)", "<\\1>", Text, o);
        if (killer.joinable())
            killer.join();
        close(pidfd);
        ExpectTheSearch(r, row);
        EXPECT_NE(process, first) << row;
    }
}

} // namespace
