#pragma once
// The previews' HTML viewer: a web view with a private, locked-down profile
// whose pages come from memory through the app's own address scheme (so a
// page of any size loads), that follows only its own loads and jumps within
// the page, hands a web or mail link the user activated (click or Enter) to
// the desktop once and refuses every other navigation. The page's dialogs
// never show, and a page that stops answering has its process ended.
#include "tools/preview/PreviewLogic.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QTimer>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <functional>

class QWebEngineProfile;
class QWebEngineLoadingInfo;

// Serves the one page a viewer shows now; everything else is not found.
class PreviewSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit PreviewSchemeHandler(QObject* parent = nullptr);
    static QByteArray Scheme();
    // Registers the scheme with the web engine; must run before the engine
    // starts (the library does it while the program loads).
    static void RegisterScheme();

    void SetPage(const QUrl& url, const QByteArray& utf8);
    // While held, the engine's requests for the page wait; released, they
    // are answered (and so is every request after).
    void Hold(bool held);
    // The page it serves now, as UTF-8.
    QByteArray PageBytes() const { return mPage; }
    void requestStarted(QWebEngineUrlRequestJob* job) override;

signals:
    // The engine asked for the page at this address (it may wait).
    void Asked(const QUrl& url);
    // The engine was given the page at this address.
    void Served(const QUrl& url);

private:
    void Reply(QWebEngineUrlRequestJob* job);
    // Takes the waiting requests up again: each is answered, failed (it
    // asks for a page no longer served) or waits on.
    void ReleaseWaiting();

    QUrl mUrl;
    QByteArray mPage;
    bool mHeld = false;
    QList<QPointer<QWebEngineUrlRequestJob>> mWaiting;
};

class PreviewPage : public QWebEnginePage {
    Q_OBJECT
public:
    PreviewPage(QWebEngineProfile* profile, PreviewSchemeHandler* handler, const QString& host,
                QObject* parent = nullptr);

    // Shows this document; DocumentComplete follows once it has loaded and
    // is the engine's current document.
    void LoadPage(const QString& html) { LoadPageUtf8(html.toUtf8()); }
    void LoadPageUtf8(const QByteArray& html);
    // Runs a script in the application's own world, not the page's: page
    // policies and the page's scripts switch neither it nor its result.
    void ExecuteJavaScript(const QString& script);
    QUrl PendingPage() const { return mTracker.Pending(); }
    PreviewSchemeHandler* Handler() const { return mHandler; }
    QUrl CurrentPage() const { return mTracker.Current(); }
    // Requests of the pending page so far (of the page shown last, once shown).
    int PageRequests() const { return mTracker.Requests(); }
    // The user activated what lies at `pos` (a click; view coordinates), or
    // the focused element (Enter): a link there may leave the viewer, once.
    void NoteActivation(const QPoint& pos);
    void NoteKeyActivation();
    // Where addresses leaving the viewer go (the dialog service by default).
    std::function<void(const QUrl&)> OpenOutside;
    // Tests hold back, drop or add the engine's load reports: the hook sees
    // each one before the page tracking and returns whether it goes on.
    std::function<bool(const QWebEngineLoadingInfo&)> ReportHook;
    // The watch's look at the page's process, taken now; its timer takes
    // one every tick while page scripts may run.
    void WatchNow() { WatchTick(); }
    // The processor time the shown page's own work may take without an
    // answer before it counts as hung (PreviewLogic::kHangOwnWorkMs; tests
    // lower it, so that a hang they need is caught soon).
    void SetOwnWorkLimitMs(qint64 ms) { mOwnWorkLimitMs = ms; }
    // Processor time the main thread of process `pid` has used (ms); -1
    // when unknown.
    static qint64 MainThreadCpuMs(qint64 pid);

signals:
    void DocumentComplete(const QUrl& url);
    // The page asked for an alert, confirm, prompt or file dialog; none shows.
    void DialogBlocked();
    // The page stopped answering (or its process died) and is not loaded
    // again: it hung by itself, or already in a fresh process. Its process
    // was ended and the viewer shows nothing.
    void PageStopped();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    void LoadingChanged(const QWebEngineLoadingInfo& info);
    // Carries out the page tracking's next step.
    void Carry(PreviewLogic::PageTracker::Action action);
    // Asks the current document which page it was made for (the answer goes
    // to the tracking as question `question`).
    void AskDocument(quint64 question);
    void Arrived();
    // A navigation that may leave: out when it is the link the user
    // activated, else refused (or held until the activation's link is known).
    void OfferOutside(const QUrl& url, NavigationType type, bool isMainFrame);
    void LookUpActivatedLink(const QString& script);
    // Watching for a page that stops answering, while page scripts may run.
    void UpdateWatch();
    void WatchTick();
    void NoteAlive();
    // The document the engine's record says the frame shows now.
    QUrl CommittedDocument();
    // Whether process `pid` still works for the pages before the pending
    // one: it showed them when the page was asked for, and the page is not
    // in yet (its bytes held back, or not committed).
    bool PageBeforeHoldsNewOne(qint64 pid);
    // Holds the pending page's bytes back from the engine, or hands them out.
    void HoldBytes(bool held);
    // Asks the page for a sign of life (NoteAlive when it answers).
    void Ping(qint64 pid);
    // Starts the readings over for the page's process as it is now.
    void ResetReadings();
    // Times a fixed piece of work and returns the slowdown since the last
    // answer (PreviewLogic::HangReading).
    double TakePace();
    // Ends the page's process; false where there is none of its own.
    bool EndRenderer();
    void RendererGone();

