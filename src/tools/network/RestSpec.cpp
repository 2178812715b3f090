#include "tools/network/RestSpec.h"
#include "common/Utf8.h"
#include <QHash>
#include <QRegularExpression>
#include <QSet>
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
    // cURL's data goes out even when empty: "-d ''" sends Content-Length: 0.
    return RestSupport::MethodSendsBody(Method) && BodyType != 3 && (!Body.isEmpty() || CurlData);
}

namespace {
// The header lines as sent; `dataType` tells whether the last one is the
// form Content-Type that goes with cURL's data (CurlData), which libcurl
// adds itself to a request that carries the body.
QStringList HeaderLinesOf(const RestSpec& spec, bool* dataType)
{
    QStringList lines = ActiveHeaderLines(spec.Headers);
    QString auth;
    // As cURL's -u ':' and --oauth2-bearer '': empty credentials still go out.
    if (spec.AuthKind == 1)
        auth = QStringLiteral("Authorization: Basic ")
            + QString::fromLatin1((spec.AuthUser + QLatin1Char(':') + spec.AuthPass).toUtf8().toBase64());
    else if (spec.AuthKind == 2)
        auth = QStringLiteral("Authorization: Bearer ") + spec.AuthToken.trimmed();
    if (!auth.isEmpty()) {
        // The Auth tab wins over a typed Authorization line.
        lines.removeIf([](const QString& l) { return NameIs(l, QLatin1String("Authorization")); });
        lines << auth;
    }
    if (dataType)
        *dataType = false;
    if (spec.SendsBody()) {
        const bool given = std::any_of(lines.cbegin(), lines.cend(),
            [](const QString& l) { return NameIs(l, QLatin1String("Content-Type")); });
        const QString type = spec.CurlData ? RestSupport::ContentTypeFor(1) : RestSupport::ContentTypeFor(spec.BodyType);
        if (!given && !type.isEmpty()
            && !spec.RemovedHeaders().contains(QLatin1String("Content-Type"), Qt::CaseInsensitive)) {
            lines << QStringLiteral("Content-Type: ") + type;
            if (dataType)
                *dataType = spec.CurlData;
        }
    }
    return lines;
}
} // namespace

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
    return HeaderLinesOf(*this, nullptr);
}

QStringList RestSpec::HeaderWords() const
{
    bool dataType = false;
    QStringList words = HeaderLinesOf(*this, &dataType);
    if (dataType)
        words.removeLast();
    for (QString& line : words) {
        // cURL reads "Name:" as "leave the header out"; "Name;" sends it empty.
        const auto pair = RestSupport::SplitHeaderLine(line);
        if (pair && pair->second.isEmpty())
            line = pair->first + QLatin1Char(';');
    }
    for (const QString& name : RemovedHeaders())
        words << name + QLatin1Char(':');
    return words;
}

