#include "tools/network/RestSpec.h"
#include "common/Utf8.h"
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace {

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r') || c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

// cURL takes "http:/host" and "http:///host" as "http://host".
bool HasScheme(const QString& url)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:/"));
    return scheme.match(url).hasMatch();
}

// Header lines lose blanks and tabs at their ends, as cURL trims them, and
// nothing else: U+2028, U+2029 and U+0085 are part of a value.
QString TrimBlanks(QStringView text, bool cr = false)
{
    const auto blank = [cr](QChar c) { return c == u' ' || c == u'\t' || (cr && c == u'\r'); };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from).toString();
}

// One typed header line as cURL's -H reads it: "Name: value" sends the
// header, "Name;" sends it with no value, and "Name:" with nothing after it
// leaves the header out, defaults included.
struct TypedLine {
    enum Kind { None, Send, Remove } kind = None;
    QString name;
    QString line; // as sent: "Name: value", or "Name:" for no value
};

TypedLine ReadTypedLine(const QString& trimmed)
{
    if (const auto pair = RestSupport::SplitHeaderLine(trimmed)) {
        if (pair->second.isEmpty())
            return {TypedLine::Remove, pair->first, QString()};
        return {TypedLine::Send, pair->first, trimmed};
    }
    if (trimmed.endsWith(QLatin1Char(';'))) {
        const QString name = TrimBlanks(trimmed.chopped(1));
        if (!name.isEmpty() && !name.contains(QLatin1Char(';')))
            return {TypedLine::Send, name, name + QLatin1Char(':')};
    }
    return {};
}

// The typed header lines that count: trimmed, neither blank nor turned off with "#".
QList<TypedLine> TypedLines(const QString& headers)
{
    QList<TypedLine> lines;
    const QStringList raw = headers.split(QLatin1Char('\n'));
    for (const QString& line : raw) {
        // A CR LF text leaves a CR at each line's end.
        const QString t = TrimBlanks(line, true);
        if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
            continue;
        TypedLine typed = ReadTypedLine(t);
        if (typed.kind != TypedLine::None)
            lines << typed;
    }
    return lines;
}

QStringList ActiveHeaderLines(const QString& headers)
{
    QStringList lines;
    for (const TypedLine& typed : TypedLines(headers))
        if (typed.kind == TypedLine::Send)
            lines << typed.line;
    return lines;
}

bool NameIs(const QString& line, QLatin1String name)
{
    const auto pair = RestSupport::SplitHeaderLine(line);
    return pair && pair->first.compare(name, Qt::CaseInsensitive) == 0;
}

QString FormEncode(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A method word for the command line: letters, digits and "-" as they are,
// anything else quoted. HTTP allows "`", "$", "&", "|", "!", "#", "~", "^" and
// "*" in a method, and a shell reads each of them as syntax.
QString MethodWord(const QString& method)
{
    bool plain = !method.isEmpty();
    for (const QChar c : method) {
        const char16_t u = c.unicode();
        plain = plain && ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-');
    }
    return plain ? method : RestSupport::ShellQuote(method);
}

} // namespace

QString RestSpec::NormalizedUrl() const
{
    const QString t = Url.trimmed();
    if (t.isEmpty() || HasScheme(t))
        return t;
    return QStringLiteral("https://") + t;
}

QString RestSpec::EffectiveMethod() const
{
    const QString m = Method.trimmed().toUpper();
    return m.isEmpty() ? QStringLiteral("GET") : m;
}

QString RestSpec::SentMethod() const
{
    const QString m = Method.trimmed();
    return m.isEmpty() ? QStringLiteral("GET") : m;
}

bool RestSpec::SendsBody() const
{
    return RestSupport::MethodSendsBody(Method) && BodyType != 3 && !Body.isEmpty();
}

QString RestSpec::EffectiveBody() const
{
    if (BodyType != 1)
        return Body;
    QStringList parts;
    // A line ends at CR LF, LF or a lone CR, as the body editor shows it.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = Body.split(breaks);
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            parts << FormEncode(line.trimmed());
        else
            parts << FormEncode(line.left(eq).trimmed()) + QLatin1Char('=') + FormEncode(line.mid(eq + 1));
    }
    return parts.join(QLatin1Char('&'));
}

QStringList RestSpec::EffectiveHeaderLines() const
{
    QStringList lines = ActiveHeaderLines(Headers);
    QString auth;
    if (AuthKind == 1 && (!AuthUser.isEmpty() || !AuthPass.isEmpty()))
        auth = QStringLiteral("Authorization: Basic ")
            + QString::fromLatin1((AuthUser + QLatin1Char(':') + AuthPass).toUtf8().toBase64());
    else if (AuthKind == 2 && !AuthToken.trimmed().isEmpty())
        auth = QStringLiteral("Authorization: Bearer ") + AuthToken.trimmed();
    if (!auth.isEmpty()) {
        // The Auth tab wins over a typed Authorization line.
        lines.removeIf([](const QString& l) { return NameIs(l, QLatin1String("Authorization")); });
        lines << auth;
    }
    if (SendsBody()) {
        const bool given = std::any_of(lines.cbegin(), lines.cend(),
            [](const QString& l) { return NameIs(l, QLatin1String("Content-Type")); });
        const QString type = RestSupport::ContentTypeFor(BodyType);
        if (!given && !type.isEmpty() && !RemovedHeaders().contains(QLatin1String("Content-Type"), Qt::CaseInsensitive))
            lines << QStringLiteral("Content-Type: ") + type;
    }
    return lines;
}

