/*
 * Checks XML text and writes it out again, indented or minified. Reformat runs the whole job and
 * words the outcome; the work is done by Format in two passes over the same text, first Check,
 * then the layout. Both passes pull tokens one at a time from an XmlScanner, so neither builds a
 * token list of the whole text. A failure travels as a message in mError and a cancellation as
 * mCancelled, since an empty result alone tells neither. Check leaves its tables in mRules for the
 * layout pass, which asks them where white space must be preserved.
 */
#include "tools/text/XmlFormatter.h"
#include "common/Format.h"
#include "tools/text/XmlWellFormed.h"

#include <algorithm>
#include <deque>

// The tokenizer walks UTF-16 units: every delimiter it looks for is ASCII, and
// a surrogate never equals one, so the result matches a walk by code points.

namespace {

QString LineMessage(qint64 line, const char* tail)
{
    return QStringLiteral("Line ") + QString::number(line) + QLatin1String(tail);
}

// Only s is folded to upper case, so head has to be given in upper case: "<![CDATA[" also matches
// "<![cdata[", while a head with small letters would match nothing.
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

// Line numbers in messages rest on LF alone: CR LF counts once and a lone CR does not count.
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


// Walks a document type declaration from `start` to its closing '>' and
// gives its index (-1 if there is none). Quoted literals are passed over,
// and so are the internal subset's comments and processing instructions,
// which are not declarations: an apostrophe in them opens no quote. Each
// comment of the subset is handed to onComment(from, to).
template <typename OnComment>
qsizetype ScanDoctype(QStringView chars, qsizetype start, OnComment&& onComment)
{
    // The quote character that is open; null means outside a literal.
    QChar quote;
    // A '>' inside the brackets ends a declaration of the subset, not the whole: in <!DOCTYPE a
    // [<!ELEMENT a ANY>]> the first '>' is met at depth 1 and passed over, the last at depth 0 and
    // returned.
    qint64 depth = 0;
    for (qsizetype i = start; i < chars.size(); ++i) {
        const QChar c = chars[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (depth > 0 && c == u'<' && chars.sliced(i).startsWith(u"<!--")) {
            const qsizetype close = chars.indexOf(u"-->", i + 4);
            if (close < 0)
                return -1;
            onComment(i, close + 3);
            // Stands on the '>' of "-->"; the loop's own increment then moves past it.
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

} // namespace

// Gives the index of the delimiter's first unit, or -1; the caller adds the delimiter's length to
// get past it.
qsizetype XmlFormatter::FindClose(QStringView chars, qsizetype start, QStringView delimiter)
{
    if (start > chars.size())
        return -1;
    return chars.indexOf(delimiter, start);
}

// Runs the same walk as WithoutSubsetComments, with a callback that does nothing, so both agree on
// where comments and the declaration end.
qsizetype XmlFormatter::FindDoctypeEnd(QStringView chars, qsizetype start)
{
    return ScanDoctype(chars, start, [](qsizetype, qsizetype) {});
}

// A '>' inside a quoted value does not end the tag: <a t="x>y"> closes at the last '>'. A '<'
// outside quotes means the tag was left open, which gives -1 at once instead of running into the
// next tag.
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

// Splits the part of a tag after its name into entries with no space around '='; values keep their
// quotes and their text. For example, a = "1"  b gives a="1" and b. Each round consumes at least
// one unit, even for a stray '=' with no name before it, so the loop ends.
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
                // A quote that is never closed takes the rest of the string as its value.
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

// Gives the next token, or false both at the end and on failure; only a failure sets error. A
// failure also moves pos to the end, so later calls keep returning false. Text and Source are
// views into the scanned text, which must outlive the token; Name and AttrList are copies.
bool XmlScanner::Next(XmlToken& t, QString& error)
{
    const qsizetype n = s.size();
    if (pos >= n)
        return false;
    t = XmlToken();
    // Taken before line advances, so a token that spans several lines reports the one it starts
    // on.
    t.Line = line;
    if (s[pos] != u'<') {
        qsizetype end = s.indexOf(u'<', pos);
        if (end < 0)
            end = n;
        t.Kind = XmlToken::TextRun;
        t.Text = s.mid(pos, end - pos);
        t.Source = t.Text;
        line += CountLineFeeds(t.Text);
        pos = end;
        return true;
    }
    qsizetype close;
    qsizetype delimLen = 1;
    bool isTag = false;
    // The longer openings are tested before the bare "<!", which would otherwise claim comments
    // and CDATA sections too. Each search starts after the opening, so the dashes of <!--> cannot
    // also serve as its close.
    if (StartsWithNoCase(s, pos, QLatin1StringView("<!--"))) {
        t.Kind = XmlToken::Comment;
        close = XmlFormatter::FindClose(s, pos + 4, u"-->");
        delimLen = 3;
    } else if (StartsWithNoCase(s, pos, QLatin1StringView("<![CDATA["))) {
        t.Kind = XmlToken::CData;
        close = XmlFormatter::FindClose(s, pos + 9, u"]]>");
        delimLen = 3;
    } else if (StartsWithNoCase(s, pos, QLatin1StringView("<?"))) {
        t.Kind = XmlToken::Pi;
        close = XmlFormatter::FindClose(s, pos + 2, u"?>");
        delimLen = 2;
    } else if (StartsWithNoCase(s, pos, QLatin1StringView("<!"))) {
        t.Kind = XmlToken::Declaration;
        close = XmlFormatter::FindDoctypeEnd(s, pos + 2);
    } else {
        isTag = true;
        close = XmlFormatter::FindTagEnd(s, pos + 1);
    }
    if (close < 0) {
        error = LineMessage(line, ": a tag, comment or section that starts here is never closed.");
        // Nothing after an unclosed construct can be split reliably, so scanning stops for good.
        pos = n;
        return false;
    }
    if (!isTag) {
        const qsizetype end = close + delimLen;
        t.Text = s.mid(pos, end - pos);
        t.Source = t.Text;
        line += CountLineFeeds(t.Text);
        pos = end;
        return true;
    }
    QStringView inner = s.mid(pos + 1, close - pos - 1);
    if (inner.startsWith(u'/')) {
        t.Kind = XmlToken::EndTag;
        // Trimming lets </a > close <a>. Anything else after the name stays in it, so </a b> has
        // the name "a b" and fails to match in Nesting.
        t.Name = TrimSpaces(inner.mid(1)).toString();
    } else {
        t.Kind = XmlToken::StartTag;
        // The slash comes off before the name is read, otherwise <tags/> would be named "tags/".
        if (inner.endsWith(u'/')) {
            inner.chop(1);
            t.Kind = XmlToken::EmptyTag;
        }
        qsizetype k = 0;
        while (k < inner.size() && !XmlFormatter::IsSpace(inner[k]))
            ++k;
        t.Name = inner.left(k).toString();
        // Check turns withAttributes off, so the tokens of its pass have an empty AttrList; the
        // layout pass needs the lists.
        if (k < inner.size() && withAttributes)
            t.AttrList = XmlFormatter::NormalizeAttributes(inner.mid(k));
    }
    // Catches <>, </> and a tag with a space right after '<', where the name ends before it
    // begins.
    if (t.Name.isEmpty()) {
        error = LineMessage(line, ": a tag has no name.");
        pos = n;
        return false;
    }
    t.Source = s.mid(pos, close - pos + 1);
    line += CountLineFeeds(t.Source);
    pos = close + 1;
    return true;
}

// Start and end tags must nest; the stack holds the open elements.
class XmlFormatter::Nesting {
public:
    // Takes the tokens in text order. An end tag must equal the innermost open name, case
    // included; kinds other than start and end tags pass untouched. After a false return the stack
    // no longer follows the text, so feeding should stop there.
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

    // To be called after the last token. With several elements open it names the innermost: <a><b>
    // reports b.
    bool Finish(QString& error)
    {
        if (open.empty())
            return true;
        error = QLatin1Char('<') + open.back().first + QStringLiteral("> opened on line ")
            + QString::number(open.back().second) + QStringLiteral(" is never closed.");
        return false;
    }

private:
    // Name and starting line of each open element, innermost last.
    std::vector<std::pair<QString, qint64>> open;
};

// On failure the tokens read so far are still returned, so mError tells whether the list is
// complete. The tokens point into s.
std::vector<XmlToken> XmlFormatter::Tokenize(QStringView s)
{
    std::vector<XmlToken> tokens;
    XmlScanner scanner(s);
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

// Runs of the four XML white-space characters become one space, and those at either end vanish: "
// a \n b " gives "a b". Others, such as a no-break space, are kept as text.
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
        // The space is written only once another character follows, which is what drops trailing
        // space; the test on out drops leading space.
        if (pendingSpace && !out.isEmpty())
            out += QLatin1Char(' ');
        pendingSpace = false;
        out += c;
    }
    return out;
}

// Writes a start or empty tag, closing being ">" or "/>". With ownLines and at least two
// attributes, each goes on its own line one unit deeper than the tag: at depth 1 with a two-space
// unit they get four spaces. The indentation of the tag itself is left to the caller.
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

// Tokens (and blocks of characters) between two reads of the cancel flag.
constexpr int PollEvery = 256;
constexpr qsizetype CharacterBlock = 1 << 20;

} // namespace

// Once seen, a cancellation stays set until Format starts again. A null flag means the run cannot
// be cancelled. Relaxed order is enough because no other data is read on the strength of the flag.
bool XmlFormatter::Stop()
{
    if (!mCancelled && mCancel && mCancel->load(std::memory_order_relaxed))
        mCancelled = true;
    return mCancelled;
}

// Cheap enough to call for each token: the atomic is read on every 256th call, and the others
// return what is already known.
bool XmlFormatter::Poll()
{
    if (++mPollCount < PollEvery)
        return mCancelled;
    mPollCount = 0;
    return Stop();
}

// Returns the message of the first problem by rank: tokenizer, then forbidden character, then
// nesting and the other rules. The result is empty on success and also when cancelled, so the
// caller has to test mCancelled first.
QString XmlFormatter::Check(QStringView body)
{
    // The tokenizer's own failures come first, whatever follows them.
    QString later;
    XmlScanner scanner(body, false);
    Nesting nesting;
    auto checker = std::make_shared<XmlWellFormed::Checker>(body.size());
    XmlWellFormed::Checker& rules = *checker;
    XmlToken t;
    while (scanner.Next(t, mError)) {
        if (Poll())
            return {};
        // Only the first failure is kept, and the rules see only tokens that nest properly. The
        // scan still goes on after it, because a tokenizer failure further down outranks it.
        if (later.isEmpty() && nesting.Feed(t, later))
            rules.Feed(t, later);
    }
    if (!mError.isEmpty())
        return mError;
    char32_t code = 0;
    qsizetype bad = -1;
    for (qsizetype start = 0; start < body.size() && bad < 0;) {
        if (Stop())
            return {};
        // Blocks end after a whole surrogate pair.
        qsizetype end = std::min(body.size(), start + CharacterBlock);
        if (end < body.size() && body[end - 1].isHighSurrogate())
            ++end;
        bad = XmlWellFormed::BadCharacter(body.sliced(start, end - start), code);
        // The index found is relative to the block; adding start makes it one into body, as the
        // line count below needs.
        if (bad >= 0)
            bad += start;
        start = end;
    }
    if (bad >= 0) {
        return QStringLiteral("Line ") + QString::number(1 + CountLineFeeds(body.first(bad)))
            + QStringLiteral(": the character U+") + QStringLiteral("%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper()
            + QStringLiteral(" is not allowed in XML.");
    }
    // End-of-text checks make sense only if nothing failed earlier; an element left open is
    // reported before what the rules find.
    if (later.isEmpty() && nesting.Finish(later))
        rules.Finish(later);
    // Kept only for a text that passed; SpaceOf depends on it during layout.
    if (later.isEmpty())
        mRules = std::move(checker);
    return later;
}

// The layout reads 1 as preserve, 0 as default and anything else as no marking, in which case the
// surrounding element decides. Without the tables of a successful check it is -1.
int XmlFormatter::SpaceOf(const XmlToken& t) const
{
    if (!mRules)
        return -1;
    for (const QString& a : t.AttrList) {
        if (a.startsWith(u"xml:space=")) {
            // NormalizeAttributes has removed the space around '=', so the value starts right
            // after these 10 units: xml:space="preserve" leaves "preserve" in quotes, which then
            // come off.
            QStringView value = QStringView(a).sliced(10);
            if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
                value = value.sliced(1, value.size() - 2);
            return mRules->Space(t.Name, value.isNull() ? QStringView(u"") : value);
        }
    }
    return mRules->Space(t.Name, {});
}

// A comment of the internal subset alone on its line takes the line with it.
QString XmlFormatter::WithoutSubsetComments(QStringView chars)
{
    QString out;
    // End of the input already copied or dropped; the walk back over blanks stops here, so nothing
    // is handled twice.
    qsizetype copied = 0;
    auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    ScanDoctype(chars, 0, [&](qsizetype comment, qsizetype to) {
        qsizetype from = comment;
        while (from > copied && isBlank(chars[from - 1]))
            --from;
        qsizetype after = to;
        while (after < chars.size() && isBlank(chars[after]))
            ++after;
        const bool lineStart = from == 0 || chars[from - 1] == u'\n';
        const bool lineEnd = after == chars.size() || chars[after] == u'\n' || chars[after] == u'\r';
        if (lineStart && lineEnd) {
            to = after;
            if (to < chars.size() && chars[to] == u'\r')
                ++to;
            if (to < chars.size() && chars[to] == u'\n')
                ++to;
        } else if (lineEnd) {
            to = after; // the blanks before it go too
        } else {
            // Something follows on the same line: the blanks before the comment stay and those
            // after it go, so a <!--x--> b becomes a b with one space.
            from = comment;
            to = after;
        }
        out += chars.sliced(copied, from - copied);
        copied = to;
    });
    // Also covers a declaration without comments, which is copied whole.
    out += chars.sliced(copied);
    return out;
}

// Gives the new text, or an empty string with mError set on failure, or with mError empty when
// cancelled. State from an earlier call is reset first, so one object can serve several runs in
// turn, but not at the same time.
QString XmlFormatter::Format(const QString& text, const QString& unit, bool minify, bool attributePerLine,
                             bool removeComments)
{
    mError.clear();
    mRules.reset();
    // The check's tables are not needed past this call.
    struct Release {
        std::shared_ptr<XmlWellFormed::Checker>& rules;
        ~Release() { rules.reset(); }
    } release{mRules};
    mCancelled = false;
    mPollCount = 0;
    // A byte-order mark stays directly before the first construct.
    const bool bom = text.startsWith(QChar(0xFEFF));
    const QStringView body = QStringView(text).sliced(bom ? 1 : 0);
    const QString problem = Check(body);
    // Tested before problem, because a cancelled check returns no message and would pass for a
    // success.
    if (mCancelled) {
        mError.clear();
        return {};
    }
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
    // Writes one entry on a line of its own at the current depth, so depth has to be right before
    // the call. The size is checked before anything is added, the 1 being the line feed; an entry
    // that does not fit is left out and ends the main loop.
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
    // Inside an element whose white space is preserved everything is
    // written on, with no line breaks or indentation: its text and tags as
    // they were read, and within descendants marked xml:space="default"
    // text collapsed and tags normalised, as in minify.
    enum Space : char { Verbatim, Compact };
    // Empty means ordinary layout. While it is not, depth stands still, as start and end tags push
    // and pop here instead.
    std::vector<Space> spaces; // the open elements from the outermost preserved one
    auto append = [&](QStringView entry) {
        if (out.size() + entry.size() > MaxOutputUnits)
            tooLarge = true;
        else
            out += entry;
    };
    // A start tag is written in the manner of its parent and only then pushes its own; an end tag
    // is written in the manner of its element and then pops it.
    auto inside = [&](const XmlToken& t) {
        const Space space = spaces.back();
        switch (t.Kind) {
        case XmlToken::TextRun:
            // The collapsed string is a temporary that lives until append returns, long enough for
            // the view on it.
            append(space == Verbatim ? t.Text : QStringView(CollapseSpace(t.Text)));
            break;
        case XmlToken::Comment:
            if (!removeComments)
                append(t.Text);
            break;
        case XmlToken::EmptyTag:
            append(space == Verbatim ? t.Source : QStringView(TagText(t, u"/>", 0, unit, false)));
            break;
        case XmlToken::StartTag: {
            append(space == Verbatim ? t.Source : QStringView(TagText(t, u">", 0, unit, false)));
            const int marked = SpaceOf(t);
            // An unmarked element takes over the manner of the one around it.
            spaces.push_back(marked == 1 ? Verbatim : marked == 0 ? Compact : space);
            break;
        }
        case XmlToken::EndTag:
            append(space == Verbatim ? t.Source : QStringView(QStringLiteral("</") + t.Name + QLatin1Char('>')));
            spaces.pop_back();
            break;
        default:
            append(t.Text);
            break;
        }
    };

    // Three tokens of look-ahead are all the layout needs.
    XmlScanner scanner(body);
    std::deque<XmlToken> ahead;
    QString ignored;
    // Tops the queue up to count tokens, or fewer near the end of the text. Check has already
    // scanned the same body to its end without a failure, so the error string is not looked at.
    auto fill = [&](size_t count) {
        XmlToken t;
        while (ahead.size() < count && scanner.Next(t, ignored))
            ahead.push_back(std::move(t));
    };
    fill(3);
    while (!ahead.empty() && !tooLarge) {
        if (Poll())
            return {};
        const XmlToken t = std::move(ahead.front());
        ahead.pop_front();
        fill(2);
        if (!spaces.empty()) {
            inside(t);
            fill(3);
            continue;
        }
        switch (t.Kind) {
        case XmlToken::TextRun: {
            const QString collapsed = CollapseSpace(t.Text);
            // Space between tags collapses to nothing and is dropped; the line breaks and
            // indentation from put take its place.
            if (!collapsed.isEmpty())
                put(collapsed);
            break;
        }
        case XmlToken::Comment:
            if (!removeComments)
                put(t.Text);
            break;
        case XmlToken::Declaration:
            put(removeComments ? QStringView(WithoutSubsetComments(t.Text)) : t.Text);
            break;
        case XmlToken::CData:
        case XmlToken::Pi:
            put(t.Text);
            break;
        case XmlToken::EmptyTag:
            put(TagText(t, u"/>", depth, unit, ownLines));
            break;
        case XmlToken::EndTag:
            // Lowered first, so the end tag lines up with its start tag. Check has proved the
            // nesting, so depth does not fall below zero.
            --depth;
            put(QStringLiteral("</") + t.Name + QLatin1Char('>'));
            break;
        case XmlToken::StartTag: {
            // Depth is not raised here: the matching end tag goes to inside, which pops spaces and
            // does not lower depth.
            if (SpaceOf(t) == 1) {
                put(TagText(t, u">", depth, unit, ownLines));
                spaces.push_back(Verbatim);
                break;
            }
            // An empty pair stays a pair on one line: <notes></notes> does not turn into <notes/>.
            // Its end tag is consumed here, so depth stays as it is.
            if (!ahead.empty() && ahead[0].Kind == XmlToken::EndTag) {
                put(TagText(t, u">", depth, unit, ownLines) + QStringLiteral("</") + ahead[0].Name + QLatin1Char('>'));
                ahead.pop_front();
                break;
            }
            // A short element goes on one line, such as <title>Small Machines</title>, if its text
            // has no line feed and its attributes do not need their own lines. With minify the
            // attribute test may send it to the general path, which gives the same output because
            // put then adds no breaks.
            if (ahead.size() >= 2 && ahead[0].Kind == XmlToken::TextRun && ahead[1].Kind == XmlToken::EndTag
                && !ahead[0].Text.contains(u'\n') && !(attributePerLine && t.AttrList.size() >= 2)) {
                const QString collapsed = CollapseSpace(ahead[0].Text);
                // For an element holding only spaces this fails and the general path follows: the
                // text is dropped and the two tags get a line each.
                if (!collapsed.isEmpty()) {
                    put(TagText(t, u">", depth, unit, false) + collapsed + QStringLiteral("</") + ahead[1].Name
                        + QLatin1Char('>'));
                    ahead.pop_front();
                    ahead.pop_front();
                    break;
                }
            }
            put(TagText(t, u">", depth, unit, ownLines));
            // Raised after the tag is written, so it applies to the content only.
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

// Index 0 gives two spaces and 2 a tab; any other value, in range or not, gives four spaces.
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

// Counts the bytes UTF-8 would take without encoding the text. A surrogate pair is 4 bytes for two
// units; a lone surrogate counts 3, as any other unit from U+0800 up does.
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

// Uses Qt's wider notion of space, so a text of no-break spaces is blank too, as is an empty one.
bool IsBlank(QStringView s)
{
    for (QChar c : s) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

// Exactly one outcome is reported: isEmpty, cancelled, isError, or an output with its status line.
// The cancel flag may be null and must stay alive until the call returns.
Result Reformat(const QString& text, int indentIndex, bool minify, bool attributePerLine, bool removeComments,
                const std::atomic_bool* cancel)
{
    Result r;
    if (IsBlank(text)) {
        r.isEmpty = true;
        r.status = EmptyPrompt();
        return r;
    }
    XmlFormatter f;
    f.SetCancelFlag(cancel);
    QString out = f.Format(text, IndentUnit(indentIndex), minify, attributePerLine, removeComments);
    // Has to come before the error test: a cancelled run has neither message nor output and would
    // otherwise be reported as well-formed.
    if (f.Cancelled()) {
        r.cancelled = true;
        return r;
    }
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
        // CR LF is counted once, at its LF: a, CR LF, b, CR, c makes three lines.
        if (c == u'\n' || (c == u'\r' && !(i + 1 < n && out[i + 1] == u'\n')))
            ++lines;
    }
    r.status = QStringLiteral("Well-formed XML: ") + Gearloft::FormatCount(Utf8Length(text)) + QStringLiteral(" bytes in, ")
        + Gearloft::FormatCount(Utf8Length(out)) + QStringLiteral(" out, ") + Gearloft::FormatCount(lines)
        + (lines == 1 ? QStringLiteral(" line.") : QStringLiteral(" lines."));
    // Moved only after the status has measured out.
    r.output = std::move(out);
    return r;
}

// All on one line, so formatting visibly changes it. It takes the layout through short text
// elements, a CDATA section, a comment, an empty tag and an empty pair.
QString Sample()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- Books on the shelf --><catalog updated=\"2024-05-01\">"
        "<book id=\"bk101\" lang=\"en\"><title>Gears and Levers</title><author>Ada</author>"
        "<price currency=\"EUR\">24.95</price><description><![CDATA[Covers <gears> & <levers>.]]></description></book>"
        "<book id=\"bk102\"><title>Small Machines</title><tags/><notes></notes></book></catalog>");
}

} // namespace XmlFormatterLogic
