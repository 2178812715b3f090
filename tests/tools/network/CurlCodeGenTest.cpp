#include "RestTestServer.h"
#include "tools/network/CurlCodeGen.h"
#include "tools/network/CurlToCodeLogic.h"
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <tuple>
#include <memory>
#include <gtest/gtest.h>

using namespace CurlCodeGen;

namespace {

QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Texts that trip up string literals: quotes, backslashes, control
// characters, invisible line breaks, non-ASCII, interpolation and a Java
// unicode-escape look-alike.
QStringList NastyTexts()
{
    return {
        S(""),
        S("plain text"),
        S("it's \"quoted\" \\ back\\slash \\n"),
        S("tab\tline\ncr\rff\fvt\vbell\abs\b"),
        QString(QChar(0)) + S("zero and 1") + QChar(0) + S("7"),
        S("\x01\x1f\x7f") + QChar(0x85) + QChar(0x2028) + QChar(0x2029) + QChar(0xFEFF) + QChar(0x1B),
        S("caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xc3\xbc"),
        S("$HOME ${x} {$y} `cmd` #{z} \\(x) %s $(date)"),
        S("?> </script> \\u000A \\u0022 end"),
        S("\xe2\x80\x98smart\xe2\x80\x99 \xe2\x80\x9cquotes\xe2\x80\x9d \xe2\x80\x9e"),
        S("\"\"\n\"") + QChar(0x01) + S("\""),
    };
}

struct ToolRun {
    bool started = false;
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun RunTool(const QString& program, const QStringList& args, const QString& dir)
{
    ToolRun run;
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(program, args);
    if (!p.waitForStarted(-1))
        return run;
    run.started = true;
    p.closeWriteChannel();
    p.waitForFinished(-1);
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// Runs a program in `dir` while this thread's event loop turns, so a
// loopback server on this thread answers it, until the program ends.
void RunWhileServing(QProcess& process, const QString& program, const QStringList& args, const QString& dir)
{
    process.setWorkingDirectory(dir);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start(program, args);
    loop.exec();
}

bool WriteFile(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    return true;
}

// Runs the snippets `codes` of `language` (JavaScript, Python, PHP or Java)
// one after the other in one process of `program`, while this thread's
// servers answer them: starting a process is what takes the time. False,
// with what the process wrote, when it did not end well.
bool RunSnippetsTogether(int language, const QString& program, const QStringList& codes, QString* error)
{
    QTemporaryDir dir;
    QStringList files;
    QString driver;
    QString driverFile;
    if (language == Java) {
        // One file: the imports first, then a class that runs each snippet's Main, renamed.
        QStringList imports;
        QString classes;
        QString calls;
        for (qsizetype i = 0; i < codes.size(); ++i) {
            for (const QString& line : codes[i].split(u'\n')) {
                if (line.startsWith(S("import "))) {
                    if (!imports.contains(line))
                        imports << line;
                } else
                    classes += line + u'\n';
            }
            classes.replace(S("public class Main {"), S("class Main%1 {").arg(i));
            calls += S("        Main%1.main(args);\n").arg(i);
        }
        driverFile = S("Run.java");
        driver = imports.join(u'\n') + S("\n\npublic class Run {\n    public static void main(String[] args) throws "
                                          "Exception {\n") + calls + S("    }\n}\n\n") + classes;
    } else {
        const char* suffix = language == JavaScript ? ".mjs" : language == Python ? ".py" : ".php";
        for (qsizetype i = 0; i < codes.size(); ++i) {
            files << S("'s%1%2'").arg(i).arg(S(suffix));
            if (!WriteFile(dir.filePath(S("s%1%2").arg(i).arg(S(suffix))), codes[i]))
                return false;
        }
        driverFile = S("run") + S(suffix);
        if (language == JavaScript)
            driver = S("for (const f of [") + files.join(S(", ")).replace(S("'s"), S("'./s")) + S("]) await import(f);\n");
        else if (language == Python)
            driver = S("import runpy\nfor f in [") + files.join(S(", ")) + S("]:\n    runpy.run_path(f, run_name='__main__')\n");
        else
            driver = S("<?php\nforeach ([") + files.join(S(", ")) + S("] as $f) {\n    include $f;\n}\n");
    }
    if (!dir.isValid() || !WriteFile(dir.filePath(driverFile), driver))
        return false;
    QProcess process;
    RunWhileServing(process, program, {driverFile}, dir.path());
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromUtf8(process.readAllStandardError().right(3000));
    return ok;
}

QString HexUtf8(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toHex());
}

RestSpec Spec(const char* method, const char* url)
{
    RestSpec s;
    s.Method = S(method);
    s.Url = S(url);
    return s;
}

// Requests that cover the switches: the plain GET, a POST with everything
// turned on, a form PATCH with a bearer token, a HEAD with headers the APIs
// set themselves, and a method no API names.
std::vector<RestSpec> Requests()
{
    std::vector<RestSpec> out;
    out.push_back(Spec("GET", "https://api.example.com/items?q=1&page=2"));

    RestSpec post = Spec("POST", "example.com/upload");
    post.Headers = S("Accept: application/json\nX-Trace: a\"b'c\\d $x\nX-Trace: second\n# X-Off: 1\n\nCookie: a=1\nCookie: b=2");
    post.AuthKind = 1;
    post.AuthUser = S("us\xc3\xa9r");
    post.AuthPass = S("p:a's\"s$");
    post.Body = S("{\"name\": \"caf\xc3\xa9 \xf0\x9f\x98\x80\", \"path\": \"C:\\\\dir\", \"tpl\": \"${x} `y` \\\\(z)\"}\n\t")
                + QChar(0x01) + QChar(0x2028);
    post.FollowRedirects = false;
    post.VerifyCertificates = false;
    post.TimeoutSeconds = 0;
    out.push_back(post);

    RestSpec patch = Spec("PATCH", "http://localhost:8080/u/1");
    patch.AuthKind = 2;
    patch.AuthToken = S("tok'en\"1");
    patch.BodyType = 1;
    patch.Body = S("name=J\xc3\xb6rg & Co\nemail=a+b@example.com\n\nnote=50% off");
    patch.TimeoutSeconds = 5;
    out.push_back(patch);

    RestSpec head = Spec("HEAD", "https://example.com/");
    head.Headers = S("Host: other.example\nContent-Length: 0\nContent-Type: text/plain");
    head.FollowRedirects = true;
    out.push_back(head);

    RestSpec purge = Spec("PURGE", "https://cdn.example.com/x");
    purge.FollowRedirects = false;
    purge.BodyType = 2;
    purge.Body = S("ignored");
    out.push_back(purge);

    RestSpec del = Spec("DELETE", "https://example.com/r/9");
    del.BodyType = 2;
    del.Body = S("why: \"gone\"");
    del.Headers = S("Content-Type: text/x-reason");
    out.push_back(del);

    // Header values outside ASCII, with the client switches and a body.
    RestSpec utf8 = Spec("POST", "https://example.com/u8");
    utf8.Headers = S("X-Name: \xe6\xbc\xa2\xe5\xad\x97 'q' \\ \"d\"\nContent-Type: text/plain; name=caf\xc3\xa9");
    utf8.AuthKind = 2;
    utf8.AuthToken = S("t\xc3\xb6k\xf0\x9f\x98\x80");
    utf8.BodyType = 2;
    utf8.Body = S("x");
    utf8.FollowRedirects = false;
    utf8.VerifyCertificates = false;
    out.push_back(utf8);

    // A method of token characters that shells and string literals read as
    // code, and one that is no token at all.
    RestSpec odd = Spec("x`touch$IFS$9pwned`", "https://example.com/odd");
    odd.Headers = S("X-A: 1");
    out.push_back(odd);
    RestSpec quotes = Spec("a'b\"c\\d${e}$(f)#{g}\\(h)%s", "https://example.com/q");
    quotes.FollowRedirects = false;
    out.push_back(quotes);
    return out;
}

// About 200 KB of text past every literal limit: quotes, backslashes, line
// ends, NUL, two- and three-byte characters, and a long run of characters
// outside the BMP (six bytes each in a Java class file).
QString LongText()
{
    const QString unit = S("{\"k\": \"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \\ ' $x `y`\"}\n\t")
        + QChar(0) + QChar(0x01) + QChar(0x2028);
    QString text;
    while (text.size() < 100000)
        text += unit;
    for (int i = 0; i < 20000; ++i)
        text += S("\xf0\x9f\x98\x80");
    text += QString(60000, QLatin1Char('a'));
    return text;
}

// A note without the sentences that name a client's redirect limit.
QString WithoutLimitNotes(const QString& note)
{
    QStringList kept;
    for (const QString& sentence : note.split(S(" (see the code's comment)."), Qt::SkipEmptyParts))
        if (!sentence.contains(S("follows at most")) && !sentence.contains(S("up to a limit of its own")))
            kept << sentence.trimmed() + S(" (see the code's comment).");
    return kept.join(u' ');
}

// Methods as the request model may hold them: HTTP token characters that
// languages read as interpolation or commands, quotes and backslashes.
QStringList OddMethods()
{
    return {S("X`TOUCH$IFS$9PWNED`"), S("X$HOME|#{Y}~^*!&%"), S("A'B\"C\\D${E}$(F)#{G}\\(H)%S"), S("X\\U000A\\N")};
}

} // namespace

TEST(CurlCodeGen, ResolvesTheRequest)
{
    RestSpec s = Spec(" put ", " example.com/a b ");
    s.Headers = S("  Accept : text/html  \n#Off: 1\n\nbroken line\n: no name\nAuthorization: Basic old\r\nX-A:\nX-B;\n");
    s.AuthKind = 2;
    s.AuthToken = S("t");
    s.BodyType = 1;
    s.Body = S("a=1 2\r\nb=x&y\n\nflag\nc=\xc3\xa9=");
    const Request r = Resolve(s);
    EXPECT_EQ(r.method, S(" put ")); // as cURL sends it
    EXPECT_EQ(r.url, S("https://example.com/a b"));
    // "X-A:" leaves the header out; "X-B;" sends it with no value.
    // Values as sent, blanks at the end kept.
    const QList<Header> headers{{S("Accept"), S("text/html  ")},
                                {S("X-B"), S("")},
                                {S("Content-Type"), S("application/x-www-form-urlencoded")}};
    EXPECT_EQ(r.headers, headers);
    EXPECT_EQ(r.removed, QStringList{S("X-A")});
    EXPECT_TRUE(r.hasBody);
    EXPECT_EQ(r.body, S("a=1%202&b=x%26y&flag&c=%C3%A9%3D"));

    // cURL sends its data with any method.
    const struct { const char* method; qint64 bodyType; const char* header; bool hasBody; const char* type; } cases[] = {
        {"GET", 0, "", true, "application/json"},
        {"GET", 3, "", false, nullptr},
        {"HEAD", 2, "", true, "text/plain; charset=utf-8"},
        {"PURGE", 2, "Content-Type:", true, nullptr},
        {"purge", 1, "", true, "application/x-www-form-urlencoded"},
        {"POST", 0, "", true, "application/json"},
        {"patch", 2, "", true, "text/plain; charset=utf-8"},
        {"DELETE", 1, "", true, "application/x-www-form-urlencoded"},
        {"POST", 3, "", false, nullptr},
        {"POST", 0, "content-type: application/vnd.x+json", true, "application/vnd.x+json"},
        {"OPTIONS", 0, "", true, "application/json"},
    };
    for (const auto& c : cases) {
        RestSpec t = Spec(c.method, "http://h");
        t.BodyType = c.bodyType;
        t.Body = S("x=1");
        t.Headers = S(c.header);
        const Request q = Resolve(t);
        EXPECT_EQ(q.hasBody, c.hasBody) << c.method << c.bodyType;
        QString type;
        for (const Header& h : q.headers)
            if (h.name.compare(S("Content-Type"), Qt::CaseInsensitive) == 0)
                type = h.value;
        EXPECT_EQ(type, c.type ? S(c.type) : QString()) << c.method << c.bodyType;
    }
    EXPECT_EQ(Resolve(Spec("", "")).method, S("GET"));
    EXPECT_EQ(Resolve(Spec("GET", "ftp://h/x")).url, S("ftp://h/x"));
}

TEST(CurlCodeGen, LiteralsPerLanguage)
{
    const QString nasty = S("a'b\"c\\d$e`f\n") + QChar(0x01) + S("\xc3\xa9\xf0\x9f\x98\x80");
    const struct { int language; QString expected; } cases[] = {
        {JavaScript, S("'a\\'b\"c\\\\d$e`f\\n\\x01\xc3\xa9\xf0\x9f\x98\x80'")},
        {Python, S("'a\\'b\"c\\\\d$e`f\\n\\x01\xc3\xa9\xf0\x9f\x98\x80'")},
        {PHP, S("\"a'b\\\"c\\\\d\\$e`f\\n\\x01\xc3\xa9\xf0\x9f\x98\x80\"")},
        {Go, S("\"a'b\\\"c\\\\d$e`f\\n\\x01\xc3\xa9\xf0\x9f\x98\x80\"")},
        {CSharp, S("\"a'b\\\"c\\\\d$e`f\\n\\u0001\xc3\xa9\xf0\x9f\x98\x80\"")},
        {Java, S("\"a'b\\\"c\\\\d$e`f\\n\\001\\u00E9\\uD83D\\uDE00\"")},
        {Swift, S("\"a'b\\\"c\\\\d$e`f\\n\\u{1}\xc3\xa9\xf0\x9f\x98\x80\"")},
        {Xojo, S("\"a'b\"\"c\\d$e`f\" + Chr(10) + Chr(1) + \"\xc3\xa9\xf0\x9f\x98\x80\"")},
        {PowerShell, S("\"a'b`\"c\\d`$e``f`n$([char]0x0001)$([char]0x00E9)$([char]::ConvertFromUtf32(0x1F600))\"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Literal(c.language, nasty), c.expected) << LanguageNames()[c.language].toStdString();

    // Plain text keeps the simplest quotes; PHP single quotes escape only \ and '.
    const struct { int language; const char* text; const char* expected; } simple[] = {
        {PHP, "a'b\\c$d", "'a\\'b\\\\c$d'"},
        {PowerShell, "it's $x", "'it''s $x'"},
        {PowerShell, "\xe2\x80\x98q\xe2\x80\x99", "\"$([char]0x2018)q$([char]0x2019)\""},
        {Xojo, "", "\"\""},
        {Xojo, "\n", "Chr(10)"},
        {Xojo, "\n\"\r", "Chr(10) + \"\"\"\" + Chr(13)"},
        {Java, "\\u000A", "\"\\\\u000A\""},
        {Go, "x\xef\xbb\xbf\xc2\x85", "\"x\\uFEFF\\u0085\""},
        {CSharp, "\xe2\x80\xa8", "\"\\u2028\""},
        {JavaScript, "\xe2\x80\xa9", "'\\u2029'"},
        {Swift, "\\(x)", "\"\\\\(x)\""},
    };
    for (const auto& c : simple)
        EXPECT_EQ(Literal(c.language, S(c.text)), S(c.expected)) << c.text;

    // A lone surrogate is written as U+FFFD, as it would be sent.
    EXPECT_EQ(Literal(Go, QString(QChar(0xD800)) + S("x")), S("\"\xef\xbf\xbdx\""));
    EXPECT_EQ(Literal(Java, QString(QChar(0xDC00))), S("\"\\uFFFD\""));
}

// A Java string constant holds at most 65535 bytes of modified UTF-8 and
// fewer than 65535 UTF-16 units: longer text is joined at run time from
// constants that each fit. javac, where it is installed, compiles the table
// and the program reads every text back whole.
TEST(CurlCodeGen, LongJavaStringsAreSplitIntoConstantsThatFit)
{
    const QString emoji = S("\xf0\x9f\x98\x80");
    const struct { QString text; int pieces; } cases[] = {
        {QString(65534, QLatin1Char('a')), 1},
        {QString(65535, QLatin1Char('a')), 2},              // 65535 bytes, but 65535 units
        {QString(65536, QLatin1Char('a')), 2},
        {QString(70000, QLatin1Char('a')), 2},
        {QString(65533, QLatin1Char('a')) + QChar(0xE9), 1}, // 65535 bytes in 65534 units
        {QString(65534, QLatin1Char('a')) + QChar(0xE9), 2},
        {QString(32767, QChar(0xE9)) + S("a"), 1},          // 2 bytes each
        {QString(32768, QChar(0)), 2},                      // NUL takes 2 bytes
        {QString(21845, QChar(0x65E5)), 1},                 // 3 bytes each
        {QString(21846, QChar(0x65E5)), 2},
        {QString(21845, QChar(0x20AC)), 1},
        {QString(21846, QChar(0x20AC)), 2},
        {emoji.repeated(10922) + S("abc"), 1},              // 6 bytes each: 65532 + 3
        {emoji.repeated(10922) + S("abcd"), 2},
        {QString(65529, QLatin1Char('a')) + emoji, 1},      // the pair ends at byte 65535
        {QString(65530, QLatin1Char('a')) + emoji, 2},
        {QString(65533, QLatin1Char('a')) + emoji, 2},      // would end at unit 65535
        {QString(65533, QLatin1Char('a')) + emoji + S("b"), 2},
        {emoji.repeated(30000), 3},
        {QString(21846, QChar(0xDC00)), 2},                 // lone surrogates go as U+FFFD, 3 bytes
        {QString(65534, QLatin1Char('a')) + QChar(0xD800), 2},
        {QString(200000, QLatin1Char('"')), 4},
    };
    QStringList literals;
    for (const auto& c : cases) {
        const QString lit = Literal(Java, c.text);
        const bool joined = lit.startsWith(S("String.join(\"\", \""));
        EXPECT_EQ(joined ? int(lit.count(S("\", \""))) : 1, c.pieces) << c.text.size();
        EXPECT_EQ(joined, lit.endsWith(S("\")"))) << c.text.size();
        // No piece ends between the two halves of a pair.
        EXPECT_FALSE(lit.contains(S("\\uD83D\", \""))) << c.text.size();
        literals.append(lit);
    }
    EXPECT_FALSE(Literal(Java, S("aaaa") + emoji.repeated(10923)).contains(S("\\uD83D\", \"")));

    const QString javac = QStandardPaths::findExecutable(S("javac"));
    const QString java = QStandardPaths::findExecutable(S("java"));
    if (!javac.isEmpty() && !java.isEmpty()) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(WriteFile(dir.filePath(S("Boundary.java")),
                              S("public class Boundary {\n  public static void main(String[] a) {\n    String[] xs = {\n")
                                  + literals.join(S(",\n"))
                                  + S("};\n    for (String x : xs) System.out.println(x.length() + \" \" + x.hashCode());\n"
                                      "  }\n}\n")));
        const ToolRun compiled = RunTool(javac, {S("-d"), S("."), S("Boundary.java")}, dir.path());
        ASSERT_TRUE(compiled.started);
        ASSERT_EQ(compiled.exitCode, 0) << compiled.err.left(2000).toStdString();
        const ToolRun run = RunTool(java, {S("-cp"), S("."), S("Boundary")}, dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList expected;
        for (const auto& c : cases) {
            // What the program holds: lone surrogates as U+FFFD; String.hashCode over UTF-16 units.
            QString sent = c.text;
            for (qsizetype i = 0; i < sent.size(); ++i) {
                if (sent.at(i).isHighSurrogate() && i + 1 < sent.size() && sent.at(i + 1).isLowSurrogate())
                    ++i;
                else if (sent.at(i).isSurrogate())
                    sent[i] = QChar(0xFFFD);
            }
            qint32 hash = 0;
            for (const QChar ch : sent)
                hash = qint32(quint32(hash) * 31u + ch.unicode());
            expected.append(QString::number(sent.size()) + QLatin1Char(' ') + QString::number(hash));
        }
        EXPECT_EQ(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    }

    // C# keeps all string literals in one 16 MB table: a very long one goes as UTF-8 data.
    const QString big(5 * 1024 * 1024, QLatin1Char('a'));
    EXPECT_TRUE(Literal(CSharp, big).startsWith(S("System.Text.Encoding.UTF8.GetString(\"aaa")));
    EXPECT_TRUE(Literal(CSharp, big).endsWith(S("aaa\"u8)")));
    EXPECT_EQ(Literal(CSharp, QString(3 * 1024 * 1024, QLatin1Char('a'))).front(), QLatin1Char('"'));
    RestSpec twice = Spec("POST", "");
    twice.Url = S("https://example.com/") + QString(3 * 1024 * 1024, QLatin1Char('u'));
    twice.BodyType = 2;
    twice.Body = QString(3 * 1024 * 1024, QLatin1Char('b'));
    const QString code = Generate(twice, CSharp).code;
    EXPECT_TRUE(code.contains(S("System.Text.Encoding.UTF8.GetString(\"bbb"))) << code.left(300).toStdString();
    EXPECT_FALSE(code.contains(S("System.Text.Encoding.UTF8.GetString(\"https")));
}

// The literals read back to the same text in the languages this machine has.
TEST(CurlCodeGen, LiteralsRoundTripThroughTheirLanguages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList texts = NastyTexts() + OddMethods();
    texts.append(QString(QChar(0xD800)) + S("lone"));
    texts.append(LongText());
    QStringList expected;
    for (const QString& t : texts) {
        QString fixed = t;
        fixed.replace(QChar(0xD800), QChar(0xFFFD));
        expected.append(HexUtf8(fixed));
    }

    struct Check {
        const char* program;
        int language;
        const char* file;
        QString head;
        QString tail;
        QStringList args;
    };
    const Check checks[] = {
        {"node", JavaScript, "lit.mjs", S("const xs = ["),
         S("];\nfor (const x of xs) console.log(Buffer.from(x, 'utf8').toString('hex'));\n"), {S("lit.mjs")}},
        {"python3", Python, "lit.py", S("xs = ["), S("]\nfor x in xs:\n    print(x.encode('utf-8').hex())\n"),
         {S("lit.py")}},
        {"java", Java, "Lit.java",
         S("import java.nio.charset.StandardCharsets;\npublic class Lit {\n  public static void main(String[] a) {\n"
           "    String[] xs = {"),
         S("};\n    for (String x : xs) {\n      StringBuilder sb = new StringBuilder();\n"
           "      for (byte b : x.getBytes(StandardCharsets.UTF_8)) sb.append(String.format(\"%02x\", b));\n"
           "      System.out.println(sb);\n    }\n  }\n}\n"),
         {S("Lit.java")}},
    };
    int ran = 0;
    for (const Check& c : checks) {
        const QString program = QStandardPaths::findExecutable(S(c.program));
        if (program.isEmpty())
            continue;
        QStringList literals;
        for (const QString& t : texts)
            literals.append(Literal(c.language, t));
        ASSERT_TRUE(WriteFile(dir.filePath(S(c.file)), c.head + literals.join(S(",\n")) + c.tail));
        const ToolRun run = RunTool(program, c.args, dir.path());
        ASSERT_TRUE(run.started) << c.program;
        ASSERT_EQ(run.exitCode, 0) << c.program << run.err.toStdString();
        QStringList lines = run.out.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        EXPECT_EQ(lines, expected) << c.program;
        ++ran;
    }
    if (ran == 0)
        GTEST_SKIP() << "no node, python3 or java here";
}

// The whole snippets pass the languages' own checks. Each checker reads all
// the requests' snippets at once where it can (javac starts slowly).
TEST(CurlCodeGen, SnippetsPassTheLanguagesChecks)
{
    struct Check {
        const char* program;
        int language;
        const char* pattern; // file name, %1 the request's number
        QStringList args;    // before the file names
        bool oneFileEach;
    };
    const Check checks[] = {
        {"node", JavaScript, "snippet%1.mjs", {S("--check")}, true},
        {"python3", Python, "snippet%1.py", {S("-m"), S("py_compile")}, false},
        {"javac", Java, "Main%1.java", {S("-d"), S("classes")}, false},
        {"php", PHP, "snippet%1.php", {S("-l")}, true},
        {"gofmt", Go, "snippet%1.go", {S("-l")}, false},
    };
    std::vector<RestSpec> requests = Requests();
    RestSpec longBody = Spec("POST", "https://example.com/long");
    longBody.BodyType = 2;
    longBody.Body = LongText();
    requests.push_back(longBody);
    int ran = 0;
    for (const Check& c : checks) {
        const QString program = QStandardPaths::findExecutable(S(c.program));
        if (program.isEmpty())
            continue;
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QStringList files;
        QString all;
        for (size_t i = 0; i < requests.size(); ++i) {
            const Output out = Generate(requests[i], c.language);
            ASSERT_TRUE(out.complete);
            QString code = out.code;
            // One class name per file, so javac takes them together.
            if (c.language == Java)
                code.replace(S("public class Main "), S("public class Main%1 ").arg(i));
            const QString file = S(c.pattern).arg(i);
            ASSERT_TRUE(WriteFile(dir.filePath(file), code));
            files.append(file);
            all += S("--- ") + file + S("\n") + code;
        }
        const auto check = [&](const QStringList& names) {
            const ToolRun run = RunTool(program, c.args + names, dir.path());
            ASSERT_TRUE(run.started) << c.program;
            EXPECT_EQ(run.exitCode, 0) << c.program << "\n" << run.err.toStdString() << "\n" << all.toStdString();
            // gofmt -l lists the files it would change.
            if (S(c.program) == S("gofmt"))
                EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString() << all.toStdString();
        };
        if (c.oneFileEach) {
            for (const QString& file : files)
                check({file});
        } else {
            check(files);
        }
        ++ran;
    }
    if (ran == 0)
        GTEST_SKIP() << "none of node, python3, javac, php or gofmt is here";
}

TEST(CurlCodeGen, SnippetsUseEachApisOwnSwitches)
{
    const std::vector<RestSpec> requests = Requests();
    const RestSpec& get = requests[0];
    const RestSpec& post = requests[1];
    const RestSpec& patch = requests[2];
    const RestSpec& head = requests[3];
    const RestSpec& purge = requests[4];
    const struct { const RestSpec* spec; int language; std::vector<const char*> has; std::vector<const char*> hasNot; } cases[] = {
        {&get, JavaScript, {"await fetch('https://api.example.com/items?q=1&page=2', {", "signal: AbortSignal.timeout(30000)"},
         {"method:", "redirect:", "headers:"}},
        {&post, JavaScript, {"method: 'POST'", "redirect: 'manual'", "'Cookie': 'a=1; b=2'", "'X-Trace': 'a\"b\\'c\\\\d $x, second'",
                             "'Authorization': 'Basic dXPDqXI6cDphJ3MicyQ='", "no per-request switch"},
         {"X-Off", "AbortSignal"}},
        {&patch, JavaScript, {"'Authorization': 'Bearer tok\\'en\"1'", "body: 'name=J%C3%B6rg%20%26%20Co&email=a%2Bb%40example.com&note=50%25%20off'"}, {}},
        {&get, Python, {"method = 'GET'\n", "response = session.send(\n    prepared,\n    timeout=30,\n)", "prepared.url = url\n"},
         {"allow_redirects", "headers=", "Content-Length"}},
        {&post, Python, {"method = 'POST'\n", "auth=('us\xc3\xa9r'.encode('utf-8'), 'p:a\\'s\"s$')", "allow_redirects=False", "verify=False",
                         ".encode('utf-8')", "data=data"},
         {"timeout="}},
        {&head, Python, {"method = 'HEAD'\n"}, {"data=", "allow_redirects"}},
        {&purge, Python, {"method = 'PURGE'\n", "allow_redirects=False", "data = 'ignored'", "data=data,"}, {}},
        {&patch, Python, {"'Authorization': 'Bearer tok\\'en\"1'"}, {"auth="}},
        {&get, PHP, {"<?php", "curl_init('https://api.example.com/items?q=1&page=2')", "CURLOPT_FOLLOWLOCATION => true",
                     "CURLOPT_TIMEOUT => 30"},
         {"CURLOPT_CUSTOMREQUEST", "CURLOPT_POST "}},
        {&post, PHP, {"CURLOPT_POST => true", "CURLOPT_USERNAME => 'us\xc3\xa9r'", "CURLOPT_SSL_VERIFYPEER => false",
                      "CURLOPT_POSTFIELDS => \"{\\\"name\\\"", "\\${x}"},
         {"CURLOPT_FOLLOWLOCATION", "CURLOPT_TIMEOUT"}},
        {&head, PHP, {"CURLOPT_NOBODY => true"}, {}},
        {&purge, PHP, {"CURLOPT_CUSTOMREQUEST => 'PURGE'", "CURLOPT_POSTFIELDS => 'ignored'"}, {"CURLOPT_POST "}},
        {&post, Go, {"\"crypto/tls\"", "http.NewRequest(http.MethodPost, \"https://example.com/upload\", body)",
                     "req.Header.Set(\"X-Trace\", \"a\\\"b'c\\\\d $x\")", "req.Header.Add(\"X-Trace\", \"second\")",
                     "req.SetBasicAuth(\"us\xc3\xa9r\", \"p:a's\\\"s$\")", "InsecureSkipVerify: true",
                     "http.ErrUseLastResponse", "client := &http.Client{}"},
         {"\"time\""}},
        {&head, Go, {"req.Host = \"other.example\"", "http.MethodHead", "nil)", "if len(via) > 50 {"},
         {"strings", "ErrUseLastResponse"}},
        {&purge, Go, {"http.NewRequest(\"PURGE\""}, {}},
        {&post, CSharp, {"AllowAutoRedirect = false", "DangerousAcceptAnyServerCertificateValidator",
                         "HttpMethod.Post", "new AuthenticationHeaderValue(\"Basic\"",
                         "request.Content.Headers.Remove(\"Content-Type\");\nrequest.Content.Headers.TryAddWithoutValidation(\"Content-Type\", \"application/json\");"},
         {"client.Timeout"}},
        {&head, CSharp, {"HttpMethod.Head", "Content-* headers only with a body"}, {"StringContent"}},
        {&purge, CSharp, {"new HttpMethod(\"PURGE\")"}, {}},
        {&get, Java, {".followRedirects(HttpClient.Redirect.NORMAL)", ".timeout(Duration.ofSeconds(30))", ".GET()"}, {}},
        {&post, Java, {".POST(HttpRequest.BodyPublishers.ofString(", "needs an SSLContext", "Base64.getEncoder()",
                       "\"us\\u00E9r:p:a's\\\"s$\""},
         {"followRedirects", "Duration"}},
        {&patch, Java, {".method(\"PATCH\", HttpRequest.BodyPublishers.ofString("}, {}},
        {&head, Java, {".method(\"HEAD\", HttpRequest.BodyPublishers.noBody())", "does not let code set Host and Content-Length"},
         {".header(\"Host\"", ".header(\"Content-Length\""}},
        {&get, Swift, {"URLSession.shared.data(for: request)", "request.timeoutInterval = 30"}, {"httpMethod", "SessionDelegate"}},
        {&post, Swift, {"willPerformHTTPRedirection", "serverTrust", "request.addValue(\"second\", forHTTPHeaderField: \"X-Trace\")",
                        "request.httpMethod = \"POST\"", "request.httpBody = Data("},
         {}},
        {&get, Xojo, {"connection.SendSync(\"GET\", \"https://api.example.com/items?q=1&page=2\", 30)"}, {"follows redirects itself"}},
        {&post, Xojo, {"connection.SetRequestContent(", ", \"application/json\")", "AllowCertificateValidation = False",
                       "EncodeBase64(\"us\xc3\xa9r:p:a's\"\"s$\", 0)", "follows redirects itself"},
         {"RequestHeader(\"Content-Type\")"}},
        {&get, PowerShell, {"Uri = 'https://api.example.com/items?q=1&page=2'", "Method = 'Get'", "TimeoutSec = 30",
                            "Invoke-RestMethod @params"},
         {"Headers ="}},
        {&post, PowerShell, {"Method = 'Post'", "ContentType = 'application/json'", "MaximumRedirection = 0",
                             "SkipCertificateCheck = $true", "'Authorization' = \"Basic $credentials\"",
                             "[Text.Encoding]::UTF8.GetBytes($body)", "`${x}"},
         {"'Content-Type' ="}},
        {&purge, PowerShell, {"CustomMethod = 'PURGE'"}, {"    Method = '"}},
    };
    for (const auto& c : cases) {
        const Output out = Generate(*c.spec, c.language);
        ASSERT_TRUE(out.complete);
        for (const char* text : c.has)
            EXPECT_TRUE(out.code.contains(S(text)))
                << LanguageNames()[c.language].toStdString() << " lacks " << text << "\n" << out.code.toStdString();
        for (const char* text : c.hasNot)
            EXPECT_FALSE(out.code.contains(S(text)))
                << LanguageNames()[c.language].toStdString() << " has " << text << "\n" << out.code.toStdString();
    }
}

// cURL sends its data with whatever method the command gives, and the
// method as written: every snippet does the same, or says why it cannot.
TEST(CurlCodeGen, SnippetsSendTheBodyAndMethodTheCommandSends)
{
    const auto purge = RestSupport::ParseCurl(
        S("curl -X PURGE 'http://127.0.0.1:8777/cache/body' -H 'Content-Type: text/plain' -d 'hello=1'"));
    const auto get = RestSupport::ParseCurl(S("curl -X GET 'http://127.0.0.1:8777/q' -d 'hello=1'"));
    const auto lower = RestSupport::ParseCurl(S("curl -X purge 'http://127.0.0.1:8777/cache/lower?id=2' -d 'hello=1'"));
    const auto lowerGet = RestSupport::ParseCurl(S("curl -X get 'http://127.0.0.1:8777/lower'"));
    ASSERT_TRUE(purge && get && lower && lowerGet);
    using Texts = std::vector<const char*>;
    // For each command: what the code holds, and a piece of the note (empty: no note).
    struct Expect {
        Texts has;
        const char* note;
    };
    const struct { int language; Expect purge, get, lower, lowerGet; } cases[] = {
        {JavaScript,
         {{"method: 'PURGE',", "'Content-Type': 'text/plain',", "body: 'hello=1',"}, ""},
         {{"// fetch cannot send a body with GET or HEAD"}, "fetch cannot send a body with GET or HEAD"},
         {{"method: 'purge',", "body: 'hello=1',"}, ""},
         {{"method: 'get',", "// fetch sends this method in upper case"}, "fetch sends the method in upper case"}},
        {Python,
         {{"data = 'hello=1'", "method = 'PURGE'\n", "requests.Request(\n    method,\n    url,\n    headers=headers,\n    data=data,"}, ""},
         {{"method = 'GET'\n", "requests.Request(\n    method,\n    url,\n    headers=headers,\n    data=data,"}, ""},
         {{"method = 'purge'\n", "data=data,", "prepared.method = method\n"}, ""},
         {{"method = 'get'\n", "prepared.method = method\n", "    timeout=30,\n    allow_redirects=False,\n)"}, ""}},
        {PHP,
         {{"CURLOPT_CUSTOMREQUEST => 'PURGE',", "CURLOPT_POSTFIELDS => 'hello=1',"}, ""},
         {{"CURLOPT_CUSTOMREQUEST => 'GET',", "CURLOPT_POSTFIELDS => 'hello=1',"}, ""},
         {{"CURLOPT_CUSTOMREQUEST => 'purge',", "CURLOPT_POSTFIELDS => 'hello=1',"}, ""},
         {{"CURLOPT_CUSTOMREQUEST => 'get',"}, ""}},
        {Go,
         {{"body := strings.NewReader(\"hello=1\")\n\treq, err := http.NewRequest(\"PURGE\", "
           "\"http://127.0.0.1:8777/cache/body\", body)"},
          ""},
         {{"http.NewRequest(http.MethodGet, \"http://127.0.0.1:8777/q\", body)"}, ""},
         {{"http.NewRequest(\"purge\", \"http://127.0.0.1:8777/cache/lower?id=2\", body)"}, ""},
         {{"http.NewRequest(\"get\", \"http://127.0.0.1:8777/lower\", nil)"}, ""}},
        {CSharp,
         {{"new HttpMethod(\"PURGE\")", "request.Content = new StringContent(\"hello=1\", Encoding.UTF8);"}, ""},
         {{"HttpMethod.Get", "request.Content = new StringContent(\"hello=1\", Encoding.UTF8);"}, ""},
         {{"new HttpMethod(\"purge\")", "new StringContent(\"hello=1\""}, ""},
         {{"new HttpMethod(\"get\")", "// HttpClient sends this method in upper case"},
          "HttpClient sends the method in upper case"}},
        {Java,
         {{".method(\"PURGE\", HttpRequest.BodyPublishers.ofString(\"hello=1\"))"}, ""},
         {{".method(\"GET\", HttpRequest.BodyPublishers.ofString(\"hello=1\"))"}, ""},
         {{".method(\"purge\", HttpRequest.BodyPublishers.ofString(\"hello=1\"))"}, ""},
         {{".method(\"get\", HttpRequest.BodyPublishers.noBody())"}, "HttpClient sends Content-Length: 0"}},
        {Swift,
         {{"request.httpMethod = \"PURGE\"", "request.httpBody = Data(\"hello=1\".utf8)"}, ""},
         {{"request.httpBody = Data(\"hello=1\".utf8)", "// URLSession on Apple systems fails a GET request"},
          "URLSession on Apple systems fails a GET request that has a body"},
         {{"request.httpMethod = \"purge\"", "request.httpBody = Data(\"hello=1\".utf8)"}, ""},
         {{"request.httpMethod = \"get\""}, ""}},
        {Xojo,
         {{"connection.SetRequestContent(\"hello=1\", \"text/plain\")", "connection.SendSync(\"PURGE\", "}, ""},
         {{"connection.SetRequestContent(\"hello=1\", ", "connection.SendSync(\"GET\", "}, ""},
         {{"connection.SetRequestContent(\"hello=1\", ", "connection.SendSync(\"purge\", "}, ""},
         {{"connection.SendSync(\"get\", "}, ""}},
        {PowerShell,
         {{"$body = 'hello=1'", "CustomMethod = 'PURGE'", "Body = $body", "ContentType = 'text/plain'"}, ""},
         {{"$body = 'hello=1'", "Method = 'Get'", "Body = $body"}, ""},
         {{"CustomMethod = 'purge'", "Body = $body", "# Invoke-RestMethod sends this method in upper case"},
          "Invoke-RestMethod sends the method in upper case"},
         {{"CustomMethod = 'get'"}, "Invoke-RestMethod sends the method in upper case"}},
    };
    for (const auto& c : cases) {
        const std::pair<const RestSpec*, const Expect*> rows[] = {
            {&*purge, &c.purge}, {&*get, &c.get}, {&*lower, &c.lower}, {&*lowerGet, &c.lowerGet}};
        for (const auto& [spec, want] : rows) {
            const Output out = Generate(*spec, c.language);
            SCOPED_TRACE(LanguageNames()[c.language].toStdString() + " " + spec->Method.toStdString() + "\n"
                         + out.code.toStdString());
            for (const char* text : want->has)
                EXPECT_TRUE(out.code.contains(S(text))) << text;
            // The body is in the code unless the note says why not.
            const bool dropped = S(want->note).startsWith(S("fetch cannot send a body"));
            if (!spec->Body.isEmpty())
                EXPECT_EQ(out.code.contains(S("hello=1")), !dropped);
            if (*want->note)
                EXPECT_TRUE(out.note.contains(S(want->note))) << out.note.toStdString();
            else
                EXPECT_TRUE(out.note.isEmpty()) << out.note.toStdString();
        }
    }
}

// Every language writes a method it has no name for as one string literal
// of its own (whose round trip is checked above), and nowhere as code.
TEST(CurlCodeGen, MethodsAreWrittenAsLiterals)
{
    const struct { int language; const char* pattern; } places[] = {
        {JavaScript, "  method: %1,\n"},
        {Python, "\nmethod = %1\n"},
        {PHP, "    CURLOPT_CUSTOMREQUEST => %1,\n"},
        {Go, "req, err := http.NewRequest(%1, "},
        {CSharp, "new HttpRequestMessage(new HttpMethod(%1), "},
        {Java, ".method(%1, HttpRequest.BodyPublishers.noBody())\n"},
        {Swift, "request.httpMethod = %1\n"},
        {Xojo, "connection.SendSync(%1, "},
        {PowerShell, "    CustomMethod = %1\n"},
    };
    for (const QString& method : OddMethods()) {
        RestSpec spec;
        spec.Method = method.toLower();
        spec.Url = S("https://h.example/p");
        for (const auto& p : places) {
            const QString code = Generate(spec, p.language).code;
            const QString literal = Literal(p.language, spec.Method);
            SCOPED_TRACE(LanguageNames()[p.language].toStdString() + "\n" + code.toStdString());
            EXPECT_EQ(code.count(S(p.pattern).arg(literal)), 1);
            // The literal is the only place the method shows, in any letter case.
            QString rest = code;
            rest.replace(literal, QString());
            EXPECT_FALSE(rest.contains(spec.Method, Qt::CaseInsensitive));
            for (const char* piece : {"TOUCH", "HOME", "${E}", "$(F)", "#{G}"})
                if (method.contains(S(piece)))
                    EXPECT_FALSE(rest.contains(S(piece), Qt::CaseInsensitive)) << piece;
        }
    }
}

TEST(CurlCodeGen, LongBodiesAreBounded)
{
    RestSpec s = Spec("POST", "https://example.com");
    s.BodyType = 2;
    // Control characters grow the most when escaped.
    s.Body = QString(100000, QChar(0x01));
    for (int language = 0; language < LanguageCount; ++language) {
        const Output whole = Generate(s, language);
        EXPECT_TRUE(whole.complete);
        EXPECT_GT(whole.code.size(), s.Body.size());
        Limits small;
        small.maxChars = whole.code.size() - 1;
        const Output cut = Generate(s, language, small);
        EXPECT_FALSE(cut.complete) << language;
        EXPECT_TRUE(cut.code.isEmpty());
    }
    std::atomic<bool> cancel{true};
    Limits cancelled;
    cancelled.cancel = &cancel;
    EXPECT_FALSE(Generate(s, Go, cancelled).complete);
}

TEST(CurlCodeGen, Menu)
{
    EXPECT_EQ(LanguageNames(), (QStringList{S("JavaScript"), S("Python"), S("PHP"), S("Go"), S("C#"), S("Java"), S("Swift"),
                                            S("Xojo"), S("PowerShell")}));
    EXPECT_EQ(ApiName(Go), S("net/http"));
    EXPECT_EQ(ClampLanguage(8), 8);
    EXPECT_EQ(ClampLanguage(9), 0);
    EXPECT_EQ(ClampLanguage(-1), 0);
}

TEST(CurlToCodeLogic, Convert)
{
    const struct { const char* input; int language; bool isError; const char* status; const char* code; } cases[] = {
        {"", 0, false, "Paste a cURL command to turn it into code.", nullptr},
        {"  \n ", 3, false, "Paste a cURL command to turn it into code.", nullptr},
        {"wget https://example.com", 0, true, "That is not a cURL command. It should start with \"curl\".", nullptr},
        {"curly https://example.com", 0, true, "That is not a cURL command. It should start with \"curl\".", nullptr},
        {"curl -X POST", 0, true, "That cURL command has no URL.", nullptr},
        {"curl example.com/a", 1, false, "Python (requests): GET example.com", "url = 'http://example.com/a'"},
        {"$ curl -X PUT 'https://api.example.com/x' -H 'X-A: 1' -d 'a=1'", 3, false,
         "Go (net/http): PUT api.example.com", "req.Header.Set(\"X-A\", \"1\")"},
        {"curl -d @payload.json https://h.example/up", 4, false,
         "C# (HttpClient): POST h.example. cURL reads these from a file or standard input; the request holds them as "
         "text: -d @payload.json.",
         "new StringContent(\"@payload.json\""},
        // What the code does not carry is named, as the REST Client's import names it.
        {"curl --compressed -m 0 --data-urlencode 'x@file' -d a=1 https://h.example/up", 1, false,
         "Python (requests): POST h.example. cURL reads these from a file or standard input; the request holds them "
         "as text: --data-urlencode x@file. Not carried into the request, so what is sent differs from cURL there: "
         "--compressed. -m 0 means no time limit to cURL; the request waits 60 seconds, the longest time-out.",
         "timeout=60,"},
        {"curl --max-redirs 2 -L -e 'http://r/;auto' http://h.example/", 2, false,
         "PHP (cURL): GET h.example. Not carried into the request, so what is sent differs from cURL there: "
         "--max-redirs 2, -e 'http://r/;auto'.",
         "CURLOPT_FOLLOWLOCATION => true,"},
        // Refused as the REST Client's import refuses it: bytes that are not
        // UTF-8 text (never sent as U+FFFD) and a header line holding a CR.
        {"curl -d $'\\xff\\xfe' http://h.example/", 0, true,
         "Could not convert the cURL command: -d holds bytes that are not UTF-8 text, which the request cannot carry.",
         nullptr},
        {"curl -H $'X-B: \\xff' http://h.example/", 1, true,
         "Could not convert the cURL command: -H holds bytes that are not UTF-8 text, which the request cannot carry.",
         nullptr},
        {"curl $'http://h.example/\\xff'", 2, true,
         "Could not convert the cURL command: the address holds bytes that are not UTF-8 text, which the request "
         "cannot carry.",
         nullptr},
        {"curl -H $'X-A: a\\r\\n b' http://h.example/", 0, true,
         "Could not convert the cURL command: a header line holds a line break or NUL character, which cannot be sent.",
         nullptr},
        {"CURL https://example.com", 99, false, "JavaScript (fetch): GET example.com", "await fetch('https://example.com'"},
        // Redirects the client follows otherwise than cURL are said.
        {"curl -L -X DELETE http://h.example/", 1, false,
         "Python (requests): DELETE h.example. requests goes on with a GET after a 302 or 303 redirect of this method; "
         "the command keeps the method there (see the code's comment).",
         "# requests goes on with a GET after a 302 or 303 redirect of this method; the command keeps the method "
         "there.\n"},
        {"curl -L -H 'Cookie: z=1' http://h.example/", 1, false,
         "Python (requests): GET h.example. requests leaves the Cookie header out after a redirect, to any address (it "
         "sends its session's cookies instead); cURL sends a Cookie header given with -H only to the first address's "
         "host and port, and -b's cookies to every address (see the code's comment).",
         "'Cookie': 'z=1',"},
        // Form fields are not modelled: said, and the method stays cURL's.
        {"curl -F 'name=Ada' -F 'age=36' https://h.example", 1, false,
         "Python (requests): POST h.example. The form fields (-F) were left out: multipart bodies are not supported. "
         "requests sends Content-Length: 0 with a request of this method that has no body; the command sends none "
         "(see the code's comment).",
         "method = 'POST'\n"},
        {"curl --form-string a=1 -d @f https://h.example", 3, false,
         "Go (net/http): POST h.example. The form fields (-F) were left out: multipart bodies are not supported. cURL "
         "reads these from a file or standard input; the request holds them as text: -d @f.",
         "strings.NewReader(\"@f\")"},
        // Data goes with any method, and the method as written.
        {"curl -X PURGE 'http://127.0.0.1:8777/cache/body' -H 'Content-Type: text/plain' -d 'hello=1'", 0, false,
         "JavaScript (fetch): PURGE 127.0.0.1", "body: 'hello=1',"},
        {"curl -X GET 'http://127.0.0.1:8777/q' -d 'hello=1'", 0, false,
         "JavaScript (fetch): GET 127.0.0.1. fetch cannot send a body with GET or HEAD; the code leaves the command's "
         "body out (see its comment).",
         "// fetch cannot send a body with GET or HEAD: the command's body is left out.\n"},
        {"curl -X GET 'http://127.0.0.1:8777/q' -d 'hello=1'", 1, false, "Python (requests): GET 127.0.0.1",
         "data=data,"},
        {"curl -X purge 'http://127.0.0.1:8777/cache/lower?id=2' -d 'hello=1'", 3, false,
         "Go (net/http): purge 127.0.0.1", "http.NewRequest(\"purge\", "},
        {"curl -X purge 'http://127.0.0.1:8777/cache/lower?id=2'", 1, false,
         "Python (requests): purge 127.0.0.1. requests sends Content-Length: 0 with a request of this method that has "
         "no body; the command sends none (see the code's comment).",
         "prepared.method = method\n"},
        {"curl -X HEAD -d @f https://h.example", 3, false,
         "Go (net/http): HEAD h.example. cURL reads these from a file or standard input; the request holds them as "
         "text: -d @f.",
         "http.NewRequest(http.MethodHead, \"https://h.example\", body)"},
        // Header values outside ASCII: sent as UTF-8 where the client can, else said.
        {"curl -H 'X-Name: \xe6\xbc\xa2\xe5\xad\x97' https://h.example", 0, false, "JavaScript (fetch): GET h.example",
         "'X-Name': utf8('\xe6\xbc\xa2\xe5\xad\x97'),"},
        {"curl -H 'X-Name: \xe6\xbc\xa2\xe5\xad\x97' https://h.example", 1, false, "Python (requests): GET h.example",
         "'X-Name': '\xe6\xbc\xa2\xe5\xad\x97'.encode('utf-8'),"},
        {"curl -H 'X-Name: \xe6\xbc\xa2\xe5\xad\x97' https://h.example", 4, false, "C# (HttpClient): GET h.example",
         "RequestHeaderEncodingSelector = (_, _) => Encoding.UTF8,"},
        {"curl -H 'X-Name: \xe6\xbc\xa2\xe5\xad\x97' https://h.example", 5, false,
         "Java (java.net.http): GET h.example. Java's HttpClient does not reliably send header values outside ASCII; "
         "the code sends those characters percent-encoded (see its comment). HttpClient sends Content-Length: 0 with "
         "a request that has no body; the command sends none (see the code's comment).",
         ".header(\"X-Name\", \"%E6%BC%A2%E5%AD%97\")"},
        {"curl -H 'X-Name: \xe6\xbc\xa2\xe5\xad\x97' https://h.example", 8, false,
         "PowerShell (Invoke-RestMethod): GET h.example. Invoke-RestMethod does not reliably send header values outside "
         "ASCII; the code sends those characters percent-encoded (see its comment).",
         "# Invoke-RestMethod does not reliably send header values outside ASCII"},
    };
    for (const auto& c : cases) {
        const CurlToCodeLogic::Result r = CurlToCodeLogic::Convert(S(c.input), c.language);
        EXPECT_EQ(r.isError, c.isError) << c.input;
        EXPECT_EQ(r.status, S(c.status)) << c.input;
        if (c.code)
            EXPECT_TRUE(r.output.contains(S(c.code))) << c.input << "\n" << r.output.toStdString();
        else
            EXPECT_TRUE(r.output.isEmpty()) << c.input;
    }
    // Long code: a shortened copy to show, the whole code to copy.
    const QString longBody(CurlToCodeLogic::PreviewChars, QLatin1Char('a'));
    const CurlToCodeLogic::Result big =
        CurlToCodeLogic::Convert(S("curl -d '") + longBody + S("b' https://h.example -H 'X-Long: ") + longBody + S("'"), 3);
    EXPECT_FALSE(big.isError);
    EXPECT_TRUE(big.output.contains(longBody + S("b\")")));
    EXPECT_LT(big.preview.size(), 10000);
    EXPECT_TRUE(big.preview.contains(S("aaa\u2026\")")));
    EXPECT_EQ(big.status, S("Go (net/http): POST h.example. Long texts are cut short here; Copy and Save\u2026 give all ")
                              + QLocale(QLocale::English).toString(big.output.size()) + S(" characters."));
    EXPECT_TRUE(CurlToCodeLogic::Convert(S("curl https://h.example"), 0).preview.isEmpty());

    std::atomic<bool> cancel{true};
    EXPECT_TRUE(CurlToCodeLogic::Convert(S("curl https://example.com -d '") + QString(200000, QChar(0x41)) + S("'"),
                                         0, &cancel)
                    .cancelled);
}

// The sample is a command the reader takes in full, and a snippet in every language.
TEST(CurlToCodeLogic, Sample)
{
    const std::optional<RestSpec> spec = RestSupport::ParseCurl(CurlToCodeLogic::Sample());
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->EffectiveMethod(), S("POST"));
    EXPECT_EQ(spec->AuthKind, 1);
    // No -L: a POST the command names would keep its method on a redirect,
    // which fetch and requests cannot do, and the sample would open with a note.
    EXPECT_FALSE(spec->FollowRedirects);
    EXPECT_EQ(spec->TimeoutSeconds, 20);
    for (int language = 0; language < LanguageCount; ++language) {
        const CurlToCodeLogic::Result r = CurlToCodeLogic::Convert(CurlToCodeLogic::Sample(), language);
        EXPECT_FALSE(r.isError);
        EXPECT_FALSE(r.output.isEmpty());
    }
}

// The snippets that this machine can run send the request the model
// describes to a loopback server: method, target, headers and body bytes.
TEST(CurlCodeGen, SnippetsSendTheRequestToALoopbackServer)
{
    struct Runner {
        const char* program;
        int language;
        const char* probe; // a module the snippet needs; checked first
    };
    const Runner runners[] = {
        {"node", JavaScript, nullptr},
        {"python3", Python, "requests"},
        {"java", Java, nullptr},
    };
    RestTestServer server;
    const QString base = server.Base();

    RestSpec post = Spec("POST", "");
    post.Url = base + S("/orders/7?q=caf%C3%A9&x=1");
    post.Headers = S("Accept: application/json\nX-Trace: a\"b'c\\d $x {y} `z`\nX-Empty;");
    post.AuthKind = 1;
    post.AuthUser = S("us\xc3\xa9r");
    post.AuthPass = S("p:a's\"s$");
    post.Body = S("{\"name\": \"caf\xc3\xa9 \xf0\x9f\x98\x80\", \"tpl\": \"${x} `y` \\\\(z)\"}\n\tend") + QChar(0x01);
    RestSpec purge = Spec("PURGE", "");
    purge.Url = base + S("/cache");
    purge.AuthKind = 2;
    purge.AuthToken = S("t0k'en");
    RestSpec form = Spec("PATCH", "");
    form.Url = base + S("/u");
    form.BodyType = 1;
    form.Body = S("name=J\xc3\xb6rg & Co\nnote=50% off");
    // Header values outside Latin-1 and ASCII: cURL sends their UTF-8 bytes.
    RestSpec utf8 = Spec("GET", "");
    utf8.Url = base + S("/u8");
    utf8.Headers = S("X-Name: \xe6\xbc\xa2\xe5\xad\x97\nX-Latin: caf\xc3\xa9\nX-Plain: ok");
    utf8.AuthKind = 2;
    utf8.AuthToken = S("t\xc3\xb6k\xf0\x9f\x98\x80");
    // Headers left out ("Name:"): a body with no type, and no Referer.
    RestSpec typeless = Spec("POST", "");
    typeless.Url = base + S("/typeless");
    typeless.Headers = S("Content-Type:\nReferer:");
    typeless.BodyType = 2;
    typeless.Body = S("a=1");
    // A method of token characters that shells and literals read as code.
    RestSpec odd = Spec("X`TOUCH$IFS$9PWNED`|~", "");
    odd.Url = base + S("/odd");
    // A body past every literal limit.
    RestSpec longBody = Spec("PUT", "");
    longBody.Url = base + S("/long");
    longBody.BodyType = 2;
    longBody.Body = LongText();
    // Data with a method the request model sends no body with: cURL sends it,
    // and the method as written.
    const auto command = [&base](const char* options) {
        const auto spec = RestSupport::ParseCurl(S("curl ") + S(options).arg(base));
        EXPECT_TRUE(spec.has_value()) << options;
        return spec.value_or(RestSpec{});
    };
    const RestSpec purgeBody = command("-X PURGE '%1/cache/body' -H 'Content-Type: text/plain' -d 'hello=1'");
    const RestSpec getBody = command("-X GET '%1/q?a=1' -d 'hello=1'");
    const RestSpec lower = command("-X purge '%1/cache/lower?id=2' -d 'hello=1'");
    const RestSpec lowerGet = command("-X get '%1/lower'");
    // What cURL sends as the body.
    const auto bodyOf = [](const RestSpec& spec) { return spec.SendsBody() ? spec.EffectiveBody().toUtf8() : QByteArray(); };
    const std::vector<std::pair<RestSpec, QByteArray>> specs{
        {post, bodyOf(post)},         {purge, bodyOf(purge)},     {form, bodyOf(form)},
        {utf8, bodyOf(utf8)},         {typeless, bodyOf(typeless)}, {odd, bodyOf(odd)},
        {longBody, bodyOf(longBody)}, {purgeBody, "hello=1"},     {getBody, "hello=1"},
        {lower, "hello=1"},           {lowerGet, ""},
    };
    // What each client makes of them: fetch sends the six methods it names
    // in upper case, and cannot send a body with GET or HEAD.
    const auto methodSent = [](int language, const QString& method) {
        const bool upper = (language == JavaScript
                && QStringList{S("DELETE"), S("GET"), S("HEAD"), S("OPTIONS"), S("POST"), S("PUT")}.contains(
                    method, Qt::CaseInsensitive));
        return (upper ? method.toUpper() : method).toUtf8();
    };
    const auto bodyDropped = [](int language, const QString& method) {
        return language == JavaScript
            && (method.compare(S("GET"), Qt::CaseInsensitive) == 0 || method.compare(S("HEAD"), Qt::CaseInsensitive) == 0);
    };
    // Java's client sends only ASCII header values: the snippet percent-encodes the rest.
    const auto sentAs = [](int language, const QString& value) {
        if (language != Java)
            return value.toUtf8();
        QByteArray out;
        for (const char b : value.toUtf8())
            out += uchar(b) < 0x80 ? QByteArray(1, b) : "%" + QByteArray::number(uchar(b), 16).toUpper();
        return out;
    };

    int ran = 0;
    for (const Runner& r : runners) {
        const QString program = QStandardPaths::findExecutable(S(r.program));
        if (program.isEmpty())
            continue;
        if (r.probe) {
            QTemporaryDir probeDir;
            const ToolRun probe = RunTool(program, {S("-c"), S("import ") + S(r.probe)}, probeDir.path());
            if (probe.exitCode != 0)
                continue;
        }
        // One request, one answer each (what a redirect makes of a body is
        // compared with cURL on its own), all in one run of the client.
        QStringList codes;
        for (const auto& [request, commandBody] : specs) {
            RestSpec spec = request;
            spec.FollowRedirects = false;
            codes << Generate(spec, r.language).code;
        }
        server.requests.clear();
        QString error;
        ASSERT_TRUE(RunSnippetsTogether(r.language, program, codes, &error)) << r.program << "\n" << error.toStdString();
        ASSERT_EQ(server.requests.size(), qsizetype(specs.size())) << r.program;
        for (size_t i = 0; i < specs.size(); ++i) {
            const auto& [request, commandBody] = specs[i];
            RestSpec spec = request;
            spec.FollowRedirects = false;
            SCOPED_TRACE(spec.Method.toStdString() + " " + spec.Url.toStdString());
            const Output out = Generate(spec, r.language);
            const SeenRequest& seen = server.requests.at(qsizetype(i));
            const Request want = Resolve(spec);
            EXPECT_EQ(want.method, spec.Method) << r.program;
            EXPECT_EQ(seen.method, methodSent(r.language, spec.Method)) << r.program;
            EXPECT_EQ(S("http://127.0.0.1:") + QString::number(server.Port()) + QString::fromUtf8(seen.target), want.url)
                << r.program;
            for (const auto& [name, value] : spec.EffectiveHeaders())
                EXPECT_EQ(seen.Header(name.toUtf8()), sentAs(r.language, value))
                    << r.program << " " << name.toStdString();
            for (const QString& name : spec.RemovedHeaders())
                EXPECT_FALSE(seen.Has(name.toUtf8())) << r.program << " " << name.toStdString();
            // Code that cannot send the bytes says so in the status line.
            const bool plain = std::all_of(spec.Headers.cbegin(), spec.Headers.cend(), [](QChar c) { return c.unicode() < 0x80; })
                && std::all_of(spec.AuthToken.cbegin(), spec.AuthToken.cend(), [](QChar c) { return c.unicode() < 0x80; });
            const bool dropped = !commandBody.isEmpty() && bodyDropped(r.language, spec.Method);
            // Java's client and requests (for methods it expects a body with)
            // send Content-Length: 0 with no body.
            const bool zeroLength = commandBody.isEmpty()
                && (r.language == Java
                    || (r.language == Python
                        && !QStringList{S("GET"), S("HEAD"), S("DELETE"), S("OPTIONS")}.contains(spec.Method,
                                                                                                  Qt::CaseInsensitive)));
            EXPECT_EQ(out.note.isEmpty(), (plain || r.language != Java) && !dropped && !zeroLength
                                              && methodSent(r.language, spec.Method) == spec.Method.toUtf8())
                << r.program << " " << out.note.toStdString();
            EXPECT_EQ(seen.body, dropped ? QByteArray() : commandBody) << r.program;
        }
        ++ran;
    }
    if (ran == 0)
        GTEST_SKIP() << "no node, python3 with requests, or java here";
}

// fetch refuses CONNECT, TRACE and TRACK in any letter case, and Java's
// HttpClient refuses "CONNECT": that code fails before it sends anything,
// and the code and the status line say so. requests sends them all. Where
// the client is installed, the code is run against a loopback server.
TEST(CurlCodeGen, MethodsAClientRefusesAreNamed)
{
    const struct {
        int language;
        const char* method;
        bool refused;
    } cases[] = {
        {JavaScript, "CONNECT", true}, {JavaScript, "connect", true}, {JavaScript, "TRACE", true},
        {JavaScript, "Trace", true},   {JavaScript, "TRACK", true},   {JavaScript, "PURGE", false},
        {JavaScript, "OPTIONS", false}, {Java, "CONNECT", true},     {Java, "connect", false},
        {Java, "TRACE", false},        {Java, "TRACK", false},        {Python, "CONNECT", false},
        {Python, "TRACE", false},      {Python, "TRACK", false},      {Go, "CONNECT", false},
    };
    const struct {
        int language;
        const char* program;
        const char* file;
        const char* probe;
    } runners[] = {
        {JavaScript, "node", "snippet.mjs", nullptr},
        {Python, "python3", "snippet.py", "requests"},
        {Java, "java", "Main.java", nullptr},
    };
    RestTestServer server;
    for (const auto& c : cases) {
        const QString url = server.Base() + S("/m");
        const QString command = S("curl -X ") + S(c.method) + S(" '") + url + S("'");
        SCOPED_TRACE(command.toStdString() + " " + LanguageNames()[c.language].toStdString());
        const auto spec = RestSupport::ParseCurl(command);
        ASSERT_TRUE(spec.has_value());
        const Output out = Generate(*spec, c.language);
        const QString words = S(" refuses the method ") + S(c.method);
        EXPECT_EQ(out.note.contains(words), c.refused) << out.note.toStdString();
        EXPECT_EQ(out.code.contains(words + S(": this code fails before sending the request.")), c.refused);
        const CurlToCodeLogic::Result result = CurlToCodeLogic::Convert(command, c.language);
        EXPECT_EQ(result.status.contains(words + S("; the code fails before sending the request (see its comment).")),
                  c.refused)
            << result.status.toStdString();

        for (const auto& r : runners) {
            if (r.language != c.language)
                continue;
            const QString program = QStandardPaths::findExecutable(S(r.program));
            if (program.isEmpty())
                continue;
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            if (r.probe && RunTool(program, {S("-c"), S("import ") + S(r.probe)}, dir.path()).exitCode != 0)
                continue;
            ASSERT_TRUE(WriteFile(dir.filePath(S(r.file)), out.code));
            server.requests.clear();
            QProcess process;
            RunWhileServing(process, program, {S(r.file)}, dir.path());
            const QString err = QString::fromUtf8(process.readAllStandardError());
            if (c.refused) {
                EXPECT_NE(process.exitCode(), 0);
                EXPECT_TRUE(server.requests.isEmpty());
            } else {
                EXPECT_EQ(process.exitCode(), 0) << err.toStdString();
                ASSERT_EQ(server.requests.size(), 1) << err.toStdString();
                EXPECT_EQ(server.requests.first().method.toUpper(), QByteArray(c.method).toUpper());
            }
        }
    }
}

// A real cURL, run by bash, as the reference for what an imported command
// sends: method, the headers the import keeps, and those it leaves out.
TEST(CurlImport, AgreesWithARealCurl)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    RestTestServer server;
    const QString url = server.Base() + S("/r");
    const struct {
        const char* options;
        QList<QByteArray> absent; // headers neither cURL nor the import sends
    } cases[] = {
        {"-H 'Accept:' -H 'X-Empty;' -H 'X-A: 1'", {"Accept"}},
        {"-H 'X-A: 1' -H 'X-A:'", {}},
        {"-u ann:pw -H 'Authorization: Token abc'", {}},
        {"--oauth2-bearer tok -H 'authorization: Bearer typed'", {}},
        {"-u ann:pw -H 'Authorization:'", {"Authorization"}},
        {"-u ann:pw", {}},
        {"-H 'X-Not; sent' -H 'NoColon' -H 'X-B: 2'", {"X-Not", "NoColon"}},
        {"-F name=Ada -F age=36", {}},
        {"-X PUT --form-string a=1", {}},
        {"--json '{}' -H 'Accept:'", {"Accept"}},
        {"-H $'X-C: \\101\\x42\\q\\cZ!' -H $'X-D: \\303\\251'", {}},
        {"-d a=1 -H 'User-Agent:'", {"User-Agent"}},
        {"-H 'Content-Type:' -d 'a=1'", {"Content-Type"}},
        {"-H 'Content-Type;' -d 'a=1'", {}},
        {"-A agent -e http://ref/ -b a=1 -H 'User-Agent:' -H 'Referer:' -H 'Cookie:'", {"User-Agent", "Referer", "Cookie"}},
        {"-H 'User-Agent: x' -A agent -b a=1 -H 'Cookie: b=2'", {}},
        {"-H 'Accept: a' -H 'Accept:'", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const QString command = S("curl -s -o /dev/null ") + S(c.options) + S(" '") + url + S("'");
        server.requests.clear();
        QProcess process;
        RunWhileServing(process, bash, {S("-c"), command}, QDir::currentPath());
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        ASSERT_EQ(server.requests.size(), 1);
        const SeenRequest& seen = server.requests.first();
        const auto spec = RestSupport::ParseCurl(command);
        ASSERT_TRUE(spec.has_value());
        EXPECT_EQ(seen.method, spec->EffectiveMethod().toUtf8());
        for (const auto& [name, value] : spec->EffectiveHeaders()) {
            EXPECT_TRUE(seen.Has(name.toUtf8())) << name.toStdString();
            EXPECT_EQ(seen.Header(name.toUtf8()), value.toUtf8()) << name.toStdString();
        }
        for (const QByteArray& name : c.absent) {
            EXPECT_FALSE(seen.Has(name)) << name.constData();
            for (const auto& [have, value] : spec->EffectiveHeaders())
                EXPECT_NE(have.toUtf8().toLower(), name.toLower()) << name.constData();
        }
    }
}

// What the command leaves out ("Name:") no snippet sends: the body's
// Content-Type is left out in each language's own way, or the code says it
// cannot be; -A, -b and -e values that -H leaves out are not written.
TEST(CurlCodeGen, SnippetsLeaveOutWhatTheCommandLeavesOut)
{
    const auto typeless = RestSupport::ParseCurl(S("curl -H 'Content-Type:' -d 'a=1' https://h.example/p"));
    ASSERT_TRUE(typeless.has_value());
    const struct { int language; const char* has; bool note; } types[] = {
        {JavaScript, "body: new TextEncoder().encode('a=1')", false},
        {Python, "    data=data,\n", false},
        {PHP, "'Content-Type:'", false},
        {Go, "strings.NewReader(\"a=1\")", false},
        {CSharp, "request.Content.Headers.ContentType = null;", false},
        {Java, ".POST(HttpRequest.BodyPublishers.ofString(\"a=1\"))", false},
        {Swift, "URLSession sends a Content-Type header of its own", true},
        {Xojo, "URLConnection sends a Content-Type header of its own", true},
        {PowerShell, "Invoke-RestMethod sends a Content-Type header of its own", true},
    };
    for (const auto& c : types) {
        const Output out = Generate(*typeless, c.language);
        SCOPED_TRACE(LanguageNames()[c.language].toStdString() + "\n" + out.code.toStdString());
        EXPECT_FALSE(out.code.contains(S("text/plain"))) ;
        EXPECT_FALSE(out.code.contains(S("x-www-form-urlencoded")));
        EXPECT_TRUE(out.code.contains(S(c.has)));
        EXPECT_EQ(out.note.contains(S("Content-Type")), c.note) << out.note.toStdString();
    }

    const auto left = RestSupport::ParseCurl(
        S("curl -A agent -e http://ref/ -b a=1 -H 'User-Agent:' -H 'Referer:' -H 'Cookie:' https://h.example/"));
    ASSERT_TRUE(left.has_value());
    for (int language = 0; language < LanguageCount; ++language) {
        const Output out = Generate(*left, language);
        SCOPED_TRACE(LanguageNames()[language].toStdString() + "\n" + out.code.toStdString());
        for (const char* value : {"agent", "http://ref/", "a=1"})
            EXPECT_FALSE(out.code.contains(S(value))) << value;
    }
    EXPECT_TRUE(Generate(*left, Python).code.contains(S("'User-Agent': SKIP_HEADER,\n}")));
    EXPECT_TRUE(Generate(*left, Python).code.contains(S("session.headers.pop('User-Agent', None)\n")));
    EXPECT_FALSE(Generate(*left, Python).code.contains(S("None,")));
    EXPECT_TRUE(Generate(*left, PHP).code.contains(S("'User-Agent:',\n        'Referer:',\n        'Cookie:',")));
    EXPECT_TRUE(Generate(*left, Go).code.contains(S("req.Header.Set(\"User-Agent\", \"\")")));
    for (const int language : {JavaScript, Java, Swift, PowerShell})
        EXPECT_TRUE(Generate(*left, language).note.contains(S("User-Agent"))) << language;
}

// PHP's cURL reads "Name: " with nothing after the colon as "leave it
// out"; a header sent with no value is written "Name;".
TEST(CurlCodeGen, PhpWritesEmptyHeadersWithASemicolon)
{
    const auto spec = RestSupport::ParseCurl(S("curl -H 'X-Empty;' -H 'X-A: 1' https://h.example/"));
    ASSERT_TRUE(spec.has_value());
    const QString code = Generate(*spec, PHP).code;
    EXPECT_TRUE(code.contains(S("'X-Empty;',"))) << code.toStdString();
    EXPECT_FALSE(code.contains(S("X-Empty:"))) << code.toStdString();
    EXPECT_TRUE(code.contains(S("'X-A: 1',")));
}

// ---------------------------------------------------------------- the bytes on the wire

namespace {

// A loopback server that keeps each request's raw bytes (a 100-continue is
// answered, a chunked body read to its end) and answers 200 "ok", or a 302
// to where `routes` sends its target.
class RawServer {
public:
    explicit RawServer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0)
        : mAddress(address)
    {
        // cURL and requests would take loopback requests to a proxy named in the environment.
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            qunsetenv(name);
        mListening = mServer.listen(address, port);
        mIpv6 = address.protocol() == QAbstractSocket::IPv6Protocol;
        QObject::connect(&mServer, &QTcpServer::newConnection, &mServer, [this] {
            while (QTcpSocket* socket = mServer.nextPendingConnection())
                Serve(socket);
        });
    }
    bool Listening() const { return mListening; }
    QString Authority() const
    {
        return (mIpv6 ? S("[::1]:") : mAddress.toString() + S(":")) + QString::number(mServer.serverPort());
    }
    QString Base() const { return S("http://") + Authority(); }
    quint16 Port() const { return mServer.serverPort(); }
    QList<QByteArray> requests;
    QByteArray location = "/final"; // of the redirects it answers
    // Where a target is sent on with a 302 (empty: answered); shared by servers.
    std::function<QByteArray(const QByteArray& target)> routes;
    // Every server's requests in the order they came, with the server's Authority.
    QList<QPair<QString, QByteArray>>* log = nullptr;

private:
    void Serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        auto continued = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, continued] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end + 2).toLower();
            if (!*continued && head.contains("\r\nexpect: 100-continue\r\n")) {
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                *continued = true;
            }
            bool complete = false;
            if (head.contains("\r\ntransfer-encoding: chunked\r\n")) {
                complete = buffer->mid(end + 4).endsWith("0\r\n\r\n");
            } else {
                qsizetype length = 0;
                const qsizetype at = head.indexOf("\r\ncontent-length:");
                if (at >= 0)
                    length = head.mid(at + 17, head.indexOf('\r', at + 2) - at - 17).trimmed().toLongLong();
                complete = buffer->size() >= end + 4 + length;
            }
            if (!complete)
                return;
            requests.append(*buffer);
            if (log)
                log->append({Authority(), *buffer});
            // "/redirect/303..." is answered with that status and a Location of `location`.
            const QByteArray target = buffer->left(buffer->indexOf("\r\n")).split(' ').value(1);
            buffer->clear();
            const QByteArray routed = routes ? routes(target) : QByteArray();
            if (!routed.isEmpty())
                socket->write("HTTP/1.1 302 Found\r\nLocation: " + routed
                              + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            else if (target.startsWith("/redirect/"))
                socket->write("HTTP/1.1 " + target.mid(10, 3) + " Moved\r\nLocation: " + location
                              + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            else
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            socket->disconnectFromHost();
        });
    }
    QHostAddress mAddress;
    QTcpServer mServer;
    bool mListening = false;
    bool mIpv6 = false;
};

// Headers each side adds as its own identity (cURL's and the library's):
// compared only where the command names them.
bool IdentityHeader(const QByteArray& lowerName)
{
    for (const char* name : {"user-agent", "accept", "accept-encoding", "accept-language", "connection", "sec-fetch-mode"})
        if (lowerName == name)
            return true;
    return false;
}

// A request as one text to compare: the request line, the header lines
// with names in lower case, values without the blanks around them and
// sorted by name (the clients' orders differ), and the body. Identity
// headers the command does not name are left out.
QByteArray Normalised(const QByteArray& raw, const QStringList& named)
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return "unfinished: " + raw;
    QList<QByteArray> lines = raw.left(end).split('\n');
    QByteArray out = lines.takeFirst().trimmed() + "\n";
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray& line : std::as_const(lines)) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = l.indexOf(':');
        const QByteArray name = l.left(colon).toLower();
        if (IdentityHeader(name) && !named.contains(QString::fromLatin1(name), Qt::CaseInsensitive))
            continue;
        headers.append({name, l.mid(colon + 1).trimmed()});
    }
    std::stable_sort(headers.begin(), headers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& h : std::as_const(headers))
        out += h.first + ": " + h.second + "\n";
    return out + "\n" + raw.mid(end + 4);
}

