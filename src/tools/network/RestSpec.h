#pragma once
// The HTTP request model shared by the REST Client and cURL to Code, and the
// cURL command reader. QtCore only.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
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
    // Set by a cURL import, kept while the request is shown as imported.
    // The POST that data options imply (no -X): it goes without a custom
    // method, so a 301, 302 or 303 goes on as a GET without the body, as
    // cURL has it, and the exported line has no -X.
    bool ImpliedMethod = false;
    // The body is cURL's data (-d and its kin): it goes out even when empty
    // (Content-Length: 0), and unless a header names Content-Type it carries
    // the form Content-Type that libcurl adds to a request with a body only,
    // never to a hop that a redirect sends without it.
    bool CurlData = false;

    // The request as a multi-line cURL command; empty when no command can
    // send it as written (CurlLineProblem). Every word a
    // shell could read as syntax is single-quoted; the method goes bare only
    // when it is letters, digits and "-", and in its own letter case ("get"
    // is -X get). An address holding "[", "]", "{" or "}" gets -g, so cURL
    // sends it as written instead of as a pattern; one whose path has a "."
    // or ".." segment gets --path-as-is, so cURL sends the path as written
    // instead of removing them (it leaves percent-encoded dots alone). The
    // POST a body implies has no -X (SendsImpliedPost), and cURL's data
    // (CurlData) no -H for the form type cURL adds with it. A body holding a
    // CR is written as $'...' with escapes (AnsiCQuote): a CR pasted into a
    // terminal would arrive as a line feed. The time-out goes in as
    // --max-time (SentTimeoutSeconds) after the -L and -k switches.
    QString ToCurl() const;

    // True when the POST goes out as the one its body implies (ImpliedMethod,
    // the method exactly "POST", a body sent): no custom method, no -X.
    bool SendsImpliedPost() const;
    // The time-out as sent: TimeoutSeconds held to 1..60.
    qint64 SentTimeoutSeconds() const;

    // The address as sent: ASCII blanks (space, tab, CR, LF, VT, FF) at
    // its ends dropped, any other character kept (libcurl sends U+3000 as
    // %e3%80%80, as cURL does), "https://" added when it has no scheme
    // ("http:/host" has one, as cURL reads it).
    QString NormalizedUrl() const;
    // The method in upper case, trimmed, "GET" when empty.
    QString EffectiveMethod() const;
    // The method as it goes on the wire: as written, blanks included (cURL's
    // -X 'PUT ' sends "PUT  /path"), "GET" when empty, in its own letter
    // case (methods are case-sensitive).
    QString SentMethod() const;
    // True when a body goes out with the request: the method is one that
    // sends one (POST, PUT, PATCH, DELETE), the body type is not "None" and
    // the body is not empty.
    bool SendsBody() const;
    // The body as sent: form lines (ended by LF, CR LF or CR) become
    // "key=value&..." with both sides URL-encoded; JSON and text go out as
    // they are, line breaks included.
    QString EffectiveBody() const;
    // The Bearer token as sent: as written, blanks included, but line
    // breaks at its ends (a pasted token's) dropped.
    QString SentToken() const;
    // The header lines as sent, "Name: value" each, with blanks at the
    // start dropped and those at the end kept, as cURL's -H sends them
    // (and the CR of a CR LF text dropped): blank and "#" lines are
    // skipped, as are the "Name:" lines that leave a header out; "Name;"
    // gives "Name:" (sent with no value); an Authorization header is added
    // for Basic and Bearer (replacing a typed one), and Content-Type for the
    // body type when a body is sent and none was given or left out.
    QStringList EffectiveHeaderLines() const;
    // The same as (name, value) pairs.
    QList<QPair<QString, QString>> EffectiveHeaders() const;
    // The -H words of the exported line, which are also the handle's header
    // list: the effective lines ("Name;" for an empty value) but CurlData's
    // form Content-Type, which cURL adds itself with the body, then a
    // "Name:" for each header left out.
    QStringList HeaderWords() const;
    // The names of the "Name:" lines, once each: headers left out, the
    // body type's Content-Type and the client's own defaults (User-Agent,
    // Accept-Encoding, ...) included. A typed "Name: value" line of the
    // same name is still sent, as cURL sends it.
    QStringList RemovedHeaders() const;
    // Why the request cannot go on the wire as written: the method, a
    // header's name or value or the Bearer token (as sent) holds a line
    // break (CR, LF) or NUL. The user name and password go out in base64,
    // where any character is safe. Empty when it can be sent.
    QString ControlCharacterProblem() const;
    // Why no cURL command sends the request as it goes out: the
    // ControlCharacterProblem (a line break would write a header of its own
    // into the command), or a body holding NUL, which no shell word can
    // hold, or a word longer than the 131,071 bytes Linux passes in one
    // argument. Empty when ToCurl writes the request.
    QString CurlLineProblem() const;

    bool operator==(const RestSpec&) const = default;
};

