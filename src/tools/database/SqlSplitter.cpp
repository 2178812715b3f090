#include "tools/database/SqlSplitter.h"

#include <sqlite3.h>

#include <string>

namespace SqlSplitter {

namespace {

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r';
}

bool IsLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

QStringView Trim(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && IsBlank(s[a]))
        ++a;
    while (b > a && IsBlank(s[b - 1]))
        --b;
    return s.sliced(a, b - a);
}

bool LineCommentAt(QStringView s, qsizetype i)
{
    return s[i] == u'-' && i + 1 < s.size() && s[i + 1] == u'-';
}

bool BlockCommentAt(QStringView s, qsizetype i)
{
    return s[i] == u'/' && i + 1 < s.size() && s[i + 1] == u'*';
}

// Position of the line end that closes a line comment opened at i, or n.
qsizetype LineCommentEnd(QStringView s, qsizetype i)
{
    qsizetype j = i + 2;
    while (j < s.size() && s[j] != u'\n' && s[j] != u'\r')
        ++j;
    return j;
}

// Position after the "*/" that closes a block comment opened at i, or n.
qsizetype BlockCommentEnd(QStringView s, qsizetype i)
{
    for (qsizetype j = i + 2; j + 1 < s.size(); ++j) {
        if (s[j] == u'*' && s[j + 1] == u'/')
            return j + 2;
    }
    return s.size();
}

qsizetype QuoteEnd(QStringView s, qsizetype i)
{
    const QChar q = s[i];
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s[j] == q) {
            if (j + 1 < s.size() && s[j + 1] == q) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return s.size();
}

// Position after the "]" that closes a bracketed name opened at i, or n.
qsizetype BracketEnd(QStringView s, qsizetype i)
{
    const qsizetype j = s.indexOf(u']', i + 1);
    return j < 0 ? s.size() : j + 1;
}

// Whether a statement ends at a semicolon is SQLite's own decision
// (sqlite3_complete), so a trigger body is cut exactly where SQLite would cut
// it. To stay linear, each call sees only the text since the last semicolon:
// inside a trigger body SQLite's scanner is in the same state after every
// semicolon that does not end the statement, and "CREATE TRIGGER t;" puts it
// into that state, so it stands in for the body read so far.
class Completeness {
public:
    // The text from the statement's start (or from the last semicolon inside
    // a trigger body) through the semicolon. True when the statement ends.
    bool EndsAt(QStringView segment)
    {
        mBuf.clear();
        if (mInTrigger)
            mBuf.append("CREATE TRIGGER t;");
        for (qsizetype k = 0; k < segment.size(); ++k) {
            char32_t c = segment[k].unicode();
            if (QChar::isHighSurrogate(c) && k + 1 < segment.size() && segment[k + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(char16_t(c), segment[k + 1].unicode());
                ++k;
            }
            // Our line comments also end at a lone CR, and a NUL would end
            // SQLite's C string early; neither changes where a word starts.
            if (c == '\r' || c == 0)
                c = c == 0 ? ' ' : '\n';
            AppendUtf8(c);
        }
        const bool done = sqlite3_complete(mBuf.c_str()) != 0;
        mInTrigger = !done;
        return done;
    }
    bool InTrigger() const { return mInTrigger; }

private:
    void AppendUtf8(char32_t c)
    {
        if (c < 0x80) {
            mBuf.push_back(char(c));
        } else if (c < 0x800) {
            mBuf.push_back(char(0xC0 | (c >> 6)));
            mBuf.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            mBuf.push_back(char(0xE0 | (c >> 12)));
            mBuf.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            mBuf.push_back(char(0x80 | (c & 0x3F)));
        } else {
            mBuf.push_back(char(0xF0 | (c >> 18)));
            mBuf.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            mBuf.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            mBuf.push_back(char(0x80 | (c & 0x3F)));
        }
    }

    std::string mBuf;
    bool mInTrigger = false;
};

} // namespace

QStringList Split(const QString& script)
{
    const QStringView s(script);
    const qsizetype n = s.size();
    QStringList out;
    Completeness complete;
    qsizetype start = 0, segment = 0, i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            i = QuoteEnd(s, i);
        } else if (c == u'[') {
            i = BracketEnd(s, i);
        } else if (LineCommentAt(s, i)) {
            i = LineCommentEnd(s, i);
        } else if (BlockCommentAt(s, i)) {
            i = BlockCommentEnd(s, i);
        } else if (c == u';') {
            ++i;
            if (!complete.EndsAt(s.sliced(segment, i - segment))) {
                segment = i; // the semicolon belongs to a trigger body
                continue;
            }
            const QStringView piece = s.sliced(start, i - 1 - start);
            if (HasContent(piece))
                out.append(Trim(piece).toString());
            start = segment = i;
        } else {
            ++i;
        }
    }
    if (start < n) {
        const QStringView piece = s.sliced(start);
        if (HasContent(piece))
            out.append(Trim(piece).toString());
    }
    return out;
}

QString LoneCRsToLFOutsideNames(const QString& script)
{
    qsizetype i = script.indexOf(u'\r');
    if (i < 0)
        return script;
    QString out = script;
    QChar* d = out.data();
    const QStringView s(script);
    const qsizetype n = s.size();
    // Read from the start: a name opened before the first CR may hold it.
    i = 0;
    const auto convert = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (d[k] == u'\r' && (k + 1 == n || d[k + 1] != u'\n'))
                d[k] = u'\n';
    };
    while (i < n) {
        const QChar c = s[i];
        qsizetype next = i + 1;
        if (c == u'"' || c == u'`') {
            next = QuoteEnd(s, i);       // a quoted name: kept as it is
        } else if (c == u'[') {
            next = BracketEnd(s, i);
        } else if (c == u'\'') {
            next = QuoteEnd(s, i);
            convert(i, next);
        } else if (LineCommentAt(s, i)) {
            next = LineCommentEnd(s, i); // stops before the CR, converted next
        } else if (BlockCommentAt(s, i)) {
            next = BlockCommentEnd(s, i);
            convert(i, next);
        } else {
            convert(i, next);
        }
        i = next;
    }
    return out;
}

QString StripComments(QStringView s)
{
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        if (LineCommentAt(s, i)) {
            i = LineCommentEnd(s, i);
        } else if (BlockCommentAt(s, i)) {
            i = BlockCommentEnd(s, i);
        } else {
            out += s[i];
            ++i;
        }
    }
    return out;
}

QString FirstKeyword(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size()) {
        if (IsBlank(s[i]))
            ++i;
        else if (LineCommentAt(s, i))
            i = LineCommentEnd(s, i);
        else if (BlockCommentAt(s, i))
            i = BlockCommentEnd(s, i);
        else
            break;
    }
    const qsizetype begin = i;
    while (i < s.size() && IsLetter(s[i]))
        ++i;
    return s.sliced(begin, i - begin).toString().toUpper();
}

bool HasContent(QStringView text)
{
    if (!FirstKeyword(text).isEmpty())
        return true;
    return !Trim(StripComments(text)).isEmpty();
}

QString JoinChars(QStringView text, qsizetype first, qsizetype stop)
{
    if (stop <= first)
        return QString();
    return text.sliced(first, stop - first).toString();
}

} // namespace SqlSplitter
