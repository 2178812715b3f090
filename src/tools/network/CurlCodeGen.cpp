#include "tools/network/CurlCodeGen.h"
#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

namespace CurlCodeGen {

namespace {

// ---------------------------------------------------------------- text helpers

// Appends `prefix`, `value` in upper-case hex (at least `width` digits) and
// `suffix`, without temporaries: escapes can be written millions of times.
void AppendHex(QString& out, const char* prefix, uint value, int width, const char* suffix = "")
{
    char buf[16];
    int n = 0;
    do {
        buf[n++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0 || n < width);
    out += QLatin1String(prefix);
    while (n > 0)
        out += QLatin1Char(buf[--n]);
    out += QLatin1String(suffix);
}

void AppendDecimal(QString& out, const char* prefix, uint value, const char* suffix)
{
    char buf[16];
    int n = 0;
    do {
        buf[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out += QLatin1String(prefix);
    while (n > 0)
        out += QLatin1Char(buf[--n]);
    out += QLatin1String(suffix);
}

bool IsInvisible(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

// Stops a long literal early: past the longest output, or when cancelled.
struct Budget {
    qsizetype maxChars;
    const std::atomic<bool>* cancel;
    bool stopped = false;
    bool Over(qsizetype size)
    {
        if (!stopped && (size > maxChars || (cancel && cancel->load(std::memory_order_relaxed))))
            stopped = true;
        return stopped;
    }
};

// Walks the code points of `text`: `special(c)` says whether c needs more
// than itself, `write(c, out)` appends it then. Runs of plain characters are
// copied in one go. Lone surrogates are written as U+FFFD.
template <class Special, class Write>
void AppendEscaped(QString& out, QStringView text, Budget* budget, Special special, Write write)
{
    const QChar* p = text.data();
    const qsizetype n = text.size();
    qsizetype run = 0;
    qsizetype nextCheck = 1 << 16;
    for (qsizetype i = 0; i < n;) {
        if (i >= nextCheck) {
            nextCheck = i + (1 << 16);
            if (budget && budget->Over(out.size() + (i - run)))
                return;
        }
        const char16_t u = p[i].unicode();
        char32_t c = u;
        qsizetype len = 1;
        bool lone = false;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            c = QChar::surrogateToUcs4(u, p[i + 1].unicode());
            len = 2;
        } else if (QChar::isSurrogate(u)) {
            c = 0xFFFD;
            lone = true;
        }
        if (lone || special(c)) {
            out.append(p + run, i - run);
            if (special(c))
                write(c, out);
            else
                out.append(QChar(0xFFFD));
            run = i + len;
        }
        i += len;
    }
    out.append(p + run, n - run);
}

bool HasInvisible(QStringView text)
{
    for (const QChar ch : text)
        if (IsInvisible(ch.unicode()))
            return true;
    return false;
}

bool IsAscii(QStringView text)
{
    for (const QChar ch : text)
        if (ch.unicode() >= 0x80)
            return false;
    return true;
}

// JavaScript and Python: one set of escapes in single quotes.
void AppendSingleQuotedC(QString& out, QStringView text, Budget* budget)
{
    out += QLatin1Char('\'');
    AppendEscaped(
        out, text, budget, [](char32_t c) { return c == '\\' || c == '\'' || IsInvisible(c); },
        [](char32_t c, QString& o) {
            switch (c) {
            case '\\': o += QLatin1String("\\\\"); return;
            case '\'': o += QLatin1String("\\'"); return;
            case '\n': o += QLatin1String("\\n"); return;
            case '\r': o += QLatin1String("\\r"); return;
            case '\t': o += QLatin1String("\\t"); return;
            case '\b': o += QLatin1String("\\b"); return;
            case '\f': o += QLatin1String("\\f"); return;
            case '\v': o += QLatin1String("\\v"); return;
            default: break;
            }
            if (c < 0x100)
                AppendHex(o, "\\x", c, 2);
            else
                AppendHex(o, "\\u", c, 4);
        });
    out += QLatin1Char('\'');
}

void AppendGo(QString& out, QStringView text, Budget* budget)
{
    out += QLatin1Char('"');
    AppendEscaped(
        out, text, budget, [](char32_t c) { return c == '\\' || c == '"' || IsInvisible(c); },
        [](char32_t c, QString& o) {
            switch (c) {
            case '\\': o += QLatin1String("\\\\"); return;
            case '"': o += QLatin1String("\\\""); return;
            case '\a': o += QLatin1String("\\a"); return;
            case '\b': o += QLatin1String("\\b"); return;
            case '\f': o += QLatin1String("\\f"); return;
            case '\n': o += QLatin1String("\\n"); return;
            case '\r': o += QLatin1String("\\r"); return;
            case '\t': o += QLatin1String("\\t"); return;
            case '\v': o += QLatin1String("\\v"); return;
            default: break;
            }
            // \x is a byte in Go: only for ASCII.
            if (c < 0x80)
                AppendHex(o, "\\x", c, 2);
            else
                AppendHex(o, "\\u", c, 4);
        });
    out += QLatin1Char('"');
}

void AppendCSharp(QString& out, QStringView text, Budget* budget)
{
    out += QLatin1Char('"');
    // U+0085, U+2028 and U+2029 end a line in C# source, so they are escaped too.
    AppendEscaped(
        out, text, budget, [](char32_t c) { return c == '\\' || c == '"' || IsInvisible(c); },
        [](char32_t c, QString& o) {
            switch (c) {
            case '\\': o += QLatin1String("\\\\"); return;
            case '"': o += QLatin1String("\\\""); return;
            case 0: o += QLatin1String("\\0"); return;
            case '\a': o += QLatin1String("\\a"); return;
            case '\b': o += QLatin1String("\\b"); return;
            case '\f': o += QLatin1String("\\f"); return;
            case '\n': o += QLatin1String("\\n"); return;
            case '\r': o += QLatin1String("\\r"); return;
            case '\t': o += QLatin1String("\\t"); return;
            case '\v': o += QLatin1String("\\v"); return;
            default: break;
            }
            // \x takes up to four digits in C#; \u always four.
            AppendHex(o, "\\u", c, 4);
        });
    out += QLatin1Char('"');
}

void AppendJava(QString& out, QStringView text, Budget* budget)
{
    out += QLatin1Char('"');
    // javac turns \uXXXX into characters before it reads literals, so control
    // characters use octal escapes; non-ASCII uses \u, whatever the source
    // file's encoding.
    AppendEscaped(
        out, text, budget, [](char32_t c) { return c == '\\' || c == '"' || c < 0x20 || c >= 0x7F; },
        [](char32_t c, QString& o) {
            switch (c) {
            case '\\': o += QLatin1String("\\\\"); return;
            case '"': o += QLatin1String("\\\""); return;
            case '\b': o += QLatin1String("\\b"); return;
            case '\t': o += QLatin1String("\\t"); return;
            case '\n': o += QLatin1String("\\n"); return;
            case '\f': o += QLatin1String("\\f"); return;
            case '\r': o += QLatin1String("\\r"); return;
            default: break;
            }
            if (c < 0x80) {
                o += QLatin1Char('\\');
                o += QLatin1Char(char('0' + ((c >> 6) & 7)));
                o += QLatin1Char(char('0' + ((c >> 3) & 7)));
                o += QLatin1Char(char('0' + (c & 7)));
            } else if (c > 0xFFFF) {
                AppendHex(o, "\\u", QChar::highSurrogate(c), 4);
                AppendHex(o, "\\u", QChar::lowSurrogate(c), 4);
            } else {
                AppendHex(o, "\\u", c, 4);
            }
        });
    out += QLatin1Char('"');
}

// A class file holds a string constant of at most 65535 bytes of modified
// UTF-8 (U+0000 takes 2 bytes, a character outside the BMP 6), and javac
// refuses one of 65535 UTF-16 units or more, whatever its bytes; it also
// folds "a" + "b" into one constant. Longer text is split at code points
// into constants that String.join puts together at run time.
constexpr qsizetype kJavaConstantBytes = 65535;
constexpr qsizetype kJavaConstantUnits = 65534;

qsizetype JavaConstantBytes(char32_t c)
{
    if (c == 0)
        return 2;
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    return c < 0x10000 ? 3 : 6;
}

void AppendJavaLong(QString& out, QStringView text, Budget* budget)
{
    // The pieces, each ending at a code point; a lone surrogate counts as
    // the U+FFFD it is written as.
    std::vector<qsizetype> ends;
    qsizetype bytes = 0;
    qsizetype units = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char16_t u = text.at(i).unicode();
        char32_t c = u;
        qsizetype len = 1;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(u, text.at(i + 1).unicode());
            len = 2;
        } else if (QChar::isSurrogate(u)) {
            c = 0xFFFD;
        }
        const qsizetype b = JavaConstantBytes(c);
        if (bytes + b > kJavaConstantBytes || units + len > kJavaConstantUnits) {
            ends.push_back(i);
            bytes = 0;
            units = 0;
        }
        bytes += b;
        units += len;
        i += len;
    }
    if (ends.empty()) {
        AppendJava(out, text, budget);
        return;
    }
    ends.push_back(text.size());
    out += QLatin1String("String.join(\"\"");
    qsizetype from = 0;
    for (const qsizetype end : ends) {
        if (budget && budget->Over(out.size()))
            return;
        out += QLatin1String(", ");
        AppendJava(out, text.mid(from, end - from), budget);
        from = end;
    }
    out += QLatin1Char(')');
}

// C# keeps every string literal in one table of at most 16 MB (UTF-16 and a
// few bytes each). Past a share of it a literal is written as UTF-8 bytes
// ("..."u8, C# 11), which go into the program's data instead.
constexpr qsizetype kCSharpStringTableChars = 4 * 1024 * 1024;

void AppendSwift(QString& out, QStringView text, Budget* budget)
{
    out += QLatin1Char('"');
    AppendEscaped(
        out, text, budget, [](char32_t c) { return c == '\\' || c == '"' || IsInvisible(c); },
        [](char32_t c, QString& o) {
            switch (c) {
            case '\\': o += QLatin1String("\\\\"); return;
            case '"': o += QLatin1String("\\\""); return;
            case 0: o += QLatin1String("\\0"); return;
            case '\t': o += QLatin1String("\\t"); return;
            case '\n': o += QLatin1String("\\n"); return;
            case '\r': o += QLatin1String("\\r"); return;
            default: break;
            }
            AppendHex(o, "\\u{", c, 1, "}");
        });
    out += QLatin1Char('"');
}

void AppendPHP(QString& out, QStringView text, Budget* budget)
{
    if (!HasInvisible(text)) {
        // Single quotes: nothing is interpolated, only \\ and \' are escapes.
        out += QLatin1Char('\'');
        AppendEscaped(
            out, text, budget, [](char32_t c) { return c == '\\' || c == '\''; },
            [](char32_t c, QString& o) {
                o += QLatin1Char('\\');
                o += QChar(c);
            });
        out += QLatin1Char('\'');
        return;
    }
    out += QLatin1Char('"');
    AppendEscaped(
        out, text, budget, [](char32_t c) { return c == '\\' || c == '"' || c == '$' || IsInvisible(c); },
        [](char32_t c, QString& o) {
            switch (c) {
            case '\\': o += QLatin1String("\\\\"); return;
            case '"': o += QLatin1String("\\\""); return;
            case '$': o += QLatin1String("\\$"); return;
            case '\n': o += QLatin1String("\\n"); return;
            case '\r': o += QLatin1String("\\r"); return;
            case '\t': o += QLatin1String("\\t"); return;
            case '\v': o += QLatin1String("\\v"); return;
            case '\f': o += QLatin1String("\\f"); return;
            case 0x1B: o += QLatin1String("\\e"); return;
            default: break;
            }
            // \x is a byte in PHP: only for ASCII; \u{} gives UTF-8.
            if (c < 0x80)
                AppendHex(o, "\\x", c, 2);
            else
                AppendHex(o, "\\u{", c, 1, "}");
        });
    out += QLatin1Char('"');
}

void AppendPowerShell(QString& out, QStringView text, Budget* budget)
{
    // Windows PowerShell reads a script without a byte-order mark as ANSI, so
    // anything outside printable ASCII is spelled out in a double-quoted string.
    bool plain = true;
    for (const QChar ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() >= 0x7F) {
            plain = false;
            break;
        }
    if (plain) {
        out += QLatin1Char('\'');
        AppendEscaped(
            out, text, budget, [](char32_t c) { return c == '\''; }, [](char32_t, QString& o) { o += QLatin1String("''"); });
        out += QLatin1Char('\'');
        return;
    }
    out += QLatin1Char('"');
    AppendEscaped(
        out, text, budget, [](char32_t c) { return c == '`' || c == '"' || c == '$' || c < 0x20 || c >= 0x7F; },
        [](char32_t c, QString& o) {
            switch (c) {
            case '`': o += QLatin1String("``"); return;
            case '"': o += QLatin1String("`\""); return;
            case '$': o += QLatin1String("`$"); return;
            case 0: o += QLatin1String("`0"); return;
            case '\a': o += QLatin1String("`a"); return;
            case '\b': o += QLatin1String("`b"); return;
            case '\f': o += QLatin1String("`f"); return;
            case '\n': o += QLatin1String("`n"); return;
            case '\r': o += QLatin1String("`r"); return;
            case '\t': o += QLatin1String("`t"); return;
            case '\v': o += QLatin1String("`v"); return;
            default: break;
            }
            if (c > 0xFFFF)
                AppendHex(o, "$([char]::ConvertFromUtf32(0x", c, 5, "))");
            else
                AppendHex(o, "$([char]0x", c, 4, ")");
        });
    out += QLatin1Char('"');
}

void AppendXojo(QString& out, QStringView text, Budget* budget)
{
    // Xojo literals have no escapes: a quote is doubled and other characters
    // are joined in with Chr. Empty segments between them are left out.
    out += QLatin1Char('"');
    qsizetype segmentStart = out.size();
    bool joined = false;
    AppendEscaped(
        out, text, budget, [](char32_t c) { return c == '"' || IsInvisible(c); },
        [&](char32_t c, QString& o) {
            if (c == '"') {
                o += QLatin1String("\"\"");
                return;
            }
            if (o.size() == segmentStart)
                o.chop(1); // the segment's opening quote
            else
                o += QLatin1String("\" + ");
            AppendDecimal(o, "Chr(", c, ") + \"");
            segmentStart = o.size();
            joined = true;
        });
    if (joined && out.size() == segmentStart)
        out.chop(4); // " + \"" before an empty last segment
    else
        out += QLatin1Char('"');
}

// ---------------------------------------------------------------- request helpers

bool SameName(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

const Header* FindHeader(const QList<Header>& headers, const char* name)
{
    for (const Header& h : headers)
        if (SameName(h.name, name))
            return &h;
    return nullptr;
}

// One entry per name (ignoring case) for the languages that keep headers in a
// map: values of a repeated name are joined as HTTP allows.
QList<Header> MergedHeaders(const QList<Header>& headers)
{
    QList<Header> merged;
    for (const Header& h : headers) {
        bool found = false;
        for (Header& m : merged)
            if (m.name.compare(h.name, Qt::CaseInsensitive) == 0) {
                m.value += SameName(m.name, "Cookie") ? QLatin1String("; ") : QLatin1String(", ");
                m.value += h.value;
                found = true;
                break;
            }
        if (!found)
            merged.append(h);
    }
    return merged;
}

QList<Header> Without(const QList<Header>& headers, const char* name)
{
    QList<Header> rest;
    for (const Header& h : headers)
        if (!SameName(h.name, name))
            rest.append(h);
    return rest;
}

bool Removed(const Request& r, const char* name)
{
    return r.removed.contains(QLatin1String(name), Qt::CaseInsensitive);
}

// A body with no Content-Type: the command left it out.
bool UntypedBody(const Request& r)
{
    return r.hasBody && !FindHeader(r.headers, "Content-Type");
}

QString BasicCredentials(const Request& r)
{
    return r.authUser + QLatin1Char(':') + r.authPass;
}

QString Base64Of(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

struct UserInfo {
    bool present = false;
    QString url;      // without "userinfo@"
    QString user;     // percent-decoded, as cURL sends them
    QString password;
};

UserInfo SplitUserInfo(const QString& url)
{
    UserInfo info;
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = start;
    while (end < url.size() && url.at(end) != u'/' && url.at(end) != u'?' && url.at(end) != u'#')
        ++end;
    if (end == start)
        return info;
    const qsizetype at = url.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at < start)
        return info;
    info.present = true;
    const QStringView userinfo = QStringView(url).mid(start, at - start);
    const qsizetype colon = userinfo.indexOf(u':');
    // Only "%" and two hex digits is an escape; anything else stays as written.
    const auto decoded = [](QStringView text) {
        const QByteArray in = text.toUtf8();
        QByteArray out;
        out.reserve(in.size());
        for (qsizetype i = 0; i < in.size(); ++i) {
            if (in.at(i) == '%' && i + 2 < in.size() && std::isxdigit(uchar(in.at(i + 1)))
                && std::isxdigit(uchar(in.at(i + 2)))) {
                out += char(QByteArray::fromHex(in.mid(i + 1, 2)).at(0));
                i += 2;
            } else {
                out += in.at(i);
            }
        }
        return QString::fromUtf8(out);
    };
    info.user = decoded(colon < 0 ? userinfo : userinfo.left(colon));
    info.password = colon < 0 ? QString() : decoded(userinfo.mid(colon + 1));
    info.url = url.left(start) + url.mid(at + 1);
    return info;
}

// ---------------------------------------------------------------- writer

class Writer {
public:
    Writer(int language, const Limits& limits) : mLanguage(language), mBudget{limits.maxChars, limits.cancel} {}

    Writer& operator<<(const char* ascii)
    {
        mOut += QLatin1String(ascii);
        return *this;
    }
    Writer& operator<<(const QString& text)
    {
        mOut += text;
        return *this;
    }
    // A string literal of the language.
    Writer& Lit(QStringView text)
    {
        if (mBudget.Over(mOut.size()))
            return *this;
        Budget* b = &mBudget;
        // A long text (the body): room for it and some escapes at once.
        if (text.size() > 4096)
            mOut.reserve(mOut.size() + qMin(text.size() + text.size() / 8 + 4096, mBudget.maxChars + 1));
        switch (mLanguage) {
        case JavaScript:
        case Python: AppendSingleQuotedC(mOut, text, b); break;
        case PHP: AppendPHP(mOut, text, b); break;
        case Go: AppendGo(mOut, text, b); break;
        case CSharp:
            mCSharpTableChars += text.size();
            if (mCSharpTableChars > kCSharpStringTableChars) {
                mOut += QLatin1String("System.Text.Encoding.UTF8.GetString(");
                AppendCSharp(mOut, text, b);
                mOut += QLatin1String("u8)");
                mCSharpTableChars -= text.size();
            } else {
                AppendCSharp(mOut, text, b);
            }
            break;
        case Java: AppendJavaLong(mOut, text, b); break;
        case Swift: AppendSwift(mOut, text, b); break;
        case Xojo: AppendXojo(mOut, text, b); break;
        case PowerShell: AppendPowerShell(mOut, text, b); break;
        default: break;
        }
        mBudget.Over(mOut.size());
        return *this;
    }
    // Whether the whole snippet was written.
    bool Complete() { return !mBudget.Over(mOut.size()); }
    QString Take() { return std::move(mOut); }
    void AddNote(const QString& note) { mNote += (mNote.isEmpty() ? QString() : QStringLiteral(" ")) + note; }
    QString Note() const { return mNote; }

private:
    int mLanguage;
    Budget mBudget;
    qsizetype mCSharpTableChars = 0; // UTF-16 units of the plain C# literals written
    QString mOut;
    QString mNote;
};

// Headers of `defaults` that the client sends of its own accord and cannot
// be told to leave out: when the command leaves them out, the code says so
// in a comment and the status line in a note.
void OwnDefaults(const Request& r, Writer& w, int language, const char* commentPrefix, const QStringList& defaults)
{
    QStringList names;
    for (const QString& name : r.removed)
        if (defaults.contains(name, Qt::CaseInsensitive))
            names << name;
    if (names.isEmpty())
        return;
    QString list = names.join(QStringLiteral(", "));
    if (names.size() > 1)
        list = QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
            + names.last();
    w << commentPrefix << " " << ApiName(language) << " sends " << (names.size() == 1 ? "a " : "") << list
      << (names.size() == 1 ? " header" : " headers") << " of its own, which the command leaves out;\n"
      << commentPrefix << " it cannot be told not to.\n";
    w.AddNote(ApiName(language) + QStringLiteral(" sends its own ") + list
              + QStringLiteral(", which the command leaves out (see the code's comment)."));
}

// For a client that sends the methods `names` in upper case whatever their
// letter case (every method when `names` is empty): a method the command
// gives otherwise goes out changed, and the code and status line say so.
void UpperCaseMethod(const Request& r, Writer& w, int language, const char* commentPrefix,
                     std::initializer_list<const char*> names)
{
    if (r.method == r.method.toUpper())
        return;
    bool listed = names.size() == 0;
    for (const char* name : names)
        listed = listed || SameName(r.method, name);
    if (!listed)
        return;
    w << commentPrefix << " " << ApiName(language)
      << " sends this method in upper case; the command sends it as written.\n";
    w.AddNote(ApiName(language) + QStringLiteral(" sends the method in upper case; the command sends it as written."));
}

// HTTP's token characters, the only ones a method may hold.
bool IsHttpToken(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!alnum && (u >= 0x80 || !std::strchr("!#$%&'*+-.^_`|~", char(u)) || u == 0))
            return false;
    }
    return true;
}

// For a client that refuses to send the methods `names` (compared ignoring
// letter case, or exactly), and any method that is not an HTTP token: the
// code would fail before sending anything, so it says so in a comment and
// the status line.
void RefusedMethod(const Request& r, Writer& w, const char* commentPrefix, const char* client,
                   std::initializer_list<const char*> names, bool ignoreCase)
{
    bool refused = false;
    for (const char* name : names)
        refused = refused || (ignoreCase ? SameName(r.method, name) : r.method == QLatin1String(name));
    if (refused) {
        w << commentPrefix << " " << client << " refuses the method " << r.method
          << ": this code fails before sending the request.\n";
        w.AddNote(QLatin1String(client) + QStringLiteral(" refuses the method ") + r.method
                  + QStringLiteral("; the code fails before sending the request (see its comment)."));
    } else if (!IsHttpToken(r.method)) {
        // Not written out: such a method may hold what ends a comment.
        w << commentPrefix << " " << client
          << " refuses this method, which is not an HTTP token: this code fails before sending the request.\n";
        w.AddNote(QLatin1String(client)
                  + QStringLiteral(" refuses this method, which is not an HTTP token; the code fails before sending "
                                   "the request (see its comment)."));
    }
}

// Says in a comment and in the status note what the code sends otherwise
// than the command; `sentence` ends with a full stop.
void Differs(Writer& w, const char* commentPrefix, const QString& sentence)
{
    w << commentPrefix << " " << sentence << "\n";
    w.AddNote(sentence.left(sentence.size() - 1) + QStringLiteral(" (see the code's comment)."));
}

// For a client that cannot reach an IPv6 address naming a zone
// ("[fe80::1%25eth0]"), as cURL can: the code says it fails.
void RefusedZone(const Request& r, Writer& w, const char* commentPrefix, const char* client)
{
    const QStringView url(r.url);
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    const qsizetype start = scheme < 0 ? 0 : scheme + 3;
    qsizetype end = start;
    while (end < url.size() && url.at(end) != u'/' && url.at(end) != u'?' && url.at(end) != u'#')
        ++end;
    // Resolve took any "userinfo@" out.
    const QStringView host = url.mid(start, end - start);
    const qsizetype close = host.indexOf(u']');
    if (!host.startsWith(u'[') || close < 0 || !host.left(close).contains(u'%'))
        return;
    Differs(w, commentPrefix,
            QLatin1String(client)
                + QStringLiteral(" cannot send to an IPv6 address that names a zone (\"%25\" in the host): this code "
                                 "fails before sending the request."));
}

QString JoinedNames(const QStringList& names)
{
    if (names.size() < 2)
        return names.join(QString());
    return QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
        + names.last();
}

// Headers of `names` that the command sends, once each, in its order.
QStringList TypedAmong(const Request& r, std::initializer_list<const char*> names)
{
    QStringList typed;
    for (const Header& h : r.headers)
        for (const char* name : names)
            if (SameName(h.name, name) && !typed.contains(h.name, Qt::CaseInsensitive))
                typed << h.name;
    return typed;
}

// For clients that keep headers in a map: a name given more than once goes
// out as one line with the values joined.
void RepeatedNamesJoined(const Request& r, Writer& w, int language, const char* commentPrefix)
{
    QStringList repeated;
    QStringList seen;
    for (const Header& h : r.headers) {
        if (seen.contains(h.name, Qt::CaseInsensitive) && !repeated.contains(h.name, Qt::CaseInsensitive))
            repeated << h.name;
        seen << h.name;
    }
    if (repeated.isEmpty())
        return;
    Differs(w, commentPrefix,
            ApiName(language) + QStringLiteral(" sends one line for ") + JoinedNames(repeated)
                + QStringLiteral(" with the values joined; the command sends a line for each value."));
}

// The address with "." and ".." segments, which some clients remove.
void DotSegmentsRemoved(const Request& r, Writer& w, int language, const char* commentPrefix)
{
    if (!RestSupport::HasDotSegment(r.url))
        return;
    Differs(w, commentPrefix,
            ApiName(language) + QStringLiteral(" removes the address's \".\" and \"..\" segments; the command "
                                               "sends the path as written."));
}

// Whether `c` may go in an address as it is, by the generic syntax.
bool IsUriCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    return u < 0x80 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", char(u)) != nullptr;
}

// The path and query hold characters that a client escapes itself, or (with
// `lowerEscapes`) percent escapes in lower case, which it writes in upper case.
bool Reescaped(const QString& url, bool lowerEscapes)
{
    const QStringView target = RestSupport::RequestTarget(url);
    for (qsizetype i = 0; i < target.size(); ++i) {
        const QChar c = target.at(i);
        if (!IsUriCharacter(c))
            return true;
        if (lowerEscapes && c == u'%' && i + 2 < target.size()
            && ((target.at(i + 1) >= u'a' && target.at(i + 1) <= u'f')
                || (target.at(i + 2) >= u'a' && target.at(i + 2) <= u'f')))
            return true;
    }
    return false;
}

// The path or query holds a "%" that starts no escape ("%zz", or one at the end).
bool StrayPercent(const QString& url)
{
    const QStringView target = RestSupport::RequestTarget(url);
    const auto hex = [](QChar c) { return c.unicode() < 0x80 && std::isxdigit(c.unicode()); };
    for (qsizetype i = 0; i < target.size(); ++i)
        if (target.at(i) == u'%' && !(i + 2 < target.size() && hex(target.at(i + 1)) && hex(target.at(i + 2))))
            return true;
    return false;
}

// fetch refuses a body with GET and HEAD (in any letter case): the code
// leaves the command's body out and says so.
Request FetchBody(Request r, Writer& w)
{
    if (!r.hasBody || !(SameName(r.method, "GET") || SameName(r.method, "HEAD")))
        return r;
    r.hasBody = false;
    r.body.clear();
    w << "// fetch cannot send a body with GET or HEAD: the command's body is left out.\n";
    w.AddNote(QStringLiteral("fetch cannot send a body with GET or HEAD; the code leaves the command's body out "
                             "(see its comment)."));
    return r;
}

// cURL sends "Authorization: Bearer " for an empty token; clients that trim
// header values (or write a scheme alone) send no blank after "Bearer".
void EmptyBearer(const Request& r, Writer& w, const char* commentPrefix, const char* client)
{
    if (r.authKind == 2 && r.authToken.isEmpty())
        Differs(w, commentPrefix,
                QLatin1String(client)
                    + QStringLiteral(" sends \"Authorization: Bearer\" without the blank that the command sends after "
                                     "it for an empty token."));
}

bool BlankAtAnEnd(QStringView value)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    return !value.isEmpty() && (blank(value.front()) || blank(value.back()));
}

