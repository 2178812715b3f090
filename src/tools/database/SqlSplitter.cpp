#include "tools/database/SqlSplitter.h"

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

bool OpensTrigger(QStringView piece)
{
    const QString probe = Trim(StripComments(piece)).toString().toUpper();
    const bool prefix = probe.startsWith(QLatin1String("CREATE TRIGGER"))
                        || probe.startsWith(QLatin1String("CREATE TEMP TRIGGER"))
                        || probe.startsWith(QLatin1String("CREATE TEMPORARY TRIGGER"));
    return prefix && !probe.endsWith(QLatin1String("END"));
}

} // namespace

QStringList Split(const QString& script)
{
    const QStringView s(script);
    const qsizetype n = s.size();
    QStringList out;
    qsizetype start = 0, i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            i = QuoteEnd(s, i);
        } else if (LineCommentAt(s, i)) {
            i = LineCommentEnd(s, i);
        } else if (BlockCommentAt(s, i)) {
            i = BlockCommentEnd(s, i);
        } else if (c == u';') {
            const QStringView piece = s.sliced(start, i - start);
            // The trigger test only matters for a statement that starts with
            // CREATE; skipping it otherwise keeps long scripts linear.
            const QStringView head = Trim(piece);
            const bool maybeTrigger = head.startsWith(u'c', Qt::CaseInsensitive) || head.startsWith(u'-')
                                      || head.startsWith(u'/');
            if (maybeTrigger && OpensTrigger(piece)) {
                ++i;
                continue;
            }
            if (HasContent(piece))
                out.append(Trim(piece).toString());
            ++i;
            start = i;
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