QStringList RestSpec::RemovedHeaders() const
{
    QStringList names;
    for (const TypedLine& typed : TypedLines(Headers))
        if (typed.kind == TypedLine::Remove && !names.contains(typed.name, Qt::CaseInsensitive))
            names << typed.name;
    return names;
}

QList<QPair<QString, QString>> RestSpec::EffectiveHeaders() const
{
    QList<QPair<QString, QString>> pairs;
    for (const QString& line : EffectiveHeaderLines())
        if (const auto pair = RestSupport::SplitHeaderLine(line))
            pairs << *pair;
    return pairs;
}

namespace {
bool HasLineBreakOrNul(QStringView text)
{
    for (QChar c : text)
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return true;
    return false;
}
} // namespace

QString RestSpec::ControlCharacterProblem() const
{
    const QString tail = QStringLiteral(" holds a line break or NUL character, which cannot be sent.");
    if (HasLineBreakOrNul(EffectiveMethod()))
        return QStringLiteral("the method") + tail;
    if (AuthKind == 2 && HasLineBreakOrNul(AuthToken.trimmed()))
        return QStringLiteral("the Bearer token") + tail;
    if (AuthKind == 1 && HasLineBreakOrNul(AuthUser))
        return QStringLiteral("the user name") + tail;
    if (AuthKind == 1 && HasLineBreakOrNul(AuthPass))
        return QStringLiteral("the password") + tail;
    for (const auto& header : EffectiveHeaders()) {
        if (HasLineBreakOrNul(header.first))
            return QStringLiteral("a header name") + tail;
        if (HasLineBreakOrNul(header.second))
            return QStringLiteral("the value of the header ") + header.first + tail;
    }
    return {};
}

QString RestSpec::CurlLineProblem() const
{
    if (QString problem = ControlCharacterProblem(); !problem.isEmpty())
        return problem;
    // No shell word holds a NUL byte: bash ends $'...' there, and cURL
    // would send the body cut short.
    if (SendsBody() && EffectiveBody().contains(QChar(0)))
        return QStringLiteral("the body holds a NUL character, which a command line cannot carry. "
                              "Send sends the body whole.");
    // cURL reads -H @name as a file of headers to send.
    const auto fromFile = [](const QString& line) { return line.startsWith(QLatin1Char('@')); };
    const QStringList lines = EffectiveHeaderLines();
    const QStringList removed = RemovedHeaders();
    if (std::any_of(lines.cbegin(), lines.cend(), fromFile) || std::any_of(removed.cbegin(), removed.cend(), fromFile))
        return QStringLiteral("a header starts with \"@\", which cURL reads as the name of a file of headers.");
    return {};
}

qint64 RestSpec::SentTimeoutSeconds() const
{
    return qBound(qint64(1), TimeoutSeconds, qint64(60));
}

QString RestSpec::ToCurl() const
{
    if (!CurlLineProblem().isEmpty())
        return {};
    QStringList words{QStringLiteral("curl")};
    // Methods are case-sensitive: cURL's own GET and HEAD only when typed so.
    const QString method = SentMethod();
    if (method == QLatin1String("HEAD"))
        words << QStringLiteral("-I");
    else if (method != QLatin1String("GET"))
        words << QStringLiteral("-X ") + MethodWord(method);
    if (FollowRedirects)
        words << QStringLiteral("-L");
    if (!VerifyCertificates)
        words << QStringLiteral("-k");
    words << QStringLiteral("--max-time ") + QString::number(SentTimeoutSeconds());
    const QString url = NormalizedUrl();
    // cURL reads "{a,b}" and "[1-3]" in an address as patterns: it would send
    // several requests, drop the braces, or refuse "[z-a]" and "[]".
    if (std::any_of(url.cbegin(), url.cend(), [](QChar c) {
            return c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('{') || c == QLatin1Char('}');
        }))
        words << QStringLiteral("-g");
    // cURL removes dot segments unless told not to; they are sent as typed.
    if (RestSupport::HasDotSegment(url))
        words << QStringLiteral("--path-as-is");
    words << RestSupport::ShellQuote(url);
    for (const QString& line : EffectiveHeaderLines()) {
        // cURL reads "Name:" as "leave the header out"; "Name;" sends it empty.
        const auto pair = RestSupport::SplitHeaderLine(line);
        words << QStringLiteral("-H ")
                + RestSupport::ShellQuote(pair && pair->second.isEmpty() ? pair->first + QLatin1Char(';') : line);
    }
    for (const QString& name : RemovedHeaders())
        words << QStringLiteral("-H ") + RestSupport::ShellQuote(name + QLatin1Char(':'));
    QString body;
    if (SendsBody()) {
        // A CR pasted into a terminal arrives as a line feed: a body that
        // holds one is written with $'...' escapes instead.
        const QString sent = EffectiveBody();
        body = sent.contains(QLatin1Char('\r')) ? RestSupport::AnsiCQuote(sent) : RestSupport::ShellQuote(sent);
    }
    // Joined by hand so a large body is copied once.
    const QLatin1String separator(" \\\n  ");
    qsizetype size = body.size() + 32;
    for (const QString& w : words)
        size += w.size() + separator.size();
    QString out;
    out.reserve(size);
    for (const QString& w : words) {
        if (!out.isEmpty())
            out += separator;
        out += w;
    }
    if (SendsBody()) {
        out += separator;
        out += QLatin1String("--data-raw ");
        out += body;
    }
    return out;
}