    PreviewSchemeHandler* mHandler;
    PreviewLogic::PageTracker mTracker;
    // The pending page's bytes wait until the process that shows the page before it
    // answers: until then all it works is that page's.
    bool mBytesHeld = false;
    bool mScriptsMayRun = false;    // scripts may run in the page's process
    PreviewLogic::LinkActivations mActivations;

    QTimer* mWatch;
    QTimer* mTrack; // asks the document again while a page is pending
    // The page process the watch reads, its main thread's processor time at
    // the last answer and at the last tick (ms; -1 unknown), and the ticks
    // in a row that brought neither an answer nor work.
    qint64 mWatchedPid = 0;
    qint64 mWorkAtAnswer = -1;
    qint64 mLastWork = -1;
    qint64 mStillTicks = 0;
    double mPaceSumNs = 0;      // the pace samples since the last answer
    qint64 mPaceSamples = 0;
    qint64 mOwnWorkLimitMs = PreviewLogic::kHangOwnWorkMs;
    bool mAliveSeen = false;    // the page's process has answered since it started
    qint64 mPidAtRequest = 0;   // the page's process when the pending page was asked for
    QUrl mCommittedAtRequest;   // the frame's document then
    qint64 mPidAtAttempt = 0;   // the page's process at its latest request
    quint64 mPings = 0;         // pings sent
    quint64 mPingAtRequest = 0; // pings sent before the pending page was asked for
    QUrl mHungPage;             // the page of ours that hung by itself, while its process ends
    bool mEnding = false;
};

class PreviewViewer : public QWebEngineView {
    Q_OBJECT
public:
    // `host` tells the two previews' pages apart ("markdown", "html").
    explicit PreviewViewer(const QString& host, QWidget* parent = nullptr);
    ~PreviewViewer() override;

    PreviewPage* Page() const { return mPage; }
    void LoadPage(const QString& html) { mPage->LoadPage(html); }
    void LoadPageUtf8(const QByteArray& html) { mPage->LoadPageUtf8(html); }
    void ExecuteJavaScript(const QString& script) { mPage->ExecuteJavaScript(script); }
    // The page's vertical scroll offset as last reported, in CSS pixels.
    qint64 ScrollY() const;
    void SetScriptsEnabled(bool enabled);
    bool ScriptsEnabled() const;

signals:
    void DocumentComplete(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWebEngineProfile* mProfile;
    PreviewSchemeHandler* mHandler;
    PreviewPage* mPage;
};
