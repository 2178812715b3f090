#include "tools/preview/PreviewLogic.h"

#include "common/Exceptions.h"
#include "common/Format.h"
#include "markdown/ToHTML.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <exception>

namespace PreviewLogic {

namespace {

const QString kStyle = QStringLiteral(
    "body{font:14px/1.55 -apple-system,BlinkMacSystemFont,Segoe UI,Roboto,sans-serif;margin:16px 20px;color:#1d1d1f;background:#fff}"
    "h1,h2{border-bottom:1px solid #d8d8dc;padding-bottom:.3em}"
    "h1,h2,h3,h4{line-height:1.25;margin:1.2em 0 .5em}"
    "code{font:12.5px/1.4 Menlo,Consolas,monospace;background:rgba(127,127,127,.18);padding:.15em .35em;border-radius:5px}"
    "pre{background:rgba(127,127,127,.14);padding:12px 14px;border-radius:8px;overflow:auto}"
    "pre code{background:none;padding:0}"
    "blockquote{margin:1em 0;padding:0 1em;color:#6b6b70;border-left:4px solid #c8c8cc}"
    "a{color:#0a66d8}"
    "img{max-width:100%}"
    "hr{border:0;border-top:1px solid #d8d8dc}"
    "table{border-collapse:collapse}"
    "td,th{border:1px solid #c8c8cc;padding:5px 10px}"
    "@media (prefers-color-scheme:dark){body{color:#e6e6e8;background:#1e1e20}h1,h2,hr{border-color:#48484c}"
    "blockquote{color:#a0a0a8;border-color:#58585c}a{color:#6cb2ff}td,th{border-color:#58585c}}");

const QString kPageHead = QStringLiteral(
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src https: data:; style-src 'unsafe-inline'\">"
    "<meta name=\"color-scheme\" content=\"light dark\">"
    "<style>");
const QString kPageBody = QStringLiteral("</style></head><body><div id=\"c\">");
const QString kPageTail = QStringLiteral("</div></body></html>");

inline char16_t LowerAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// First place of an ASCII mark in the text, ignoring the case of ASCII
// letters only, so positions always refer to the text as typed.
qsizetype FindAsciiNoCase(QStringView text, QLatin1StringView mark)
{
    const qsizetype n = mark.size();
    if (n == 0 || text.size() < n)
        return -1;
    const char16_t first = char16_t(mark.at(0).unicode());
    const qsizetype last = text.size() - n;
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i <= last; ++i) {
        if (LowerAscii(data[i]) != first)
            continue;
        qsizetype k = 1;
        while (k < n && LowerAscii(data[i + k]) == char16_t(mark.at(k).unicode()))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

QString Plural(qint64 n, const char* one, const char* many)
{
    return Gearloft::FormatCount(n) + QLatin1String(n == 1 ? one : many);
}

} // namespace

QString MarkdownPage(const QString& fragment)
{
    QString page;
    page.reserve(kPageHead.size() + kStyle.size() + kPageBody.size() + fragment.size() + kPageTail.size());
    page += kPageHead;
    page += kStyle;
    page += kPageBody;
    page += fragment;
    page += kPageTail;
    return page;
}

QString JsonString(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    out += QLatin1Char('"');
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            // Control characters must be escaped; the two line separators
            // end a line in older script engines, so escape them too.
            if (c < 0x20 || c == 0x2028 || c == 0x2029) {
                out += QLatin1String("\\u");
                out += QLatin1Char(hex[(c >> 12) & 15]);
                out += QLatin1Char(hex[(c >> 8) & 15]);
                out += QLatin1Char(hex[(c >> 4) & 15]);
                out += QLatin1Char(hex[c & 15]);
            } else {
                out += qc;
            }
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString MarkdownUpdateScript(const QString& fragment)
{
    return QStringLiteral("document.getElementById('c').innerHTML = ({\"html\":") + JsonString(fragment)
        + QStringLiteral("}).html;");
}

TextCounts Count(const QString& text)
{
    TextCounts counts;
    bool inWord = false;
    qint64 breaks = 0;
    const qsizetype n = text.size();
    const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(data[i - 1]))
            continue; // the pair counts once, at its high half
        ++counts.characters;
        if (c == u'\r') {
            ++breaks;
            if (i + 1 < n && data[i + 1] == u'\n') {
                ++i;
                ++counts.characters;
            }
            inWord = false;
        } else if (c == u'\n') {
            ++breaks;
            inWord = false;
        } else if (c == u' ') {
            inWord = false;
        } else if (!inWord) {
            // Only spaces and line endings split words; a piece made only of
            // other white space (a tab alone) is trimmed to nothing.
            if (!QChar::isSpace(c)) {
                inWord = true;
                ++counts.words;
            } else {
                qsizetype j = i + 1;
                while (j < n && data[j] != u' ' && data[j] != u'\r' && data[j] != u'\n' && QChar::isSpace(data[j]))
                    ++j;
                if (j < n && data[j] != u' ' && data[j] != u'\r' && data[j] != u'\n') {
                    inWord = true;
                    ++counts.words;
                }
                counts.characters += j - i - 1;
                i = j - 1;
            }
        }
    }
    counts.lines = n == 0 ? 0 : breaks + 1;
    return counts;
}

QString MarkdownStatus(const QString& text)
{
    const TextCounts c = Count(text);
    return Plural(c.words, " word, ", " words, ") + Gearloft::FormatCount(c.characters)
        + QLatin1String(" characters, ") + Plural(c.lines, " line", " lines");
}

QString HtmlStatus(const QString& text)
{
    const TextCounts c = Count(text);
    return Gearloft::FormatCount(c.characters) + QLatin1String(" characters, ") + Plural(c.lines, " line", " lines");
}

MarkdownRender RenderMarkdown(const QString& text, bool pageLoaded)
{
    MarkdownRender r;
    try {
        r.fragment = DozevazaDed::ToHTML(text);
    } catch (const std::bad_alloc&) {
        r.error = QStringLiteral("Could not render this Markdown: out of memory");
        return r;
    } catch (const std::exception& e) {
        r.error = QStringLiteral("Could not render this Markdown: ") + Gearloft::ExceptionMessage(e);
        return r;
    }
    if (pageLoaded && r.fragment.size() <= kMaxScriptFragment)
        r.script = MarkdownUpdateScript(r.fragment);
    else
        r.page = MarkdownPage(r.fragment).toUtf8();
    r.status = MarkdownStatus(text);
    r.ok = true;
    return r;
}

QString MarkdownSample()
{
    return QStringList{
        QStringLiteral("# Markdown Preview"),
        QString(),
        QStringLiteral("Write **Markdown** on the left and see it rendered on the right as you type."),
        QString(),
        QStringLiteral("## What works"),
        QString(),
        QStringLiteral("- *Emphasis*, **strong text** and `inline code`"),
        QStringLiteral("- [Links](https://www.markdownguide.org/basic-syntax/) open in your browser"),
        QStringLiteral("- Lists, quotes and code blocks"),
        QString(),
        QStringLiteral("1. First step"),
        QStringLiteral("2. Second step"),
        QStringLiteral("3. Third step"),
        QString(),
        QStringLiteral("> A block quote makes a good aside."),
        QString(),
        QStringLiteral("```json"),
        QStringLiteral("{ \"name\": \"Gearloft\", \"tools\": 18 }"),
        QStringLiteral("```"),
        QString(),
        QStringLiteral("---"),
        QString(),
        QStringLiteral("Open a .md file, paste from the clipboard, or just start typing."),
    }.join(QLatin1Char('\n'));
}

QString ScriptBlockTag()
{
    return QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\">");
}

