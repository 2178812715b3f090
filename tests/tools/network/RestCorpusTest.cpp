// Generated cURL commands, imported: the client's send and its exported
// line run by the real curl give the same bytes on every hop.
#include "RestTestServer.h"
#include "tools/network/RestSender.h"
#include "tools/network/RestSpec.h"
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include <unistd.h>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// A loopback server on IPv4 or IPv6 that appends each request's bytes, as
// received, to a log shared with other servers, so hops to several servers
// keep their order. Paths ending in a route name redirect; "/s503" is
// always busy.
class HopServer {
public:
    HopServer(const QHostAddress& address, QList<QByteArray>* log) : mLog(log)
    {
        mServer.listen(address, 0);
        QObject::connect(&mServer, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = mServer.nextPendingConnection())
                Serve(socket);
        });
    }
    bool Listening() const { return mServer.isListening(); }
    quint16 Port() const { return mServer.serverPort(); }
    // Where "/.../away" sends the client.
    QByteArray awayBase;

private:
    static QByteArray Redirect(int status, const QByteArray& location)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + location
            + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

    QByteArray Answer(const QByteArray& target) const
    {
        QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
        // "/L/<status>/rel" and "/L/<status>/absother" redirect to /final
        // here or on the other server; "/chain/<i>/<n>" is n redirects.
        const QList<QByteArray> parts = path.split('/');
        if (parts.size() == 4 && parts.at(1) == "L")
            return Redirect(parts.at(2).toInt(), parts.at(3) == "absother" ? awayBase + "/final" : "/final");
        if (parts.size() == 4 && parts.at(1) == "chain" && parts.at(2).toInt() < parts.at(3).toInt())
            return Redirect(302, "/chain/" + QByteArray::number(parts.at(2).toInt() + 1) + '/' + parts.at(3));
        const QByteArray last = path.mid(path.lastIndexOf('/') + 1);
        const struct { const char* name; int status; QByteArray location; } routes[] = {
            {"r301", 301, "/final"}, {"r302", 302, "final?from=302"}, {"r303", 303, "/final"},
            {"r307", 307, "/a/../final"}, {"r308", 308, "./final"}, {"away", 302, awayBase + "/final"},
        };
        if (last == "s503")
            return "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        for (const auto& r : routes)
            if (last == r.name)
                return "HTTP/1.1 " + QByteArray::number(r.status) + " Moved\r\nLocation: " + r.location
                    + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    }

    void Serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray& line : buffer->left(end).split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
                    length = line.mid(colon + 1).trimmed().toLongLong();
            }
            if (buffer->size() < end + 4 + length)
                return;
            const QByteArray raw = buffer->left(end + 4 + length);
            buffer->clear();
            mLog->append(raw);
            const QList<QByteArray> first = raw.left(raw.indexOf("\r\n")).split(' ');
            socket->write(Answer(first.value(1)));
            socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, read);
        if (socket->bytesAvailable() > 0)
            read();
    }

    QTcpServer mServer;
    QList<QByteArray>* mLog;
};

// Runs bash with these arguments in a clean environment (no curlrc) while
// the servers answer on this thread.
bool RunBash(const QString& bash, const QStringList& arguments, const QString& home)
{
    QProcess process;
    QProcessEnvironment env;
    env.insert(S("PATH"), S("/usr/bin:/bin"));
    env.insert(S("HOME"), home);
    env.insert(S("CURL_HOME"), home);
    env.insert(S("LC_ALL"), S("C.UTF-8"));
    process.setProcessEnvironment(env);
    // Commands that read standard input get nothing, and with no terminal
    // of its own cURL's password question reads it too.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setsid(); });
    SignalWaiter done(&process, &QProcess::finished);
    process.start(bash, arguments);
    return done.Wait() && process.exitStatus() == QProcess::NormalExit;
}

// The options every run of a line gets: quiet, no proxy, bounded.
const char kRunOptions[] = " --silent --output /dev/null --noproxy '*' --max-time 30";

