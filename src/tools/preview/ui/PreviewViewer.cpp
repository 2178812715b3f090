#include "tools/preview/ui/PreviewViewer.h"

#include "app/Dialogs.h"
#include "tools/preview/ui/PageEngine.h"

#include <QBuffer>
#include <QChildEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWebEngineNewWindowRequest>
#include <QKeyEvent>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <cmath>
#include <csignal>
#include <ctime>
#include <unistd.h>

using PreviewLogic::NavigationAction;
using PreviewLogic::PageTracker;
using PreviewLogic::NavigationKind;

namespace {

// While page scripts may run, the page is asked every tick for a sign of
// life; how much its process works without one decides whether it is hung
// (PreviewLogic::IsHung), and a hung page has its process ended.
// While a page is pending, its document is asked this often whether it has
// come in: the engine may never report the end of a load. What follows an
// answer is the page tracking's call, bounded by counts (PageTracker).
constexpr int kTrackTickMs = 500;

// Looks up, in the application's world, the link under a point (CSS pixels)
// or the focused one; descends into same-origin frames. Answers the link's
// absolute address or an empty text.
const char* const kFindLinkScript = R"JS((function (x, y, byFocus) {
  var doc = document, el = null;
  for (var depth = 0; depth < 8; ++depth) {
    el = byFocus ? doc.activeElement : doc.elementFromPoint(x, y);
    if (!el || (el.localName !== 'iframe' && el.localName !== 'frame')) break;
    var inner = null;
    try { inner = el.contentDocument; } catch (e) { inner = null; }
    if (!inner) break;
    if (!byFocus) {
      var r = el.getBoundingClientRect();
      x -= r.left + el.clientLeft;
      y -= r.top + el.clientTop;
    }
    doc = inner;
  }
  for (var n = el; n; n = n.parentNode || n.host) {
    if (n.nodeType !== 1 || (n.localName !== 'a' && n.localName !== 'area')) continue;
    var raw = n.getAttribute('href');
    if (raw === null) raw = n.getAttributeNS('http://www.w3.org/1999/xlink', 'href');
    if (raw === null) continue;
    try { return new URL(raw, n.baseURI).href; } catch (e) { return ''; }
  }
  return '';
})(%1, %2, %3))JS";

// Every document of the viewer notes, in the application's world where the
// page's own scripts cannot reach it, the address it was made for; moving
// the address later (pushState, a fragment) leaves the note as it was.
const char* const kNotePageScript = "var gearloftPreviewPage = document.URL;";
// The current document's note, address and load state. The engine does not
// run the note in every process (not in one started after a page was
// ended), so the note may be empty.
const char* const kAskPageScript =
    "[typeof gearloftPreviewPage === 'string' ? gearloftPreviewPage : '', document.URL, document.readyState]";

// What the engine asks when a page with an unload handler is left; the
// answer is always yes, so a page can never keep new content out.
QString UnloadQuestion()
{
    return QCoreApplication::translate("QWebEnginePage",
                                       "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

// The scheme must be known before the web engine starts, so it is registered
// while the program loads, together with the viewer that needs it.
const bool kSchemeRegistered = [] {
    PreviewSchemeHandler::RegisterScheme();
    return true;
}();

// The processor time a fixed piece of work takes this thread now (ns; 0
// when it cannot be read): a chain of square roots, a tenth of a
// millisecond or so at full pace.
qint64 PaceSampleNs()
{
    timespec before{};
    timespec after{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before) != 0)
        return 0;
    volatile double seed = 2.0;
    double x = seed;
    for (int i = 0; i < 20000; ++i)
        x = std::sqrt(x + double(i));
    seed = x;
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after) != 0)
        return 0;
    const qint64 ns = qint64(after.tv_sec - before.tv_sec) * 1000000000 + (after.tv_nsec - before.tv_nsec);
    return ns > 0 ? ns : 0;
}

// The least time the sample ever took here: the processor at full pace.
qint64 gLeastPaceNs = 0;

NavigationKind KindOf(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked: return NavigationKind::LinkClicked;
    case QWebEnginePage::NavigationTypeTyped: return NavigationKind::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted: return NavigationKind::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward: return NavigationKind::BackForward;
    case QWebEnginePage::NavigationTypeReload: return NavigationKind::Reload;
    case QWebEnginePage::NavigationTypeRedirect: return NavigationKind::Redirect;
    default: return NavigationKind::Other;
    }
}