QString HtmlPageSource(const QString& text, bool runScripts)
{
    if (runScripts)
        return text;
    static const char* const marks[] = {"<head", "<html", "<!doctype"};
    for (const char* mark : marks) {
        const qsizetype at = FindAsciiNoCase(text, QLatin1StringView(mark));
        if (at < 0)
            continue;
        const qsizetype close = text.indexOf(QLatin1Char('>'), at);
        if (close < 0)
            continue;
        return text.left(close + 1) + ScriptBlockTag() + text.mid(close + 1);
    }
    return ScriptBlockTag() + text;
}

QString BrowserPageSource(const QString& text, bool runScripts)
{
    if (runScripts)
        return text;
    // Only blanks may come before a doctype, and its first ">" always ends
    // it (even inside a quoted identifier); the doctype keeps the page's
    // standards mode and the tag still opens the head. Anything else goes
    // after the tag.
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text.at(i).unicode();
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
            break;
        ++i;
    }
    if (FindAsciiNoCase(QStringView(text).mid(i, 9), QLatin1StringView("<!doctype")) == 0) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), i);
        if (close >= 0)
            return text.left(close + 1) + ScriptBlockTag() + text.mid(close + 1);
    }
    return ScriptBlockTag() + text;
}

HtmlRender RenderHtml(const QString& text, bool runScripts)
{
    return HtmlRender{HtmlPageSource(text, runScripts).toUtf8(), HtmlStatus(text)};
}

