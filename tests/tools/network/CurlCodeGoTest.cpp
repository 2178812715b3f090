// cURL to Code's Go snippets: every note says what net/http does. The
// notes are checked as words, and, where Go and cURL are installed, by
// running the snippet and the real cURL against a loopback server and
// comparing each hop they send.
#include "RestTestServer.h"
#include "tools/network/CurlCodeGen.h"
#include "tools/network/RestSpec.h"
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <map>
#include <optional>
#include <gtest/gtest.h>

using namespace CurlCodeGen;

namespace {

// Decodes as UTF-8, so a row holding "\xc3\xa9" reaches ParseCurl as one é rather than two
// characters.
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Parses the command and generates the Go snippet for it. A command ParseCurl cannot read gives an
// incomplete Output whose note holds the reason, so a caller's check of `complete` stops the test
// and prints it.
Output GoFor(const char* command)
{
    const auto spec = RestSupport::ParseCurl(S(command));
    if (!spec)
        return {QString(), false, S("not read: ") + S(command)};
    return Generate(*spec, Go);
}

// Every sentence of a note is in the code's comments too (but the one on
// headers of the library's own, worded otherwise there).
void ExpectCommented(const Output& out)
{
    // The suffix split on stands only in the note, so what is left must be found in the code word
    // for word and on one line. An empty note gives no parts and passes.
    for (const QString& sentence : out.note.split(S(" (see the code's comment)."), Qt::SkipEmptyParts))
        if (!sentence.contains(S("sends its own")))
            EXPECT_TRUE(out.code.contains(sentence.trimmed())) << sentence.toStdString();
}

} // namespace

