#include "tools/network/RestSpec.h"
#include "common/Utf8.h"
#include <curl/curl.h>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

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
        // A CR LF text leaves a CR at each line's end. Blanks and tabs at
        // the end stay, as cURL sends them (-H 'X: v ', -A 'ua ').
        QStringView v(line);
        if (v.endsWith(u'\r'))
            v.chop(1);
        while (!v.isEmpty() && (v.front() == u' ' || v.front() == u'\t'))
            v = v.mid(1);
        if (TrimBlanks(v).isEmpty())
            continue;
        const QString t = v.toString();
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
    // Only ASCII blanks: cURL refuses an address that starts or ends with
    // one, and sends any other character percent-encoded (U+3000 as
    // %e3%80%80), so the address keeps it.
    QStringView v(Url);
    while (!v.isEmpty() && IsBlank(v.front()))
        v = v.mid(1);
    while (!v.isEmpty() && IsBlank(v.back()))
        v.chop(1);
    const QString t = v.toString();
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
    // As written: cURL's -X 'PUT ' sends "PUT  /path".
    return Method.isEmpty() ? QStringLiteral("GET") : Method;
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
        auth = QStringLiteral("Authorization: Bearer ") + spec.SentToken();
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
    if (HasLineBreakOrNul(SentMethod()))
        return CannotBeSent(QStringLiteral("the method"));
    if (AuthKind == 2 && HasLineBreakOrNul(SentToken()))
        return CannotBeSent(QStringLiteral("the Bearer token"));
    // The user name and password go out in base64, where any byte is safe.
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

QString RestSpec::SentToken() const
{
    QStringView t(AuthToken);
    while (!t.isEmpty() && (t.front() == u'\r' || t.front() == u'\n'))
        t = t.mid(1);
    while (!t.isEmpty() && (t.back() == u'\r' || t.back() == u'\n'))
        t.chop(1);
    return t.toString();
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
// Looks at a cancel flag once per so many units of work done (characters
// read), counted and never timed, so reading a command of any size stops
// soon after a cancel.
class CancelPoint {
public:
    explicit CancelPoint(const std::atomic<bool>* flag) : mFlag(flag) {}
    // Counts `units` of work; true once the flag has been seen set.
    bool Stop(qsizetype units = 1)
    {
        if (!mFlag)
            return false;
        mDone += units;
        if (mDone >= Interval) {
            mDone = 0;
            mStopped = mStopped || mFlag->load(std::memory_order_relaxed);
        }
        return mStopped;
    }
    // Looks at the flag at once.
    bool StopNow()
    {
        mStopped = mStopped || (mFlag && mFlag->load(std::memory_order_relaxed));
        return mStopped;
    }
    // The most characters read between two looks.
    static constexpr qsizetype Interval = qsizetype(1) << 16;

private:
    const std::atomic<bool>* mFlag;
    qsizetype mDone = 0;
    bool mStopped = false;
};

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
    return SplitShellWords(text, notUtf8, nullptr);
}

