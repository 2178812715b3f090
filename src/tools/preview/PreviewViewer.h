#pragma once
// The previews' HTML viewer: a web view with a private, locked-down profile
// whose pages come from memory through the app's own address scheme (so a
// page of any size loads), that follows only its own loads and jumps within
// the page, hands the user's clicks on web and mail links to the desktop and
// refuses every other navigation.
#include "tools/preview/PreviewLogic.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QWebEnginePage>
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
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QUrl mUrl;
    QByteArray mPage;
};

class PreviewPage : public QWebEnginePage {
    Q_OBJECT
public:
    PreviewPage(QWebEngineProfile* profile, PreviewSchemeHandler* handler, const QString& host,
                QObject* parent = nullptr);

    // Shows this document; DocumentComplete follows once it has loaded.
    void LoadPage(const QString& html) { LoadPageUtf8(html.toUtf8()); }
    void LoadPageUtf8(const QByteArray& html);
    // Runs a script in the application's own world, not the page's: page
    // policies and the page's scripts switch neither it nor its result.
    void ExecuteJavaScript(const QString& script);
    QUrl PendingPage() const { return mPending; }
    QUrl CurrentPage() const { return mCurrent; }
    // The user pressed a mouse button or a key in the viewer now.
    void NoteUserInput();
    bool RecentUserInput() const;
    // Where addresses leaving the viewer go (the dialog service by default).
    std::function<void(const QUrl&)> OpenOutside;

signals:
    void DocumentComplete(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    void LoadingChanged(const QWebEngineLoadingInfo& info);

    PreviewSchemeHandler* mHandler;
    QString mHost;
    quint64 mSerial = 0;
    QUrl mPending;
    QUrl mCurrent;
    QElapsedTimer mLastInput;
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
