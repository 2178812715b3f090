#pragma once
// Starting the web engine in tests: no sandbox and no GPU (the tests run as
// root, without a display), and a check that the engine can start at all.
#include <QSignalSpy>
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

// Generous: the first page also starts the engine's processes.
constexpr int kLoadWaitMs = 120000;

inline bool WebEngineStarts()
{
    static const int state = [] {
        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.setHtml(QStringLiteral("<p>ok</p>"));
        if (!loaded.wait(kLoadWaitMs) && loaded.isEmpty())
            return 0;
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
        spy.wait(kLoadWaitMs);
    return value;
}

