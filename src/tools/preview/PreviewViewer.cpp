#include "tools/preview/PreviewViewer.h"

#include "app/Appearance.h"
#include "app/Dialogs.h"

#include <QBuffer>
#include <QChildEvent>
#include <QKeyEvent>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <unistd.h>

using PreviewLogic::NavigationAction;
using PreviewLogic::NavigationKind;

namespace {

// A click counts as the user's own for this long after the button or key.
constexpr qint64 kUserInputWindowMs = 1000;

// The scheme must be known before the web engine starts, so it is registered
// while the program loads, together with the viewer that needs it.
const bool kSchemeRegistered = [] {
    PreviewSchemeHandler::RegisterScheme();
    // Chromium refuses to start as root unless its sandbox is off; without
    // this the previews could not show anything for a root user (CI).
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}();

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

// Pages that offer a dark style (the Markdown page does) take it when the
// program runs dark. The engine reads its switches once, when it starts, so
// this is set before the first viewer starts it.
void FollowAppearanceAtStart()
{
    static const bool done = [] {
        if (Appearance::IsDark()) {
            QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
            if (!flags.contains("--force-dark-mode"))
                qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? QByteArray("--force-dark-mode")
                                                                      : flags + " --force-dark-mode");
        }
        return true;
    }();
    Q_UNUSED(done);
}

void OpenWithDesktop(const QUrl& url)
{
    Dialogs::Service().OpenUrl(url);
}

// Takes the address of a window the page asks for (a link with a target) and
// hands it to the desktop when the user clicked it; the window never shows.
class WindowCatcher : public QWebEnginePage {
public:
    WindowCatcher(QWebEngineProfile* profile, PreviewPage* owner) : QWebEnginePage(profile, owner), mOwner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        Q_UNUSED(isMainFrame);
        if (!mDone && mOwner) {
            mDone = true;
            PreviewLogic::NavigationRequest r;
            r.url = url;
            r.kind = KindOf(type);
            r.userInitiated = mOwner->RecentUserInput();
            // A new window opens only from a click (scripts may not open
            // windows), so its first load is the clicked link.
            if (r.kind == NavigationKind::Typed || r.kind == NavigationKind::Other)
                r.kind = NavigationKind::LinkClicked;
            if (PreviewLogic::DecideNavigation(r) == NavigationAction::OpenOutside && mOwner->OpenOutside)
                mOwner->OpenOutside(url);
        }
        deleteLater();
        return false;
    }

private:
    QPointer<PreviewPage> mOwner;
    bool mDone = false;
};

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
    auto* buffer = new QBuffer(job);
    buffer->setData(mPage);
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html;charset=utf-8"), buffer);
}

// ---- PreviewPage ------------------------------------------------------

PreviewPage::PreviewPage(QWebEngineProfile* profile, PreviewSchemeHandler* handler, const QString& host,
                         QObject* parent)
    : QWebEnginePage(profile, parent), OpenOutside(OpenWithDesktop), mHandler(handler), mHost(host)
{
    LockDown(settings());
    connect(this, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) { LoadingChanged(info); });
}

void PreviewPage::LoadPageUtf8(const QByteArray& html)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(PreviewSchemeHandler::Scheme()));
    url.setHost(mHost);
    url.setPath(QStringLiteral("/page-%1.html").arg(++mSerial));
    mPending = url;
    mHandler->SetPage(url, html);
    load(url);
}

void PreviewPage::ExecuteJavaScript(const QString& script)
{
    runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

void PreviewPage::NoteUserInput()
{
    mLastInput.start();
}

bool PreviewPage::RecentUserInput() const
{
    return mLastInput.isValid() && mLastInput.elapsed() <= kUserInputWindowMs;
}

void PreviewPage::LoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus)
        return;
    if (mPending.isEmpty() || info.url().adjusted(QUrl::RemoveFragment) != mPending)
        return;
    mCurrent = mPending;
    mPending.clear();
    emit DocumentComplete(info.url());
}

bool PreviewPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    PreviewLogic::NavigationRequest r;
    r.url = url;
    r.kind = KindOf(type);
    r.mainFrame = isMainFrame;
    r.userInitiated = RecentUserInput();
    r.pendingPage = mPending;
    r.currentPage = mCurrent;
    switch (PreviewLogic::DecideNavigation(r)) {
    case NavigationAction::Load:
        return true;
    case NavigationAction::OpenOutside:
        if (OpenOutside)
            OpenOutside(url);
        return false;
    case NavigationAction::Refuse:
        break;
    }
    return false;
}

QWebEnginePage* PreviewPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    if (!RecentUserInput())
        return nullptr;
    return new WindowCatcher(profile(), this);
}

// ---- PreviewViewer ----------------------------------------------------

PreviewViewer::PreviewViewer(const QString& host, QWidget* parent) : QWebEngineView((FollowAppearanceAtStart(), parent))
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
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
        if (mPage)
            mPage->NoteUserInput();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (mPage && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space))
            mPage->NoteUserInput();
        break;
    }
    default:
        break;
    }
    return QWebEngineView::eventFilter(watched, event);
}
