#include "tools/text/XmlFormatter.h"
#include "common/Format.h"

#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <deque>

// The tokenizer walks UTF-16 units: every delimiter it looks for is ASCII, and
// a surrogate never equals one, so the result matches a walk by code points.

namespace {

QString LineMessage(qint64 line, const char* tail)
{
    return QStringLiteral("Line ") + QString::number(line) + QLatin1String(tail);
}

bool StartsWithNoCase(QStringView s, qsizetype at, QLatin1StringView head)
{
    if (at + head.size() > s.size())
        return false;
    for (qsizetype k = 0; k < head.size(); ++k) {
        char16_t c = s[at + k].unicode();
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        if (c != char16_t(head[k].unicode()))
            return false;
    }
    return true;
}

qint64 CountLineFeeds(QStringView s)
{
    return s.count(u'\n');
}

QStringView TrimSpaces(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && XmlFormatter::IsSpace(s[b]))
        ++b;
    while (e > b && XmlFormatter::IsSpace(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

} // namespace

qsizetype XmlFormatter::FindClose(QStringView chars, qsizetype start, QStringView delimiter)
{
    if (start > chars.size())
        return -1;
    return chars.indexOf(delimiter, start);
}

qsizetype XmlFormatter::FindDoctypeEnd(QStringView chars, qsizetype start)
{
    QChar quote;
    qint64 depth = 0;
    for (qsizetype i = start; i < chars.size(); ++i) {
        const QChar c = chars[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (depth > 0 && c == u'<' && chars.sliced(i).startsWith(u"<!--")) {
            // Comments and processing instructions in the internal subset are
            // not declarations: an apostrophe in them opens no quote.
            const qsizetype close = chars.indexOf(u"-->", i + 4);
            if (close < 0)
                return -1;
            i = close + 2;
        } else if (depth > 0 && c == u'<' && chars.sliced(i).startsWith(u"<?")) {
            const qsizetype close = chars.indexOf(u"?>", i + 2);
            if (close < 0)
                return -1;
            i = close + 1;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            --depth;
        } else if (c == u'>' && depth <= 0) {
            return i;
        }
    }
    return -1;
}

qsizetype XmlFormatter::FindTagEnd(QStringView chars, qsizetype start)
{
    QChar quote;
    for (qsizetype i = start; i < chars.size(); ++i) {
        const QChar c = chars[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        } else if (c == u'<') {
            return -1;
        }
    }
    return -1;
}

QStringList XmlFormatter::NormalizeAttributes(QStringView s)
{
    QStringList out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (true) {
        while (i < n && IsSpace(s[i]))
            ++i;
        if (i >= n)
            return out;
        const qsizetype nameStart = i;
        while (i < n && !IsSpace(s[i]) && s[i] != u'=')
            ++i;
        const QStringView name = s.mid(nameStart, i - nameStart);
        while (i < n && IsSpace(s[i]))
            ++i;
        if (i < n && s[i] == u'=') {
            ++i;
            while (i < n && IsSpace(s[i]))
                ++i;
            const qsizetype valueStart = i;
            if (i < n && (s[i] == u'"' || s[i] == u'\'')) {
                const qsizetype close = s.indexOf(s[i], i + 1);
                i = close < 0 ? n : close + 1;
            } else {
                while (i < n && !IsSpace(s[i]))
                    ++i;
            }
            out.append(name.toString() + QLatin1Char('=') + s.mid(valueStart, i - valueStart).toString());
        } else {
            out.append(name.toString());
        }
    }
}

// The tokenizer as a stream: one token at a time, so that a run holds only
// the few tokens it looks at, never the whole document's.
class XmlFormatter::Scanner {
public:
    explicit Scanner(QStringView text) : s(text) {}

    // The next token; false at the end and after a failure, which sets error.
    bool Next(XmlToken& t, QString& error)
    {
        const qsizetype n = s.size();
        if (pos >= n)
            return false;
        t = XmlToken();
        t.Line = line;
        if (s[pos] != u'<') {
            qsizetype end = s.indexOf(u'<', pos);
            if (end < 0)
                end = n;
            t.Kind = XmlToken::TextRun;
            t.Text = s.mid(pos, end - pos);
            line += CountLineFeeds(t.Text);
            pos = end;
            return true;
        }
        qsizetype close;
        qsizetype delimLen = 1;
        bool isTag = false;
        if (StartsWithNoCase(s, pos, QLatin1StringView("<!--"))) {
            t.Kind = XmlToken::Comment;
            close = FindClose(s, pos + 4, u"-->");
            delimLen = 3;
        } else if (StartsWithNoCase(s, pos, QLatin1StringView("<![CDATA["))) {
            t.Kind = XmlToken::CData;
            close = FindClose(s, pos + 9, u"]]>");
            delimLen = 3;
        } else if (StartsWithNoCase(s, pos, QLatin1StringView("<?"))) {
            t.Kind = XmlToken::Pi;
            close = FindClose(s, pos + 2, u"?>");
            delimLen = 2;
        } else if (StartsWithNoCase(s, pos, QLatin1StringView("<!"))) {
            t.Kind = XmlToken::Declaration;
            close = FindDoctypeEnd(s, pos + 2);
        } else {
            isTag = true;
            close = FindTagEnd(s, pos + 1);
        }
        if (close < 0) {
            error = LineMessage(line, ": a tag, comment or section that starts here is never closed.");
            pos = n;
            return false;
        }
        if (!isTag) {
            const qsizetype end = close + delimLen;
            t.Text = s.mid(pos, end - pos);
            line += CountLineFeeds(t.Text);
            pos = end;
            return true;
        }
        QStringView inner = s.mid(pos + 1, close - pos - 1);
        if (inner.startsWith(u'/')) {
            t.Kind = XmlToken::EndTag;
            t.Name = TrimSpaces(inner.mid(1)).toString();
        } else {
            t.Kind = XmlToken::StartTag;
            if (inner.endsWith(u'/')) {
                inner.chop(1);
                t.Kind = XmlToken::EmptyTag;
            }
            qsizetype k = 0;
            while (k < inner.size() && !IsSpace(inner[k]))
                ++k;
            t.Name = inner.left(k).toString();
            if (k < inner.size())
                t.AttrList = NormalizeAttributes(inner.mid(k));
        }
        if (t.Name.isEmpty()) {
            error = LineMessage(line, ": a tag has no name.");
            pos = n;
            return false;
        }
        line += CountLineFeeds(s.mid(pos, close - pos + 1));
        pos = close + 1;
        return true;
    }

private:
    QStringView s;
    qsizetype pos = 0;
    qint64 line = 1;
};

// Start and end tags must nest; the stack holds the open elements.
class XmlFormatter::Nesting {
public:
    bool Feed(const XmlToken& t, QString& error)
    {
        if (t.Kind == XmlToken::StartTag) {
            open.emplace_back(t.Name, t.Line);
        } else if (t.Kind == XmlToken::EndTag) {
            if (open.empty()) {
                error = QStringLiteral("Line ") + QString::number(t.Line) + QStringLiteral(": found </") + t.Name
                    + QStringLiteral("> with no matching start tag.");
                return false;
            }
            if (open.back().first != t.Name) {
                error = QStringLiteral("Line ") + QString::number(t.Line) + QStringLiteral(": expected </")
                    + open.back().first + QStringLiteral("> (opened on line ") + QString::number(open.back().second)
                    + QStringLiteral(") but found </") + t.Name + QStringLiteral(">.");
                return false;
            }
            open.pop_back();
        }
        return true;
    }

    bool Finish(QString& error)
    {
        if (open.empty())
            return true;
        error = QLatin1Char('<') + open.back().first + QStringLiteral("> opened on line ")
            + QString::number(open.back().second) + QStringLiteral(" is never closed.");
        return false;
    }

private:
    std::vector<std::pair<QString, qint64>> open;
};

std::vector<XmlToken> XmlFormatter::Tokenize(QStringView s)
{
    std::vector<XmlToken> tokens;
    Scanner scanner(s);
    XmlToken t;
    while (scanner.Next(t, mError))
        tokens.push_back(std::move(t));
    return tokens;
}

bool XmlFormatter::Validate(const std::vector<XmlToken>& tokens)
{
    Nesting nesting;
    for (const XmlToken& t : tokens) {
        if (!nesting.Feed(t, mError))
            return false;
    }
    return nesting.Finish(mError);
}

QString XmlFormatter::CollapseSpace(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !out.isEmpty())
            out += QLatin1Char(' ');
        pendingSpace = false;
        out += c;
    }
    return out;
}

QString XmlFormatter::TagText(const XmlToken& t, QStringView closing, qint64 depth, const QString& unit,
                              bool ownLines) const
{
    QString out = QLatin1Char('<') + t.Name;
    if (t.AttrList.isEmpty()) {
        out += closing;
        return out;
    }
    if (ownLines && t.AttrList.size() >= 2) {
        const QString indent = unit.repeated(qsizetype(depth + 1));
        for (const QString& a : t.AttrList) {
            out += QLatin1Char('\n');
            out += indent;
            out += a;
        }
    } else {
        for (const QString& a : t.AttrList) {
            out += QLatin1Char(' ');
            out += a;
        }
    }
    out += closing;
    return out;
}

namespace {

// XML's own white space (the tokenizer's IsSpace is the same four).
bool IsXmlSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsNameStart(char32_t c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c)
{
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Code point at i (a lone surrogate stands for itself); next is set past it.
char32_t CodePointAt(QStringView s, qsizetype i, qsizetype& next)
{
    const char16_t c = s[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        next = i + 2;
        return QChar::surrogateToUcs4(c, s[i + 1].unicode());
    }
    next = i + 1;
    return c;
}

// Length of the XML name starting at i, 0 when none starts there.
qsizetype NameLength(QStringView s, qsizetype i)
{
    qsizetype next;
    if (i >= s.size() || !IsNameStart(CodePointAt(s, i, next)))
        return 0;
    qsizetype j = next;
    while (j < s.size() && IsNameChar(CodePointAt(s, j, next)))
        j = next;
    return j - i;
}

bool IsName(QStringView s) { return !s.isEmpty() && NameLength(s, 0) == s.size(); }

// Position of the first "&" that starts no entity or character reference
// ("&name;", "&#NN;", "&#xHH;"), or -1. Whether the entity is defined is
// left to the full parser, which knows the document type declaration.
qsizetype BadAmpersand(QStringView s)
{
    qsizetype i = s.indexOf(u'&');
    while (i >= 0) {
        qsizetype j = i + 1;
        if (j < s.size() && s[j] == u'#') {
            ++j;
            const bool hex = j < s.size() && s[j] == u'x';
            if (hex)
                ++j;
            const qsizetype digits = j;
            while (j < s.size() && (hex ? isxdigit(s[j].unicode() < 128 ? s[j].toLatin1() : 0) : s[j].isDigit())
                   && s[j].unicode() < 128)
                ++j;
            if (j == digits)
                return i;
        } else {
            const qsizetype len = NameLength(s, j);
            if (len == 0)
                return i;
            j += len;
        }
        if (j >= s.size() || s[j] != u';')
            return i;
        i = s.indexOf(u'&', j);
    }
    return -1;
}

QString Quoted(QStringView s) { return QLatin1Char('"') + s.toString() + QLatin1Char('"'); }

// The well-formedness rules that can be read off the tokens, with messages
// that name the construct. What they do not cover, the full parser checks.
class TokenRules {
public:
    bool Feed(const XmlToken& t, bool first, QString& error)
    {
        const QString at = QStringLiteral("Line ") + QString::number(t.Line) + QStringLiteral(": ");
        switch (t.Kind) {
        case XmlToken::TextRun: {
            if (mDepth == 0) {
                for (QChar c : t.Text) {
                    if (!IsXmlSpace(c.unicode())) {
                        error = LineAt(t, t.Text.indexOf(c))
                            + QStringLiteral("text is not allowed outside the root element.");
                        return false;
                    }
                }
                return true;
            }
            const qsizetype amp = BadAmpersand(t.Text);
            if (amp >= 0) {
                error = LineAt(t, amp) + AmpersandMessage();
                return false;
            }
            const qsizetype cdataEnd = t.Text.indexOf(u"]]>");
            if (cdataEnd >= 0) {
                error = LineAt(t, cdataEnd) + QStringLiteral("\"]]>\" is not allowed in text; write ]]&gt; instead.");
                return false;
            }
            return true;
        }
        case XmlToken::Comment: {
            const QStringView inner = t.Text.sliced(4, t.Text.size() - 7);
            if (inner.contains(u"--") || inner.endsWith(u'-')) {
                error = at + QStringLiteral("a comment must not contain \"--\".");
                return false;
            }
            return true;
        }
        case XmlToken::CData:
            if (mDepth == 0) {
                error = at + QStringLiteral("a CDATA section is only allowed inside the root element.");
                return false;
            }
            return true;
        case XmlToken::Pi: {
            const QStringView target = t.Text.sliced(2, NameLength(t.Text, 2));
            if (target.compare(u"xml", Qt::CaseInsensitive) == 0 && !first) {
                error = at + QStringLiteral("the XML declaration <?xml ...?> must stand at the very start of the "
                                            "document, with nothing before it.");
                return false;
            }
            return true;
        }
        case XmlToken::Declaration:
            if (mSeenRoot) {
                error = at + QStringLiteral("a document type declaration must come before the root element.");
                return false;
            }
            return true;
        case XmlToken::StartTag:
        case XmlToken::EmptyTag:
            if (mDepth == 0 && mSeenRoot) {
                error = at + QStringLiteral("a second root element <") + t.Name
                    + QStringLiteral("> follows the first; a document has exactly one root element.");
                return false;
            }
            if (!IsName(t.Name)) {
                error = at + Quoted(t.Name) + QStringLiteral(" is not a valid element name.");
                return false;
            }
            if (!CheckAttributes(t, at, error))
                return false;
            mSeenRoot = true;
            if (t.Kind == XmlToken::StartTag)
                ++mDepth;
            return true;
        case XmlToken::EndTag:
            --mDepth;
            return true;
        default:
            return true;
        }
    }

    bool Finish(QString& error)
    {
        if (mSeenRoot)
            return true;
        error = QStringLiteral("There is no root element: an XML document needs exactly one.");
        return false;
    }

    static QString AmpersandMessage()
    {
        return QStringLiteral("a \"&\" must start a reference such as &amp; or &#38; (write &amp; for the "
                              "character itself).");
    }

private:
    static QString LineAt(const XmlToken& t, qsizetype offset)
    {
        return QStringLiteral("Line ") + QString::number(t.Line + CountLineFeeds(t.Text.first(offset)))
            + QStringLiteral(": ");
    }

    bool CheckAttributes(const XmlToken& t, const QString& at, QString& error)
    {
        QSet<QStringView> seen;
        for (const QString& a : t.AttrList) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            const QStringView name = QStringView(a).first(eq < 0 ? a.size() : eq);
            if (!IsName(name)) {
                error = at + Quoted(name) + QStringLiteral(" in <") + t.Name
                    + QStringLiteral("> is not a valid attribute name.");
                return false;
            }
            if (eq < 0) {
                error = at + QStringLiteral("the attribute ") + name.toString() + QStringLiteral(" in <") + t.Name
                    + QStringLiteral("> has no value; write ") + name.toString() + QStringLiteral("=\"...\".");
                return false;
            }
            const QStringView value = QStringView(a).sliced(eq + 1);
            if (value.size() < 2 || (value.front() != u'"' && value.front() != u'\'') || value.back() != value.front()) {
                error = at + QStringLiteral("the value of ") + name.toString() + QStringLiteral(" in <") + t.Name
                    + QStringLiteral("> must be in quotes.");
                return false;
            }
            if (value.contains(u'<')) {
                error = at + QStringLiteral("the value of ") + name.toString() + QStringLiteral(" in <") + t.Name
                    + QStringLiteral("> contains \"<\"; write &lt; instead.");
                return false;
            }
            if (BadAmpersand(value) >= 0) {
                error = at + AmpersandMessage();
                return false;
            }
            if (seen.contains(name)) {
                error = at + QStringLiteral("the attribute ") + name.toString() + QStringLiteral(" appears twice in <") + t.Name
                    + QStringLiteral(">.");
                return false;
            }
            seen.insert(name);
        }
        return true;
    }

    qint64 mDepth = 0;
    bool mSeenRoot = false;
};

// A character XML 1.0 does not allow anywhere: control characters other
// than tab, line feed and carriage return, U+FFFE, U+FFFF and unpaired
// surrogates. Returns its position or -1.
qsizetype BadCharacter(QStringView s, char32_t& code)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c >= 0xE000 && c != 0xFFFE && c != 0xFFFF)
            continue;
        code = c;
        return i;
    }
    return -1;
}