void OpenWithDesktop(const QUrl& url)
{
    Dialogs::Service().OpenUrl(url);
}

void LockDown(QWebEngineSettings* s)
{
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::XSSAuditingEnabled, true);
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
}

} // namespace

// ---- PreviewSchemeHandler ----------------------------------------------

PreviewSchemeHandler::PreviewSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent)
{
    Q_UNUSED(kSchemeRegistered);
}

QByteArray PreviewSchemeHandler::Scheme()
{
    return QByteArrayLiteral("gearloft-preview");
}

void PreviewSchemeHandler::RegisterScheme()
{
    if (QWebEngineUrlScheme::schemeByName(Scheme()).name() == Scheme())
        return;
    QWebEngineUrlScheme scheme(Scheme());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure, so that images from https addresses are not mixed content; no
    // local access and no CORS: the pages reach nothing of this machine.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void PreviewSchemeHandler::SetPage(const QUrl& url, const QByteArray& utf8)
{
    mUrl = url;
    mPage = utf8;
    ReleaseWaiting();
}

void PreviewSchemeHandler::Hold(bool held)
{
    mHeld = held;
    ReleaseWaiting();
}

void PreviewSchemeHandler::ReleaseWaiting()
{
    const QList<QPointer<QWebEngineUrlRequestJob>> waiting = mWaiting;
    mWaiting.clear();
    for (const QPointer<QWebEngineUrlRequestJob>& job : waiting) {
        if (job)
            requestStarted(job);
    }
}

void PreviewSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (mUrl.isEmpty() || job->requestUrl().adjusted(QUrl::RemoveFragment) != mUrl) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (mHeld) {
        if (!mWaiting.contains(job))
            mWaiting.append(job);
        emit Asked(mUrl);
        return;
    }
    emit Asked(mUrl);
    Reply(job);
}

void PreviewSchemeHandler::Reply(QWebEngineUrlRequestJob* job)
{
    auto* buffer = new QBuffer(job);
    buffer->setData(mPage);
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
    emit Served(mUrl);
}

// ---- PreviewPage ------------------------------------------------------

PreviewPage::PreviewPage(QWebEngineProfile* profile, PreviewSchemeHandler* handler, const QString& host,
                         QObject* parent)
    : QWebEnginePage(profile, parent), OpenOutside(OpenWithDesktop), mHandler(handler),
      mTracker(QString::fromLatin1(PreviewSchemeHandler::Scheme()), host), mWatch(new QTimer(this)),
      mTrack(new QTimer(this))
{
    mTrack->setInterval(kTrackTickMs);
    connect(mTrack, &QTimer::timeout, this, [this] {
        if (mTracker.Pending().isEmpty()) {
            mTrack->stop();
            return;
        }
        if (!mEnding)
            Carry(mTracker.Tick(mBytesHeld));
    });
    LockDown(settings());
    QWebEngineScript note;
    note.setName(QStringLiteral("gearloft-page-note"));
    note.setWorldId(QWebEngineScript::ApplicationWorld);
    note.setInjectionPoint(QWebEngineScript::DocumentCreation);
    note.setRunsOnSubFrames(false);
    note.setSourceCode(QString::fromLatin1(kNotePageScript));
    scripts().insert(note);
    mWatch->setInterval(PreviewLogic::kHangWatchTickMs);
    connect(mWatch, &QTimer::timeout, this, [this] { WatchTick(); });
    connect(this, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) { LoadingChanged(info); });
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] { RendererGone(); });
    connect(handler, &PreviewSchemeHandler::Served, this, [this](const QUrl& url) {
        if (!mEnding)
            Carry(mTracker.BytesServed(url));
    });
    connect(handler, &PreviewSchemeHandler::Asked, this, [this](const QUrl& url) {
        if (!mEnding)
            Carry(mTracker.BytesAsked(url));
    });
    // The engine's address reports (urlChanged) are left alone: one can
    // name the new page before its bytes were even asked for, so it moves
    // neither the watch nor the gate on the bytes.
    // A process that is still starting is given longer (see WatchTick). A
    // process other than the one asked holds no page before the pending one.
    connect(this, &QWebEnginePage::renderProcessPidChanged, this, [this](qint64 pid) {
        mAliveSeen = false;
        if (pid != mPidAtRequest)
            HoldBytes(false);
        if (pid > 0 && !mEnding)
            Carry(mTracker.ProcessChanged());
    });
    // A window the page asks for never opens; its address leaves only when
    // it is the link the user activated.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        OfferOutside(request.requestedUrl(), NavigationTypeLinkClicked, true);
    });
}