// What each command's Go snippet says about itself: words its note must
// hold and words it must not.
TEST(CurlCodeGoNotes, SayWhatNetHttpDoes)
{
    const char* referer = "net/http sends the address it was redirected from as the Referer header after each redirect";
    // `holds` and `lacks` are fragments looked for anywhere in the note. The `lacks` column keeps
    // a note from appearing where the difference cannot arise, such as Cookie words for a command
    // without -L.
    const struct {
        const char* command;
        std::vector<const char*> holds;
        std::vector<const char*> lacks;
    } cases[] = {
        {"curl http://h.test/", {}, {"Referer", "redirect"}},
        {"curl -L http://h.test/", {referer, "the command sends none there"}, {"Cookie"}},
        {"curl -L -e http://r.test/ http://h.test/", {referer, "the command sends its own Referer header there"}, {}},
        {"curl -L -H 'Cookie: z=1' http://h.test/",
         {"net/http sends the Cookie header after a redirect to the previous address's host or a subdomain of it, on "
          "the same port; cURL sends a Cookie header given with -H only to the first address's host and port, and "
          "-b's cookies to every address"},
         {"another port", "Authorization"}},
        {"curl -L -b z=1 -u a:b http://h.test/", {"net/http sends the Cookie and Authorization headers after a redirect"}, {}},
        {"curl -L --oauth2-bearer t http://h.test/", {"net/http sends the Authorization header after a redirect"}, {}},
        {"curl -H 'Cookie: z=1' -u a:b http://h.test/", {}, {"Cookie", "Authorization"}},
        {"curl -L -d a=1 http://h.test/",
         {"net/http still sends the Content-Type header after a 301, 302 or 303 redirect, without the body"},
         {"goes on with a GET", "follows a 301"}},
        {"curl -L -H 'Content-Type: text/x' -d a=1 http://h.test/", {referer}, {"Content-Type", "GET", "follows a 301"}},
        {"curl -L -X PUT -d a=1 http://h.test/",
         {"net/http goes on with a GET after a 301, 302 or 303 redirect of this method",
          "still sends the Content-Type header"},
         {"follows a 301"}},
        {"curl -L -X GET -d a=1 http://h.test/", {"still sends the Content-Type header"}, {"goes on with a GET"}},
        {"curl -L -X head http://h.test/", {"goes on with a GET after a 301, 302 or 303 redirect of this method"}, {}},
        {"curl -L -I http://h.test/", {referer}, {"goes on with a GET", "Content-Length"}},
        {"curl -X POST http://h.test/", {"net/http sends Content-Length: 0 with a POST, PUT or PATCH that has no body"}, {}},
        {"curl -X post http://h.test/", {}, {"Content-Length"}},
        {"curl -X DELETE http://h.test/", {}, {"Content-Length"}},
        {"curl -X DELETE -d '' http://h.test/", {"net/http sends no Content-Length for an empty body with this method"}, {}},
        {"curl -d '' http://h.test/", {}, {"Content-Length"}},
        {"curl -d abc -H 'Content-Length: 3' http://h.test/", {}, {"Content-Length"}},
        {"curl -I -H 'Content-Length: 0' http://h.test/", {"net/http leaves the typed Content-Length header out"}, {}},
        {"curl -d a=1 -H 'Transfer-Encoding: chunked' http://h.test/",
         {"net/http leaves out the typed Transfer-Encoding header, which the command sends"}, {}},
        {"curl -H 'Accept-Encoding:' http://h.test/", {"net/http sends its own Accept-Encoding"}, {}},
        {"curl -I -H 'Accept-Encoding:' http://h.test/", {}, {"Accept-Encoding"}},
        {"curl -H 'Range: bytes=0-1' -H 'Accept-Encoding:' http://h.test/", {}, {"Accept-Encoding"}},
        {"curl -H 'Host:' http://h.test/", {"net/http sends its own Host"}, {}},
        {"curl -H 'User-Agent;' http://h.test/", {"net/http sends no User-Agent header for an empty value"}, {}},
        {"curl -L -H 'Host: typed.test' http://h.test/",
         {"net/http keeps the Host header only after a redirect to a relative address"}, {}},
        {"curl -H 'Host: typed.test' http://h.test/", {}, {"Host"}},
        {"curl http://h.test:80/", {"net/http sends the address's port in the Host header"}, {}},
        {"curl https://h.test:443/", {"net/http sends the address's port in the Host header"}, {}},
        {"curl http://h.test:443/", {}, {"Host"}},
        {"curl -H 'Host: typed.test' http://h.test:80/", {}, {"Host"}},
        {"curl 'http://h.test/a%zz'", {"net/http refuses an address whose path holds a \"%\" that starts no escape"}, {}},
        {"curl 'http://h.test/a?q=%zz&r=\xc3\xa9'", {}, {"refuses", "escapes"}},
        {"curl 'http://h.test/caf\xc3\xa9/%7e'", {"net/http writes the address's path with its own escapes"}, {}},
        {"curl 'http://h.test/a/b(c)!$&*+,;=:@~%2F'", {}, {"escapes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The snippet is only generated here, never run, so this test needs neither Go nor cURL
        // and its made-up hosts are never contacted.
        const Output out = GoFor(c.command);
        ASSERT_TRUE(out.complete) << out.note.toStdString();
        for (const char* words : c.holds)
            EXPECT_TRUE(out.note.contains(S(words))) << words << "\nnote: " << out.note.toStdString();
        for (const char* words : c.lacks)
            EXPECT_FALSE(out.note.contains(S(words))) << words << "\nnote: " << out.note.toStdString();
        if (c.holds.empty() && c.lacks.empty())
            EXPECT_TRUE(out.note.isEmpty()) << out.note.toStdString();
        ExpectCommented(out);
    }
    // Header values with blanks at their ends, which net/http trims.
    Request r;
    // The request is filled in by hand instead of parsed, so the blanks reach Generate exactly as
    // written here.
    r.method = S("GET");
    r.url = S("http://h.test/");
    // X-C has a blank only inside its value. The expected "(X-A and X-B)" includes the closing
    // bracket, so the check fails if X-C is listed as well.
    r.headers = {{S("X-A"), S(" v")}, {S("X-B"), S("w\t")}, {S("X-C"), S("in side")}};
    Output out = Generate(r, Go);
    EXPECT_TRUE(out.note.contains(S("net/http sends header values without the blanks at their ends (X-A and X-B)")))
        << out.note.toStdString();
    // User-Agent is written apart, as it is.
    r.headers = {{S("User-Agent"), S(" ")}};
    out = Generate(r, Go);
    EXPECT_FALSE(out.note.contains(S("User-Agent"))) << out.note.toStdString();
    r.headers = {{S("Host"), QString()}};
    out = Generate(r, Go);
    EXPECT_TRUE(out.note.contains(S("net/http sends the address's host for an empty Host header")))
        << out.note.toStdString();
    // A fragment is parsed too, though never sent.
    r.headers.clear();
    r.url = S("http://h.test/a#%zz");
    EXPECT_TRUE(Generate(r, Go).note.contains(S("net/http refuses an address")));
    // The counterpart of the case above: a bad escape in the query is accepted, and "%41" in the
    // fragment is a proper escape, so no refusal may be named.
    r.url = S("http://h.test/a?%zz#%41");
    EXPECT_FALSE(Generate(r, Go).note.contains(S("net/http refuses an address")));
}

namespace {

// One request as sent: header names in lower case, values without the
// blanks before them, in name order (net/http writes them sorted).
struct Hop {
    QByteArray method;
    QByteArray url;   // absolute
    // The request target as the server received it. AskedStatus and AskedLocation read it to learn
    // how the hop was answered, so the rules in ApplyRule rewrite `url` and leave this alone.
    QByteArray target;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Returns the first header of that name, or null. The comparison is exact, so the name must be
    // given in lower case, as ReadHop stores it. The pointer goes into `headers` and is no longer
    // valid after a Set on the same hop.
    const QByteArray* Find(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first == name)
                return &h.second;
        return nullptr;
    }
    // Replaces every header of that name with a single one, or only removes them when `value` is
    // null. The old entries are erased before `*value` is read, so it must not point into this
    // hop's own headers.
    void Set(const QByteArray& name, const QByteArray* value)
    {
        headers.erase(std::remove_if(headers.begin(), headers.end(), [&](const auto& h) { return h.first == name; }),
                      headers.end());
        if (value)
            headers.push_back({name, *value});
        // Sorting again keeps the name order that Text relies on. The sort is stable, so headers
        // with equal names stay in the order they were sent.
        std::stable_sort(headers.begin(), headers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // The form in which hops are compared. It leaves out `target`, so a rule that changes where a
    // request goes has to change `url` to have an effect.
    QByteArray Text() const
    {
        QByteArray out = method + ' ' + url + '\n';
        for (const auto& h : headers)
            out += h.first + ": " + h.second + '\n';
        return out + '\n' + body + '\n';
    }
};

// Headers each side adds as its own, compared only where the command names them.
bool OwnHeader(const QByteArray& name)
{
    // Host, Content-Type, Content-Length, Cookie, Authorization and Referer are not in this list,
    // so a difference in one of them fails the comparison unless a note explains it.
    return name == "user-agent" || name == "accept" || name == "accept-encoding" || name == "proxy-connection";
}

// Turns a recorded request into a Hop. `named` lists the headers the command types or removes; for
// those, even the headers in OwnHeader are kept and compared.
Hop ReadHop(const SeenRequest& seen, const QString& base, const QStringList& named)
{
    Hop hop;
    hop.method = seen.method;
    hop.target = seen.target;
    // A client going through a proxy sends the whole address as its target, which is used as it
    // is. A direct request sends only the path and query, so the server's base is put before it.
    hop.url = seen.target.startsWith("http://") ? seen.target : base.toLatin1() + seen.target;
    hop.body = seen.body;
    // The raw head: values exactly as sent but for the blanks before them.
    const QByteArray head = seen.raw.left(seen.raw.indexOf("\r\n\r\n"));
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // Splitting at "\n" leaves the "\r" of each line's ending on the line, where it would
        // count as part of the value.
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).toLower();
        if (OwnHeader(name) && !named.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
            continue;
        // Only the blanks in front are removed. Those at the end stay, because a trailing blank is
        // one of the differences a note can name, as with an empty bearer token.
        QByteArray value = line.mid(colon + 1);
        while (value.startsWith(' ') || value.startsWith('\t'))
            value.remove(0, 1);
        hop.headers.push_back({name, value});
    }
    // cURL and net/http write their headers in different orders, so both are brought to name order
    // before they are compared as text.
    std::stable_sort(hop.headers.begin(), hop.headers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return hop;
}

// The separator after each hop makes the number of hops part of the text, so a missing or extra
// request shows as a difference too.
QByteArray HopsText(const std::vector<Hop>& hops)
{
    QByteArray out;
    for (const Hop& hop : hops)
        out += hop.Text() + "----\n";
    return out;
}

// "host:port" of an absolute http address.
QByteArray Authority(const QByteArray& url)
{
    QByteArray rest = url.mid(url.indexOf("://") + 3);
    // The authority ends at the first "/" or "?", whichever comes earlier, or at the end of the
    // address when it has neither.
    rest = rest.left(std::min(rest.indexOf('/') < 0 ? rest.size() : rest.indexOf('/'),
                              rest.indexOf('?') < 0 ? rest.size() : rest.indexOf('?')));
    return rest.contains(':') ? rest : rest + ":80";
}

// The redirect status a hop's target asks for ("/redirect/302..."), or 0.
int AskedStatus(const Hop& hop)
{
    const qsizetype at = hop.target.indexOf("/redirect/");
    return at < 0 ? 0 : hop.target.mid(at + 10, 3).toInt();
}

// The Location a hop was answered with: what follows "?to=", else "/final".
QByteArray AskedLocation(const QByteArray& target)
{
    const qsizetype at = target.indexOf("?to=");
    return at < 0 ? QByteArray("/final") : target.mid(at + 4);
}

// The Content-Length net/http writes for a hop.
std::optional<QByteArray> GoLength(const Hop& hop)
{
    // A body gives its size. Without one, POST, PUT and PATCH give "0" and other methods give no
    // header at all. The match is exact, so a typed "post" counts as another method.
    if (!hop.body.isEmpty())
        return QByteArray::number(hop.body.size());
    if (hop.method == "POST" || hop.method == "PUT" || hop.method == "PATCH")
        return QByteArray("0");
    return std::nullopt;
}

// Each rule a Go note names, as it changes what cURL sends on each hop
// into what net/http sends. Returns false for a note no rule stands for.
bool ApplyRule(const QString& sentence, std::vector<Hop>& hops)
{
    // Sentences are recognised by fixed phrases, and only the first matching branch runs.
    // Rewording a note in the generator therefore means changing the phrase here too.
    const auto has = [&](const char* words) { return sentence.contains(S(words)); };
    // A copy of the first hop, which carries the headers as the command typed them. Later hops may
    // have lost them on cURL's side, so rules that put a header back take its value from here. The
    // check for empty covers a list that the refusal rule has already cleared.
    const Hop first = hops.empty() ? Hop{} : hops.front();
    if (has("as the Referer header after each redirect")) {
        // The loop starts at 1 because the first request follows no redirect and keeps whatever
        // Referer the command gave it. On later hops the previous address replaces any Referer
        // that cURL sent.
        for (size_t i = 1; i < hops.size(); ++i)
            hops[i].Set("referer", &hops[i - 1].url);
    } else if (has("goes on with a GET after a 301, 302 or 303 redirect of this method")) {
        // The answer to the previous hop decides how this one is sent. After a 307 or 308 the
        // method stays as it is.
        for (size_t i = 1; i < hops.size(); ++i)
            if (const int status = AskedStatus(hops[i - 1]); status >= 301 && status <= 303)
                hops[i].method = "GET";
    } else if (has("still sends the Content-Type header after a 301, 302 or 303 redirect")) {
        // Puts the first hop's Content-Type back on the hops where cURL dropped it together with
        // the body. A first hop without that header leaves later hops without it too.
        for (size_t i = 1; i < hops.size(); ++i)
            if (const int status = AskedStatus(hops[i - 1]); status >= 301 && status <= 303)
                hops[i].Set("content-type", first.Find("content-type"));
    } else if (has("Content-Length")) {
        // Works on every hop, the first included. For `-X DELETE -d ''` GoLength gives nothing and
        // the header is removed; for `-X POST` without a body it is set to "0".
        for (Hop& hop : hops) {
            const auto length = GoLength(hop);
            hop.Set("content-length", length ? &*length : nullptr);
        }
    } else if (has("after a redirect to the previous address's host or a subdomain of it, on the same port")) {
        // Only the words before the semicolon tell what net/http does. The rest describes cURL and
        // mentions cookies as well, which would wrongly apply the rule to Cookie when only
        // Authorization is meant.
        const QString client = sentence.left(sentence.indexOf(u';'));
        for (const char* name : {"cookie", "authorization"}) {
            if (!client.contains(S(name), Qt::CaseInsensitive))
                continue;
            for (size_t i = 1; i < hops.size(); ++i) {
                const QByteArray to = Authority(hops[i].url);
                const QByteArray from = Authority(hops[i - 1].url);
                // Each hop is judged against the one before it, port included. From "h.test:80" a
                // redirect to "sub.h.test:80" keeps the header, because it ends in ".h.test:80",
                // while "h.test:8080" loses it. Going back from "sub.h.test:80" to "h.test:80"
                // loses it too, since the parent is no subdomain. The added dot keeps a host like
                // "oh.test" from matching.
                const bool sent = to == from || to.endsWith('.' + from);
                hops[i].Set(name, sent ? first.Find(name) : nullptr);
            }
        }
    } else if (has("keeps the Host header only after a redirect to a relative address")) {
        for (size_t i = 1; i < hops.size(); ++i) {
            const QByteArray own = Authority(hops[i].url);
            // "/redirect/302" is answered with "/final", which is relative, so the typed Host
            // stays. With "?to=" and a full address the Host becomes that of the address, even
            // when it names the same server.
            const bool relative = AskedLocation(hops[i - 1].target).startsWith('/');
            hops[i].Set("host", relative ? first.Find("host") : &own);
        }
    } else if (has("sends the address's host for an empty Host header") || has("sends its own Host")) {
        for (Hop& hop : hops) {
            // A Host header leaves out the default port, so the ":80" that Authority adds is cut
            // off again: "h.test:80" becomes "h.test".
            const QByteArray own = Authority(hop.url).endsWith(":80") ? Authority(hop.url).chopped(3)
                                                                      : Authority(hop.url);
            hop.Set("host", &own);
        }
    } else if (has("sends the address's port in the Host header")) {
        // Through a proxy, the address in the request line keeps it too.
        for (Hop& hop : hops) {
            const QByteArray own = Authority(hop.url);
            const qsizetype start = hop.url.indexOf("://") + 3;
            hop.url = hop.url.left(start) + own + hop.url.mid(start + own.size() - 3);
            hop.Set("host", &own);
        }
    } else if (has("sends its own Accept-Encoding")) {
        // This header is normally skipped as the client's own. It takes part here because the
        // command removes it by name, which puts it among the `named` headers.
        const QByteArray gzip = "gzip";
        for (Hop& hop : hops)
            hop.Set("accept-encoding", &gzip);
    } else if (has("sends no User-Agent header for an empty value")) {
        for (Hop& hop : hops)
            hop.Set("user-agent", nullptr);
    } else if (has("without the blank that the command sends after it")) {
        for (Hop& hop : hops)
            if (const QByteArray* value = hop.Find("authorization")) {
                // The trimmed value must be a copy: `value` points to the very header that Set
                // erases before adding the new one.
                const QByteArray trimmed = value->trimmed();
                hop.Set("authorization", &trimmed);
            }
    } else if (has("refuses an address")) {
        // A refused address means that no request leaves the program, so Go's side must have no
        // hops at all.
        hops.clear();
    } else if (has("writes the address's path with its own escapes")) {
        // Checked apart: the same path once decoded.
    } else {
        // The caller reports this as a failure, so a new sentence in the generator's notes needs a
        // branch here before the test passes again.
        return false;
    }
    return true;
}

// The Go command and the environment for building and running snippets. `go` stays empty when Go
// is not installed, and callers skip their test then. The paths in `env` lie inside `home`, which
// is deleted with this object, so it must outlive the programs that use them.
struct GoEnv {
    QString go;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    GoEnv()
    {
        go = QStandardPaths::findExecutable(S("go"));
        // The standard library only, offline, nothing written outside the test's folder.
        env.insert(S("HOME"), home.path());
        // The cache starts empty for each GoEnv, so its first build also compiles the standard
        // library packages the snippet needs.
        env.insert(S("GOCACHE"), home.filePath(S("cache")));
        env.insert(S("GOPATH"), home.filePath(S("gopath")));
        // Keeps the go command from switching to another toolchain. Together with GOPROXY=off
        // nothing is downloaded, and GO111MODULE=off lets a folder without a go.mod be built.
        env.insert(S("GOTOOLCHAIN"), S("local"));
        env.insert(S("GOPROXY"), S("off"));
        env.insert(S("GOFLAGS"), QString());
        env.insert(S("GO111MODULE"), S("off"));
        env.insert(S("CGO_ENABLED"), S("0"));
        // Proxy settings of the machine would lead both clients away from the loopback server.
        // Runs that need a proxy set their own on a copy of this environment.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY"})
            env.remove(S(name));
    }
    // Builds the program; its path, or the compiler's words.
    QString Build(const QString& code, const QString& dir, QString* error)
    {
        // Failure is told by an empty path, and `error` is written only then.
        QFile file(dir + S("/main.go"));
        if (!file.open(QIODevice::WriteOnly)) {
            *error = S("cannot write main.go");
            return {};
        }
        file.write(code.toUtf8());
        file.close();
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir);
        p.start(go, {S("build"), S("-o"), S("prog"), S("main.go")});
        // Waits without a time limit, because a build with an empty cache can take longer than
        // QProcess's default wait.
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *error = QString::fromUtf8(p.readAllStandardError());
            return {};
        }
        return dir + S("/prog");
    }
    // Builds one program that runs each snippet of `codes` in turn (a
    // panic ends only its own), and after each asks for `/--mark--` of the
    // address it is given.
    QString BuildAll(const QStringList& codes, const QString& dir, QString* error)
    {
        // Each snippet goes into a file of its own, s0.go, s1.go and so on, so it keeps its own
        // imports, and all the files form one package with the driver. Any other top-level name
        // that two snippets shared would clash.
        QString calls;
        for (qsizetype i = 0; i < codes.size(); ++i) {
            QFile file(dir + S("/s%1.go").arg(i));
            if (!file.open(QIODevice::WriteOnly)) {
                *error = S("cannot write a snippet");
                return {};
            }
            QString code = codes[i];
            // A package can have only one main, so each snippet's main becomes run0, run1 and so
            // on. The number is filled into the replacement text alone, so a "%1" inside a
            // snippet's own address is not touched.
            file.write(code.replace(S("func main() {"), S("func run%1() {").arg(i)).toUtf8());
            calls += S("\tonce(run%1)\n\thttp.Get(os.Args[1] + \"/--mark--\")\n").arg(i);
        }
        // The deferred recover is in once(), so a panic unwinds only that snippet and its mark is
        // still requested. It catches nothing but panics: a snippet that exits the process would
        // take the remaining runs with it.
        const QString driver = S("package main\n\nimport (\n\t\"net/http\"\n\t\"os\"\n)\n\n"
                                 "func once(run func()) {\n\tdefer func() { recover() }()\n\trun()\n}\n\n"
                                 "func main() {\n") + calls + S("}\n");
        QFile main(dir + S("/main.go"));
        if (!main.open(QIODevice::WriteOnly)) {
            *error = S("cannot write main.go");
            return {};
        }
        main.write(driver.toUtf8());
        main.close();
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir);
        // Builds the whole folder with ".", since the run functions are spread over many files;
        // Build names its one file instead.
        p.start(go, {S("build"), S("-o"), S("prog"), S(".")});
        p.waitForFinished(-1);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            *error = QString::fromUtf8(p.readAllStandardError());
            return {};
        }
        return dir + S("/prog");
    }
};

