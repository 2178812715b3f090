#pragma once
// Starting the web engine in tests: no sandbox and no GPU (the tests run as
// root, without a display), and a check that the engine can start at all.
#include "EventWait.h"
#include "tools/preview/ui/PageEngine.h"
#include <QEventLoop>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>

// Before the application object exists: the engine reads these when it starts.
inline const bool kWebEngineFlags = [] {
    if (!std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    return true;
}();

// The views make their viewer at once only once the page engine's check
// has said it starts: every test of the program hears its verdict first.
class PageEngineVerdict : public ::testing::Environment {
public:
    void SetUp() override
    {
        PageEngine::StartCheck();
        QEventLoop loop;
        QObject::connect(PageEngine::Events(), &PageEngine::CheckEvents::Decided, &loop, &QEventLoop::quit);
        if (PageEngine::CurrentVerdict() == PageEngine::Verdict::Unknown)
            loop.exec();
    }
};
inline ::testing::Environment* const kPageEngineVerdict = ::testing::AddGlobalTestEnvironment(new PageEngineVerdict);

inline bool WebEngineStarts()
{
    static const int state = [] {
        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.setHtml(QStringLiteral("<p>ok</p>"));
        WaitForNext(loaded);
        return loaded.first().first().toBool() ? 1 : 0;
    }();
    return state == 1;
}

#define REQUIRE_WEB_ENGINE()                                                                                   \
    do {                                                                                                       \
        if (!WebEngineStarts())                                                                                \
            GTEST_SKIP() << "the web engine cannot start here";                                               \
    } while (false)

// Follows whether a page's process is there to answer a script: from the
// engine's report that it ended (or a caller's word that the page was
// closed) until a process runs for the page again. Empty while it is there,
// else words that say why not.
inline QString PageGone(QWebEnginePage* page)
{
    if (!page)
        return QStringLiteral("the page was closed");
    const QString why = page->property("gearloftPageGone").toString();
    if (why.isEmpty())
        return {};
    // A process started for the page since answers again.
    const qint64 pid = page->renderProcessPid();
    if (pid > 0 && pid != page->property("gearloftGonePid").toLongLong()) {
        page->setProperty("gearloftPageGone", QVariant());
        return {};
    }
    return why;
}

// A child of the page whose name changes with each word that it is gone,
// so that a wait hears of it.
inline QObject* GoneNotifier(QWebEnginePage* page)
{
    auto* notifier = page->findChild<QObject*>(QStringLiteral("gearloftGoneNotifier"), Qt::FindDirectChildrenOnly);
    if (!notifier) {
        notifier = new QObject(page);
        notifier->setObjectName(QStringLiteral("gearloftGoneNotifier"));
    }
    return notifier;
}

inline void MarkPageGone(QWebEnginePage* page, const QString& why)
{
    page->setProperty("gearloftPageGone", why);
    page->setProperty("gearloftGonePid", page->renderProcessPid());
    QObject* notifier = GoneNotifier(page);
    notifier->setObjectName(QString());
    notifier->setObjectName(QStringLiteral("gearloftGoneNotifier"));
}

inline void FollowPage(QWebEnginePage* page)
{
    if (page->property("gearloftFollowed").toBool())
        return;
    page->setProperty("gearloftFollowed", true);
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                     [page](QWebEnginePage::RenderProcessTerminationStatus status, int code) {
                         MarkPageGone(page, QStringLiteral("the page's process ended (status %1, code %2)")
                                                .arg(int(status))
                                                .arg(code));
                     });
}

// Runs an expression in the application world and waits for its value, or
// until the page's process is gone or the page closed, which fails the test
// with words that say so (the value is then invalid).
inline QVariant Evaluate(QWebEnginePage* page, const QString& script)
{
    FollowPage(page);
    if (const QString gone = PageGone(page); !gone.isEmpty()) {
        ADD_FAILURE() << "a script was not run: " << gone.toStdString();
        return {};
    }
    // The answer may come after the wait gave up: it then finds no one.
    struct Waiting {
        QVariant value;
        bool done = false;
        QEventLoop loop;
    };
    auto waiting = std::make_shared<Waiting>();
    const QPointer<QWebEnginePage> alive(page);
    std::weak_ptr<Waiting> answer = waiting;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) {
        if (const std::shared_ptr<Waiting> w = answer.lock()) {
            w->value = v;
            w->done = true;
            w->loop.quit();
        }
    });
    QEventLoop* loop = &waiting->loop;
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, loop, [loop] { loop->quit(); });
    QObject::connect(page, &QObject::destroyed, loop, [loop] { loop->quit(); });
    QObject::connect(GoneNotifier(page), &QObject::objectNameChanged, loop, [loop] { loop->quit(); });
    while (!waiting->done) {
        const QString gone = PageGone(alive);
        if (!gone.isEmpty()) {
            ADD_FAILURE() << "a script got no answer: " << gone.toStdString();
            return {};
        }
        loop->exec();
    }
    return waiting->value;
}

// The centre of the first element matching a selector, in view coordinates
// (the page at zoom 1); a null point when there is none.
inline QPoint ElementCentre(QWebEngineView* view, const QString& selector)
{
    const QString script = QStringLiteral(
        "(function () { var e = document.querySelector('%1'); if (!e) return ''; "
        "var r = e.getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ',' + "
        "Math.round(r.top + r.height / 2); })()").arg(selector);
    const QStringList xy = Evaluate(view->page(), script).toString().split(QLatin1Char(','));
    if (xy.size() != 2)
        return {};
    return QPoint(xy.at(0).toInt(), xy.at(1).toInt());
}

// Returns once the page has drawn two frames since the call (false, the
// test failed, once the page is gone): a click that reaches the engine before the page can
// take input is dropped, most often on a busy machine.
inline bool WaitForFrames(QWebEnginePage* page)
{
    Evaluate(page, QStringLiteral("window.gearloftFrames = 0; requestAnimationFrame(function () {"
                                  " requestAnimationFrame(function () { window.gearloftFrames = 2; }); }); 1"));
    while (PageGone(page).isEmpty() && Evaluate(page, QStringLiteral("window.gearloftFrames")).toInt() != 2) {
    }
    return PageGone(page).isEmpty();
}

// A real click, as the user makes it: through the widget the engine draws in.
inline void UserClick(QWebEngineView* view, const QPoint& pos)
{
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, pos);
}
