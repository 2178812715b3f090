#pragma once
// Starting the web engine in tests: no sandbox and no GPU (the tests run as
// root, without a display), and a check that the engine can start at all.
#include "EventWait.h"
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <gtest/gtest.h>
#include <cstdlib>

// Before the application object exists: the engine reads these when it starts.
inline const bool kWebEngineFlags = [] {
    if (!std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    return true;
}();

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

// Runs an expression in the application world and waits for its value.
inline QVariant Evaluate(QWebEnginePage* page, const QString& script)
{
    QObject notifier;
    QVariant value;
    bool done = false;
    QSignalSpy spy(&notifier, &QObject::objectNameChanged);
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        value = v;
        done = true;
        notifier.setObjectName(QStringLiteral("done"));
    });
    if (!done)
        WaitForNext(spy);
    return value;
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

// Returns once the page has drawn two frames since the call (always true):
// a click that reaches the engine before the page can
// take input is dropped, most often on a busy machine.
inline bool WaitForFrames(QWebEnginePage* page)
{
    Evaluate(page, QStringLiteral("window.gearloftFrames = 0; requestAnimationFrame(function () {"
                                  " requestAnimationFrame(function () { window.gearloftFrames = 2; }); }); 1"));
    while (Evaluate(page, QStringLiteral("window.gearloftFrames")).toInt() != 2) {
    }
    return true;
}

// A real click, as the user makes it: through the widget the engine draws in.
inline void UserClick(QWebEngineView* view, const QPoint& pos)
{
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, pos);
}