// The header names a command sets or leaves out.
QStringList NamedHeaders(const RestSpec& spec)
{
    QStringList named = spec.RemovedHeaders();
    for (const auto& [name, value] : spec.EffectiveHeaders())
        named << name;
    return named;
}

struct Client {
    int language;
    const char* program;
    const char* file;
    QStringList probe; // arguments that exit 0 when the client can run
};

const Client kClients[] = {
    {JavaScript, "node", "snippet.mjs", {S("-e"), S("typeof fetch === 'function' || process.exit(1)")}},
    {Python, "python3", "snippet.py", {S("-c"), S("import requests")}},
    {PHP, "php", "snippet.php", {S("-r"), S("exit(function_exists('curl_init') ? 0 : 1);")}},
    {Java, "java", "Main.java", {S("-version")}},
    {Go, "go", "main.go", {S("version")}},
};

// The clients installed here, with their programs' paths; Java (a second
// or so per snippet) only when asked for, Go (checked apart) likewise.
QList<QPair<const Client*, QString>> InstalledClients(bool withJava = false, bool withGo = false)
{
    QList<QPair<const Client*, QString>> out;
    for (const Client& c : kClients) {
        if ((c.language == Java && !withJava) || (c.language == Go && !withGo))
            continue;
        const QString program = QStandardPaths::findExecutable(S(c.program));
        QTemporaryDir dir;
        if (!program.isEmpty() && RunTool(program, c.probe, dir.path()).exitCode == 0)
            out.append({&c, program});
    }
    return out;
}