// Runs a program while this thread serves the loopback server, until it ends.
void RunServing(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    // The server answers on this thread, so the wait has to keep its events running. A blocking
    // wait for the process would leave its requests unanswered, and neither side would go on. The
    // exit code is not looked at; callers judge by the requests recorded.
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QDir::tempPath());
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started reports an error and never finishes, so without this
    // connection the loop would not end.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(program, args);
    loop.exec();
}

} // namespace

// Each command's snippet run by Go 1.19 or later and the command run by the
// real cURL, against a loopback server that answers "/redirect/NNN" with
// that status and the Location after "?to=" (else "/final"). Addresses of
// made-up hosts go through the server as a proxy, for both. The hops Go
// sends equal cURL's once every difference its note names is applied; each
// note names a difference that shows in at least one run.
TEST(CurlCodeGoNotes, HoldAgainstNetHttp)
{
    // The options are written with shell quotes, so bash splits them as a user's shell would
    // before cURL sees them.
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    GoEnv go;
    if (go.go.isEmpty() || !go.home.isValid())
        GTEST_SKIP() << "no go here";
    // Finds the status in the same way as AskedStatus, so what the rules assume about a hop's
    // answer is what the server really sent. Through the proxy the target is a full address, hence
    // the search for "/redirect/" anywhere in it.
    RestTestServer server([](const SeenRequest& seen) {
        if (!seen.target.contains("/redirect/"))
            return RestTestServer::Answer(200, "OK", "ok");
        const int status = seen.target.mid(seen.target.indexOf("/redirect/") + 10, 3).toInt();
        return RestTestServer::Answer(status, "Moved", QByteArray(), {{"Location", AskedLocation(seen.target)}});
    });
    const QString base = server.Base();
    // {base}: the server; its statuses run one by one in place of {status}.
    const struct {
        const char* options;
        // A case runs once for each entry. A single empty string means one run for options without
        // {status}.
        std::vector<const char*> statuses;
        bool proxied = false;
    } cases[] = {
        {"'{base}/plain'", {""}},
        {"-L '{base}/redirect/{status}'", {"302", "307"}},
        {"-L -e 'http://r.test/x' '{base}/redirect/{status}'", {"301"}},
        {"-L -e 'http://r.test/x;auto' '{base}/redirect/{status}'", {"302"}},
        {"-L -d a=1 '{base}/redirect/{status}'", {"302", "303", "307", "308"}},
        {"-L -H 'Content-Type: text/x' -d a=1 '{base}/redirect/{status}'", {"301"}},
        {"-L -X PUT -d a=1 '{base}/redirect/{status}'", {"301", "303", "308"}},
        {"-L -X GET -d a=1 '{base}/redirect/{status}'", {"302"}},
        {"-L -X DELETE '{base}/redirect/{status}'", {"302", "307"}},
        {"-L -X POST '{base}/redirect/{status}'", {"303"}},
        {"-L -X head '{base}/redirect/{status}'", {"302"}},
        {"-L -I '{base}/redirect/{status}'", {"301"}},
        {"-X POST '{base}/post'", {""}},
        {"-X DELETE '{base}/delete'", {""}},
        {"-X DELETE -d '' '{base}/empty'", {""}},
        {"-d '' '{base}/empty'", {""}},
        {"-I -H 'Content-Length: 0' '{base}/head'", {""}},
        {"-d abc -H 'Content-Length: 3' '{base}/typed'", {""}},
        {"-H 'Accept-Encoding:' '{base}/own'", {""}},
        {"-I -H 'Accept-Encoding:' '{base}/own'", {""}},
        {"-H 'Host:' '{base}/nohost'", {""}},
        {"-H 'User-Agent;' '{base}/agent'", {""}},
        {"--oauth2-bearer '' '{base}/bearer'", {""}},
        {"'{base}/a%zz'", {""}},
        {"'{base}/caf\xc3\xa9/%7e/a%2fb'", {""}},
        {"'{base}/ok/(x)!$&*+,;=:@~?q=%zz&r=\xc3\xa9'", {""}},
        // A typed Host after a redirect to the same host and port: by a full address, and a relative one.
        {"-L -H 'Host: typed.test' '{base}/redirect/302?to={base}/final'", {""}},
        {"-L -H 'Host: typed.test' '{base}/redirect/302'", {""}},
        // Cookie and Authorization after redirects to a subdomain, another
        // port of the host, and back to the host from another one.
        {"-L -H 'Cookie: z=1' 'http://h.test/redirect/302?to=http://sub.h.test/final'", {""}, true},
        {"-L -H 'Cookie: z=1' 'http://h.test/redirect/302?to=http://h.test:8080/final'", {""}, true},
        {"-L -H 'Cookie: z=1' 'http://h.test/redirect/302?to=http://h.test/final'", {""}, true},
        {"-L -H 'Cookie: z=1' -u a:b 'http://h.test/redirect/302?to=http://o.test/redirect/302?to=http://h.test/final'",
         {""}, true},
        {"-L -H 'Authorization: Token x' 'http://h.test/redirect/307?to=http://sub.h.test/redirect/302?to=http://h.test/x'",
         {""}, true},
        {"-L --oauth2-bearer t 'http://h.test/redirect/301?to=http://h.test:8080/x'", {""}, true},
        {"'http://h.test:80/port'", {""}, true},
        // Other typed headers go to every host, on both sides.
        {"-L -H 'X-Keep: 1' -H 'Content-Type: text/x' 'http://h.test/redirect/{status}?to=http://o.test:8080/x'",
         {"302", "308"}, true},
    };
    // Keyed by the first 60 characters of a sentence, so variants that differ only later, such as
    // the endings of the Referer note, count as one.
    std::map<QString, int> shown; // note sentence -> runs where its rule changed something
    // `want` begins as the hops cURL sent and is rewritten by the rules until it should equal
    // `got`, the hops Go sent.
    struct Run {
        QString options;
        QStringList named;
        Output out;
        std::vector<Hop> want;
        std::vector<Hop> got;
    };
    std::vector<Run> all;
    QProcessEnvironment proxied = go.env;
    // cURL reads this variable in lower case only, while Go accepts either spelling.
    proxied.insert(S("http_proxy"), base);
    proxied.insert(S("HTTP_PROXY"), base);
    for (const auto& c : cases) {
        for (const char* status : c.statuses) {
            QString options = S(c.options);
            options.replace(S("{base}"), base).replace(S("{status}"), S(status));
            SCOPED_TRACE(options.toStdString());
            // The generator gets the same text that bash hands to cURL below, so both sides start
            // from one command.
            const auto spec = RestSupport::ParseCurl(S("curl ") + options);
            ASSERT_TRUE(spec.has_value());
            // Removed headers count as named too. With `-H 'Accept-Encoding:'` cURL sends none,
            // and only by naming it does the one that Go adds show up in the comparison.
            Run run{options, spec->RemovedHeaders(), Generate(*spec, Go), {}, {}};
            for (const auto& [name, value] : spec->EffectiveHeaders())
                run.named << name;
            ASSERT_TRUE(run.out.complete);
            // One server records every run, so the requests of the run before must go first.
            server.requests.clear();
            RunServing(bash, {S("-c"), S("curl -s -o /dev/null ") + options}, c.proxied ? proxied : go.env);
            for (const SeenRequest& seen : std::as_const(server.requests))
                run.want.push_back(ReadHop(seen, base, run.named));
            // Without this check a cURL that failed to run would look like a refused address, and
            // an empty list on Go's side would match it.
            ASSERT_FALSE(run.want.empty()) << "cURL sent nothing";
            all.push_back(run);
        }
    }
    // Every snippet in one Go program (a build takes seconds), each run's
    // hops up to its mark. Go never takes a loopback address to a proxy.
    QStringList codes;
    // The snippets keep the order of `all`, which is what lets the count of marks serve as an
    // index into it.
    for (const Run& run : all)
        codes << run.out.code;
    QTemporaryDir dir;
    QString error;
    const QString program = go.BuildAll(codes, dir.path(), &error);
    ASSERT_FALSE(program.isEmpty()) << error.toStdString();
    server.requests.clear();
    RunServing(program, {base}, proxied);
    // The number of marks seen so far, and so the index of the run whose requests are arriving.
    // Requests before the first mark belong to `all[0]`, those between the first and second to
    // `all[1]`.
    size_t at = 0;
    for (const SeenRequest& seen : std::as_const(server.requests)) {
        if (seen.target.endsWith("/--mark--"))
            ++at;
        else if (at < all.size())
            all[at].got.push_back(ReadHop(seen, base, all[at].named));
    }
    // A smaller count means that the program ended before its last snippet, and the hops of the
    // remaining runs would be missing.
    ASSERT_EQ(at, all.size());
    for (Run& run : all) {
        {
            const Output& out = run.out;
            SCOPED_TRACE(run.options.toStdString());
            SCOPED_TRACE(out.code.toStdString());
            std::vector<Hop>& want = run.want;
            const std::vector<Hop>& got = run.got;

            // Content-Length follows the method of each hop: applied last.
            QStringList sentences;
            for (const QString& part : out.note.split(S(" (see the code's comment)."), Qt::SkipEmptyParts))
                sentences << part.trimmed();
            // The order matters because GoLength reads the method: a PUT without a body gives "0",
            // but once the redirect rule has made it a GET it gives no header. The partition is
            // stable, so the other sentences keep the note's order.
            std::stable_partition(sentences.begin(), sentences.end(),
                                  [](const QString& s) { return !s.contains(S("Content-Length")); });
            bool pathNote = false;
            for (const QString& sentence : std::as_const(sentences)) {
                const std::vector<Hop> before = want;
                EXPECT_TRUE(ApplyRule(sentence, want)) << "a note no rule stands for: " << sentence.toStdString();
                // Counts the runs in which the rule changed something. Adding 0 otherwise still
                // creates the entry, so a sentence that never made a difference is found by the
                // check after the loop.
                if (HopsText(before) != HopsText(want))
                    ++shown[sentence.left(60)];
                else
                    shown[sentence.left(60)] += 0;
                pathNote = pathNote || sentence.contains(S("writes the address's path with its own escapes"));
            }
            if (pathNote) {
                // The same path, written otherwise.
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < got.size(); ++i) {
                    // The note claims a different spelling, so the targets must differ as sent and
                    // yet be equal once decoded, as "%7e" and "~" are.
                    EXPECT_NE(got[i].target, want[i].target);
                    EXPECT_EQ(QUrl::fromPercentEncoding(got[i].target), QUrl::fromPercentEncoding(want[i].target));
                    // Once the path has been checked, Go's spelling is taken over, so that the
                    // comparison of all hops below tests everything else.
                    want[i].url = got[i].url;
                    want[i].target = got[i].target;
                }
                // ApplyRule changes no hop for this sentence, so its run was entered with 0 above
                // and is counted here. The phrase is shorter than 60 characters and so fits within
                // the shortened key.
                for (auto& [sentence, runs] : shown)
                    if (sentence.startsWith(S("net/http writes the address's path with its own escapes")))
                        ++runs;
            }
            EXPECT_EQ(HopsText(got), HopsText(want));
        }
    }
    // Every note stood for a difference that showed.
    for (const auto& [sentence, runs] : shown)
        EXPECT_GT(runs, 0) << "never seen: " << sentence.toStdString();
    // The loop above sees only sentences that some case produced. This list also fails when one of
    // these notes is no longer produced at all. The words are cut to 60 characters because the
    // keys are.
    for (const char* words : {"net/http sends the address it was redirected from as the Referer",
                              "net/http sends the Cookie header after a redirect to the previous",
                              "net/http sends the Cookie and Authorization headers after",
                              "net/http sends the Authorization header after",
                              "net/http keeps the Host header only after",
                              "net/http goes on with a GET after a 301, 302 or 303",
                              "net/http still sends the Content-Type header"})
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const auto& s) { return s.first.startsWith(S(words).left(60)); }))
            << "not named by any case: " << words;
}