void PreviewPage::LoadPageUtf8(const QByteArray& html)
{
    const PageTracker::Action request = mTracker.NewPage();
    const QUrl url = mTracker.Pending();
    // Work of this process until the page arrives is the pages' before it.
    mPidAtRequest = renderProcessPid();
    mCommittedAtRequest = CommittedDocument();
    mPingAtRequest = mPings;
    // Until this page has loaded, the one before may still run scripts, and
    // a page that never finished loading may have run them too.
    if (settings()->testAttribute(QWebEngineSettings::JavascriptEnabled))
        mScriptsMayRun = true;
    mActivations.Reset();
    mHandler->SetPage(url, html);
    // Where scripts may run, the process that shows the page before gets
    // this page only once it has answered: until then whatever it works is
    // that page's, which may be hung, and once the page is in, its work is
    // its own, however late the engine says that it arrived.
    const bool watched = settings()->testAttribute(QWebEngineSettings::JavascriptEnabled) || mScriptsMayRun;
    HoldBytes(watched && mPidAtRequest > 0 && mPidAtRequest != qint64(::getpid()));
    Carry(request);
    UpdateWatch();
    if (mBytesHeld)
        Ping(mPidAtRequest);
}

QUrl PreviewPage::CommittedDocument()
{
    QWebEngineHistory* h = history();
    const int at = h->currentItemIndex();
    if (at < 0 || at >= h->count())
        return {};
    return h->itemAt(at).url().adjusted(QUrl::RemoveFragment);
}

bool PreviewPage::PageBeforeHoldsNewOne(qint64 pid)
{
    if (mTracker.Pending().isEmpty() || pid <= 0 || pid != mPidAtRequest)
        return false;
    // The engine's own record of the frame's document moves once the new
    // one is in, whether or not its reports reached the view yet; until
    // then the process still works for the page before (its pagehide and
    // unload handlers run after the new page's bytes went in).
    return mBytesHeld || CommittedDocument() == mCommittedAtRequest;
}

void PreviewPage::HoldBytes(bool held)
{
    mBytesHeld = held;
    mHandler->Hold(held);
}

void PreviewPage::ExecuteJavaScript(const QString& script)
{
    runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

void PreviewPage::NoteActivation(const QPoint& pos)
{
    const qreal zoom = zoomFactor() > 0 ? zoomFactor() : 1.0;
    LookUpActivatedLink(QString::fromLatin1(kFindLinkScript)
                            .arg(QString::number(pos.x() / zoom), QString::number(pos.y() / zoom),
                                 QStringLiteral("false")));
}

void PreviewPage::NoteKeyActivation()
{
    LookUpActivatedLink(QString::fromLatin1(kFindLinkScript).arg(QStringLiteral("0"), QStringLiteral("0"),
                                                                   QStringLiteral("true")));
}

void PreviewPage::LookUpActivatedLink(const QString& script)
{
    const quint64 id = mActivations.Begin();
    QPointer<PreviewPage> self(this);
    runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, id](const QVariant& value) {
        if (!self)
            return;
        const QString href = value.toString();
        const QUrl out = self->mActivations.Resolve(id, href.isEmpty() ? QUrl() : QUrl(href));
        if (!out.isEmpty() && self->OpenOutside)
            self->OpenOutside(out);
    });
}

void PreviewPage::OfferOutside(const QUrl& url, NavigationType type, bool isMainFrame)
{
    PreviewLogic::NavigationRequest r;
    r.url = url;
    r.kind = KindOf(type);
    r.mainFrame = isMainFrame;
    r.userInitiated = true; // whether it really was is the activations' call
    if (PreviewLogic::DecideNavigation(r) != NavigationAction::OpenOutside)
        return;
    if (mActivations.Offer(url) == PreviewLogic::LinkActivations::Verdict::Open && OpenOutside)
        OpenOutside(url);
}

