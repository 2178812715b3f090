#pragma once
// Code snippets for an HTTP request in nine languages, each with its standard
// HTTP API, and the string literals they need. QtCore only.
#include "tools/network/RestSpec.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>

namespace CurlCodeGen {

// Rows of the language menu, in this order.
enum Language { JavaScript, Python, PHP, Go, CSharp, Java, Swift, Xojo, PowerShell };
inline constexpr int LanguageCount = 9;

// "JavaScript", "Python", ... "PowerShell".
const QStringList& LanguageNames();
// The API a language's snippet uses: "fetch", "requests", ... "Invoke-RestMethod".
QString ApiName(int language);
// A row from any number: out-of-range rows become JavaScript.
int ClampLanguage(qint64 row);

struct Header {
    QString name;
    QString value;
    bool operator==(const Header&) const = default;
};

// The request as cURL sends it: the model's address and effective headers,
// its method as written and its body with any method, with the
// authorisation kept apart.
struct Request {
    QString method;            // as the command gives it, blanks kept; "GET" when empty
    QString url;               // trimmed, "https://" added when it has no scheme
    // Without Authorization when authKind sets one; Content-Type added for a
    // body. Values as sent, blanks kept (but the one after the colon).
    QList<Header> headers;
    // Headers the command leaves out ("Name:"), the client's own defaults
    // included, and that it does not send with a value either.
    QStringList removed;
    qint64 authKind = 0;       // 0 none, 1 Basic, 2 Bearer (empty credentials too)
    QString authUser;
    QString authPass;
    QString authToken;
    bool hasBody = false;
    QString body;              // form lines already URL-encoded
    bool followRedirects = true;
    // The POST that cURL's data implies (no -X): a 301, 302 or 303 goes on
    // as a GET without the body. A method given goes on as it is, without
    // the body.
    bool impliedPost = false;
    // The Content-Type header is the form type cURL adds with its data: it
    // goes with the body only, never on a hop a redirect sends without it.
    bool dataContentType = false;
    bool verifyCertificates = true;
    qint64 timeoutSeconds = 30; // 0 or less: none
};
Request Resolve(const RestSpec& spec);

// A complete string literal, quotes included, that gives `text` back in the
// language. Lone surrogates become U+FFFD, as they would on the wire. Text
// past a language's limit on literals becomes an expression instead: Java
// joins constants of at most 65535 bytes and 65534 UTF-16 units, C# reads a
// long one from UTF-8 data.
QString Literal(int language, const QString& text);

struct Limits {
    qsizetype maxChars = 100LL * 1024 * 1024;   // the longest snippet written
    const std::atomic<bool>* cancel = nullptr;  // set: stop soon
};

struct Output {
    QString code;
    bool complete = true;   // false: the limit or a cancel stopped it (code is then empty)
    // A sentence for the status line when the code cannot send the request
    // exactly as cURL would (the code says so in a comment too); else empty.
    QString note;
};

Output Generate(const Request& request, int language, const Limits& limits = {});
Output Generate(const RestSpec& spec, int language, const Limits& limits = {});

} // namespace CurlCodeGen
