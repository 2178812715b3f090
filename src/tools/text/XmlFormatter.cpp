#include "tools/text/XmlFormatter.h"
#include "common/Format.h"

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

std::vector<XmlToken> XmlFormatter::Tokenize(QStringView s)
{
    std::vector<XmlToken> tokens;
    // Every token but text starts with "<", and text runs lie between them.
    tokens.reserve(size_t(s.count(u'<')) * 2 + 1);
    const qsizetype n = s.size();
    qint64 line = 1;
    qsizetype pos = 0;
    while (pos < n) {
        XmlToken t;
        t.Line = line;
        if (s[pos] != u'<') {
            qsizetype end = s.indexOf(u'<', pos);
            if (end < 0)
                end = n;
            t.Kind = XmlToken::TextRun;
            t.Text = s.mid(pos, end - pos);
            line += CountLineFeeds(t.Text);
            tokens.push_back(std::move(t));
            pos = end;
            continue;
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
            mError = LineMessage(line, ": a tag, comment or section that starts here is never closed.");
            return tokens;
        }
        if (!isTag) {
            const qsizetype end = close + delimLen;
            t.Text = s.mid(pos, end - pos);
            line += CountLineFeeds(t.Text);
            tokens.push_back(std::move(t));
            pos = end;
            continue;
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
            mError = LineMessage(line, ": a tag has no name.");
            return tokens;
        }
        line += CountLineFeeds(s.mid(pos, close - pos + 1));
        tokens.push_back(std::move(t));
        pos = close + 1;
    }
    return tokens;
}

bool XmlFormatter::Validate(const std::vector<XmlToken>& tokens)
{
    std::vector<const XmlToken*> stack;
    for (const XmlToken& t : tokens) {
        if (t.Kind == XmlToken::StartTag) {
            stack.push_back(&t);
        } else if (t.Kind == XmlToken::EndTag) {
            if (stack.empty()) {
                mError = QStringLiteral("Line ") + QString::number(t.Line) + QStringLiteral(": found </") + t.Name
                    + QStringLiteral("> with no matching start tag.");
                return false;
            }
            if (stack.back()->Name == t.Name) {
                stack.pop_back();
            } else {
                mError = QStringLiteral("Line ") + QString::number(t.Line) + QStringLiteral(": expected </")
                    + stack.back()->Name + QStringLiteral("> (opened on line ") + QString::number(stack.back()->Line)
                    + QStringLiteral(") but found </") + t.Name + QStringLiteral(">.");
                return false;
            }
        }
    }
    if (!stack.empty()) {
        mError = QLatin1Char('<') + stack.back()->Name + QStringLiteral("> opened on line ")
            + QString::number(stack.back()->Line) + QStringLiteral(" is never closed.");
        return false;
    }
    return true;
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

QString XmlFormatter::Format(const QString& text, const QString& unit, bool minify, bool attributePerLine,
                             bool removeComments)
{
    mError.clear();
    const std::vector<XmlToken> tokens = Tokenize(text);
    if (!mError.isEmpty())
        return {};
    if (!Validate(tokens))
        return {};

    QString out;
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

    const size_t count = tokens.size();
    for (size_t i = 0; i < count && !tooLarge; ++i) {
        const XmlToken& t = tokens[i];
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
            if (i + 1 < count && tokens[i + 1].Kind == XmlToken::EndTag) {
                put(TagText(t, u">", depth, unit, ownLines) + QStringLiteral("</") + tokens[i + 1].Name
                     + QLatin1Char('>'));
                ++i;
                break;
            }
            if (i + 2 < count && tokens[i + 1].Kind == XmlToken::TextRun && tokens[i + 2].Kind == XmlToken::EndTag
                && !tokens[i + 1].Text.contains(u'\n') && !(attributePerLine && t.AttrList.size() >= 2)) {
                const QString collapsed = CollapseSpace(tokens[i + 1].Text);
                if (!collapsed.isEmpty()) {
                    put(TagText(t, u">", depth, unit, false) + collapsed + QStringLiteral("</") + tokens[i + 2].Name
                         + QLatin1Char('>'));
                    i += 2;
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