// The full XML 1.0 parser's verdict (entities declared in the internal
// subset, character references, the declaration's own syntax and the rest).
QString ParserError(const QString& text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return {};
    // The reader counts characters after a leading byte-order mark.
    qsizetype offset = qsizetype(reader.characterOffset()) + (text.startsWith(QChar(0xFEFF)) ? 1 : 0);
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const qint64 line = 1 + CountLineFeeds(QStringView(text).first(offset));
    QString message = reader.errorString();
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        message = QStringLiteral("the document ends too early.");
    return QStringLiteral("Line ") + QString::number(line) + QStringLiteral(": ") + message;
}

} // namespace

QString XmlFormatter::Check(const QString& text, QStringView body)
{
    // The tokenizer's own failures come first, whatever follows them.
    QString later;
    {
        Scanner scanner(body);
        Nesting nesting;
        TokenRules rules;
        XmlToken t;
        bool first = true;
        while (scanner.Next(t, mError)) {
            if (later.isEmpty() && nesting.Feed(t, later))
                rules.Feed(t, first, later);
            first = false;
        }
        if (!mError.isEmpty())
            return mError;
        char32_t code = 0;
        const qsizetype bad = BadCharacter(body, code);
        if (bad >= 0) {
            return QStringLiteral("Line ") + QString::number(1 + CountLineFeeds(body.first(bad)))
                + QStringLiteral(": the character U+") + QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper()
                + QStringLiteral(" is not allowed in XML.");
        }
        if (later.isEmpty() && nesting.Finish(later))
            rules.Finish(later);
        if (!later.isEmpty())
            return later;
    }
    return ParserError(text);
}