QStringList RestSpec::RemovedHeaders() const
{
    QStringList names;
    // A set, so thousands of distinct names cost no more than one pass.
    QSet<QString> seen;
    for (const TypedLine& typed : TypedLines(Headers))
        if (typed.kind == TypedLine::Remove) {
            const QString key = typed.name.toCaseFolded();
            if (!seen.contains(key)) {
                seen.insert(key);
                names << typed.name;
            }
        }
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
QString CannotBeSent(const QString& what)
{
    return what + QStringLiteral(" holds a line break or NUL character, which cannot be sent.");
}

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
    if (HasLineBreakOrNul(EffectiveMethod()))
        return CannotBeSent(QStringLiteral("the method"));
    if (AuthKind == 2 && HasLineBreakOrNul(AuthToken.trimmed()))
        return CannotBeSent(QStringLiteral("the Bearer token"));
    if (AuthKind == 1 && HasLineBreakOrNul(AuthUser))
        return CannotBeSent(QStringLiteral("the user name"));
    if (AuthKind == 1 && HasLineBreakOrNul(AuthPass))
        return CannotBeSent(QStringLiteral("the password"));
    for (const auto& header : EffectiveHeaders()) {
        if (HasLineBreakOrNul(header.first))
            return CannotBeSent(QStringLiteral("a header name"));
        if (HasLineBreakOrNul(header.second))
            return CannotBeSent(QStringLiteral("the value of the header ") + header.first);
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
    // Linux refuses to start a command with a longer argument ("Argument
    // list too long"): nothing would be sent.
    const auto tooLong = [](const QString& word) {
        // Counting UTF-16 units first: a UTF-8 byte count is at least that.
        return word.size() > RestSupport::MaxArgumentBytes
            || (word.size() * 3 > RestSupport::MaxArgumentBytes && word.toUtf8().size() > RestSupport::MaxArgumentBytes);
    };
    const QString limit = QStringLiteral(" longer than the 131,071 bytes a command line passes in one argument. "
                                         "Send sends it whole.");
    if (SendsBody() && tooLong(EffectiveBody()))
        return QStringLiteral("the body is") + limit;
    if (tooLong(NormalizedUrl()))
        return QStringLiteral("the address is") + limit;
    const QStringList words = HeaderWords();
    if (std::any_of(words.cbegin(), words.cend(), tooLong))
        return QStringLiteral("a header is") + limit;
    return {};
}

bool RestSpec::SendsImpliedPost() const
{
    return ImpliedMethod && SentMethod() == QLatin1String("POST") && SendsBody();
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
    else if (method != QLatin1String("GET") && !SendsImpliedPost())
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
    // Percent-encoded dots it leaves alone: --path-as-is would also keep
    // the dot segments of a redirect's Location, which the command removes.
    if (RestSupport::HasDotSegment(url, false))
        words << QStringLiteral("--path-as-is");
    words << RestSupport::ShellQuote(url);
    for (const QString& word : HeaderWords())
        words << QStringLiteral("-H ") + RestSupport::ShellQuote(word);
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

bool HasDotSegment(const QString& url, bool encodedToo)
{
    QStringView path = RequestTarget(url);
    if (const qsizetype query = path.indexOf(u'?'); query >= 0)
        path = path.left(query);
    for (const QStringView segment : path.split(u'/')) {
        QString dots = segment.toString();
        if (encodedToo)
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

// One shell word as its pieces give it. It stays text until an escape
// gives a byte outside ASCII; from then on it is bytes, judged as UTF-8
// once the word is whole, as the program it is passed to gets it:
// $'\xc3'$'\xa9' is the text "é", $'\ud800' the bytes ED A0 80.
class WordBuilder {
public:
    void Text(QStringView piece) { AppendGrowing(mText, piece); }
    void Text(QChar c) { mText += c; }
    void Byte(uchar b)
    {
        if (b < 0x80) {
            mText += QChar(b);
            return;
        }
        FlushText();
        mBytes += char(b);
        mRaw = true;
    }
    // A \u or \U value as bash writes it in a UTF-8 locale: UTF-8, with
    // surrogates and values past U+10FFFF in the same pattern (up to six
    // bytes), and nothing from 0x80000000 on.
    void CodePoint(quint32 v)
    {
        if (v < 0x80) {
            mText += QChar(char16_t(v));
        } else if (v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
            mText += Gearloft::TextFromCodePoint(char32_t(v));
        } else if (v < 0x80000000u) {
            const int length = v < 0x10000 ? 3 : v < 0x200000 ? 4 : v < 0x4000000 ? 5 : 6;
            static const uchar lead[] = {0, 0, 0, 0xE0, 0xF0, 0xF8, 0xFC};
            FlushText();
            mBytes += char(lead[length] | (v >> (6 * (length - 1))));
            for (int k = length - 2; k >= 0; --k)
                mBytes += char(0x80 | ((v >> (6 * k)) & 0x3F));
            mRaw = true;
        }
    }
    // The word, and whether its bytes are not UTF-8 text (they became U+FFFD).
    QString Take(bool* notUtf8)
    {
        QString word;
        *notUtf8 = false;
        if (!mRaw) {
            word = std::move(mText);
        } else {
            FlushText();
            *notUtf8 = !QUtf8StringView(mBytes).isValidUtf8();
            word = Gearloft::TextFromUtf8(mBytes);
        }
        mText = QString();
        mBytes = QByteArray();
        mRaw = false;
        return word;
    }

private:
    void FlushText()
    {
        if (mText.isEmpty())
            return;
        mBytes += mText.toUtf8();
        mText.truncate(0);
    }

    QString mText;   // text not yet in mBytes
    QByteArray mBytes;
    bool mRaw = false;
};
} // namespace

QStringList SplitShellWords(const QString& text)
{
    return SplitShellWords(text, nullptr);
}

QStringList SplitShellWords(const QString& text, QList<bool>* notUtf8)
{
    QStringList words;
    WordBuilder word;
    bool inWord = false;
    const auto endWord = [&] {
        bool bad = false;
        words << word.Take(&bad);
        if (notUtf8)
            *notUtf8 << bad;
    };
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
                word.Text(text.at(i + 1));
            i += 2;
            continue;
        }
        if (IsBlank(c)) {
            if (inWord)
                endWord();
            inWord = false;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            inWord = true;
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? n : end;
            word.Text(QStringView(text).mid(i + 1, stop - i - 1));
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
                        word.Text(e);
                        i += 2;
                        continue;
                    }
                }
                word.Text(d);
                ++i;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('$') && i + 1 < n && text.at(i + 1) == QLatin1Char('\'')) {
            // $'...' with C escapes, as browsers write bodies holding quotes or line ends.
            inWord = true;
            i += 2;
            // As in bash, a NUL byte ends the quote's text; the rest of it is read and dropped.
            bool ended = false;
            auto addByte = [&](qint64 v) {
                if ((v & 0xFF) == 0)
                    ended = true;
                else if (!ended)
                    word.Byte(uchar(v & 0xFF));
            };
            while (i < n && text.at(i) != QLatin1Char('\'')) {
                if (ended) {
                    // Skip escapes too, so an escaped quote does not end the word early.
                    i += (text.at(i) == QLatin1Char('\\') && i + 1 < n) ? 2 : 1;
                    continue;
                }
                const QChar d = text.at(i);
                if (d != QLatin1Char('\\') || i + 1 >= n) {
                    word.Text(d);
                    ++i;
                    continue;
                }
                const QChar e = text.at(i + 1);
                i += 2;
                switch (e.unicode()) {
                case 'n': word.Text(QLatin1Char('\n')); break;
                case 't': word.Text(QLatin1Char('\t')); break;
                case 'r': word.Text(QLatin1Char('\r')); break;
                case 'a': word.Text(QChar(7)); break;
                case 'b': word.Text(QChar(8)); break;
                case 'e': case 'E': word.Text(QChar(27)); break;
                case 'f': word.Text(QChar(12)); break;
                case 'v': word.Text(QChar(11)); break;
                case '\\': case '\'': case '"': case '?': word.Text(e); break;
                case 'x': {
                    const qint64 v = hexValue(i, 2);
                    if (v < 0)
                        word.Text(u"\\x");
                    else
                        addByte(v);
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
                        word.Text(u"\\c");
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
                            word.Text(QLatin1Char('\''));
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
                    if (v < 0) {
                        word.Text(QLatin1Char('\\'));
                        word.Text(e);
                    } else if (v == 0) {
                        ended = true;
                    } else {
                        word.CodePoint(quint32(v));
                    }
                    break;
                }
                // Unknown escapes keep their backslash.
                default:
                    word.Text(QLatin1Char('\\'));
                    word.Text(e);
                    break;
                }
            }
            ++i;
            continue;
        }
        inWord = true;
        word.Text(c);
        ++i;
    }
    if (inWord)
        endWord();
    return words;
}