// For a client that writes header values without the blanks at their ends
// (but those `apart` names): the headers it sends otherwise, the Bearer
// token's Authorization among them (an empty token is EmptyBearer's).
void TrimmedValues(const Request& r, Writer& w, const char* commentPrefix, const QString& client,
                   const QStringList& apart = {})
{
    QStringList trimmed;
    for (const Header& h : r.headers) {
        if (!apart.contains(h.name, Qt::CaseInsensitive) && BlankAtAnEnd(h.value)
            && !trimmed.contains(h.name, Qt::CaseInsensitive))
            trimmed << h.name;
    }
    if (r.authKind == 2 && !r.authToken.isEmpty() && BlankAtAnEnd(r.authToken.right(1))
        && !trimmed.contains(QStringLiteral("Authorization"), Qt::CaseInsensitive))
        trimmed << QStringLiteral("Authorization");
    if (!trimmed.isEmpty())
        Differs(w, commentPrefix, client + QStringLiteral(" sends header values without the blanks at their ends (")
                                      + JoinedNames(trimmed) + QStringLiteral("); the command sends them as written."));
}

// What cURL does with Cookie and Authorization on redirects, for the notes
// of clients that do otherwise: a typed Cookie header, -u's and a typed or
// Bearer Authorization go to the first address's host and port only (back
// there again, but for -u's after another port); -b's cookies everywhere.
QString CurlCookieRule()
{
    return QStringLiteral("cURL sends a Cookie header given with -H only to the first address's host and port, and "
                          "-b's cookies to every address");
}

