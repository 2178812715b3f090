#include "RestTestServer.h"
#include "tools/network/CurlToCodeLogic.h"
#include "tools/network/RestSpec.h"
#include "common/Utf8.h"
#include <QDir>
#include <QHash>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <random>
#include <vector>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}
RestSpec Post(const char* url, const char* body, qint64 bodyType = 0)
{
    RestSpec s;
    s.Method = S("POST");
    s.Url = S(url);
    s.Body = S(body);
    s.BodyType = bodyType;
    return s;
}
} // namespace

TEST(RestSpec, NewRequestDefaults)
{
    const RestSpec s;
    EXPECT_EQ(s.Method, S("GET"));
    EXPECT_TRUE(s.Url.isEmpty() && s.Headers.isEmpty() && s.Body.isEmpty());
    EXPECT_EQ(s.AuthKind, 0);
    EXPECT_EQ(s.BodyType, 0);
    EXPECT_TRUE(s.FollowRedirects);
    EXPECT_TRUE(s.VerifyCertificates);
    EXPECT_EQ(s.TimeoutSeconds, 30);
}

TEST(RestSpec, NormalizedUrl)
{
    const struct { const char* in; const char* out; } cases[] = {
        {"  https://a.test/x  ", "https://a.test/x"},
        {"HTTP://a.test", "HTTP://a.test"},
        {"a.test/items", "https://a.test/items"},
        {"localhost:8080/x", "https://localhost:8080/x"},
        {"ftp://a.test/f", "ftp://a.test/f"},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        RestSpec s;
        s.Url = S(c.in);
        EXPECT_EQ(s.NormalizedUrl(), S(c.out)) << c.in;
    }
}

TEST(RestSpec, SendsBody)
{
    const struct { const char* method; qint64 type; const char* body; bool sends; } cases[] = {
        {"POST", 0, "{}", true}, {"put", 2, "x", true}, {"PATCH", 1, "a=1", true}, {"DELETE", 0, "[]", true},
        {"GET", 0, "{}", false}, {"HEAD", 2, "x", false}, {"OPTIONS", 2, "x", false},
        {"POST", 3, "{}", false}, {"POST", 0, "", false},
    };
    for (const auto& c : cases) {
        RestSpec s;
        s.Method = S(c.method);
        s.BodyType = c.type;
        s.Body = S(c.body);
        EXPECT_EQ(s.SendsBody(), c.sends) << c.method << " " << c.type;
    }
}

TEST(RestSpec, EffectiveBodyEncodesFormLines)
{
    const struct { const char* body; qint64 type; const char* out; } cases[] = {
        {"name=Ann Lee\ncity=Zürich\n\n", 1, "name=Ann%20Lee&city=Z%C3%BCrich"},
        {" a = 1&2 \r\nflag\r\nx==y", 1, "a=%201%262%20&flag&x=%3Dy"},
        // A lone CR ends a line too, as the editor shows it.
        {"a=1\rb=2\r\rc", 1, "a=1&b=2&c"},
        {"a\rb\r\nc", 2, "a\rb\r\nc"},
        {"name=Ann Lee\ncity=Zürich", 2, "name=Ann Lee\ncity=Zürich"},
        {"{ \"a\": 1 }", 0, "{ \"a\": 1 }"},
    };
    for (const auto& c : cases) {
        RestSpec s = Post("a.test", c.body, c.type);
        EXPECT_EQ(s.EffectiveBody(), S(c.out)) << c.body;
    }
}

TEST(RestSpec, EffectiveHeaders)
{
    const struct {
        const char* method; const char* headers; qint64 auth; const char* user; const char* pass;
        const char* token; qint64 type; const char* body; QStringList out;
    } cases[] = {
        {"GET", "Accept: application/json\n\n# X-Off: 1\n  X-Trim :  v  \nno colon", 0, "", "", "", 0, "",
         {S("Accept: application/json"), S("X-Trim :  v  ")}},
        {"GET", "Authorization: old", 1, "ann", "pä:ss", "", 0, "",
         {S("Authorization: Basic ") + QString::fromLatin1(QByteArray("ann:p\xc3\xa4:ss").toBase64())}},
        // The token as written, as cURL's --oauth2-bearer ' tok ' sends it.
        {"GET", "", 2, "", "", " tok ", 0, "", {S("Authorization: Bearer  tok ")}},
        // Empty credentials still go out, as with cURL's -u ':' and --oauth2-bearer ''.
        {"GET", "", 2, "", "", "  ", 0, "", {S("Authorization: Bearer   ")}},
        {"GET", "", 2, "", "", "", 0, "", {S("Authorization: Bearer ")}},
        {"GET", "", 1, "", "", "", 0, "", {S("Authorization: Basic Og==")}},
        {"POST", "", 0, "", "", "", 0, "{}", {S("Content-Type: application/json")}},
        {"POST", "", 0, "", "", "", 1, "a=1", {S("Content-Type: application/x-www-form-urlencoded")}},
        {"PUT", "", 0, "", "", "", 2, "x", {S("Content-Type: text/plain; charset=utf-8")}},
        {"POST", "content-type: text/csv", 0, "", "", "", 0, "a,b", {S("content-type: text/csv")}},
        {"POST", "", 0, "", "", "", 3, "x", {}},
        {"GET", "", 0, "", "", "", 0, "{}", {}},
    };
    for (const auto& c : cases) {
        RestSpec s;
        s.Method = S(c.method);
        s.Headers = S(c.headers);
        s.AuthKind = c.auth;
        s.AuthUser = S(c.user);
        s.AuthPass = S(c.pass);
        s.AuthToken = S(c.token);
        s.BodyType = c.type;
        s.Body = S(c.body);
        EXPECT_EQ(s.EffectiveHeaderLines(), c.out) << c.headers;
    }
    RestSpec s;
    s.Headers = S("X-A: 1:2");
    const auto pairs = s.EffectiveHeaders();
    ASSERT_EQ(pairs.size(), 1);
    EXPECT_EQ(pairs.first().first, S("X-A"));
    EXPECT_EQ(pairs.first().second, S("1:2"));
}

TEST(RestSpec, ToCurl)
{
    RestSpec get;
    get.Url = S("a.test/items?q=1&r=2");
    RestSpec head;
    head.Method = S("head");
    head.Url = S("https://a.test");
    head.FollowRedirects = false;
    RestSpec post = Post("https://a.test/it's", "{\"n\": \"O'Brien\"}");
    post.Headers = S("Accept: */*");
    post.VerifyCertificates = false;
    RestSpec options;
    options.Method = S("OPTIONS");
    options.Url = S("http://a.test");
    options.Body = S("ignored");
    RestSpec odd;
    odd.Method = S("GET; rm -rf x");
    odd.Url = S("http://a.test");
    odd.FollowRedirects = false;
    // The time-out is written as sent: held to 1..60 seconds.
    RestSpec quick;
    quick.Url = S("http://a.test/[1]");
    quick.TimeoutSeconds = 1;
    RestSpec slow = quick;
    slow.Url = S("http://a.test/a/../b");
    slow.FollowRedirects = false;
    slow.VerifyCertificates = false;
    slow.TimeoutSeconds = 600;
    RestSpec never = quick;
    never.Method = S("HEAD");
    never.TimeoutSeconds = -5;

    const struct { RestSpec spec; const char* curl; } cases[] = {
        {get, "curl \\\n  -L \\\n  --max-time 30 \\\n  'https://a.test/items?q=1&r=2'"},
        {head, "curl \\\n  -X head \\\n  --max-time 30 \\\n  'https://a.test'"},
        {post, "curl \\\n  -X POST \\\n  -L \\\n  -k \\\n  --max-time 30 \\\n  'https://a.test/it'\\''s' \\\n"
               "  -H 'Accept: */*' \\\n  -H 'Content-Type: application/json' \\\n"
               "  --data-raw '{\"n\": \"O'\\''Brien\"}'"},
        {options, "curl \\\n  -X OPTIONS \\\n  -L \\\n  --max-time 30 \\\n  'http://a.test'"},
        {odd, "curl \\\n  -X 'GET; rm -rf x' \\\n  --max-time 30 \\\n  'http://a.test'"},
        {quick, "curl \\\n  -L \\\n  --max-time 1 \\\n  -g \\\n  'http://a.test/[1]'"},
        {slow, "curl \\\n  -k \\\n  --max-time 60 \\\n  --path-as-is \\\n  'http://a.test/a/../b'"},
        {never, "curl \\\n  -I \\\n  -L \\\n  --max-time 1 \\\n  -g \\\n  'http://a.test/[1]'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.spec.ToCurl(), S(c.curl));
}

// What sending refuses, exporting refuses too: a line break would put a
// header of its own into the command.
TEST(RestSpec, ToCurlRefusesWhatCannotBeSent)
{
    const QString tail = S(" holds a line break or NUL character, which cannot be sent.");
    RestSpec bearer;
    bearer.Url = S("https://a.test");
    bearer.AuthKind = 2;
    bearer.AuthToken = S("abc\nX-Evil: 1");
    RestSpec header;
    header.Url = S("https://a.test");
    header.Headers = S("X-Name: a\rX-Evil: 1");
    RestSpec method;
    method.Method = S("GET\r\nX-Evil: 1");
    method.Url = S("https://a.test");
    const struct { RestSpec spec; const char* what; } cases[] = {
        {bearer, "the Bearer token"}, {header, "the value of the header X-Name"}, {method, "the method"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.spec.ControlCharacterProblem(), S(c.what) + tail);
        EXPECT_EQ(c.spec.ToCurl(), QString()) << c.what;
    }
    // A token pasted with a line break after it goes out trimmed, as it is sent.
    bearer.AuthToken = S("abc\n");
    EXPECT_EQ(bearer.ToCurl(),
              S("curl \\\n  -L \\\n  --max-time 30 \\\n  'https://a.test' \\\n  -H 'Authorization: Bearer abc'"));
}

namespace {
// Runs a command line with bash in an empty folder, "curl" being a function
// that prints its arguments, NUL after each. Reports the arguments and the
// files the line left behind.
struct ShellRun {
    bool ran = false;
    QStringList args;
    QStringList files;
};
ShellRun RunWithBash(const QString& bash, const QString& line)
{
    ShellRun run;
    QTemporaryDir dir;
    if (!dir.isValid())
        return run;
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(bash, {S("-c"), S("curl() { printf '%s\\0' \"$@\"; }\n") + line});
    if (!process.waitForStarted(-1))
        return run;
    process.closeWriteChannel();
    process.waitForFinished(-1);
    run.ran = true;
    QByteArray out = process.readAllStandardOutput();
    if (out.endsWith('\0'))
        out.chop(1);
    for (const QByteArray& a : out.split('\0'))
        run.args << QString::fromUtf8(a);
    run.files = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return run;
}
} // namespace

// A method may hold any HTTP token character, and most of them mean
// something to a shell: the exported line hands the method to cURL as
// typed and runs nothing else.
TEST(RestSpec, ToCurlKeepsTheMethodFromTheShell)
{
    const char* const methods[] = {
        "X`touch$IFS$9pwned`", "X|touch$IFS$9pwned|", "X&touch$IFS$9pwned&", "#x", "~root", "X*", "X$HOME",
        "X!!", "X^Y", "A.B+C_D%E", "X$(touch pwned)", "X;touch pwned", "it's",
    };
    for (const char* m : methods) {
        RestSpec spec;
        spec.Method = S(m);
        spec.Url = S("http://127.0.0.1:9/x");
        EXPECT_TRUE(spec.ToCurl().startsWith(S("curl \\\n  -X ") + RestSupport::ShellQuote(S(m)) + S(" \\\n")))
            << spec.ToCurl().toStdString();
    }
    // Letters, digits and "-" need no quotes.
    for (const char* m : {"PURGE", "M-SEARCH", "patch2", "Y"}) {
        RestSpec spec;
        spec.Method = S(m);
        spec.Url = S("http://127.0.0.1:9/x");
        EXPECT_TRUE(spec.ToCurl().startsWith(S("curl \\\n  -X ") + S(m) + S(" \\\n"))) << spec.ToCurl().toStdString();
    }

    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty())
        GTEST_SKIP() << "no bash here";
    std::vector<std::pair<QString, QString>> lines; // (method, exported line)
    for (const char* m : methods) {
        RestSpec spec;
        spec.Method = S(m);
        spec.Url = S("http://127.0.0.1:9/x");
        spec.Headers = S("X-A: 1");
        lines.emplace_back(S(m), spec.ToCurl());
    }
    // The same method read from a pasted command, then exported again.
    const auto imported = RestSupport::ParseCurl(S("curl -X 'X`touch$IFS$9pwned`' http://127.0.0.1:9/x -H 'X-A: 1'"));
    ASSERT_TRUE(imported.has_value());
    lines.emplace_back(S("X`touch$IFS$9pwned`"), imported->ToCurl());
    for (const auto& [method, line] : lines) {
        SCOPED_TRACE(line.toStdString());
        const ShellRun run = RunWithBash(bash, line);
        ASSERT_TRUE(run.ran);
        EXPECT_TRUE(run.files.isEmpty()) << run.files.join(S(", ")).toStdString();
        const qsizetype at = run.args.indexOf(S("-X"));
        ASSERT_GE(at, 0) << run.args.join(S(" | ")).toStdString();
        ASSERT_LT(at + 1, run.args.size());
        EXPECT_EQ(run.args[at + 1], method);
        EXPECT_EQ(run.args.last(), S("X-A: 1"));
    }
}

// cURL reads brackets and braces in an address as patterns: the exported
// line turns that off where the address holds them, and a real cURL sends
// one request with the path and query as written.
TEST(RestSpec, ToCurlTurnsGlobbingOff)
{
    const struct { const char* tail; bool globoff; } cases[] = {
        {"/x?filter={\"id\":7}", true}, {"/item[1-3]", true}, {"/x?q=[z-a]", true}, {"/x?ids[]=1", true},
        {"/a}b", true}, {"/x?a=1&b=%5B2%5D", false}, {"/plain?q=1", false},
    };
    for (const auto& c : cases) {
        RestSpec spec;
        spec.Url = S("http://127.0.0.1:9") + S(c.tail);
        const QString line = spec.ToCurl();
        EXPECT_EQ(line.contains(S("\\\n  -g \\\n")), c.globoff) << line.toStdString();
        // Read back, the option is taken and the address kept.
        const auto back = RestSupport::ParseCurl(line);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->Url, spec.Url);
    }
    for (const char* command : {"curl -g 'http://a.test/[1]'", "curl --globoff 'http://a.test/[1]'",
                                "curl -gL 'http://a.test/[1]'"}) {
        const auto spec = RestSupport::ParseCurl(S(command));
        ASSERT_TRUE(spec.has_value()) << command;
        EXPECT_EQ(spec->Url, S("http://a.test/[1]")) << command;
        EXPECT_EQ(spec->Method, S("GET")) << command;
    }

    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    RestTestServer server;
    for (const auto& c : cases) {
        RestSpec spec;
        spec.Url = server.Base() + S(c.tail);
        const QString line = spec.ToCurl();
        SCOPED_TRACE(line.toStdString());
        server.requests.clear();
        // The server answers on this thread: run the event loop until cURL ends.
        QProcess process;
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        process.start(bash, {S("-c"), line});
        loop.exec();
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_EQ(server.requests.first().target, QByteArray(c.tail));
        EXPECT_EQ(server.requests.first().method, QByteArray("GET"));
    }
}