// What the real cURL sends for `options` (a URL among them), through bash.
QByteArray CurlSends(RawServer& server, const QString& bash, const QString& options)
{
    server.requests.clear();
    QProcess process;
    RunWhileServing(process, bash, {S("-c"), S("curl -s -o /dev/null ") + options}, QDir::currentPath());
    return server.requests.size() == 1 ? server.requests.first() : QByteArray("curl sent ")
            + QByteArray::number(server.requests.size()) + " requests: " + process.readAllStandardError();
}

// The arguments that run a snippet written to `dir`; Go's runs get an
// environment of their own.
QStringList SnippetArgs(QProcess& process, const Client& client, const QString& dir)
{
    if (client.language != Go)
        return {S(client.file)};
    // The standard library only, offline, its cache in the snippet's folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "GOCACHE", "GOPATH"})
        env.insert(S(name), dir);
    env.insert(S("GOTOOLCHAIN"), S("local"));
    env.insert(S("GOPROXY"), S("off"));
    env.insert(S("GO111MODULE"), S("off"));
    process.setProcessEnvironment(env);
    return {S("run"), S(client.file)};
}

// What the snippet sends, run by `program`.
QByteArray SnippetSends(RawServer& server, const Client& client, const QString& program, const QString& code)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !WriteFile(dir.filePath(S(client.file)), code))
        return "no temporary file";
    server.requests.clear();
    QProcess process;
    RunWhileServing(process, program, SnippetArgs(process, client, dir.path()), dir.path());
    if (server.requests.size() != 1)
        return "the snippet sent " + QByteArray::number(server.requests.size()) + " requests: "
            + process.readAllStandardError().right(2000);
    return server.requests.first();
}

} // namespace