QString CurlAuthorizationRule()
{
    return QStringLiteral("cURL sends the Authorization header only to the first address's host and port (-u's no "
                          "more once a redirect went to another port), and with --location-trusted to every address");
}

// The guarded headers the request sends: Cookie, Authorization.
QStringList Guarded(const Request& r)
{
    QStringList guarded;
    if (FindHeader(r.headers, "Cookie"))
        guarded << QStringLiteral("Cookie");
    if (r.authKind != 0 || FindHeader(r.headers, "Authorization"))
        guarded << QStringLiteral("Authorization");
    return guarded;
}

// "<client> <does> the Cookie and Authorization headers <where>; cURL ...".
void GuardedRedirects(const Request& r, Writer& w, const char* commentPrefix, const QString& client,
                      const QString& does, const QString& where, QStringList guarded)
{
    if (!r.followRedirects || guarded.isEmpty())
        return;
    QStringList rules;
    if (guarded.contains(QStringLiteral("Cookie")))
        rules << CurlCookieRule();
    if (guarded.contains(QStringLiteral("Authorization")))
        rules << CurlAuthorizationRule();
    Differs(w, commentPrefix,
            client + QLatin1Char(' ') + does + QStringLiteral(" the ") + JoinedNames(guarded)
                + (guarded.size() == 1 ? QStringLiteral(" header ") : QStringLiteral(" headers ")) + where
                + QStringLiteral("; ") + rules.join(QStringLiteral("; ")) + QLatin1Char('.'));
}

// A client whose redirect limit is fixed and not cURL's 50.
void RedirectLimit(const Request& r, Writer& w, const char* commentPrefix, const QString& limit)
{
    if (r.followRedirects)
        Differs(w, commentPrefix, limit + QStringLiteral("; the command follows up to 50."));
}

// A typed Content-Type (not the type cURL adds with its data).
bool TypedContentType(const Request& r)
{
    return FindHeader(r.headers, "Content-Type") && !r.dataContentType;
}

// A request without a body, followed with -L: cURL keeps its method after
// every redirect. `statuses` are those of 301, 302 and 303 after which the
// client goes on with a GET instead.
void BodylessRedirects(const Request& r, Writer& w, const char* commentPrefix, const QString& client,
                       QList<int> statuses)
{
    if (!r.followRedirects || r.hasBody || statuses.isEmpty())
        return;
    QStringList names;
    for (const int status : statuses)
        names << QString::number(status);
    const QString list = names.size() < 2
        ? names.join(QString())
        : QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" or ") + names.last();
    Differs(w, commentPrefix,
            client + QStringLiteral(" goes on with a GET after a ") + list
                + QStringLiteral(" redirect of this method; the command keeps the method there."));
}

// fetch (and .NET's HttpClient) turn a POST into a GET after a 301, 302 or
// 303, any method but GET and HEAD after a 303, letter case aside.
QList<int> GetAfterLikeFetch(const Request& r)
{
    if (SameName(r.method, "POST"))
        return {301, 302, 303};
    if (!SameName(r.method, "GET") && !SameName(r.method, "HEAD"))
        return {303};
    return {};
}

// Clients whose rule for a Cookie header on redirects is not cURL's say so.
void CookieRedirects(const Request& r, Writer& w, const char* commentPrefix, const QString& client,
                     const QString& where)
{
    if (FindHeader(r.headers, "Cookie"))
        GuardedRedirects(r, w, commentPrefix, client, QStringLiteral("sends"), where, {QStringLiteral("Cookie")});
}

// On a 301, 302 or 303 cURL goes on without the body: with a GET for the
// POST its data implies, with the method given otherwise, its typed headers
// (Content-Type too) kept. fetch (and .NET's HttpClient) turn a POST into a
// GET there (and drop Content-Type), any method but GET and HEAD on a 303,
// and send the body again with other methods on a 301 or 302.
void FetchRedirects(const Request& r, Writer& w, const char* commentPrefix, const QString& client)
{
    if (!r.followRedirects || !r.hasBody)
        return;
    const bool post = SameName(r.method, "POST");
    if (post && !r.impliedPost)
        Differs(w, commentPrefix, client + QStringLiteral(" goes on with a GET without the body after a 301, 302 or "
                                                          "303 redirect; the command keeps the method there."));
    else if (!post)
        Differs(w, commentPrefix, client + QStringLiteral(" sends the body again after a 301 or 302 redirect and goes "
                                                          "on with a GET after a 303; the command keeps the method "
                                                          "there, without the body."));
    else if (TypedContentType(r))
        Differs(w, commentPrefix, client + QStringLiteral(" leaves Content-Type out after a 301, 302 or 303 redirect; "
                                                          "the command still sends it there."));
}