void PreviewPage::LoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (ReportHook && !ReportHook(info))
        return;
    // A process being ended answers nothing: what follows its end decides.
    if (mEnding)
        return;
    // Which page a report names tells little: it can come late, twice or
    // never, and a page's script can move its address. The tracking asks
    // the current document what it was made for.
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        Carry(mTracker.LoadStarted(info.url()));
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        Carry(mTracker.LoadEnded(info.url(), PageTracker::LoadEnd::Succeeded));
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        Carry(mTracker.LoadEnded(info.url(), PageTracker::LoadEnd::Failed));
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        Carry(mTracker.LoadEnded(info.url(), PageTracker::LoadEnd::Stopped));
        break;
    }
}

void PreviewPage::Carry(PageTracker::Action action)
{
    switch (action) {
    case PageTracker::Action::None:
        return;
    case PageTracker::Action::AskDocument:
        AskDocument(mTracker.Question());
        return;
    case PageTracker::Action::RequestPage:
        // Only the newest request's address is served, with the same bytes.
        mPidAtAttempt = renderProcessPid();
        mHandler->SetPage(mTracker.Pending(), mHandler->PageBytes());
        load(mTracker.Pending());
        mTrack->start();
        return;
    case PageTracker::Action::EndProcess:
        // The page before keeps the engine from the new one (it reloads
        // itself, say): a fresh process has nothing before it.
        mHungPage.clear();
        if (!EndRenderer())
            Carry(mTracker.ProcessGone(false));
        return;
    case PageTracker::Action::CountShown:
        Arrived();
        return;
    case PageTracker::Action::Stop:
        mTrack->stop();
        UpdateWatch();
        emit PageStopped();
        return;
    }
}

void PreviewPage::AskDocument(quint64 question)
{
    // The answer names the document's process as it was asked; a process
    // started since the latest request was given no other page of ours.
    QPointer<PreviewPage> self(this);
    runJavaScript(QString::fromLatin1(kAskPageScript), QWebEngineScript::ApplicationWorld,
                  [self, question](const QVariant& value) {
                      if (!self || self->mEnding)
                          return;
                      const QVariantList parts = value.toList();
                      PreviewLogic::DocumentAnswer answer;
                      answer.valid = parts.size() == 3;
                      if (answer.valid) {
                          answer.note = parts.at(0).toString();
                          answer.url = parts.at(1).toString();
                          answer.readyState = parts.at(2).toString();
                          const qint64 pid = self->renderProcessPid();
                          answer.freshProcess = pid > 0 && pid != self->mPidAtAttempt;
                      }
                      self->Carry(self->mTracker.Answer(question, answer));
                  });
}

void PreviewPage::Arrived()
{
    mTrack->stop();
    mScriptsMayRun = settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
    NoteAlive();
    UpdateWatch();
    emit DocumentComplete(mTracker.Current());
}

bool PreviewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    PreviewLogic::NavigationRequest r;
    r.url = url;
    r.kind = KindOf(type);
    r.mainFrame = isMainFrame;
    r.userInitiated = true;
    r.pendingPage = mTracker.Pending();
    r.currentPage = mTracker.Current();
    const NavigationAction action = PreviewLogic::DecideNavigation(r);
    if (isMainFrame) {
        // The tracking hears of it once the engine's call has returned, in
        // the order the calls came.
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<PreviewPage>(this), url, allowed = action == NavigationAction::Load] {
                if (self && !self->mEnding)
                    self->Carry(self->mTracker.NavigationAsked(url, allowed));
            },
            Qt::QueuedConnection);
    }
    switch (action) {
    case NavigationAction::Load:
        return true;
    case NavigationAction::OpenOutside:
        OfferOutside(url, type, isMainFrame);
        return false;
    case NavigationAction::Refuse:
        break;
    }
    return false;
}

QWebEnginePage* PreviewPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    return nullptr;
}

void PreviewPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    Q_UNUSED(securityOrigin);
    Q_UNUSED(msg);
    emit DialogBlocked();
}

bool PreviewPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    Q_UNUSED(securityOrigin);
    if (msg == UnloadQuestion())
        return true;
    emit DialogBlocked();
    return false;
}

bool PreviewPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                   QString* result)
{
    Q_UNUSED(securityOrigin);
    Q_UNUSED(msg);
    Q_UNUSED(defaultValue);
    Q_UNUSED(result);
    emit DialogBlocked();
    return false; // the page's prompt() answers null
}