// Each kind of request that a client's plain API sends otherwise than cURL:
// the generated code either sends the same bytes as the real cURL running
// the command (method, target, header lines, body), or its comment and the
// status note name the difference.
TEST(CurlCodeGen, SnippetsSendWhatCurlSends)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    const auto clients = InstalledClients();
    if (clients.isEmpty())
        GTEST_SKIP() << "none of node, python3 with requests, or php with curl is here";
    RawServer server;
    ASSERT_TRUE(server.Listening());
    // {base} is the server's address, {host} its host and port. For each client, the
    // words of the note that name a difference, or nothing when the bytes
    // must be the same.
    const struct {
        const char* options;
        const char* fetchNote;
        const char* requestsNote;
        const char* phpNote;
    } cases[] = {
        {"--path-as-is '{base}/a/../b/./c/%2E%2E/d'", "removes the address's \".\" and \"..\" segments", nullptr, nullptr},
        {"'http://u:p@{host}/userinfo'", nullptr, nullptr, nullptr},
        {"'http://u%3Ax:p%40%C3%A9@{host}/escaped'", nullptr, nullptr, nullptr},
        {"'http://user@{host}/nopassword'", nullptr, nullptr, nullptr},
        {"-H 'Authorization: Token x' 'http://u:p@{host}/typed'", nullptr, nullptr, nullptr},
        {"-u a:b 'http://u:p@{host}/both'", nullptr, nullptr, nullptr},
        {"-H 'Host: typed.example' '{base}/host'", "does not let code set Host", nullptr, nullptr},
        {"-H 'User-Agent:' -H 'Accept:' -H 'Accept-Encoding:' '{base}/left-out'", "User-Agent, Accept and Accept-Encoding",
         nullptr, nullptr},
        {"-H 'Host:' -H 'Connection:' '{base}/no-host'", "Host and Connection", nullptr, nullptr},
        {"-X POST '{base}/bodyless'", "fetch sends Content-Length: 0", "requests sends Content-Length: 0", nullptr},
        {"-X delete '{base}/lower'", "method in upper case", nullptr, nullptr},
        {"-X PURGE -d 'a=1' '{base}/purge'", nullptr, nullptr, nullptr},
        {"-H 'X-A: 1' -H 'X-A: 2' '{base}/twice'", "fetch sends one line for X-A", "requests sends one line for X-A", nullptr},
        {"'{base}/esc/%7e%2f?q=%41%2c'", nullptr, "requests writes the address's percent escapes in upper case", nullptr},
    };
    // cURL runs every command in one shell, each client every snippet in one process.
    const qsizetype count = qsizetype(std::size(cases));
    std::vector<RestSpec> specs;
    QString script;
    for (const auto& c : cases) {
        QString options = S(c.options);
        options.replace(S("{base}"), server.Base()).replace(S("{host}"), server.Authority());
        const auto spec = RestSupport::ParseCurl(S("curl ") + options);
        ASSERT_TRUE(spec.has_value()) << options.toStdString();
        specs.push_back(*spec);
        script += S("curl -s -o /dev/null ") + options + S("\n");
    }
    server.requests.clear();
    QProcess curl;
    RunWhileServing(curl, bash, {S("-c"), script}, QDir::currentPath());
    ASSERT_EQ(server.requests.size(), count);
    const QList<QByteArray> sent = server.requests;
    for (const auto& [client, program] : clients) {
        QStringList codes;
        for (const RestSpec& spec : specs)
            codes << Generate(spec, client->language).code;
        server.requests.clear();
        QString error;
        ASSERT_TRUE(RunSnippetsTogether(client->language, program, codes, &error))
            << client->program << "\n" << error.toStdString();
        ASSERT_EQ(server.requests.size(), count) << client->program;
        for (qsizetype i = 0; i < count; ++i) {
            const auto& c = cases[i];
            SCOPED_TRACE(c.options);
            const QStringList named = NamedHeaders(specs[size_t(i)]);
            const QByteArray want = Normalised(sent[i], named);
            const char* note = client->language == JavaScript ? c.fetchNote
                : client->language == Python                  ? c.requestsNote
                                                              : c.phpNote;
            const Output out = Generate(specs[size_t(i)], client->language);
            SCOPED_TRACE(std::string(client->program) + "\n" + out.code.toStdString());
            const QByteArray got = Normalised(server.requests[i], named);
            if (note) {
                EXPECT_NE(got, want) << "the note names a difference that is not there";
                EXPECT_TRUE(out.note.contains(S(note))) << out.note.toStdString();
                EXPECT_TRUE(out.code.contains(S(note)));
            } else {
                EXPECT_EQ(got, want);
                EXPECT_TRUE(out.note.isEmpty()) << out.note.toStdString();
            }
        }
    }
}