// Runs a command line with bash.
bool RunLine(const QString& bash, const QString& line, const QString& home)
{
    return RunBash(bash, {S("-c"), line + S(kRunOptions)}, home);
}

// Runs a command line from a script file: bash -c would take the whole
// line as one argument.
bool RunScript(const QString& bash, const QString& line, const QString& home)
{
    const QString path = home + S("/line.sh");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly) || script.write((line + S(kRunOptions) + S("\n")).toUtf8()) < 0)
        return false;
    script.close();
    return RunBash(bash, {path}, home);
}

// The corpus: commands from a fixed seed, covering methods in any letter
// case, the data options, -G, -u, repeated and empty headers, -A/-e/-b, dot
// segments and escapes, IPv6, credentials in the address, -L redirects, and
// options the request carries in part or not at all.
class CommandMaker {
public:
    CommandMaker(quint16 v4, quint16 v6) : mV4(v4), mV6(v6) {}

    QString Next()
    {
        QStringList words{S("curl")};
        const bool get = Chance(15);
        const bool head = !get && Chance(6);
        const bool follow = Chance(60);
        // Data.
        QStringList data;
        if (!head && Chance(55)) {
            const char* const options[] = {"-d", "--data", "--data-raw", "--data-binary", "--data-urlencode"};
            const char* const values[] = {"a=1", "b=two words", "{\"k\":[1,2]}", "c=%41%zz", "", "x=\xc3\xa9&y=\xc3\xbc",
                                          "q=a+b", "name=O'Brien", "$HOME", "t=`id`", "semi;colon", "=lead"};
            for (int i = 0, n = Pick(1, 3); i < n; ++i)
                data << S(options[Pick(0, 4)]) + QLatin1Char(' ') + RestSupport::ShellQuote(S(values[Pick(0, 11)]));
        }
        if (head)
            words << S("-I");
        else if (Chance(45)) {
            const char* const methods[] = {"GET", "get", "POST", "post", "Post", "PUT", "put", "PATCH",
                                           "patch", "DELETE", "delete", "OPTIONS", "PURGE", "m-search"};
            words << S("-X ") + S(methods[Pick(0, 13)]);
        }
        if (get)
            words << (Chance(50) ? S("-G") : S("--get"));
        if (follow)
            words << S("-L");
        if (Chance(20))
            words << S("-u ") + RestSupport::ShellQuote(Chance(50) ? S("ann:s3cret") : S("b\xc3\xb6:p:w"));
        const char* const headers[] = {"X-A: 1", "X-A: 2", "X-Empty;", "Accept:", "Accept: application/json",
                                       "X-Sp:   v", "Cookie: typed=1", "User-Agent: typed/1", "Content-Type: text/plain",
                                       "X-U: \xc3\xa9", "Referer:", "X-Tab:\tt", "Authorization: Token t"};
        for (int i = 0, n = Pick(0, 4); i < n; ++i)
            words << S("-H ") + RestSupport::ShellQuote(S(headers[Pick(0, 12)]));
        if (Chance(20))
            words << S("-A ") + RestSupport::ShellQuote(Chance(75) ? S("agent/1.0 (x)") : QString());
        if (Chance(20))
            words << S("-e ") + RestSupport::ShellQuote(S("http://ref.test/p?q=1"));
        for (int i = 0, n = Chance(25) ? Pick(1, 3) : 0; i < n; ++i) {
            const char* const cookies[] = {"a=1", "b=2; c=3", "d=", "nofile"};
            words << S("-b ") + RestSupport::ShellQuote(S(cookies[Pick(0, 3)]));
        }
        words << data;
        if (Chance(10))
            words << S("--path-as-is");
        words << Address();
        // Options after the address count too.
        if (Chance(10))
            words << S("-H 'X-After: 1'");
        // Options that change nothing sent, and some the request carries
        // only in part or not at all (the note names those).
        if (Chance(30)) {
            const char* const extra[] = {"-sS", "-o /dev/null", "-w '%{http_code}'", "--compressed", "-m 0",
                                         "--max-redirs 3", "-u ':'", "--oauth2-bearer ''", "--oauth2-bearer tok",
                                         "--json '{\"j\":1}'", "-d ''", "--data-urlencode 'n@-'", "-0",
                                         "--url-query z=1", "-e 'http://r.test/;auto'", "--retry 0"};
            // cURL refuses data with -I.
            const int pick = Pick(0, 15);
            if (!head || pick < 9 || pick > 11)
                words << S(extra[pick]);
        }
        return words.join(QLatin1Char(' '));
    }

private:
    bool Chance(int percent) { return Pick(1, 100) <= percent; }
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }

    QString Address()
    {
        QString url;
        const int scheme = Pick(1, 10);
        if (scheme <= 7)
            url = S("http://");
        else if (scheme == 8)
            url = S("HTTP:/");
        // else none: curl guesses plain http.
        const int userinfo = Pick(1, 10);
        if (userinfo == 1)
            url += S("u:p@");
        else if (userinfo == 2)
            url += S("us%65r:p%40ss@");
        const int host = Pick(1, 10);
        const bool v6 = host <= 2;
        url += v6 ? S("[::1]:%1").arg(mV6) : host <= 4 ? S("localhost:%1").arg(mV4) : S("127.0.0.1:%1").arg(mV4);
        const char* const segments[] = {"a", "b", ".", "..", "%2e", "%2E%2e", "x%20y", "%7E", "~", "c.d", "...", "",
                                        "\xc3\xa9", "semi;p", "p%2Fq"};
        for (int i = 0, n = Pick(0, 4); i < n; ++i)
            url += QLatin1Char('/') + S(segments[Pick(0, 14)]);
        if (Chance(30)) {
            const char* const routes[] = {"r301", "r302", "r303", "r307", "r308", "away"};
            url += QLatin1Char('/') + S(routes[Pick(0, 5)]);
        } else if (Chance(20)) {
            url += QLatin1Char('/');
        }
        if (Chance(35)) {
            const char* const queries[] = {"?q=1", "?a=%20b&c", "?", "?x=1&", "?p=/../y", "?e=\xc3\xa9"};
            url += S(queries[Pick(0, 5)]);
        }
        if (Chance(15))
            url += S("#frag");
        // cURL reads brackets as a pattern; -g keeps the IPv6 address whole.
        return (v6 ? S("-g ") : QString()) + RestSupport::ShellQuote(url);
    }

    std::mt19937_64 mRandom{20261215};
    quint16 mV4;
    quint16 mV6;
};

