#pragma once
// What the two preview views compute, on QtCore only: the page texts, the
// status counts, the split between editor and viewer, and which navigations
// the viewer may follow.
#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>

namespace PreviewLogic {

// ---- Markdown preview -------------------------------------------------

// The locked-down page around a rendered fragment.
QString MarkdownPage(const QString& fragment);
// The script that swaps the fragment into a loaded page's container "c".
QString MarkdownUpdateScript(const QString& fragment);
// A JSON string value (quotes included) that JavaScript reads back exactly.
QString JsonString(const QString& text);
// "N words, N characters, N lines".
QString MarkdownStatus(const QString& text);
QString MarkdownSample();

// One conversion, as the view runs it off the UI thread. Either `error` is
// set, or `fragment` and `status` are (and `page` or `script`, as asked).
struct MarkdownRender {
    bool ok = false;
    QString error;    // "Could not render this Markdown: ..."
    QString fragment;
    QByteArray page;  // UTF-8; set when the page is not loaded yet, or the
                      // fragment is too large to hand over as a script
    QString script;   // set otherwise
    QString status;
};
// Above this many characters a fragment goes to the viewer as a new page:
// the engine drops scripts this large.
constexpr qsizetype kMaxScriptFragment = 4 * 1024 * 1024;
MarkdownRender RenderMarkdown(const QString& text, bool pageLoaded);

// ---- HTML preview -----------------------------------------------------

// The meta tag that forbids every script of the page.
QString ScriptBlockTag();
// The typed document, with the script-blocking tag put in unless scripts run.
QString HtmlPageSource(const QString& text, bool runScripts);
// The copy for the desktop's browser. Unless scripts run, the tag comes
// before every byte of the page (after a leading doctype only), so the
// parser puts it in the head it makes whatever the page holds.
QString BrowserPageSource(const QString& text, bool runScripts);
// One render of the HTML preview: the page as UTF-8 and the status line.
struct HtmlRender {
    QByteArray page;
    QString status;
};
HtmlRender RenderHtml(const QString& text, bool runScripts);
// "N characters, N lines".
QString HtmlStatus(const QString& text);
QString HtmlSample();

// ---- Shared -----------------------------------------------------------

struct TextCounts {
    qint64 words = 0;
    qint64 characters = 0; // code points, line endings included
    qint64 lines = 0;
};
TextCounts Count(const QString& text);

// Editor, preview label and viewer for a view of `size`. viewport: 0 fits
// the viewer to the width, 1 is the tablet width, 2 the phone width.
struct SplitGeometry {
    QRect input;
    QRect previewLabel;
    QRect viewer;
};
SplitGeometry Split(QSize size, int viewport);

// A scroll offset the page reported, as a whole number of pixels.
qint64 ScrollOffset(double y);

// The processor time a page's own work may take without an answer (see
// IsHung).
constexpr qint64 kHangOwnWorkMs = 10000;

// What the page watch knows of a page's process that has not answered it
// since its last answer. The watch asks the page for an answer once a tick.
struct HangReading {
    // Processor time the process's main thread (scripts, parsing, layout)
    // used since the last answer, in ms; -1 when it cannot be read.
    qint64 workMs = -1;
    // Ticks in a row that brought neither an answer nor work of that thread
    // (all silent ticks when the work cannot be read).
    qint64 stillTicks = 0;
    // A new page of ours was asked for in the process, which already ran
    // then, and is not in it yet (its bytes wait for an answer, or the old
    // document still runs its leaving handlers): its work is that of the
    // pages before, and it holds the new one back.
    bool newPageWaits = false;
    // The process has answered since it started.
    bool answeredBefore = false;
    // The budget for the page's own work (tests lower it).
    qint64 ownWorkLimitMs = kHangOwnWorkMs;
    // How many times the processor time a fixed piece of work took since the
    // last answer is of the least it ever took (1: full pace). Other work on
    // the machine slows each processor, so the same work of the page takes
    // more of its time: the budgets stretch by as much, up to
    // kMaxHangSlowdown.
    double slowdown = 1.0;
};

constexpr double kMaxHangSlowdown = 4.0;

// The slowdown (see HangReading) from the processor times a fixed piece of
// work took: their mean since the last answer and the least ever (ns). Each
// time counts at most kMaxHangSlowdown times the least, so that one taken
// while the processor was away for long does not stand for the rest.
double Slowdown(double sumNs, qint64 count, qint64 leastNs);

// The tick of the page watch, in ms.
constexpr int kHangWatchTickMs = 250;

// Whether a page that has not answered counts as hung. Its work decides,
// not the time it takes: a busy machine slows a page, but does not make it
// work more. A page's own work (a load script, parsing, layout, scripts later
// on) counts as hung once it has kept the main thread busy for 10 s of
// processor time without a pause to answer: browsers let a script run about
// that long before they offer to stop it, and parsing and layout pause many
// times a second. A process that holds back a new page is ended after 0.5 s
// of work, since the page it shows is going anyway; 2 s while it has not
// answered since it started (starting takes a small part of that). A
// thread that does no work and does not answer waits for something that
// may never come: hung after 30 s of such ticks (10 s while a new page
// waits), and without a reading of its work every silent tick counts so.
// Work is counted at the processor's full pace: a busy machine does not use
// up a page's budget.
bool IsHung(const HangReading& reading);

// The processor time (user and system, in clock ticks) in the text of a
// process's /proc/<pid>/stat; -1 when the text does not hold it.
qint64 ProcStatCpuTicks(const QByteArray& stat);

// ---- Page tracking ----------------------------------------------------

// What the viewer's current document says of itself: the address it noted
// when it was made (empty where the engine ran no note), its address now and
// its load state. `freshProcess`: it runs in a process started since the
// newest request of the pending page, which was given no other page of ours.
struct DocumentAnswer {
    bool valid = false; // the engine answered at all
    QString note;
    QString url;
    QString readyState;
    bool freshProcess = false;
};

// Follows the viewer's newest page from its request to the moment it counts
// as shown, from the engine's reports alone, which may come in any order,
// late, twice or never. Each report returns the next step. A page counts as
// shown only once the engine's current document says it is that page and is
// complete; every wait has a way out: each tick asks the document again, and
// a load that is gone (cut by another load, failed, or without a word of the
// engine while another document stays) is asked for again, a bounded number
// of times, then once in a fresh process; one lost to the page before's own
// navigations goes to a fresh process at once (NavigationAsked).
class PageTracker {
public:
    enum class Action {
        None,
        AskDocument, // ask the current document (Question() numbers the question)
        RequestPage, // load Pending(); only its address is served from now on
        EndProcess,  // end the page's process: a fresh one gets the page
        CountShown,  // Current() is shown: say so
        Stop,        // the page is closed and nothing is shown
    };
    enum class LoadEnd { Succeeded, Failed, Stopped };
    enum class Document { Unknown, Other, PendingLoading, PendingComplete };