namespace {

// What the reader does with an option. Carried options fill the request;
// Quiet ones change nothing that goes out (output, progress, retry timing);
// every other one is named in the notes as not carried.
enum class Opt { Named, Quiet, Method, Header, Data, DataRaw, DataUrlEncode, Json, User, Location, LocationTrusted,
                 Insecure, Head, MaxTime, Url, Agent, Cookie, Referer, Bearer, Get, Form, PathAsIs, Globoff, Retry };

struct OptionInfo {
    QString name; // long name without "--"
    bool value = false;
    Opt opt = Opt::Named;
};

// The options of curl 7.88.1 as `curl --help all` lists them: those shown
// with an argument take the next word as their value.
const char kValueOptions[] =
    "abstract-unix-socket alt-svc aws-sigv4 cacert capath cert cert-type ciphers config connect-timeout "
    "connect-to continue-at cookie cookie-jar create-file-mode crlfile curves data data-ascii data-binary "
    "data-raw data-urlencode delegation dns-interface dns-ipv4-addr dns-ipv6-addr dns-servers doh-url "
    "dump-header egd-file engine etag-compare etag-save expect100-timeout form form-string ftp-account "
    "ftp-alternative-to-user ftp-method ftp-port ftp-ssl-ccc-mode happy-eyeballs-timeout-ms header "
    "hostpubmd5 hostpubsha256 hsts interface json keepalive-time key key-type krb libcurl limit-rate "
    "local-port login-options mail-auth mail-from mail-rcpt max-filesize max-redirs max-time netrc-file "
    "noproxy oauth2-bearer output output-dir parallel-max pass pinnedpubkey preproxy proto proto-default "
    "proto-redir proxy proxy-cacert proxy-capath proxy-cert proxy-cert-type proxy-ciphers proxy-crlfile "
    "proxy-header proxy-key proxy-key-type proxy-pass proxy-pinnedpubkey proxy-service-name "
    "proxy-tls13-ciphers proxy-tlsauthtype proxy-tlspassword proxy-tlsuser proxy-user proxy1.0 pubkey "
    "quote random-file range rate referer request request-target resolve retry retry-delay retry-max-time "
    "sasl-authzid service-name socks4 socks4a socks5 socks5-gssapi-service socks5-hostname speed-limit "
    "speed-time stderr telnet-option tftp-blksize time-cond tls-max tls13-ciphers tlsauthtype tlspassword "
    "tlsuser trace trace-ascii unix-socket upload-file url url-query user user-agent write-out ";
const char kSwitchOptions[] =
    "anyauth append basic cert-status compressed compressed-ssh create-dirs crlf digest disable "
    "disable-eprt disable-epsv disallow-username-in-url doh-cert-status doh-insecure fail fail-early "
    "fail-with-body false-start form-escape ftp-create-dirs ftp-pasv ftp-pret ftp-skip-pasv-ip "
    "ftp-ssl-ccc ftp-ssl-control get globoff haproxy-protocol head help http0.9 http1.0 http1.1 http2 "
    "http2-prior-knowledge http3 http3-only ignore-content-length include insecure ipv4 ipv6 "
    "junk-session-cookies list-only location location-trusted mail-rcpt-allowfails manual metalink "
    "negotiate netrc netrc-optional next no-alpn no-buffer no-clobber no-keepalive no-npn "
    "no-progress-meter no-sessionid ntlm ntlm-wb parallel parallel-immediate path-as-is post301 post302 "
    "post303 progress-bar proxy-anyauth proxy-basic proxy-digest proxy-insecure proxy-negotiate "
    "proxy-ntlm proxy-ssl-allow-beast proxy-ssl-auto-client-cert proxy-tlsv1 proxytunnel raw "
    "remote-header-name remote-name remote-name-all remote-time remove-on-error retry-all-errors "
    "retry-connrefused sasl-ir show-error silent socks5-basic socks5-gssapi socks5-gssapi-nec ssl "
    "ssl-allow-beast ssl-auto-client-cert ssl-no-revoke ssl-reqd ssl-revoke-best-effort sslv2 sslv3 "
    "styled-output suppress-connect-headers tcp-fastopen tcp-nodelay tftp-no-options tlsv1 tlsv1.0 "
    "tlsv1.1 tlsv1.2 tlsv1.3 tr-encoding trace-time use-ascii verbose version xattr ";
// Each short letter, then its long name.
const char kShortOptions[] =
    "aappend Ecert Kconfig Ccontinue-at bcookie ccookie-jar ddata qdisable Ddump-header ffail Fform "
    "Pftp-port Gget ggloboff Ihead Hheader hhelp 0http1.0 iinclude kinsecure 4ipv4 6ipv6 "
    "jjunk-session-cookies llist-only Llocation Mmanual mmax-time nnetrc :next Nno-buffer ooutput "
    "Zparallel #progress-bar xproxy Uproxy-user pproxytunnel Qquote rrange ereferer Jremote-header-name "
    "Oremote-name Rremote-time Xrequest Sshow-error ssilent Yspeed-limit yspeed-time 2sslv2 3sslv3 "
    "ttelnet-option ztime-cond 1tlsv1 Tupload-file Buse-ascii uuser Auser-agent vverbose Vversion "
    "wwrite-out ";

struct OptionTable {
    QList<OptionInfo> options; // sorted by name, for prefix look-ups
    QHash<QChar, qsizetype> shorts;