QString Shown(const QList<QByteArray>& hops)
{
    QString out;
    for (const QByteArray& hop : hops)
        out += QString::fromLatin1(hop.toPercentEncoding(" :/?=&;,@%+*\"'()[]{}<>~.!$#-_", "")) + S("\n");
    return out;
}

// A request's head lines sorted, then its body.
QByteArray Sorted(const QByteArray& raw)
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    QList<QByteArray> lines = raw.left(end).split('\n');
    for (QByteArray& line : lines)
        line = line.trimmed();
    std::sort(lines.begin(), lines.end());
    return lines.join("\n") + "\n\n" + raw.mid(end + 4);
}

QStringList Hops(const QList<QByteArray>& hops)
{
    QStringList out;
    for (const QByteArray& hop : hops)
        out << QString::fromLatin1(Sorted(hop));
    return out;
}

} // namespace

TEST(RestCorpus, ImportedCommandsSendTheBytesOfTheirExportedLine)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || !QFile::exists(S("/usr/bin/curl")))
        GTEST_SKIP() << "no bash or /usr/bin/curl here";
    QList<QByteArray> log;
    HopServer v4(QHostAddress::LocalHost, &log);
    HopServer v6(QHostAddress::LocalHostIPv6, &log);
    HopServer away(QHostAddress::LocalHost, &log);
    ASSERT_TRUE(v4.Listening());
    ASSERT_TRUE(away.Listening());
    if (!v6.Listening())
        GTEST_SKIP() << "no IPv6 loopback here";
    v4.awayBase = "http://localhost:" + QByteArray::number(away.Port());
    v6.awayBase = v4.awayBase;
    QTemporaryDir home;
    CommandMaker maker(v4.Port(), v6.Port());
    int compared = 0;
    int exact = 0;
    for (int i = 0; i < 320; ++i) {
        const QString command = maker.Next();
        SCOPED_TRACE(command.toStdString());
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(command, &notes);
        ASSERT_TRUE(spec.has_value());
        const QString line = spec->ToCurl();
        ASSERT_FALSE(line.isEmpty()) << spec->CurlLineProblem().toStdString();
        SCOPED_TRACE(line.toStdString());

        // The command itself, for its first hop's method and address.
        log.clear();
        ASSERT_TRUE(RunLine(bash, command, home.path()));
        const QList<QByteArray> original = log;

        log.clear();
        RestSender sender;
        RestReply reply;
        QObject::connect(&sender, &RestSender::Finished, [&](const RestReply& r) { reply = r; });
        SignalWaiter finished(&sender, &RestSender::Finished);
        const QString error = sender.Start(*spec);
        if (error.isEmpty())
            ASSERT_TRUE(finished.Wait());
        const QList<QByteArray> ours = log;

        log.clear();
        ASSERT_TRUE(RunLine(bash, line, home.path()));
        const QList<QByteArray> theirs = log;
        if (!error.isEmpty()) {
            // An address that cannot go out (a blank in -G's data) is
            // refused by all three.
            EXPECT_TRUE(theirs.isEmpty()) << error.toStdString();
            EXPECT_TRUE(original.isEmpty()) << error.toStdString();
            ++compared;
            continue;
        }

        ASSERT_FALSE(ours.isEmpty()) << reply.error.toStdString();
        EXPECT_EQ(ours, theirs) << "client:\n" << Shown(ours).toStdString() << "exported line:\n"
                                << Shown(theirs).toStdString();
        ASSERT_FALSE(original.isEmpty());
        // Where the note names nothing, the import sends the command's own
        // requests on every hop, header lines in another order at most (-A,
        // -e and -b become typed headers); what the note names may differ.
        // Data with a method that sends no body is said as well.
        const bool unsentData = (!spec->Body.isEmpty() || spec->CurlData) && !spec->SendsBody();
        if (!unsentData && notes.notCarried.isEmpty() && notes.fromFiles.isEmpty()) {
            ++exact;
            EXPECT_EQ(Hops(ours), Hops(original)) << "client:\n" << Shown(ours).toStdString() << "curl:\n"
                                                  << Shown(original).toStdString();
        }
        ++compared;
    }
    EXPECT_EQ(compared, 320);
    // Most commands are compared hop by hop with the command's own.
    EXPECT_GE(exact, 200);
}