    // Requests of a page again in the process that shows it, ends of that
    // process for it, and loads of it in a fresh process after one ended.
    static constexpr int kMaxRequestsAgain = 3;
    static constexpr int kMaxProcessEnds = 1;
    static constexpr int kMaxFreshLoads = 2;
    static constexpr int kMaxRequests = 1 + kMaxRequestsAgain + kMaxFreshLoads;
    // Ticks in a row without a word of the page's load (nor its bytes held
    // back by the watch) after which another document means it is gone.
    static constexpr int kSilentTicks = 6;
    // Main-frame navigations of the page before, refused, after the
    // request's own navigation was let go, that (with its document still
    // the page before's when asked after the last of them) make the request
    // lost to the page before (see NavigationAsked).
    static constexpr int kLostToPageBefore = 2;

    PageTracker(const QString& scheme, const QString& host);

    // A new newest page: RequestPage.
    Action NewPage();
    // The engine's reports of main-frame loads, of any address.
    Action LoadStarted(const QUrl& url);
    Action LoadEnded(const QUrl& url, LoadEnd end);
    // The engine asked whether the main frame may go to `url`, and the view
    // let it (`allowed`) or refused. A page before the new one that keeps
    // navigating after the request's own navigation was let go can cut it
    // again and again (a page that reloads itself: its reload, though
    // refused, takes the request's place, before or after its bytes were
    // served), and asking again in that process meets the same race. Rule:
    // once the request's own navigation was let go, then at least
    // kLostToPageBefore main-frame navigations were refused, and a question
    // asked after the last of those is answered by a document that is not
    // the new page, the request is lost to the page before: its process is
    // ended (once a page) and the page loads in a fresh one. Events and
    // counts decide, never the time: a request that comes in after such
    // refusals answers as the new page and is counted.
    Action NavigationAsked(const QUrl& url, bool allowed);
    // The scheme handler: the engine asked for / was given bytes at `url`.
    Action BytesAsked(const QUrl& url);
    Action BytesServed(const QUrl& url);
    // A new page process runs; the one before has gone (ownHang: the watch
    // ended it for a hang of the pending page's own).
    Action ProcessChanged();
    Action ProcessGone(bool ownHang);
    // The viewer's timer, while a page is pending; `bytesHeld`: the watch
    // holds its bytes back until the process before answers.
    Action Tick(bool bytesHeld);
    // The answer to question `question`.
    Action Answer(quint64 question, const DocumentAnswer& answer);

