#include "tools/text/RegExpRun.h"
#include "common/Format.h"
#include "textutil/UnicodeUtil.h"

#include <QRegularExpression>
#include <QRegularExpressionMatch>

namespace RegExpRun {

QString SamplePattern() { return QStringLiteral("(\\w+)@(\\w+)\\.com"); }
QString SampleReplacement() { return QStringLiteral("\\2: \\1"); }
QString SampleText()
{
    return QStringLiteral("anna@example.com\nbert@mailhost.com\ncarla@nonprofit.org\nnot an email");
}
QString EmptyPrompt() { return QStringLiteral("Enter a regular expression."); }

namespace {

// UTF-16 index -> code-point index, walking from the last position asked for.
// Match positions mostly move forward, so a run stays linear.
class PositionMap {
public:
    explicit PositionMap(const QString& text) : mText(text)
    {
        for (QChar c : text) {
            if (c.isSurrogate()) {
                mSurrogates = true;
                break;
            }
        }
    }

    qsizetype ToCodePoint(qsizetype u16)
    {
        if (!mSurrogates)
            return u16;
        if (u16 < mU16) {
            mU16 = 0;
            mCp = 0;
        }
        const QChar* d = mText.constData();
        while (mU16 < u16) {
            if (d[mU16].isHighSurrogate() && mU16 + 1 < mText.size() && d[mU16 + 1].isLowSurrogate())
                mU16 += 2;
            else
                mU16 += 1;
            ++mCp;
        }
        return mCp;
    }

private:
    const QString& mText;
    bool mSurrogates = false;
    qsizetype mU16 = 0;
    qsizetype mCp = 0;
};

// \N (one or two digits, as many as name a group) stands for group N; any
// other backslash is kept as written.
void AppendReplacement(QString& out, const QString& repl, const QRegularExpressionMatch& m, int groups)
{
    const qsizetype n = repl.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = repl[i];
        if (c == u'\\' && i + 1 < n) {
            const int d1 = repl[i + 1].digitValue();
            if (d1 > 0 && d1 <= groups) {
                int no = d1;
                qsizetype used = 1;
                if (i + 2 < n) {
                    const int d2 = repl[i + 2].digitValue();
                    if (d2 >= 0 && no * 10 + d2 <= groups) {
                        no = no * 10 + d2;
                        used = 2;
                    }
                }
                out += m.capturedView(no);
                i += used;
                continue;
            }
        }
        out += c;
    }
}

QString Failure()
{
    return QStringLiteral("Could not run that pattern: the search hit the engine's backtracking limit. "
                          "Simplify the pattern (nested repeats such as (a+)+ can take exponential time).");
}

} // namespace

Result Run(const QString& pattern, const QString& replacement, const QString& text, const Options& o,
           const std::atomic<bool>* cancel)
{
    Result r;
    if (pattern.isEmpty()) {
        r.status = EmptyPrompt();
        return r;
    }
    QRegularExpression::PatternOptions opts = QRegularExpression::NoPatternOption;
    if (o.ignoreCase)
        opts |= QRegularExpression::CaseInsensitiveOption;
    if (o.dotAll)
        opts |= QRegularExpression::DotMatchesEverythingOption;
    if (o.multiline)
        opts |= QRegularExpression::MultilineOption;
    const QString limited = QStringLiteral("(*LIMIT_MATCH=%1)(*LIMIT_DEPTH=%2)").arg(MatchLimit).arg(DepthLimit) + pattern;
    const QRegularExpression re(limited, opts);
    if (!re.isValid()) {
        r.status = QStringLiteral("Invalid pattern: ") + re.errorString();
        r.isError = true;
        return r;
    }
    const int groups = re.captureCount();

    PositionMap pos(text);
    QString list;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    auto fail = [&]() {
        r = Result{};
        r.status = Failure();
        r.isError = true;
        return r;
    };

    QRegularExpressionMatchIterator it = re.globalMatch(text);
    qint64 steps = 0;
    bool lastWasEmpty = false;
    while (it.hasNext()) {
        if (cancel && (++steps & 255) == 0 && cancel->load(std::memory_order_relaxed)) {
            r = Result{};
            r.cancelled = true;
            return r;
        }
        const QRegularExpressionMatch m = it.next();
        if (!m.isValid())
            return fail();
        if (!m.hasMatch())
            break;
        if (r.count < MaxListed) {
            ++r.count;
            const QStringView w = m.capturedView(0);
            const qsizetype start = pos.ToCodePoint(m.capturedStart(0));
            const qsizetype end = start + UnicodeUtil::CodePointCount(w);
            if (!list.isEmpty())
                list += QLatin1Char('\n');
            list += QLatin1Char('#') + QString::number(r.count) + QStringLiteral("  [") + QString::number(start)
                + QLatin1Char('-') + QString::number(end) + QStringLiteral("]  ");
            list += w;
            if (!w.isEmpty())
                r.highlights.push_back({m.capturedStart(0), w.size(), false});
            for (int g = 1; g <= groups; ++g) {
                const QStringView gv = m.capturedView(g);
                list += QStringLiteral("\n      group ") + QString::number(g) + QStringLiteral(": ");
                list += gv;
                if (!gv.isEmpty())
                    r.highlights.push_back({m.capturedStart(g), gv.size(), true});
            }
        }
        out += QStringView(text).mid(copied, m.capturedStart(0) - copied);
        AppendReplacement(out, replacement, m, groups);
        copied = m.capturedEnd(0);
        lastWasEmpty = m.capturedLength(0) == 0;
    }
    // The iterator ends silently when the engine gives up (match or depth
    // limit); repeat the search it would have made next and look at that.
    qsizetype resume = copied;
    if (lastWasEmpty && resume < text.size())
        resume += (text[resume].isHighSurrogate() && resume + 1 < text.size()) ? 2 : 1;
    if (resume <= text.size() && !re.match(text, resume).isValid())
        return fail();
    out += QStringView(text).mid(copied);

    r.matches = list;
    r.replaced = out;
    if (r.count == 0) {
        r.status = QStringLiteral("No matches.");
    } else {
        r.status = Gearloft::FormatCount(r.count) + (r.count == 1 ? QStringLiteral(" match.") : QStringLiteral(" matches."));
        if (r.count >= MaxListed)
            r.status += QStringLiteral(" (Showing the first ") + Gearloft::FormatCount(MaxListed) + QStringLiteral(".)");
    }
    return r;
}

} // namespace RegExpRun