namespace RestSupport {

bool LooksLikeCurl(const QString& text)
{
    // Looks only at the start, so a large command is not copied.
    QStringView t = QStringView(text).trimmed();
    if (t.startsWith(QLatin1String("$ ")))
        t = t.mid(2).trimmed();
    if (!t.startsWith(QLatin1String("curl"), Qt::CaseInsensitive))
        return false;
    return t.size() == 4 || t.at(4) == QLatin1Char(' ');
}

bool MethodSendsBody(const QString& method)
{
    const QString m = method.trimmed();
    for (const char* name : {"POST", "PUT", "PATCH", "DELETE"})
        if (m.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringView RequestTarget(QStringView url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        url = url.mid(scheme + 3);
    // The authority ends at the first "/", "?" or "#".
    qsizetype start = 0;
    while (start < url.size() && url.at(start) != u'/' && url.at(start) != u'?' && url.at(start) != u'#')
        ++start;
    qsizetype end = start;
    while (end < url.size() && url.at(end) != u'#')
        ++end;
    return url.mid(start, end - start);
}

bool HasDotSegment(const QString& url)
{
    QStringView path = RequestTarget(url);
    if (const qsizetype query = path.indexOf(u'?'); query >= 0)
        path = path.left(query);
    for (const QStringView segment : path.split(u'/')) {
        QString dots = segment.toString();
        dots.replace(QLatin1String("%2e"), QLatin1String("."), Qt::CaseInsensitive);
        if (dots == QLatin1String(".") || dots == QLatin1String(".."))
            return true;
    }
    return false;
}

QString ShellQuote(const QString& text)
{
    // Built in one pass: replacing quote by quote moves the tail each time.
    QString out;
    out.reserve(text.size() + 2 + text.count(QLatin1Char('\'')) * 3);
    out += QLatin1Char('\'');
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('\'')); at >= 0; at = text.indexOf(QLatin1Char('\''), from)) {
        out += QStringView(text).mid(from, at - from);
        out += QLatin1String("'\\''");
        from = at + 1;
    }
    out += QStringView(text).mid(from);
    out += QLatin1Char('\'');
    return out;
}

QString AnsiCQuote(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    out += QLatin1String("$'");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '\'') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\r') {
            out += QLatin1String("\\r");
        } else if ((u < 0x20 && u != '\n' && u != '\t') || u == 0x7F) {
            out += QLatin1String("\\x") + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('\'');
    return out;
}

QString ContentTypeFor(qint64 bodyType)
{
    switch (bodyType) {
    case 0: return QStringLiteral("application/json");
    case 1: return QStringLiteral("application/x-www-form-urlencoded");
    case 2: return QStringLiteral("text/plain; charset=utf-8");
    default: return {};
    }
}

std::optional<QPair<QString, QString>> SplitHeaderLine(const QString& line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    const QString name = TrimBlanks(QStringView(line).left(colon));
    if (name.isEmpty())
        return std::nullopt;
    return qMakePair(name, TrimBlanks(QStringView(line).mid(colon + 1)));
}

namespace {
// Appends with doubling capacity, so a long quoted body built from many
// pieces is not copied again for each piece.
void AppendGrowing(QString& word, QStringView piece)
{
    const qsizetype needed = word.size() + piece.size();
    if (word.capacity() < needed)
        word.reserve(qMax(needed, word.capacity() * 2));
    word += piece;
}
} // namespace