// requests goes on with a GET after a 302 or 303 (and a 301 for "POST")
// unless the method is HEAD, leaves the body and Content-Type out after any
// of them, and rebuilds the Cookie header of every next request from its
// session's cookies.
void RequestsRedirects(const Request& r, Writer& w)
{
    if (!r.followRedirects)
        return;
    const bool get = r.method == QLatin1String("GET") || r.method == QLatin1String("HEAD");
    if (r.hasBody && !r.impliedPost && !get)
        Differs(w, "#", QStringLiteral("requests goes on with a GET after a 302 or 303 redirect, and after a 301 for "
                                       "a POST; the command keeps the method there, without the body."));
    if (r.method == QLatin1String("POST"))
        BodylessRedirects(r, w, "#", QStringLiteral("requests"), {301, 302, 303});
    else if (!get)
        BodylessRedirects(r, w, "#", QStringLiteral("requests"), {302, 303});
    if (TypedContentType(r))
        Differs(w, "#", QStringLiteral("requests leaves Content-Type out after a 301, 302 or 303 redirect; the "
                                       "command still sends it there."));
    if (FindHeader(r.headers, "Cookie"))
        GuardedRedirects(r, w, "#", QStringLiteral("requests"), QStringLiteral("leaves"),
                         QStringLiteral("out after a redirect, to any address (it sends its session's cookies "
                                        "instead)"),
                         {QStringLiteral("Cookie")});
    // Once dropped for another host or port, never put back.
    if (r.authKind != 0 || FindHeader(r.headers, "Authorization"))
        GuardedRedirects(r, w, "#", QStringLiteral("requests"), QStringLiteral("leaves"),
                         QStringLiteral("out from the first redirect to another host or port on, even back at the "
                                        "first address"),
                         {QStringLiteral("Authorization")});
}

// Java's HttpClient goes on after a 301, 302 or 303 with the request's own
// headers, Content-Type too, and Content-Length: 0, a GET for a POST and
// the body again for other methods on a 301 or 302: never as cURL does.
void RedirectsKeepHeaders(const Request& r, Writer& w, const char* client)
{
    if (r.followRedirects && r.hasBody)
        Differs(w, "//", QLatin1String(client)
                             + QStringLiteral(" follows a 301, 302 or 303 redirect otherwise than cURL (the method, "
                                              "body and headers of the next request); the command goes on there "
                                              "without the body."));
}

// Clients whose redirect rules are not checked here against cURL's: a note
// wherever the command's own rules matter (a method or body the next
// request may lose, a typed Content-Type or Cookie header).
void OwnRedirectRules(const Request& r, Writer& w, const char* commentPrefix, const QString& client,
                      bool ownLimit = true)
{
    if (!r.followRedirects)
        return;
    const bool method = !SameName(r.method, "GET") && !SameName(r.method, "HEAD")
        && !(r.hasBody && r.impliedPost && !TypedContentType(r));
    if (method)
        Differs(w, commentPrefix,
                client + QStringLiteral(" follows a 301, 302 or 303 redirect by its own rules, which may change the "
                                        "method, body or headers of the next request otherwise than the command."));
    if (FindHeader(r.headers, "Cookie"))
        GuardedRedirects(r, w, commentPrefix, client, QStringLiteral("keeps or leaves out"),
                         QStringLiteral("after a redirect by its own rules"), {QStringLiteral("Cookie")});
    if (ownLimit)
        RedirectLimit(r, w, commentPrefix, client + QStringLiteral(" follows redirects up to a limit of its own"));
}

// ---------------------------------------------------------------- header values outside ASCII
// cURL sends a header value's UTF-8 bytes. Some clients can be made to do
// the same; the others get ASCII, so the code never fails before sending.

bool HasNonAsciiHeader(const Request& r)
{
    for (const Header& h : r.headers)
        if (!IsAscii(h.value))
            return true;
    return r.authKind == 2 && !IsAscii(r.authToken);
}

// The UTF-8 bytes of characters outside ASCII as %XX; ASCII stays.
QString PercentEncodeNonAscii(const QString& text)
{
    QString out;
    QByteArray one;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        const qsizetype len = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        one = text.mid(i, len).toUtf8();
        for (const char b : std::as_const(one))
            AppendHex(out, "%", uchar(b), 2);
        i += len - 1;
    }
    return out;
}

// For a client that sends header values as ASCII (or Latin-1) only: values
// outside ASCII go percent-encoded, with a comment in the code and a note.
Request AsciiHeaderValues(Request r, Writer& w, const char* commentPrefix, const char* client)
{
    if (!HasNonAsciiHeader(r))
        return r;
    for (Header& h : r.headers)
        h.value = PercentEncodeNonAscii(h.value);
    if (r.authKind == 2)
        r.authToken = PercentEncodeNonAscii(r.authToken);
    w << commentPrefix << " " << client
      << " does not reliably send header values outside ASCII as UTF-8 (as cURL does):\n"
      << commentPrefix << " their non-ASCII characters are sent percent-encoded here.\n";
    w.AddNote(QLatin1String(client)
              + QStringLiteral(" does not reliably send header values outside ASCII; the code sends those characters "
                               "percent-encoded (see its comment)."));
    return r;
}

} // namespace

// ---------------------------------------------------------------- public helpers

const QStringList& LanguageNames()
{
    static const QStringList names{
        QStringLiteral("JavaScript"), QStringLiteral("Python"), QStringLiteral("PHP"),
        QStringLiteral("Go"),         QStringLiteral("C#"),     QStringLiteral("Java"),
        QStringLiteral("Swift"),      QStringLiteral("Xojo"),   QStringLiteral("PowerShell")};
    return names;
}

QString ApiName(int language)
{
    switch (language) {
    case JavaScript: return QStringLiteral("fetch");
    case Python: return QStringLiteral("requests");
    case PHP: return QStringLiteral("cURL");
    case Go: return QStringLiteral("net/http");
    case CSharp: return QStringLiteral("HttpClient");
    case Java: return QStringLiteral("java.net.http");
    case Swift: return QStringLiteral("URLSession");
    case Xojo: return QStringLiteral("URLConnection");
    case PowerShell: return QStringLiteral("Invoke-RestMethod");
    default: return {};
    }
}

int ClampLanguage(qint64 row)
{
    return row >= 0 && row < LanguageCount ? int(row) : JavaScript;
}

Request Resolve(const RestSpec& spec)
{
    Request r;
    // cURL sends the method exactly as given, and its data with any method:
    // the headers and body are those of a method that sends one.
    r.method = spec.SentMethod();
    RestSpec sent = spec;
    if (spec.BodyType != 3 && !spec.Body.isEmpty() && !spec.SendsBody())
        sent.Method = QStringLiteral("POST");
    r.url = spec.NormalizedUrl();
    // cURL sends "user:password@" as Basic credentials and never as part of
    // the address; some clients refuse such an address or let it replace a
    // typed Authorization header, so every snippet gets it as its own auth.
    const UserInfo info = SplitUserInfo(r.url);
    if (info.present)
        r.url = info.url;
    // Same rules as the model's effective headers; the snippets write the
    // authorisation their own language's way.
    // Empty credentials go out too, as cURL's -u ':' and --oauth2-bearer ''.
    if (spec.AuthKind == 1) {
        r.authKind = 1;
        r.authUser = spec.AuthUser;
        r.authPass = spec.AuthPass;
    } else if (spec.AuthKind == 2) {
        r.authKind = 2;
        r.authToken = spec.SentToken();
    }
    for (const QString& line : sent.EffectiveHeaderLines()) {
        const auto pair = RestSupport::SplitHeaderLine(line);
        if (!pair || (r.authKind != 0 && SameName(pair->first, "Authorization")))
            continue;
        // The value as it goes on the wire, blanks kept: a client writes
        // "Name: value", so the one blank after the colon is its own.
        QString value = line.mid(line.indexOf(QLatin1Char(':')) + 1);
        if (value.startsWith(QLatin1Char(' ')))
            value.remove(0, 1);
        r.headers.append({pair->first, value});
    }
    // -u and a typed or left-out Authorization header win over the address's.
    if (info.present && r.authKind == 0 && !FindHeader(r.headers, "Authorization")
        && !sent.RemovedHeaders().contains(QStringLiteral("Authorization"), Qt::CaseInsensitive)) {
        r.authKind = 1;
        r.authUser = info.user;
        r.authPass = info.password;
    }
    // As in cURL, leaving a header out does not stop a typed one.
    for (const QString& name : sent.RemovedHeaders())
        if (!FindHeader(r.headers, name.toLatin1().constData())
            && !(r.authKind != 0 && SameName(name, "Authorization")))
            r.removed.append(name);
    r.hasBody = sent.SendsBody();
    if (r.hasBody)
        r.body = sent.EffectiveBody();
    r.followRedirects = spec.FollowRedirects;
    r.impliedPost = spec.SendsImpliedPost();
    // The exported line's -H words leave out the type cURL adds with its data.
    if (r.hasBody && sent.CurlData && FindHeader(r.headers, "Content-Type")) {
        const QStringList words = sent.HeaderWords();
        r.dataContentType = std::none_of(words.cbegin(), words.cend(), [](const QString& word) {
            const auto pair = RestSupport::SplitHeaderLine(word.endsWith(QLatin1Char(';')) ? word.chopped(1) + u':' : word);
            return pair && SameName(pair->first, "Content-Type");
        });
    }
    r.verifyCertificates = spec.VerifyCertificates;
    r.timeoutSeconds = spec.TimeoutSeconds;
    return r;
}

QString Literal(int language, const QString& text)
{
    Writer w(language, Limits{});
    w.Lit(text);
    return w.Take();
}

// ---------------------------------------------------------------- the languages