    OptionTable()
    {
        const auto add = [this](const char* list, bool value) {
            for (const QString& name : QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                options.append({name, value, Opt::Named});
        };
        add(kValueOptions, true);
        add(kSwitchOptions, false);
        std::sort(options.begin(), options.end(), [](const OptionInfo& a, const OptionInfo& b) { return a.name < b.name; });
        const struct { const char* name; Opt opt; } kinds[] = {
            {"request", Opt::Method}, {"header", Opt::Header}, {"data", Opt::Data}, {"data-ascii", Opt::Data},
            {"data-binary", Opt::Data}, {"data-raw", Opt::DataRaw}, {"data-urlencode", Opt::DataUrlEncode},
            {"json", Opt::Json}, {"user", Opt::User}, {"location", Opt::Location},
            {"location-trusted", Opt::LocationTrusted}, {"insecure", Opt::Insecure}, {"head", Opt::Head},
            {"max-time", Opt::MaxTime}, {"url", Opt::Url}, {"user-agent", Opt::Agent}, {"cookie", Opt::Cookie},
            {"referer", Opt::Referer}, {"oauth2-bearer", Opt::Bearer}, {"get", Opt::Get}, {"form", Opt::Form},
            {"form-string", Opt::Form}, {"path-as-is", Opt::PathAsIs}, {"globoff", Opt::Globoff},
            // Nothing that goes out changes with these.
            {"silent", Opt::Quiet}, {"show-error", Opt::Quiet}, {"verbose", Opt::Quiet}, {"output", Opt::Quiet},
            {"output-dir", Opt::Quiet}, {"create-dirs", Opt::Quiet}, {"create-file-mode", Opt::Quiet},
            {"remote-name", Opt::Quiet}, {"remote-name-all", Opt::Quiet}, {"remote-header-name", Opt::Quiet},
            {"remote-time", Opt::Quiet}, {"remove-on-error", Opt::Quiet}, {"no-clobber", Opt::Quiet},
            {"xattr", Opt::Quiet}, {"include", Opt::Quiet}, {"write-out", Opt::Quiet}, {"fail", Opt::Quiet},
            {"fail-with-body", Opt::Quiet}, {"fail-early", Opt::Quiet}, {"no-progress-meter", Opt::Quiet},
            {"progress-bar", Opt::Quiet}, {"stderr", Opt::Quiet}, {"dump-header", Opt::Quiet}, {"trace", Opt::Quiet},
            {"trace-ascii", Opt::Quiet}, {"trace-time", Opt::Quiet}, {"libcurl", Opt::Quiet},
            {"no-buffer", Opt::Quiet}, {"styled-output", Opt::Quiet}, {"raw", Opt::Quiet}, {"disable", Opt::Quiet},
            {"connect-timeout", Opt::Quiet}, {"retry", Opt::Retry}, {"retry-delay", Opt::Quiet},
            {"retry-max-time", Opt::Quiet}, {"retry-all-errors", Opt::Quiet}, {"retry-connrefused", Opt::Quiet},
            {"max-filesize", Opt::Quiet}, {"speed-limit", Opt::Quiet}, {"speed-time", Opt::Quiet},
            {"limit-rate", Opt::Quiet}, {"rate", Opt::Quiet}, {"tcp-nodelay", Opt::Quiet},
            {"tcp-fastopen", Opt::Quiet}, {"no-keepalive", Opt::Quiet}, {"keepalive-time", Opt::Quiet},
            {"suppress-connect-headers", Opt::Quiet}, {"expect100-timeout", Opt::Quiet},
            {"happy-eyeballs-timeout-ms", Opt::Quiet}, {"parallel", Opt::Quiet}, {"parallel-max", Opt::Quiet},
            {"parallel-immediate", Opt::Quiet},
        };
        for (const auto& kind : kinds)
            if (const qsizetype at = Find(QString::fromLatin1(kind.name)); at >= 0)
                options[at].opt = kind.opt;
        const QStringList letters = QString::fromLatin1(kShortOptions).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& entry : letters)
            shorts.insert(entry.at(0), Find(entry.mid(1)));
    }

    qsizetype Find(QStringView name) const
    {
        const auto it = std::lower_bound(options.cbegin(), options.cend(), name,
                                         [](const OptionInfo& o, QStringView n) { return QStringView(o.name) < n; });
        return it != options.cend() && it->name == name ? it - options.cbegin() : -1;
    }