// Addresses and methods that a client sends otherwise or not at all: a "%"
// that starts no escape, a method that is not an HTTP token, an IPv6
// address that names a zone. Each snippet sends what the real cURL sends,
// or its comment and the status note say where not.
TEST(CurlCodeGen, OddAddressesAndMethodsSendWhatCurlSendsOrSaySo)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    const auto clients = InstalledClients();
    if (clients.isEmpty())
        GTEST_SKIP() << "none of node, python3 with requests, or php with curl is here";
    RawServer server4;
    ASSERT_TRUE(server4.Listening());
    RawServer server6(QHostAddress(QHostAddress::LocalHostIPv6));
    const struct {
        const char* options; // {base}: the IPv4 server; {port6}: the IPv6 server's port
        const char* fetchNote;
        const char* requestsNote;
        const char* phpNote;
    } cases[] = {
        {"'{base}/q?a=%zz&b=%'", nullptr, "requests writes each \"%\"", nullptr},
        {"'{base}/p%zz/%41?a=%41'", nullptr, "requests writes each \"%\"", nullptr},
        {"-X 'M E' '{base}/m'", "fetch refuses this method", "requests refuses this method", nullptr},
        {"'http://[::1%25lo]:{port6}/zone'", "fetch cannot send to an IPv6 address that names a zone",
         "requests cannot send to an IPv6 address that names a zone", nullptr},
    };
    for (const auto& c : cases) {
        QString options = S(c.options);
        const bool six = options.contains(S("{port6}"));
        if (six && !server6.Listening())
            continue; // no IPv6 loopback here
        RawServer& server = six ? server6 : server4;
        options.replace(S("{base}"), server4.Base()).replace(S("{port6}"), server6.Authority().section(u':', -1));
        SCOPED_TRACE(options.toStdString());
        const auto spec = RestSupport::ParseCurl(S("curl ") + options);
        ASSERT_TRUE(spec.has_value());
        const QStringList named = NamedHeaders(*spec);
        const QByteArray sent = CurlSends(server, bash, options);
        if (six && !sent.contains("\r\n\r\n"))
            continue; // no interface "lo" for the zone here
        ASSERT_TRUE(sent.contains("\r\n\r\n")) << sent.toStdString();
        const QByteArray want = Normalised(sent, named);
        for (const auto& [client, program] : clients) {
            const char* note = client->language == JavaScript ? c.fetchNote
                : client->language == Python                  ? c.requestsNote
                                                              : c.phpNote;
            const Output out = Generate(*spec, client->language);
            SCOPED_TRACE(std::string(client->program) + "\n" + out.code.toStdString());
            const QByteArray got = Normalised(SnippetSends(server, *client, program, out.code), named);
            if (note) {
                EXPECT_NE(got, want) << "the note names a difference that is not there";
                EXPECT_TRUE(out.note.contains(S(note))) << out.note.toStdString();
                EXPECT_TRUE(out.code.contains(S(note)));
            } else {
                EXPECT_EQ(got, want);
                EXPECT_TRUE(out.note.isEmpty()) << out.note.toStdString();
            }
        }
    }
}