// cURL commands with the option kinds that a request may not carry: for
// each, the import sends what the command sends on every hop (header
// lines in any order), or its note names each option that makes the
// difference; and the import's own exported line sends what it sends.
TEST(RestCorpus, ImportsSendWhatCurlSendsOrNameWhatDiffers)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || !QFile::exists(S("/usr/bin/curl")))
        GTEST_SKIP() << "no bash or /usr/bin/curl here";
    QList<QByteArray> log;
    HopServer server(QHostAddress::LocalHost, &log);
    HopServer away(QHostAddress::LocalHost, &log);
    ASSERT_TRUE(server.Listening());
    ASSERT_TRUE(away.Listening());
    server.awayBase = "http://localhost:" + QByteArray::number(away.Port());
    QTemporaryDir home;
    const QString file = home.filePath(S("data.txt"));
    {
        QFile data(file);
        ASSERT_TRUE(data.open(QIODevice::WriteOnly));
        data.write("file-line1\nline2\nX-From-File: 1\n");
    }
    // {P} the server's port, {F} a data file, {K} 4,090 letters. `names`:
    // what the note must name, empty when the import sends what the command
    // sends; `problem`: how the import's refusal starts, `curlSends` then
    // what cURL sends that the request cannot hold; `curlHops`: how many
    // requests the command sends, when that matters.
    const struct {
        const char* command;
        QStringList names;
        const char* problem = nullptr;
        QByteArray curlSends;
        int curlHops = 0;
    } cases[] = {
        {"curl -L -d a=1 'http://127.0.0.1:{P}/L/302/rel'", {}},
        {"curl -L -d a=1 'http://127.0.0.1:{P}/L/301/rel'", {}},
        {"curl -L --json '{}' 'http://127.0.0.1:{P}/L/303/rel'", {}},
        {"curl -L -X PUT -d a=1 'http://127.0.0.1:{P}/L/302/rel'", {}},
        {"curl -L -X POST -d a=1 'http://127.0.0.1:{P}/L/302/rel'", {}},
        {"curl -L -d a=1 'http://127.0.0.1:{P}/L/307/rel'", {}},
        {"curl -X POST -d '' 'http://127.0.0.1:{P}/x'", {}},
        {"curl -d '' 'http://127.0.0.1:{P}/x'", {}},
        {"curl -sSL -o /dev/null -w '%{http_code}' -d a=1 'http://127.0.0.1:{P}/L/303/rel'", {}},
        {"curl --compressed 'http://127.0.0.1:{P}/x'", {S("--compressed")}},
        {"curl --http1.0 'http://127.0.0.1:{P}/x'", {S("--http1.0")}},
        {"curl -0 'http://127.0.0.1:{P}/x'", {S("-0")}},
        {"curl --request-target '*' 'http://127.0.0.1:{P}/x'", {S("--request-target")}},
        {"curl -T {F} 'http://127.0.0.1:{P}/x'", {S("-T")}},
        {"curl -e 'http://r.example/;auto' -L 'http://127.0.0.1:{P}/L/302/rel'", {S("-e 'http://r.example/;auto'")}},
        {"curl -L --post302 -d a=1 'http://127.0.0.1:{P}/L/302/rel'", {S("--post302")}},
        {"curl -L --location-trusted -u a:b 'http://127.0.0.1:{P}/L/302/absother'", {S("--location-trusted")}},
        {"curl -L --max-redirs 2 'http://127.0.0.1:{P}/chain/0/5'", {S("--max-redirs 2")}},
        {"curl -H 'X-A: v' -H @{F} 'http://127.0.0.1:{P}/x'", {S("-H @")}},
        {"curl 'http://127.0.0.1:{P}/m1' 'http://127.0.0.1:{P}/m2'", {S("/m2")}},
        {"curl --url 'http://127.0.0.1:{P}/m1' --url 'http://127.0.0.1:{P}/m2'", {S("--url"), S("/m2")}},
        {"curl 'http://127.0.0.1:{P}/{a,b}'", {S("pattern")}},
        {"curl 'http://127.0.0.1:{P}/[1-2]'", {S("pattern")}},
        {"curl --url-query 'z=1' 'http://127.0.0.1:{P}/x'", {S("--url-query z=1")}},
        {"curl --proto =http 'http://127.0.0.1:{P}/x'", {S("--proto =http")}},
        {"curl -u ':' 'http://127.0.0.1:{P}/x'", {}},
        {"curl --oauth2-bearer 't' -u a:b 'http://127.0.0.1:{P}/x'", {}},
        {"curl --oauth2-bearer '' 'http://127.0.0.1:{P}/x'", {}},
        {"curl --data-urlencode 'x@{F}' 'http://127.0.0.1:{P}/x'", {S("--data-urlencode x@")}},
        {"curl -d 'a=1' -d @{F} 'http://127.0.0.1:{P}/x'", {S("-d @")}},
        {"curl --data-urlencode 'n@-' 'http://127.0.0.1:{P}/x'", {S("--data-urlencode n@-")}},
        {"curl -G -d @- 'http://127.0.0.1:{P}/x'", {S("-d @-")}},
        {"curl -L -b c=1 'http://127.0.0.1:{P}/L/302/absother'", {S("-b with -L")}},
        {"curl -m 0 'http://127.0.0.1:{P}/slow'", {S("-m 0")}},
        {"curl -d $'\\xff\\xfe' 'http://127.0.0.1:{P}/x'", {}, "-d holds bytes", "\r\n\r\n\xff\xfe"},
        {"curl -d $'caf\\xe9' 'http://127.0.0.1:{P}/x'", {}, "-d holds bytes", "\r\n\r\ncaf\xe9"},
        {"curl -H $'X-B: \\xff' 'http://127.0.0.1:{P}/x'", {}, "-H holds bytes", "X-B: \xff\r\n"},
        {"curl -u $'\\xe9:\\xff' 'http://127.0.0.1:{P}/x'", {}, "-u holds bytes", "Authorization: Basic 6Tr/\r\n"},
        {"curl $'http://127.0.0.1:{P}/\\xff'", {}, "the address holds bytes", "GET /%ff HTTP"},
        // A word's bytes as bash gives them: \u and \U past text, and
        // pieces that make UTF-8 together.
        {"curl -d $'\\ud800' 'http://127.0.0.1:{P}/x'", {}, "-d holds bytes", "\r\n\r\n\xed\xa0\x80"},
        {"curl -d $'\\U110000' 'http://127.0.0.1:{P}/x'", {}, "-d holds bytes", "\r\n\r\n\xf4\x90\x80\x80"},
        {"curl $'http://127.0.0.1:{P}/\\ud83d'", {}, "the address holds bytes", "GET /%ed%a0%bd HTTP"},
        {"curl -d $'\\xc3'$'\\xa9' 'http://127.0.0.1:{P}/x'", {}},
        {"curl -d 'a'$'\\xe2\\x82'$'\\xac' -H $'X-U: \\xf0\\x9f'$'\\x98\\x80' 'http://127.0.0.1:{P}/x'", {}},
        // A header's line break goes on the wire as it is.
        {"curl -H 'X-M: a\nb' 'http://127.0.0.1:{P}/x'", {}, "the value of the header X-M holds a line break",
         "\r\nX-M: a\nb\r\n"},
        {"curl -A $'ag\\nb' 'http://127.0.0.1:{P}/x'", {}, "the value of the header User-Agent holds a line break",
         "\r\nUser-Agent: ag\nb\r\n"},
        // A user without a password: cURL asks for it first (here it reads
        // an empty one, having no terminal).
        {"curl -u a 'http://127.0.0.1:{P}/x'", {S("-u a (cURL asks for the password")}},
        {"curl -u '' 'http://127.0.0.1:{P}/x'", {S("-u '' (cURL asks for the password")}},
        {"curl --retry 2 --retry-delay 1 'http://127.0.0.1:{P}/s503'", {S("--retry 2 (cURL sends again")}, nullptr, {},
         3},
        {"curl --retry 0 'http://127.0.0.1:{P}/s503'", {}, nullptr, {}, 1},
        // cURL sends no Cookie header for -b's cookies of 4,096 bytes or more.
        {"curl -b 'c={K}kkk' 'http://127.0.0.1:{P}/x'", {}},
        {"curl -b 'c={K}kkkk' 'http://127.0.0.1:{P}/x'", {}},
        {"curl -b 'c={K}' -b 'dd=' -L 'http://127.0.0.1:{P}/L/302/absother'", {}},
        {"curl -b '@c=1' 'http://127.0.0.1:{P}/x'", {S("-b @c=1")}},
    };
    for (const auto& c : cases) {
        const QString command = S(c.command)
                                    .replace(S("{P}"), QString::number(server.Port()))
                                    .replace(S("{F}"), file)
                                    .replace(S("{K}"), QString(4090, QLatin1Char('k')));
        SCOPED_TRACE(command.toStdString());
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(command, &notes);
        ASSERT_TRUE(spec.has_value());
        const QString note = RestSupport::CurlImportDifferenceText(notes);
        QString problem = notes.problem;
        if (problem.isEmpty())
            problem = RestSupport::HeaderProblem(spec->Headers);

        log.clear();
        ASSERT_TRUE(RunLine(bash, command, home.path()));
        const QList<QByteArray> original = log;
        if (c.curlHops > 0)
            EXPECT_EQ(original.size(), c.curlHops);
        if (c.problem) {
            EXPECT_TRUE(problem.startsWith(S(c.problem))) << problem.toStdString();
            ASSERT_EQ(original.size(), 1);
            EXPECT_TRUE(original.first().contains(c.curlSends)) << Shown(original).toStdString();
            continue;
        }
        if (!problem.isEmpty()) {
            ADD_FAILURE() << problem.toStdString();
            continue;
        }

        log.clear();
        RestSender sender;
        SignalWaiter finished(&sender, &RestSender::Finished);
        ASSERT_EQ(sender.Start(*spec), QString());
        ASSERT_TRUE(finished.Wait());
        const QList<QByteArray> ours = log;

        const QString line = spec->ToCurl();
        ASSERT_FALSE(line.isEmpty()) << spec->CurlLineProblem().toStdString();
        log.clear();
        ASSERT_TRUE(RunLine(bash, line, home.path()));
        EXPECT_EQ(ours, log) << "client:\n" << Shown(ours).toStdString() << "exported line:\n" << Shown(log).toStdString();

        for (const QString& name : c.names)
            EXPECT_TRUE(note.contains(name)) << note.toStdString();
        // A -m note says how long the request waits; it changes no byte.
        if (c.names.isEmpty() || c.names == QStringList{S("-m 0")}) {
            EXPECT_EQ(note.isEmpty(), c.names.isEmpty()) << note.toStdString();
            EXPECT_EQ(Hops(ours), Hops(original)) << "client:\n" << Shown(ours).toStdString() << "curl:\n"
                                                  << Shown(original).toStdString();
        }
    }
}