QStringList SplitShellWords(const QString& text)
{
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype n = text.size();
    auto hexValue = [&](qsizetype& i, int maxDigits) {
        qint64 value = 0;
        int digits = 0;
        while (digits < maxDigits && i < n) {
            const int d = int(QStringLiteral("0123456789abcdef").indexOf(text.at(i).toLower()));
            if (d < 0)
                break;
            value = value * 16 + d;
            ++i;
            ++digits;
        }
        return digits == 0 ? -1 : value;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            // Backslash-newline continues the line; any other escaped character is literal.
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) {
                i += 2;
                continue;
            }
            if (i + 2 < n && text.at(i + 1) == QLatin1Char('\r') && text.at(i + 2) == QLatin1Char('\n')) {
                i += 3;
                continue;
            }
            inWord = true;
            if (i + 1 < n)
                word += text.at(i + 1);
            i += 2;
            continue;
        }
        if (IsBlank(c)) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            inWord = true;
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? n : end;
            AppendGrowing(word, QStringView(text).mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inWord = true;
            ++i;
            while (i < n && text.at(i) != QLatin1Char('"')) {
                const QChar d = text.at(i);
                if (d == QLatin1Char('\\') && i + 1 < n) {
                    const QChar e = text.at(i + 1);
                    if (e == QLatin1Char('\n')) {
                        i += 2;
                        continue;
                    }
                    if (e == QLatin1Char('"') || e == QLatin1Char('\\') || e == QLatin1Char('$')
                        || e == QLatin1Char('`')) {
                        word += e;
                        i += 2;
                        continue;
                    }
                }
                word += d;
                ++i;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('$') && i + 1 < n && text.at(i + 1) == QLatin1Char('\'')) {
            // $'...' with C escapes, as browsers write bodies holding quotes or line ends.
            inWord = true;
            i += 2;
            QByteArray bytes;
            auto flush = [&] {
                word += Gearloft::TextFromUtf8(bytes);
                bytes.clear();
            };
            // As in bash, a NUL byte ends the word's text; the rest of the quote is read and dropped.
            bool ended = false;
            auto addByte = [&](qint64 v) {
                if ((v & 0xFF) == 0)
                    ended = true;
                else if (!ended)
                    bytes += char(v & 0xFF);
            };
            while (i < n && text.at(i) != QLatin1Char('\'')) {
                if (ended) {
                    // Skip escapes too, so an escaped quote does not end the word early.
                    i += (text.at(i) == QLatin1Char('\\') && i + 1 < n) ? 2 : 1;
                    continue;
                }
                const QChar d = text.at(i);
                if (d != QLatin1Char('\\') || i + 1 >= n) {
                    flush();
                    word += d;
                    ++i;
                    continue;
                }
                const QChar e = text.at(i + 1);
                i += 2;
                switch (e.unicode()) {
                case 'n': flush(); word += QLatin1Char('\n'); break;
                case 't': flush(); word += QLatin1Char('\t'); break;
                case 'r': flush(); word += QLatin1Char('\r'); break;
                case 'a': flush(); word += QChar(7); break;
                case 'b': flush(); word += QChar(8); break;
                case 'e': case 'E': flush(); word += QChar(27); break;
                case 'f': flush(); word += QChar(12); break;
                case 'v': flush(); word += QChar(11); break;
                case '\\': case '\'': case '"': case '?': flush(); word += e; break;
                case 'x': {
                    const qint64 v = hexValue(i, 2);
                    if (v < 0) {
                        flush();
                        word += QLatin1String("\\x");
                    } else {
                        addByte(v);
                    }
                    break;
                }
                case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
                    // \NNN: one to three octal digits, one byte.
                    qint64 v = e.unicode() - '0';
                    for (int k = 0; k < 2 && i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('7'); ++k)
                        v = v * 8 + (text.at(i++).unicode() - '0');
                    addByte(v);
                    break;
                }
                case 'c': {
                    // \cX: the control character of X (X & 0x1F, \c? is DEL);
                    // "\c" with nothing after it stays.
                    if (i >= n || text.at(i) == QLatin1Char('\'')) {
                        flush();
                        word += QLatin1String("\\c");
                        break;
                    }
                    if (text.at(i) == QLatin1Char('\\')) {
                        // Control-backslash. That backslash escapes the next
                        // character, as bash finds the quote's end, so \c\\
                        // takes both backslashes and \c\' keeps the quote.
                        addByte(0x1C);
                        ++i;
                        if (i < n && text.at(i) == QLatin1Char('\\')) {
                            ++i;
                        } else if (i < n && text.at(i) == QLatin1Char('\'')) {
                            flush();
                            word += QLatin1Char('\'');
                            ++i;
                        }
                        break;
                    }
                    // Outside ASCII, bash takes the first byte of X's UTF-8.
                    const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate() ? 2 : 1;
                    const QByteArray x = QStringView(text).mid(i, len).toUtf8();
                    i += len;
                    addByte(x == "?" ? 0x7F : (x.at(0) & 0x1F));
                    for (qsizetype k = 1; k < x.size(); ++k)
                        addByte(uchar(x.at(k)));
                    break;
                }
                case 'u': case 'U': {
                    const qint64 v = hexValue(i, e == QLatin1Char('u') ? 4 : 8);
                    flush();
                    if (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
                        word += QLatin1Char('\\') + e;
                    else if (v == 0)
                        ended = true;
                    else
                        word += Gearloft::TextFromCodePoint(char32_t(v));
                    break;
                }
                // Unknown escapes keep their backslash.
                default: flush(); word += QLatin1Char('\\') + e; break;
                }
            }
            flush();
            ++i;
            continue;
        }
        inWord = true;
        word += c;
        ++i;
    }
    if (inWord)
        words << word;
    return words;
}