namespace {

void JavaScriptCode(const Request& r, Writer& w)
{
    OwnDefaults(r, w, JavaScript, "//",
                {QStringLiteral("User-Agent"), QStringLiteral("Accept"), QStringLiteral("Accept-Language"),
                 QStringLiteral("Accept-Encoding"), QStringLiteral("Connection"), QStringLiteral("Host")});
    // The Fetch standard forbids these in any letter case (a TypeError).
    RefusedMethod(r, w, "//", "fetch", {"CONNECT", "TRACE", "TRACK"}, true);
    RefusedZone(r, w, "//", "fetch");
    UpperCaseMethod(r, w, JavaScript, "//", {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT"});
    DotSegmentsRemoved(r, w, JavaScript, "//");
    if (Reescaped(r.url, false))
        Differs(w, "//", QStringLiteral("fetch percent-encodes characters of the address that the command sends "
                                        "as they are."));
    // fetch drops Host and Content-Length and fails on the others: they are
    // left out of the code.
    const QStringList forbidden =
        TypedAmong(r, {"Host", "Content-Length", "Connection", "Keep-Alive", "Transfer-Encoding", "Upgrade", "Expect"});
    if (!forbidden.isEmpty())
        Differs(w, "//", QStringLiteral("fetch does not let code set ") + JoinedNames(forbidden)
                             + QStringLiteral(", which the command sends: the code leaves ")
                             + (forbidden.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"))
                             + QStringLiteral(" out."));
    // POST and PUT in any letter case (fetch writes them in upper case), PATCH as written.
    if (!r.hasBody && (SameName(r.method, "POST") || SameName(r.method, "PUT") || r.method == QLatin1String("PATCH"))
        && !forbidden.contains(QStringLiteral("Content-Length"), Qt::CaseInsensitive))
        Differs(w, "//", QStringLiteral("fetch sends Content-Length: 0 with a POST, PUT or PATCH that has no body; "
                                        "the command sends none."));
    RepeatedNamesJoined(r, w, JavaScript, "//");
    FetchRedirects(r, w, "//", QStringLiteral("fetch"));
    BodylessRedirects(r, w, "//", QStringLiteral("fetch"), GetAfterLikeFetch(r));
    GuardedRedirects(r, w, "//", QStringLiteral("fetch"), QStringLiteral("leaves"),
                     QStringLiteral("out from the first redirect to another host, port or scheme on, even back at "
                                    "the first address"),
                     Guarded(r));
    RedirectLimit(r, w, "//", QStringLiteral("fetch follows at most 20 redirects and then fails"));
    EmptyBearer(r, w, "//", "fetch");
    TrimmedValues(r, w, "//", QStringLiteral("fetch"), forbidden);
    const bool utf8 = HasNonAsciiHeader(r);
    if (utf8)
        w << "// fetch sends each character of a header value as one byte (Latin-1): this gives it\n"
             "// the text's UTF-8 bytes, as cURL sends them.\n"
             "const utf8 = (text) => Array.from(new TextEncoder().encode(text), (b) => String.fromCharCode(b)).join('');\n\n";
    // A header value, through utf8() when it holds more than ASCII.
    const auto value = [&w](const QString& text) {
        if (IsAscii(text)) {
            w.Lit(text);
            return;
        }
        w << "utf8(";
        w.Lit(text);
        w << ")";
    };
    w << "const response = await fetch(";
    w.Lit(r.url);
    w << ", {\n";
    if (r.method != QLatin1String("GET")) {
        w << "  method: ";
        w.Lit(r.method);
        w << ",\n";
    }
    QList<Header> headers;
    for (const Header& h : MergedHeaders(r.headers))
        if (!forbidden.contains(h.name, Qt::CaseInsensitive))
            headers.append(h);
    if (!headers.isEmpty() || r.authKind != 0) {
        w << "  headers: {\n";
        for (const Header& h : headers) {
            w << "    ";
            w.Lit(h.name);
            w << ": ";
            value(h.value);
            w << ",\n";
        }
        if (r.authKind == 1) {
            w << "    'Authorization': ";
            const QString credentials = BasicCredentials(r);
            // btoa reads Latin-1, so other text is encoded here.
            if (IsAscii(credentials)) {
                w << "'Basic ' + btoa(";
                w.Lit(credentials);
                w << ")";
            } else {
                w.Lit(QStringLiteral("Basic ") + Base64Of(credentials));
            }
            w << ",\n";
        } else if (r.authKind == 2) {
            w << "    'Authorization': ";
            value(QStringLiteral("Bearer ") + r.authToken);
            w << ",\n";
        }
        w << "  },\n";
    }
    if (UntypedBody(r)) {
        // A string would go out as text/plain; bytes go with no type.
        w << "  body: new TextEncoder().encode(";
        w.Lit(r.body);
        w << "),\n";
    } else if (r.hasBody) {
        w << "  body: ";
        w.Lit(r.body);
        w << ",\n";
    }
    if (!r.followRedirects)
        w << "  redirect: 'manual',\n";
    if (r.timeoutSeconds > 0)
        w << "  signal: AbortSignal.timeout(" << QString::number(r.timeoutSeconds * 1000) << "),\n";
    w << "});\n";
    if (!r.verifyCertificates)
        w << "// fetch always checks certificates; there is no per-request switch for -k.\n";
    w << "console.log(response.status, response.statusText);\n"
         "console.log(await response.text());\n";
}

void PythonCode(const Request& r, Writer& w)
{
    // Headers requests adds itself: the session's are taken out of the
    // session; the ones urllib3 and http.client add below it are skipped
    // with urllib3's own marker.
    QStringList skipped;
    QStringList popped;
    for (const QString& name : r.removed) {
        if (SameName(name, "User-Agent") || SameName(name, "Accept-Encoding") || SameName(name, "Host"))
            skipped << name;
        if (SameName(name, "User-Agent") || SameName(name, "Accept-Encoding") || SameName(name, "Accept")
            || SameName(name, "Connection"))
            popped << name;
    }
    RefusedMethod(r, w, "#", "requests", {}, false);
    RefusedZone(r, w, "#", "requests");
    // urllib3 keeps the escapes of a path or query only when every "%" in it starts one.
    if (StrayPercent(r.url))
        Differs(w, "#", QStringLiteral("requests writes each \"%\" of the address's path or query as %25 when one "
                                       "there starts no escape (as %zz); the command sends them as they are."));
    else if (Reescaped(r.url, true))
        Differs(w, "#", QStringLiteral("requests writes the address's percent escapes in upper case and "
                                       "percent-encodes characters that the command sends as they are."));
    // Prepared with no body, requests writes Content-Length: 0, which is taken
    // out again; urllib3 puts it back for the methods it expects a body with.
    const bool typedLength = FindHeader(r.headers, "Content-Length") != nullptr;
    const bool dropLength = !r.hasBody && !typedLength && !SameName(r.method, "GET") && !SameName(r.method, "HEAD");
    bool zeroLength = dropLength;
    for (const char* m : {"DELETE", "TRACE", "OPTIONS", "CONNECT"})
        zeroLength = zeroLength && !SameName(r.method, m);
    if (zeroLength)
        Differs(w, "#", QStringLiteral("requests sends Content-Length: 0 with a request of this method that has no "
                                       "body; the command sends none."));
    RepeatedNamesJoined(r, w, Python, "#");
    RequestsRedirects(r, w);
    w << "import requests\n";
    if (!skipped.isEmpty())
        w << "from urllib3.util import SKIP_HEADER\n";
    w << "\nmethod = ";
    w.Lit(r.method);
    w << "\nurl = ";
    w.Lit(r.url);
    w << "\n";
    // requests refuses a value that starts with a blank: such headers are
    // set on the prepared request, which sends them as they are.
    QList<Header> headers;
    QList<Header> late;
    for (const Header& h : MergedHeaders(r.headers))
        (h.value.startsWith(u' ') || h.value.startsWith(u'\t') ? late : headers).append(h);
    const bool hasHeaders = !headers.isEmpty() || !skipped.isEmpty();
    if (hasHeaders) {
        if (HasNonAsciiHeader(r))
            w << "# requests sends str header values as Latin-1: the others go as UTF-8 bytes, as cURL sends them.\n";
        if (!skipped.isEmpty())
            w << "# SKIP_HEADER: urllib3 leaves out a header it would add of its own.\n";
        w << "headers = {\n";
        for (const Header& h : headers) {
            w << "    ";
            w.Lit(h.name);
            w << ": ";
            w.Lit(h.value);
            if (!IsAscii(h.value))
                w << ".encode('utf-8')";
            w << ",\n";
        }
        for (const QString& name : skipped) {
            w << "    ";
            w.Lit(name);
            w << ": SKIP_HEADER,\n";
        }
        w << "}\n";
    }
    if (r.hasBody) {
        w << "data = ";
        w.Lit(r.body);
        // A str body goes out as Latin-1: send anything else as UTF-8 bytes.
        if (!IsAscii(r.body))
            w << ".encode('utf-8')";
        w << "\n";
    }
    w << "\nsession = requests.Session()\n";
    if (r.followRedirects)
        w << "session.max_redirects = 50  # as cURL (requests' own limit is 30)\n";
    if (!popped.isEmpty()) {
        w << "# Headers of the session's own that the command leaves out.\n";
        for (const QString& name : popped) {
            w << "session.headers.pop(";
            w.Lit(name);
            w << ", None)\n";
        }
    }
    w << "prepared = session.prepare_request(requests.Request(\n    method,\n    url,\n";
    if (hasHeaders)
        w << "    headers=headers,\n";
    if (r.hasBody)
        w << "    data=data,\n";
    if (r.authKind == 1) {
        // requests encodes str credentials as Latin-1: other text goes as UTF-8 bytes.
        const auto credential = [&w](const QString& text) {
            w.Lit(text);
            if (!IsAscii(text))
                w << ".encode('utf-8')";
        };
        w << "    auth=(";
        credential(r.authUser);
        w << ", ";
        credential(r.authPass);
        w << "),\n";
    }
    w << "))\n"
         "# As the command sends them: preparing removes \".\" and \"..\" segments from the\n"
         "# address, re-escapes it and writes the method in upper case.\n"
         "prepared.url = url\n"
         "prepared.method = method\n";
    if (dropLength)
        w << "prepared.headers.pop('Content-Length', None)\n";
    if (!late.isEmpty())
        w << "# requests refuses a header value that starts with a blank; set here, it goes as written.\n";
    for (const Header& h : late) {
        w << "prepared.headers[";
        w.Lit(h.name);
        w << "] = ";
        w.Lit(h.value);
        if (!IsAscii(h.value))
            w << ".encode('utf-8')";
        w << "\n";
    }
    w << "\nresponse = session.send(\n    prepared,\n";
    if (r.timeoutSeconds > 0)
        w << "    timeout=" << QString::number(r.timeoutSeconds) << ",\n";
    if (!r.followRedirects)
        w << "    allow_redirects=False,\n";
    if (!r.verifyCertificates)
        w << "    verify=False,\n";
    w << ")\n";
    w << "print(response.status_code)\nprint(response.text)\n";
}

// Python has no Bearer shortcut: the header goes in with the others.
Request WithBearerHeader(Request r)
{
    if (r.authKind == 2) {
        r.headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + r.authToken});
        r.authKind = 0;
    }
    return r;
}

void PHPCode(const Request& r, Writer& w)
{
    w << "<?php\n\n";
    // The Cookie header goes as one given with -H, not as -b's cookies.
    if (r.followRedirects && FindHeader(r.headers, "Cookie"))
        Differs(w, "//", QStringLiteral("PHP's cURL sends the Cookie header after a redirect only to the first "
                                        "address's host and port, as cURL does one given with -H; cURL sends -b's "
                                        "cookies to every address."));
    w << "$ch = curl_init(";
    w.Lit(r.url);
    w << ");\ncurl_setopt_array($ch, [\n    CURLOPT_RETURNTRANSFER => true,\n";
    // Without it, "." and ".." segments would be removed from the path.
    if (RestSupport::HasDotSegment(r.url))
        w << "    CURLOPT_PATH_AS_IS => true,\n";
    // With a body, PHP's cURL sends POST unless told another method, as the
    // command line does; CURLOPT_POST without one would send a chunked,
    // form-typed upload, so a POST with no body is named like any method.
    // A POST the command names (-X) is named too when redirects are
    // followed: a 301, 302 or 303 then keeps it, as cURL does.
    if (r.method == QLatin1String("HEAD") && !r.hasBody) {
        w << "    CURLOPT_NOBODY => true,\n";
    } else if (r.method == QLatin1String("POST") && r.hasBody && (r.impliedPost || !r.followRedirects)) {
        w << "    CURLOPT_POST => true,\n";
    } else if (r.method != QLatin1String("GET") || r.hasBody) {
        w << "    CURLOPT_CUSTOMREQUEST => ";
        w.Lit(r.method);
        w << ",\n";
    }
    // PHP's cURL adds the data's form type itself, only to hops with the body.
    QList<Header> headers = r.dataContentType ? Without(r.headers, "Content-Type") : r.headers;
    if (r.authKind == 2)
        headers.append({QStringLiteral("Authorization"), QStringLiteral("Bearer ") + r.authToken});
    if (!headers.isEmpty() || !r.removed.isEmpty()) {
        // PHP's cURL reads these as the command line does: "Name;" sends the
        // header with no value, "Name:" leaves it out (its own included).
        w << "    CURLOPT_HTTPHEADER => [\n";
        for (const Header& h : headers) {
            w << "        ";
            w.Lit(h.value.isEmpty() ? h.name + QLatin1Char(';') : h.name + QLatin1String(": ") + h.value);
            w << ",\n";
        }
        for (const QString& name : r.removed) {
            w << "        ";
            w.Lit(name + QLatin1Char(':'));
            w << ",\n";
        }
        w << "    ],\n";
    }
    if (r.hasBody) {
        w << "    CURLOPT_POSTFIELDS => ";
        w.Lit(r.body);
        w << ",\n";
    }
    if (r.authKind == 1) {
        w << "    CURLOPT_HTTPAUTH => CURLAUTH_BASIC,\n    CURLOPT_USERNAME => ";
        w.Lit(r.authUser);
        w << ",\n    CURLOPT_PASSWORD => ";
        w.Lit(r.authPass);
        w << ",\n";
    }
    if (r.followRedirects)
        w << "    CURLOPT_FOLLOWLOCATION => true,\n    CURLOPT_MAXREDIRS => 50,\n";
    if (r.timeoutSeconds > 0)
        w << "    CURLOPT_TIMEOUT => " << QString::number(r.timeoutSeconds) << ",\n";
    if (!r.verifyCertificates)
        w << "    CURLOPT_SSL_VERIFYPEER => false,\n    CURLOPT_SSL_VERIFYHOST => 0,\n";
    w << "]);\n\n"
         "$response = curl_exec($ch);\n"
         "if ($response === false) {\n"
         "    echo 'Request failed: ' . curl_error($ch) . PHP_EOL;\n"
         "} else {\n"
         "    echo curl_getinfo($ch, CURLINFO_RESPONSE_CODE) . PHP_EOL;\n"
         "    echo $response . PHP_EOL;\n"
         "}\n"
         "curl_close($ch);\n";
}

QString GoMethod(const QString& method)
{
    static const struct { const char* method; const char* constant; } known[] = {
        {"GET", "http.MethodGet"},         {"POST", "http.MethodPost"},       {"PUT", "http.MethodPut"},
        {"PATCH", "http.MethodPatch"},     {"DELETE", "http.MethodDelete"},   {"HEAD", "http.MethodHead"},
        {"OPTIONS", "http.MethodOptions"}, {"CONNECT", "http.MethodConnect"}, {"TRACE", "http.MethodTrace"},
    };
    for (const auto& k : known)
        if (method == QLatin1String(k.method))
            return QLatin1String(k.constant);
    return Literal(Go, method);
}

// ---------------------------------------------------------------- net/http's own rules
// As net/http (Go 1.19 and later) has them in its client and transport.

// Go's url.Parse: a "%" in the path or fragment must start an escape.
bool GoStrayPercent(const QString& url)
{
    const QStringView target = RestSupport::RequestTarget(url);
    const qsizetype query = target.indexOf(u'?');
    QStringView checked = query < 0 ? target : target.left(query);
    const qsizetype hash = url.indexOf(u'#', url.indexOf(QLatin1String("://")) + 3);
    QString both = checked.toString();
    if (hash >= 0)
        both += url.mid(hash + 1);
    const auto hex = [](QChar c) { return c.unicode() < 0x80 && std::isxdigit(c.unicode()); };
    for (qsizetype i = 0; i < both.size(); ++i)
        if (both.at(i) == u'%' && !(i + 2 < both.size() && hex(both.at(i + 1)) && hex(both.at(i + 2))))
            return true;
    return false;
}

// A path net/http writes anew from its decoded form: one with a character
// outside letters, digits and -._~!$&'()*+,;=:@[]%/ (its escapes come out
// in upper case, and escaped reserved characters such as %2F as themselves).
bool GoReescapedPath(const QString& url)
{
    QStringView path = RestSupport::RequestTarget(url);
    if (const qsizetype query = path.indexOf(u'?'); query >= 0)
        path = path.left(query);
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!alnum && (u >= 0x80 || u == 0 || !std::strchr("-._~!$&'()*+,;=:@[]%/", char(u))))
            return true;
    }
    return false;
}