namespace {

// A command from a seeded mix of what cURL commands hold: methods in any
// letter case, data options and -G, -u, repeated, empty and left-out
// headers, -A/-e/-b, dot segments (with --path-as-is), escapes in either
// case and "%" that starts none, methods that are not HTTP tokens, IPv6
// (with a zone too) and credentials in the address. `base4`/`host4` and
// `base6`/`host6` are the two servers.
QString CorpusCommand(std::mt19937_64& random, const RawServer& server4, const RawServer* server6)
{
    const auto pick = [&random](const QStringList& from) {
        return from.at(qsizetype(std::uniform_int_distribution<int>(0, int(from.size()) - 1)(random)));
    };
    const auto chance = [&random](int percent) { return std::uniform_int_distribution<int>(1, 100)(random) <= percent; };
    QStringList words;
    if (chance(50))
        words << S("-X ") + pick({S("GET"), S("get"), S("POST"), S("post"), S("PUT"), S("put"), S("PATCH"), S("DELETE"),
                                  S("delete"), S("PURGE"), S("purge"), S("OPTIONS"), S("Report"), S("'M E'")});
    // -G puts the data in the address, which cURL then sends re-escaped
    // and without dot segments: what the import makes of that is not the
    // code's to check, so -G goes with plain data and paths only.
    const bool get = chance(12);
    if (get)
        words << S("-G") << pick({S("-d a=1 -d b=2"), S("--data-urlencode 'q=a b&c'")});
    else if (chance(50))
        words << pick({S("-d 'a=1&b=caf%C3%A9'"), S("--data-raw '{\"k\": \"v \xc3\xa9\"}'"), S("--data-binary 'x y'"),
                       S("--data-urlencode 'q=a b&c'"), S("--json '{\"a\": 1}'"), S("-d a=1 -d b=2")});
    if (chance(20))
        words << pick({S("-u ann:secret"), S("-u 'j\xc3\xb6rg:p\xc3\xa4 ss'"), S("-u ':only-pass'")});
    const QStringList headers{S("-H 'X-A: 1'"), S("-H 'X-A: 2'"), S("-H 'X-Empty;'"), S("-H 'Accept: application/json'"),
                              S("-H 'Accept:'"), S("-H 'User-Agent:'"), S("-H 'Content-Type: text/plain'"),
                              S("-H 'X-U: caf\xc3\xa9'"), S("-H 'Cookie: c=1'"), S("-H 'Host: typed.example'"),
                              S("-H 'Authorization: Token t'"), S("-H 'Content-Type:'"), S("-H 'X-Sp:   padded  '")};
    for (const QString& h : headers)
        if (chance(12))
            words << h;
    if (chance(15))
        words << S("-A 'agent/1.0 (x)'");
    if (chance(15))
        words << S("-e 'http://ref.example/p?q=1'");
    if (chance(15))
        words << S("-b 'a=1; b=2'");
    const QString path = get ? pick({S("/p"), S("/"), S("/q?x=1")})
                             : pick({S("/p"), S("/a/../b"), S("/x/./y/"), S("/%7e/%41%2f"), S("/E%2Fx/%2E%2E/z"),
                                     S("/caf%C3%A9"), S("/q?x=1&y=%2f"), S("/q?z=%7E&w=a+b"), S("/"), S("/a/b/.."),
                                     S("/q?a=%zz&b=%"), S("/p%zz/%41")});
    if (RestSupport::HasDotSegment(path))
        words << S("--path-as-is");
    const bool six = server6 && chance(15);
    QString host = six ? server6->Authority() : server4.Authority();
    if (six && chance(30))
        host.replace(S("[::1]"), S("[::1%25lo]"));
    const QString userinfo = chance(20) ? pick({S("u:p@"), S("u%40x:p%3A@"), S("user@"), S("a:@")}) : QString();
    words << S("'http://") + userinfo + host + path + S("'");
    std::shuffle(words.begin(), words.end(), random);
    return words.join(QLatin1Char(' '));
}

} // namespace

// Many generated commands, each run by the real cURL and by the snippets of
// the clients installed here: where the bytes differ, the note says so.
// Slow (a few processes per command): run by hand, with the number of
// commands and the seed from GEARLOFT_CORPUS_COUNT and GEARLOFT_CORPUS_SEED.
TEST(CurlCodeGen, DISABLED_CorpusSendsWhatCurlSends)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    const auto clients = InstalledClients(true, true);
    if (clients.isEmpty())
        GTEST_SKIP() << "none of node, python3 with requests, php with curl, java or go is here";
    const int count = qEnvironmentVariableIsSet("GEARLOFT_CORPUS_COUNT") ? qEnvironmentVariableIntValue("GEARLOFT_CORPUS_COUNT") : 300;
    const quint64 seed = qEnvironmentVariableIsSet("GEARLOFT_CORPUS_SEED") ? qEnvironmentVariable("GEARLOFT_CORPUS_SEED").toULongLong() : 7;
    RawServer server4;
    ASSERT_TRUE(server4.Listening());
    RawServer server6(QHostAddress(QHostAddress::LocalHostIPv6));
    std::mt19937_64 random(seed);
    struct Tally {
        int same = 0, notedDiffers = 0, notedSame = 0, unnoted = 0;
        std::map<std::string, int> notes; // of the commands whose bytes differ
    };
    int refused = 0;
    std::map<int, Tally> tallies;
    for (int i = 0; i < count; ++i) {
        const QString options = CorpusCommand(random, server4, server6.Listening() ? &server6 : nullptr);
        SCOPED_TRACE(options.toStdString());
        const bool six = options.contains(S("[::1"));
        RawServer& server = six ? server6 : server4;
        const auto spec = RestSupport::ParseCurl(S("curl ") + options);
        ASSERT_TRUE(spec.has_value());
        const QStringList named = NamedHeaders(*spec);
        const QByteArray sent = CurlSends(server, bash, options);
        // cURL refuses some addresses (a space that -G put in): nothing to compare with.
        if (!sent.contains("\r\n\r\n")) {
            ++refused;
            continue;
        }
        const QByteArray want = Normalised(sent, named);
        for (const auto& [client, program] : clients) {
            const Output out = Generate(*spec, client->language);
            const QByteArray got = Normalised(SnippetSends(server, *client, program, out.code), named);
            Tally& t = tallies[client->language];
            if (got != want)
                for (const QString& sentence : out.note.split(S(" (see the code's comment)."), Qt::SkipEmptyParts))
                    ++t.notes[sentence.trimmed().toStdString()];
            if (got == want)
                ++(out.note.isEmpty() ? t.same : t.notedSame);
            else if (!out.note.isEmpty())
                ++t.notedDiffers;
            else {
                ++t.unnoted;
                ADD_FAILURE() << client->program << " differs with no note\n--- curl\n" << want.toStdString()
                              << "\n--- snippet\n" << got.toStdString() << "\n--- code\n" << out.code.toStdString();
            }
        }
    }
    std::cout << count << " commands (seed " << seed << "), " << refused << " that cURL itself refuses\n";
    for (const auto& [language, t] : tallies) {
        std::cout << ApiName(language).toStdString() << ": same " << t.same << ", differing with a note "
                  << t.notedDiffers << ", noted but the same " << t.notedSame << ", differing with no note "
                  << t.unnoted << "\n";
        for (const auto& [sentence, n] : t.notes)
            std::cout << "  " << n << " x " << sentence << "\n";
    }
}

// Credentials in the address go out as cURL sends them: Basic, percent-
// decoded, never in the address itself; -u, a typed Authorization header
// and a left-out one win over them.
TEST(CurlCodeGen, CredentialsInTheAddressBecomeBasicAuth)
{
    const struct {
        const char* command;
        const char* url;
        qint64 authKind;
        const char* user;
        const char* password;
    } cases[] = {
        {"curl 'http://u:p@h.example/x'", "http://h.example/x", 1, "u", "p"},
        {"curl 'http://u%3Ax:p%40%C3%A9@h.example:8080?q=1'", "http://h.example:8080?q=1", 1, "u:x", "p@\xc3\xa9"},
        {"curl 'http://user@h.example/'", "http://h.example/", 1, "user", ""},
        {"curl 'http://u:p%zz%4@h.example/'", "http://h.example/", 1, "u", "p%zz%4"},
        {"curl --oauth2-bearer tok 'http://u:p@h.example/'", "http://h.example/", 2, "", ""},
        {"curl 'http://@[::1]:81/'", "http://[::1]:81/", 1, "", ""},
        {"curl -u a:b 'http://u:p@h.example/'", "http://h.example/", 1, "a", "b"},
        {"curl -H 'Authorization: Token x' 'http://u:p@h.example/'", "http://h.example/", 0, "", ""},
        {"curl -H 'Authorization:' 'http://u:p@h.example/'", "http://h.example/", 0, "", ""},
        {"curl 'http://h.example/a@b?c=d@e'", "http://h.example/a@b?c=d@e", 0, "", ""},
        {"curl 'http://h.example'", "http://h.example", 0, "", ""},
        // Empty credentials are still sent, as cURL sends them.
        {"curl -u ':' 'http://h.example/'", "http://h.example/", 1, "", ""},
        {"curl --oauth2-bearer '' 'http://h.example/'", "http://h.example/", 2, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto spec = RestSupport::ParseCurl(S(c.command));
        ASSERT_TRUE(spec.has_value());
        const Request r = Resolve(*spec);
        EXPECT_EQ(r.url, S(c.url));
        EXPECT_EQ(r.authKind, c.authKind);
        EXPECT_EQ(r.authUser, S(c.user));
        EXPECT_EQ(r.authPass, S(c.password));
        for (int language = 0; language < LanguageCount; ++language)
            EXPECT_FALSE(Generate(*spec, language).code.contains(S("u:p@"))) << language;
    }
}

// Each API's own way to send what cURL sends, and where there is none, the
// comment and the status note that say what differs.
TEST(CurlCodeGen, EachApiSendsWhatCurlSendsOrSaysSo)
{
    const struct {
        const char* command;
        int language;
        const char* has;
        const char* note; // in the note and the code; empty: no note
    } cases[] = {
        {"curl --path-as-is 'http://h.example/a/../b'", PHP, "    CURLOPT_PATH_AS_IS => true,\n", ""},
        {"curl 'http://h.example/a/b'", PHP, "CURLOPT_RETURNTRANSFER => true,\n    CURLOPT_TIMEOUT", ""},
        {"curl -X POST 'http://h.example/p'", PHP, "    CURLOPT_CUSTOMREQUEST => 'POST',\n", ""},
        {"curl -d a=1 'http://h.example/p'", PHP, "    CURLOPT_POST => true,\n", ""},
        {"curl --path-as-is 'http://h.example/a/%2e%2E/b'", Python, "prepared.url = url\n",
         "requests writes the address's percent escapes in upper case"},
        {"curl -H 'User-Agent:' -H 'Accept:' 'http://h.example/'", Python,
         "'User-Agent': SKIP_HEADER,\n}\n\nsession = requests.Session()\n# Headers of the session's own that the "
         "command leaves out.\nsession.headers.pop('User-Agent', None)\nsession.headers.pop('Accept', None)\n",
         ""},
        {"curl -X PURGE 'http://h.example/'", Python, "prepared.headers.pop('Content-Length', None)\n",
         "requests sends Content-Length: 0 with a request of this method that has no body"},
        {"curl -X DELETE 'http://h.example/'", Python, "prepared.headers.pop('Content-Length', None)\n", ""},
        {"curl --path-as-is 'http://h.example/a/./b'", JavaScript, "await fetch('http://h.example/a/./b'",
         "fetch removes the address's \".\" and \"..\" segments"},
        {"curl -H 'Connection: keep-alive' -H 'Host: x' 'http://h.example/'", JavaScript, "await fetch(",
         "fetch does not let code set Connection and Host, which the command sends: the code leaves them out"},
        {"curl 'http://u:p@h.example/'", JavaScript, "'Authorization': 'Basic ' + btoa('u:p'),", ""},
        {"curl 'http://h.example/'", Java, ".version(HttpClient.Version.HTTP_1_1)",
         "HttpClient sends Content-Length: 0 with a request that has no body"},
        {"curl -H 'Host: x' -d a 'http://h.example/'", Java, ".POST(",
         "HttpClient does not let code set Host, which the command sends: it sets that header itself"},
        {"curl --path-as-is 'http://h.example/a/../b'", CSharp,
         "new Uri(\"http://h.example/a/../b\", new UriCreationOptions { DangerousDisablePathAndQueryCanonicalization = "
         "true });\n\nusing var request = new HttpRequestMessage(HttpMethod.Get, uri);",
         ""},
        {"curl -H 'Content-Type: text/plain' 'http://h.example/'", CSharp, "new HttpRequestMessage(",
         "HttpClient sends Content-* headers only with a body; this request has none, so Content-Type is left out"},
        {"curl --path-as-is 'http://h.example/a/../b'", PowerShell, "Uri = 'http://h.example/a/../b'",
         "Invoke-RestMethod removes the address's \".\" and \"..\" segments"},
        {"curl -H 'Host: x' 'http://h.example/'", Swift, "forHTTPHeaderField: \"Host\"",
         "URLSession reserves Host, which the command sends"},
        {"curl -H 'Host:' 'http://h.example/'", Go, "// net/http sends a Host header of its own, which the command leaves out;",
         "net/http sends"},
        // A "%" that starts no escape: kept by fetch and PHP's cURL, re-escaped
        // by requests, refused by Java's URI.
        {"curl 'http://h.example/q?a=%zz&b=%'", JavaScript, "await fetch('http://h.example/q?a=%zz&b=%'", ""},
        {"curl 'http://h.example/q?a=%zz&b=%'", PHP, "curl_init('http://h.example/q?a=%zz&b=%')", ""},
        {"curl 'http://h.example/q?a=%zz&b=%41'", Python, "url = 'http://h.example/q?a=%zz&b=%41'\n",
         "requests writes each \"%\" of the address's path or query as %25 when one there starts no escape"},
        {"curl 'http://h.example/p%4'", Python, "url = 'http://h.example/p%4'\n",
         "requests writes each \"%\" of the address's path or query as %25"},
        {"curl 'http://h.example/q?a=%zz'", Java, "URI.create(",
         "URI.create refuses an address with a \"%\" that starts no escape"},
        // A method that is not an HTTP token.
        {"curl -X 'M E' 'http://h.example/'", JavaScript, "method: 'M E',",
         "fetch refuses this method, which is not an HTTP token"},
        {"curl -X 'M E' 'http://h.example/'", Python, "method = 'M E'\n",
         "requests refuses this method, which is not an HTTP token"},
        {"curl -X 'M E' 'http://h.example/'", Go, "http.NewRequest(\"M E\"",
         "net/http refuses this method, which is not an HTTP token"},
        {"curl -X 'M E' 'http://h.example/'", CSharp, "new HttpMethod(\"M E\")",
         "HttpClient refuses this method, which is not an HTTP token"},
        {"curl -X 'M E' 'http://h.example/'", Java, ".method(\"M E\"",
         "Java's HttpClient refuses this method, which is not an HTTP token"},
        {"curl -X 'M E' 'http://h.example/'", PHP, "CURLOPT_CUSTOMREQUEST => 'M E'", ""},
        {"curl -X 'P!#$%&*+.^_`|~1' 'http://h.example/'", JavaScript, "method: 'P!#$%&*+.^_`|~1',", ""},
        // An IPv6 address that names a zone.
        {"curl 'http://[::1%25lo]:81/'", JavaScript, "await fetch('http://[::1%25lo]:81/'",
         "fetch cannot send to an IPv6 address that names a zone"},
        {"curl 'http://[::1%25lo]:81/'", Python, "url = 'http://[::1%25lo]:81/'",
         "requests cannot send to an IPv6 address that names a zone"},
        {"curl 'http://[::1%25lo]:81/'", Java, "URI.create(\"http://[::1%25lo]:81/\")",
         "Java's HttpClient cannot send to an IPv6 address that names a zone"},
        {"curl 'http://[::1%25lo]:81/'", PHP, "curl_init('http://[::1%25lo]:81/')", ""},
        {"curl 'http://[::1]:81/%41'", Python, "url = 'http://[::1]:81/%41'", ""},
        // An empty Bearer token: "Bearer " as cURL sends it, or said.
        {"curl --oauth2-bearer '' 'http://h.example/'", JavaScript, "'Authorization': 'Bearer ',",
         "fetch sends \"Authorization: Bearer\" without the blank that the command sends after it"},
        {"curl --oauth2-bearer '' 'http://h.example/'", Go, "req.Header.Set(\"Authorization\", \"Bearer \")",
         "net/http sends \"Authorization: Bearer\" without the blank"},
        {"curl --oauth2-bearer '' 'http://h.example/'", CSharp, "new AuthenticationHeaderValue(\"Bearer\", \"\")",
         "HttpClient sends \"Authorization: Bearer\" without the blank"},
        {"curl --oauth2-bearer '' 'http://h.example/'", Python, "'Authorization': 'Bearer ',", ""},
        {"curl --oauth2-bearer '' 'http://h.example/'", PHP, "'Authorization: Bearer ',", ""},
        {"curl -u ':' 'http://h.example/'", JavaScript, "'Authorization': 'Basic ' + btoa(':'),", ""},
        // A token's blanks go out as Send sends them.
        {"curl --oauth2-bearer 'tok ' 'http://h.example/'", Python, "'Authorization': 'Bearer tok ',", ""},
        {"curl --oauth2-bearer 'tok ' 'http://h.example/'", PHP, "'Authorization: Bearer tok ',", ""},
    };
    for (const auto& c : cases) {
        const auto spec = RestSupport::ParseCurl(S(c.command));
        ASSERT_TRUE(spec.has_value());
        const Output out = Generate(*spec, c.language);
        SCOPED_TRACE(std::string(c.command) + " " + LanguageNames()[c.language].toStdString() + "\n"
                     + out.code.toStdString());
        EXPECT_TRUE(out.code.contains(S(c.has)));
        if (*c.note) {
            EXPECT_TRUE(out.note.contains(S(c.note))) << out.note.toStdString();
            EXPECT_TRUE(out.code.contains(S(c.note)));
            // The status line carries the note.
            EXPECT_TRUE(CurlToCodeLogic::Convert(S(c.command), c.language).status.contains(S(c.note)));
        } else {
            EXPECT_TRUE(out.note.isEmpty()) << out.note.toStdString();
        }
    }
}

// A body sent with -L: on a 301, 302 or 303 cURL goes on with a GET without
// the body for the POST its data implies, and with the method given (-X)
// otherwise, still without the body; 307 and 308 send it again. Each
// snippet follows the same hops as the real cURL, or says where not (a 302
// goes as a 301 for all but requests, whose rule for it is as for a 303).
TEST(CurlCodeGen, RedirectsOfARequestWithABodyGoAsCurlHasThemOrAreNamed)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    const auto clients = InstalledClients(true);
    if (clients.isEmpty())
        GTEST_SKIP() << "none of node, python3 with requests, or php with curl is here";
    RawServer server;
    ASSERT_TRUE(server.Listening());
    // For each client, words of the note that name the difference, or
    // nothing when every hop must be the same.
    const struct {
        const char* options;
        const char* fetchNote;
        const char* requestsNote;
        const char* javaNote = "Java's HttpClient follows a 301, 302 or 303 redirect otherwise than cURL";
    } cases[] = {
        {"-L -d a=1", nullptr, nullptr},
        {"-L --json '{}'", "fetch leaves Content-Type out after a 301, 302 or 303 redirect",
         "requests leaves Content-Type out after a 301, 302 or 303 redirect"},
        {"-L -H 'Content-Type: text/x' -d a=1", "fetch leaves Content-Type out",
         "requests leaves Content-Type out"},
        {"-L -X POST -d a=1", "fetch goes on with a GET without the body",
         "requests goes on with a GET after a 302 or 303 redirect, and after a 301 for a POST"},
        {"-L -X PUT -d a=1", "fetch sends the body again after a 301 or 302 redirect",
         "requests goes on with a GET after a 302 or 303 redirect"},
    };
    // Every command run by cURL in one shell, and by each client in one process.
    struct Run {
        size_t kase;
        QString status;
        RestSpec spec;
        QStringList named;
        QByteArray want;
    };
    std::vector<Run> runs;
    QString script;
    for (size_t k = 0; k < std::size(cases); ++k)
        for (const char* status : {"301", "303", "307"}) {
            const QString line =
                S(cases[k].options) + S(" '") + server.Base() + S("/redirect/") + S(status) + S("'");
            const auto spec = RestSupport::ParseCurl(S("curl ") + line);
            ASSERT_TRUE(spec.has_value()) << line.toStdString();
            runs.push_back({k, S(status), *spec, NamedHeaders(*spec), {}});
            script += S("curl -s -o /dev/null ") + line + S("\n");
        }
    // Two hops each, normalised, from `requests` on.
    const auto hops = [&](const QList<QByteArray>& requests, qsizetype run) {
        QByteArray text;
        for (qsizetype i = 2 * run; i < 2 * run + 2 && i < requests.size(); ++i)
            text += Normalised(requests[i], runs[size_t(run)].named) + "\n----\n";
        return text;
    };
    server.requests.clear();
    QProcess curl;
    RunWhileServing(curl, bash, {S("-c"), script}, QDir::currentPath());
    ASSERT_EQ(server.requests.size(), qsizetype(2 * runs.size()));
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i].want = hops(server.requests, qsizetype(i));
    std::map<std::pair<size_t, int>, bool> differs; // by case and language
    for (const auto& [client, program] : clients) {
        QStringList codes;
        for (const Run& run : runs)
            codes << Generate(run.spec, client->language).code;
        server.requests.clear();
        QString error;
        ASSERT_TRUE(RunSnippetsTogether(client->language, program, codes, &error))
            << client->program << "\n" << error.toStdString();
        ASSERT_EQ(server.requests.size(), qsizetype(2 * runs.size())) << client->program;
        for (size_t i = 0; i < runs.size(); ++i) {
            const Run& run = runs[i];
            const auto& c = cases[run.kase];
            SCOPED_TRACE(std::string(c.options) + " " + run.status.toStdString());
            const char* note = client->language == JavaScript ? c.fetchNote
                : client->language == Python                  ? c.requestsNote
                : client->language == Java                    ? c.javaNote
                                                              : nullptr;
            const Output out = Generate(run.spec, client->language);
            SCOPED_TRACE(std::string(client->program) + "\n" + out.code.toStdString());
            const QByteArray got = hops(server.requests, qsizetype(i));
            if (note) {
                EXPECT_TRUE(out.note.contains(S(note))) << out.note.toStdString();
                EXPECT_TRUE(out.code.contains(S(note)));
                differs[{run.kase, client->language}] = differs[{run.kase, client->language}] || got != run.want;
            }
            // A 307 keeps the method and the body everywhere.
            if (!note || run.status == S("307"))
                EXPECT_EQ(got, run.want);
            if (!note)
                EXPECT_TRUE(WithoutLimitNotes(out.note).isEmpty()) << out.note.toStdString();
        }
    }
    for (const auto& [key, differed] : differs)
        EXPECT_TRUE(differed) << cases[key.first].options << " " << ApiName(key.second).toStdString()
                              << ": the note names a difference that is not there";
}