// Linux passes at most 131,071 bytes in one argument: the longest body
// Copy as cURL writes runs and sends its bytes whole, and one byte more
// would start no command at all, which is why no line is written for it.
TEST(RestCorpus, TheLongestBodyALineHoldsRuns)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || !QFile::exists(S("/usr/bin/curl")))
        GTEST_SKIP() << "no bash or /usr/bin/curl here";
    QList<QByteArray> log;
    HopServer server(QHostAddress::LocalHost, &log);
    ASSERT_TRUE(server.Listening());
    QTemporaryDir home;
    RestSpec spec;
    spec.Method = S("POST");
    spec.Url = S("http://127.0.0.1:%1/big").arg(server.Port());
    spec.BodyType = 2;
    // 131,071 bytes in UTF-8, the last character taking two.
    spec.Body = QString(RestSupport::MaxArgumentBytes - 2, QLatin1Char('a')) + QChar(0xE9);
    ASSERT_EQ(spec.EffectiveBody().toUtf8().size(), RestSupport::MaxArgumentBytes);
    const QString line = spec.ToCurl();
    ASSERT_FALSE(line.isEmpty());
    ASSERT_TRUE(RunScript(bash, line, home.path()));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().endsWith("\r\n\r\n" + spec.Body.toUtf8()));

    spec.Body += QLatin1Char('a');
    EXPECT_TRUE(spec.ToCurl().isEmpty());
    // The line it would have been: bash cannot start curl with it.
    log.clear();
    const QString tooLong = S("curl -X POST ") + RestSupport::ShellQuote(spec.Url) + S(" --data-raw ")
        + RestSupport::ShellQuote(spec.Body);
    ASSERT_TRUE(RunScript(bash, tooLong, home.path()));
    EXPECT_TRUE(log.isEmpty());
}
