#pragma once
// The HTTP request model shared by the REST Client and cURL to Code, and the
// cURL command reader. QtCore only.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

struct RestSpec {
    QString Method = QStringLiteral("GET");
    QString Url;
    // One header per line, as cURL's -H reads them: "Name: value"; "Name;"
    // for a header with no value; "Name:" with nothing after it to leave
    // the header out, defaults included.
    QString Headers;
    qint64 AuthKind = 0;      // 0 none, 1 Basic, 2 Bearer
    QString AuthUser;
    QString AuthPass;
    QString AuthToken;
    qint64 BodyType = 0;      // row of the body-type menu: 0 JSON, 1 form lines, 2 text, 3 none
    QString Body;
    bool FollowRedirects = true;
    bool VerifyCertificates = true;
    qint64 TimeoutSeconds = 30;

    // The request as a multi-line cURL command; empty when no command can
    // send it as written (CurlLineProblem). Every word a
    // shell could read as syntax is single-quoted; the method goes bare only
    // when it is letters, digits and "-", and in its own letter case ("get"
    // is -X get). An address holding "[", "]", "{" or "}" gets -g, so cURL
    // sends it as written instead of as a pattern; one whose path has a "."
    // or ".." segment (percent-encoded dots too) gets --path-as-is, so cURL
    // sends the path as written instead of removing them. A body holding a
    // CR is written as $'...' with escapes (AnsiCQuote): a CR pasted into a
    // terminal would arrive as a line feed. The time-out goes in as
    // --max-time (SentTimeoutSeconds) after the -L and -k switches.
    QString ToCurl() const;

    // The time-out as sent: TimeoutSeconds held to 1..60.
    qint64 SentTimeoutSeconds() const;

    // The address as sent: trimmed, "https://" added when it has no scheme
    // ("http:/host" has one, as cURL reads it).
    QString NormalizedUrl() const;
    // The method in upper case, trimmed, "GET" when empty.
    QString EffectiveMethod() const;
    // The method as it goes on the wire: trimmed, "GET" when empty, in its
    // own letter case (methods are case-sensitive).
    QString SentMethod() const;
    // True when a body goes out with the request: the method is one that
    // sends one (POST, PUT, PATCH, DELETE), the body type is not "None" and
    // the body is not empty.
    bool SendsBody() const;
    // The body as sent: form lines (ended by LF, CR LF or CR) become
    // "key=value&..." with both sides URL-encoded; JSON and text go out as
    // they are, line breaks included.
    QString EffectiveBody() const;
    // The header lines as sent, "Name: value" each: blank and "#" lines are
    // skipped, as are the "Name:" lines that leave a header out; "Name;"
    // gives "Name:" (sent with no value); an Authorization header is added
    // for Basic and Bearer (replacing a typed one), and Content-Type for the
    // body type when a body is sent and none was given or left out.
    QStringList EffectiveHeaderLines() const;
    // The same as (name, value) pairs.
    QList<QPair<QString, QString>> EffectiveHeaders() const;
    // The names of the "Name:" lines, once each: headers left out, the
    // body type's Content-Type and the client's own defaults (User-Agent,
    // Accept-Encoding, ...) included. A typed "Name: value" line of the
    // same name is still sent, as cURL sends it.
    QStringList RemovedHeaders() const;
    // Why the request cannot go on the wire as written: the method, a
    // header's name or value, the Bearer token (trimmed as sent), the user
    // name or the password holds a line break (CR, LF) or NUL. Empty when
    // it can be sent.
    QString ControlCharacterProblem() const;
    // Why no cURL command sends the request as it goes out: the
    // ControlCharacterProblem (a line break would write a header of its own
    // into the command), or a body holding NUL, which no shell word can
    // hold. Empty when ToCurl writes the request.
    QString CurlLineProblem() const;

    bool operator==(const RestSpec&) const = default;
};

namespace RestSupport {
// True for text that starts like a cURL command ("curl ..." or "$ curl ...").
bool LooksLikeCurl(const QString& text);
// What a cURL import could not carry into the request model.
struct CurlImportNotes {
    bool formFieldsLeftOut = false; // -F / --form: multipart bodies are not modelled
};
// The request a cURL command describes; nothing when the text is not one.
// Never reads files: "@file" arguments stay literal text, and -b without
// "=" (a cookie file) is left out. Headers follow cURL: "Name:" removes a
// header, "Name;" sends it empty, values are trimmed of blanks and tabs
// only, -b values join into one Cookie header, and a typed Authorization
// header wins over -u and --oauth2-bearer. The address is the one cURL
// sends to: its scheme as cURL reads or guesses it (plain http for most
// hosts), no fragment, dot segments removed unless --path-as-is keeps
// them, and -G's data appended to the query.
std::optional<RestSpec> ParseCurl(const QString& text);
std::optional<RestSpec> ParseCurl(const QString& text, CurlImportNotes* notes);
// A sentence for the status line about what was left out; empty when nothing was.
QString CurlImportNoteText(const CurlImportNotes& notes);

// True for POST, PUT, PATCH and DELETE (letter case ignored).
bool MethodSendsBody(const QString& method);
// The path and query of an address as typed: what follows the authority,
// up to the fragment (which is not sent).
QStringView RequestTarget(QStringView url);
// True when the path of an address (before "?" and "#") has a "." or ".."
// segment, its dots written plainly or as %2E.
bool HasDotSegment(const QString& url);
// Text quoted for a POSIX shell: 'text', a quote inside becoming '\''.
QString ShellQuote(const QString& text);
// Text in a $'...' quote (bash, zsh, ksh): backslash and quote escaped, CR
// as \r and other control characters but LF and Tab as \xHH, so no CR is
// in the command itself.
QString AnsiCQuote(const QString& text);
// The words of a shell command line: single and double quotes, $'...'
// quotes, backslash escapes and backslash-newline continuations.
QStringList SplitShellWords(const QString& text);
// The Content-Type a body type implies: JSON, form or plain text; empty
// for "None".
QString ContentTypeFor(qint64 bodyType);
// Splits one header line at its first colon into a trimmed name and value;
// nothing for a line without a colon or with an empty name.
std::optional<QPair<QString, QString>> SplitHeaderLine(const QString& line);
}