QString XmlFormatter::Format(const QString& text, const QString& unit, bool minify, bool attributePerLine,
                             bool removeComments)
{
    mError.clear();
    // A byte-order mark stays directly before the first construct.
    const bool bom = text.startsWith(QChar(0xFEFF));
    const QStringView body = QStringView(text).sliced(bom ? 1 : 0);
    const QString problem = Check(text, body);
    if (!problem.isEmpty()) {
        mError = problem;
        return {};
    }

    QString out;
    if (bom)
        out += QChar(0xFEFF);
    bool first = true;
    bool tooLarge = false;
    qint64 depth = 0;
    const bool ownLines = attributePerLine && !minify;
    auto put = [&](QStringView entry) {
        const qsizetype indentSize = minify ? 0 : unit.size() * qsizetype(depth);
        if (out.size() + entry.size() + indentSize + 1 > MaxOutputUnits) {
            tooLarge = true;
            return;
        }
        if (!first && !minify)
            out += QLatin1Char('\n');
        first = false;
        if (!minify)
            for (qint64 d = 0; d < depth; ++d)
                out += unit;
        out += entry;
    };

    // Three tokens of look-ahead are all the layout needs.
    Scanner scanner(body);
    std::deque<XmlToken> ahead;
    QString ignored;
    auto fill = [&](size_t count) {
        XmlToken t;
        while (ahead.size() < count && scanner.Next(t, ignored))
            ahead.push_back(std::move(t));
    };
    fill(3);
    while (!ahead.empty() && !tooLarge) {
        const XmlToken t = std::move(ahead.front());
        ahead.pop_front();
        fill(2);
        switch (t.Kind) {
        case XmlToken::TextRun: {
            const QString collapsed = CollapseSpace(t.Text);
            if (!collapsed.isEmpty())
                put(collapsed);
            break;
        }
        case XmlToken::Comment:
            if (!removeComments)
                put(t.Text);
            break;
        case XmlToken::CData:
        case XmlToken::Pi:
        case XmlToken::Declaration:
            put(t.Text);
            break;
        case XmlToken::EmptyTag:
            put(TagText(t, u"/>", depth, unit, ownLines));
            break;
        case XmlToken::EndTag:
            --depth;
            put(QStringLiteral("</") + t.Name + QLatin1Char('>'));
            break;
        case XmlToken::StartTag: {
            if (!ahead.empty() && ahead[0].Kind == XmlToken::EndTag) {
                put(TagText(t, u">", depth, unit, ownLines) + QStringLiteral("</") + ahead[0].Name + QLatin1Char('>'));
                ahead.pop_front();
                break;
            }
            if (ahead.size() >= 2 && ahead[0].Kind == XmlToken::TextRun && ahead[1].Kind == XmlToken::EndTag
                && !ahead[0].Text.contains(u'\n') && !(attributePerLine && t.AttrList.size() >= 2)) {
                const QString collapsed = CollapseSpace(ahead[0].Text);
                if (!collapsed.isEmpty()) {
                    put(TagText(t, u">", depth, unit, false) + collapsed + QStringLiteral("</") + ahead[1].Name
                        + QLatin1Char('>'));
                    ahead.pop_front();
                    ahead.pop_front();
                    break;
                }
            }
            put(TagText(t, u">", depth, unit, ownLines));
            ++depth;
            break;
        }
        default:
            break;
        }
        fill(3);
    }
    if (tooLarge) {
        mError = QStringLiteral("The result would be larger than 256 MB, so it was not made. "
                                "Try Minify or a shorter indent.");
        return {};
    }
    return out;
}