QStringList SplitShellWords(const QString& text, QList<bool>* notUtf8, const std::atomic<bool>* cancel)
{
    CancelPoint stop(cancel);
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
        if (stop.Stop())
            return {};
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
        // bash ends a word at a blank, a tab or a line break (a CR too
        // here, so a CR LF text reads as bash reads LF); a vertical tab or
        // form feed is part of the word.
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            if (inWord)
                endWord();
            inWord = false;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            // Up to the closing quote, a piece at a time.
            inWord = true;
            qsizetype from = i + 1;
            for (;;) {
                const qsizetype piece = qMin(n - from, CancelPoint::Interval);
                const qsizetype quote = QStringView(text).mid(from, piece).indexOf(u'\'');
                word.Text(QStringView(text).mid(from, quote < 0 ? piece : quote));
                from += quote < 0 ? piece : quote;
                if (quote >= 0 || from >= n)
                    break;
                if (stop.Stop(piece))
                    return {};
            }
            i = from + 1;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inWord = true;
            ++i;
            while (i < n && text.at(i) != QLatin1Char('"')) {
                if (stop.Stop())
                    return {};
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
                if (stop.Stop())
                    return {};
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

// How cURL reads an option's number; a value it cannot read, it refuses.
enum class Num {
    None,
    Whole,    // a whole number, 0 or more (C's strtol: blanks first, a sign)
    WholeMs,  // the same, counted in milliseconds by cURL, so at most LONG_MAX / 1000
    Redirs,   // a whole number, -1 or more
    Seconds,  // C's strtod: 0 or more, at most LONG_MAX / 1000 ("nan" taken)
    Offset,   // "-", or a whole number not starting with "-"
    FileMode, // an octal number up to 777
    Size,     // bytes: a whole number, then K, M, G or B (either case) if any
    Rate,     // requests: a whole number above 0, then "/" and s, m, h or d if any
    LocalPort, // a port, or "port-port", each up to 65535
    TlsMax,   // default, 1.0, 1.1, 1.2 or 1.3
    Protocol, // one protocol the installed libcurl knows
    Protocols, // a list of protocols, each after +, - or = if any
    Md5,      // 32 characters
    Field,    // name=content, then ;type= and the like
    FieldText, // name=content, taken as it is
    FileName, // not empty
    Range,    // a range; a plain number has to fit
    TlsAuth,  // SRP, with a libcurl that has TLS-SRP
    ProxyTlsAuth, // nothing this cURL takes
};

struct OptionInfo {
    QString name; // long name without "--"
    bool value = false;
    Opt opt = Opt::Named;
    Num num = Num::None;
    bool toggles = true; // a switch "--no-" turns off
};

// The long names of curl 7.88.1 as it matches them (`curl --help all`,
// with "--no-buffer" and its kin under their own names, which "--no-"
// turns off, and the names it takes without listing them: eprt, epsv,
// ftp-ssl, ftp-ssl-reqd, krb4, test-event): those shown with an argument
// take the next word as their value. Checked against the installed curl
// name by name and start by start.
const char kValueOptions[] =
    "abstract-unix-socket alt-svc aws-sigv4 cacert capath cert cert-type ciphers config connect-timeout "
    "connect-to continue-at cookie cookie-jar create-file-mode crlfile curves data data-ascii data-binary "
    "data-raw data-urlencode delegation dns-interface dns-ipv4-addr dns-ipv6-addr dns-servers doh-url "
    "dump-header egd-file engine etag-compare etag-save expect100-timeout form form-string ftp-account "
    "ftp-alternative-to-user ftp-method ftp-port ftp-ssl-ccc-mode happy-eyeballs-timeout-ms header "
    "hostpubmd5 hostpubsha256 hsts interface json keepalive-time key key-type krb krb4 libcurl limit-rate "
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
    "alpn anyauth append basic buffer cert-status clobber compressed compressed-ssh create-dirs crlf digest disable "
    "disable-eprt disable-epsv disallow-username-in-url doh-cert-status doh-insecure eprt epsv fail fail-early "
    "fail-with-body false-start form-escape ftp-create-dirs ftp-pasv ftp-pret ftp-skip-pasv-ip "
    "ftp-ssl ftp-ssl-ccc ftp-ssl-control ftp-ssl-reqd get globoff haproxy-protocol head help http0.9 http1.0 http1.1 http2 "
    "http2-prior-knowledge http3 http3-only ignore-content-length include insecure ipv4 ipv6 "
    "junk-session-cookies keepalive list-only location location-trusted mail-rcpt-allowfails manual metalink "
    "negotiate netrc netrc-optional next npn ntlm ntlm-wb parallel parallel-immediate path-as-is post301 post302 "
    "post303 progress-bar progress-meter proxy-anyauth proxy-basic proxy-digest proxy-insecure proxy-negotiate "
    "proxy-ntlm proxy-ssl-allow-beast proxy-ssl-auto-client-cert proxy-tlsv1 proxytunnel raw "
    "remote-header-name remote-name remote-name-all remote-time remove-on-error retry-all-errors "
    "retry-connrefused sasl-ir sessionid show-error silent socks5-basic socks5-gssapi socks5-gssapi-nec ssl "
    "ssl-allow-beast ssl-auto-client-cert ssl-no-revoke ssl-reqd ssl-revoke-best-effort sslv2 sslv3 "
    "styled-output suppress-connect-headers tcp-fastopen tcp-nodelay test-event tftp-no-options tlsv1 tlsv1.0 "
    "tlsv1.1 tlsv1.2 tlsv1.3 tr-encoding trace-time use-ascii verbose version xattr ";
// Switches cURL does not let "--no-" turn off: it refuses the command.
const char kPlainSwitches[] =
    "http1.0 http1.1 http2 http2-prior-knowledge http3 http3-only ipv4 ipv6 next proxy-tlsv1 sslv2 sslv3 "
    "tlsv1 tlsv1.0 tlsv1.1 tlsv1.2 tlsv1.3 ";
// Each short letter, then its long name.
const char kShortOptions[] =
    "aappend Ecert Kconfig Ccontinue-at bcookie ccookie-jar ddata qdisable Ddump-header ffail Fform "
    "Pftp-port Gget ggloboff Ihead Hheader hhelp 0http1.0 iinclude kinsecure 4ipv4 6ipv6 "
    "jjunk-session-cookies llist-only Llocation Mmanual mmax-time nnetrc :next Nbuffer ooutput "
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
            {"remote-time", Opt::Quiet}, {"remove-on-error", Opt::Quiet}, {"clobber", Opt::Quiet},
            {"xattr", Opt::Quiet}, {"include", Opt::Quiet}, {"write-out", Opt::Quiet}, {"fail", Opt::Quiet},
            {"fail-with-body", Opt::Quiet}, {"fail-early", Opt::Quiet}, {"progress-meter", Opt::Quiet},
            {"progress-bar", Opt::Quiet}, {"stderr", Opt::Quiet}, {"dump-header", Opt::Quiet}, {"trace", Opt::Quiet},
            {"trace-ascii", Opt::Quiet}, {"trace-time", Opt::Quiet}, {"libcurl", Opt::Quiet},
            {"buffer", Opt::Quiet}, {"styled-output", Opt::Quiet}, {"raw", Opt::Quiet}, {"disable", Opt::Quiet},
            {"connect-timeout", Opt::Quiet}, {"retry", Opt::Retry}, {"retry-delay", Opt::Quiet},
            {"retry-max-time", Opt::Quiet}, {"retry-all-errors", Opt::Quiet}, {"retry-connrefused", Opt::Quiet},
            {"max-filesize", Opt::Quiet}, {"speed-limit", Opt::Quiet}, {"speed-time", Opt::Quiet},
            {"limit-rate", Opt::Quiet}, {"rate", Opt::Quiet}, {"tcp-nodelay", Opt::Quiet},
            {"tcp-fastopen", Opt::Quiet}, {"keepalive", Opt::Quiet}, {"keepalive-time", Opt::Quiet},
            {"suppress-connect-headers", Opt::Quiet}, {"expect100-timeout", Opt::Quiet},
            {"happy-eyeballs-timeout-ms", Opt::Quiet}, {"parallel", Opt::Quiet}, {"parallel-max", Opt::Quiet},
            {"parallel-immediate", Opt::Quiet},
        };
        for (const auto& kind : kinds)
            if (const qsizetype at = Find(QString::fromLatin1(kind.name)); at >= 0)
                options[at].opt = kind.opt;
        const struct { const char* name; Num num; } numbers[] = {
            {"retry", Num::Whole}, {"speed-limit", Num::Whole}, {"speed-time", Num::Whole},
            {"keepalive-time", Num::Whole}, {"parallel-max", Num::Whole}, {"tftp-blksize", Num::Whole},
            {"happy-eyeballs-timeout-ms", Num::Whole}, {"retry-delay", Num::WholeMs},
            {"retry-max-time", Num::WholeMs}, {"max-redirs", Num::Redirs}, {"max-time", Num::Seconds},
            {"connect-timeout", Num::Seconds}, {"expect100-timeout", Num::Seconds},
            {"continue-at", Num::Offset}, {"create-file-mode", Num::FileMode},
            {"limit-rate", Num::Size}, {"max-filesize", Num::Size}, {"rate", Num::Rate},
            {"local-port", Num::LocalPort}, {"tls-max", Num::TlsMax}, {"proto-default", Num::Protocol},
            {"proto", Num::Protocols}, {"proto-redir", Num::Protocols}, {"hostpubmd5", Num::Md5},
            {"form", Num::Field}, {"form-string", Num::FieldText}, {"output", Num::FileName}, {"range", Num::Range},
            {"tlsauthtype", Num::TlsAuth}, {"proxy-tlsauthtype", Num::ProxyTlsAuth},
        };
        for (const auto& number : numbers)
            if (const qsizetype at = Find(QString::fromLatin1(number.name)); at >= 0)
                options[at].num = number.num;
        for (const QString& name : QString::fromLatin1(kPlainSwitches).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (const qsizetype at = Find(name); at >= 0)
                options[at].toggles = false;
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

    static QString Lower(QStringView given)
    {
        QString name = given.toString();
        for (QChar& c : name)
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        return name;
    }

    // A whole name in any letter case, as cURL reads the one after "--no-".
    qsizetype Exact(QStringView given) const { return Find(Lower(given)); }

    // A long name as cURL reads it, letter case ignored: exact, else the
    // one option it begins (cURL takes "--data-u" for --data-urlencode).
    // -1 when none or several; `several` gets the names it begins.
    qsizetype Long(QStringView given, QStringList* several = nullptr) const
    {
        const QString name = Lower(given);
        if (const qsizetype exact = Find(name); exact >= 0)
            return exact;
        QList<qsizetype> found;
        auto it = std::lower_bound(options.cbegin(), options.cend(), QStringView(name),
                                   [](const OptionInfo& o, QStringView n) { return QStringView(o.name) < n; });
        for (; it != options.cend() && it->name.startsWith(name); ++it)
            found << (it - options.cbegin());
        if (found.size() == 1)
            return found.first();
        if (several)
            for (const qsizetype at : std::as_const(found))
                *several << options.at(at).name;
        return -1;
    }
};

const OptionTable& Options()
{
    static const OptionTable table;
    return table;
}

// C's isspace in the C locale, which strtol and strtod skip first.
bool IsCSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A whole number as C's strtol reads all of `text` in `base` (10, 8, or 0:
// "0x" hex, a leading 0 octal, else decimal): blanks, a sign, at least one
// digit and nothing after. Nothing when it is not one; `tooLarge` when it
// does not fit a long.
std::optional<qint64> ReadWhole(QStringView text, int base, bool* tooLarge)
{
    *tooLarge = false;
    qsizetype i = 0;
    while (i < text.size() && IsCSpace(text.at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    const auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= '0' && u <= '9' ? int(u - '0') : u >= 'a' && u <= 'f' ? int(u - 'a' + 10)
            : u >= 'A' && u <= 'F' ? int(u - 'A' + 10) : 99;
    };
    if (base == 0) {
        base = 10;
        if (i < text.size() && text.at(i) == u'0') {
            base = 8;
            // "0x" counts only when a hex digit follows; "0x" alone is 0 and junk.
            if (i + 2 < text.size() && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X') && digit(text.at(i + 2)) < 16) {
                base = 16;
                i += 2;
            }
        }
    }
    const qsizetype digits = i;
    quint64 value = 0;
    const quint64 limit = negative ? quint64(LLONG_MAX) + 1 : quint64(LLONG_MAX);
    for (; i < text.size() && digit(text.at(i)) < base; ++i) {
        const quint64 d = quint64(digit(text.at(i)));
        if (value > (limit - d) / quint64(base))
            *tooLarge = true;
        else
            value = value * quint64(base) + d;
    }
    if (i == digits || i != text.size())
        return std::nullopt;
    if (*tooLarge)
        return LLONG_MAX;
    return negative ? qint64(0 - value) : qint64(value);
}

// A number as C's strtod reads all of `text`: blanks, a sign, then
// decimal or "0x" hex digits with a point and an exponent, or "inf",
// "infinity", "nan" or "nan(...)". Nothing when it is not one; `outOfRange`
// when strtod says so (overflow, or a non-zero value too small to hold).
std::optional<double> ReadReal(QStringView text, bool* outOfRange)
{
    *outOfRange = false;
    qsizetype i = 0;
    while (i < text.size() && IsCSpace(text.at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    const QStringView rest = text.mid(i);
    const auto sign = [negative](double v) { return negative ? -v : v; };
    if (rest.compare(u"inf", Qt::CaseInsensitive) == 0 || rest.compare(u"infinity", Qt::CaseInsensitive) == 0)
        return sign(std::numeric_limits<double>::infinity());
    if (rest.startsWith(u"nan", Qt::CaseInsensitive)) {
        const QStringView tail = rest.mid(3);
        if (tail.isEmpty())
            return std::numeric_limits<double>::quiet_NaN();
        if (tail.size() < 2 || tail.front() != u'(' || tail.back() != u')')
            return std::nullopt;
        const QStringView inner = tail.mid(1, tail.size() - 2);
        if (!std::all_of(inner.cbegin(), inner.cend(),
                         [](QChar c) { return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_'); }))
            return std::nullopt;
        return std::numeric_limits<double>::quiet_NaN();
    }
    const bool hex = rest.size() > 2 && rest.at(0) == u'0' && (rest.at(1) == u'x' || rest.at(1) == u'X');
    const auto isDigit = [hex](QChar c) {
        return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    };
    qsizetype k = hex ? 2 : 0;
    qsizetype mantissa = 0;
    while (k < rest.size() && isDigit(rest.at(k)))
        ++k, ++mantissa;
    if (k < rest.size() && rest.at(k) == u'.') {
        ++k;
        while (k < rest.size() && isDigit(rest.at(k)))
            ++k, ++mantissa;
    }
    if (mantissa == 0)
        return std::nullopt;
    if (k < rest.size() && (hex ? (rest.at(k) == u'p' || rest.at(k) == u'P') : (rest.at(k) == u'e' || rest.at(k) == u'E'))) {
        qsizetype e = k + 1;
        if (e < rest.size() && (rest.at(e) == u'+' || rest.at(e) == u'-'))
            ++e;
        const qsizetype from = e;
        while (e < rest.size() && rest.at(e) >= u'0' && rest.at(e) <= u'9')
            ++e;
        if (e > from)
            k = e;
    }
    if (k != rest.size())
        return std::nullopt;
    const QByteArray ascii = rest.mid(hex ? 2 : 0).toLatin1();
    double value = 0;
    const auto result = std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), value,
                                        hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
        *outOfRange = true;
    else if (result.ec != std::errc() || result.ptr != ascii.constData() + ascii.size())
        return std::nullopt;
    // glibc's strtod also says ERANGE for a decimal that comes out below
    // the smallest normal double (1e-310, say).
    if (!hex && value != 0 && std::fabs(value) < std::numeric_limits<double>::min())
        *outOfRange = true;
    return sign(value);
}

// What the installed libcurl was built with: cURL refuses the options
// that need more.
struct Library {
    bool http3 = false;
    bool aresDns = false; // --dns-* need the c-ares resolver
    bool tlsSrp = false;
    QStringList protocols; // lower case

    Library()
    {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        if (!info)
            return;
        http3 = (info->features & CURL_VERSION_HTTP3) != 0;
        tlsSrp = (info->features & CURL_VERSION_TLSAUTH_SRP) != 0;
        aresDns = info->ares_num != 0;
        for (const char* const* p = info->protocols; p && *p; ++p)
            protocols << QString::fromLatin1(*p).toLower();
        // librtmp's other schemes come with rtmp, unlisted.
        if (protocols.contains(QLatin1String("rtmp")))
            protocols << QStringLiteral("rtmpe") << QStringLiteral("rtmps") << QStringLiteral("rtmpt")
                      << QStringLiteral("rtmpte") << QStringLiteral("rtmpts");
    }
};

const Library& InstalledLibrary()
{
    static const Library library;
    return library;
}

// Why cURL refuses `name` whatever its value: disabled in cURL 7.88, or
// needing what the installed libcurl lacks. Empty when it takes it.
QString MissingFeature(const QString& name, const QString& option)
{
    const Library& lib = InstalledLibrary();
    if (name == QLatin1String("metalink"))
        return option + QStringLiteral(" is disabled in cURL 7.88.");
    QString needs;
    if ((name == QLatin1String("http3") || name == QLatin1String("http3-only")) && !lib.http3)
        needs = QStringLiteral("HTTP/3");
    else if (name.startsWith(QLatin1String("dns-")) && !lib.aresDns)
        needs = QStringLiteral("the c-ares resolver");
    else if (name == QLatin1String("tlsauthtype") && !lib.tlsSrp)
        needs = QStringLiteral("TLS-SRP");
    if (needs.isEmpty())
        return {};
    return option + QStringLiteral(" needs a libcurl built with ") + needs
        + QStringLiteral(", and the installed one is not.");
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Decimal digits from `i` on, as strtoll reads them; `tooLarge` past LLONG_MAX.
std::optional<qint64> Digits(QStringView text, qsizetype& i, bool* tooLarge)
{
    const qsizetype from = i;
    quint64 value = 0;
    for (; i < text.size() && IsAsciiDigit(text.at(i)); ++i) {
        const quint64 d = quint64(text.at(i).unicode() - '0');
        if (value > (quint64(LLONG_MAX) - d) / 10)
            *tooLarge = true;
        else
            value = value * 10 + d;
    }
    if (i == from)
        return std::nullopt;
    return qint64(value);
}

// --local-port: digits, then what follows read as " - %6s" (a blank-led
// dash and up to six characters for the range's end); anything else after
// the digits is ignored. True when cURL takes it.
bool LocalPortTaken(QStringView value)
{
    qsizetype p = 0;
    while (p < value.size() && IsAsciiDigit(value.at(p)))
        ++p;
    bool tooLarge = false;
    qsizetype at = 0;
    const auto low = Digits(value.left(p), at, &tooLarge);
    if (!low || tooLarge || *low > 65535)
        return false;
    if (p == value.size())
        return true;
    qsizetype q = p;
    while (q < value.size() && IsCSpace(value.at(q)))
        ++q;
    if (q < value.size() && value.at(q) != u'-')
        return true; // no range: the rest is ignored
    QString end;
    if (q < value.size()) {
        ++q;
        while (q < value.size() && IsCSpace(value.at(q)))
            ++q;
        while (q < value.size() && !IsCSpace(value.at(q)) && end.size() < 6)
            end += value.at(q++);
    }
    const auto high = ReadWhole(end, 10, &tooLarge);
    return high && !tooLarge && *high >= 0 && *high <= 65535 && *high >= *low;
}

// --proto's list: words split at ",", each after +, - or = marks naming a
// protocol that starts with a letter or digit; empty words are skipped.
bool ProtocolListTaken(QStringView value)
{
    for (QStringView word : value.split(u',')) {
        if (word.isEmpty())
            continue;
        while (!word.isEmpty() && (word.front() == u'+' || word.front() == u'-' || word.front() == u'='))
            word = word.mid(1);
        if (word.isEmpty() || word.front().unicode() >= 0x80 || !word.front().isLetterOrNumber())
            return false;
    }
    return true;
}

// -F's content after "name=" as cURL reads it, in bytes, before it sends.
// A part is a word (in double quotes when it starts with one, \" and \\
// escaped; else up to ";"), then after each ";" and the blanks after it:
// type=, filename=, headers=, encoder= (letter case ignored) or a word
// skipped. A type is read from the raw rest of the value: a major of 1 to
// 127 bytes up to "/", neither "/" nor a space, ";" and quotes included,
// then "/" and a minor starting with none of ";", ",", a space or a line
// feed; what follows up to ";", and later parts up to filename=, headers=
// or encoder=, belong to it. "(" opens a multipart, "@" reads a list of
// files split by ",", "<" one file.
class FormContent {
public:
    enum Verdict { Taken, BadType, BadEncoder };

    explicit FormContent(const QString& content) : mBytes(content.toUtf8()) {}

    Verdict Read()
    {
        qsizetype p = 0;
        if (At(0) == '(')
            return Part(p, '\0', false) < 0 ? BadType : Taken;
        if (At(0) == '@') {
            // Each file has parts of its own.
            int sep = 0;
            do {
                ++p;
                sep = Part(p, ',', true);
                if (sep < 0)
                    return BadType;
                if (!EncoderKnown())
                    return BadEncoder;
            } while (sep != 0);
            return Taken;
        }
        if (At(0) == '<')
            ++p;
        if (Part(p, '\0', true) < 0)
            return BadType;
        return EncoderKnown() ? Taken : BadEncoder;
    }

private:
    char At(qsizetype i) const { return i < mBytes.size() ? mBytes.at(i) : '\0'; }
    static bool Space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    void SkipSpaces(qsizetype& p) const
    {
        while (Space(At(p)))
            ++p;
    }
    bool Prefix(qsizetype p, QByteArrayView word) const
    {
        return p + word.size() <= mBytes.size()
            && QByteArrayView(mBytes.constData() + p, word.size()).compare(word, Qt::CaseInsensitive) == 0;
    }
    void ToEnd(qsizetype& p, char endchar) const
    {
        while (At(p) != '\0' && At(p) != ';' && At(p) != endchar)
            ++p;
    }
    // A word from p on; its text as the part gets it.
    QByteArray Word(qsizetype& p, char endchar) const
    {
        if (At(p) == '"') {
            QByteArray text;
            for (qsizetype q = p + 1; At(q) != '\0'; ++q) {
                if (At(q) == '\\' && (At(q + 1) == '\\' || At(q + 1) == '"')) {
                    text += At(++q);
                    continue;
                }
                if (At(q) == '"') {
                    p = q + 1;
                    ToEnd(p, endchar);
                    return text;
                }
                text += At(q);
            }
            // No closing quote: a plain word.
        }
        const qsizetype from = p;
        ToEnd(p, endchar);
        qsizetype end = p;
        while (end > from && Space(At(end - 1)))
            --end;
        return mBytes.mid(from, end - from);
    }
    // The separator the part ends at (0 at the end), -1 for a type cURL
    // refuses.
    int Part(qsizetype& p, char endchar, bool encoderUsed)
    {
        mEncoder.reset();
        SkipSpaces(p);
        Word(p, endchar);
        bool inType = false;
        while (At(p) == ';') {
            ++p;
            SkipSpaces(p);
            if (!inType && Prefix(p, "type=")) {
                p += 5;
                SkipSpaces(p);
                qsizetype major = 0;
                while (major < 127 && At(p + major) != '\0' && At(p + major) != '/' && At(p + major) != ' ')
                    ++major;
                if (major == 0 || At(p + major) != '/')
                    return -1;
                p += major + 1;
                qsizetype minor = 0;
                for (char c = At(p); minor < 127 && c != '\0' && c != ';' && c != ',' && c != ' ' && c != '\n';
                     c = At(p + minor))
                    ++minor;
                if (minor == 0)
                    return -1;
                p += minor;
                ToEnd(p, endchar);
                inType = true;
            } else if (Prefix(p, "filename=")) {
                inType = false;
                p += 9;
                SkipSpaces(p);
                Word(p, endchar);
            } else if (Prefix(p, "headers=")) {
                inType = false;
                p += 8;
                if (At(p) == '@' || At(p) == '<')
                    ++p;
                SkipSpaces(p);
                Word(p, endchar);
            } else if (Prefix(p, "encoder=")) {
                inType = false;
                p += 8;
                SkipSpaces(p);
                const QByteArray encoder = Word(p, endchar);
                if (encoderUsed)
                    mEncoder = encoder;
            } else if (inType) {
                ToEnd(p, endchar);
            } else {
                Word(p, endchar);
            }
        }
        return uchar(At(p));
    }
    // libcurl's encoders, letter case ignored; the last encoder= counts.
    bool EncoderKnown() const
    {
        if (!mEncoder)
            return true;
        for (const char* name : {"binary", "8bit", "7bit", "base64", "quoted-printable"})
            if (mEncoder->compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    QByteArray mBytes;
    std::optional<QByteArray> mEncoder;
};

// +1 for an -F value that opens a multipart ("name=(..."), -1 for one that
// closes it ("=)" exactly), else 0.
int FormNesting(const QString& value)
{
    if (value == QLatin1String("=)"))
        return -1;
    const qsizetype eq = value.indexOf(QLatin1Char('='));
    return eq >= 0 && QStringView(value).mid(eq + 1).startsWith(u'(') ? 1 : 0;
}

// Whether --proto's list lets cURL use `scheme`: from every protocol, each
// word in turn adds (+, the default), removes (-) or keeps only (=) its
// protocol or "all"; the last mark before a name counts. A name libcurl
// does not know changes nothing, but "=" still keeps nothing else.
bool ProtocolAllowed(QStringView list, const QString& scheme)
{
    bool allowed = true;
    for (QStringView word : list.split(u',')) {
        QChar mark = u'+';
        while (!word.isEmpty() && (word.front() == u'+' || word.front() == u'-' || word.front() == u'=')) {
            mark = word.front();
            word = word.mid(1);
        }
        if (word.isEmpty())
            continue;
        const QString name = word.toString().toLower();
        const bool known = name == QLatin1String("all") || InstalledLibrary().protocols.contains(name);
        const bool matches = name == QLatin1String("all") || name == scheme;
        if (mark == u'=')
            allowed = known && matches;
        else if (known && matches)
            allowed = mark == u'+';
    }
    return allowed;
}

// Why cURL refuses `value` as the number of `option`; empty when it takes it.
QString NumberProblem(Num kind, const QString& option, const QString& value)
{
    // Written only for a refusal: the value may be a body of megabytes.
    const auto given = [&] { return QStringLiteral(", not ") + RestSupport::ShellQuote(value) + QLatin1Char('.'); };
    const auto large = [&] {
        return QStringLiteral("cURL refuses it: ") + RestSupport::ShellQuote(value)
            + QStringLiteral(" is too large a number for ") + option + QLatin1Char('.');
    };
    const auto takes = [&](const QString& what) {
        return QStringLiteral("cURL refuses it: ") + option + QStringLiteral(" takes ") + what + given();
    };
    bool tooLarge = false;
    switch (kind) {
    case Num::None:
        return {};
    case Num::Whole: case Num::WholeMs: case Num::Redirs: {
        const auto n = ReadWhole(value, 10, &tooLarge);
        if (tooLarge || (n && kind == Num::WholeMs && *n > LLONG_MAX / 1000))
            return large();
        if (!n || *n < (kind == Num::Redirs ? -1 : 0))
            return takes(kind == Num::Redirs ? QStringLiteral("a whole number, -1 or more")
                                             : QStringLiteral("a whole number, 0 or more"));
        return {};
    }
    case Num::Offset: {
        if (value == QLatin1String("-"))
            return {};
        const auto n = value.startsWith(QLatin1Char('-')) ? std::nullopt : ReadWhole(value, 0, &tooLarge);
        if (tooLarge)
            return large();
        return n ? QString() : takes(QStringLiteral("\"-\" or a whole number, 0 or more"));
    }
    case Num::FileMode: {
        const auto n = ReadWhole(value, 8, &tooLarge);
        if (tooLarge || (n && *n > 0777))
            return large();
        return n && *n >= 0 ? QString() : takes(QStringLiteral("an octal number up to 777"));
    }
    case Num::Size: {
        // Blanks and tabs before the number, but no other white space.
        qsizetype i = 0;
        while (i < value.size() && (value.at(i) == u' ' || value.at(i) == u'\t'))
            ++i;
        if (i < value.size() && value.at(i) == u'+')
            ++i;
        const auto n = Digits(value, i, &tooLarge);
        const QStringView unit = QStringView(value).mid(i);
        qint64 times = 1;
        if (unit.size() == 1) {
            const char16_t u = unit.front().toLower().unicode();
            times = u == 'k' ? 1024 : u == 'm' ? 1024 * 1024 : u == 'g' ? 1024 * 1024 * 1024 : u == 'b' ? 1 : 0;
        }
        if (!n || unit.size() > 1 || times == 0)
            return takes(QStringLiteral("a number of bytes, 0 or more, with K, M, G or B after it if any"));
        if (tooLarge || *n > LLONG_MAX / times)
            return large();
        return {};
    }
    case Num::Rate: {
        // cURL reads at most 25 bytes before the "/": more is too large.
        const qsizetype slash = value.indexOf(QLatin1Char('/'));
        if (QStringView(value).left(slash < 0 ? value.size() : slash).toUtf8().size() > 25)
            return large();
        qsizetype i = 0;
        while (i < value.size() && IsCSpace(value.at(i)))
            ++i;
        bool negative = false;
        if (i < value.size() && (value.at(i) == u'+' || value.at(i) == u'-'))
            negative = value.at(i++) == u'-';
        const auto n = Digits(value, i, &tooLarge);
        if (n && tooLarge)
            return large();
        const QStringView per = QStringView(value).mid(i);
        const bool unit = per.isEmpty()
            || (per.size() > 1 && per.front() == u'/' && QStringView(u"smhd").contains(per.at(1)));
        if (!n || negative || *n == 0 || !unit)
            return takes(QStringLiteral("a whole number above 0, with /s, /m, /h or /d after it if any"));
        return {};
    }
    case Num::LocalPort:
        return LocalPortTaken(value) ? QString()
            : takes(QStringLiteral("a port or a range of ports (4000-4010), each up to 65535"));
    case Num::TlsMax: {
        const QStringList versions{QStringLiteral("default"), QStringLiteral("1.0"), QStringLiteral("1.1"),
                                   QStringLiteral("1.2"), QStringLiteral("1.3")};
        return versions.contains(value) ? QString()
            : takes(QStringLiteral("default, 1.0, 1.1, 1.2 or 1.3"));
    }
    case Num::Protocol:
        return InstalledLibrary().protocols.contains(value.toLower()) ? QString()
            : takes(QStringLiteral("a protocol the installed libcurl knows"));
    case Num::Protocols:
        return ProtocolListTaken(value) ? QString()
            : takes(QStringLiteral("protocol names split by commas, each after +, - or = if any"));
    case Num::Md5:
        return value.toUtf8().size() == 32 ? QString()
            : takes(QStringLiteral("an MD5 sum of 32 hexadecimal digits"));
    case Num::Field: case Num::FieldText:
        if (!value.contains(QLatin1Char('=')))
            return takes(QStringLiteral("name=content"));
        if (kind == Num::FieldText || value == QLatin1String("=)"))
            return {};
        switch (FormContent(value.mid(value.indexOf(QLatin1Char('=')) + 1)).Read()) {
        case FormContent::Taken: return {};
        case FormContent::BadType: return takes(QStringLiteral("a ;type= of the form major/minor"));
        case FormContent::BadEncoder:
            return takes(QStringLiteral("an encoder= of binary, 8bit, 7bit, base64 or quoted-printable"));
        }
        return {};
    case Num::FileName:
        return value.isEmpty() ? QStringLiteral("cURL refuses it: ") + option + QStringLiteral(" names no file.") : QString();
    case Num::Range: {
        // A plain number gets a "-" after it, and has to fit.
        if (value.contains(QLatin1Char('-')) || value.isEmpty() || !IsAsciiDigit(value.front()))
            return {};
        qsizetype i = 0;
        Digits(value, i, &tooLarge);
        return tooLarge ? large() : QString();
    }
    case Num::TlsAuth:
        if (const QString missing = MissingFeature(QStringLiteral("tlsauthtype"), option); !missing.isEmpty())
            return QStringLiteral("cURL refuses it: ") + missing;
        return value.compare(QLatin1String("SRP"), Qt::CaseInsensitive) == 0 ? QString()
            : takes(QStringLiteral("SRP"));
    case Num::ProxyTlsAuth:
        // This cURL refuses every other value, and SRP when it sets it up.
        return QStringLiteral("cURL refuses it: ") + option + QStringLiteral(" takes nothing this cURL can use, not ")
            + RestSupport::ShellQuote(value) + QLatin1Char('.');
    case Num::Seconds: {
        const auto n = ReadReal(value, &tooLarge);
        if (n && (tooLarge || *n > double(LLONG_MAX) / 1000))
            return large();
        if (!n || *n < 0)
            return takes(QStringLiteral("a number of seconds, 0 or more"));
        return {};
    }
    }
    return {};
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

// The scheme an address is typed with, as cURL reads it ("http:/h" and
// "http:///h" have one); `rest` gets where what follows its slashes
// starts. Empty when it has none.
QString TypedScheme(const QString& url, qsizetype* rest = nullptr)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):(/{1,3})(?!/)"));
    const auto m = scheme.match(url);
    if (!m.hasMatch())
        return {};
    if (rest)
        *rest = m.capturedEnd();
    return m.captured(1);
}

// The address a cURL command sends to: with the scheme cURL uses ("http:/h"
// read as "http://h", a missing one guessed), without the fragment, with
// dot segments removed unless kept, and with -G's query appended as cURL
// appends it (no "&" after an empty query or one that ends with "&", its
// escapes in lower case).
QString AddressAsSent(const QString& given, bool keepDots, const QString* getQuery)
{
    // As given: cURL refuses an address with an ASCII blank (the import
    // too), and keeps any other character, U+3000 at its end included.
    const QString& typed = given;
    if (typed.isEmpty())
        return typed;
    QString url;
    qsizetype rest = 0;
    if (const QString scheme = TypedScheme(typed, &rest); !scheme.isEmpty())
        url = scheme + QStringLiteral("://") + typed.mid(rest);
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
        // What differs when this line is sent: the option as written and why.
        QString differs;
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
    std::optional<QString> explicitMethod;
    QString methodWord;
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
                && TrimBlanks(QStringView(value).mid(semicolon + 1)).isEmpty() && !name.isEmpty()) {
                Line line{name + QLatin1Char(';'), name};
                if (value.startsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('\t')))
                    line.differs = Written(option, value) + LeadingBlanks();
                AddTyped(line);
            }
            return;
        }
        const QString name = TrimBlanks(QStringView(value).left(colon));
        if (name.isEmpty())
            return;
        if (TrimBlanks(QStringView(value).mid(colon + 1)).isEmpty()) {
            AddTyped({name + QLatin1Char(':'), name});
        } else {
            Line line{value, name};
            // cURL sends the line as written: leading blanks would make it
            // continue the header before it on the wire.
            if (value.startsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('\t')))
                line.differs = Written(option, value) + LeadingBlanks();
            AddTyped(line);
        }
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
        case Opt::Method:
            explicitMethod = value;
            methodWord = Written(option, value);
            break;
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
        case Opt::Agent: {
            const qsizetype line = OptionHeader(QStringLiteral("User-Agent"), value);
            if (!value.isEmpty() && TrimBlanks(value).isEmpty())
                headers[line].differs = Written(option, value) + BlanksOnly();
            break;
        }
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
            const QString referer = at >= 0 ? value.left(at) : value;
            const qsizetype line = OptionHeader(QStringLiteral("Referer"), referer);
            if (!referer.isEmpty() && TrimBlanks(referer).isEmpty())
                headers[line].differs = Written(option, value) + BlanksOnly();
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

    // -m's seconds as cURL reads them (strtod: "0x10" is 16); NaN when
    // they are "nan", which no time-out here holds.
    double maxSeconds = 0;

    void SetTimeout(const QString& value)
    {
        bool outOfRange = false;
        const std::optional<double> read = ReadReal(value, &outOfRange);
        maxSeconds = read.value_or(std::numeric_limits<double>::quiet_NaN());
        const double seconds = maxSeconds;
        if (!read || outOfRange || !std::isfinite(seconds) || seconds < 0)
            return;
        // 0 is no limit to cURL: the longest time-out here.
        spec.TimeoutSeconds = seconds == 0 ? 60 : qBound(qint64(1), qint64(std::ceil(qMin(seconds, 1e6))), qint64(60));
    }

    // What cURL finds wrong with an address (or the -G data it puts into
    // one): a space or a control character anywhere, which it refuses
    // (exit 3). Empty when there is none.
    static QString AddressFault(QStringView address, bool where = true)
    {
        for (qsizetype i = 0; i < address.size(); ++i) {
            const char16_t c = address.at(i).unicode();
            if (c > 0x20 && c != 0x7F)
                continue;
            const QString at = !where ? QString()
                : i == 0 ? QStringLiteral(" at its start")
                : i == address.size() - 1 ? QStringLiteral(" at its end") : QString();
            switch (c) {
            case ' ': return QStringLiteral("a space") + at;
            case '\t': return QStringLiteral("a tab") + at;
            case '\n': return QStringLiteral("a line feed") + at;
            case '\r': return QStringLiteral("a carriage return") + at;
            case '\v': return QStringLiteral("a vertical tab") + at;
            case '\f': return QStringLiteral("a form feed") + at;
            default:
                return QStringLiteral("the control character U+")
                    + QString::number(int(c), 16).toUpper().rightJustified(4, QLatin1Char('0')) + at;
            }
        }
        return {};
    }

    // Every address after the first is one more request to cURL. A word of
    // blanks and control characters only is skipped, and so is one cURL
    // refuses (it goes on to the next); true when the word became the
    // request's address.
    bool Address(const QString& word, const QString& option = QString())
    {
        const bool usable = std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() != 0x7F; });
        if (!usable)
            return false;
        if (haveUrl) {
            notes.notCarried << (option.isEmpty() ? ShellQuote(word) : Written(option, word));
            return false;
        }
        if (const QString fault = AddressFault(word); !fault.isEmpty()) {
            refusedAddresses << (option.isEmpty() ? ShellQuote(word) : Written(option, word));
            if (addressFault.isEmpty())
                addressFault = fault;
            return false;
        }
        spec.Url = word;
        haveUrl = true;
        return true;
    }
    QStringList refusedAddresses;
    QString addressFault;
    // The last --proto, which decides whether cURL may use the address's protocol.
    QString protoWord;
    std::optional<QString> protoList;
    // The last --proto-default: the protocol of an address without a scheme.
    std::optional<QString> protoDefault;
    // -F's multiparts open ("name=(") and not yet ended ("=)").
    int formDepth = 0;

    static QString LeadingBlanks()
    {
        return QStringLiteral(" (cURL sends the line with its leading blanks; the request without them)");
    }

    static QString BlanksOnly()
    {
        return QStringLiteral(" (cURL sends the header with a value of blanks only; the request leaves it out)");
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
        for (const Line& line : std::as_const(headers))
            if (!line.differs.isEmpty())
                notes.notCarried << line.differs;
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
        QString method = explicitMethod.value_or(QString());
        // -G puts the data into the query string; cURL then rebuilds the
        // address, dot segments removed even with --path-as-is.
        const bool query = get && !data.isEmpty();
        // An address cURL refuses is not sent; it goes on to the next one.
        if (!haveUrl && !addressFault.isEmpty() && notes.problem.isEmpty())
            notes.problem = QStringLiteral("cURL refuses it: the address holds ") + addressFault + QLatin1Char('.');
        else if (haveUrl)
            for (const QString& word : std::as_const(refusedAddresses))
                notes.notCarried << word + QStringLiteral(" (cURL refuses this address and goes on to the next)");
        if (query && haveUrl && notes.problem.isEmpty()) {
            if (const QString fault = AddressFault(body, false); !fault.isEmpty())
                notes.problem = QStringLiteral("cURL refuses it: -G puts the data into the address, and the data holds ")
                    + fault + QLatin1Char('.');
        }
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
        if (explicitMethod && explicitMethod->isEmpty())
            notes.notCarried << methodWord + QStringLiteral(" (cURL sends an empty method; the request goes as ")
                    + method + QLatin1Char(')');
        // --oauth2-bearer wins over -u, whatever the order.
        // The request drops a line break at an end of a typed token, which
        // cURL would put on the wire (one inside, Send refuses).
        if (bearer && notes.problem.isEmpty() && !Typed(QStringLiteral("Authorization"))) {
            RestSpec token;
            token.AuthToken = *bearer;
            if (token.SentToken() != *bearer)
                notes.problem = CannotBeSent(QStringLiteral("the Bearer token"));
        }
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
            const double seconds = maxSeconds;
            const bool ok = std::isfinite(seconds);
            if (!ok)
                notes.timeout = maxTime + QStringLiteral(" is no number of seconds the request can hold; it waits ")
                    + QString::number(spec.TimeoutSeconds) + QStringLiteral(" seconds.");
            else if (seconds == 0)
                notes.timeout = maxTime + QStringLiteral(" means no time limit to cURL; the request waits ")
                    + QString::number(spec.TimeoutSeconds) + QStringLiteral(" seconds, the longest time-out.");
            else if (seconds != double(spec.TimeoutSeconds))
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
    return ParseCurl(text, notes, nullptr);
}

std::optional<RestSpec> ParseCurl(const QString& text, CurlImportNotes* notes, const std::atomic<bool>* cancel)
{
    if (!LooksLikeCurl(text))
        return std::nullopt;
    CancelPoint stop(cancel);
    const auto cancelled = [&] {
        if (!stop.StopNow())
            return false;
        if (notes) {
            *notes = {};
            notes->cancelled = true;
        }
        return true;
    };
    QList<bool> notUtf8;
    QStringList words = SplitShellWords(text, &notUtf8, cancel);
    if (cancelled())
        return std::nullopt;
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
    // cURL stops at the first option it cannot read and sends nothing.
    bool refused = false;
    const auto refuse = [&](const QString& why) {
        if (reader.notes.problem.isEmpty())
            reader.notes.problem = QStringLiteral("cURL refuses it: ") + why;
        refused = true;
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
            } else {
                refuse(option + QStringLiteral(" needs a value, and none follows it."));
                return;
            }
            if (const QString problem = NumberProblem(info.num, option, value); !problem.isEmpty()) {
                if (reader.notes.problem.isEmpty())
                    reader.notes.problem = problem;
                refused = true;
                return;
            }
        }
        if (const QString missing = MissingFeature(info.name, option); !missing.isEmpty()) {
            refuse(missing);
            return;
        }
        // Multiparts opened and closed across -F options.
        if (info.num == Num::Field) {
            const int nesting = FormNesting(value);
            if (nesting < 0 && reader.formDepth == 0) {
                refuse(option + QStringLiteral(" '=)' ends a multipart that no ") + option
                       + QStringLiteral(" 'name=(' started."));
                return;
            }
            reader.formDepth += nesting;
        }
        if (info.name == QLatin1String("proto-default"))
            reader.protoDefault = value.toLower();
        if (info.opt == Opt::Named)
            reader.notes.notCarried << (info.value ? CurlReader::Written(option, value) : option);
        if (info.name == QLatin1String("proto")) {
            reader.protoWord = CurlReader::Written(option, value);
            reader.protoList = value;
        }
        checkBytes(valueWord, info.opt, option);
        reader.Apply(info.opt, option, value);
    };
    bool optionsEnded = false;
    for (qsizetype i = 1; i < words.size() && !refused; ++i) {
        if (cancelled())
            return std::nullopt;
        const QString& w = words.at(i);
        if (optionsEnded || !w.startsWith(QLatin1Char('-'))) {
            if (reader.Address(w))
                checkBytes(i, Opt::Url, QString());
            continue;
        }
        if (w == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (w.startsWith(QLatin1String("--"))) {
            // As cURL matches names: "--no-" (in lower case) turns off the
            // switch named in full by the rest, in any letter case; otherwise
            // the name, or the start of exactly one, in any letter case.
            QStringView name = QStringView(w).mid(2);
            const bool off = name.startsWith(QLatin1String("no-"));
            if (off)
                name = name.mid(3);
            QStringList several;
            const qsizetype at = off ? table.Exact(name) : table.Long(name, &several);
            if (at < 0 && several.size() > 1) {
                QStringList shown;
                for (qsizetype k = 0; k < several.size() && k < 5; ++k)
                    shown << QStringLiteral("--") + several.at(k);
                const QString more = several.size() > 5
                    ? QStringLiteral(" and %1 more").arg(several.size() - 5)
                    : QStringLiteral(" and ") + shown.takeLast();
                refuse(w + QStringLiteral(" could be any of ") + shown.join(QStringLiteral(", ")) + more
                       + QLatin1Char('.'));
                continue;
            }
            if (at < 0) {
                refuse(w + QStringLiteral(" is not one of its options."));
                continue;
            }
            const OptionInfo& info = table.options.at(at);
            if (off && info.name == QLatin1String("metalink")) {
                refuse(w + QStringLiteral(" turns off --metalink, which is disabled in cURL 7.88."));
                continue;
            }
            if (off) {
                if (info.value || !info.toggles) {
                    refuse(w + QStringLiteral(" turns off --") + info.name
                           + (info.value ? QStringLiteral(", which is not a switch.")
                                         : QStringLiteral(", which cannot be turned off.")));
                    continue;
                }
                // Off, as it is by default here; the switches the request
                // carries are turned back off.
                switch (info.opt) {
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
            apply(info, w, i, std::nullopt);
            continue;
        }
        // A lone "-" is no option to cURL, before the address or after it.
        if (w == QLatin1String("-")) {
            refuse(QStringLiteral("- is not one of its options."));
            continue;
        }
        // Short options, possibly bundled ("-sSL") or with the value attached ("-XPOST").
        for (qsizetype k = 1; k < w.size() && !refused; ++k) {
            const auto found = table.shorts.constFind(w.at(k));
            const QString option = QStringLiteral("-") + w.at(k);
            if (found == table.shorts.cend()) {
                // "-s-": no "--" option here; cURL names the whole word.
                refuse((w.at(k) == u'-' ? w : option) + QStringLiteral(" is not one of its options."));
                break;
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
    if (cancelled())
        return std::nullopt;
    const QString typedUrl = reader.spec.Url;
    RestSpec spec = reader.Finish();
    if (cancelled())
        return std::nullopt;
    reader.notes.formFieldsLeftOut = reader.form;
    // cURL sends nothing to an address whose protocol --proto leaves out.
    if (reader.protoList && reader.haveUrl && reader.notes.problem.isEmpty()) {
        // --proto-default, not a guess, gives an address without a scheme its protocol.
        const QString scheme = reader.protoDefault && TypedScheme(typedUrl).isEmpty()
            ? *reader.protoDefault
            : spec.Url.section(QStringLiteral("://"), 0, 0).toLower();
        if (!ProtocolAllowed(*reader.protoList, scheme))
            reader.notes.problem = QStringLiteral("cURL refuses it: ") + reader.protoWord
                + QStringLiteral(" leaves out ") + scheme + QStringLiteral(", the address's protocol.");
    }
    if (notes)
        *notes = reader.notes;
    return spec;
}

} // namespace RestSupport