namespace {

enum class Opt { None, Method, Header, Data, DataUrlEncode, Json, User, Location, Insecure, Head, MaxTime,
                 Url, Agent, Cookie, Referer, Bearer, Get, Form, PathAsIs, Ignore, IgnoreValue };

struct OptionInfo {
    const char* name;
    Opt opt;
};

// Long options, and the short letters below, that this reader knows.
const OptionInfo kLong[] = {
    {"--request", Opt::Method}, {"--header", Opt::Header}, {"--data", Opt::Data},
    {"--data-raw", Opt::Data}, {"--data-binary", Opt::Data}, {"--data-ascii", Opt::Data},
    {"--data-urlencode", Opt::DataUrlEncode}, {"--json", Opt::Json}, {"--user", Opt::User},
    {"--location", Opt::Location}, {"--location-trusted", Opt::Location}, {"--insecure", Opt::Insecure},
    {"--head", Opt::Head}, {"--max-time", Opt::MaxTime}, {"--url", Opt::Url}, {"--user-agent", Opt::Agent},
    {"--cookie", Opt::Cookie}, {"--referer", Opt::Referer}, {"--oauth2-bearer", Opt::Bearer},
    {"--get", Opt::Get}, {"--compressed", Opt::Ignore},
    // Globbing is never done here: the address is sent as written.
    {"--globoff", Opt::Ignore},
    // Dot segments stay in the path.
    {"--path-as-is", Opt::PathAsIs},
    // Options whose value must not be taken for the address.
    {"--output", Opt::IgnoreValue}, {"--write-out", Opt::IgnoreValue}, {"--connect-timeout", Opt::IgnoreValue},
    {"--proxy", Opt::IgnoreValue}, {"--proxy-user", Opt::IgnoreValue}, {"--cert", Opt::IgnoreValue},
    {"--key", Opt::IgnoreValue}, {"--cacert", Opt::IgnoreValue}, {"--capath", Opt::IgnoreValue},
    {"--form", Opt::Form}, {"--form-string", Opt::Form}, {"--upload-file", Opt::IgnoreValue},
    {"--range", Opt::IgnoreValue}, {"--cookie-jar", Opt::IgnoreValue}, {"--retry", Opt::IgnoreValue},
    {"--retry-delay", Opt::IgnoreValue}, {"--retry-max-time", Opt::IgnoreValue}, {"--config", Opt::IgnoreValue},
    {"--resolve", Opt::IgnoreValue}, {"--connect-to", Opt::IgnoreValue}, {"--interface", Opt::IgnoreValue},
    {"--max-redirs", Opt::IgnoreValue}, {"--limit-rate", Opt::IgnoreValue}, {"--speed-limit", Opt::IgnoreValue},
    {"--speed-time", Opt::IgnoreValue}, {"--dump-header", Opt::IgnoreValue}, {"--trace", Opt::IgnoreValue},
    {"--trace-ascii", Opt::IgnoreValue}, {"--stderr", Opt::IgnoreValue}, {"--netrc-file", Opt::IgnoreValue},
    {"--unix-socket", Opt::IgnoreValue}, {"--aws-sigv4", Opt::IgnoreValue}, {"--variable", Opt::IgnoreValue},
    {"--expect100-timeout", Opt::IgnoreValue}, {"--keepalive-time", Opt::IgnoreValue},
    {"--proxy-header", Opt::IgnoreValue}, {"--request-target", Opt::IgnoreValue},
};

Opt ShortOption(QChar c)
{
    switch (c.unicode()) {
    case 'X': return Opt::Method;
    case 'H': return Opt::Header;
    case 'd': return Opt::Data;
    case 'u': return Opt::User;
    case 'L': return Opt::Location;
    case 'k': return Opt::Insecure;
    case 'I': return Opt::Head;
    case 'm': return Opt::MaxTime;
    case 'A': return Opt::Agent;
    case 'b': return Opt::Cookie;
    case 'e': return Opt::Referer;
    case 'G': return Opt::Get;
    case 'F': return Opt::Form;
    case 'g': return Opt::Ignore; // --globoff
    case 'o': case 'w': case 'x': case 'U': case 'E': case 'T': case 'r': case 'c': case 'K':
    case 'D': case 'y': case 'Y': case 'z': case 'C': case 'Q': case 't':
        return Opt::IgnoreValue;
    default: return Opt::Ignore;
    }
}

bool TakesValue(Opt opt)
{
    switch (opt) {
    case Opt::Method: case Opt::Header: case Opt::Data: case Opt::DataUrlEncode: case Opt::Json:
    case Opt::User: case Opt::MaxTime: case Opt::Url: case Opt::Agent: case Opt::Cookie: case Opt::Referer:
    case Opt::Bearer: case Opt::Form: case Opt::IgnoreValue:
        return true;
    default:
        return false;
    }
}

// --data-urlencode: "content", "=content" and "name=content" encode the
// content, a blank as "+" as cURL writes it; "@file" and "name@file" stay as
// they are (files are never read).
QString UrlEncodeData(const QString& value)
{
    const qsizetype eq = value.indexOf(QLatin1Char('='));
    const qsizetype at = value.indexOf(QLatin1Char('@'));
    if (at >= 0 && (eq < 0 || at < eq))
        return value;
    const auto encode = [](const QString& text) {
        return FormEncode(text).replace(QLatin1String("%20"), QLatin1String("+"));
    };
    if (eq < 0)
        return encode(value);
    return value.left(eq) + (eq > 0 ? QStringLiteral("=") : QString()) + encode(value.mid(eq + 1));
}

// RFC 3986's removal of "." and ".." segments, which cURL applies to a
// path; percent-encoded dots are left alone, as cURL leaves them.
QString RemoveDotSegments(QStringView path)
{
    QString out;
    while (!path.isEmpty()) {
        if (path.startsWith(u"../")) {
            path = path.mid(3);
        } else if (path.startsWith(u"./")) {
            path = path.mid(2);
        } else if (path.startsWith(u"/./")) {
            path = path.mid(2);
        } else if (path == u"/.") {
            path = u"/";
        } else if (path.startsWith(u"/../") || path == u"/..") {
            path = path.size() == 3 ? QStringView(u"/") : path.mid(3);
            const qsizetype slash = out.lastIndexOf(QLatin1Char('/'));
            out.truncate(slash < 0 ? 0 : slash);
        } else if (path == u"." || path == u"..") {
            path = {};
        } else {
            qsizetype end = path.indexOf(u'/', 1);
            if (end < 0)
                end = path.size();
            out += path.left(end);
            path = path.mid(end);
        }
    }
    return out;
}

// The scheme cURL picks for an address without one: from the host's first
// label for a few protocols, else plain http.
QString GuessedScheme(QStringView url)
{
    qsizetype end = 0;
    while (end < url.size() && url.at(end) != u'/' && url.at(end) != u'?' && url.at(end) != u'#')
        ++end;
    QStringView host = url.left(end);
    if (const qsizetype at = host.lastIndexOf(u'@'); at >= 0)
        host = host.mid(at + 1);
    for (const char* name : {"ftp", "dict", "ldap", "imap", "smtp", "pop3"}) {
        const QString prefix = QLatin1String(name) + QLatin1Char('.');
        if (host.startsWith(prefix, Qt::CaseInsensitive))
            return QLatin1String(name);
    }
    return QStringLiteral("http");
}

// The address a cURL command sends to: with the scheme cURL uses ("http:/h"
// read as "http://h", a missing one guessed), without the fragment, with
// dot segments removed unless kept, and with -G's query appended as cURL
// appends it (no "&" after an empty query or one that ends with "&", its
// escapes in lower case).
QString AddressAsSent(const QString& given, bool keepDots, const QString* getQuery)
{
    const QString typed = given.trimmed();
    if (typed.isEmpty())
        return typed;
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):(/{1,3})(?!/)"));
    QString url;
    if (const auto m = scheme.match(typed); m.hasMatch())
        url = m.captured(1) + QStringLiteral("://") + typed.mid(m.capturedEnd());
    else
        url = GuessedScheme(typed) + QStringLiteral("://") + typed;
    const auto dropFragment = [](QString& u) {
        if (const qsizetype hash = u.indexOf(QLatin1Char('#')); hash >= 0)
            u.truncate(hash);
    };
    dropFragment(url);
    const qsizetype authority = url.indexOf(QLatin1String("://")) + 3;
    qsizetype pathStart = authority;
    while (pathStart < url.size() && url.at(pathStart) != u'/' && url.at(pathStart) != u'?')
        ++pathStart;
    qsizetype pathEnd = url.indexOf(QLatin1Char('?'), pathStart);
    if (pathEnd < 0)
        pathEnd = url.size();
    if (!keepDots)
        url = url.left(pathStart) + RemoveDotSegments(QStringView(url).mid(pathStart, pathEnd - pathStart))
            + url.mid(pathEnd);
    if (getQuery) {
        const qsizetype q = url.indexOf(QLatin1Char('?'), authority);
        if (q < 0 || q + 1 == url.size()) {
            if (q < 0 && !getQuery->isEmpty())
                url += QLatin1Char('?');
        } else if (!url.endsWith(QLatin1Char('&'))) {
            url += QLatin1Char('&');
        }
        // cURL writes the data's %XX escapes with lower-case hex digits.
        QString query = *getQuery;
        const auto hex = [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        };
        for (qsizetype i = 0; i + 2 < query.size(); ++i)
            if (query.at(i) == u'%' && hex(query.at(i + 1)) && hex(query.at(i + 2))) {
                query[i + 1] = query.at(i + 1).toLower();
                query[i + 2] = query.at(i + 2).toLower();
                i += 2;
            }
        url += query;
        dropFragment(url);
    }
    return url;
}