    // A long name as cURL reads it: exact, else the one option it begins
    // (cURL takes "--data-u" for --data-urlencode). -1 when none or several.
    qsizetype Long(QStringView name) const
    {
        if (const qsizetype exact = Find(name); exact >= 0)
            return exact;
        qsizetype found = -1;
        auto it = std::lower_bound(options.cbegin(), options.cend(), name,
                                   [](const OptionInfo& o, QStringView n) { return QStringView(o.name) < n; });
        for (; it != options.cend() && QStringView(it->name).startsWith(name); ++it) {
            if (found >= 0)
                return -1;
            found = it - options.cbegin();
        }
        return found;
    }
};

const OptionTable& Options()
{
    static const OptionTable table;
    return table;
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
    CurlImportNotes notes;
    // Header lines in the model's terms, in order; `fromOption` marks the
    // ones -A, -b and -e set, which cURL leaves out when -H names them.
    struct Line {
        QString text;
        QString name;
        bool fromOption = false;
        bool replaced = false; // the option was given again later
    };
    QList<Line> headers;
    // Where each of -A, -b and -e last put its line: given again, the last
    // one counts, in its own place.
    QHash<QString, qsizetype> optionLines;
    qsizetype cookieLine = -1;
    // The names -H gave (folded), for "-H wins over -A, -b and -e".
    QSet<QString> typedNames;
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
    bool globoff = false;
    bool autoReferer = false;
    std::optional<QString> bearer;
    // -b's name=value strings; any other value names a cookie file, never read.
    QStringList cookies;
    QString maxTime;
    // The last -u as written, and whether it has no password, which cURL
    // asks for (on the terminal) before it sends.
    QString userWord;
    bool userPrompt = false;
    // The last --retry as written when it asks for retries.
    QString retryWord;

    // "-d @file" as the command writes it, for the notes: the value quoted
    // when it holds more than plain characters.
    static QString Written(const QString& option, const QString& value)
    {
        const bool plain = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) {
            return c.isLetterOrNumber() || QStringView(u"._/:@=,+-%").contains(c);
        });
        return option + QLatin1Char(' ') + (plain ? value : ShellQuote(value));
    }

    // -H as cURL reads it: "Name: value" is sent; "Name:" with nothing after
    // it leaves the header out, cURL's own included; "Name;" sends it with
    // an empty value; "@name" names a file of headers; anything else is not
    // a header and is not sent.
    void TypedHeader(const QString& option, const QString& value)
    {
        // "@name" is a file of headers for cURL: never read, named.
        if (value.startsWith(QLatin1Char('@'))) {
            notes.fromFiles << Written(option, value);
            return;
        }
        const qsizetype colon = value.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            const qsizetype semicolon = value.indexOf(QLatin1Char(';'));
            const QString name = TrimBlanks(QStringView(value).left(semicolon));
            if (semicolon > 0 && value.endsWith(QLatin1Char(';'))
                && TrimBlanks(QStringView(value).mid(semicolon + 1)).isEmpty() && !name.isEmpty())
                AddTyped({name + QLatin1Char(';'), name});
            return;
        }
        const QString name = TrimBlanks(QStringView(value).left(colon));
        if (name.isEmpty())
            return;
        if (TrimBlanks(QStringView(value).mid(colon + 1)).isEmpty())
            AddTyped({name + QLatin1Char(':'), name});
        else
            AddTyped({value, name});
    }

    void AddTyped(const Line& line)
    {
        typedNames.insert(line.name.toCaseFolded());
        headers.append(line);
    }

    // Data pieces that cURL reads from a file or standard input.
    void DataPiece(const QString& option, const QString& value, bool fromFile)
    {
        if (fromFile)
            notes.fromFiles << Written(option, value);
    }

    void Apply(Opt opt, const QString& option, const QString& value)
    {
        switch (opt) {
        case Opt::Method: explicitMethod = value; break;
        case Opt::Header: TypedHeader(option, value); break;
        case Opt::Data:
            DataPiece(option, value, value.startsWith(QLatin1Char('@')));
            data.append({value});
            break;
        case Opt::DataRaw: data.append({value}); break;
        case Opt::DataUrlEncode: {
            const qsizetype eq = value.indexOf(QLatin1Char('='));
            const qsizetype at = value.indexOf(QLatin1Char('@'));
            DataPiece(option, value, at >= 0 && (eq < 0 || at < eq));
            data.append({UrlEncodeData(value)});
            break;
        }
        case Opt::Json:
            DataPiece(option, value, value.startsWith(QLatin1Char('@')));
            data.append({value, true});
            json = true;
            break;
        case Opt::User: {
            const qsizetype colon = value.indexOf(QLatin1Char(':'));
            // cURL asks unless a ":" or a leading ";" (login options) is there.
            userPrompt = colon < 0 && !value.startsWith(QLatin1Char(';'));
            userWord = Written(option, value);
            spec.AuthKind = 1;
            spec.AuthUser = colon < 0 ? value : value.left(colon);
            spec.AuthPass = colon < 0 ? QString() : value.mid(colon + 1);
            break;
        }
        case Opt::LocationTrusted:
            // Credentials go to every host a redirect leads to: libcurl's
            // handle here sends them to the first one only.
            notes.notCarried << option;
            spec.FollowRedirects = true;
            break;
        case Opt::Location: spec.FollowRedirects = true; break;
        case Opt::Insecure: spec.VerifyCertificates = false; break;
        case Opt::Head: head = true; break;
        case Opt::MaxTime: maxTime = Written(option, value); SetTimeout(value); break;
        case Opt::Url: Address(value, option); break;
        case Opt::Agent: OptionHeader(QStringLiteral("User-Agent"), value); break;
        case Opt::Cookie:
            // Each -b adds to one Cookie header, joined with ";" when done;
            // a value without "=", or starting with "@", names a file of cookies.
            if (value.contains(QLatin1Char('=')) && !value.startsWith(QLatin1Char('@'))) {
                cookies << value;
                cookieLine = OptionHeader(QStringLiteral("Cookie"), QString());
            } else {
                notes.fromFiles << Written(option, value);
            }
            break;
        case Opt::PathAsIs: pathAsIs = true; break;
        case Opt::Globoff: globoff = true; break;
        case Opt::Referer: {
            // "URL;auto": cURL sends URL, and on each redirect the address
            // it came from.
            const qsizetype at = value.indexOf(QLatin1String(";auto"));
            autoReferer = at >= 0;
            OptionHeader(QStringLiteral("Referer"), at >= 0 ? value.left(at) : value);
            refererWord = Written(option, value);
            break;
        }
        case Opt::Bearer: bearer = value; break;
        case Opt::Get: get = true; break;
        case Opt::Form: form = true; break;
        case Opt::Retry: {
            // cURL sends again after a transient error (a time-out, a 408,
            // 429, 500, 502, 503 or 504), up to this many times.
            bool ok = false;
            const qint64 times = value.trimmed().toLongLong(&ok);
            retryWord = ok && times > 0 ? Written(option, value) : QString();
            break;
        }
        case Opt::Named: case Opt::Quiet: break;
        }
    }
    QString refererWord;

    void SetTimeout(const QString& value)
    {
        bool ok = false;
        const double seconds = value.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds < 0)
            return;
        // 0 is no limit to cURL: the longest time-out here.
        spec.TimeoutSeconds = seconds == 0 ? 60 : qBound(qint64(1), qint64(std::ceil(qMin(seconds, 1e6))), qint64(60));
    }

    // Every address after the first is one more request to cURL.
    void Address(const QString& word, const QString& option = QString())
    {
        if (!haveUrl) {
            spec.Url = word;
            haveUrl = true;
        } else {
            notes.notCarried << (option.isEmpty() ? ShellQuote(word) : Written(option, word));
        }
    }

    qsizetype OptionHeader(const QString& name, const QString& value)
    {
        const auto last = optionLines.constFind(name);
        if (last != optionLines.cend())
            headers[*last].replaced = true;
        headers.append({name + QStringLiteral(": ") + value, name, true});
        optionLines.insert(name, headers.size() - 1);
        return headers.size() - 1;
    }

    // Named by -H, with a value, empty or left out: cURL adds none of its own.
    bool Typed(const QString& name) const { return typedNames.contains(name.toCaseFolded()); }

    RestSpec Finish()
    {
        bool cookiesSent = false;
        if (cookieLine >= 0) {
            const QString joined = cookies.join(QLatin1Char(';'));
            // cURL builds -b's cookies in a buffer of 4,096 bytes: when they
            // do not fit (with the ending NUL) it sends no Cookie header.
            if (joined.toUtf8().size() >= 4096) {
                headers[cookieLine].replaced = true;
                notes.cookiesLeftOut = !Typed(QStringLiteral("Cookie"));
            } else {
                headers[cookieLine].text = QStringLiteral("Cookie: ") + joined;
                cookiesSent = !Typed(QStringLiteral("Cookie"));
            }
        }
        // -H wins over -A, -b and -e of the same name, whatever the order.
        for (Line& line : headers)
            if (line.fromOption && Typed(line.name))
                line.replaced = true;
        headers.removeIf([](const Line& l) { return l.replaced; });
        // cURL writes a line break in a header onto the wire as it is; the
        // request cannot hold it (the headers are lines). A line with a CR
        // stays whole, and HeaderProblem refuses it in its own words.
        for (const Line& line : std::as_const(headers)) {
            if (!notes.problem.isEmpty() || !line.text.contains(QLatin1Char('\n'))
                || line.text.contains(QLatin1Char('\r')))
                continue;
            const qsizetype colon = line.text.indexOf(QLatin1Char(':'));
            const QString name = colon < 0 ? line.text : line.text.left(colon);
            notes.problem = name.contains(QLatin1Char('\n'))
                ? CannotBeSent(QStringLiteral("a header name"))
                : CannotBeSent(QStringLiteral("the value of the header ") + TrimBlanks(name));
        }
        // Only redirects make these differ.
        if (spec.FollowRedirects) {
            if (autoReferer)
                notes.notCarried << refererWord;
            // cURL sends -b's cookies to every host a redirect leads to.
            if (cookiesSent)
                notes.notCarried << QStringLiteral("-b with -L");
        }
        if (!retryWord.isEmpty())
            notes.notCarried << retryWord
                    + QStringLiteral(" (cURL sends again after a transient error, such as a 503; the request goes once)");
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
        const QString typedUrl = spec.Url;
        spec.Url = AddressAsSent(spec.Url, pathAsIs && !query, query ? &body : nullptr);
        // The request keeps dot segments only where its address has them:
        // cURL's switch also keeps those of a redirect's Location.
        if (pathAsIs && spec.FollowRedirects && !HasDotSegment(spec.Url, false))
            notes.notCarried << QStringLiteral("--path-as-is");
        if (!globoff && IsPattern(typedUrl))
            notes.notCarried << QStringLiteral("the pattern in the address (-g sends it as written)");
        if (query)
            body.clear();
        if (method.isEmpty()) {
            method = head ? QStringLiteral("HEAD")
                : ((!data.isEmpty() && !get) || form) ? QStringLiteral("POST") : QStringLiteral("GET");
            // The POST that data implies: redirects follow cURL's rules for it.
            spec.ImpliedMethod = method == QLatin1String("POST") && !data.isEmpty() && !form;
        }
        spec.Method = method;
        // --oauth2-bearer wins over -u, whatever the order.
        if (bearer) {
            spec.AuthKind = 2;
            spec.AuthUser.clear();
            spec.AuthPass.clear();
            spec.AuthToken = *bearer;
        }
        // A typed Authorization header (or its removal) is what cURL sends, not -u's or the bearer's.
        if (Typed(QStringLiteral("Authorization"))) {
            spec.AuthKind = 0;
            spec.AuthUser.clear();
            spec.AuthPass.clear();
            spec.AuthToken.clear();
        }
        // The password cURL would ask for is not in the command.
        if (spec.AuthKind == 1 && userPrompt)
            notes.notCarried << userWord
                    + QStringLiteral(" (cURL asks for the password before it sends; the request has an empty one)");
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
            for (const Line& line : std::as_const(headers))
                if (NameIs(line.text, QLatin1String("Content-Type")))
                    contentType = SplitHeaderLine(line.text)->second;
            const QString trimmed = body.trimmed();
            const bool looksJson = trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['));
            // JSON-looking data is shown as JSON whatever its label; the
            // label sent is the header's, else cURL's form type, which goes
            // with the body only (CurlData).
            spec.BodyType = contentType.contains(QLatin1String("json"), Qt::CaseInsensitive)
                    || (contentType.isEmpty() && looksJson)
                ? 0
                : 2;
            spec.CurlData = true;
        }
        QStringList lines;
        lines.reserve(headers.size());
        for (const Line& line : std::as_const(headers))
            lines << line.text;
        spec.Headers = lines.join(QLatin1Char('\n'));
        if (!maxTime.isEmpty()) {
            bool ok = false;
            const double seconds = maxTime.mid(maxTime.indexOf(QLatin1Char(' ')) + 1).trimmed().toDouble(&ok);
            if (ok && seconds == 0)
                notes.timeout = maxTime + QStringLiteral(" means no time limit to cURL; the request waits ")
                    + QString::number(spec.TimeoutSeconds) + QStringLiteral(" seconds, the longest time-out.");
            else if (ok && seconds != double(spec.TimeoutSeconds))
                notes.timeout = maxTime + QStringLiteral(" became a time-out of ") + QString::number(spec.TimeoutSeconds)
                    + (spec.TimeoutSeconds == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"))
                    + QStringLiteral(": whole seconds from 1 to 60.");
        }
        return spec;
    }

    // cURL reads "{a,b}" and "[1-2]" in an address as patterns, but not an
    // IPv6 address in brackets.
    static bool IsPattern(QStringView url)
    {
        QStringView rest = url;
        if (const qsizetype scheme = rest.indexOf(QLatin1String("://")); scheme >= 0)
            rest = rest.mid(scheme + 3);
        qsizetype hostEnd = 0;
        while (hostEnd < rest.size() && rest.at(hostEnd) != u'/' && rest.at(hostEnd) != u'?' && rest.at(hostEnd) != u'#')
            ++hostEnd;
        QStringView host = rest.left(hostEnd);
        if (const qsizetype at = host.lastIndexOf(u'@'); at >= 0)
            host = host.mid(at + 1);
        const auto pattern = [](QStringView part) {
            return std::any_of(part.cbegin(), part.cend(), [](QChar c) {
                return c == u'{' || c == u'}' || c == u'[' || c == u']';
            });
        };
        const bool ipv6 = host.startsWith(u'[') && host.indexOf(u']') > 0
            && std::all_of(host.cbegin() + 1, host.cbegin() + host.indexOf(u']'), [](QChar c) {
                   return c.isLetterOrNumber() || c == u':' || c == u'.' || c == u'%';
               });
        const QStringView afterHost = ipv6 ? host.mid(host.indexOf(u']') + 1) : host;
        return pattern(afterHost) || pattern(rest.mid(hostEnd)) || pattern(url.left(url.size() - rest.size()));
    }
};

} // namespace