// cURL removes "." and ".." segments from a path unless told not to; the
// program sends the path as typed, so the exported line says --path-as-is
// wherever a segment is a dot or two, written plainly or percent-encoded.
TEST(RestSpec, ToCurlKeepsDotSegments)
{
    const struct { const char* url; bool asIs; } cases[] = {
        // cURL leaves percent-encoded dots alone, so they need no switch
        // (which would also keep the dots of a redirect's Location).
        {"http://a.test/a/../b", true}, {"http://a.test/a/./b", true}, {"http://a.test/a/%2e%2e/b", false},
        {"http://a.test/a/%2E/b", false}, {"http://a.test/..", true}, {"http://a.test/a/.", true},
        {"a.test/a/.%2E?x=1", false}, {"http://a.test/a/b/..#f", true}, {"http://a.test/a/.b/..c", false},
        {"http://a.test/a/b?x=/../", false}, {"http://a.test/a/b#/../", false}, {"http://a.test", false},
        {"http://a.test/a%2e/b", false},
    };
    for (const auto& c : cases) {
        RestSpec spec;
        spec.Url = S(c.url);
        const QString line = spec.ToCurl();
        EXPECT_EQ(line.contains(S("\\\n  --path-as-is \\\n")), c.asIs) << line.toStdString();
        const auto back = RestSupport::ParseCurl(line);
        ASSERT_TRUE(back.has_value());
        // The fragment is never sent, and the import leaves it out.
        EXPECT_EQ(back->Url, spec.NormalizedUrl().section(QLatin1Char('#'), 0, 0));
        EXPECT_EQ(back->Method, S("GET"));
    }
    // Read by name: it takes no value, so the address after it stays the address.
    const auto spec = RestSupport::ParseCurl(S("curl --path-as-is 'http://a.test/a/../b' -X purge"));
    ASSERT_TRUE(spec.has_value());
    EXPECT_EQ(spec->Url, S("http://a.test/a/../b"));
    EXPECT_EQ(spec->Method, S("purge"));
}

// The method goes out as typed: "get" and "head" are methods of their own.
TEST(RestSpec, ToCurlKeepsTheMethodsLetterCase)
{
    const struct { const char* method; const char* word; } cases[] = {
        {"GET", nullptr}, {"", nullptr}, {"get", "-X get"}, {"HEAD", "-I"}, {"head", "-X head"},
        {"purge", "-X purge"}, {"Post", "-X Post"},
    };
    for (const auto& c : cases) {
        RestSpec spec;
        spec.Method = S(c.method);
        spec.Url = S("http://a.test/x");
        spec.FollowRedirects = false;
        const QString line = spec.ToCurl();
        if (c.word)
            EXPECT_TRUE(line.startsWith(S("curl \\\n  ") + S(c.word) + S(" \\\n"))) << line.toStdString();
        else
            EXPECT_EQ(line, S("curl \\\n  --max-time 30 \\\n  'http://a.test/x'"));
    }
}