// The address names its scheme's own port (":80" for http, ":443" for
// https), which cURL leaves out of the Host header and net/http keeps.
bool GoDefaultPort(const QString& url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return false;
    qsizetype end = scheme + 3;
    while (end < url.size() && url.at(end) != u'/' && url.at(end) != u'?' && url.at(end) != u'#')
        ++end;
    const QStringView authority = QStringView(url).mid(scheme + 3, end - scheme - 3);
    const QStringView name = QStringView(url).left(scheme);
    return (name.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 && authority.endsWith(QLatin1String(":80")))
        || (name.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            && authority.endsWith(QLatin1String(":443")));
}

void GoNotes(const Request& r, Writer& w)
{
    // The transport asks for gzip unless told a Range, or for a HEAD.
    QStringList defaults{QStringLiteral("Host")};
    if (r.method != QLatin1String("HEAD") && !FindHeader(r.headers, "Range"))
        defaults.prepend(QStringLiteral("Accept-Encoding"));
    OwnDefaults(r, w, Go, "//", defaults);
    RefusedMethod(r, w, "//", "net/http", {}, false);
    if (GoStrayPercent(r.url))
        Differs(w, "//", QStringLiteral("net/http refuses an address whose path holds a \"%\" that starts no escape "
                                        "(as %zz): this code fails before sending the request."));
    else if (GoReescapedPath(r.url))
        Differs(w, "//", QStringLiteral("net/http writes the address's path with its own escapes (characters such "
                                        "as { | \\ and those outside ASCII percent-encoded in upper case, the "
                                        "others decoded); the command sends it as written."));
    EmptyBearer(r, w, "//", "net/http");
    // Values from the header map are written trimmed; User-Agent and Host
    // are written apart, framing headers not at all.
    TrimmedValues(r, w, "//", QStringLiteral("net/http"),
                  {QStringLiteral("User-Agent"), QStringLiteral("Host"), QStringLiteral("Content-Length"),
                   QStringLiteral("Transfer-Encoding"), QStringLiteral("Trailer")});
    const Header* agent = FindHeader(r.headers, "User-Agent");
    if (agent && agent->value.isEmpty())
        Differs(w, "//", QStringLiteral("net/http sends no User-Agent header for an empty value; the command sends "
                                        "the header empty."));
    const Header* host = FindHeader(r.headers, "Host");
    if (!host && !Removed(r, "Host") && GoDefaultPort(r.url))
        Differs(w, "//", QStringLiteral("net/http sends the address's port in the Host header; the command leaves "
                                        "that default port out."));
    if (host && host->value.isEmpty())
        Differs(w, "//", QStringLiteral("net/http sends the address's host for an empty Host header; the command "
                                        "sends the header empty."));
    // The transport writes Content-Length for a body of one byte or more,
    // and "0" for POST, PUT and PATCH (as named) without one; it leaves
    // typed framing headers out.
    const qsizetype bodyBytes = r.hasBody ? r.body.toUtf8().size() : 0;
    const bool goLength = bodyBytes > 0 || r.method == QLatin1String("POST") || r.method == QLatin1String("PUT")
        || r.method == QLatin1String("PATCH");
    const Header* typedLength = FindHeader(r.headers, "Content-Length");
    if (typedLength) {
        if (!goLength || typedLength->value.trimmed() != QString::number(bodyBytes))
            Differs(w, "//", QStringLiteral("net/http leaves the typed Content-Length header out and writes its own "
                                            "from the body (none for this request if it has none); the command sends "
                                            "the typed one."));
    } else if (!r.hasBody && goLength) {
        Differs(w, "//", QStringLiteral("net/http sends Content-Length: 0 with a POST, PUT or PATCH that has no body; "
                                        "the command sends none."));
    } else if (r.hasBody && !goLength) {
        Differs(w, "//", QStringLiteral("net/http sends no Content-Length for an empty body with this method; the "
                                        "command sends Content-Length: 0."));
    }
    const QStringList framing = TypedAmong(r, {"Transfer-Encoding", "Trailer"});
    if (!framing.isEmpty())
        Differs(w, "//", QStringLiteral("net/http leaves out the typed ") + JoinedNames(framing)
                             + (framing.size() == 1 ? QStringLiteral(" header") : QStringLiteral(" headers"))
                             + QStringLiteral(", which the command sends."));
    if (!r.followRedirects)
        return;
    // A 301, 302 or 303 goes on as a GET, without the body, for every
    // method but GET and HEAD (as named); every typed header goes again.
    const bool keeps = r.method == QLatin1String("GET") || r.method == QLatin1String("HEAD");
    if (!keeps && !(r.hasBody && r.impliedPost))
        Differs(w, "//", QStringLiteral("net/http goes on with a GET after a 301, 302 or 303 redirect of this method; "
                                        "the command keeps the method there."));
    if (r.hasBody && r.dataContentType)
        Differs(w, "//", QStringLiteral("net/http still sends the Content-Type header after a 301, 302 or 303 "
                                        "redirect, without the body; the command leaves it out there."));
    Differs(w, "//", QStringLiteral("net/http sends the address it was redirected from as the Referer header after "
                                    "each redirect (but from https to http); the command sends ")
                         + (FindHeader(r.headers, "Referer") ? QStringLiteral("its own Referer header there.")
                                                             : QStringLiteral("none there.")));
    // Cookie and Authorization go after a hop to the previous hop's host
    // and port, or a subdomain of it.
    GuardedRedirects(r, w, "//", QStringLiteral("net/http"), QStringLiteral("sends"),
                     QStringLiteral("after a redirect to the previous address's host or a subdomain of it, on the "
                                    "same port"),
                     Guarded(r));
    if (host && !host->value.isEmpty())
        Differs(w, "//", QStringLiteral("net/http keeps the Host header only after a redirect to a relative address "
                                        "(as \"/next\"); the command keeps it after every redirect to the same host "
                                        "name."));
}

void GoCode(const Request& r, Writer& w)
{
    GoNotes(r, w);
    w << "package main\n\nimport (\n";
    if (!r.verifyCertificates)
        w << "\t\"crypto/tls\"\n";
    if (r.followRedirects)
        w << "\t\"errors\"\n";
    w << "\t\"fmt\"\n\t\"io\"\n\t\"net/http\"\n";
    if (r.hasBody)
        w << "\t\"strings\"\n";
    if (r.timeoutSeconds > 0)
        w << "\t\"time\"\n";
    w << ")\n\nfunc main() {\n";
    if (r.hasBody) {
        w << "\tbody := strings.NewReader(";
        w.Lit(r.body);
        w << ")\n";
    }
    w << "\treq, err := http.NewRequest(" << GoMethod(r.method) << ", ";
    w.Lit(r.url);
    w << (r.hasBody ? ", body)\n" : ", nil)\n");
    w << "\tif err != nil {\n\t\tpanic(err)\n\t}\n";
    QStringList seen;
    for (const Header& h : r.headers) {
        if (SameName(h.name, "Host")) {
            // net/http takes the Host header from this field only.
            w << "\treq.Host = ";
            w.Lit(h.value);
            w << "\n";
            continue;
        }
        const bool again = seen.contains(h.name, Qt::CaseInsensitive);
        seen.append(h.name);
        w << (again ? "\treq.Header.Add(" : "\treq.Header.Set(");
        w.Lit(h.name);
        w << ", ";
        w.Lit(h.value);
        w << ")\n";
    }
    if (Removed(r, "User-Agent"))
        w << "\treq.Header.Set(\"User-Agent\", \"\") // empty: net/http sends none of its own\n";
    if (r.authKind == 1) {
        w << "\treq.SetBasicAuth(";
        w.Lit(r.authUser);
        w << ", ";
        w.Lit(r.authPass);
        w << ")\n";
    } else if (r.authKind == 2) {
        w << "\treq.Header.Set(\"Authorization\", ";
        w.Lit(QStringLiteral("Bearer ") + r.authToken);
        w << ")\n";
    }
    w << "\n";
    if (r.timeoutSeconds > 0)
        w << "\tclient := &http.Client{Timeout: " << QString::number(r.timeoutSeconds) << " * time.Second}\n";
    else
        w << "\tclient := &http.Client{}\n";
    if (!r.verifyCertificates)
        w << "\tclient.Transport = &http.Transport{TLSClientConfig: &tls.Config{InsecureSkipVerify: true}}\n";
    if (!r.followRedirects)
        w << "\tclient.CheckRedirect = func(req *http.Request, via []*http.Request) error {\n"
             "\t\treturn http.ErrUseLastResponse\n"
             "\t}\n";
    else
        w << "\t// Up to 50 redirects, as cURL follows (net/http stops after 10).\n"
             "\tclient.CheckRedirect = func(req *http.Request, via []*http.Request) error {\n"
             "\t\tif len(via) > 50 {\n"
             "\t\t\treturn errors.New(\"stopped after 50 redirects\")\n"
             "\t\t}\n"
             "\t\treturn nil\n"
             "\t}\n";
    w << "\tresp, err := client.Do(req)\n"
         "\tif err != nil {\n\t\tpanic(err)\n\t}\n"
         "\tdefer resp.Body.Close()\n\n"
         "\trespBody, err := io.ReadAll(resp.Body)\n"
         "\tif err != nil {\n\t\tpanic(err)\n\t}\n"
         "\tfmt.Println(resp.Status)\n"
         "\tfmt.Println(string(respBody))\n"
         "}\n";
}