// Empty credentials go out as cURL sends them: "Basic Og==" for -u ':' and
// "Bearer " for an empty token, the blank included, or the note says where not.
TEST(CurlCodeGen, EmptyCredentialsGoOutAsCurlSendsThem)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    const auto clients = InstalledClients();
    if (clients.isEmpty())
        GTEST_SKIP() << "none of node, python3 with requests, or php with curl is here";
    RawServer server;
    ASSERT_TRUE(server.Listening());
    // The Authorization line as sent, exactly.
    const auto authorization = [](const QByteArray& raw) {
        const qsizetype at = raw.toLower().indexOf("\r\nauthorization:");
        return at < 0 ? QByteArray("none") : raw.mid(at + 2, raw.indexOf("\r\n", at + 2) - at - 2);
    };
    for (const char* options : {"-u ':'", "--oauth2-bearer ''"}) {
        const QString line = S(options) + S(" '") + server.Base() + S("/empty'");
        SCOPED_TRACE(line.toStdString());
        const auto spec = RestSupport::ParseCurl(S("curl ") + line);
        ASSERT_TRUE(spec.has_value());
        const QByteArray want = authorization(CurlSends(server, bash, line));
        ASSERT_NE(want, "none");
        for (const auto& [client, program] : clients) {
            const Output out = Generate(*spec, client->language);
            SCOPED_TRACE(std::string(client->program) + "\n" + out.code.toStdString());
            const QByteArray got = authorization(SnippetSends(server, *client, program, out.code));
            if (out.note.contains(S("without the blank")))
                EXPECT_EQ(got + ' ', want);
            else
                EXPECT_EQ(got, want);
        }
    }
}

// Which requests each client's redirects go on with where cURL's -L has its
// own rule: cURL keeps a method given with -X (or -I's HEAD) after every
// redirect, and sends a typed Cookie header to the same host and port only.
// A client that does otherwise says so (its rule, as far as run here: fetch
// by the Fetch standard, requests, PHP's cURL, Java's HttpClient and
// net/http; .NET's HttpClient by its documented rules; the others say their
// rules are their own). net/http's Referer on every redirect is apart from
// these (its note is checked with Go's other ones).
TEST(CurlCodeGen, RedirectRulesOtherThanCurlsAreNamed)
{
    const char* fetch303 = "fetch goes on with a GET after a 303 redirect of this method";
    const char* fetchAll = "fetch goes on with a GET after a 301, 302 or 303 redirect of this method";
    const char* requests23 = "requests goes on with a GET after a 302 or 303 redirect of this method";
    const char* requestsAll = "requests goes on with a GET after a 301, 302 or 303 redirect of this method";
    const char* java303 = "Java's HttpClient goes on with a GET after a 303 redirect of this method";
    const char* javaAll = "Java's HttpClient goes on with a GET after a 301, 302 or 303 redirect of this method";
    const char* goAll = "net/http goes on with a GET after a 301, 302 or 303 redirect of this method";
    const char* cs303 = "HttpClient goes on with a GET after a 303 redirect of this method";
    const char* csAll = "HttpClient goes on with a GET after a 301, 302 or 303 redirect of this method";
    const char* own = "follows a 301, 302 or 303 redirect by its own rules";
    const char* ownCookie = "keeps or leaves out the Cookie header after a redirect by its own rules";
    // Per language in menu order, words the note holds, or nullptr: the note names no redirect.
    const struct {
        const char* command;
        const char* notes[LanguageCount];
    } cases[] = {
        {"curl -L -X DELETE http://h/", {fetch303, requests23, nullptr, goAll, cs303, java303, own, own, own}},
        {"curl -L -X PURGE http://h/", {fetch303, requests23, nullptr, goAll, cs303, java303, own, own, own}},
        {"curl -L -X POST http://h/", {fetchAll, requestsAll, nullptr, goAll, csAll, javaAll, own, own, own}},
        {"curl -L -X post http://h/", {fetchAll, requests23, nullptr, goAll, csAll, java303, own, own, own}},
        {"curl -L -X head http://h/", {nullptr, requests23, nullptr, goAll, nullptr, java303, nullptr, nullptr, nullptr}},
        {"curl -L -I http://h/", {nullptr, nullptr, nullptr, nullptr, nullptr, java303, nullptr, nullptr, nullptr}},
        {"curl -L http://h/", {}},
        {"curl -X DELETE -H 'Cookie: z=1' http://h/", {}},
        {"curl -L -X DELETE -H 'Content-Type: a/b' http://h/",
         {fetch303, "requests leaves Content-Type out after a 301, 302 or 303 redirect", nullptr, goAll, cs303,
          java303, own, own, own}},
        {"curl -L -X PUT -d a=1 http://h/",
         {"fetch sends the body again", "requests goes on with a GET", nullptr, goAll,
          "HttpClient sends the body again after a 301 or 302 redirect", "Java's HttpClient follows", own, own, own}},
        {"curl -L -H 'Cookie: z=1' http://h/",
         {"fetch leaves the Cookie header out from the first redirect to another host",
          "requests leaves the Cookie header out after a redirect", "PHP's cURL sends the Cookie header after a redirect",
          "net/http sends the Cookie header after a redirect to the previous address's host or a subdomain of it",
          "HttpClient sends the Cookie header after a redirect to another host or port",
          "Java's HttpClient sends the Cookie header after a redirect to another host or port", ownCookie, ownCookie,
          ownCookie}},
        {"curl -L -b z=1 http://h/",
         {"fetch leaves the Cookie header out", "requests leaves the Cookie header out",
          "-b's cookies to every address", "net/http sends the Cookie header",
          "HttpClient sends the Cookie header", "Java's HttpClient sends the Cookie header", ownCookie, ownCookie,
          ownCookie}},
    };
    for (const auto& c : cases) {
        const auto spec = RestSupport::ParseCurl(S(c.command));
        ASSERT_TRUE(spec.has_value()) << c.command;
        for (int language = 0; language < LanguageCount; ++language) {
            SCOPED_TRACE(std::string(c.command) + " / " + ApiName(language).toStdString());
            const Output out = Generate(*spec, language);
            if (c.notes[language]) {
                EXPECT_TRUE(out.note.contains(S(c.notes[language]))) << out.note.toStdString();
                EXPECT_TRUE(out.code.contains(S(c.notes[language])));
            } else {
                QString note = WithoutLimitNotes(out.note);
                if (language == Go)
                    note.remove(QRegularExpression(S("net/http sends the address it was redirected from as the "
                                                     "Referer header.*?\\(see the code's comment\\).")));
                EXPECT_FALSE(note.contains(S("redirect"))) << out.note.toStdString();
            }
        }
    }
}

namespace {

// Each hop's request line, or what went wrong.
QByteArray RequestLines(const QList<QByteArray>& requests)
{
    QByteArray lines;
    for (const QByteArray& raw : requests)
        lines += raw.left(raw.indexOf("\r\n")) + "\n";
    return lines;
}

// A request's Cookie line ("none" without one).
QByteArray CookieLine(const QByteArray& raw)
{
    const qsizetype at = raw.toLower().indexOf("\r\ncookie:");
    return at < 0 ? QByteArray("none") : raw.mid(at + 2, raw.indexOf("\r\n", at + 2) - at - 2);
}

// The statuses a note says the client goes on with a GET after.
QByteArray StatusesNamed(const QString& note, const QString& api)
{
    const QString start = api + S(" goes on with a GET after a ");
    const qsizetype at = note.indexOf(start);
    if (at < 0)
        return {};
    const qsizetype end = note.indexOf(S(" redirect of this method"), at);
    return note.mid(at + start.size(), end - at - start.size()).toLatin1();
}

} // namespace