std::optional<RestSpec> ParseCurl(const QString& text)
{
    return ParseCurl(text, nullptr);
}

QString HeaderProblem(const QString& headers)
{
    RestSpec only;
    only.Headers = headers;
    QString problem = only.ControlCharacterProblem();
    // A CR the request model does not see (in a name it trims, say) still
    // breaks the line in the editor.
    if (problem.isEmpty() && headers.contains(QLatin1Char('\r')))
        problem = QStringLiteral("a header line holds a line break or NUL character, which cannot be sent.");
    return problem;
}

QString CurlImportNoteText(const CurlImportNotes& notes)
{
    QStringList sentences;
    if (notes.formFieldsLeftOut)
        sentences << QStringLiteral("The form fields (-F) were left out: multipart bodies are not supported.");
    if (notes.cookiesLeftOut)
        sentences << QStringLiteral(
            "The -b cookies were left out: they come to 4,096 bytes or more, and cURL then sends no Cookie header.");
    return sentences.join(QLatin1Char(' '));
}

QString CurlImportDifferenceText(const CurlImportNotes& notes)
{
    QStringList sentences;
    if (!notes.fromFiles.isEmpty())
        sentences << QStringLiteral("cURL reads these from a file or standard input; the request holds them as text: ")
                + notes.fromFiles.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!notes.notCarried.isEmpty())
        sentences << QStringLiteral("Not carried into the request, so what is sent differs from cURL there: ")
                + notes.notCarried.join(QStringLiteral(", ")) + QLatin1Char('.');
    if (!notes.timeout.isEmpty())
        sentences << notes.timeout;
    return sentences.join(QLatin1Char(' '));
}