bool IsContentHeader(const QString& name)
{
    for (const char* h : {"Allow", "Content-Disposition", "Content-Encoding", "Content-Language", "Content-Length",
                          "Content-Location", "Content-MD5", "Content-Range", "Content-Type", "Expires",
                          "Last-Modified"})
        if (SameName(name, h))
            return true;
    return false;
}

void CSharpCode(const Request& r, Writer& w)
{
    static const struct { const char* method; const char* property; } known[] = {
        {"GET", "Get"},   {"POST", "Post"},       {"PUT", "Put"},          {"PATCH", "Patch"},
        {"DELETE", "Delete"}, {"HEAD", "Head"}, {"OPTIONS", "Options"}, {"TRACE", "Trace"},
    };
    // HttpClient writes header values as ASCII and refuses others unless given an encoding.
    const bool utf8 = HasNonAsciiHeader(r);
    UpperCaseMethod(r, w, CSharp, "//", {"CONNECT", "DELETE", "GET", "HEAD", "OPTIONS", "PATCH", "POST", "PUT", "TRACE"});
    OwnDefaults(r, w, CSharp, "//", {QStringLiteral("Host")});
    RefusedMethod(r, w, "//", "HttpClient", {}, false);
    EmptyBearer(r, w, "//", "HttpClient");
    // Its redirects keep every header but Authorization.
    FetchRedirects(r, w, "//", QStringLiteral("HttpClient"));
    BodylessRedirects(r, w, "//", QStringLiteral("HttpClient"), GetAfterLikeFetch(r));
    CookieRedirects(r, w, "//", QStringLiteral("HttpClient"), QStringLiteral("after a redirect to another host or port too"));
    QStringList contentTyped;
    if (!r.hasBody)
        for (const Header& h : r.headers)
            if (IsContentHeader(h.name) && !contentTyped.contains(h.name, Qt::CaseInsensitive))
                contentTyped << h.name;
    if (!contentTyped.isEmpty())
        Differs(w, "//", QStringLiteral("HttpClient sends Content-* headers only with a body; this request has none, "
                                        "so ") + JoinedNames(contentTyped)
                             + (contentTyped.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))
                             + QStringLiteral(" left out."));
    // System.Uri would remove "." and ".." segments; this option keeps the path as written.
    const bool asTyped = RestSupport::HasDotSegment(r.url);
    w << "using System;\nusing System.Net.Http;\n";
    if (r.authKind != 0)
        w << "using System.Net.Http.Headers;\n";
    if (r.hasBody || r.authKind == 1 || utf8)
        w << "using System.Text;\n";
    w << "\n";
    const bool handler = !r.followRedirects || !r.verifyCertificates;
    if (utf8) {
        w << "var handler = new SocketsHttpHandler\n{\n"
             "    // Header values go out as UTF-8 bytes, as cURL sends them (HttpClient allows only ASCII otherwise).\n"
             "    RequestHeaderEncodingSelector = (_, _) => Encoding.UTF8,\n";
        if (!r.followRedirects)
            w << "    AllowAutoRedirect = false,\n";
        if (!r.verifyCertificates)
            w << "    SslOptions = { RemoteCertificateValidationCallback = delegate { return true; } },\n";
        w << "};\nusing var client = new HttpClient(handler);\n";
    } else if (handler) {
        w << "var handler = new HttpClientHandler\n{\n";
        if (!r.followRedirects)
            w << "    AllowAutoRedirect = false,\n";
        if (!r.verifyCertificates)
            w << "    ServerCertificateCustomValidationCallback = HttpClientHandler.DangerousAcceptAnyServerCertificateValidator,\n";
        w << "};\nusing var client = new HttpClient(handler);\n";
    } else {
        w << "using var client = new HttpClient();\n";
    }
    if (r.timeoutSeconds > 0)
        w << "client.Timeout = TimeSpan.FromSeconds(" << QString::number(r.timeoutSeconds) << ");\n";
    if (asTyped) {
        w << "\n// Keeps the \".\" and \"..\" segments of the path, as the command sends them.\n"
             "var uri = new Uri(";
        w.Lit(r.url);
        w << ", new UriCreationOptions { DangerousDisablePathAndQueryCanonicalization = true });\n";
    }
    w << "\nusing var request = new HttpRequestMessage(";
    QString method;
    for (const auto& k : known)
        if (r.method == QLatin1String(k.method))
            method = QStringLiteral("HttpMethod.") + QLatin1String(k.property);
    if (method.isEmpty()) {
        w << "new HttpMethod(";
        w.Lit(r.method);
        w << ")";
    } else {
        w << method;
    }
    w << ", ";
    if (asTyped)
        w << "uri";
    else
        w.Lit(r.url);
    w << ");\n";
    for (const Header& h : r.headers) {
        if (IsContentHeader(h.name))
            continue;
        w << "request.Headers.TryAddWithoutValidation(";
        w.Lit(h.name);
        w << ", ";
        w.Lit(h.value);
        w << ");\n";
    }
    if (r.authKind == 1) {
        w << "request.Headers.Authorization = new AuthenticationHeaderValue(\"Basic\",\n"
             "    Convert.ToBase64String(Encoding.UTF8.GetBytes(";
        w.Lit(BasicCredentials(r));
        w << ")));\n";
    } else if (r.authKind == 2) {
        w << "request.Headers.Authorization = new AuthenticationHeaderValue(\"Bearer\", ";
        w.Lit(r.authToken);
        w << ");\n";
    }
    if (r.hasBody) {
        w << "request.Content = new StringContent(";
        w.Lit(r.body);
        w << ", Encoding.UTF8);\n";
        if (UntypedBody(r))
            w << "request.Content.Headers.ContentType = null; // sent with no type, as the command does\n";
        // StringContent sets its own Content-Type: the request's replaces it.
        bool removed = false;
        for (const Header& h : r.headers) {
            if (!IsContentHeader(h.name))
                continue;
            if (SameName(h.name, "Content-Type") && !removed) {
                w << "request.Content.Headers.Remove(\"Content-Type\");\n";
                removed = true;
            }
            w << "request.Content.Headers.TryAddWithoutValidation(";
            w.Lit(h.name);
            w << ", ";
            w.Lit(h.value);
            w << ");\n";
        }
    }
    w << "\nusing var response = await client.SendAsync(request);\n"
         "Console.WriteLine($\"{(int)response.StatusCode} {response.ReasonPhrase}\");\n"
         "Console.WriteLine(await response.Content.ReadAsStringAsync());\n";
}

void JavaCode(const Request& r, Writer& w)
{
    OwnDefaults(r, w, Java, "//", {QStringLiteral("User-Agent"), QStringLiteral("Host")});
    const QStringList restrictedTyped = TypedAmong(r, {"Connection", "Content-Length", "Expect", "Host", "Upgrade"});
    if (!restrictedTyped.isEmpty())
        Differs(w, "//", QStringLiteral("HttpClient does not let code set ") + JoinedNames(restrictedTyped)
                             + QStringLiteral(", which the command sends: it sets ")
                             + (restrictedTyped.size() == 1 ? QStringLiteral("that header") : QStringLiteral("those headers"))
                             + QStringLiteral(" itself."));
    if (!r.hasBody && !restrictedTyped.contains(QStringLiteral("Content-Length"), Qt::CaseInsensitive))
        Differs(w, "//", QStringLiteral("HttpClient sends Content-Length: 0 with a request that has no body; the "
                                        "command sends none."));
    // HttpRequest.Builder.method throws for "CONNECT", in that letter case only.
    RefusedMethod(r, w, "//", "Java's HttpClient", {"CONNECT"}, false);
    RefusedZone(r, w, "//", "Java's HttpClient");
    RedirectsKeepHeaders(r, w, "Java's HttpClient");
    if (r.method == QLatin1String("POST"))
        BodylessRedirects(r, w, "//", QStringLiteral("Java's HttpClient"), {301, 302, 303});
    else if (r.method != QLatin1String("GET"))
        BodylessRedirects(r, w, "//", QStringLiteral("Java's HttpClient"), {303});
    GuardedRedirects(r, w, "//", QStringLiteral("Java's HttpClient"), QStringLiteral("sends"),
                     QStringLiteral("after a redirect to another host or port too"), Guarded(r));
    TrimmedValues(r, w, "//", QStringLiteral("Java's HttpClient"), restrictedTyped);
    if (StrayPercent(r.url))
        Differs(w, "//", QStringLiteral("URI.create refuses an address with a \"%\" that starts no escape (as %zz): "
                                        "this code fails before sending the request."));
    w << "import java.net.URI;\nimport java.net.http.HttpClient;\nimport java.net.http.HttpRequest;\n"
         "import java.net.http.HttpResponse;\n";
    if (r.authKind == 1)
        w << "import java.nio.charset.StandardCharsets;\n";
    if (r.timeoutSeconds > 0)
        w << "import java.time.Duration;\n";
    if (r.authKind == 1)
        w << "import java.util.Base64;\n";
    w << "\npublic class Main {\n    public static void main(String[] args) throws Exception {\n";
    if (r.followRedirects)
        w << "        // Up to 50 redirects, as cURL follows: HttpClient's own limit is 5 requests in all.\n"
             "        System.setProperty(\"jdk.httpclient.redirects.retrylimit\", \"51\");\n";
    if (!r.verifyCertificates)
        w << "        // HttpClient checks certificates; turning that off (-k) needs an SSLContext of your own.\n";
    // Otherwise a plain http:// request asks to upgrade to HTTP/2 in headers of its own.
    w << "        HttpClient client = HttpClient.newBuilder()\n"
         "                .version(HttpClient.Version.HTTP_1_1)\n";
    if (r.followRedirects)
        w << "                .followRedirects(HttpClient.Redirect.NORMAL)\n";
    w << "                .build();\n\n";
    w << "        HttpRequest request = HttpRequest.newBuilder()\n                .uri(URI.create(";
    w.Lit(r.url);
    w << "))\n";
    if (r.timeoutSeconds > 0)
        w << "                .timeout(Duration.ofSeconds(" << QString::number(r.timeoutSeconds) << "))\n";
    for (const Header& h : r.headers) {
        // HttpClient refuses these and sets them itself.
        if (restrictedTyped.contains(h.name, Qt::CaseInsensitive))
            continue;
        w << "                .header(";
        w.Lit(h.name);
        w << ", ";
        w.Lit(h.value);
        w << ")\n";
    }
    if (r.authKind == 1) {
        w << "                .header(\"Authorization\", \"Basic \" + Base64.getEncoder().encodeToString(\n"
             "                        ";
        w.Lit(BasicCredentials(r));
        w << ".getBytes(StandardCharsets.UTF_8)))\n";
    } else if (r.authKind == 2) {
        w << "                .header(\"Authorization\", ";
        w.Lit(QStringLiteral("Bearer ") + r.authToken);
        w << ")\n";
    }
    if (r.hasBody) {
        if (r.method == QLatin1String("POST") || r.method == QLatin1String("PUT")) {
            w << "                ." << r.method << "(HttpRequest.BodyPublishers.ofString(";
        } else {
            w << "                .method(";
            w.Lit(r.method);
            w << ", HttpRequest.BodyPublishers.ofString(";
        }
        w.Lit(r.body);
        w << "))\n";
    } else if (r.method == QLatin1String("GET")) {
        w << "                .GET()\n";
    } else if (r.method == QLatin1String("DELETE")) {
        w << "                .DELETE()\n";
    } else {
        w << "                .method(";
        w.Lit(r.method);
        w << ", HttpRequest.BodyPublishers.noBody())\n";
    }
    w << "                .build();\n";
    w << "\n        HttpResponse<String> response = client.send(request, HttpResponse.BodyHandlers.ofString());\n"
         "        System.out.println(response.statusCode());\n"
         "        System.out.println(response.body());\n"
         "    }\n}\n";
}