struct CurlReader {
    RestSpec spec;
    // Header lines in the model's terms, in order; `fromOption` marks the
    // ones -A, -b and -e set, which cURL leaves out when -H names them.
    struct Line {
        QString text;
        QString name;
        bool fromOption = false;
    };
    QList<Line> headers;
    // The data options in order; cURL joins them with "&", but puts none
    // before a --json piece.
    struct Piece {
        QString text;
        bool json = false;
    };
    QList<Piece> data;
    QString explicitMethod;
    bool head = false;
    bool get = false;
    bool json = false;
    bool form = false;
    bool haveUrl = false;
    bool pathAsIs = false;
    // -b's name=value strings; any other value names a cookie file, never read.
    QStringList cookies;

    void OptionHeader(const QString& name, const QString& value)
    {
        // Given twice, the last one counts.
        headers.removeIf([&](const Line& l) { return l.fromOption && l.name.compare(name, Qt::CaseInsensitive) == 0; });
        headers.append({name + QStringLiteral(": ") + value, name, true});
    }

    // -H as cURL reads it: "Name: value" is sent; "Name:" with nothing after
    // it leaves the header out, cURL's own included; "Name;" sends it with
    // an empty value; "@name" names a file of headers; anything else is not
    // a header and is not sent.
    void TypedHeader(const QString& value)
    {
        // "@name" is a file of headers for cURL: never read, left out.
        if (value.startsWith(QLatin1Char('@')))
            return;
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            const qsizetype semicolon = value.indexOf(QLatin1Char(';'));
            const QString name = TrimBlanks(QStringView(value).left(semicolon));
            if (semicolon > 0 && value.endsWith(QLatin1Char(';'))
                && TrimBlanks(QStringView(value).mid(semicolon + 1)).isEmpty() && !name.isEmpty())
                headers.append({name + QLatin1Char(';'), name});
            return;
        }
        const QString name = TrimBlanks(QStringView(value).left(colon));
        if (name.isEmpty())
            return;
        if (TrimBlanks(QStringView(value).mid(colon + 1)).isEmpty())
            headers.append({name + QLatin1Char(':'), name});
        else
            headers.append({value, name});
    }

    void Apply(Opt opt, const QString& value)
    {
        switch (opt) {
        case Opt::Method: explicitMethod = value; break;
        case Opt::Header: TypedHeader(value); break;
        case Opt::Data: data.append({value}); break;
        case Opt::DataUrlEncode: data.append({UrlEncodeData(value)}); break;
        case Opt::Json: data.append({value, true}); json = true; break;
        case Opt::User: {
            const qsizetype colon = value.indexOf(QLatin1Char(':'));
            spec.AuthKind = 1;
            spec.AuthUser = colon < 0 ? value : value.left(colon);
            spec.AuthPass = colon < 0 ? QString() : value.mid(colon + 1);
            break;
        }
        case Opt::Location: spec.FollowRedirects = true; break;
        case Opt::Insecure: spec.VerifyCertificates = false; break;
        case Opt::Head: head = true; break;
        case Opt::MaxTime: {
            bool ok = false;
            const double seconds = value.trimmed().toDouble(&ok);
            if (ok && std::isfinite(seconds))
                spec.TimeoutSeconds = qBound(qint64(1), qint64(std::ceil(qMin(seconds, 1e6))), qint64(60));
            break;
        }
        case Opt::Url: spec.Url = value; haveUrl = true; break;
        case Opt::Agent: OptionHeader(QStringLiteral("User-Agent"), value); break;
        case Opt::Cookie:
            // Each -b adds to one Cookie header, joined with ";".
            if (value.contains(QLatin1Char('='))) {
                cookies << value;
                OptionHeader(QStringLiteral("Cookie"), cookies.join(QLatin1Char(';')));
            }
            break;
        case Opt::PathAsIs: pathAsIs = true; break;
        case Opt::Referer: OptionHeader(QStringLiteral("Referer"), value); break;
        case Opt::Bearer: spec.AuthKind = 2; spec.AuthToken = value; break;
        case Opt::Get: get = true; break;
        case Opt::Form: form = true; break;
        case Opt::None: case Opt::Ignore: case Opt::IgnoreValue: break;
        }
    }

    // Named by -H, with a value, empty or left out: cURL adds none of its own.
    bool Typed(const QString& name) const
    {
        return std::any_of(headers.cbegin(), headers.cend(), [&](const Line& l) {
            return !l.fromOption && l.name.compare(name, Qt::CaseInsensitive) == 0;
        });
    }

    RestSpec Finish()
    {
        // -H wins over -A, -b and -e of the same name, whatever the order.
        QStringList typed;
        for (const Line& l : std::as_const(headers))
            if (!l.fromOption)
                typed << l.name;
        headers.removeIf([&](const Line& l) { return l.fromOption && typed.contains(l.name, Qt::CaseInsensitive); });
        QString body;
        for (qsizetype i = 0; i < data.size(); ++i) {
            if (i > 0 && !data.at(i).json)
                body += QLatin1Char('&');
            body += data.at(i).text;
        }
        QString method = explicitMethod;
        // -G puts the data into the query string; cURL then rebuilds the
        // address, dot segments removed even with --path-as-is.
        const bool query = get && !data.isEmpty();
        spec.Url = AddressAsSent(spec.Url, pathAsIs && !query, query ? &body : nullptr);
        if (query)
            body.clear();
        if (method.isEmpty())
            method = head ? QStringLiteral("HEAD")
                : ((!data.isEmpty() && !get) || form) ? QStringLiteral("POST") : QStringLiteral("GET");
        spec.Method = method;
        // A typed Authorization header (or its removal) is what cURL sends, not -u's or the bearer's.
        if (Typed(QStringLiteral("Authorization"))) {
            spec.AuthKind = 0;
            spec.AuthUser.clear();
            spec.AuthPass.clear();
            spec.AuthToken.clear();
        }
        if (json) {
            if (!Typed(QStringLiteral("Content-Type")))
                headers.append({QStringLiteral("Content-Type: application/json"), QStringLiteral("Content-Type")});
            if (!Typed(QStringLiteral("Accept")))
                headers.append({QStringLiteral("Accept: application/json"), QStringLiteral("Accept")});
        }
        spec.Body = body;
        if (data.isEmpty() || get) {
            spec.BodyType = 0;
        } else {
            QString contentType;
            for (const Line& line : headers)
                if (NameIs(line.text, QLatin1String("Content-Type")))
                    contentType = SplitHeaderLine(line.text)->second;
            const QString trimmed = body.trimmed();
            const bool looksJson = trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['));
            // JSON-looking data is shown as JSON whatever its label; the
            // label sent is the header's.
            spec.BodyType = contentType.contains(QLatin1String("json"), Qt::CaseInsensitive)
                    || (contentType.isEmpty() && looksJson)
                ? 0
                : 2;
            // cURL labels data other than --json as a form, whatever it
            // looks like, unless -H names the type (empty, or left out with
            // "Content-Type:"): the label is kept as a header of its own.
            if (!json && !Typed(QStringLiteral("Content-Type")))
                headers.append({QStringLiteral("Content-Type: application/x-www-form-urlencoded"),
                                QStringLiteral("Content-Type")});
        }
        QStringList lines;
        for (const Line& line : headers)
            lines << line.text;
        spec.Headers = lines.join(QLatin1Char('\n'));
        return spec;
    }
};

} // namespace