// The notes above are true, against the real cURL: a method given (-X, or
// -I's HEAD) after each redirect status, and a Cookie header after a
// redirect to the same port and to another one.
TEST(CurlCodeGen, RedirectsOfAMethodAndCookieGoAsCurlHasThemOrAreNamed)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    const auto clients = InstalledClients(true);
    if (clients.isEmpty())
        GTEST_SKIP() << "none of node, python3 with requests, php with curl or java is here";
    RawServer server;
    RawServer other;
    ASSERT_TRUE(server.Listening() && other.Listening());
    // Runs the command, or the client's snippet for it, and gives both servers' requests.
    const auto run = [&](const QString& program, const QStringList& args, const QString& dir) {
        server.requests.clear();
        other.requests.clear();
        QProcess process;
        RunWhileServing(process, program, args, dir);
        return std::make_pair(server.requests, other.requests);
    };
    const auto snippet = [&](const QPair<const Client*, QString>& client, const Output& out) {
        QTemporaryDir dir;
        EXPECT_TRUE(WriteFile(dir.filePath(S(client.first->file)), out.code));
        return run(client.second, {S(client.first->file)}, dir.path());
    };
    std::map<int, int> namedDifferences; // by language: method cases where a named GET was seen
    // PUT and PATCH go as DELETE and PURGE do, a 308 as a 307, everywhere.
    // cURL runs every command in one shell, each client its snippets in one process.
    struct Run {
        QString line;
        QString status;
        RestSpec spec;
        QByteArray want;
        bool java; // Java (a second or more per snippet) for a few cases only
    };
    std::vector<Run> runs;
    QString script;
    for (const char* options : {"-X POST", "-X DELETE", "-X PURGE", "-X post", "-I"}) {
        for (const char* status : {"301", "302", "303", "307"}) {
            const QString line = S("-L ") + S(options) + S(" '") + server.Base() + S("/redirect/") + S(status) + S("'");
            const auto spec = RestSupport::ParseCurl(S("curl ") + line);
            ASSERT_TRUE(spec.has_value()) << line.toStdString();
            const bool java = (S(options) == S("-X POST") || S(options) == S("-X DELETE") || S(options) == S("-I"))
                && (S(status) == S("302") || S(status) == S("303"));
            runs.push_back({line, S(status), *spec, {}, java});
            script += S("curl -s -o /dev/null ") + line + S("\n");
        }
    }
    server.location = "/final";
    const auto pairs = [](const QList<QByteArray>& requests) {
        QList<QByteArray> out;
        for (qsizetype i = 0; i + 1 < requests.size(); i += 2)
            out << RequestLines(requests.mid(i, 2));
        return out;
    };
    const auto sent = pairs(run(bash, {S("-c"), script}, QDir::currentPath()).first);
    ASSERT_EQ(sent.size(), qsizetype(runs.size()));
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i].want = sent[qsizetype(i)];
    for (const auto& client : clients) {
        const int language = client.first->language;
        std::vector<const Run*> mine;
        QStringList codes;
        for (const Run& r : runs)
            if (language != Java || r.java) {
                mine.push_back(&r);
                codes << Generate(r.spec, language).code;
            }
        server.requests.clear();
        QString error;
        ASSERT_TRUE(RunSnippetsTogether(language, client.second, codes, &error))
            << client.first->program << "\n" << error.toStdString();
        const auto got = pairs(server.requests);
        ASSERT_EQ(server.requests.size(), qsizetype(2 * mine.size())) << client.first->program;
        for (size_t i = 0; i < mine.size(); ++i) {
            const Run& r = *mine[i];
            SCOPED_TRACE(r.line.toStdString());
            const Output out = Generate(r.spec, language);
            SCOPED_TRACE(std::string(client.first->program) + "\n" + out.code.toStdString());
            const bool named = StatusesNamed(out.note, ApiName(language) == S("java.net.http")
                                                           ? S("Java's HttpClient")
                                                           : ApiName(language))
                                   .contains(r.status.toLatin1());
            // Only the method may differ, and only where the note says so.
            if (named) {
                EXPECT_TRUE(got[qsizetype(i)].endsWith("GET /final HTTP/1.1\n")) << got[qsizetype(i)].toStdString();
                ++namedDifferences[language];
            } else if (out.note.contains(S("upper case"))) {
                EXPECT_EQ(got[qsizetype(i)].toUpper(), r.want.toUpper());
            } else {
                EXPECT_EQ(got[qsizetype(i)], r.want);
            }
        }
    }
    // fetch: POST and post after 301, 302 and 303, the others after 303;
    // requests: POST after all three, the others (post too) after 302 and
    // 303; Java (run for 302 and 303 of POST, DELETE and HEAD): POST after
    // all three, the others (HEAD too) after 303; PHP's cURL: none.
    for (const auto& [client, program] : clients)
        EXPECT_EQ(namedDifferences[client->language], client->language == JavaScript ? 8
                                                          : client->language == Python ? 9
                                                          : client->language == Java   ? 4
                                                                                       : 0)
            << client->program;
    // A typed Cookie header after a 302 to the same server, then to another port.
    for (const bool away : {false, true}) {
        server.location = away ? (other.Base() + S("/final")).toLatin1() : QByteArray("/final");
        const QString line = S("-L -H 'Cookie: z=1' '") + server.Base() + S("/redirect/302'");
        SCOPED_TRACE(line.toStdString() + (away ? " to another port" : " to the same server"));
        const auto spec = RestSupport::ParseCurl(S("curl ") + line);
        ASSERT_TRUE(spec.has_value());
        const auto second = [away](const std::pair<QList<QByteArray>, QList<QByteArray>>& hops) {
            const QList<QByteArray>& list = away ? hops.second : hops.first;
            return list.size() == (away ? 1 : 2) ? CookieLine(list.last()) : QByteArray("hops: ") + QByteArray::number(list.size());
        };
        const QByteArray want = second(run(bash, {S("-c"), S("curl -s -o /dev/null ") + line}, QDir::currentPath()));
        EXPECT_EQ(want, away ? "none" : "Cookie: z=1");
        for (const auto& client : clients) {
            const Output out = Generate(*spec, client.first->language);
            SCOPED_TRACE(std::string(client.first->program) + "\n" + out.code.toStdString());
            const QByteArray got = second(snippet(client, out));
            // Every client here names its rule (-b's cookies go everywhere).
            EXPECT_TRUE(out.note.contains(S("the Cookie header"))) << out.note.toStdString();
            // requests drops it on the same server; Java keeps it on another port.
            const bool differs = client.first->language == Python ? !away : client.first->language == Java && away;
            if (differs)
                EXPECT_NE(got, want);
            else
                EXPECT_EQ(got, want);
        }
    }
    server.location = "/final";
}

namespace {

// The request line and the lines of the headers `names` (in lower case),
// their values exactly as sent, sorted; `trimmed` names those whose values
// are compared without the blanks at their ends.
QByteArray ExactLines(const QByteArray& raw, const QStringList& names, const QStringList& trimmed = {})
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return "unfinished: " + raw;
    QList<QByteArray> lines = raw.left(end).split('\n');
    const QByteArray first = lines.takeFirst();
    QList<QByteArray> kept;
    for (QByteArray line : std::as_const(lines)) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        const QString name = QString::fromLatin1(line.left(colon)).toLower();
        if (!names.contains(name, Qt::CaseInsensitive))
            continue;
        QByteArray value = line.mid(colon + 1);
        if (trimmed.contains(name, Qt::CaseInsensitive))
            value = ' ' + value.trimmed();
        kept << name.toLatin1() + ':' + value;
    }
    std::sort(kept.begin(), kept.end());
    return first + '\n' + kept.join('\n');
}

// The header names a note says its client sends without their end blanks.
QStringList TrimmedNamed(const QString& note)
{
    static const QRegularExpression said(S("sends header values without the blanks at their ends \\(([^)]*)\\)"));
    const QRegularExpressionMatch m = said.match(note);
    return m.hasMatch() ? m.captured(1).split(QRegularExpression(S(", | and "))) : QStringList();
}

} // namespace

// Blanks at the ends of the method and of header values go out as cURL and
// Send send them: each snippet run here sends the same bytes, or its note
// names the headers its client trims, or says it refuses the method.
TEST(CurlCodeGen, SnippetsCarryTheBlanksCurlSends)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    const auto clients = InstalledClients(true, true);
    if (clients.isEmpty())
        GTEST_SKIP() << "none of node, python3 with requests, php with curl, java or go is here";
    RawServer server;
    ASSERT_TRUE(server.Listening());
    for (const char* options :
         {"-A 'ua ' -b 'c=1 ' -e 'http://r/ ' -H 'X-A:  v ' -H $'X-B: w\\t' --oauth2-bearer 'tok ' '{base}/x'",
          "-X 'PUT ' -d a '{base}/x'"}) {
        const QString line = S(options).replace(S("{base}"), server.Base());
        SCOPED_TRACE(line.toStdString());
        const auto spec = RestSupport::ParseCurl(S("curl ") + line);
        ASSERT_TRUE(spec.has_value());
        QStringList names = NamedHeaders(*spec);
        names << S("authorization");
        const QByteArray sent = CurlSends(server, bash, line);
        for (const auto& [client, program] : clients) {
            const Output out = Generate(*spec, client->language);
            SCOPED_TRACE(std::string(client->program) + "\n" + out.code.toStdString());
            const QByteArray got = SnippetSends(server, *client, program, out.code);
            if (out.note.contains(S("refuses this method"))) {
                EXPECT_TRUE(got.startsWith("the snippet sent 0 requests")) << got.toStdString();
                continue;
            }
            const QStringList trimmed = TrimmedNamed(out.note);
            EXPECT_EQ(ExactLines(got, names, trimmed), ExactLines(sent, names, trimmed));
            // A name the note gives is one whose bytes differ.
            for (const QString& name : trimmed)
                EXPECT_NE(ExactLines(got, {name}), ExactLines(sent, {name})) << name.toStdString();
        }
    }
}

namespace {

// Which hops of a chain carried a header: "1" or "0" per hop.
QByteArray Carried(const QList<QPair<QString, QByteArray>>& hops, const QByteArray& name)
{
    QByteArray out;
    for (const auto& hop : hops)
        out += hop.second.toLower().contains("\r\n" + name + ":") ? '1' : '0';
    return out;
}

// A client's name as its notes give it.
QString NoteName(int language)
{
    return language == PHP ? S("PHP's cURL") : language == Java ? S("Java's HttpClient") : ApiName(language);
}

// The note's sentence on redirects that names `header` for the client, or empty.
QString RedirectSentence(const QString& note, int language, const QString& header)
{
    for (const QString& sentence : note.split(S(" (see the code's comment)."), Qt::SkipEmptyParts)) {
        const QString t = sentence.trimmed();
        const QString head = t.left(t.indexOf(u';'));
        if (t.startsWith(NoteName(language) + u' ') && head.contains(S(" ") + header + S(" "))
            && head.contains(S("redirect")))
            return t;
    }
    return {};
}

} // namespace

// Cookie and Authorization on a chain of redirects, hop by hop: to another
// host on the same port (127.0.0.2, ::1) and back, and to another port and
// back. cURL sends -b's cookies everywhere, a typed Cookie and a Bearer
// token to the first address's host and port (again after a return), -u's
// not after another port, and with --location-trusted everywhere. Each
// snippet sends what cURL sends on every hop, or its note names the header
// and states both rules, and the hops follow the client's rule.
TEST(CurlCodeGen, CookieAndAuthorizationOnEachRedirectHopAreCurlsOrNamed)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    const auto clients = InstalledClients(true, true);
    RawServer a;
    ASSERT_TRUE(a.Listening());
    RawServer b(QHostAddress(S("127.0.0.2")), a.Port());
    RawServer c;
    RawServer d(QHostAddress(QHostAddress::LocalHostIPv6), a.Port());
    if (!b.Listening())
        GTEST_SKIP() << "127.0.0.2 is not on this machine's loopback";
    QList<QPair<QString, QByteArray>> log;
    // Another host and back, ::1 and back; another port and back.
    std::map<QByteArray, QString> routes{{"/h1", b.Base() + S("/h2")}, {"/h2", a.Base() + S("/h3")},
                                         {"/p1", c.Base() + S("/p2")}, {"/p2", a.Base() + S("/p3")}};
    if (d.Listening()) {
        routes["/h3"] = d.Base() + S("/h4");
        routes["/h4"] = a.Base() + S("/h5");
    }
    for (RawServer* server : {&a, &b, &c, &d}) {
        server->log = &log;
        server->routes = [&routes](const QByteArray& target) {
            const auto at = routes.find(target);
            return at == routes.end() ? QByteArray() : at->second.toLatin1();
        };
    }
    // Runs the command, or a client's snippet written to `dir`: every hop.
    const auto run = [&](const QString& program, const QString& dir, const Client* client) {
        log.clear();
        QProcess process;
        const QStringList args = client ? SnippetArgs(process, *client, dir) : QStringList{S("-c"), program};
        RunWhileServing(process, client ? program : bash, args, dir);
        return log;
    };
    // cURL's rules, as the notes state them, per hop of the chain `hops`.
    const auto curlRule = [](const QList<QPair<QString, QByteArray>>& hops, const QString& kind) {
        QByteArray out;
        bool otherPort = false;
        for (const auto& hop : hops) {
            const bool first = hop.first == hops.first().first;
            otherPort = otherPort || hop.first.section(u':', -1) != hops.first().first.section(u':', -1);
            out += kind == S("-b") || kind == S("trusted") || (first && (kind != S("-u") || !otherPort)) ? '1' : '0';
        }
        return out;
    };
    // Each client's rule, as its note states it.
    const auto clientRule = [](int language, const QList<QPair<QString, QByteArray>>& hops, const QString& header) {
        QByteArray out;
        bool left = false;
        for (qsizetype i = 0; i < hops.size(); ++i) {
            const bool first = hops[i].first == hops.first().first;
            left = left || !first;
            bool sent = true;
            if (language == JavaScript || (language == Python && header == S("Authorization")))
                sent = !left;
            else if (language == Python)
                sent = i == 0;
            else if (language == PHP)
                sent = first;
            else if (language == Go)
                sent = i == 0 || hops[i].first == hops[i - 1].first;
            out += sent ? '1' : '0';
        }
        return out;
    };
    // The curl command's headers: Cookie from -b or -H, Authorization from -u or a Bearer token.
    // --location-trusted is not carried (the import names it): cURL only.
    const struct {
        const char* options;
        const char* cookie;
        const char* authorization;
    } cases[] = {
        {"-L -b c=1 -u a:b", "-b", "-u"},
        {"-L -H 'Cookie: h=1' --oauth2-bearer T", "-H", "-H"},
        {"-L --location-trusted -u a:b", nullptr, "trusted"},
    };
    struct Run {
        QString line;
        RestSpec spec;
        QList<QPair<QString, QByteArray>> curl;
    };
    std::vector<Run> runs; // the commands the clients run too
    for (const char* start : {"/h1", "/p1"}) {
        for (const auto& k : cases) {
            const QString line = S(k.options) + S(" '") + a.Base() + S(start) + S("'");
            SCOPED_TRACE(line.toStdString());
            const auto spec = RestSupport::ParseCurl(S("curl ") + line);
            ASSERT_TRUE(spec.has_value());
            const auto want = run(S("curl -s -o /dev/null ") + line, QDir::currentPath(), nullptr);
            ASSERT_EQ(want.size(), S(start) == S("/p1") ? 3 : d.Listening() ? 5 : 3);
            EXPECT_EQ(Carried(want, "cookie"), k.cookie ? curlRule(want, S(k.cookie)) : QByteArray(want.size(), '0'));
            EXPECT_EQ(Carried(want, "authorization"), curlRule(want, S(k.authorization)));
            if (k.cookie)
                runs.push_back({line, *spec, want});
        }
    }
    for (const auto& [client, program] : clients) {
        // Each snippet's hops: Go's run one by one, the others' in one process.
        std::vector<QList<QPair<QString, QByteArray>>> hops;
        if (client->language == Go) {
            for (const Run& r : runs) {
                QTemporaryDir dir;
                ASSERT_TRUE(WriteFile(dir.filePath(S(client->file)), Generate(r.spec, Go).code));
                hops.push_back(run(program, dir.path(), client));
            }
        } else {
            QStringList codes;
            for (const Run& r : runs)
                codes << Generate(r.spec, client->language).code;
            log.clear();
            QString error;
            ASSERT_TRUE(RunSnippetsTogether(client->language, program, codes, &error)) << error.toStdString();
            for (const Run& r : runs) {
                hops.push_back(log.mid(0, r.curl.size()));
                log = log.mid(r.curl.size());
            }
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            const Run& r = runs[i];
            const Output out = Generate(r.spec, client->language);
            SCOPED_TRACE(r.line.toStdString() + "\n" + client->program + "\n" + out.code.toStdString());
            const auto& got = hops[i];
            ASSERT_EQ(got.size(), r.curl.size());
            for (int h = 0; h < got.size(); ++h)
                ASSERT_EQ(got[h].first, r.curl[h].first) << "hop " << h;
            for (const auto& [header, rule] : {std::pair{S("Cookie"), "-b's cookies to every address"},
                                               std::pair{S("Authorization"), "with --location-trusted to every address"}}) {
                const QByteArray name = header.toLower().toLatin1();
                const QByteArray carried = Carried(got, name);
                const QString sentence = RedirectSentence(out.note, client->language, header);
                if (sentence.isEmpty()) {
                    EXPECT_EQ(carried, Carried(r.curl, name)) << header.toStdString() << ": differs, unsaid";
                    continue;
                }
                EXPECT_EQ(carried, clientRule(client->language, got, header)) << sentence.toStdString();
                EXPECT_TRUE(sentence.contains(S(rule))) << sentence.toStdString();
            }
        }
    }
}

// An endless chain of redirects: cURL's -L follows 50 and stops (51
// requests). Each snippet sends as many, or its note names its own limit.
TEST(CurlCodeGen, RedirectLimitIsCurlsOrNamed)
{
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    if (bash.isEmpty() || QStandardPaths::findExecutable(S("curl")).isEmpty())
        GTEST_SKIP() << "no bash or curl here";
    const auto clients = InstalledClients(true, true);
    RawServer server;
    ASSERT_TRUE(server.Listening());
    server.routes = [](const QByteArray& target) {
        return target.startsWith("/chain/") ? "/chain/" + QByteArray::number(target.mid(7).toInt() + 1) : QByteArray();
    };
    const QString line = S("-L '") + server.Base() + S("/chain/0'");
    server.requests.clear();
    QProcess curl;
    RunWhileServing(curl, bash, {S("-c"), S("curl -s -o /dev/null ") + line}, QDir::currentPath());
    ASSERT_EQ(server.requests.size(), 51);
    const auto spec = RestSupport::ParseCurl(S("curl ") + line);
    ASSERT_TRUE(spec.has_value());
    static const QRegularExpression limit(S("follows at most (\\d+) redirects"));
    for (int language = 0; language < LanguageCount; ++language) {
        const Output out = Generate(*spec, language);
        SCOPED_TRACE(ApiName(language).toStdString() + "\n" + out.code.toStdString());
        const QRegularExpressionMatch named = limit.match(out.note);
        // Those run nowhere here say their limit is their own, or set cURL's.
        if (language == Swift || language == Xojo)
            EXPECT_TRUE(out.note.contains(S("follows redirects up to a limit of its own")));
        if (language == PowerShell)
            EXPECT_TRUE(out.code.contains(S("MaximumRedirection = 50")));
        for (const auto& [client, program] : clients) {
            if (client->language != language)
                continue;
            QTemporaryDir dir;
            ASSERT_TRUE(WriteFile(dir.filePath(S(client->file)), out.code));
            server.requests.clear();
            QProcess process;
            RunWhileServing(process, program, SnippetArgs(process, *client, dir.path()), dir.path());
            EXPECT_EQ(server.requests.size(), named.hasMatch() ? named.captured(1).toInt() + 1 : 51)
                << out.note.toStdString();
        }
    }
}