// Header values with blanks at their ends go out trimmed by net/http, as
// its note says (the command keeps them).
TEST(CurlCodeGoNotes, TrimmedHeaderValuesAsTheNoteSays)
{
    // Only the Go side runs here, so this test does not need bash or cURL.
    GoEnv go;
    if (go.go.isEmpty() || !go.home.isValid())
        GTEST_SKIP() << "no go here";
    RestTestServer server;
    Request r;
    r.method = S("GET");
    r.url = server.Base() + S("/blanks");
    // X-A has blanks on both sides and must arrive as "v". X-B has one only inside its value, so
    // it must arrive unchanged and stay out of the note's list.
    r.headers = {{S("X-A"), S(" v \t")}, {S("X-B"), S("in side")}};
    const Output out = Generate(r, Go);
    ASSERT_TRUE(out.note.contains(S("net/http sends header values without the blanks at their ends (X-A)")))
        << out.note.toStdString();
    QTemporaryDir dir;
    QString error;
    const QString program = go.Build(out.code, dir.path(), &error);
    ASSERT_FALSE(program.isEmpty()) << error.toStdString();
    RunServing(program, {}, go.env);
    ASSERT_EQ(server.requests.size(), 1);
    // The line breaks on both sides are part of the match, so a blank left at either end of the
    // value would fail it.
    EXPECT_TRUE(server.requests.first().raw.contains("\r\nX-A: v\r\n")) << server.requests.first().raw.toStdString();
    EXPECT_TRUE(server.requests.first().raw.contains("\r\nX-B: in side\r\n"));
}
