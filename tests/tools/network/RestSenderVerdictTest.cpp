// Whether a response arrived whole is libcurl's verdict on the transfer, not
// a reading of the headers of our own: the same raw answers go to the
// sender and to the real curl, which must agree.
#include "tools/network/RestSender.h"
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// A loopback server on its own thread (so a child process can be waited
// for): it reads each request's head and writes the raw answer its path
// names, then closes its side.
class RawAnswerServer {
public:
    explicit RawAnswerServer(std::map<QByteArray, QByteArray> answers) : mAnswers(std::move(answers))
    {
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            qunsetenv(name);
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), size) != 0
            || ::listen(mListener, 8) != 0 || ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Serve(); });
    }
    ~RawAnswerServer()
    {
        if (mListener >= 0)
            ::shutdown(mListener, SHUT_RDWR); // ends the accept below
        if (mThread.joinable())
            mThread.join();
        if (mListener >= 0)
            ::close(mListener);
    }
    quint16 Port() const { return mPort; }
    QString Url(const char* path) const { return S("http://127.0.0.1:%1%2").arg(mPort).arg(S(path)); }

private:
    void Serve()
    {
        for (;;) {
            const int client = ::accept(mListener, nullptr, nullptr);
            if (client < 0)
                return;
            // A client that never finishes its head does not hold the thread.
            timeval wait{10, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            QByteArray head;
            char buffer[4096];
            while (!head.contains("\r\n\r\n") && head.size() < 65536) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                head.append(buffer, qsizetype(n));
            }
            const QList<QByteArray> words = head.left(head.indexOf("\r\n")).split(' ');
            const auto found = mAnswers.find(words.value(1));
            const QByteArray answer = found == mAnswers.end() ? QByteArray() : found->second;
            for (qsizetype sent = 0; sent < answer.size();) {
                const ssize_t n = ::send(client, answer.constData() + sent, size_t(answer.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            // Closes its side, then waits for the client's close, so no
            // reset cuts what was sent.
            ::shutdown(client, SHUT_WR);
            while (::recv(client, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(client);
        }
    }

    std::map<QByteArray, QByteArray> mAnswers;
    int mListener = -1;
    quint16 mPort = 0;
    std::thread mThread;
};

RestReply Send(const QString& url)
{
    RestSpec spec;
    spec.Url = url;
    spec.TimeoutSeconds = 20;
    RestSender sender;
    RestReply reply;
    QEventLoop loop;
    QObject::connect(&sender, &RestSender::Finished, &loop, [&](const RestReply& r) {
        reply = r;
        loop.quit();
    });
    const QString refused = sender.Start(spec);
    if (!refused.isEmpty()) {
        reply.error = refused;
        return reply;
    }
    loop.exec();
    return reply;
}

struct Case {
    const char* path;
    QByteArray answer;
    int curlExit;              // what the real curl ends with
    const char* error;         // the request failed with this
    int status;                // or the response came with this status,
    QByteArray body;           // this body
    const char* transferError; // and this error ("" for a whole body)
};

const QByteArray kChunkedOk = "2\r\nok\r\n0\r\n\r\n";

// Answers whose headers say one thing and whose transfer another.
const Case kCases[] = {
    // Transfer-Encoding wins over Content-Length: the chunked body is whole.
    {"/chunked-with-length", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n" + kChunkedOk,
     0, "", 200, "ok", ""},
    {"/chunked-with-length-cut", "HTTP/1.1 200 OK\r\nContent-Length: 30\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n",
     18, "", 200, "ok", "The response ended early: the connection closed before the final chunk, after 2 bytes."},
    // A 101 that libcurl did not ask for ends the head: it is the answer,
    // with any length it names ignored.
    {"/switching", "HTTP/1.1 101 Switching Protocols\r\n\r\nhello", 0, "", 101, "hello", ""},
    {"/switching-with-length", "HTTP/1.1 101 Switching Protocols\r\nContent-Length: 10\r\n\r\nhello", 0, "", 101,
     "hello", ""},
    {"/switching-alone", "HTTP/1.1 101 Switching Protocols\r\n\r\n", 52,
     "The request failed: Empty reply from server", 0, "", ""},
    // An interim answer and nothing after it.
    {"/continue-alone", "HTTP/1.1 100 Continue\r\n\r\n", 52, "The request failed: Empty reply from server", 0, "", ""},
    {"/short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", 18, "", 200, "hello",
     "The response ended early: 5 of 10 bytes."},
    {"/continue-then-ok", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, "", 200,
     "ok", ""},
};

std::map<QByteArray, QByteArray> Answers()
{
    std::map<QByteArray, QByteArray> answers;
    for (const Case& c : kCases)
        answers[c.path] = c.answer;
    return answers;
}

} // namespace

TEST(RestSenderVerdict, WholeAndCutBodiesAreLibcurlsVerdict)
{
    RawAnswerServer server(Answers());
    ASSERT_NE(server.Port(), 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        const RestReply reply = Send(server.Url(c.path));
        EXPECT_EQ(reply.error, S(c.error));
        EXPECT_EQ(reply.ok, S(c.error).isEmpty());
        if (!reply.ok)
            continue;
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body, c.body);
        EXPECT_EQ(reply.transferError, S(c.transferError));
        EXPECT_EQ(reply.partial, *c.transferError != 0);
    }
}

// The real curl ends each of these transfers as the table says, and a whole
// transfer gives it the body the sender shows.
TEST(RestSenderVerdict, CurlAgrees)
{
    const QString curl = QStandardPaths::findExecutable(S("curl"));
    if (curl.isEmpty())
        GTEST_SKIP() << "no curl here";
    RawAnswerServer server(Answers());
    ASSERT_NE(server.Port(), 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        const QString out = dir.filePath(S("body"));
        QFile::remove(out);
        QProcess process;
        process.start(curl, {S("-s"), S("--max-time"), S("20"), S("-o"), out, server.Url(c.path)});
        ASSERT_TRUE(process.waitForFinished(-1));
        EXPECT_EQ(process.exitCode(), c.curlExit);
        // curl's success or failure is the sender's whole or cut body.
        EXPECT_EQ(c.curlExit == 0, S(c.error).isEmpty() && *c.transferError == 0);
        QFile file(out);
        if (c.curlExit == 0 && file.open(QIODevice::ReadOnly))
            EXPECT_EQ(file.readAll(), c.body);
    }
}