TEST(RestSupport, LooksLikeCurl)
{
    const struct { const char* text; bool yes; } cases[] = {
        {"curl https://a.test", true}, {"  CURL https://a.test  ", true}, {"$ curl https://a.test", true},
        {"$   curl x", true}, {"curl", true}, {" curl \n", true}, {"curlx https://a.test", false},
        {"curl\thttps://a.test", false}, {"$curl x", false}, {"https://a.test", false}, {"", false},
        {"# curl x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RestSupport::LooksLikeCurl(S(c.text)), c.yes) << c.text;
}

TEST(RestSupport, SplitShellWords)
{
    const struct { const char* text; QStringList words; } cases[] = {
        {"a  b\tc\n d", {S("a"), S("b"), S("c"), S("d")}},
        {"'a b' \"c d\" e\\ f", {S("a b"), S("c d"), S("e f")}},
        {"'it'\\''s'", {S("it's")}},
        {"\"say \\\"hi\\\" \\$HOME \\n\"", {S("say \"hi\" $HOME \\n")}},
        {"a \\\n  b \\\r\n c", {S("a"), S("b"), S("c")}},
        {"$'line\\none\\ttab \\'q\\' \\x41\\u00e9\\xc3\\xa9'", {S("line\none\ttab 'q' Aéé")}},
        {"'' \"\"", {S(""), S("")}},
        {"'unterminated text", {S("unterminated text")}},
        {"x'y'\"z\"", {S("xyz")}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RestSupport::SplitShellWords(S(c.text)), c.words) << c.text;
}

TEST(RestSupport, ParseCurlRejects)
{
    for (const char* text : {"", "   ", "wget https://a.test", "curly https://a.test", "$ $ curl x", "echo curl"})
        EXPECT_FALSE(RestSupport::ParseCurl(S(text)).has_value()) << text;
    // Starts like a command but its first word is something else once quotes are read.
    EXPECT_FALSE(RestSupport::ParseCurl(S("curl' x'")).has_value());
}

TEST(RestSupport, ParseCurl)
{
    struct Expect {
        const char* method; const char* url; const char* headers; qint64 auth; const char* user;
        const char* pass; const char* token; qint64 bodyType; const char* body; bool follow; bool verify;
        qint64 timeout;
    };
    const struct { const char* curl; Expect e; } cases[] = {
        {"curl https://a.test", {"GET", "https://a.test", "", 0, "", "", "", 0, "", false, true, 30}},
        {"$ curl -L -k https://a.test", {"GET", "https://a.test", "", 0, "", "", "", 0, "", true, false, 30}},
        {"curl -X PUT 'https://a.test/x' -H 'Accept: application/json' -H \"X-Y: z\" -d '{\"a\":1}'",
         {"PUT", "https://a.test/x",
          "Accept: application/json\nX-Y: z", 0, "", "", "", 0,
          "{\"a\":1}", false, true, 30}},
        {"curl https://a.test -d a=1 --data b=2",
         {"POST", "https://a.test", "", 0, "", "", "", 2, "a=1&b=2",
          false, true, 30}},
        {"curl https://a.test --data-binary @body.json -H 'Content-Type: application/json'",
         {"POST", "https://a.test", "Content-Type: application/json", 0, "", "", "", 0, "@body.json", false, true,
          30}},
        {"curl https://a.test --data-raw '@not-a-file' -H 'Content-Type: text/plain'",
         {"POST", "https://a.test", "Content-Type: text/plain", 0, "", "", "", 2, "@not-a-file", false, true, 30}},
        {"curl https://a.test --data-urlencode 'q=a b&c' --data-urlencode @f.txt",
         {"POST", "https://a.test", "", 0, "", "", "", 2,
          "q=a+b%26c&@f.txt", false, true, 30}},
        {"curl -u ann:se:cret -I --max-time 2.5 --url https://a.test other",
         {"HEAD", "https://a.test", "", 1, "ann", "se:cret", "", 0, "", false, true, 3}},
        {"curl -m 999 -A 'Agent/1' -b 'a=1' -e https://r.test --compressed https://a.test",
         {"GET", "https://a.test", "User-Agent: Agent/1\nCookie: a=1\nReferer: https://r.test", 0, "", "", "", 0, "",
          false, true, 60}},
        {"curl -sSLk -XPATCH -H'X: 1' -d'[1]' https://a.test",
         {"PATCH", "https://a.test", "X: 1", 0, "", "", "", 0, "[1]",
          true, false, 30}},
        {"curl -o out.txt -w '%{http_code}' --connect-timeout 5 https://a.test",
         {"GET", "https://a.test", "", 0, "", "", "", 0, "", false, true, 30}},
        {"curl -G -d q=1 -d r=2 https://a.test/s",
         {"GET", "https://a.test/s?q=1&r=2", "", 0, "", "", "", 0, "", false, true, 30}},
        {"curl --json '{\"a\":1}' --oauth2-bearer tok https://a.test",
         {"POST", "https://a.test", "Content-Type: application/json\nAccept: application/json", 2, "", "", "tok", 0,
          "{\"a\":1}", false, true, 30}},
        {"curl 'https://a.test' \\\n  -H 'accept: */*' \\\n  --data-raw $'{\"t\":\"it\\'s\\n\"}'",
         {"POST", "https://a.test", "accept: */*", 0, "", "", "", 0,
          "{\"t\":\"it's\n\"}", false, true, 30}},
        // No "&" goes before a --json piece; the type is JSON whatever came first.
        {"curl -d x --json '{\"a\":1}' --json '[2]' -d y https://a.test",
         {"POST", "https://a.test", "Content-Type: application/json\nAccept: application/json", 0, "", "", "", 0,
          "x{\"a\":1}[2]&y", false, true, 30}},
        {"curl", {"GET", "", "", 0, "", "", "", 0, "", false, true, 30}},
        {"curl -m nonsense -X", {"GET", "", "", 0, "", "", "", 0, "", false, true, 30}},
    };
    for (const auto& c : cases) {
        const auto spec = RestSupport::ParseCurl(S(c.curl));
        ASSERT_TRUE(spec.has_value()) << c.curl;
        RestSpec want;
        want.Method = S(c.e.method);
        want.Url = S(c.e.url);
        want.Headers = S(c.e.headers);
        want.AuthKind = c.e.auth;
        want.AuthUser = S(c.e.user);
        want.AuthPass = S(c.e.pass);
        want.AuthToken = S(c.e.token);
        want.BodyType = c.e.bodyType;
        want.Body = S(c.e.body);
        want.FollowRedirects = c.e.follow;
        want.VerifyCertificates = c.e.verify;
        want.TimeoutSeconds = c.e.timeout;
        // Data goes out as cURL's, with its form type; a POST it implies
        // stays implied.
        want.CurlData = !want.Body.isEmpty();
        want.ImpliedMethod = want.CurlData && want.Method == S("POST") && !S(c.curl).contains(S("-X"));
        EXPECT_EQ(spec->Method, want.Method) << c.curl;
        EXPECT_EQ(spec->Url, want.Url) << c.curl;
        EXPECT_EQ(spec->Headers, want.Headers) << c.curl;
        EXPECT_EQ(spec->Body, want.Body) << c.curl;
        EXPECT_TRUE(*spec == want) << c.curl;
    }
}

// Writing a request as cURL and reading it back gives the same command, and
// the same request whenever the request is already in the reader's terms.
TEST(RestSupport, ToCurlRoundTrips)
{
    RestSpec plain;
    plain.Url = S("https://a.test/x?y=1");
    plain.Headers = S("Accept: application/json\nX-Quote: it's \"ok\" $HOME `x` \\ \\n");
    RestSpec post = Post("https://a.test/p", "{\n  \"name\": \"O'Brien\",\n  \"emoji\": \"😀 \\u00e9\"\n}");
    post.Headers = S("Content-Type: application/json");
    post.FollowRedirects = false;
    post.VerifyCertificates = false;
    post.TimeoutSeconds = 7; // the time-out comes back too
    RestSpec form = Post("a.test/f", "name=Ann Lee\ncity=Zürich", 1);
    RestSpec auth;
    auth.Method = S("DELETE");
    auth.Url = S("http://127.0.0.1:8080/items/7");
    auth.AuthKind = 1;
    auth.AuthUser = S("ann");
    auth.AuthPass = S("p'w");
    auth.Body = S("[1, 2]");
    RestSpec head;
    head.Method = S("HEAD");
    head.Url = S("https://a.test");
    head.TimeoutSeconds = 60;
    RestSpec text = Post("https://a.test", "line one\n  line 'two'\n\ttab\n", 2);
    text.Headers = S("Content-Type: text/plain");

    for (const RestSpec& spec : {plain, post, form, auth, head, text}) {
        const QString curl = spec.ToCurl();
        const auto back = RestSupport::ParseCurl(curl);
        ASSERT_TRUE(back.has_value()) << curl.toStdString();
        EXPECT_EQ(back->ToCurl(), curl);
        EXPECT_EQ(back->EffectiveBody(), spec.SendsBody() ? spec.EffectiveBody() : QString());
        EXPECT_EQ(back->EffectiveHeaderLines(), spec.EffectiveHeaderLines());
    }
    for (const RestSpec& spec : {plain, post, head, text}) {
        RestSpec expected = spec;
        expected.Url = spec.NormalizedUrl();
        // The line's body comes back as cURL's data.
        expected.CurlData = spec.SendsBody();
        EXPECT_TRUE(*RestSupport::ParseCurl(spec.ToCurl()) == expected) << spec.ToCurl().toStdString();
    }
}

// A body with CR or CR LF breaks is copied as a $'...' word: the command
// holds no CR (a terminal turns a pasted one into a line feed), and bash
// and the import read back the body's exact text.
TEST(RestSpec, ToCurlWritesABodysCarriageReturnsAsEscapes)
{
    const char* const bodies[] = {
        "a\rb", "a\r\nb", "{\r\n  \"n\": \"O'Brien \\\\ $HOME `x`\"\r\n}\r\n", "\r", "tab\tand\nLF\rCR \x01\x1f\x7f é😀",
    };
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    for (const char* body : bodies) {
        SCOPED_TRACE(QByteArray(body).toHex(' ').toStdString());
        const RestSpec spec = Post("https://a.test/p", body, 2);
        const QString curl = spec.ToCurl();
        EXPECT_FALSE(curl.contains(QLatin1Char('\r'))) << curl.toStdString();
        const qsizetype at = curl.indexOf(S("--data-raw $'"));
        ASSERT_GE(at, 0) << curl.toStdString();
        const QString word = curl.mid(at + 11);
        EXPECT_EQ(RestSupport::SplitShellWords(word), QStringList{S(body)});
        const auto back = RestSupport::ParseCurl(curl);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->Body, S(body));
        EXPECT_EQ(back->ToCurl(), curl);
        if (bash.isEmpty())
            continue;
        QProcess p;
        p.start(bash, {QStringLiteral("-c"), QStringLiteral("printf '%s' ") + word});
        ASSERT_TRUE(p.waitForStarted(-1));
        p.waitForFinished(-1);
        EXPECT_EQ(p.readAllStandardOutput(), QByteArray(body));
    }
    // Without a CR the body keeps its plain quotes.
    EXPECT_TRUE(Post("https://a.test/p", "a\nb", 2).ToCurl().endsWith(S("--data-raw 'a\nb'")));
}

// $'...' words as bash reads them: octal and control escapes, unknown
// escapes keeping their backslash, a NUL ending the word.
TEST(RestSupport, DollarQuotesFollowBash)
{
    const struct { const char* text; QString word; } cases[] = {
        {"$'\\101'", S("A")},
        {"$'\\1011'", S("A1")},
        {"$'\\0101'", QString(QChar(8)) + S("1")},
        {"$'\\7'", QString(QChar(7))},
        {"$'\\q\\w'", S("\\q\\w")},
        {"$'\\cA\\ca\\c?\\c['", QString(QChar(1)) + QChar(1) + QChar(0x7F) + QChar(27)},
        {"$'a\\x00b'c", S("ac")},
        {"$'a\\0b\\'x'", S("a")},
        {"$'\\\"\\?\\\\'", S("\"?\\")},
        {"$'\\xEF\\xBB\\xBFx'", QString(QChar(0xFEFF)) + S("x")},
        {"$'\\uFEFFx'", QString(QChar(0xFEFF)) + S("x")},
        {"$'\\303\\251'", S("\xC3\xA9")},
        {"$'\\c'", S("\\c")},
        {"$'\\c\\\\'", QString(QChar(0x1C))},
        {"$'\\c\\\\\\\\'", QString(QChar(0x1C)) + S("\\")},
        {"$'\\c\\x'", QString(QChar(0x1C)) + S("x")},
        {"$'\\c\\'x'", QString(QChar(0x1C)) + S("'x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RestSupport::SplitShellWords(S(c.text)), QStringList{c.word});
    }
}

// bash itself as the reference for $'...' words.
TEST(RestSupport, DollarQuotesAgreeWithBash)
{
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        GTEST_SKIP() << "no bash here";
    const QStringList words = {
        S("$'\\101\\102\\103'"), S("$'\\q\\z\\%'"), S("$'\\cA\\cz\\c?\\c@x'"), S("$'\\x41\\x4g\\x'"),
        S("$'\\u00e9\\U0001F600\\u'"), S("$'tab\\there\\nnew\\rret'"), S("$'\\a\\b\\e\\E\\f\\v'"),
        S("$'\\'\\\"\\?\\\\'"), S("$'\\1\\12\\123\\1234\\8\\9'"), S("$'\\xc3\\xa9\\303\\251'"),
        S("$'\\xEF\\xBB\\xBFbom'"), S("$'\\uFEFFbom'"), S("$'a\\x00b'"), S("$'\\377\\400'"),
        S("$'\\c\\\\'"), S("$'\\c\\\\\\\\'"), S("$'\\c\\x\\c\\141'"), S("$'\\c\\'x'"), S("$'a\\c'"), S("$'\\c[\\c]\\c_'"),
    };
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(bash, {QStringLiteral("-c"), QStringLiteral("printf '%s\\0' ") + words.join(QLatin1Char(' '))});
    ASSERT_TRUE(p.waitForStarted(-1));
    p.waitForFinished(-1);
    ASSERT_EQ(p.exitCode(), 0);
    const QList<QByteArray> out = p.readAllStandardOutput().split('\0');
    ASSERT_GE(out.size(), words.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i].toStdString());
        const QStringList got = RestSupport::SplitShellWords(words[i]);
        ASSERT_EQ(got.size(), 1);
        // Bytes that are no UTF-8 stay apart: compare as UTF-8 where bash's output is valid.
        if (QString::fromUtf8(out[i]).toUtf8() == out[i])
            EXPECT_EQ(got.first().toUtf8().toHex(' ').toStdString(), out[i].toHex(' ').toStdString());
    }
}

// A word is judged once its quoted pieces are bytes: two $'...' pieces that
// make UTF-8 together are text, and \u and \U give the bytes bash gives
// (a surrogate or a value past U+10FFFF is no UTF-8), which are refused.
TEST(RestSupport, DollarQuoteWordsAreJudgedWhole)
{
    const struct {
        const char* curl;
        const char* body; // the body carried, or nullptr when the option is refused
        const char* refused = "-d";
    } cases[] = {
        {"curl -d $'\\xc3'$'\\xa9' http://h.test/x", "\xc3\xa9"},
        {"curl -d $'\\xe2\\x82'$'\\xac'\"!\" http://h.test/x", "\xe2\x82\xac!"},
        {"curl -d 'caf'$'\\303'$'\\251' http://h.test/x", "caf\xc3\xa9"},
        {"curl -d $'\\xf0\\x9f'$'\\x98\\x80' http://h.test/x", "\xf0\x9f\x98\x80"},
        {"curl -d $'\\ud83d\\ude00' http://h.test/x", nullptr},
        {"curl -d $'\\ud800' http://h.test/x", nullptr},
        {"curl -d $'\\udfffx' http://h.test/x", nullptr},
        {"curl -d $'\\U110000' http://h.test/x", nullptr},
        {"curl -d $'\\U7FFFFFFF' http://h.test/x", nullptr},
        {"curl $'http://h.test/\\ud83d'", nullptr, "the address"},
        {"curl -d $'\\u00e9'$'\\xa9' http://h.test/x", nullptr},
        {"curl -d $'a'$'\\xc3' http://h.test/x", nullptr},
        // Past 0x7FFFFFFF bash writes nothing: the rest of the quote stays.
        {"curl -d $'a\\U80000000b' http://h.test/x", "ab"},
        {"curl -d $'\\U0010FFFF' http://h.test/x", "\xf4\x8f\xbf\xbf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(S(c.curl), &notes);
        ASSERT_TRUE(spec.has_value());
        if (c.body) {
            EXPECT_TRUE(notes.problem.isEmpty()) << notes.problem.toStdString();
            EXPECT_EQ(spec->EffectiveBody().toUtf8().toHex(' ').toStdString(), QByteArray(c.body).toHex(' ').toStdString());
        } else {
            EXPECT_EQ(notes.problem,
                      S(c.refused) + S(" holds bytes that are not UTF-8 text, which the request cannot carry."));
        }
    }
}

namespace {
// A random word of quoted pieces for bash: $'...' pieces with every kind of
// escape (UTF-8 sequences as \x and octal bytes, often split between
// pieces, and \u and \U around the surrogates and U+10FFFF), single- and
// double-quoted pieces and plain letters.
class EscapeWordMaker {
public:
    QString Next()
    {
        QString word;
        for (int piece = 0, n = Pick(1, 4); piece < n; ++piece) {
            const int kind = Pick(1, 10);
            if (kind == 1)
                word += S("'a") + Utf8Char() + S("'");
            else if (kind == 2)
                word += S("\"b") + Utf8Char() + S("\"");
            else if (kind == 3)
                word += S("z");
            else
                word += S("$'") + DollarBody() + S("'");
        }
        return word;
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }
    QString Hex(quint64 value, int digits)
    {
        QString out = QString::number(value, 16).rightJustified(digits, QLatin1Char('0')).right(digits);
        return Pick(0, 1) ? out.toUpper() : out;
    }
    QString Utf8Char()
    {
        const char* const chars[] = {"", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "x"};
        return S(chars[Pick(0, 4)]);
    }
    // A code point near an edge: ASCII, two-, three- and four-byte
    // boundaries, the surrogates, U+10FFFF and past it.
    quint64 CodePoint()
    {
        const quint64 edges[] = {0x0, 0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF,
                                 0xE000, 0xFEFF, 0xFFFD, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x110000, 0x1FFFFF,
                                 0x200000, 0x3FFFFFF, 0x4000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        const quint64 edge = edges[Pick(0, int(std::size(edges)) - 1)];
        return Pick(0, 2) == 0 ? edge : (edge + quint64(Pick(0, 3))) & 0xFFFFFFFF;
    }
    QString DollarBody()
    {
        QString out;
        for (int i = 0, n = Pick(1, 5); i < n; ++i) {
            switch (Pick(1, 12)) {
            case 1: out += S("a") + Utf8Char(); break;
            case 2: {
                // A code point's UTF-8 as byte escapes, maybe cut short.
                QByteArray full;
                Gearloft::AppendUtf8(full, char32_t(Pick(0x80, 0x10FFFF)));
                const qsizetype keep = Pick(0, 3) == 0 ? Pick(1, int(full.size())) : full.size();
                for (qsizetype k = 0; k < keep; ++k)
                    out += Pick(0, 1) ? S("\\x") + Hex(uchar(full.at(k)), 2)
                                      : S("\\") + QString::number(uchar(full.at(k)), 8).rightJustified(3, QLatin1Char('0'));
                break;
            }
            case 3: out += S("\\u") + Hex(CodePoint(), Pick(0, 5)); break;
            case 4: out += S("\\U") + Hex(CodePoint(), Pick(0, 9)); break;
            case 5: out += S("\\x") + Hex(quint64(Pick(0, 255)), Pick(0, 3)) + (Pick(0, 1) ? S("g") : QString()); break;
            case 6: out += S("\\") + QString::number(Pick(0, 0777), 8).rightJustified(Pick(1, 4), QLatin1Char('0')); break;
            case 7: {
                const char* const x[] = {"A", "z", "?", "@", "[", "_", "\\\\", "\xc3\xa9", "1"};
                out += S("\\c") + S(x[Pick(0, 8)]);
                break;
            }
            case 8: {
                const char* const simple[] = {"n", "t", "r", "a", "b", "e", "E", "f", "v", "\\", "'", "\"", "?",
                                              "q", "%", "8", "9"};
                out += S("\\") + S(simple[Pick(0, 16)]);
                break;
            }
            default: out += QString(QLatin1Char(char('a' + Pick(0, 25)))); break;
            }
        }
        return out;
    }

    std::mt19937_64 mRandom{741};
};
} // namespace

// bash on random escape words: a word whose bytes are UTF-8 gives those
// bytes; one whose bytes are not is said to be so.
TEST(RestSupport, DollarQuoteWordsGiveTheBytesBashGives)
{
    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        GTEST_SKIP() << "no bash here";
    EscapeWordMaker maker;
    QStringList words;
    for (int i = 0; i < 3000; ++i)
        words << maker.Next();
    // From a script: one -c argument could not hold them all.
    QTemporaryDir dir;
    QFile script(dir.filePath(QStringLiteral("words.sh")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write((QStringLiteral("printf '%s\\0' ") + words.join(QLatin1Char(' ')) + QLatin1Char('\n')).toUtf8());
    script.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(bash, {script.fileName()});
    ASSERT_TRUE(p.waitForStarted(-1));
    p.waitForFinished(-1);
    ASSERT_EQ(p.exitCode(), 0);
    const QList<QByteArray> out = p.readAllStandardOutput().split('\0');
    ASSERT_EQ(out.size(), words.size() + 1);
    QList<bool> notUtf8;
    const QStringList got = RestSupport::SplitShellWords(words.join(QLatin1Char(' ')), &notUtf8);
    ASSERT_EQ(got.size(), words.size());
    ASSERT_EQ(notUtf8.size(), words.size());
    int text = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i].toStdString());
        const bool utf8 = QUtf8StringView(out[i]).isValidUtf8();
        EXPECT_EQ(notUtf8[i], !utf8) << out[i].toHex(' ').toStdString();
        if (utf8) {
            ++text;
            EXPECT_EQ(got[i].toUtf8().toHex(' ').toStdString(), out[i].toHex(' ').toStdString());
        }
    }
    // Both kinds are well represented.
    EXPECT_GT(text, 600);
    EXPECT_GT(words.size() - text, 600);
}

// -H as cURL reads it, -F kept as a POST without its fields, a typed
// Authorization header over -u and the bearer.
TEST(RestSupport, ParseCurlHeadersFormsAndAuthorization)
{
    const struct {
        const char* curl;
        const char* method;
        const char* headers;
        qint64 auth;
        qint64 bodyType;
        const char* body;
        bool formLeftOut;
    } cases[] = {
        {"curl -F 'name=Ada' -F 'age=36' https://a.test", "POST", "", 0, 0, "", true},
        {"curl --form name=Ada --form-string x=@y https://a.test", "POST", "", 0, 0, "", true},
        {"curl -X PUT -F a=1 https://a.test", "PUT", "", 0, 0, "", true},
        {"curl -H 'Accept:' https://a.test", "GET", "Accept:", 0, 0, "", false},
        {"curl -H 'Accept:   ' -H 'X-A: 1' https://a.test", "GET", "Accept:\nX-A: 1", 0, 0, "", false},
        {"curl -H 'X-Empty;' https://a.test", "GET", "X-Empty;", 0, 0, "", false},
        {"curl -H 'X-Not; sent' -H 'NoColon' -H ': nameless' https://a.test", "GET", "", 0, 0, "", false},
        {"curl -u ann:pw -H 'Authorization: Token abc' https://a.test", "GET", "Authorization: Token abc", 0, 0, "",
         false},
        {"curl --oauth2-bearer t -H 'authorization: Bearer typed' https://a.test", "GET",
         "authorization: Bearer typed", 0, 0, "", false},
        {"curl -u ann:pw -H 'Authorization:' https://a.test", "GET", "Authorization:", 0, 0, "", false},
        {"curl -u ann:pw https://a.test", "GET", "", 1, 0, "", false},
        {"curl --json '{}' -H 'Accept:' https://a.test", "POST", "Accept:\nContent-Type: application/json", 0, 0, "{}",
         false},
        {"curl -d a=1 -H 'Content-Type:' https://a.test", "POST", "Content-Type:", 0, 2, "a=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(S(c.curl), &notes);
        ASSERT_TRUE(spec.has_value());
        EXPECT_EQ(spec->Method, S(c.method));
        EXPECT_EQ(spec->Headers, S(c.headers));
        EXPECT_EQ(spec->AuthKind, c.auth);
        EXPECT_EQ(spec->BodyType, c.bodyType);
        EXPECT_EQ(spec->Body, S(c.body));
        EXPECT_EQ(notes.formFieldsLeftOut, c.formLeftOut);
        EXPECT_EQ(RestSupport::CurlImportNoteText(notes).isEmpty(), !c.formLeftOut);
    }
    // The typed header is the one sent.
    const auto typed = RestSupport::ParseCurl(S("curl -u ann:pw -H 'Authorization: Token abc' https://a.test"));
    EXPECT_EQ(typed->EffectiveHeaderLines(), QStringList{S("Authorization: Token abc")});
    // An empty header goes back out as "Name;", which cURL sends empty.
    RestSpec empty;
    empty.Url = S("https://a.test");
    empty.Headers = S("X-Empty;");
    EXPECT_EQ(empty.ToCurl(), S("curl \\\n  -L \\\n  --max-time 30 \\\n  'https://a.test' \\\n  -H 'X-Empty;'"));
    EXPECT_EQ(RestSupport::ParseCurl(empty.ToCurl())->EffectiveHeaderLines(), QStringList{S("X-Empty:")});
}

// "Name:" leaves a header out as cURL does: the defaults too (the body
// type's Content-Type), and what -A, -b and -e set; a typed header wins
// over those options whatever the order.
TEST(RestSupport, ParseCurlLeavesOutWhatCurlLeavesOut)
{
    const struct {
        const char* curl;
        QStringList sent;
        QStringList removed;
    } cases[] = {
        {"curl -H 'Content-Type:' -d 'a=1' https://a.test", {}, {S("Content-Type")}},
        {"curl -A agent -e http://ref/ -b a=1 -H 'User-Agent:' -H 'Referer:' -H 'Cookie:' https://a.test", {},
         {S("User-Agent"), S("Referer"), S("Cookie")}},
        {"curl -H 'User-Agent:' -A agent https://a.test", {}, {S("User-Agent")}},
        {"curl -H 'User-Agent: x' -A agent https://a.test", {S("User-Agent: x")}, {}},
        {"curl -b a=1 -H 'Cookie: b=2' https://a.test", {S("Cookie: b=2")}, {}},
        {"curl -A one -e r -A two https://a.test", {S("Referer: r"), S("User-Agent: two")}, {}},
        {"curl -H 'Content-Type;' -d a=1 https://a.test", {S("Content-Type:")}, {}},
        {"curl -H 'Accept: a' -H 'Accept:' https://a.test", {S("Accept: a")}, {S("Accept")}},
        {"curl --json '[1]' -H 'Content-Type:' https://a.test", {S("Accept: application/json")}, {S("Content-Type")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        const auto spec = RestSupport::ParseCurl(S(c.curl));
        ASSERT_TRUE(spec.has_value());
        EXPECT_EQ(spec->EffectiveHeaderLines(), c.sent);
        EXPECT_EQ(spec->RemovedHeaders(), c.removed);
        // Written back out, the command says the same.
        const auto back = RestSupport::ParseCurl(spec->ToCurl());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->EffectiveHeaderLines(), c.sent);
        EXPECT_EQ(back->RemovedHeaders(), c.removed);
    }
    const auto typeless = RestSupport::ParseCurl(S("curl -H 'Content-Type:' -d 'a=1' https://a.test"));
    EXPECT_EQ(typeless->Method, S("POST"));
    EXPECT_EQ(typeless->EffectiveBody(), S("a=1"));
    EXPECT_TRUE(typeless->ToCurl().contains(S("-H 'Content-Type:'")));
}

// $'\c\\' is control-backslash: it takes both backslashes, so the words
// after it stay words (bash gives \x1c, -H, "X-A: 1" and the address).
TEST(RestSupport, ControlBackslashKeepsTheWordsAfterIt)
{
    const QString command = S("curl $'\\c\\\\' -H 'X-A: 1' https://a.test/x");
    EXPECT_EQ(RestSupport::SplitShellWords(command),
              (QStringList{S("curl"), QString(QChar(0x1C)), S("-H"), S("X-A: 1"), S("https://a.test/x")}));
    const auto spec = RestSupport::ParseCurl(command);
    ASSERT_TRUE(spec.has_value());
    // A word of control characters only is no address: the next one is.
    EXPECT_EQ(spec->Url, S("https://a.test/x"));
    EXPECT_EQ(spec->Headers, S("X-A: 1"));

    const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
    if (bash.isEmpty())
        return;
    QProcess p;
    p.start(bash, {QStringLiteral("-c"), QStringLiteral("printf '%s\\0' ") + command.mid(5)});
    ASSERT_TRUE(p.waitForStarted(-1));
    p.waitForFinished(-1);
    const QList<QByteArray> words = p.readAllStandardOutput().split('\0');
    ASSERT_EQ(words.size(), 5);
    EXPECT_EQ(words[0], "\x1c");
    EXPECT_EQ(words[1], "-H");
    EXPECT_EQ(words[2], "X-A: 1");
    EXPECT_EQ(words[3], "https://a.test/x");
}

namespace {
// Runs a command line with bash while the server answers on this thread,
// and gives the request it saw; nothing when none arrived. --max-time only
// guards against a hang.
// Runs a command line with bash in a clean environment (no curlrc, no
// proxy), quiet and bounded, while this thread's servers answer.
void RunLine(const QString& bash, const QString& line)
{
    static QTemporaryDir home;
    QProcessEnvironment env;
    env.insert(S("PATH"), S("/usr/bin:/bin"));
    env.insert(S("HOME"), home.path());
    env.insert(S("CURL_HOME"), home.path());
    env.insert(S("LC_ALL"), S("C.UTF-8"));
    QProcess process;
    process.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(bash, {S("-c"), line + S(" -s -o /dev/null --max-time 20")});
    loop.exec();
}

std::optional<SeenRequest> RunAgainst(RestTestServer& server, const QString& bash, const QString& line)
{
    server.requests.clear();
    RunLine(bash, line);
    if (server.requests.size() != 1)
        return std::nullopt;
    return server.requests.first();
}

QByteArrayList HeaderLines(const SeenRequest& r, bool curlsOwn)
{
    QByteArrayList lines;
    for (const auto& h : r.headers) {
        const bool own = h.first.compare("Host", Qt::CaseInsensitive) == 0
            || h.first.compare("User-Agent", Qt::CaseInsensitive) == 0
            || h.first.compare("Accept", Qt::CaseInsensitive) == 0
            || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        if (curlsOwn || !own)
            lines << h.first + ": " + h.second;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

QString RealCurl()
{
    return QFile::exists(S("/usr/bin/curl")) ? S("/usr/bin/curl") : QString();
}
} // namespace

// An imported command is the request the real cURL sends for it: the
// address (scheme, path without dot segments, -G's query, no fragment),
// the header lines and the body; and the exported line of the import sends
// that request too.
TEST(RestSupport, ImportSendsWhatCurlSends)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    const QString curl = RealCurl();
    if (bash.isEmpty() || curl.isEmpty())
        GTEST_SKIP() << "no bash or /usr/bin/curl here";
    RestTestServer server;
    const QString hostPort = S("127.0.0.1:") + QString::number(server.Port());
    const char* const commands[] = {
        "curl 'http://%1/a/../b'",
        "curl 'http://%1/a/b/../../c/./d/..?q=/../x'",
        "curl 'http://%1/a//../b/.'",
        "curl 'http://%1/a/%2e%2e/b'",
        "curl --path-as-is 'http://%1/a/../b#f'",
        "curl -G -d a=1 'http://%1/p#f'",
        "curl -G -d a=1 -d b=2 'http://%1/p?x=1#f'",
        "curl -G -d a=1 'http://%1/p?x=1&'",
        "curl -G -d a=1 'http://%1/p?'",
        "curl -G --path-as-is -d a=1 'http://%1/a/../p'",
        "curl --get --data 'a#b' 'http://%1/p'",
        "curl -G --data-urlencode 'x=\xc3\xa9&y' -d 'z=%2F%zz' 'http://%1/p%2F?y=%41'",
        "curl '%1/p'",
        "curl 'http:/%1/x'",
        "curl 'HTTP:///%1/x/../y'",
        "curl -G -d q=1 '%1/a/./b'",
        "curl -b a=1 -b b=2 'http://%1/c'",
        "curl -b 'a=1; b=2' --cookie c=3 -b nofile 'http://%1/c'",
        "curl -H 'X-A: v\xe2\x80\xa8' -H 'X-B: \xe2\x80\xa9w\xc2\x85' 'http://%1/h'",
        "curl -H 'X-C:\xe2\x80\xa8' -H 'X-D:  \t' -d 'k=v' 'http://%1/h'",
    };
    for (const char* text : commands) {
        const QString command = S(text).arg(hostPort);
        SCOPED_TRACE(command.toStdString());
        const auto sent = RunAgainst(server, bash, command);
        ASSERT_TRUE(sent.has_value());
        const auto spec = RestSupport::ParseCurl(command);
        ASSERT_TRUE(spec.has_value());

        // The import's request as it goes on the wire.
        EXPECT_EQ(spec->SentMethod().toUtf8(), sent->method);
        // The scheme in any letter case.
        const QString url = spec->NormalizedUrl().section(QLatin1Char('#'), 0, 0);
        EXPECT_EQ(url.compare(S("http://") + QString::fromUtf8(sent->Header("Host") + sent->target), Qt::CaseInsensitive),
                  0) << url.toStdString();
        QByteArrayList lines;
        for (const auto& [name, value] : spec->EffectiveHeaders())
            lines << (name + S(": ") + value).toUtf8();
        std::sort(lines.begin(), lines.end());
        EXPECT_EQ(lines, HeaderLines(*sent, false));
        EXPECT_EQ(spec->SendsBody() ? spec->EffectiveBody().toUtf8() : QByteArray(), sent->body);

        // Its exported line, run by cURL.
        const QString line = spec->ToCurl();
        const auto again = RunAgainst(server, bash, line);
        if (!again) {
            ADD_FAILURE() << "no request from " << line.toStdString();
            continue;
        }
        EXPECT_EQ(again->method, sent->method);
        EXPECT_EQ(again->target, sent->target);
        EXPECT_EQ(HeaderLines(*again, true), HeaderLines(*sent, true));
        EXPECT_EQ(again->body, sent->body);
    }
}

// Addresses as the import writes them: the scheme cURL reads or guesses,
// and the path cURL sends.
TEST(RestSupport, ParseCurlWritesTheAddressCurlUses)
{
    const struct { const char* command; const char* url; } cases[] = {
        {"curl a.test/x", "http://a.test/x"},
        {"curl 'u:p@a.test:81/x'", "http://u:p@a.test:81/x"},
        {"curl '[::1]:8080/a/../b'", "http://[::1]:8080/b"},
        {"curl ftp.a.test/f", "ftp://ftp.a.test/f"},
        {"curl FTP.a.test", "ftp://FTP.a.test"},
        {"curl dict.a.test", "dict://dict.a.test"},
        {"curl ftps.a.test", "http://ftps.a.test"},
        {"curl http:/a.test/x", "http://a.test/x"},
        {"curl https:/a.test/x", "https://a.test/x"},
        {"curl https:///a.test/x", "https://a.test/x"},
        {"curl https://a.test/a/./b/../c#frag", "https://a.test/a/c"},
        {"curl https://a.test/..", "https://a.test/"},
        {"curl https://a.test/a/b/..", "https://a.test/a/"},
        {"curl https://a.test/a/.../b", "https://a.test/a/.../b"},
        {"curl https://a.test/a/..?x=/../y", "https://a.test/?x=/../y"},
        {"curl --path-as-is https://a.test/a/../b", "https://a.test/a/../b"},
        {"curl -G --path-as-is https://a.test/a/../b", "https://a.test/a/../b"},
        {"curl -G --path-as-is -d x https://a.test/a/../b", "https://a.test/b?x"},
        {"curl -G -d '' https://a.test/p", "https://a.test/p"},
        {"curl -G -d '' https://a.test/p?x", "https://a.test/p?x&"},
        {"curl -G -d '' -d y https://a.test/p", "https://a.test/p?&y"},
        {"curl -G -d 'a#b' https://a.test/p#f", "https://a.test/p?a"},
        {"curl -G -d a https://u:p@a.test#f", "https://u:p@a.test?a"},
        {"curl -G --data-urlencode 'x=\xc3\xa9&' -d '%Ab%zz%4' 'https://a.test/%2F?y=%41'",
         "https://a.test/%2F?y=%41&x=%c3%a9%26&%ab%zz%4"},
    };
    for (const auto& c : cases) {
        const auto spec = RestSupport::ParseCurl(S(c.command));
        ASSERT_TRUE(spec.has_value()) << c.command;
        EXPECT_EQ(spec->Url, S(c.url)) << c.command;
    }
    // Typed, "http:/host" has its scheme too.
    RestSpec typed;
    typed.Url = S("http:/127.0.0.1:9/x");
    EXPECT_EQ(typed.NormalizedUrl(), S("http:/127.0.0.1:9/x"));
    typed.Url = S("127.0.0.1:9/x");
    EXPECT_EQ(typed.NormalizedUrl(), S("https://127.0.0.1:9/x"));
}

// A body holding NUL goes out whole when sent, but no shell word carries a
// NUL: bash ends $'...' there and cURL would send the body cut short. The
// request is not written as a line then, and says why.
// cURL reads -H @name as a file of headers: such a line is never exported
// (cURL would send the file's headers instead), and an imported one is left
// out, its file never read.
TEST(RestSpec, AHeaderStartingWithAnAtSignIsAFileForCurl)
{
    for (const char* headers : {"@x: y", "Accept: */*\n@x:", "@x;"}) {
        SCOPED_TRACE(headers);
        RestSpec spec;
        spec.Url = S("http://127.0.0.1:9/h");
        spec.Headers = S(headers);
        EXPECT_EQ(spec.CurlLineProblem(), S("a header starts with \"@\", which cURL reads as the name of a file of headers."));
        EXPECT_TRUE(spec.ToCurl().isEmpty());
    }
    const auto imported = RestSupport::ParseCurl(S("curl -H '@x: y' -H 'X-A: 1' http://127.0.0.1:9/h"));
    ASSERT_TRUE(imported.has_value());
    EXPECT_EQ(imported->Headers, S("X-A: 1"));
}

TEST(RestSpec, ABodyHoldingNulIsNotWrittenAsALine)
{
    const QByteArray bytes("a=1\r\n\0b", 7);
    RestSpec spec = Post("http://127.0.0.1:9/p", "", 2);
    spec.Body = QString::fromUtf8(bytes);
    ASSERT_TRUE(spec.SendsBody());
    ASSERT_EQ(spec.EffectiveBody().toUtf8(), bytes);
    EXPECT_EQ(spec.CurlLineProblem(),
              S("the body holds a NUL character, which a command line cannot carry. Send sends the body whole."));
    EXPECT_TRUE(spec.ControlCharacterProblem().isEmpty());
    EXPECT_TRUE(spec.ToCurl().isEmpty());

    // Where the NUL is not sent as such, the line is written.
    RestSpec form = spec;
    form.BodyType = 1;
    EXPECT_TRUE(form.CurlLineProblem().isEmpty());
    EXPECT_TRUE(form.ToCurl().contains(S("%00b"))) << form.ToCurl().toStdString();
    RestSpec get = spec;
    get.Method = S("GET");
    EXPECT_TRUE(get.CurlLineProblem().isEmpty());
    EXPECT_FALSE(get.ToCurl().isEmpty());

    // Every line that is written sends the body whole.
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || RealCurl().isEmpty())
        GTEST_SKIP() << "no bash or /usr/bin/curl here";
    RestTestServer server;
    for (const char* body : {"a=1\r\n", "x\x01y\x7f\r"}) {
        for (qint64 type : {0, 1, 2}) {
            RestSpec s = Post("", "", type);
            s.Url = server.Base() + S("/p");
            s.Body = S(body) + QChar(0) + S("tail");
            SCOPED_TRACE(s.Body.toUtf8().toHex(' ').toStdString());
            const QString line = s.ToCurl();
            if (line.isEmpty()) {
                EXPECT_FALSE(s.CurlLineProblem().isEmpty());
                continue;
            }
            const auto seen = RunAgainst(server, bash, line);
            ASSERT_TRUE(seen.has_value());
            EXPECT_EQ(seen->body, s.EffectiveBody().toUtf8());
        }
    }
}

// Every option the request does not carry is named in the import's note,
// with its value; an option's value is never taken for the address (one
// cURL does not know is refused: ParseCurlRefusesWhatCurlRefuses);
// options that change nothing sent are not named.
TEST(RestSupport, ParseCurlNamesWhatTheRequestDoesNotCarry)
{
    const QString kPrompt = S(" (cURL asks for the password before it sends; the request has an empty one)");
    const QString kRetry = S(" (cURL sends again after a transient error, such as a 503; the request goes once)");
    const struct {
        const char* curl;
        const char* url;
        QStringList notCarried;
        QStringList fromFiles;
    } cases[] = {
        {"curl --compressed http://h.test/x", "http://h.test/x", {S("--compressed")}, {}},
        {"curl --http1.0 http://h.test/x", "http://h.test/x", {S("--http1.0")}, {}},
        {"curl -0s http://h.test/x", "http://h.test/x", {S("-0")}, {}},
        {"curl --request-target '*' http://h.test/x", "http://h.test/x", {S("--request-target '*'")}, {}},
        {"curl -T data.txt http://h.test/x", "http://h.test/x", {S("-T data.txt")}, {}},
        {"curl -L --post301 --post302 --post303 -d a=1 http://h.test/x", "http://h.test/x",
         {S("--post301"), S("--post302"), S("--post303")}, {}},
        {"curl --location-trusted -u a:b http://h.test/x", "http://h.test/x", {S("--location-trusted")}, {}},
        {"curl -L --max-redirs 2 http://h.test/x", "http://h.test/x", {S("--max-redirs 2")}, {}},
        {"curl -H 'X-A: v' -H @headers.txt http://h.test/x", "http://h.test/x", {}, {S("-H @headers.txt")}},
        {"curl http://h.test/m1 http://h.test/m2", "http://h.test/m1", {S("'http://h.test/m2'")}, {}},
        {"curl --url http://h.test/m1 --url http://h.test/m2", "http://h.test/m1",
         {S("--url http://h.test/m2")}, {}},
        {"curl 'http://h.test/{a,b}'", "http://h.test/{a,b}",
         {S("the pattern in the address (-g sends it as written)")}, {}},
        {"curl 'http://h.test/[1-2]'", "http://h.test/[1-2]",
         {S("the pattern in the address (-g sends it as written)")}, {}},
        {"curl -g 'http://h.test/[1-2]'", "http://h.test/[1-2]", {}, {}},
        {"curl 'http://[::1]:8080/x'", "http://[::1]:8080/x", {}, {}},
        {"curl -L -e 'http://r.test/;auto' http://h.test/x", "http://h.test/x", {S("-e 'http://r.test/;auto'")}, {}},
        {"curl -e 'http://r.test/;auto' http://h.test/x", "http://h.test/x", {}, {}},
        {"curl --url-query z=1 http://h.test/x", "http://h.test/x", {S("--url-query z=1")}, {}},
        {"curl --proto =http http://h.test/x", "http://h.test/x", {S("--proto =http")}, {}},
        {"curl -d a=1 -d @data.txt http://h.test/x", "http://h.test/x", {}, {S("-d @data.txt")}},
        {"curl --data-urlencode 'x@data.txt' --data-urlencode 'n@-' http://h.test/x", "http://h.test/x", {},
         {S("--data-urlencode x@data.txt"), S("--data-urlencode n@-")}},
        {"curl -G -d @- http://h.test/x", "http://h.test/x?@-", {}, {S("-d @-")}},
        {"curl --json @body.json http://h.test/x", "http://h.test/x", {}, {S("--json @body.json")}},
        {"curl -b cookies.txt http://h.test/x", "http://h.test/x", {}, {S("-b cookies.txt")}},
        {"curl -L -b c=1 http://h.test/x", "http://h.test/x", {S("-b with -L")}, {}},
        {"curl -L --path-as-is http://h.test/x", "http://h.test/x", {S("--path-as-is")}, {}},
        {"curl -L --path-as-is http://h.test/a/../x", "http://h.test/a/../x", {}, {}},
        // cURL asks for the password of a user without one before it sends.
        {"curl -u a http://h.test/x", "http://h.test/x", {S("-u a") + kPrompt}, {}},
        {"curl -u '' http://h.test/x", "http://h.test/x", {S("-u ''") + kPrompt}, {}},
        {"curl --user a http://h.test/x", "http://h.test/x", {S("--user a") + kPrompt}, {}},
        {"curl -sua http://h.test/x", "http://h.test/x", {S("-u a") + kPrompt}, {}},
        {"curl -u a:b -u c -L http://h.test/x", "http://h.test/x", {S("-u c") + kPrompt}, {}},
        {"curl -u a -u b:c http://h.test/x", "http://h.test/x", {}, {}},
        {"curl -u a --oauth2-bearer t http://h.test/x", "http://h.test/x", {}, {}},
        {"curl -u a -H 'Authorization: Token t' http://h.test/x", "http://h.test/x", {}, {}},
        {"curl -u ';' http://h.test/x", "http://h.test/x", {}, {}},
        // cURL sends again after a transient error; the request goes once.
        {"curl --retry 2 --retry-delay 0 http://h.test/x", "http://h.test/x", {S("--retry 2") + kRetry}, {}},
        {"curl --retry 0 --retry 3 http://h.test/x", "http://h.test/x", {S("--retry 3") + kRetry}, {}},
        {"curl --retry 3 --retry 0 http://h.test/x", "http://h.test/x", {}, {}},
        {"curl -b @c=1 http://h.test/x", "http://h.test/x", {}, {S("-b @c=1")}},
        // Nothing sent changes with these.
        {"curl -sS -v -o /dev/null -w '%{http_code}' --connect-timeout 5 --retry 0 --retry-delay 3 -i "
         "http://h.test/x",
         "http://h.test/x", {}, {}},
        {"curl --data-raw @x --no-location -L --no-insecure http://h.test/x", "http://h.test/x", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(S(c.curl), &notes);
        ASSERT_TRUE(spec.has_value());
        EXPECT_EQ(spec->Url, S(c.url));
        EXPECT_EQ(notes.notCarried, c.notCarried);
        EXPECT_EQ(notes.fromFiles, c.fromFiles);
        EXPECT_TRUE(notes.problem.isEmpty());
        const QString text = RestSupport::CurlImportDifferenceText(notes);
        EXPECT_EQ(text.isEmpty(), c.notCarried.isEmpty() && c.fromFiles.isEmpty()) << text.toStdString();
        for (const QString& name : c.notCarried + c.fromFiles)
            EXPECT_TRUE(text.contains(name)) << text.toStdString();
    }
}

// Bytes that are not UTF-8 text (from $'\xff' and the like) cannot be held
// by the request: the import names the option holding them.
TEST(RestSupport, ParseCurlNamesBytesTheRequestCannotCarry)
{
    const struct {
        const char* curl;
        const char* problem;
    } cases[] = {
        {"curl -d $'\\xff\\xfe' http://h.test/x", "-d"},
        {"curl -d $'caf\\xe9' http://h.test/x", "-d"},
        {"curl -H $'X-B: \\xff' http://h.test/x", "-H"},
        {"curl -A $'\\xff' http://h.test/x", "-A"},
        {"curl -b $'c=\\377' http://h.test/x", "-b"},
        {"curl -u $'\\xe9:\\xff' http://h.test/x", "-u"},
        {"curl --data-binary $'\\xc3' http://h.test/x", "--data-binary"},
        {"curl $'http://h.test/\\xff'", "the address"},
        // UTF-8 from escapes is text; an option not carried is named anyway.
        {"curl -d $'caf\\xc3\\xa9' http://h.test/x", nullptr},
        {"curl -o $'\\xff' http://h.test/x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        RestSupport::CurlImportNotes notes;
        ASSERT_TRUE(RestSupport::ParseCurl(S(c.curl), &notes).has_value());
        if (!c.problem)
            EXPECT_TRUE(notes.problem.isEmpty()) << notes.problem.toStdString();
        else
            EXPECT_EQ(notes.problem,
                      S(c.problem) + S(" holds bytes that are not UTF-8 text, which the request cannot carry."));
    }
}

// A header holding a line break cannot be sent as written (cURL puts the
// break on the wire): the import refuses it in the words it uses for a CR,
// whether -H, -A, -e or -b gave it, unless a typed header replaces it.
TEST(RestSupport, ParseCurlRefusesAHeaderHoldingALineBreak)
{
    const QString tail = S(" holds a line break or NUL character, which cannot be sent.");
    const struct {
        const char* curl;
        QString problem;
    } cases[] = {
        {"curl -H 'X-M: a\nb' http://h.test/x", S("the value of the header X-M") + tail},
        {"curl -H $'X-M: a\\nb' http://h.test/x", S("the value of the header X-M") + tail},
        {"curl -H $'X-M: a\\rb' http://h.test/x", S("the value of the header X-M") + tail},
        {"curl -H $'X-M: a\\r\\nb' http://h.test/x", S("a header line") + tail},
        {"curl -H $'X-M: a\\n' http://h.test/x", S("the value of the header X-M") + tail},
        {"curl -H 'X-A: 1' -H $'X\\nY: v' http://h.test/x", S("a header name") + tail},
        {"curl -H $'X-E\\n;' -H $'X-M;\\n' http://h.test/x", S("a header name") + tail},
        {"curl -A $'ag\\nb' http://h.test/x", S("the value of the header User-Agent") + tail},
        {"curl -e $'http://r.test/\\nx' http://h.test/x", S("the value of the header Referer") + tail},
        {"curl -b 'a=1' -b $'c=1\\nd=2' http://h.test/x", S("the value of the header Cookie") + tail},
        // What is not sent holds nothing.
        {"curl -A $'ag\\nb' -H 'User-Agent: x' http://h.test/x", QString()},
        {"curl -H $'no\\nheader' -d $'a\\nb' http://h.test/x", QString()},
        {"curl -H 'X-M: a' http://h.test/x", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(S(c.curl), &notes);
        ASSERT_TRUE(spec.has_value());
        // As the REST Client and cURL to Code refuse an import.
        QString problem = notes.problem;
        if (problem.isEmpty())
            problem = RestSupport::HeaderProblem(spec->Headers);
        EXPECT_EQ(problem, c.problem);
    }
}

// Credentials as cURL sends them: empty ones too, and the bearer token
// over -u whatever the order.
TEST(RestSupport, ParseCurlSendsTheCredentialsCurlSends)
{
    const struct {
        const char* curl;
        const char* header;
    } cases[] = {
        {"curl -u ':' http://h.test/x", "Authorization: Basic Og=="},
        {"curl -u '' http://h.test/x", "Authorization: Basic Og=="},
        {"curl --oauth2-bearer t -u a:b http://h.test/x", "Authorization: Bearer t"},
        {"curl -u a:b --oauth2-bearer t http://h.test/x", "Authorization: Bearer t"},
        {"curl --oauth2-bearer '' http://h.test/x", "Authorization: Bearer "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        const auto spec = RestSupport::ParseCurl(S(c.curl));
        ASSERT_TRUE(spec.has_value());
        EXPECT_EQ(spec->EffectiveHeaderLines(), QStringList{S(c.header)});
        // The exported line says the same.
        EXPECT_TRUE(spec->ToCurl().contains(S("-H '") + S(c.header) + S("'"))) << spec->ToCurl().toStdString();
    }
}

// cURL sends no Cookie header when -b's cookies come to 4,096 bytes or
// more (joined with ";", counted in UTF-8): neither does the import, and
// its note says so.
TEST(RestSupport, ParseCurlLeavesOutCookiesCurlLeavesOut)
{
    const QString k = QString(4090, QLatin1Char('k'));
    const QString e = QString(2045, QChar(0xE9));
    const struct {
        QString curl;
        bool sent;
    } cases[] = {
        {S("curl -b 'c=") + k + S("kkk' http://h.test/x"), true},
        {S("curl -b 'c=") + k + S("kkkk' http://h.test/x"), false},
        {S("curl -b 'c=") + k + S("' -b 'd=' http://h.test/x"), true},
        {S("curl -b 'c=") + k + S("' -b 'dd=' http://h.test/x"), false},
        {S("curl -b 'c=") + e + S("xxx' http://h.test/x"), true},
        {S("curl -b 'c=") + e + S("\u00e9\u00e9' -L http://h.test/x"), false},
        {S("curl -b 'c=") + k + S("kkkk' -b nofile http://h.test/x"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl.left(40).toStdString());
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(c.curl, &notes);
        ASSERT_TRUE(spec.has_value());
        const QStringList lines = spec->EffectiveHeaderLines();
        EXPECT_EQ(lines.size(), c.sent ? 1 : 0);
        EXPECT_EQ(RestSupport::CurlImportNoteText(notes),
                  c.sent ? QString()
                         : S("The -b cookies were left out: they come to 4,096 bytes or more, and cURL then sends "
                             "no Cookie header."));
        EXPECT_TRUE(notes.notCarried.isEmpty());
    }
    // A typed Cookie header is sent whatever -b gives.
    const auto typed = RestSupport::ParseCurl(S("curl -b 'c=") + k + S("kkkk' -H 'Cookie: t=1' http://h.test/x"));
    EXPECT_EQ(typed->EffectiveHeaderLines(), QStringList{S("Cookie: t=1")});
}

// -m 0 is no limit to cURL: the longest time-out, said in the note; other
// values the request cannot hold are said too.
TEST(RestSupport, ParseCurlSaysHowTheTimeOutChanged)
{
    const struct {
        const char* curl;
        qint64 seconds;
        const char* note;
    } cases[] = {
        {"curl -m 0 http://h.test/x", 60, "-m 0 means no time limit to cURL; the request waits 60 seconds, the longest time-out."},
        {"curl --max-time 120 http://h.test/x", 60, "--max-time 120 became a time-out of 60 seconds: whole seconds from 1 to 60."},
        {"curl -m 0.5 http://h.test/x", 1, "-m 0.5 became a time-out of 1 second: whole seconds from 1 to 60."},
        {"curl -m 7 http://h.test/x", 7, ""},
        // Read as cURL reads them.
        {"curl -m ' 0x10' http://h.test/x", 16, ""},
        {"curl -m 1e1 http://h.test/x", 10, ""},
        {"curl -m nan http://h.test/x", 30, "-m nan is no number of seconds the request can hold; it waits 30 seconds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(S(c.curl), &notes);
        ASSERT_TRUE(spec.has_value());
        EXPECT_EQ(spec->TimeoutSeconds, c.seconds);
        EXPECT_EQ(notes.timeout, S(c.note));
    }
}

// The POST that data implies stays implied (no -X), and cURL's form type
// goes with the body (no -H), so redirects follow cURL's own rules; an
// explicit method stays explicit. Empty data is still sent.
TEST(RestSupport, ParseCurlKeepsTheMethodAndTypeTheDataImplies)
{
    const struct {
        const char* curl;
        bool implied;
        const char* line;
    } cases[] = {
        {"curl -d a=1 http://h.test/x", true, "curl \\\n  --max-time 30 \\\n  'http://h.test/x' \\\n  --data-raw 'a=1'"},
        {"curl -X POST -d a=1 http://h.test/x", false,
         "curl \\\n  -X POST \\\n  --max-time 30 \\\n  'http://h.test/x' \\\n  --data-raw 'a=1'"},
        {"curl -X POST -d '' http://h.test/x", false,
         "curl \\\n  -X POST \\\n  --max-time 30 \\\n  'http://h.test/x' \\\n  --data-raw ''"},
        {"curl -d '{}' -H 'Content-Type: application/json' http://h.test/x", true,
         "curl \\\n  --max-time 30 \\\n  'http://h.test/x' \\\n  -H 'Content-Type: application/json' \\\n"
         "  --data-raw '{}'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        const auto spec = RestSupport::ParseCurl(S(c.curl));
        ASSERT_TRUE(spec.has_value());
        EXPECT_EQ(spec->ImpliedMethod, c.implied);
        EXPECT_TRUE(spec->CurlData);
        EXPECT_TRUE(spec->SendsBody());
        EXPECT_EQ(spec->ToCurl(), S(c.line));
        EXPECT_TRUE(*RestSupport::ParseCurl(spec->ToCurl()) == *spec);
    }
    // The model still says which Content-Type goes with the body.
    EXPECT_EQ(RestSupport::ParseCurl(S("curl -d a=1 http://h.test/x"))->EffectiveHeaderLines(),
              QStringList{S("Content-Type: application/x-www-form-urlencoded")});
}

// A word longer than one argument may be (131,071 bytes on Linux) makes a
// line that cannot run: none is written.
TEST(RestSpec, NoLineHasAnArgumentLongerThanLinuxAllows)
{
    RestSpec spec = Post("http://h.test/x", "", 2);
    spec.Body = QString(RestSupport::MaxArgumentBytes, QLatin1Char('a'));
    EXPECT_FALSE(spec.ToCurl().isEmpty());
    spec.Body += QLatin1Char('a');
    EXPECT_TRUE(spec.ToCurl().isEmpty());
    EXPECT_EQ(spec.CurlLineProblem(), S("the body is longer than the 131,071 bytes a command line passes in one "
                                        "argument. Send sends it whole."));
    // Counted in UTF-8 bytes.
    spec.Body = QString(RestSupport::MaxArgumentBytes / 2 + 1, QChar(0xE9));
    EXPECT_TRUE(spec.ToCurl().isEmpty());
    spec.Body = S("a=1");
    spec.Headers = S("X-Big: ") + QString(RestSupport::MaxArgumentBytes, QLatin1Char('b'));
    EXPECT_EQ(spec.CurlLineProblem(), S("a header is longer than the 131,071 bytes a command line passes in one "
                                        "argument. Send sends it whole."));
    spec.Headers.clear();
    spec.Url += S("/") + QString(RestSupport::MaxArgumentBytes, QLatin1Char('p'));
    EXPECT_EQ(spec.CurlLineProblem(), S("the address is longer than the 131,071 bytes a command line passes in one "
                                        "argument. Send sends it whole."));
}

// The header check the REST Client's import and cURL to Code share: a line
// break or NUL in a header, or a CR anywhere in the lines (the headers
// editor would break the line there), refuses the headers.
TEST(RestSupport, HeaderProblemRefusesWhatTheHeadersEditorCannotHold)
{
    const QString breakOrNul = S(" holds a line break or NUL character, which cannot be sent.");
    const struct {
        QString headers;
        QString problem;
    } cases[] = {
        {S("X-A: 1\nX-B;\nX-C:\n# X-D: \r"), S("a header line") + breakOrNul},
        {S("X-A: a\r\n b"), S("a header line") + breakOrNul},
        {S("X-A\r: b"), S("a header name") + breakOrNul},
        {S("X-A: a") + QChar(0) + S("b"), S("the value of the header X-A") + breakOrNul},
        {S("X-A: 1\nX-B;\nX-C:\n\n# off"), QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers.toStdString());
        EXPECT_EQ(RestSupport::HeaderProblem(c.headers), c.problem);
    }
}

// A command cURL refuses (exit 2 for an option it cannot read, 3 for an
// address) sends nothing: the import refuses it in words that name the
// option or what is wrong with the address. What cURL takes is imported.
TEST(RestSupport, ParseCurlRefusesWhatCurlRefuses)
{
    const QString whole = S(" takes a whole number, 0 or more, not ");
    const QString seconds = S(" takes a number of seconds, 0 or more, not ");
    const QString k = S("cURL refuses it: ");
    const struct {
        const char* curl;
        QString problem; // empty: imported
    } cases[] = {
        {"curl --retry -1 http://h.test/x", k + S("--retry") + whole + S("'-1'.")},
        {"curl --retry abc http://h.test/x", k + S("--retry") + whole + S("'abc'.")},
        {"curl --retry '' http://h.test/x", k + S("--retry") + whole + S("''.")},
        {"curl --retry 1.5 http://h.test/x", k + S("--retry") + whole + S("'1.5'.")},
        {"curl --retry 0x2 http://h.test/x", k + S("--retry") + whole + S("'0x2'.")},
        {"curl --retry '2 ' http://h.test/x", k + S("--retry") + whole + S("'2 '.")},
        {"curl --retry 99999999999999999999 http://h.test/x",
         k + S("'99999999999999999999' is too large a number for --retry.")},
        {"curl --retry-delay 9223372036854776 http://h.test/x",
         k + S("'9223372036854776' is too large a number for --retry-delay.")},
        {"curl -m abc http://h.test/x", k + S("-m") + seconds + S("'abc'.")},
        {"curl -m -0.5 http://h.test/x", k + S("-m") + seconds + S("'-0.5'.")},
        {"curl -m 1e16 http://h.test/x", k + S("'1e16' is too large a number for -m.")},
        {"curl -m inf http://h.test/x", k + S("'inf' is too large a number for -m.")},
        {"curl -m 1e-400 http://h.test/x", k + S("'1e-400' is too large a number for -m.")},
        {"curl -m 1e-310 http://h.test/x", k + S("'1e-310' is too large a number for -m.")},
        {"curl --connect-timeout 1e http://h.test/x", k + S("--connect-timeout") + seconds + S("'1e'.")},
        {"curl --max-redirs -2 http://h.test/x", k + S("--max-redirs takes a whole number, -1 or more, not '-2'.")},
        {"curl -C -1 http://h.test/x", k + S("-C takes \"-\" or a whole number, 0 or more, not '-1'.")},
        {"curl --create-file-mode 8 http://h.test/x", k + S("--create-file-mode takes an octal number up to 777, not '8'.")},
        {"curl --create-file-mode 1000 http://h.test/x", k + S("'1000' is too large a number for --create-file-mode.")},
        // cURL takes a unique start of a long name in any letter case, and
        // refuses one that starts several, or none.
        {"curl --ret 1 http://h.test/x",
         k + S("--ret could be any of --retry, --retry-all-errors, --retry-connrefused, --retry-delay and "
               "--retry-max-time.")},
        {"curl --retr 1 http://h.test/x",
         k + S("--retr could be any of --retry, --retry-all-errors, --retry-connrefused, --retry-delay and "
               "--retry-max-time.")},
        {"curl --s http://h.test/x", k + S("--s could be any of --sasl-authzid, --sasl-ir, --service-name, "
                                           "--sessionid, --show-error and 22 more.")},
        {"curl --compr http://h.test/x", k + S("--compr could be any of --compressed and --compressed-ssh.")},
        {"curl --frobnicate http://h.test/x", k + S("--frobnicate is not one of its options.")},
        {"curl --no-compr http://h.test/x", k + S("--no-compr is not one of its options.")},
        {"curl --NO-location http://h.test/x", k + S("--NO-location is not one of its options.")},
        {"curl --no-data x http://h.test/x", k + S("--no-data turns off --data, which is not a switch.")},
        {"curl --no-http2 http://h.test/x", k + S("--no-http2 turns off --http2, which cannot be turned off.")},
        {"curl -W http://h.test/x", k + S("-W is not one of its options.")},
        {"curl -sW http://h.test/x", k + S("-W is not one of its options.")},
        // A value option with nothing after it.
        {"curl http://h.test/x -H", k + S("-H needs a value, and none follows it.")},
        {"curl http://h.test/x --data", k + S("--data needs a value, and none follows it.")},
        {"curl http://h.test/x -sX", k + S("-X needs a value, and none follows it.")},
        // Addresses: a space or control character anywhere, blanks at
        // either end included.
        {"curl ' http://h.test/x'", k + S("the address holds a space at its start.")},
        {"curl 'http://h.test/x '", k + S("the address holds a space at its end.")},
        {"curl $'http://h.test/x\\t'", k + S("the address holds a tab at its end.")},
        {"curl $'http://h.test/x\\v'", k + S("the address holds a vertical tab at its end.")},
        {"curl $'http://h.test/x\\f'", k + S("the address holds a form feed at its end.")},
        {"curl $'http://h.test/x\\n'", k + S("the address holds a line feed at its end.")},
        {"curl 'http://h.test/a b'", k + S("the address holds a space.")},
        {"curl $'http://h.test/a\\x7f'", k + S("the address holds the control character U+007F at its end.")},
        {"curl --url 'http://h.test/x '", k + S("the address holds a space at its end.")},
        {"curl -G -d 'a= ' http://h.test/x", k + S("-G puts the data into the address, and the data holds a space.")},
        // Taken by cURL.
        {"curl --retry ' 2' --retry +2 --retry -0 --retry 00 http://h.test/x", QString()},
        {"curl -m 0x2 -m ' +.5' -m nan -m 1e15 -m 5. http://h.test/x", QString()},
        {"curl --max-redirs -1 -C - -C ' 5' -C 0x1F -C 010 --create-file-mode 0777 http://h.test/x", QString()},
        {"curl -C 08 http://h.test/x", k + S("-C takes \"-\" or a whole number, 0 or more, not '08'.")},
        {"curl -C 0x8000000000000000 http://h.test/x", k + S("'0x8000000000000000' is too large a number for -C.")},
        {"curl --HEAD --Retry 1 --no-location --buf --no-buffer --no-progress-meter http://h.test/x", QString()},
        // "--no-" then a whole name in any letter case; never a start of one.
        {"curl -L --no-LOCATION --no-Buffer --no-PROGRESS-meter http://h.test/x", QString()},
        {"curl --no-loc http://h.test/x", k + S("--no-loc is not one of its options.")},
        {"curl --no-METALINK http://h.test/x", k + S("--no-METALINK turns off --metalink, which is disabled in cURL 7.88.")},
        {"curl - http://h.test/x", k + S("- is not one of its options.")},
        {"curl http://h.test/x -", k + S("- is not one of its options.")},
        {"curl -s- http://h.test/x", k + S("-s- is not one of its options.")},
        // Values cURL reads its own way.
        {"curl --limit-rate 1x http://h.test/x",
         k + S("--limit-rate takes a number of bytes, 0 or more, with K, M, G or B after it if any, not '1x'.")},
        {"curl --max-filesize 8589934592G http://h.test/x", k + S("'8589934592G' is too large a number for --max-filesize.")},
        {"curl --rate 0 http://h.test/x",
         k + S("--rate takes a whole number above 0, with /s, /m, /h or /d after it if any, not '0'.")},
        {"curl --local-port 2-1 http://h.test/x",
         k + S("--local-port takes a port or a range of ports (4000-4010), each up to 65535, not '2-1'.")},
        {"curl --tls-max 1.4 http://h.test/x", k + S("--tls-max takes default, 1.0, 1.1, 1.2 or 1.3, not '1.4'.")},
        {"curl --proto-default nosuch http://h.test/x",
         k + S("--proto-default takes a protocol the installed libcurl knows, not 'nosuch'.")},
        {"curl --proto 'http, https' http://h.test/x",
         k + S("--proto takes protocol names split by commas, each after +, - or = if any, not 'http, https'.")},
        {"curl --hostpubmd5 abc http://h.test/x", k + S("--hostpubmd5 takes an MD5 sum of 32 hexadecimal digits, not 'abc'.")},
        {"curl -F 7 http://h.test/x", k + S("-F takes name=content, not '7'.")},
        {"curl -F 'a=b;type=x' http://h.test/x", k + S("-F takes a ;type= of the form major/minor, not 'a=b;type=x'.")},
        {"curl --form-string 'a=b;type=x' -F 'a=\"b;type=x\"' -F 'a=b;type=c;type=d/e' http://h.test/x", QString()},
        {"curl -o '' http://h.test/x", k + S("-o names no file.")},
        {"curl --range 99999999999999999999 http://h.test/x",
         k + S("'99999999999999999999' is too large a number for --range.")},
        {"curl --proto =https http://h.test/x", k + S("--proto =https leaves out http, the address's protocol.")},
        {"curl --proxy-tlsauthtype SRP http://h.test/x",
         k + S("--proxy-tlsauthtype takes nothing this cURL can use, not 'SRP'.")},
        {"curl --limit-rate ' +1k' --max-filesize 9007199254740991k --rate 2/min --local-port '1- 2' --local-port 1x "
         "--tls-max default --proto-default HTTPS --proto =http,-ftp, --hostpubmd5 0123456789abcdef0123456789abcdef "
         "-F a= --form-string =b -o - --range 99999999999999999999- http://h.test/x",
         QString()},
        {"curl --ftp-ssl --krb4 x http://h.test/x", QString()},
        {"curl $'http://h.test/x\\u3000' -X 'PUT '", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(S(c.curl), &notes);
        ASSERT_TRUE(spec.has_value());
        EXPECT_EQ(notes.problem, c.problem);
    }
    // A refused address before a good one: cURL goes on to the next.
    RestSupport::CurlImportNotes notes;
    const auto spec = RestSupport::ParseCurl(S("curl 'http://h.test/a ' http://h.test/b"), &notes);
    EXPECT_TRUE(notes.problem.isEmpty());
    EXPECT_EQ(spec->Url, S("http://h.test/b"));
    EXPECT_EQ(notes.notCarried, QStringList{S("'http://h.test/a ' (cURL refuses this address and goes on to the next)")});
}

// Blanks cURL sends stay in the request: at the end of the address (other
// than ASCII ones, which cURL refuses), in -X, --oauth2-bearer, -H, -A,
// -e and -b; a password's line break goes out in base64 as cURL sends it.
// What the request cannot hold is named.
TEST(RestSupport, ParseCurlKeepsTheBlanksCurlSends)
{
    const struct {
        const char* curl;
        const char* method;
        const char* url;
        QStringList lines;
        QStringList notCarried;
    } cases[] = {
        {"curl $'http://h.test/u\\u3000'", "GET", "http://h.test/u\xe3\x80\x80", {}, {}},
        {"curl $'http://h.test/u\\u00a0\\u2028'", "GET", "http://h.test/u\xc2\xa0\xe2\x80\xa8", {}, {}},
        {"curl -G -d $'a=\\u3000' http://h.test/u", "GET", "http://h.test/u?a=\xe3\x80\x80", {}, {}},
        {"curl -X 'PUT ' http://h.test/u", "PUT ", "http://h.test/u", {}, {}},
        {"curl -X $'\\tPUT' http://h.test/u", "\tPUT", "http://h.test/u", {}, {}},
        {"curl -X '' http://h.test/u", "GET", "http://h.test/u", {},
         {S("-X '' (cURL sends an empty method; the request goes as GET)")}},
        {"curl --oauth2-bearer 'tok ' http://h.test/u", "GET", "http://h.test/u", {S("Authorization: Bearer tok ")}, {}},
        {"curl --oauth2-bearer $' tok\\u3000' http://h.test/u", "GET", "http://h.test/u",
         {S("Authorization: Bearer  tok\u3000")}, {}},
        {"curl -A 'ua ' http://h.test/u", "GET", "http://h.test/u", {S("User-Agent: ua ")}, {}},
        {"curl -H $'X-O: \\tv\\t' http://h.test/u", "GET", "http://h.test/u", {S("X-O: \tv\t")}, {}},
        {"curl -e 'r ' -b 'a=1 ' http://h.test/u", "GET", "http://h.test/u", {S("Referer: r "), S("Cookie: a=1 ")}, {}},
        {"curl -A ' ' http://h.test/u", "GET", "http://h.test/u", {},
         {S("-A ' ' (cURL sends the header with a value of blanks only; the request leaves it out)")}},
        {"curl -H ' X: v' http://h.test/u", "GET", "http://h.test/u", {S("X: v")},
         {S("-H ' X: v' (cURL sends the line with its leading blanks; the request without them)")}},
        {"curl -H $'\tX;' http://h.test/u", "GET", "http://h.test/u", {S("X:")},
         {S("-H '\tX;' (cURL sends the line with its leading blanks; the request without them)")}},
        {"curl -u $'u:a\\nb' http://h.test/u", "GET", "http://h.test/u", {S("Authorization: Basic dTphCmI=")}, {}},
        {"curl -u $'u\\nx:b\\r' http://h.test/u", "GET", "http://h.test/u",
         {S("Authorization: Basic ") + QString::fromLatin1(QByteArray("u\nx:b\r").toBase64())}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(S(c.curl), &notes);
        ASSERT_TRUE(spec.has_value());
        EXPECT_TRUE(notes.problem.isEmpty()) << notes.problem.toStdString();
        EXPECT_EQ(spec->SentMethod(), S(c.method));
        EXPECT_EQ(spec->NormalizedUrl(), S(c.url));
        EXPECT_EQ(spec->EffectiveHeaderLines(), c.lines);
        EXPECT_EQ(notes.notCarried, c.notCarried);
        // Sendable as it is, and written as a line that sends the same.
        EXPECT_EQ(spec->ControlCharacterProblem(), QString());
        EXPECT_EQ(RestSupport::HeaderProblem(spec->Headers), QString());
        EXPECT_FALSE(spec->ToCurl().isEmpty());
    }
    // A token holding a line break cannot go on the wire as written.
    RestSupport::CurlImportNotes notes;
    ASSERT_TRUE(RestSupport::ParseCurl(S("curl --oauth2-bearer $'tok\\n' http://h.test/u"), &notes));
    EXPECT_EQ(notes.problem, S("the Bearer token holds a line break or NUL character, which cannot be sent."));
}

namespace {
// Runs the installed curl in a scratch folder with no curlrc and gives
// what it wrote to standard error.
QString CurlErrors(const QString& curl, const QString& dir, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcessEnvironment env;
    env.insert(S("PATH"), S("/usr/bin:/bin"));
    env.insert(S("HOME"), dir);
    env.insert(S("CURL_HOME"), dir);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    process.start(curl, arguments);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(-1));
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardError());
}

// curl's word on each line of a config file it reads: it warns about every
// line it refuses, naming the line, and goes on with the next. One run
// judges thousands of options; the unknown option after the file stops
// curl before it connects anywhere. Gives each refused line's (1-based)
// warning, its wrapped lines joined.
QHash<int, QString> CurlConfigVerdicts(const QString& curl, const QString& dir, const QStringList& lines)
{
    QFile file(dir + S("/lines.cfg"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join(QLatin1Char('\n')).toUtf8() + "\n");
    file.close();
    const QString said = CurlErrors(curl, dir, {S("-K"), file.fileName(), S("--no-such-option-here")});
    QHash<int, QString> warnings;
    static const QRegularExpression head(S("^Warning: .*lines\\.cfg:(\\d+): warning: (.*)$"));
    int last = 0;
    for (const QString& text : said.split(QLatin1Char('\n'))) {
        if (const auto m = head.match(text); m.hasMatch()) {
            last = m.captured(1).toInt();
            warnings[last] += m.captured(2);
        } else if (last && text.startsWith(S("Warning: "))) {
            warnings[last] += QLatin1Char(' ') + text.mid(9);
        } else {
            last = 0;
        }
    }
    for (QString& text : warnings)
        text = text.simplified();
    return warnings;
}

// A value as one double-quoted config word (no quote or backslash in it).
QString ConfigLine(const QString& word, const std::optional<QString>& value)
{
    EXPECT_FALSE(value && (value->contains(QLatin1Char('"')) || value->contains(QLatin1Char('\\'))));
    return value ? word + S(" \"") + *value + QLatin1Char('"') : word;
}

// The long names `curl --help all` lists, and whether each takes a value.
QList<QPair<QString, bool>> CurlLongNames(const QString& curl, const QString& dir)
{
    QProcessEnvironment env;
    env.insert(S("PATH"), S("/usr/bin:/bin"));
    env.insert(S("HOME"), dir);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(curl, {S("--help"), S("all")});
    EXPECT_TRUE(process.waitForFinished(-1));
    QList<QPair<QString, bool>> names;
    static const QRegularExpression line(S("^\\s*(?:-\\S, )?--([a-z0-9][a-z0-9.-]*)( [<\\[])?"));
    for (const QString& text : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (const auto m = line.match(text); m.hasMatch())
            names.append({m.captured(1), !m.captured(2).isEmpty()});
    return names;
}
} // namespace

// Long option names as the installed curl reads them: every name its help
// lists, every start of each, each after "--no-" (as listed, in capitals,
// in mixed case, and its starts), and each in capitals. curl's verdict
// (unknown, ambiguous, "--no-" on a value option, or taken) is the import's.
// curl judges them all in one run of a config file.
TEST(RestSupport, LongOptionNamesAsCurlReadsThem)
{
    const QString curl = RealCurl();
    if (curl.isEmpty())
        GTEST_SKIP() << "no /usr/bin/curl here";
    QTemporaryDir dir; // whatever an option writes stays in here
    const auto listed = CurlLongNames(curl, dir.path());
    ASSERT_GT(listed.size(), 200);
    // And the names curl takes without listing them, and starts of them.
    QStringList words{S("--frobnicate"), S("--no-frob"), S("--x"), S("--no-"), S("--NO-location"), S("--ep"),
                      S("--epsv"), S("--eprt"), S("--no-epsv"), S("--ftp-ssl"), S("--ftp-ssl-r"), S("--krb4"),
                      S("--krb"), S("--test-e"), S("--No-location"), S("--no-no-buffer"), S("--no-LOCATION"),
                      S("--no-Buffer")};
    for (const auto& [name, value] : listed) {
        Q_UNUSED(value);
        QString mixed = name;
        for (qsizetype k = 0; k < mixed.size(); k += 2)
            mixed[k] = mixed.at(k).toUpper();
        words << S("--") + name << S("--") + name.toUpper() << S("--no-") + name << S("--no-") + name.toUpper()
              << S("--no-") + mixed;
        for (qsizetype cut = 1; cut < name.size(); ++cut)
            words << S("--") + name.left(cut) << S("--no-") + name.left(cut);
    }
    words.removeDuplicates();
    // --stderr would send the rest of curl's words to a file, and --silent
    // would keep them back: those that may name either go on a command
    // line of their own.
    QStringList config, alone;
    for (const QString& word : std::as_const(words)) {
        const QString body = word.mid(2).toLower();
        const bool quiet = !body.isEmpty() && (S("stderr").startsWith(body) || S("silent").startsWith(body));
        (quiet ? alone : config) << word;
    }
    QStringList lines;
    for (const QString& word : std::as_const(config))
        lines << ConfigLine(word, S("v"));
    const QHash<int, QString> warnings = CurlConfigVerdicts(curl, dir.path(), lines);
    enum Verdict { Taken, Unknown, Ambiguous, NotASwitch };
    const auto verdict = [](const QString& text, const char* unknown, const char* ambiguous, const char* noSwitch) {
        return text.contains(S(unknown)) ? Unknown : text.contains(S(ambiguous)) ? Ambiguous
            : text.contains(S(noSwitch)) ? NotASwitch : Taken;
    };
    const auto ours = [&](const QString& word) {
        RestSupport::CurlImportNotes notes;
        EXPECT_TRUE(RestSupport::ParseCurl(S("curl ") + word + S(" v http://h.test/x"), &notes).has_value());
        return verdict(notes.problem.replace(S(", which cannot be turned off."), S(", which is not a switch.")),
                       " is not one of its options.", " could be any of ", ", which is not a switch.");
    };
    int mismatches = 0;
    for (qsizetype i = 0; i < config.size(); ++i) {
        const QString said = warnings.value(int(i) + 1);
        const Verdict curlSays = verdict(said, "is unknown", "is ambiguous", "used '--no-' for option");
        if (ours(config.at(i)) != curlSays && ++mismatches <= 20)
            ADD_FAILURE() << config.at(i).toStdString() << ": curl says " << said.toStdString();
    }
    for (const QString& word : std::as_const(alone)) {
        const QString said = CurlErrors(curl, dir.path(), {word, S("v")});
        const Verdict curlSays = verdict(said, ": is unknown", ": is ambiguous", "isn't a boolean");
        if (ours(word) != curlSays && ++mismatches <= 20)
            ADD_FAILURE() << word.toStdString() << ": curl says " << said.toStdString();
    }
    EXPECT_EQ(mismatches, 0) << "of " << words.size() << " words";
    EXPECT_GT(words.size(), 4000);
}

// Every value option curl lists, with values curl refuses and values it
// takes (numbers, sizes with units, rates, ports, versions, protocols,
// fields, empty and blank words), and every switch: the import refuses
// in words exactly what curl refuses before it connects, by the installed
// curl's own verdict (features it was built without included). Options
// curl reads a file for at once, and the address, are left to their own
// tests.
TEST(RestSupport, OptionValuesAsCurlReadsThem)
{
    const QString curl = RealCurl();
    if (curl.isEmpty())
        GTEST_SKIP() << "no /usr/bin/curl here";
    QTemporaryDir dir;
    const auto listed = CurlLongNames(curl, dir.path());
    ASSERT_GT(listed.size(), 200);
    const QStringList values{
        S(""), S(" "), S("x"), S("7"), S("-1"), S("-0"), S("+1"), S("0"), S("1"), S("2"), S("1x"), S("1k"), S("1K"),
        S("1m"), S("1G"), S("1T"), S("1b"), S("1kb"), S("1 k"), S("1k "), S(" 1k"), S("+1k"), S("1.5"), S("1."),
        S("1e3"), S("0x10"), S("08"), S("99999999999999999999"), S("9223372036854775807"), S("9223372036854775808"),
        S("9007199254740991k"), S("9007199254740992k"), S("8589934592G"), S("65535"), S("65536"), S("100000"),
        S("4294967297"), S("1-2"), S("2-1"), S("1-"), S("1 -2"), S("1- 2"), S("1--2"), S("1-65536"), S("1x-2"),
        S("0-0"), S("1 "), S("1/s"), S("1/m"), S("1/h"), S("1/d"), S("1/x"), S("1/"), S("1/S"), S("1/sec"),
        S("1 /s"), S("0/s"), S("-"), S("@x"), S("a=b"), S("=b"), S("a="), S("x:y"), S("default"), S("1.0"),
        S("1.3"), S("1.4"), S("http"), S("HTTPS"), S("ws"), S("rtmpe"), S("+http"), S("="), S("http, https"),
        S(",http"), S("http,"), S("@http"), S("0123456789abcdef0123456789abcdef"),
        S("0123456789abcdef0123456789abcde"), S("SRP"), S("srp"), S(" SRP"), S("-5"), S("0-"), S("1-2,3-4"),
        S("99999999999999999999x"), S("nan"), S("inf"), S("1e-310"), S("0777"), S("1000"), S("a=b;type=x"),
        S("a=b;type=a/b"), S("a=b; type=x"), S("a=b;TYPE=x"), S("a=b;type=a /b"), S("a=b;type= a/b"),
        S("a=b;type=/b"), S("a=b;type=x/"), S("a=b;typex=y"), S(";type=x"), S("a=;type=x"), S("a=b;type=x,y"),
        S("a=b;type=a/b/c"), S("a=b;filename=y;type=x"), S("a=b;type=text/plain,x"), S("a=b;type=a/b;type=c"),
        S("a=b;type=c;type=a/b"), S("a=b;type=a/ b"), S("a=b;type=a/b c"), S("a=b;type=a/;"), S("@x;type=x"),
        S("a=b;type=a/;c"), S("a=b;type=a/b;"), S("a=b;filename=x;"), S("a=b;;"),
    };
    // And seeded random words of the characters these values are made of
    // (GEARLOFT_CURL_VALUE_SEED and GEARLOFT_CURL_VALUE_WORDS change them).
    QStringList randomValues;
    {
        const QString alphabet = S("0123456789 -+./,:=@kKmMgGbBsShdxXSRP");
        std::mt19937_64 random(qEnvironmentVariableIsSet("GEARLOFT_CURL_VALUE_SEED")
                                   ? qEnvironmentVariableIntValue("GEARLOFT_CURL_VALUE_SEED") : 84);
        const int count = qEnvironmentVariableIsSet("GEARLOFT_CURL_VALUE_WORDS")
            ? qEnvironmentVariableIntValue("GEARLOFT_CURL_VALUE_WORDS") : 40;
        for (int n = 0; n < count; ++n) {
            QString word;
            const int length = int(std::uniform_int_distribution<int>(1, 8)(random));
            for (int k = 0; k < length; ++k)
                word += alphabet.at(std::uniform_int_distribution<qsizetype>(0, alphabet.size() - 1)(random));
            randomValues << word;
        }
    }
    // Read at once by curl (a file, its own words), or the address.
    const QStringList skipped{S("config"), S("help"), S("stderr"), S("etag-compare"), S("url")};
    // Each sets the method: curl refuses a second kind in the same run;
    // --silent keeps back curl's words on the lines after it.
    const QStringList methods{S("data"), S("data-ascii"), S("data-binary"), S("data-raw"), S("data-urlencode"),
                              S("json"), S("form"), S("form-string"), S("upload-file"), S("silent")};
    struct Case {
        QString option;
        std::optional<QString> value;
    };
    // Switches in a run of their own: some exclude others (--fail and
    // --fail-with-body), so a switch refused there is asked about alone.
    QList<QList<Case>> runs(methods.size() + 2);
    for (const auto& [name, takesValue] : listed) {
        if (skipped.contains(name))
            continue;
        const qsizetype run = methods.indexOf(name) + 1;
        if (!takesValue) {
            runs.last().append({S("--") + name, std::nullopt});
            continue;
        }
        for (const QString& value : values + randomValues)
            runs[run].append({S("--") + name, value});
    }
    // curl takes it as an option, but fails with it before connecting (exit 43).
    const auto refusedLater = [](const Case& c) {
        return c.option == S("--proxy-tlsauthtype") && c.value->compare(S("SRP"), Qt::CaseInsensitive) == 0;
    };
    int compared = 0, refused = 0, mismatches = 0, fileDependent = 0;
    for (const QList<Case>& cases : std::as_const(runs)) {
        QStringList lines;
        for (const Case& c : cases)
            lines << ConfigLine(c.option, c.value);
        const QHash<int, QString> warnings = CurlConfigVerdicts(curl, dir.path(), lines);
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const Case& c = cases.at(i);
            const QString command = S("curl ") + c.option + (c.value ? S(" ") + RestSupport::ShellQuote(*c.value) : QString())
                + S(" http://h.test/x");
            RestSupport::CurlImportNotes notes;
            EXPECT_TRUE(RestSupport::ParseCurl(command, &notes).has_value());
            bool curlRefuses = warnings.contains(int(i) + 1);
            // "@name" that is no file curl can read (a folder): the file
            // system's verdict, and the import never reads files.
            if (curlRefuses && warnings.value(int(i) + 1).contains(S("error encountered when reading a file"))) {
                ++fileDependent;
                continue;
            }
            // Refused alone: curl stops at it, before the unknown option after it.
            if (curlRefuses && !c.value)
                curlRefuses = !CurlErrors(curl, dir.path(), {c.option, S("--no-such-option-here")})
                                   .contains(S("no-such-option-here"));
            curlRefuses = curlRefuses || (c.value && refusedLater(c));
            // A --proto list curl takes but that leaves out the address's
            // protocol: curl sends nothing (exit 1).
            if (!curlRefuses && c.option == S("--proto") && notes.problem.endsWith(S(", the address's protocol."))) {
                int exitCode = 0;
                CurlErrors(curl, dir.path(), {c.option, *c.value, S("http://127.0.0.1:1/x")}, &exitCode);
                EXPECT_EQ(exitCode, 1) << command.toStdString();
                ++compared;
                continue;
            }
            refused += curlRefuses;
            ++compared;
            if (curlRefuses != !notes.problem.isEmpty()) {
                if (++mismatches <= 30)
                    ADD_FAILURE() << command.toStdString() << "\ncurl: "
                                  << (curlRefuses ? warnings.value(int(i) + 1).toStdString() : std::string("taken"))
                                  << "\nimport: " << notes.problem.toStdString();
                continue;
            }
            // Refused in words naming the option.
            if (curlRefuses)
                EXPECT_TRUE(notes.problem.startsWith(S("cURL refuses it: ")) && notes.problem.contains(c.option))
                    << command.toStdString() << ": " << notes.problem.toStdString();
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << compared;
    EXPECT_GT(refused, 500);
    std::cout << compared << " option values compared with curl, " << refused << " refused; " << fileDependent
              << " left to the file system\n";
}

// Pasted commands, each run by curl against a loopback server and
// imported: curl's two "--no-" words in capitals are taken (a GET, no
// redirect followed); every other command curl refuses and sends nothing
// for, and the import and cURL to Code refuse it in words naming the option.
TEST(RestSupport, PastedCommandsAreTakenOrRefusedAsCurlHasThem)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    const QString curl = RealCurl();
    if (bash.isEmpty() || curl.isEmpty())
        GTEST_SKIP() << "no bash or /usr/bin/curl here";
    RestTestServer server([](const SeenRequest& r) -> QByteArray {
        if (r.target.startsWith("/L/302/"))
            return "HTTP/1.1 302 Found\r\nLocation: /followed\r\nContent-Length: 0\r\n\r\n";
        return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    });
    // A port that keeps what a client sends first and then closes, for
    // protocols other than HTTP.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    QByteArray firstBytes;
    QObject::connect(&other, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = other.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&firstBytes, socket] {
                firstBytes += socket->readAll();
                socket->close();
            });
        }
    });
    const struct {
        const char* line;
        const char* named; // the option the refusal names; null: taken
        bool build = false; // curl's verdict depends on how it was built
        bool tls = false; // curl opens TLS (or FTP) on the port, so no HTTP request is seen
    } cases[] = {
        {"curl - 'http://127.0.0.1:{P}/u'", "- is not one of its options."},
        {"curl 'http://127.0.0.1:{P}/u' -", "- is not one of its options."},
        {"curl -L --no-LOCATION 'http://127.0.0.1:{P}/L/302/rel'", nullptr},
        {"curl --no-Buffer 'http://127.0.0.1:{P}/u'", nullptr},
        {"curl --metalink 'http://127.0.0.1:{P}/u'", "--metalink"},
        {"curl -F 7 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl --tls-max 7 'http://127.0.0.1:{P}/u'", "--tls-max"},
        {"curl --hostpubmd5 7 'http://127.0.0.1:{P}/u'", "--hostpubmd5"},
        {"curl --proto-default 7 'http://127.0.0.1:{P}/u'", "--proto-default"},
        {"curl --limit-rate x 'http://127.0.0.1:{P}/u'", "--limit-rate"},
        {"curl --max-filesize 1x 'http://127.0.0.1:{P}/u'", "--max-filesize"},
        {"curl --rate -1 'http://127.0.0.1:{P}/u'", "--rate"},
        {"curl -o '' 'http://127.0.0.1:{P}/u'", "-o"},
        {"curl --local-port x 'http://127.0.0.1:{P}/u'", "--local-port"},
        {"curl --http3 'http://127.0.0.1:{P}/u'", "--http3", true},
        {"curl --dns-servers 127.0.0.1 'http://127.0.0.1:{P}/u'", "--dns-servers", true},
        {"curl --tlsauthtype x 'http://127.0.0.1:{P}/u'", "--tlsauthtype"},
        // --proto's list, read word by word from every protocol, the last one given.
        {"curl --proto -all 'http://127.0.0.1:{P}/u'", "--proto"},
        {"curl --proto =https '127.0.0.1:{P}/u'", "--proto"},
        {"curl --proto +-http 'http://127.0.0.1:{P}/u'", "--proto"},
        {"curl --proto =x 'http://127.0.0.1:{P}/u'", "--proto"},
        {"curl --proto all,-HTTP 'http://127.0.0.1:{P}/u'", "--proto"},
        {"curl --proto -all --proto =http,https,-http 'http://127.0.0.1:{P}/u'", "--proto"},
        {"curl --proto -+http 'http://127.0.0.1:{P}/u'", nullptr},
        {"curl --proto -ALL,HTTP,x 'http://127.0.0.1:{P}/u'", nullptr},
        {"curl --proto =x,http 'http://127.0.0.1:{P}/u'", nullptr},
        {"curl --proto =http --proto -https 'http://127.0.0.1:{P}/u'", nullptr},
        // An address without a scheme has --proto-default's protocol, which --proto judges.
        {"curl --proto-default ftp --proto =http '127.0.0.1:{P}/u'", "--proto"},
        {"curl --proto-default https --proto =https '127.0.0.1:{P}/u'", nullptr, false, true},
        {"curl --proto-default https --proto =http 'http://127.0.0.1:{P}/u'", nullptr},
        // Sizes: blanks and tabs before the number, no other white space.
        {"curl --limit-rate $'\\n5' 'http://127.0.0.1:{P}/u'", "--limit-rate"},
        {"curl --limit-rate $' \\r5' 'http://127.0.0.1:{P}/u'", "--limit-rate"},
        {"curl --max-filesize $'\\f1k' 'http://127.0.0.1:{P}/u'", "--max-filesize"},
        {"curl --max-filesize $'\\t\\v1k' 'http://127.0.0.1:{P}/u'", "--max-filesize"},
        {"curl --limit-rate $'\\t 5k' --max-filesize ' +1k' 'http://127.0.0.1:{P}/u'", nullptr},
        // --rate: at most 25 bytes before the "/".
        {"curl --rate 00000000000000000000000001 'http://127.0.0.1:{P}/u'", "--rate"},
        {"curl --rate '                         1/s' 'http://127.0.0.1:{P}/u'", "--rate"},
        {"curl --rate '\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9/s' 'http://127.0.0.1:{P}/u'", "--rate"},
        {"curl --rate 0000000000000000000000001/m --rate $'\\n                       1' 'http://127.0.0.1:{P}/u'", nullptr},
        // -F's types, quotes and multiparts.
        {"curl -F '=)' 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl -F 'a=(' -F '=)' -F '=)' 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl -F 'a=b;type=a/,b' 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl -F $'a=b;type=a/\\nb' 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl -F 'a=b;type={A}a/b' 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl -F $'a=b;\\ntype=/b' 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl -F $'a=b;type=\\n/b' 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl -F 'a=\"b\";type=/' 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl -F 'a=\"b;c\" ;type=a/ b' 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl -F 'a=@x,y;type=/b' 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl -F 'a=b;type=a/b;encoder=nosuch' 'http://127.0.0.1:{P}/u'", "-F"},
        {"curl -F $'a=b;type=a/\\tb' 'http://127.0.0.1:{P}/u'", nullptr},
        {"curl -F 'a=b;type={A}/b' -F 'a=(' -F '=)' 'http://127.0.0.1:{P}/u'", nullptr},
        {"curl -F 'a=\"b;type=/\"' -F 'a=b;type=x;filename=y/z' -F 'a=b;encoder=BASE64' 'http://127.0.0.1:{P}/u'",
         nullptr},
    };
    for (const auto& c : cases) {
        const QString command = S(c.line)
                                    .replace(S("{P}"), QString::number(c.tls ? other.serverPort() : server.Port()))
                                    .replace(S("{A}"), QString(127, QLatin1Char('a')));
        SCOPED_TRACE(command.toStdString());
        if (c.tls) {
            // Another protocol than HTTP: curl's first bytes are enough.
            firstBytes.clear();
            RunLine(bash, command);
            RestSupport::CurlImportNotes notes;
            ASSERT_TRUE(RestSupport::ParseCurl(command, &notes).has_value());
            EXPECT_EQ(firstBytes.isEmpty(), c.named != nullptr);
            EXPECT_EQ(notes.problem.isEmpty(), c.named == nullptr) << notes.problem.toStdString();
            // A TLS handshake record.
            if (!c.named)
                EXPECT_TRUE(firstBytes.startsWith('\x16')) << firstBytes.toHex().toStdString();
            continue;
        }
        const auto sent = RunAgainst(server, bash, command);
        const bool curlSent = !server.requests.isEmpty();
        RestSupport::CurlImportNotes notes;
        const auto spec = RestSupport::ParseCurl(command, &notes);
        ASSERT_TRUE(spec.has_value());
        // What this curl's libcurl lacks is refused; what it has, sent.
        if (c.build && curlSent) {
            EXPECT_TRUE(notes.problem.isEmpty()) << notes.problem.toStdString();
            continue;
        }
        if (!c.named) {
            ASSERT_TRUE(sent.has_value());
            EXPECT_TRUE(notes.problem.isEmpty()) << notes.problem.toStdString();
            EXPECT_EQ(spec->NormalizedUrl(), server.Base() + QString::fromUtf8(sent->target));
            EXPECT_FALSE(spec->FollowRedirects);
            continue;
        }
        EXPECT_FALSE(curlSent);
        // Named first, or as the option a number is too large for.
        EXPECT_TRUE(notes.problem.startsWith(S("cURL refuses it: ") + S(c.named))
                    || (notes.problem.startsWith(S("cURL refuses it: '"))
                        && notes.problem.endsWith(S("' is too large a number for ") + S(c.named) + S("."))))
            << notes.problem.toStdString();
        const CurlToCodeLogic::Result r = CurlToCodeLogic::Convert(command, 0);
        EXPECT_TRUE(r.isError);
        EXPECT_EQ(r.status, S("Could not convert the cURL command: ") + notes.problem);
    }
}

// A cancel stops the reading of a long command, inside a word in any kind
// of quote too: nothing is returned, and the notes say it was cancelled.
TEST(RestSupport, ACancelStopsTheReading)
{
    const QString body(qsizetype(1) << 20, QLatin1Char('x'));
    for (const QString& word : {body, S("'") + body + S("'"), S("\"") + body + S("\""), S("$'") + body + S("'")}) {
        const QString command = S("curl http://h.test/u -d ") + word;
        SCOPED_TRACE(word.left(2).toStdString());
        const std::atomic<bool> cancel{true};
        EXPECT_TRUE(RestSupport::SplitShellWords(command, nullptr, &cancel).isEmpty());
        RestSupport::CurlImportNotes notes;
        EXPECT_FALSE(RestSupport::ParseCurl(command, &notes, &cancel).has_value());
        EXPECT_TRUE(notes.cancelled);
        const std::atomic<bool> never{false};
        const auto spec = RestSupport::ParseCurl(command, &notes, &never);
        ASSERT_TRUE(spec.has_value());
        EXPECT_FALSE(notes.cancelled);
        EXPECT_EQ(spec->Body, body);
        const CurlToCodeLogic::Result r = CurlToCodeLogic::Convert(command, 0, &cancel);
        EXPECT_TRUE(r.cancelled);
        EXPECT_TRUE(r.output.isEmpty());
    }
}

// cURL to Code refuses what cURL refuses in the import's words, also when
// the refusal comes before the address (which cURL never reads then).
TEST(RestSupport, CurlToCodeRefusesWhatCurlRefuses)
{
    const struct {
        const char* curl;
        const char* status;
    } cases[] = {
        {"curl --ret 1 http://h.test/x", "--ret could be any of --retry, --retry-all-errors, --retry-connrefused, "
                                         "--retry-delay and --retry-max-time."},
        {"curl --retry '2 ' http://h.test/x", "--retry takes a whole number, 0 or more, not '2 '."},
        {"curl 'http://h.test/x '", "the address holds a space at its end."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curl);
        const CurlToCodeLogic::Result r = CurlToCodeLogic::Convert(S(c.curl), 0);
        EXPECT_TRUE(r.isError);
        EXPECT_EQ(r.status, S("Could not convert the cURL command: cURL refuses it: ") + S(c.status));
        EXPECT_TRUE(r.output.isEmpty());
    }
}