QStringList PreviewPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                     const QStringList& acceptedMimeTypes)
{
    Q_UNUSED(mode);
    Q_UNUSED(oldFiles);
    Q_UNUSED(acceptedMimeTypes);
    emit DialogBlocked();
    return {};
}

void PreviewPage::UpdateWatch()
{
    const bool scripts = settings()->testAttribute(QWebEngineSettings::JavascriptEnabled) || mScriptsMayRun;
    if (!scripts || mEnding) {
        mWatch->stop();
        return;
    }
    if (!mWatch->isActive()) {
        ResetReadings();
        mWatch->start();
        WatchTick();
    }
}

void PreviewPage::ResetReadings()
{
    mWatchedPid = renderProcessPid();
    mWorkAtAnswer = MainThreadCpuMs(mWatchedPid);
    mLastWork = mWorkAtAnswer;
    mStillTicks = 0;
    mPaceSumNs = 0;
    mPaceSamples = 0;
}

double PreviewPage::TakePace()
{
    if (const qint64 sample = PaceSampleNs(); sample > 0) {
        if (gLeastPaceNs <= 0 || sample < gLeastPaceNs)
            gLeastPaceNs = sample;
        mPaceSumNs += qMin(double(sample), PreviewLogic::kMaxHangSlowdown * double(gLeastPaceNs));
        ++mPaceSamples;
    }
    return PreviewLogic::Slowdown(mPaceSumNs, mPaceSamples, gLeastPaceNs);
}

void PreviewPage::WatchTick()
{
    if (mEnding)
        return;
    const QUrl pending = mTracker.Pending();
    if (pending.isEmpty() && mTracker.Current().isEmpty()) {
        ResetReadings(); // nothing is shown that could hang
        return;
    }
    const qint64 pid = renderProcessPid();
    if (pid != mWatchedPid) {
        // A new process: all it did so far, it did without answering, since
        // a page that loops from its load never answers at all.
        mWatchedPid = pid;
        mWorkAtAnswer = 0;
        mLastWork = -1;
        mStillTicks = 0;
    }
    const qint64 work = MainThreadCpuMs(pid);
    // The work of a process that could not be read before counts from now.
    if (mWorkAtAnswer < 0)
        mWorkAtAnswer = work;
    if (work < 0 || work == mLastWork)
        ++mStillTicks;
    else
        mStillTicks = 0;
    mLastWork = work;
    PreviewLogic::HangReading reading;
    reading.workMs = (work >= 0 && mWorkAtAnswer >= 0) ? qMax<qint64>(0, work - mWorkAtAnswer) : -1;
    reading.stillTicks = mStillTicks;
    // Until the new page is in, the process works for the pages before it; a
    // process started since the new page was asked for holds no page
    // before it.
    const bool holding = PageBeforeHoldsNewOne(pid);
    reading.newPageWaits = holding;
    reading.answeredBefore = mAliveSeen;
    reading.ownWorkLimitMs = mOwnWorkLimitMs;
    // The processor's pace since the answer, from a piece of this thread's
    // own work: a busy machine slows the page's processor as much.
    reading.slowdown = TakePace();
    if (PreviewLogic::IsHung(reading)) {
        // A hang of the page before leaves the new page a fresh process;
        // once the new page is in, the hang is its own.
        mHungPage = holding ? QUrl() : pending;
        EndRenderer();
        return;
    }
    Ping(pid);
}

void PreviewPage::Ping(qint64 pid)
{
    // A ping lost to a new document is no matter: the next one answers. An
    // answer counts only from the process it was sent to.
    QPointer<PreviewPage> self(this);
    // An answer to a ping sent before the pending page was asked for says
    // nothing of the process since: it may have begun to loop after it.
    const quint64 ping = ++mPings;
    runJavaScript(QStringLiteral("1"), QWebEngineScript::ApplicationWorld, [self, pid, ping](const QVariant&) {
        if (self && !self->mEnding && pid > 0 && self->renderProcessPid() == pid &&
            (self->mTracker.Pending().isEmpty() || ping > self->mPingAtRequest))
            self->NoteAlive();
    });
}

void PreviewPage::NoteAlive()
{
    mAliveSeen = true;
    ResetReadings();
    HoldBytes(false);
}