std::optional<RestSpec> ParseCurl(const QString& text)
{
    return ParseCurl(text, nullptr);
}

QString CurlImportNoteText(const CurlImportNotes& notes)
{
    if (notes.formFieldsLeftOut)
        return QStringLiteral("The form fields (-F) were left out: multipart bodies are not supported.");
    return {};
}

std::optional<RestSpec> ParseCurl(const QString& text, CurlImportNotes* notes)
{
    if (!LooksLikeCurl(text))
        return std::nullopt;
    QStringList words = SplitShellWords(text);
    if (!words.isEmpty() && words.first() == QLatin1String("$"))
        words.removeFirst();
    if (words.isEmpty() || words.first().compare(QLatin1String("curl"), Qt::CaseInsensitive) != 0)
        return std::nullopt;

    CurlReader reader;
    reader.spec.FollowRedirects = false; // cURL follows redirects only with -L
    bool optionsEnded = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& w = words.at(i);
        if (optionsEnded || !w.startsWith(QLatin1Char('-')) || w == QLatin1String("-")) {
            // cURL takes every such word as an address; the first one that
            // has more than blanks and control characters is kept.
            const bool usable = std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() != 0x7F; });
            if (!reader.haveUrl && usable) {
                reader.spec.Url = w;
                reader.haveUrl = true;
            }
            continue;
        }
        if (w == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (w.startsWith(QLatin1String("--"))) {
            Opt opt = Opt::Ignore;
            for (const OptionInfo& info : kLong)
                if (w == QLatin1String(info.name)) {
                    opt = info.opt;
                    break;
                }
            if (TakesValue(opt)) {
                reader.Apply(opt, i + 1 < words.size() ? words.at(i + 1) : QString());
                ++i;
            } else {
                reader.Apply(opt, QString());
            }
            continue;
        }
        // Short options, possibly bundled ("-sSL") or with the value attached ("-XPOST").
        for (qsizetype k = 1; k < w.size(); ++k) {
            const Opt opt = ShortOption(w.at(k));
            if (!TakesValue(opt)) {
                reader.Apply(opt, QString());
                continue;
            }
            if (k + 1 < w.size()) {
                reader.Apply(opt, w.mid(k + 1));
            } else {
                reader.Apply(opt, i + 1 < words.size() ? words.at(i + 1) : QString());
                ++i;
            }
            break;
        }
    }
    if (notes)
        notes->formFieldsLeftOut = reader.form;
    return reader.Finish();
}

} // namespace RestSupport