namespace RestSupport {
// True for text that starts like a cURL command ("curl ..." or "$ curl ...").
bool LooksLikeCurl(const QString& text);
// What a cURL import could not carry into the request model.
struct CurlImportNotes {
    bool formFieldsLeftOut = false; // -F / --form: multipart bodies are not modelled
    // Options the request does not carry, as the command writes them
    // ("--compressed", "--max-redirs 2"): what cURL sends differs there.
    QStringList notCarried;
    // Data or headers cURL reads from a file or standard input; the request
    // holds the name as text ("-d @body.json", "--data-urlencode x@-").
    QStringList fromFiles;
    // Said when the time-out differs from -m's ("-m 0" has no limit).
    QString timeout;
    // Why the command cannot be imported (a word whose bytes are not UTF-8
    // text, a header holding a line break); the request returned is then
    // not to be used.
    QString problem;
    // -b's cookies came to 4,096 bytes or more: cURL sends no Cookie
    // header then, and neither does the request.
    bool cookiesLeftOut = false;
    // A cancel stopped the reading: nothing was returned.
    bool cancelled = false;
};
// The request a cURL command describes; nothing when the text is not one.
// Options are read as cURL 7.88 reads them: a long name or the start of
// exactly one, in any letter case; "--no-" before a switch's whole name,
// in any letter case; numbers as C's strtol and strtod read them. A
// command cURL refuses (an option it does not know or cannot tell apart,
// a lone "-", a value missing at the end, a value it cannot read: a
// number, size, rate, port, TLS version, protocol, form field or empty
// file name; an option disabled or needing what the installed libcurl
// lacks; an address or -G data holding a space or control character) gets
// `problem` in words naming the option, "cURL refuses it: ...", and
// nothing of it is to be sent.
// Never reads files: "@file" arguments stay literal text, and -b without
// "=" or with a leading "@" (a cookie file) is left out; each is named in
// the notes, as is every option the request does not carry, a -u without
// a password (cURL asks for one), --retry, an empty -X, and a header of
// blanks only or with blanks before its name. Blanks are kept as cURL sends
// them: in -X, --oauth2-bearer, -H, -A, -e and -b values and in the
// address (U+3000 and the like: an ASCII blank cURL refuses). Headers
// follow cURL: "Name:" removes a header, "Name;" sends it empty, -b values
// join into one Cookie header, and a typed Authorization header wins over
// -u and --oauth2-bearer. The address is the one cURL sends to: its scheme
// as cURL reads or guesses it (plain http for most hosts), no fragment,
// dot segments removed unless --path-as-is keeps them, and -G's data
// appended to the query; an address cURL refuses before another is named,
// as cURL goes on to the next.
std::optional<RestSpec> ParseCurl(const QString& text);
std::optional<RestSpec> ParseCurl(const QString& text, CurlImportNotes* notes);
// The same, stopping soon after `cancel` is set (it is looked at after a
// bounded count of characters or words read, at any command size): then
// nothing, with `notes->cancelled` set.
std::optional<RestSpec> ParseCurl(const QString& text, CurlImportNotes* notes, const std::atomic<bool>* cancel);
// Sentences for the status line about what was left out (-F's fields,
// cookies too long for cURL); empty when nothing was.
QString CurlImportNoteText(const CurlImportNotes& notes);
// Sentences naming what cURL would read from files or standard input, the
// options the request does not carry, and a changed time-out; empty when
// none applies.
QString CurlImportDifferenceText(const CurlImportNotes& notes);

// Why typed header lines cannot be shown in the headers editor and sent as
// they are (a line break or NUL in a header, a CR anywhere, which the
// editor would turn into a line break); empty when they can. A cURL import
// with such headers is refused, by the REST Client and cURL to Code alike.
QString HeaderProblem(const QString& headers);
// True for POST, PUT, PATCH and DELETE (letter case ignored).
bool MethodSendsBody(const QString& method);
// The path and query of an address as typed: what follows the authority,
// up to the fragment (which is not sent).
QStringView RequestTarget(QStringView url);
// True when the path of an address (before "?" and "#") has a "." or ".."
// segment, its dots written plainly or (with `encodedToo`) as %2E.
bool HasDotSegment(const QString& url, bool encodedToo = true);
// Text quoted for a POSIX shell: 'text', a quote inside becoming '\''.
QString ShellQuote(const QString& text);
// Text in a $'...' quote (bash, zsh, ksh): backslash and quote escaped, CR
// as \r and other control characters but LF and Tab as \xHH, so no CR is
// in the command itself.
QString AnsiCQuote(const QString& text);
// The words of a shell command line: single and double quotes, $'...'
// quotes, backslash escapes and backslash-newline continuations. Words end
// at a space, tab, LF or CR (a CR LF text reads as LF); a vertical tab or
// form feed is part of a word, as in bash. Each word is the bytes bash
// gives it (a $'...' escape's byte, \u and \U as bash
// writes them in a UTF-8 locale) read as UTF-8 once it is whole.
QStringList SplitShellWords(const QString& text);
// The same; `notUtf8` gets, for each word, whether its bytes are not UTF-8
// text (they became U+FFFD).
QStringList SplitShellWords(const QString& text, QList<bool>* notUtf8);
// The same, stopping soon after `cancel` is set: then an empty list.
QStringList SplitShellWords(const QString& text, QList<bool>* notUtf8, const std::atomic<bool>* cancel);
// The most bytes one argument of a command may hold on Linux (its
// MAX_ARG_STRLEN, 128 KiB, less the ending NUL).
constexpr qsizetype MaxArgumentBytes = 131071;
// The Content-Type a body type implies: JSON, form or plain text; empty
// for "None".
QString ContentTypeFor(qint64 bodyType);
// Splits one header line at its first colon into a trimmed name and value;
// nothing for a line without a colon or with an empty name.
std::optional<QPair<QString, QString>> SplitHeaderLine(const QString& line);
}