void SwiftCode(const Request& r, Writer& w)
{
    QStringList own{QStringLiteral("User-Agent"), QStringLiteral("Accept"), QStringLiteral("Accept-Language"),
                    QStringLiteral("Accept-Encoding")};
    if (r.hasBody)
        own << QStringLiteral("Content-Type");
    own << QStringLiteral("Host");
    OwnDefaults(r, w, Swift, "//", own);
    // URLSession keeps these for itself and may send its own values.
    const QStringList reserved = TypedAmong(r, {"Connection", "Content-Length", "Host"});
    if (!reserved.isEmpty())
        Differs(w, "//", QStringLiteral("URLSession reserves ") + JoinedNames(reserved)
                             + QStringLiteral(", which the command sends, and may send its own value instead."));
    OwnRedirectRules(r, w, "//", QStringLiteral("URLSession"));
    if (r.hasBody && SameName(r.method, "GET")) {
        w << "// URLSession on Apple systems fails a GET request that has a body.\n";
        w.AddNote(QStringLiteral("URLSession on Apple systems fails a GET request that has a body (see the code's comment)."));
    }
    w << "import Foundation\n";
    const bool delegate = !r.followRedirects || !r.verifyCertificates;
    if (delegate) {
        w << "\nfinal class SessionDelegate: NSObject, URLSessionTaskDelegate {\n";
        if (!r.followRedirects)
            w << "    // Hands back the redirect response instead of following it.\n"
                 "    func urlSession(_ session: URLSession, task: URLSessionTask,\n"
                 "                    willPerformHTTPRedirection response: HTTPURLResponse,\n"
                 "                    newRequest request: URLRequest) async -> URLRequest? {\n"
                 "        nil\n"
                 "    }\n";
        if (!r.followRedirects && !r.verifyCertificates)
            w << "\n";
        if (!r.verifyCertificates)
            w << "    // Accepts any server certificate, like cURL's -k.\n"
                 "    func urlSession(_ session: URLSession, didReceive challenge: URLAuthenticationChallenge) async\n"
                 "        -> (URLSession.AuthChallengeDisposition, URLCredential?) {\n"
                 "        if let trust = challenge.protectionSpace.serverTrust {\n"
                 "            return (.useCredential, URLCredential(trust: trust))\n"
                 "        }\n"
                 "        return (.performDefaultHandling, nil)\n"
                 "    }\n";
        w << "}\n";
    }
    w << "\nvar request = URLRequest(url: URL(string: ";
    w.Lit(r.url);
    w << ")!)\n";
    if (r.method != QLatin1String("GET")) {
        w << "request.httpMethod = ";
        w.Lit(r.method);
        w << "\n";
    }
    if (r.timeoutSeconds > 0)
        w << "request.timeoutInterval = " << QString::number(r.timeoutSeconds) << "\n";
    QStringList seen;
    for (const Header& h : r.headers) {
        const bool again = seen.contains(h.name, Qt::CaseInsensitive);
        seen.append(h.name);
        w << (again ? "request.addValue(" : "request.setValue(");
        w.Lit(h.value);
        w << ", forHTTPHeaderField: ";
        w.Lit(h.name);
        w << ")\n";
    }
    if (r.authKind == 1) {
        w << "let credentials = Data(";
        w.Lit(BasicCredentials(r));
        w << ".utf8).base64EncodedString()\n"
             "request.setValue(\"Basic \\(credentials)\", forHTTPHeaderField: \"Authorization\")\n";
    } else if (r.authKind == 2) {
        w << "request.setValue(";
        w.Lit(QStringLiteral("Bearer ") + r.authToken);
        w << ", forHTTPHeaderField: \"Authorization\")\n";
    }
    if (r.hasBody) {
        w << "request.httpBody = Data(";
        w.Lit(r.body);
        w << ".utf8)\n";
    }
    w << "\n";
    if (delegate)
        w << "let session = URLSession(configuration: .default, delegate: SessionDelegate(), delegateQueue: nil)\n"
             "let (data, response) = try await session.data(for: request)\n";
    else
        w << "let (data, response) = try await URLSession.shared.data(for: request)\n";
    w << "if let httpResponse = response as? HTTPURLResponse {\n"
         "    print(httpResponse.statusCode)\n"
         "}\n"
         "print(String(decoding: data, as: UTF8.self))\n";
}

void XojoCode(const Request& r, Writer& w)
{
    if (r.hasBody)
        OwnDefaults(r, w, Xojo, "'", {QStringLiteral("Content-Type")});
    OwnRedirectRules(r, w, "'", QStringLiteral("URLConnection"));
    w << "Var connection As New URLConnection\n";
    const QList<Header> headers = MergedHeaders(r.headers);
    const Header* contentType = FindHeader(headers, "Content-Type");
    for (const Header& h : headers) {
        if (r.hasBody && contentType && &h == contentType)
            continue; // goes with the content below
        w << "connection.RequestHeader(";
        w.Lit(h.name);
        w << ") = ";
        w.Lit(h.value);
        w << "\n";
    }
    if (r.authKind == 1) {
        w << "connection.RequestHeader(\"Authorization\") = \"Basic \" + EncodeBase64(";
        w.Lit(BasicCredentials(r));
        w << ", 0)\n";
    } else if (r.authKind == 2) {
        w << "connection.RequestHeader(\"Authorization\") = ";
        w.Lit(QStringLiteral("Bearer ") + r.authToken);
        w << "\n";
    }
    if (r.hasBody) {
        w << "connection.SetRequestContent(";
        w.Lit(r.body);
        w << ", ";
        w.Lit(contentType ? contentType->value : QString());
        w << ")\n";
    }
    if (!r.verifyCertificates)
        w << "connection.AllowCertificateValidation = False\n";
    if (!r.followRedirects)
        w << "// URLConnection follows redirects itself; the command did not ask for that (no -L).\n";
    w << "\nVar response As String = connection.SendSync(";
    w.Lit(r.method);
    w << ", ";
    w.Lit(r.url);
    if (r.timeoutSeconds > 0)
        w << ", " << QString::number(r.timeoutSeconds);
    w << ")\n"
         "System.DebugLog(connection.HTTPStatusCode.ToString)\n"
         "System.DebugLog(response)\n";
}

void PowerShellCode(const Request& r, Writer& w)
{
    static const char* const known[] = {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS", "TRACE", "MERGE"};
    bool standard = false;
    for (const char* m : known)
        if (r.method == QLatin1String(m))
            standard = true;

    QStringList own{QStringLiteral("User-Agent")};
    // Invoke-RestMethod labels a POST body as a form unless told a type.
    if (r.hasBody && r.method == QLatin1String("POST"))
        own << QStringLiteral("Content-Type");
    own << QStringLiteral("Host");
    OwnDefaults(r, w, PowerShell, "#", own);
    DotSegmentsRemoved(r, w, PowerShell, "#");
    UpperCaseMethod(r, w, PowerShell, "#", {});
    OwnRedirectRules(r, w, "#", QStringLiteral("Invoke-RestMethod"), false);
    const QList<Header> merged = MergedHeaders(r.headers);
    const Header* contentType = FindHeader(merged, "Content-Type");
    QList<Header> headers;
    for (const Header& h : merged)
        if (!(r.hasBody && contentType && &h == contentType))
            headers.append(h);

    if (r.authKind == 1) {
        w << "$credentials = [Convert]::ToBase64String([Text.Encoding]::UTF8.GetBytes(";
        w.Lit(BasicCredentials(r));
        w << "))\n";
    }
    if (!headers.isEmpty() || r.authKind != 0) {
        w << "$headers = @{\n";
        for (const Header& h : headers) {
            w << "    ";
            w.Lit(h.name);
            w << " = ";
            w.Lit(h.value);
            w << "\n";
        }
        if (r.authKind == 1) {
            w << "    'Authorization' = \"Basic $credentials\"\n";
        } else if (r.authKind == 2) {
            w << "    'Authorization' = ";
            w.Lit(QStringLiteral("Bearer ") + r.authToken);
            w << "\n";
        }
        w << "}\n";
    }
    if (r.hasBody) {
        w << "$body = ";
        w.Lit(r.body);
        w << "\n";
    }
    w << "\n$params = @{\n    Uri = ";
    w.Lit(r.url);
    w << "\n";
    if (standard) {
        QString name = r.method.toLower();
        name[0] = name[0].toUpper();
        w << "    Method = '" << name << "'\n";
    } else {
        w << "    CustomMethod = ";
        w.Lit(r.method);
        w << "\n";
    }
    if (!headers.isEmpty() || r.authKind != 0)
        w << "    Headers = $headers\n";
    if (r.hasBody) {
        // A string body may go out in the system's code page: send UTF-8 bytes.
        w << (IsAscii(r.body) ? "    Body = $body\n" : "    Body = [Text.Encoding]::UTF8.GetBytes($body)\n");
        if (contentType) {
            w << "    ContentType = ";
            w.Lit(contentType->value);
            w << "\n";
        }
    }
    if (r.timeoutSeconds > 0)
        w << "    TimeoutSec = " << QString::number(r.timeoutSeconds) << "\n";
    // Its own limit is 5; cURL follows up to 50.
    w << (r.followRedirects ? "    MaximumRedirection = 50\n" : "    MaximumRedirection = 0\n");
    if (!r.verifyCertificates)
        w << "    SkipCertificateCheck = $true\n";
    w << "}\n$response = Invoke-RestMethod @params\n$response\n";
}

} // namespace

Output Generate(const Request& request, int language, const Limits& limits)
{
    Writer w(language, limits);
    switch (language) {
    case JavaScript: JavaScriptCode(FetchBody(request, w), w); break;
    case Python: PythonCode(WithBearerHeader(request), w); break;
    case PHP: PHPCode(request, w); break;
    case Go: GoCode(request, w); break;
    case CSharp: CSharpCode(request, w); break;
    // These clients write header values as ASCII (or Latin-1) only.
    case Java: JavaCode(AsciiHeaderValues(request, w, "//", "Java's HttpClient"), w); break;
    case Swift: SwiftCode(AsciiHeaderValues(request, w, "//", "URLSession"), w); break;
    case Xojo: XojoCode(AsciiHeaderValues(request, w, "'", "URLConnection"), w); break;
    case PowerShell: PowerShellCode(AsciiHeaderValues(request, w, "#", "Invoke-RestMethod"), w); break;
    default: break;
    }
    if (!w.Complete())
        return {QString(), false, QString()};
    return {w.Take(), true, w.Note()};
}

Output Generate(const RestSpec& spec, int language, const Limits& limits)
{
    return Generate(Resolve(spec), language, limits);
}

} // namespace CurlCodeGen