    QUrl Pending() const { return mPending; }
    QUrl Current() const { return mCurrent; }
    quint64 Question() const { return mQuestion; }
    // Requests of the pending page so far (of the page shown last, once it
    // is shown).
    int Requests() const { return mRequests; }
    bool Ending() const { return mEnding; }
    Document Judge(const DocumentAnswer& answer) const;

private:
    Action Request();
    Action Again();
    Action Ask();
    bool IsPending(const QUrl& url) const;
    // Whether `url` is any request of the newest page: all carry its text.
    bool IsNewest(const QUrl& url) const;
    void NewEpoch();
    // Starts the count of the page before's navigations over.
    void ForgetPageBefore();
    Action LostToPageBefore();

    QString mScheme;
    QString mHost;
    quint64 mSerial = 0;
    static constexpr qsizetype kMaxEarlier = 16;
    QUrl mPending;
    QUrl mCurrent;
    QList<QUrl> mEarlier;     // the latest requests made before the pending one
    QList<QUrl> mNewest;      // the requests of the newest page so far
    int mRequests = 0;
    int mRequestsAgain = 0;
    int mProcessEnds = 0;
    int mFreshLoads = 0;
    bool mEnding = false;     // EndProcess asked; the process's end decides
    bool mDisplaced = false;  // another load started since the request
    bool mFailed = false;     // the request's own load ended, not as shown
    bool mSign = false;       // a word of the request's load since the last tick
    bool mLetGo = false;      // the request's own navigation was let go
    int mRefusedSince = 0;    // main-frame navigations refused since then
    quint64 mLostAt = 0;      // the last question asked before the refusal that made kLostToPageBefore
    int mSilentTicks = 0;
    quint64 mEvidence = 0;    // the last question asked before the latest sign the request is gone
    quint64 mQuestion = 0;
    quint64 mEpochStart = 1;  // the first question whose answer counts
};

// ---- Navigation -------------------------------------------------------

enum class NavigationKind { LinkClicked, Typed, FormSubmitted, BackForward, Reload, Redirect, Other };
enum class NavigationAction { Load, OpenOutside, Refuse };

struct NavigationRequest {
    QUrl url;
    NavigationKind kind = NavigationKind::Other;
    bool mainFrame = true;
    bool userInitiated = false; // the user activated a link with this very address
    QUrl pendingPage;           // the page the view itself is loading, if any
    QUrl currentPage;           // the page shown now
};
// The viewer follows only its own page loads and jumps within the shown
// page; a user's click on an http, https or mailto link goes to the desktop;
// everything else is refused.
NavigationAction DecideNavigation(const NavigationRequest& request);
// Whether an address may be handed to the desktop's browser or mail program.
bool OpensOutside(const QUrl& url);

// Pairs the user's activations of links (a click, Enter) with the
// navigations that would leave the viewer. The link under an activation is
// looked up in the page, which answers later; a navigation that arrives
// before the answer waits for it. Each activation lets one navigation to its
// own link out; nothing else goes.
class LinkActivations {
public:
    enum class Verdict { Open, Wait, Refuse };

    // A real activation began; returns its number for Resolve.
    quint64 Begin();
    // The link under activation `id` (empty: none). Returns the address to
    // hand out now when a navigation to it already waits, else an empty one.
    QUrl Resolve(quint64 id, const QUrl& link);
    // A navigation that would leave the viewer.
    Verdict Offer(const QUrl& url);
    // A new page: earlier activations count no more.
    void Reset();

private:
    static constexpr int kMaxWaiting = 16;
    quint64 mLast = 0;
    quint64 mOpen = 0; // the activation whose link is being looked up
    QUrl mLink;        // the activated link, until a navigation takes it
    QList<QUrl> mWaiting;
};

} // namespace PreviewLogic