namespace XmlFormatterLogic {

QString IndentUnit(int index)
{
    if (index == 0)
        return QStringLiteral("  ");
    if (index == 2)
        return QStringLiteral("\t");
    return QStringLiteral("    ");
}

QString EmptyPrompt()
{
    return QStringLiteral("Paste or type some XML to format it.");
}

namespace {

qint64 Utf8Length(QStringView s)
{
    qint64 bytes = 0;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

bool IsBlank(QStringView s)
{
    for (QChar c : s) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

Result Reformat(const QString& text, int indentIndex, bool minify, bool attributePerLine, bool removeComments)
{
    Result r;
    if (IsBlank(text)) {
        r.isEmpty = true;
        r.status = EmptyPrompt();
        return r;
    }
    XmlFormatter f;
    QString out = f.Format(text, IndentUnit(indentIndex), minify, attributePerLine, removeComments);
    if (!f.ErrorMessage().isEmpty()) {
        r.isError = true;
        r.status = f.ErrorMessage();
        return r;
    }
    // Lines of the result; CR inside verbatim constructs ends a line too.
    qint64 lines = 1;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out[i];
        if (c == u'\n' || (c == u'\r' && !(i + 1 < n && out[i + 1] == u'\n')))
            ++lines;
    }
    r.status = QStringLiteral("Well-formed XML: ") + Gearloft::FormatCount(Utf8Length(text)) + QStringLiteral(" bytes in, ")
        + Gearloft::FormatCount(Utf8Length(out)) + QStringLiteral(" out, ") + Gearloft::FormatCount(lines)
        + (lines == 1 ? QStringLiteral(" line.") : QStringLiteral(" lines."));
    r.output = std::move(out);
    return r;
}

QString Sample()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- Books on the shelf --><catalog updated=\"2024-05-01\">"
        "<book id=\"bk101\" lang=\"en\"><title>Gears and Levers</title><author>Ada</author>"
        "<price currency=\"EUR\">24.95</price><description><![CDATA[Covers <gears> & <levers>.]]></description></book>"
        "<book id=\"bk102\"><title>Small Machines</title><tags/><notes></notes></book></catalog>");
}

} // namespace XmlFormatterLogic