std::optional<RestSpec> ParseCurl(const QString& text, CurlImportNotes* notes)
{
    if (!LooksLikeCurl(text))
        return std::nullopt;
    QList<bool> notUtf8;
    QStringList words = SplitShellWords(text, &notUtf8);
    if (!words.isEmpty() && words.first() == QLatin1String("$")) {
        words.removeFirst();
        notUtf8.removeFirst();
    }
    if (words.isEmpty() || words.first().compare(QLatin1String("curl"), Qt::CaseInsensitive) != 0)
        return std::nullopt;

    const OptionTable& table = Options();
    CurlReader reader;
    reader.spec.FollowRedirects = false; // cURL follows redirects only with -L
    // Bytes that are not UTF-8 text cannot go into the request: the first
    // carried option (or the address) holding them is named.
    const auto checkBytes = [&](qsizetype word, Opt opt, const QString& option) {
        if (word < notUtf8.size() && notUtf8.at(word) && reader.notes.problem.isEmpty() && opt != Opt::Named
            && opt != Opt::Quiet)
            reader.notes.problem = (option.isEmpty() ? QStringLiteral("the address") : option)
                + QStringLiteral(" holds bytes that are not UTF-8 text, which the request cannot carry.");
    };
    // Applies an option; its value is the word at `at` (or `attached`).
    const auto apply = [&](const OptionInfo& info, const QString& option, qsizetype& i,
                           const std::optional<QString>& attached) {
        QString value;
        qsizetype valueWord = i;
        if (info.value) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < words.size()) {
                value = words.at(++i);
                valueWord = i;
            }
        }
        if (info.opt == Opt::Named)
            reader.notes.notCarried << (info.value ? CurlReader::Written(option, value) : option);
        checkBytes(valueWord, info.opt, option);
        reader.Apply(info.opt, option, value);
    };
    bool optionsEnded = false;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString& w = words.at(i);
        if (optionsEnded || !w.startsWith(QLatin1Char('-')) || w == QLatin1String("-")) {
            // cURL takes every such word as an address; one with no more
            // than blanks and control characters is skipped.
            const bool usable = std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() != 0x7F; });
            if (usable) {
                if (!reader.haveUrl)
                    checkBytes(i, Opt::Url, QString());
                reader.Address(w);
            }
            continue;
        }
        if (w == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (w.startsWith(QLatin1String("--"))) {
            const QStringView name = QStringView(w).mid(2);
            qsizetype at = table.Long(name);
            if (at < 0 && name.startsWith(QLatin1String("no-"))) {
                // "--no-" turns a switch off, as it is by default here; the
                // ones the request carries are turned back off.
                const qsizetype base = table.Long(name.mid(3));
                if (base >= 0 && !table.options.at(base).value) {
                    switch (table.options.at(base).opt) {
                    case Opt::Location: case Opt::LocationTrusted: reader.spec.FollowRedirects = false; break;
                    case Opt::Insecure: reader.spec.VerifyCertificates = true; break;
                    case Opt::Head: reader.head = false; break;
                    case Opt::Get: reader.get = false; break;
                    case Opt::PathAsIs: reader.pathAsIs = false; break;
                    case Opt::Globoff: reader.globoff = false; break;
                    default: break;
                    }
                    continue;
                }
            }
            if (at < 0) {
                // Unknown to cURL too (it would refuse the command): named,
                // and the next word is not taken as its value.
                reader.notes.notCarried << w;
                continue;
            }
            apply(table.options.at(at), w, i, std::nullopt);
            continue;
        }
        // Short options, possibly bundled ("-sSL") or with the value attached ("-XPOST").
        for (qsizetype k = 1; k < w.size(); ++k) {
            const auto found = table.shorts.constFind(w.at(k));
            const QString option = QStringLiteral("-") + w.at(k);
            if (found == table.shorts.cend()) {
                reader.notes.notCarried << option;
                continue;
            }
            const OptionInfo& info = table.options.at(*found);
            if (info.value && k + 1 < w.size()) {
                apply(info, option, i, w.mid(k + 1));
                break;
            }
            apply(info, option, i, std::nullopt);
            if (info.value)
                break;
        }
    }
    RestSpec spec = reader.Finish();
    reader.notes.formFieldsLeftOut = reader.form;
    if (notes)
        *notes = reader.notes;
    return spec;
}

} // namespace RestSupport