QString HtmlSample()
{
    return QStringList{
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("  <meta charset=\"utf-8\">"),
        QStringLiteral("  <title>Hello</title>"),
        QStringLiteral("  <style>"),
        QStringLiteral("    body { font-family: -apple-system, Helvetica, sans-serif; margin: 2rem; }"),
        QStringLiteral("    h1 { color: #0a66d8; }"),
        QStringLiteral("    .card { border: 1px solid #ccc; border-radius: 10px; padding: 1rem; max-width: 24rem; }"),
        QStringLiteral("    button { padding: .4rem .9rem; border-radius: 6px; }"),
        QStringLiteral("  </style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("  <h1>Hello, Gearloft!</h1>"),
        QStringLiteral("  <div class=\"card\">"),
        QStringLiteral("    <p>Edit the HTML above and this preview updates as you type.</p>"),
        QStringLiteral("    <ul>"),
        QStringLiteral("      <li>Resize the preview with Tablet or Phone</li>"),
        QStringLiteral("      <li>Tick <b>Run scripts</b> to try the button</li>"),
        QStringLiteral("    </ul>"),
        QStringLiteral("    <button onclick=\"this.textContent = 'Clicked!'\">Click me</button>"),
        QStringLiteral("  </div>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    }.join(QLatin1Char('\n'));
}

SplitGeometry Split(QSize size, int viewport)
{
    const int h = size.height();
    const int w = size.width();
    const int half = (h - 180) / 2;
    SplitGeometry g;
    g.input = QRect(12, 72, w - 24, half);
    g.previewLabel = QRect(12, 72 + half + 8, 300, 20);
    const int viewerTop = g.previewLabel.top() + 20;
    const int avail = w - 24;
    int target = avail;
    if (viewport == 1)
        target = 768;
    else if (viewport == 2)
        target = 390;
    const int width = qMin(avail, target);
    g.viewer = QRect((avail - width) / 2 + 12, viewerTop, width, (h - 80) - viewerTop);
    return g;
}

bool IsHung(const HangReading& r)
{
    constexpr qint64 kHeldBackWorkMs = 500;
    constexpr qint64 kStartingWorkMs = 2000;
    constexpr qint64 kStillTicks = 30000 / kHangWatchTickMs;
    constexpr qint64 kStillBeforeNewPageTicks = 10000 / kHangWatchTickMs;
    const qint64 work = !r.newPageWaits ? r.ownWorkLimitMs : r.answeredBefore ? kHeldBackWorkMs : kStartingWorkMs;
    const double pace = std::clamp(std::isfinite(r.slowdown) ? r.slowdown : 1.0, 1.0, kMaxHangSlowdown);
    if (r.workMs >= 0 && double(r.workMs) >= double(work) * pace)
        return true;
    return r.stillTicks >= (r.newPageWaits ? kStillBeforeNewPageTicks : kStillTicks);
}

double Slowdown(double sumNs, qint64 count, qint64 leastNs)
{
    if (count <= 0 || leastNs <= 0 || !(sumNs > 0))
        return 1.0;
    return std::clamp(sumNs / double(count) / double(leastNs), 1.0, kMaxHangSlowdown);
}

qint64 ProcStatCpuTicks(const QByteArray& stat)
{
    // "pid (name) state ppid ..."; the name may hold spaces and ')', so the
    // fields are counted from the last ')'. utime and stime are fields 14
    // and 15, the 12th and 13th after the name.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() < 13)
        return -1;
    bool userOk = false;
    bool systemOk = false;
    const qint64 user = fields[11].toLongLong(&userOk);
    const qint64 system = fields[12].toLongLong(&systemOk);
    if (!userOk || !systemOk || user < 0 || system < 0)
        return -1;
    return user + system;
}

qint64 ScrollOffset(double y)
{
    if (!std::isfinite(y) || y <= 0)
        return 0;
    if (y >= 9.0e15)
        return qint64(9.0e15);
    return qint64(std::llround(y));
}

// ---- Page tracking ----------------------------------------------------

PageTracker::PageTracker(const QString& scheme, const QString& host) : mScheme(scheme), mHost(host) {}

bool PageTracker::IsPending(const QUrl& url) const
{
    return !mPending.isEmpty() && url.adjusted(QUrl::RemoveFragment) == mPending;
}

bool PageTracker::IsNewest(const QUrl& url) const
{
    return !mPending.isEmpty() && mNewest.contains(url.adjusted(QUrl::RemoveFragment));
}

void PageTracker::NewEpoch()
{
    // Answers to questions asked before come from a document or a process
    // that may be gone.
    mEpochStart = mQuestion + 1;
}

PageTracker::Action PageTracker::NewPage()
{
    ++mSerial;
    mNewest.clear();
    mRequests = 0;
    mRequestsAgain = 0;
    mProcessEnds = 0;
    mFreshLoads = 0;
    return Request();
}

PageTracker::Action PageTracker::Request()
{
    // Each request has its own address, so that reports of an earlier one
    // are another page's and only the newest is served.
    if (!mPending.isEmpty()) {
        if (mEarlier.size() == kMaxEarlier)
            mEarlier.removeFirst();
        mEarlier.append(mPending);
    }
    ++mRequests;
    QString path = QStringLiteral("/page-%1").arg(mSerial);
    if (mRequests > 1)
        path += QStringLiteral("-%1").arg(mRequests);
    mPending = QUrl();
    mPending.setScheme(mScheme);
    mPending.setHost(mHost);
    mPending.setPath(path + QStringLiteral(".html"));
    mNewest.append(mPending);
    mDisplaced = false;
    mFailed = false;
    mSign = true;
    mSilentTicks = 0;
    mEvidence = mQuestion;
    ForgetPageBefore();
    NewEpoch();
    return Action::RequestPage;
}

void PageTracker::ForgetPageBefore()
{
    mLetGo = false;
    mRefusedSince = 0;
    mLostAt = 0;
}

PageTracker::Action PageTracker::LostToPageBefore()
{
    // Asking again in the same process meets the same race: a fresh one has
    // nothing before the page.
    if (mProcessEnds < kMaxProcessEnds) {
        ++mProcessEnds;
        mEnding = true;
        return Action::EndProcess;
    }
    return Again();
}

PageTracker::Action PageTracker::NavigationAsked(const QUrl& url, bool allowed)
{
    if (mPending.isEmpty() || mEnding)
        return Action::None;
    if (allowed) {
        if (IsPending(url))
            mLetGo = true;
        return Action::None;
    }
    if (!mLetGo)
        return Action::None;
    if (++mRefusedSince == kLostToPageBefore)
        mLostAt = mQuestion;
    // Whether the page before is still the document tells.
    return mRefusedSince >= kLostToPageBefore ? Ask() : Action::None;
}

PageTracker::Action PageTracker::Again()
{
    if (mRequestsAgain < kMaxRequestsAgain) {
        ++mRequestsAgain;
        return Request();
    }
    // The process keeps losing the page (a page before it that reloads
    // itself, say): a fresh one has nothing before it.
    if (mProcessEnds < kMaxProcessEnds) {
        ++mProcessEnds;
        mEnding = true;
        return Action::EndProcess;
    }
    // The requests are spent: the last one may still arrive, and each tick
    // asks.
    mDisplaced = false;
    mFailed = false;
    mSilentTicks = 0;
    return Action::None;
}

PageTracker::Action PageTracker::Ask()
{
    ++mQuestion;
    return Action::AskDocument;
}

PageTracker::Action PageTracker::LoadStarted(const QUrl& url)
{
    if (mPending.isEmpty() || mEnding)
        return Action::None;
    if (IsPending(url)) {
        mSign = true;
    } else if (!mEarlier.contains(url.adjusted(QUrl::RemoveFragment))) {
        // A frame has one load: a later one (the shown page reloading
        // itself, its script leaving) cuts the request's. A late start of
        // an earlier request of ours is no such load.
        mDisplaced = true;
        mEvidence = mQuestion;
    }
    return Action::None;
}

PageTracker::Action PageTracker::LoadEnded(const QUrl& url, LoadEnd end)
{
    if (mPending.isEmpty() || mEnding)
        return Action::None;
    if (IsPending(url)) {
        mSign = true;
        if (end != LoadEnd::Succeeded) {
            mFailed = true;
            mEvidence = mQuestion;
        }
    }
    // Whichever load it was, it may have closed the engine's loading
    // session, so that the pending load's own end never comes: the document
    // tells.
    return Ask();
}

PageTracker::Action PageTracker::BytesAsked(const QUrl& url)
{
    if (IsPending(url))
        mSign = true;
    return Action::None;
}

PageTracker::Action PageTracker::BytesServed(const QUrl& url)
{
    if (IsPending(url))
        mSign = true;
    return Action::None;
}

PageTracker::Action PageTracker::ProcessChanged()
{
    // A process started since holds no page before the pending one.
    ForgetPageBefore();
    NewEpoch();
    if (mPending.isEmpty() || mEnding)
        return Action::None;
    mSign = true;
    return Ask();
}

PageTracker::Action PageTracker::ProcessGone(bool ownHang)
{
    mEnding = false;
    mCurrent.clear();
    NewEpoch();
    if (!mPending.isEmpty() && !ownHang && mFreshLoads < kMaxFreshLoads) {
        ++mFreshLoads;
        return Request();
    }
    // A page that hung by itself is not loaded again.
    mPending.clear();
    return Action::Stop;
}

PageTracker::Action PageTracker::Tick(bool bytesHeld)
{
    if (mPending.isEmpty() || mEnding)
        return Action::None;
    // While the watch holds the bytes back, the process before is its
    // business.
    if (mSign || bytesHeld) {
        mSilentTicks = 0;
    } else if (++mSilentTicks == kSilentTicks) {
        mEvidence = mQuestion;
    }
    mSign = false;
    return Ask();
}

PageTracker::Document PageTracker::Judge(const DocumentAnswer& a) const
{
    if (!a.valid)
        return Document::Unknown;
    const bool complete = a.readyState == QLatin1String("complete");
    const Document pending = complete ? Document::PendingComplete : Document::PendingLoading;
    // A request made before the pending one of the same page may be the
    // one that came in (the later one cut, or still on its way): it is the
    // same text.
    if (!a.note.isEmpty())
        return IsNewest(QUrl(a.note)) ? pending : Document::Other;
    // Without a note the process tells: one started since the page was asked
    // for was given no other page of ours (the handler serves only the
    // newest), while in the one of the time only the page's own, unmoved
    // address names it. Never a blank or an error document.
    const QUrl url(a.url);
    if (url.scheme() != mScheme || url.host() != mHost)
        return Document::Other;
    return (a.freshProcess || IsNewest(url)) ? pending : Document::Other;
}

PageTracker::Action PageTracker::Answer(quint64 question, const DocumentAnswer& answer)
{
    if (mPending.isEmpty() || mEnding || question < mEpochStart || question > mQuestion)
        return Action::None;
    switch (Judge(answer)) {
    case Document::Unknown:
        return Action::None;
    case Document::PendingComplete: {
        // The address the document has, where it names a request of ours.
        const QUrl shown(answer.note.isEmpty() ? answer.url : answer.note);
        mCurrent = IsNewest(shown) ? shown.adjusted(QUrl::RemoveFragment) : mPending;
        mPending.clear();
        return Action::CountShown;
    }
    case Document::PendingLoading:
        // Its end may never be reported: the next tick asks again.
        mSign = true;
        return Action::None;
    case Document::Other:
        break;
    }
    if (mRefusedSince >= kLostToPageBefore && question > mLostAt)
        return LostToPageBefore();
    // Another document: the request is gone where a later load cut it, its
    // own load ended, or nothing was heard of it for ticks; else it is on
    // its way. Only a question asked after the sign it is gone tells: an
    // earlier one may have been answered before the page came in.
    if ((mDisplaced || mFailed || mSilentTicks >= kSilentTicks) && question > mEvidence)
        return Again();
    return Action::None;
}

bool OpensOutside(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.isValid()
        && !url.host().isEmpty();
}

quint64 LinkActivations::Begin()
{
    mOpen = ++mLast;
    mLink.clear();
    mWaiting.clear();
    return mOpen;
}

QUrl LinkActivations::Resolve(quint64 id, const QUrl& link)
{
    if (id == 0 || id != mOpen)
        return {};
    mOpen = 0;
    const QList<QUrl> waiting = std::exchange(mWaiting, {});
    if (link.isEmpty() || !link.isValid())
        return {};
    if (waiting.contains(link))
        return link;
    mLink = link;
    return {};
}

LinkActivations::Verdict LinkActivations::Offer(const QUrl& url)
{
    if (!mLink.isEmpty() && url == mLink) {
        mLink.clear();
        return Verdict::Open;
    }
    if (mOpen != 0) {
        if (mWaiting.size() < kMaxWaiting && !mWaiting.contains(url))
            mWaiting.append(url);
        return Verdict::Wait;
    }
    return Verdict::Refuse;
}

void LinkActivations::Reset()
{
    mOpen = 0;
    mLink.clear();
    mWaiting.clear();
}

NavigationAction DecideNavigation(const NavigationRequest& r)
{
    // The view's own load of its page.
    if (r.mainFrame && !r.pendingPage.isEmpty() && r.url == r.pendingPage)
        return NavigationAction::Load;
    // A jump to an anchor of the page shown now.
    if (r.mainFrame && r.url.hasFragment() && !r.currentPage.isEmpty()
        && r.url.adjusted(QUrl::RemoveFragment) == r.currentPage.adjusted(QUrl::RemoveFragment)
        && r.kind != NavigationKind::Reload && r.kind != NavigationKind::FormSubmitted)
        return NavigationAction::Load;
    // Inline frames whose content comes with the page itself.
    if (!r.mainFrame && r.kind != NavigationKind::LinkClicked) {
        const QString s = r.url.toString();
        if (s == QLatin1String("about:blank") || s == QLatin1String("about:srcdoc"))
            return NavigationAction::Load;
    }
    if (r.kind == NavigationKind::LinkClicked && r.userInitiated && OpensOutside(r.url))
        return NavigationAction::OpenOutside;
    return NavigationAction::Refuse;
}

} // namespace PreviewLogic