qint64 PreviewPage::MainThreadCpuMs(qint64 pid)
{
    if (pid <= 0 || pid == qint64(::getpid()))
        return -1;
    // Scripts, parsing and layout run on the main thread, whose id is the
    // process's; the whole process is the next best reading.
    QFile file(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
    }
    const qint64 ticks = PreviewLogic::ProcStatCpuTicks(file.read(4096));
    static const long perSecond = ::sysconf(_SC_CLK_TCK);
    return (ticks < 0 || perSecond <= 0) ? -1 : ticks * 1000 / perSecond;
}

bool PreviewPage::EndRenderer()
{
    const qint64 pid = renderProcessPid();
    // In a single-process engine the page runs in this very process.
    if (pid <= 0 || pid == qint64(::getpid())) {
        ResetReadings();
        return false;
    }
    mEnding = true;
    mWatch->stop();
    ::kill(pid_t(pid), SIGKILL);
    return true;
}

void PreviewPage::RendererGone()
{
    // A page that hung by itself is not loaded again.
    const bool ownHang = mEnding && !mHungPage.isEmpty() && mHungPage == mTracker.Pending();
    mHungPage.clear();
    mEnding = false;
    mAliveSeen = false;
    mScriptsMayRun = false;
    HoldBytes(false);
    // The hang was the page before (or the process died): the new page gets
    // a fresh process, a bounded number of times.
    const PageTracker::Action next = mTracker.ProcessGone(ownHang);
    if (next == PageTracker::Action::RequestPage) {
        // The page loaded again runs its scripts again: the watch stays on
        // until a page without them has loaded.
        mScriptsMayRun = settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
        mWatch->stop();
        Carry(next);
        UpdateWatch();
        return;
    }
    Carry(next);
}

// ---- PreviewViewer ----------------------------------------------------

PreviewViewer::PreviewViewer(const QString& host, QWidget* parent) : QWebEngineView((PageEngine::SetSwitches(), parent))
{
    // A private profile: nothing of the pages is kept on disk, and the
    // scheme handler serves only these pages.
    mProfile = new QWebEngineProfile();
    mProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    mProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    mProfile->setSpellCheckEnabled(false);
    mHandler = new PreviewSchemeHandler(mProfile);
    mProfile->installUrlSchemeHandler(PreviewSchemeHandler::Scheme(), mHandler);
    mPage = new PreviewPage(mProfile, mHandler, host, this);
    setPage(mPage);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    connect(mPage, &PreviewPage::DocumentComplete, this, &PreviewViewer::DocumentComplete);
    // The profile must outlive its page, which goes with the view.
    QWebEngineProfile* profile = mProfile;
    connect(mPage, &QObject::destroyed, [profile] { delete profile; });
    for (QObject* child : children())
        child->installEventFilter(this);
}

PreviewViewer::~PreviewViewer()
{
    mPage->disconnect(this);
}

qint64 PreviewViewer::ScrollY() const
{
    return PreviewLogic::ScrollOffset(mPage->scrollPosition().y());
}

void PreviewViewer::SetScriptsEnabled(bool enabled)
{
    mPage->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

bool PreviewViewer::ScriptsEnabled() const
{
    return mPage->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
}

bool PreviewViewer::event(QEvent* event)
{
    // The engine draws into a child widget it adds later; watch its input.
    if (event->type() == QEvent::ChildAdded) {
        if (QObject* child = static_cast<QChildEvent*>(event)->child())
            child->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool PreviewViewer::eventFilter(QObject* watched, QEvent* event)
{
    // Only the user's own clicks and keys reach these events; a page's
    // scripts cannot make them.
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mPage && (mouse->button() == Qt::LeftButton || mouse->button() == Qt::MiddleButton)) {
            QPoint pos = mouse->position().toPoint();
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget != this)
                pos = widget->mapTo(this, pos);
            mPage->NoteActivation(pos);
        }
        break;
    }
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (mPage && !touch->points().isEmpty()) {
            QPoint pos = touch->points().first().position().toPoint();
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget != this)
                pos = widget->mapTo(this, pos);
            mPage->NoteActivation(pos);
        }
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (mPage && (key == Qt::Key_Return || key == Qt::Key_Enter))
            mPage->NoteKeyActivation();
        break;
    }
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}
