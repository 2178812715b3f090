// Page scripts in the real web engine: they run only where and when the user
// allows them, and never hold the window or the preview.
#include "tools/preview/ui/HtmlPreviewTool.h"
#include "tools/preview/ui/HtmlPreviewUI.h"
#include "tools/preview/PreviewLogic.h"
#include "tools/preview/ui/PreviewViewer.h"
#include "FakeDialogs.h"
#include "ViewTestSupport.h"
#include "WebEngineTestSupport.h"
#include "editor/control/Editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <functional>

namespace {

// Every wait of a test ends with the event it waits for (a page shown, a
// title, a process ended), however long a busy machine takes to bring it,
// or once that event can no longer come: the page's process is gone, or the
// view closed the page. The test then fails with words that say which. The
// tests have no time limit of their own.

// The processor time a page's own work may take before the watch ends it,
// for the tests that need such a hang caught: a few seconds of a looping
// page's time, not tens, however little of a core the page gets.
constexpr qint64 kTestOwnWorkLimitMs = 1000;

// What a page's script leaves behind when it runs.
const QString kRan = QStringLiteral("document.documentElement.setAttribute('data-ran', '1')");
const QString kDidRun = QStringLiteral("document.documentElement.getAttribute('data-ran') === '1'");

class PageScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dialogs::SetService(&dialogs);
        view = OpenView<HtmlPreviewUI>(tool);
        ASSERT_TRUE(view);
        view->SetTemporaryFolder(temp.path());
        TraceLoads();
        FollowPage(Page());
        QObject::connect(Page(), &PreviewPage::PageStopped, Page(), [this] {
            MarkPageGone(Page(), QStringLiteral("the view closed the page as one that stopped answering"));
        });
        // A modal dialog would stop the test where it stands: close any
        // that opens, and count it.
        QObject::connect(&modalWatch, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++modals;
                modal->close();
            }
        });
        modalWatch.start(100);
    }
    void TearDown() override
    {
        modalWatch.stop();
        view.reset();
        Dialogs::SetService(nullptr);
    }
    PreviewPage* Page() const { return view->Viewer()->Page(); }
    // The text of the element with that id (empty when there is none).
    QString Text(const char* id)
    {
        if (const QString gone = PageGone(Page()); !gone.isEmpty()) {
            ADD_FAILURE() << "no text of '" << id << "': " << gone.toStdString();
            return {};
        }
        return Evaluate(Page(), QStringLiteral("(function () { var e = document.getElementById('%1');"
                                               " return e ? e.textContent : ''; })()")
                                    .arg(QString::fromLatin1(id)))
            .toString();
    }
    QStringList trace;
    QString Status() const { return view->StatusLabel()->text(); }
    void SetScripts(bool on)
    {
        if (view->ScriptsCheck()->isChecked() != on)
            view->ScriptsCheck()->click();
    }
    // Shows a text and returns once the page of that render has loaded
    // (always true).
    bool Show(const QString& text)
    {
        view->ReceiveText(text);
        view->RenderTimer()->stop();
        return WaitShown();
    }
    bool WaitShown()
    {
        return WaitFor([this] { return view->PageLoaded(); });
    }
    void TraceLoads()
    {
        QElapsedTimer* clock = new QElapsedTimer;
        clock->start();
        auto note = [this, clock](const QString& what) {
            trace << QStringLiteral("%1 ms: %2").arg(clock->elapsed()).arg(what);
            if (qEnvironmentVariableIsSet("GEARLOFT_TRACE_PAGES"))
                qInfo("%s", qPrintable(trace.last()));
        };
        QObject::connect(Page(), &QObject::destroyed, [clock] { delete clock; });
        QObject::connect(Page(), &QWebEnginePage::loadingChanged, Page(), [note](const QWebEngineLoadingInfo& i) {
            note(QStringLiteral("loading %1 %2 %3 %4")
                     .arg(int(i.status()))
                     .arg(i.url().toString(), i.errorString())
                     .arg(i.errorCode()));
        });
        QObject::connect(Page(), &QWebEnginePage::urlChanged, Page(),
                         [note](const QUrl& u) { note(QStringLiteral("url ") + u.toString()); });
        QObject::connect(Page(), &QWebEnginePage::renderProcessTerminated, Page(),
                         [note](QWebEnginePage::RenderProcessTerminationStatus st, int code) {
                             note(QStringLiteral("renderer ended %1 %2").arg(int(st)).arg(code));
                         });
        QObject::connect(Page(), &QWebEnginePage::renderProcessPidChanged, Page(),
                         [note](qint64 pid) { note(QStringLiteral("renderer pid %1").arg(pid)); });
        QObject::connect(Page()->Handler(), &PreviewSchemeHandler::Served, Page(),
                         [note](const QUrl& u) { note(QStringLiteral("served ") + u.toString()); });
        QObject::connect(Page()->Handler(), &PreviewSchemeHandler::Asked, Page(),
                         [note](const QUrl& u) { note(QStringLiteral("asked ") + u.toString()); });
        QObject::connect(view.get(), &HtmlPreviewUI::Rendered, view.get(),
                         [note] { note(QStringLiteral("rendered")); });
        QObject::connect(view->Viewer(), &PreviewViewer::DocumentComplete, view.get(),
                         [note](const QUrl& u) { note(QStringLiteral("complete ") + u.toString()); });
        QObject::connect(Page(), &PreviewPage::PageStopped, view.get(),
                         [note] { note(QStringLiteral("stopped")); });
    }
    bool WaitTitle(const QString& title)
    {
        return WaitFor([&] { return Page()->title() == title; });
    }
    // Starts kHangOnCall's loop and returns once it runs: a call sent
    // while the page before it is still the current document finds no
    // listener, so it is sent again until the title set before the loop
    // arrives (false, the test failed, once the page is gone).
    bool StartHang()
    {
        const QString hanging = QStringLiteral("hanging");
        while (Page()->title() != hanging) {
            if (!StillThere("the page's loop to start"))
                return false;
            QSignalSpy changed(Page(), &QWebEnginePage::titleChanged);
            view->Viewer()->ExecuteJavaScript(QStringLiteral("document.dispatchEvent(new Event('hang'));"));
            // A pause between calls, not a limit: the title ends the wait.
            while (Page()->title() != hanging && PageGone(Page()).isEmpty() && changed.wait(2000)) {
            }
        }
        return true;
    }
    // Whether the page is there to bring what a wait waits for; fails the
    // test with words where it is not.
    bool StillThere(const char* waitingFor)
    {
        const QString gone = PageGone(Page());
        if (gone.isEmpty())
            return true;
        ADD_FAILURE() << "waiting for " << waitingFor << ": " << gone.toStdString();
        return false;
    }
    // Clicks the element and returns once the address it leads to reached
    // the desktop (or false); everything the page sent out before is in
    // dialogs.urls too, since a frame's requests are handled in order.
    bool ClickAndWaitOutside(const QString& selector, const QUrl& expected)
    {
        WaitForFrames(Page());
        const QPoint at = ElementCentre(view->Viewer(), selector);
        if (at.isNull())
            return false;
        UserClick(view->Viewer(), at);
        return WaitUntil([&] { return dialogs.urls.contains(expected); });
    }
    // Clicks the element until the page's handler has set the title: the
    // handlers these pages use run once or set the same title again, so a
    // click that came too early to count is simply made again.
    bool ClickUntilTitle(const QString& selector, const QString& title)
    {
        for (;;) {
            if (!WaitForFrames(Page()) || !StillThere("a click to count"))
                return false;
            UserClick(view->Viewer(), ElementCentre(view->Viewer(), selector));
            QSignalSpy changed(Page(), &QWebEnginePage::titleChanged);
            // A pause between clicks, not a limit: the title ends the wait.
            while (Page()->title() != title && PageGone(Page()).isEmpty() && changed.wait(2000)) {
            }
            if (Page()->title() == title)
                return true;
        }
    }
    // Waits until the condition holds, looked at again on every report of
    // the engine, the watch or the view about the page. Once the view has
    // closed the page (nothing shows, nothing is pending) nothing of a page
    // can come: the test fails with words (false). Only the engine's late
    // reports of a closed page still come (`afterClose`).
    bool WaitFor(const std::function<bool()>& done, bool afterClose = false)
    {
        QEventLoop loop;
        auto wake = [&loop] { loop.quit(); };
        QObject::connect(GoneNotifier(Page()), &QObject::objectNameChanged, &loop, wake);
        QObject::connect(Page(), &QWebEnginePage::scrollPositionChanged, &loop, wake);
        QObject::connect(Page(), &QWebEnginePage::titleChanged, &loop, wake);
        QObject::connect(Page(), &QWebEnginePage::loadProgress, &loop, wake);
        QObject::connect(Page(), &QWebEnginePage::loadingChanged, &loop, wake);
        QObject::connect(Page(), &QWebEnginePage::renderProcessTerminated, &loop, wake);
        QObject::connect(Page(), &PreviewPage::PageStopped, &loop, wake);
        QObject::connect(Page()->Handler(), &PreviewSchemeHandler::Served, &loop, wake);
        QObject::connect(view.get(), &HtmlPreviewUI::PageShown, &loop, wake);
        while (!done()) {
            if (!afterClose && Closed()) {
                ADD_FAILURE() << "the wait cannot end: the view closed the page, and nothing is pending\n"
                              << trace.join(QLatin1Char('\n')).toStdString();
                return false;
            }
            loop.exec();
        }
        return true;
    }
    // The view closed its page and asks for none.
    bool Closed() { return !PageGone(Page()).isEmpty() && Page()->PendingPage().isEmpty() && Page()->CurrentPage().isEmpty(); }
    // Waits for a page of its own (outside the view) to finish loading.
    bool WaitLoaded(QSignalSpy& loaded)
    {
        return !loaded.isEmpty() || WaitForNext(loaded);
    }
    // Round trips to the page until the condition holds (false, the test
    // failed, once the page is gone).
    // A fresh view in place of the one the test has.
    void Reopen()
    {
        view.reset();
        view = OpenView<HtmlPreviewUI>(tool);
        view->SetTemporaryFolder(temp.path());
        trace.clear();
        TraceLoads();
        FollowPage(Page());
        QObject::connect(Page(), &PreviewPage::PageStopped, Page(), [this] {
            MarkPageGone(Page(), QStringLiteral("the view closed the page as one that stopped answering"));
        });
    }
    // The case of a page that reloads itself, `runs` times, each in a fresh
    // view, the way the user has it: the page runs until it has tried to
    // reload itself a few times (it counts its tries in its title), then the
    // next text is typed and the view's render timer shows it. Returns the
    // runs whose next text was shown and counted once; every other run fails
    // the test with its reports.
    int NextTextCountedAfterReloadingPage(int runs)
    {
        int counted = 0;
        for (int run = 0; run < runs; ++run) {
            if (run > 0)
                Reopen();
            SetScripts(true);
            if (!Show(QStringLiteral("<p>case-B</p><script>var tries = 0; setInterval(function () {"
                                     " document.title = 'tries ' + (++tries); location.reload(); }, 20)</script>")))
                return counted;
            if (!WaitFor([this] { return Page()->title().mid(6).toInt() >= 3; }))
                return counted;
            QSignalSpy shown(view.get(), &HtmlPreviewUI::PageShown);
            view->InputArea()->SetText(QStringLiteral("<p id='p'>after</p>"));
            if (!WaitFor([&] { return !shown.isEmpty(); }))
                return counted;
            const QString text = Text("p");
            // A second count would come with the engine's reports of the
            // page, which reach the view before this answer does.
            Evaluate(Page(), QStringLiteral("1"));
            if (text == QStringLiteral("after") && shown.size() == 1 && Page()->PendingPage().isEmpty()) {
                ++counted;
                continue;
            }
            ADD_FAILURE() << "run " << run << ": shown " << shown.size() << " times, text '" << text.toStdString()
                          << "', pending " << Page()->PendingPage().toString().toStdString() << "\n"
                          << trace.join(QLatin1Char('\n')).toStdString();
        }
        return counted;
    }
    bool WaitUntil(const std::function<bool()>& done)
    {
        while (!done()) {
            if (!StillThere("a page's answer"))
                return false;
            Evaluate(Page(), QStringLiteral("1"));
        }
        return true;
    }

    QTemporaryDir temp;
    FakeDialogs dialogs;
    HtmlPreviewTool tool;
    std::unique_ptr<HtmlPreviewUI> view;
    QTimer modalWatch;
    int modals = 0;
};

// ---- Open in Browser --------------------------------------------------

struct BrowserCase {
    const char* name;
    QString page;
};

void PrintTo(const BrowserCase& c, std::ostream* os)
{
    *os << c.name;
}

class BrowserCopy : public PageScripts, public ::testing::WithParamInterface<BrowserCase> {
protected:
    // Loads the written file the way a desktop browser does: from its file
    // address, with scripts on. Returns whether the page's script ran.
    bool ScriptRanInBrowser(const QString& path, QString* compatMode = nullptr)
    {
        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        page.settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        QWebEngineView browser;
        browser.setPage(&page);
        browser.resize(400, 300);
        browser.show();
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl::fromLocalFile(path));
        EXPECT_TRUE(WaitLoaded(loaded));
        const bool ran = Evaluate(&page, kDidRun).toBool();
        if (compatMode)
            *compatMode = Evaluate(&page, QStringLiteral("document.compatMode")).toString();
        browser.setPage(nullptr);
        return ran;
    }
    QString WriteCopy(const QString& text)
    {
        view->ReceiveText(text);
        dialogs.urls.clear();
        view->BrowserButton()->click();
        EXPECT_EQ(dialogs.urls.size(), 1) << qPrintable(Status());
        return dialogs.urls.isEmpty() ? QString() : dialogs.urls.first().toLocalFile();
    }
};

TEST_P(BrowserCopy, RunsNoScriptWhenScriptsAreOff)
{
    REQUIRE_WEB_ENGINE();
    const QString text = GetParam().page.arg(kRan);
    SetScripts(false);
    const QString path = WriteCopy(text);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_FALSE(ScriptRanInBrowser(path));
    // The check sees a script that runs: with "Run scripts" ticked it does.
    SetScripts(true);
    const QString withScripts = WriteCopy(text);
    ASSERT_FALSE(withScripts.isEmpty());
    EXPECT_TRUE(ScriptRanInBrowser(withScripts));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BrowserCopy,
    ::testing::Values(
        BrowserCase{"HeadInAComment", QStringLiteral("<!-- <head> --><script>%1</script>")},
        BrowserCase{"HeaderAfterScript",
                    QStringLiteral("<html><body><script>%1</script><header>top</header></body></html>")},
        BrowserCase{"HtmlInATextarea", QStringLiteral("<textarea><html></textarea><script>%1</script>")},
        BrowserCase{"ScriptBeforeHtml", QStringLiteral("<script>%1</script><html><head></head><body></body></html>")},
        BrowserCase{"HtmlInAnAttribute", QStringLiteral("<p title='<html>'>hi</p><script>%1</script>")},
        BrowserCase{"Doctype",
                    QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body><script>%1</script>")},
        BrowserCase{"QuotedDoctype", QStringLiteral("  <!doctype html SYSTEM \"a>b\"><script>%1</script>")},
        BrowserCase{"EventHandler", QStringLiteral("<img src=\"nowhere:x\" onerror=\"%1\">")},
        BrowserCase{"OwnLooserPolicy",
                    QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'unsafe-inline'\">"
                                   "<script>%1</script>")},
        BrowserCase{"FrameInPage",
                    QStringLiteral("<iframe srcdoc=\"<script>parent.%1</script>\"></iframe>"
                                   "<script>window.addEventListener('load', function () {})</script>")},
        BrowserCase{"ByteOrderMark", QString(QChar(0xFEFF)) + QStringLiteral("<script>%1</script>")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageScripts, BrowserCopyKeepsTheDoctypeFirst)
{
    REQUIRE_WEB_ENGINE();
    view->ReceiveText(QStringLiteral("<!DOCTYPE html><p>standards</p>"));
    view->BrowserButton()->click();
    ASSERT_EQ(dialogs.urls.size(), 1);
    QFile file(dialogs.urls.first().toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("<!DOCTYPE html>") + PreviewLogic::ScriptBlockTag() + QStringLiteral("<p>standards</p>"));
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
    page.load(dialogs.urls.first());
    ASSERT_TRUE(WaitLoaded(loaded));
    EXPECT_EQ(Evaluate(&page, QStringLiteral("document.compatMode")).toString(), QStringLiteral("CSS1Compat"));
}

// ---- Links ------------------------------------------------------------

const QString kLinkPage = QStringLiteral(
    "<body style='margin:0'>"
    "<a id='out' href='https://example.com/out' style='display:block;height:60px'>out</a>"
    "<p id='text' style='margin:0;height:60px'>plain text</p>"
    "<a id='blank' target='_blank' href='https://example.com/blank' style='display:block;height:60px'>new</a>"
    "<a id='last' href='https://example.com/last' style='display:block;height:60px'>last</a>"
    "<script>%1</script></body>");

TEST_F(PageScripts, TimersAfterAClickSendNothingOut)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    ASSERT_TRUE(Show(kLinkPage.arg(QStringLiteral(
        "document.addEventListener('click', function () {"
        "  var n = 0;"
        "  var t = setInterval(function () {"
        "    location.href = 'http://127.0.0.1:9/script-' + n;"
        "    if (++n == 10) { clearInterval(t); document.title = 'done'; }"
        "  }, 50);"
        "}, {once: true});"))));
    ASSERT_TRUE(ClickUntilTitle(QStringLiteral("#text"), QStringLiteral("done")));
    ASSERT_TRUE(ClickAndWaitOutside(QStringLiteral("#last"), QUrl(QStringLiteral("https://example.com/last"))));
    EXPECT_EQ(dialogs.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.com/last"))});
}

TEST_F(PageScripts, AWindowOpenedOnMouseDownStaysShut)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    ASSERT_TRUE(Show(kLinkPage.arg(QStringLiteral(
        "document.addEventListener('mousedown', function () {"
        "  window.open('http://127.0.0.1:9/popup');"
        "  document.title = 'opened';"
        "}, {once: true});"))));
    ASSERT_TRUE(ClickUntilTitle(QStringLiteral("#text"), QStringLiteral("opened")));
    ASSERT_TRUE(ClickAndWaitOutside(QStringLiteral("#last"), QUrl(QStringLiteral("https://example.com/last"))));
    EXPECT_EQ(dialogs.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.com/last"))});
}

TEST_F(PageScripts, AClickedLinkLeavesOnceEvenWhenScriptsFollowIt)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    // The page goes after the clicked address again, and to another one.
    ASSERT_TRUE(Show(kLinkPage.arg(QStringLiteral(
        "document.getElementById('out').addEventListener('click', function () {"
        "  var a = this.href;"
        "  setTimeout(function () { location.href = a; }, 0);"
        "  setTimeout(function () { location.href = a; location.href = 'http://127.0.0.1:9/other'; "
        "    document.title = 'followed'; }, 30);"
        "});"))));
    ASSERT_TRUE(ClickAndWaitOutside(QStringLiteral("#out"), QUrl(QStringLiteral("https://example.com/out"))));
    ASSERT_TRUE(WaitTitle(QStringLiteral("followed")));
    ASSERT_TRUE(ClickAndWaitOutside(QStringLiteral("#last"), QUrl(QStringLiteral("https://example.com/last"))));
    EXPECT_EQ(dialogs.urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/out")),
                                         QUrl(QStringLiteral("https://example.com/last"))}));
}

TEST_F(PageScripts, LinksLeaveOnClickOrEnterWithScriptsOff)
{
    REQUIRE_WEB_ENGINE();
    ASSERT_TRUE(Show(kLinkPage.arg(QString())));
    ASSERT_TRUE(ClickAndWaitOutside(QStringLiteral("#blank"), QUrl(QStringLiteral("https://example.com/blank"))));
    // Enter on the focused link.
    Evaluate(Page(), QStringLiteral("document.getElementById('out').focus(); 1"));
    QWidget* target = view->Viewer()->focusProxy() ? view->Viewer()->focusProxy() : view->Viewer();
    QTest::keyClick(target, Qt::Key_Return);
    WaitUntil([this] { return dialogs.urls.size() >= 2; });
    EXPECT_EQ(dialogs.urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.com/blank")),
                                         QUrl(QStringLiteral("https://example.com/out"))}));
    EXPECT_EQ(Page()->url().scheme(), QStringLiteral("gearloft-preview"));
}

// ---- Dialogs ----------------------------------------------------------

TEST_F(PageScripts, PageDialogsNeverShow)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    ASSERT_TRUE(Show(QStringLiteral(
        "<p>dialogs</p><script>"
        "var answers = String(confirm('sure?')) + ',' + String(prompt('name?', 'x'));"
        "var n = 0;"
        "var t = setInterval(function () {"
        "  alert(n);"
        "  if (++n == 30) { clearInterval(t); document.title = answers; }"
        "}, 20);"
        "</script>")));
    ASSERT_TRUE(WaitTitle(QStringLiteral("false,null")));
    EXPECT_EQ(modals, 0);
    EXPECT_EQ(Status(), QStringLiteral("The page tried to show a dialog."));
    // The view still answers: the next text renders and counts.
    ASSERT_TRUE(Show(QStringLiteral("<p>after</p>")));
    EXPECT_EQ(Status(), QStringLiteral("12 characters, 1 line"));
}

// ---- Hung pages -------------------------------------------------------

const QString kHangOnCall = QStringLiteral(
    "<p id='p'>busy</p><script>document.addEventListener('hang', function () { document.title = 'hanging'; "
    "while (true) {} });</script>");

TEST_F(PageScripts, UntickingScriptsEndsAScriptThatLoops)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    ASSERT_TRUE(Show(kHangOnCall));
    // The loop starts before the next load reaches the page.
    ASSERT_TRUE(StartHang());
    SetScripts(false);
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("document.getElementById('p').textContent")).toString(),
              QStringLiteral("busy"));
}

TEST_F(PageScripts, UntickingScriptsEndsAPageThatLoopsWhileLoading)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    view->ReceiveText(QStringLiteral("<p id='p'>busy</p><script>while (true) {}</script>"));
    view->RenderTimer()->stop();
    SetScripts(false);
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("document.getElementById('p').textContent")).toString(),
              QStringLiteral("busy"));
}

TEST_F(PageScripts, NewContentEndsAScriptThatLoops)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    ASSERT_TRUE(Show(kHangOnCall));
    ASSERT_TRUE(StartHang());
    ASSERT_TRUE(Show(QStringLiteral("<p id='p'>second</p>")));
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("document.getElementById('p').textContent")).toString(),
              QStringLiteral("second"));
}

// A page whose script loops from its load is ended by the watch. Where it
// was held back behind a page that hung before it, it is loaded again in a
// new process, where it may loop before it ever answers the watch: it
// counts as hung all the same. Either way new content shows. The titled
// page says when its script runs in the new process (its title changes).
struct LoopCase {
    const char* name;
    bool titled;
    bool behindAHang;
};

void PrintTo(const LoopCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoopFromLoad : public PageScripts, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopFromLoad, NewContentShows)
{
    REQUIRE_WEB_ENGINE();
    const bool titled = GetParam().titled;
    QString busy = QStringLiteral("<p>busy</p><script>document.title = 'busy ' + Math.random(); while (true) {}</script>");
    if (!titled) {
        QFile file(QStringLiteral(PREVIEW_TEST_DATA "/busy_page.html"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        busy = QString::fromUtf8(file.readAll());
    }
    SetScripts(true);
    QSignalSpy ended(Page(), &QWebEnginePage::renderProcessTerminated);
    QSignalSpy stopped(Page(), &PreviewPage::PageStopped);
    QSignalSpy served(Page()->Handler(), &PreviewSchemeHandler::Served);
    QSignalSpy progress(Page(), &QWebEnginePage::loadProgress);
    QSignalSpy titles(Page(), &QWebEnginePage::titleChanged);
    qsizetype servedBefore = -1;
    qsizetype titlesBefore = -1;
    QObject::connect(Page(), &QWebEnginePage::renderProcessTerminated, Page(), [&] {
        if (servedBefore < 0) {
            servedBefore = served.size();
            titlesBefore = titles.size();
        }
    });
    if (GetParam().behindAHang) {
        ASSERT_TRUE(Show(kHangOnCall));
        ASSERT_TRUE(StartHang());
    }
    view->ReceiveText(busy);
    view->RenderTimer()->stop();
    // Behind a hang, the page before is ended as one that holds the busy
    // page back; the busy page's own loop is caught by the lowered budget.
    Page()->SetOwnWorkLimitMs(kTestOwnWorkLimitMs);
    ASSERT_TRUE(WaitFor([&] { return !ended.isEmpty(); })) << trace.join(QLatin1Char('\n')).toStdString();
    // The page arrived in its new process (its new title; or the engine's
    // progress after its bytes were served again), unless the watch ended
    // that one too already.
    auto arrived = [&] {
        if (titled) {
            for (qsizetype i = titlesBefore; i < titles.size(); ++i)
                if (titles.at(i).first().toString().startsWith(QStringLiteral("busy ")))
                    return true;
            return false;
        }
        if (served.size() <= servedBefore)
            return false;
        for (qsizetype i = progress.size(); i > 0 && progress.at(i - 1).first().toInt() > 0; --i)
            if (progress.at(i - 1).first().toInt() >= 70)
                return true;
        return false;
    };
    ASSERT_TRUE(WaitFor([&] { return arrived() || !stopped.isEmpty(); }))
        << trace.join(QLatin1Char('\n')).toStdString();
    // Whether that process answered once before its loop began is a race;
    // the engine's reports of the process make it as if it had not.
    QTimer reports;
    QObject::connect(&reports, &QTimer::timeout, Page(),
                     [this] { emit Page()->renderProcessPidChanged(Page()->renderProcessPid()); });
    if (stopped.isEmpty())
        reports.start(50);
    SetScripts(false);
    ASSERT_TRUE(Show(QStringLiteral("<p id='p'>normal page</p>")));
    reports.stop();
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("document.getElementById('p').textContent")).toString(),
              QStringLiteral("normal page"))
        << trace.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, LoopFromLoad,
                         ::testing::Values(LoopCase{"CaseFile", false, false}, LoopCase{"TitledLoop", true, false},
                                           LoopCase{"CaseFileBehindAHang", false, true},
                                           LoopCase{"TitledLoopBehindAHang", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageScripts, APageThatStopsAnsweringIsEnded)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    Page()->SetOwnWorkLimitMs(kTestOwnWorkLimitMs);
    ASSERT_TRUE(Show(kHangOnCall));
    QSignalSpy ended(Page(), &QWebEnginePage::renderProcessTerminated);
    ASSERT_TRUE(StartHang());
    ASSERT_TRUE(WaitFor([&] { return !ended.isEmpty(); }));
    EXPECT_EQ(Status(), QStringLiteral("The page stopped answering, so it was closed."));
    // The next render shows as usual.
    ASSERT_TRUE(Show(QStringLiteral("<p id='p'>next</p>")));
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("document.getElementById('p').textContent")).toString(),
              QStringLiteral("next"));
}

// Pages whose work ends are shown, however long their load takes; only a
// page that keeps its process working is closed. Each waits for the page to
// show or for the watch to end its process, whichever comes first.
class SlowPages : public PageScripts {
protected:
    enum class Outcome { Shown, Ended, Stopped };
    friend void PrintTo(Outcome o, std::ostream* os)
    {
        const char* const names[] = {"shown", "its process ended by the watch", "closed as hung"};
        *os << names[int(o)];
    }
    // Shows the text with scripts on and waits until its page has loaded,
    // the watch ended the page's process, or the watch closed the page.
    Outcome ShowAndWatch(const QString& text, bool stopAtFirstEnd)
    {
        QSignalSpy ended(Page(), &QWebEnginePage::renderProcessTerminated);
        QSignalSpy stopped(Page(), &PreviewPage::PageStopped);
        QEventLoop loop;
        // A large text is rendered on a worker, and the page before it may
        // still come in meanwhile: only a page shown after this text's
        // render counts.
        bool rendered = false;
        bool shown = false;
        QObject::connect(view.get(), &HtmlPreviewUI::Rendered, &loop, [&] {
            rendered = true;
            shown = false;
        });
        QObject::connect(view.get(), &HtmlPreviewUI::PageShown, &loop, [&] {
            shown = rendered;
            loop.quit();
        });
        QObject::connect(Page(), &PreviewPage::PageStopped, &loop, &QEventLoop::quit);
        QObject::connect(Page(), &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
        view->ReceiveText(text);
        view->RenderTimer()->stop();
        for (;;) {
            if (shown && view->PageLoaded())
                return Outcome::Shown;
            if (!stopped.isEmpty())
                return Outcome::Stopped;
            if (stopAtFirstEnd && !ended.isEmpty())
                return Outcome::Ended;
            loop.exec();
        }
    }
    // Whether the process runs (exists and has not ended).
    static bool Running(qint64 pid)
    {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray stat = file.read(4096);
        const qsizetype close = stat.lastIndexOf(')');
        return close >= 0 && close + 2 < stat.size() && stat.at(close + 2) != 'Z' && stat.at(close + 2) != 'X';
    }
    static QString ReadData(const char* name)
    {
        QFile file(QStringLiteral(PREVIEW_TEST_DATA "/") + QString::fromLatin1(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

// A load script of seconds of work, then a line that says so: the case
// page, and the same script with twice the work (the case page's work takes
// about a second on a fast, quiet machine).
struct SlowScriptCase {
    const char* name;
    const char* count;
};

void PrintTo(const SlowScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlowScripts : public SlowPages, public ::testing::WithParamInterface<SlowScriptCase> {
protected:
    QString SlowPage()
    {
        QString page = ReadData("slow_1.2e8.html");
        EXPECT_TRUE(page.contains(QStringLiteral("i<1.2e8;")));
        return page.replace(QStringLiteral("i<1.2e8;"), QStringLiteral("i<%1;").arg(QLatin1String(GetParam().count)));
    }
};

TEST_P(SlowScripts, APageWhoseLoadScriptFinishesIsShown)
{
    REQUIRE_WEB_ENGINE();
    const QString page = SlowPage();
    SetScripts(true);
    ASSERT_EQ(ShowAndWatch(page, true), Outcome::Shown) << qPrintable(Status());
    EXPECT_EQ(Text("done"), QStringLiteral("done true"));
    EXPECT_NE(Status(), QStringLiteral("The page stopped answering, so it was closed."));
}

// The same page held back behind a page that hangs: the hung page's
// process is ended, and the slow page, loaded again in a new process, is
// shown once its script is done.
TEST_P(SlowScripts, APageWhoseLoadScriptFinishesIsShownAfterAHungPage)
{
    REQUIRE_WEB_ENGINE();
    const QString page = SlowPage();
    SetScripts(true);
    ASSERT_TRUE(Show(kHangOnCall));
    QSignalSpy ended(Page(), &QWebEnginePage::renderProcessTerminated);
    ASSERT_TRUE(StartHang());
    ASSERT_EQ(ShowAndWatch(page, false), Outcome::Shown) << trace.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ended.size(), 1) << trace.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Text("done"), QStringLiteral("done true"));
}

INSTANTIATE_TEST_SUITE_P(Pages, SlowScripts,
                         ::testing::Values(SlowScriptCase{"CaseFile", "1.2e8"}, SlowScriptCase{"TwiceTheWork", "2.4e8"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The engine's word that a new page arrived in its process can reach the
// view late (its thread busy elsewhere), while the page's load script
// already runs there: that work is the new page's own, not a page before it
// holding it back. Here the view hears nothing of the engine from the moment
// the page's bytes are handed out until the watch has looked at more work
// than any page before may hold a new one back with.
TEST_F(SlowPages, ALoadScriptRunningBeforeTheViewHearsOfItsPageIsThatPagesOwnWork)
{
    REQUIRE_WEB_ENGINE();
    QString page = ReadData("slow_1.2e8.html");
    ASSERT_TRUE(page.contains(QStringLiteral("i<1.2e8;")));
    page.replace(QStringLiteral("i<1.2e8;"), QStringLiteral("i<3.6e8;"));
    SetScripts(true);
    ASSERT_TRUE(Show(QStringLiteral("<p>before</p>")));
    const qint64 pid = Page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    qint64 workAtServe = -1;
    const QMetaObject::Connection hook = QObject::connect(Page()->Handler(), &PreviewSchemeHandler::Served, Page(), [&] {
        if (workAtServe < 0) {
            workAtServe = PreviewPage::MainThreadCpuMs(pid);
            Page()->blockSignals(true);
        }
    });
    QSignalSpy served(Page()->Handler(), &PreviewSchemeHandler::Served);
    view->ReceiveText(page);
    view->RenderTimer()->stop();
    const bool wasServed = WaitFor([&] { return !served.isEmpty(); });
    QObject::disconnect(hook);
    ASSERT_TRUE(wasServed);
    ASSERT_GE(workAtServe, 0);
    // The load script runs in the same process (or the watch ended it).
    // Its work is read on a timer; the loop goes on handling events meanwhile.
    qint64 work = workAtServe;
    {
        QEventLoop loop;
        QTimer reading;
        QObject::connect(&reading, &QTimer::timeout, &loop, [&] {
            work = PreviewPage::MainThreadCpuMs(pid);
            if (!Running(pid) || work - workAtServe >= 700 || Page()->renderProcessPid() != pid)
                loop.quit();
        });
        reading.start(10);
        loop.exec();
    }
    Page()->WatchNow();
    const bool alive = Running(pid);
    Page()->blockSignals(false);
    ASSERT_TRUE(alive) << "the watch ended the process of a page whose load script runs";
    // The script ends in the same process, which the watch lets be.
    EXPECT_TRUE(WaitUntil([this] { return Text("done") == QStringLiteral("done true"); }));
    EXPECT_EQ(Page()->renderProcessPid(), pid);
    EXPECT_TRUE(Running(pid));
}

// A page whose pagehide handler loops works after the next text's bytes went
// in, before that page is in: it is a page holding the new one back, ended
// after the little work such a page is allowed, however much a page's own
// work may take, and the next text shows in a fresh process.
TEST_F(SlowPages, APageThatLoopsAsItIsLeftHoldsTheNextTextBackOnlyBriefly)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    ASSERT_TRUE(Show(QStringLiteral(
        "<p>leaving</p><script>addEventListener('pagehide', function () { while (true) {} });</script>")));
    const qint64 pid = Page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    // Far more than a page before may hold a new one back with.
    constexpr qint64 kOwnWorkMs = 8000;
    Page()->SetOwnWorkLimitMs(kOwnWorkMs);
    // The old process's work from the moment the next text's bytes went in,
    // as long as it runs.
    qint64 workAtServe = -1;
    qint64 work = -1;
    const QMetaObject::Connection serving =
        QObject::connect(Page()->Handler(), &PreviewSchemeHandler::Served, Page(), [&] {
            if (workAtServe < 0)
                workAtServe = work = PreviewPage::MainThreadCpuMs(pid);
        });
    QTimer reading;
    QObject::connect(&reading, &QTimer::timeout, Page(), [&] {
        if (workAtServe >= 0 && Running(pid))
            work = qMax(work, PreviewPage::MainThreadCpuMs(pid));
    });
    reading.start(10);
    const Outcome outcome = ShowAndWatch(QStringLiteral("<p id='p'>next</p>"), false);
    reading.stop();
    QObject::disconnect(serving);
    ASSERT_EQ(outcome, Outcome::Shown) << trace.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Running(pid));
    ASSERT_GE(workAtServe, 0);
    EXPECT_LT(work - workAtServe, kOwnWorkMs / 2)
        << "the page before was let work on as if its work were the new page's own";
    EXPECT_EQ(Text("p"), QStringLiteral("next"));
}

// Six megabytes of rows to parse and lay out, and a one-line script at the end.
TEST_F(SlowPages, ALargePageWithAScriptAtItsEndIsShown)
{
    REQUIRE_WEB_ENGINE();
    QString page;
    page.reserve(6 * 1024 * 1024 + 200);
    for (int i = 0; i < 100000; ++i)
        page += QStringLiteral("<div class=r><span>row %1</span> text text text text</div>\n").arg(i);
    page += QStringLiteral("<script>document.body.insertAdjacentHTML('beforeend', "
                           "'<p id=done>' + document.querySelectorAll('div.r').length + '</p>');</script>\n");
    ASSERT_GE(page.size(), 6000000);
    SetScripts(true);
    ASSERT_EQ(ShowAndWatch(page, true), Outcome::Shown) << qPrintable(Status());
    EXPECT_EQ(Text("done"), QStringLiteral("100000"));
}

// A page that loops from its load never ends its work: it is closed, said
// so, and what comes next shows, with scripts still on.
TEST_F(SlowPages, APageThatLoopsFromItsLoadIsClosedAndNewContentShows)
{
    REQUIRE_WEB_ENGINE();
    const QString page = ReadData("busy_page.html");
    ASSERT_FALSE(page.isEmpty());
    SetScripts(true);
    Page()->SetOwnWorkLimitMs(kTestOwnWorkLimitMs);
    ASSERT_EQ(ShowAndWatch(page, false), Outcome::Stopped);
    EXPECT_EQ(Status(), QStringLiteral("The page stopped answering, so it was closed."));
    ASSERT_EQ(ShowAndWatch(QStringLiteral("<p id='p'>next</p>"), true), Outcome::Shown);
    EXPECT_EQ(Text("p"), QStringLiteral("next"));
}

// The engine can report the new page's address before it asks for that
// page's bytes. The report is no sign that the page is in its process: the
// process showing the page before, which loops, is ended as one that holds
// a new page back, and the new text shows. Here the report reaches the view
// right after the render, before the engine asked for anything.
struct EarlyAddressCase {
    const char* name;
    bool loopsFromLoad; // else it loops once shown
};

void PrintTo(const EarlyAddressCase& c, std::ostream* os)
{
    *os << c.name;
}

class EarlyAddress : public SlowPages, public ::testing::WithParamInterface<EarlyAddressCase> {};

TEST_P(EarlyAddress, TheLoopingPageIsEndedAndTheNewTextShows)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    if (GetParam().loopsFromLoad) {
        view->ReceiveText(QStringLiteral("<p>busy</p><script>document.title = 'hanging'; while (true) {}</script>"));
        view->RenderTimer()->stop();
        ASSERT_TRUE(WaitTitle(QStringLiteral("hanging")));
    } else {
        ASSERT_TRUE(Show(kHangOnCall));
        ASSERT_TRUE(StartHang());
    }
    const qint64 pid = Page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    QSignalSpy asked(Page()->Handler(), &PreviewSchemeHandler::Asked);
    QSignalSpy stopped(Page(), &PreviewPage::PageStopped);
    qsizetype askedBeforeReport = -1;
    const QMetaObject::Connection early = QObject::connect(view.get(), &HtmlPreviewUI::Rendered, Page(), [&] {
        askedBeforeReport = asked.size();
        emit Page()->urlChanged(Page()->PendingPage());
    });
    view->ReceiveText(QStringLiteral("<p id='p'>next</p>"));
    view->RenderTimer()->stop();
    QObject::disconnect(early);
    ASSERT_TRUE(WaitFor([&] { return view->PageLoaded() || !stopped.isEmpty(); }));
    EXPECT_EQ(askedBeforeReport, 0);
    EXPECT_FALSE(Running(pid));
    ASSERT_TRUE(stopped.isEmpty()) << "the new text was closed as hung\n"
                                   << trace.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Text("p"), QStringLiteral("next"));
}

INSTANTIATE_TEST_SUITE_P(Pages, EarlyAddress,
                         ::testing::Values(EarlyAddressCase{"LoopsFromItsLoad", true},
                                           EarlyAddressCase{"LoopsOnceShown", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageScripts, APageThatAsksToStayCannotKeepNewContentOut)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    ASSERT_TRUE(Show(QStringLiteral(
        "<p id='text' style='height:100px'>stay</p><script>"
        "window.addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = 'stay'; });"
        "document.addEventListener('click', function () { document.title = 'clicked'; });"
        "</script>")));
    // The engine asks only once the user has used the page.
    ASSERT_TRUE(ClickUntilTitle(QStringLiteral("#text"), QStringLiteral("clicked")));
    ASSERT_TRUE(Show(QStringLiteral("<p id='p'>next</p>")));
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("document.getElementById('p').textContent")).toString(),
              QStringLiteral("next"));
    EXPECT_EQ(modals, 0);
}

// ---- Overlapping loads ---------------------------------------------------

// An earlier page that finishes after a newer one was asked for is not the
// newer page: the view must end on the newest text, never on a stale page
// it thinks is loaded (seen as the first, empty page staying on screen).
TEST_F(PageScripts, TheNewestOfOverlappingLoadsIsTheOneShown)
{
    REQUIRE_WEB_ENGINE();
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        view->ReceiveText(QStringLiteral("<p id='p'>first %1</p>").arg(round));
        SetScripts(round % 2 == 0);
        ASSERT_TRUE(Show(QStringLiteral("<p id='p'>newest %1</p>").arg(round)));
        EXPECT_EQ(Evaluate(Page(), QStringLiteral("document.getElementById('p') ? "
                                                  "document.getElementById('p').textContent : ''"))
                      .toString(),
                  QStringLiteral("newest %1").arg(round));
    }
}

// The engine's report that a page finished can reach the view late, once
// the next text's page was asked for; the page it names may have moved its
// address, so the address alone does not tell it from the new one. Here
// such a report is held back and handed to the view right after the next
// load: the view says the new page is shown only once it is the engine's
// current document.
TEST_F(PageScripts, ALateReportOfThePageBeforeIsNotTheNewPage)
{
    REQUIRE_WEB_ENGINE();
    QList<QWebEngineLoadingInfo> finished;
    bool engineLoading = false;
    QObject::connect(Page(), &QWebEnginePage::loadingChanged, view.get(), [&](const QWebEngineLoadingInfo& info) {
        engineLoading = info.status() == QWebEngineLoadingInfo::LoadStartedStatus;
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            finished << info;
    });
    SetScripts(true);
    // The engine reports no load of its own for a page started while it
    // still loads the one before: the page before is loaded first.
    ASSERT_TRUE(WaitFor([&] { return view->PageLoaded() && !finished.isEmpty() && !engineLoading; }));
    ASSERT_TRUE(Show(QStringLiteral("<p id='p'>before</p><script>history.pushState({}, '', '/a/b?c=d');</script>")));
    // The page can count as shown before the engine's own report of it comes.
    ASSERT_TRUE(WaitFor([&] { return !finished.isEmpty() && finished.last().url().path() == QStringLiteral("/a/b"); }));
    const QWebEngineLoadingInfo late = finished.last();
    view->ReceiveText(QStringLiteral("<p id='p'>after</p>"));
    view->RenderTimer()->stop();
    emit Page()->loadingChanged(late);
    EXPECT_FALSE(view->PageLoaded()) << "the page before was taken for the new one";
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("document.getElementById('p') ? "
                                              "document.getElementById('p').textContent : ''"))
                  .toString(),
              QStringLiteral("after"));
}

// A page that reloads itself keeps the engine at loads of its own, which the
// viewer refuses; one can cut the new page's load, whose end may then never
// be reported. Here the view hears of no load but the old page's: the new
// text still ends on screen, counted as shown, its scroll offset carried
// over, after a bounded number of requests.
TEST_F(PageScripts, AfterAPageThatReloadsItselfTheNewTextIsShown)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    const QString tall = QStringLiteral("<div style='height:3000px'></div>");
    ASSERT_TRUE(Show(QStringLiteral("<p>case-B</p><script>setInterval(function(){location.reload()},20)</script>")
                     + tall));
    const QUrl old = Page()->CurrentPage();
    int reloads = 0;
    const QMetaObject::Connection counting =
        QObject::connect(Page(), &QWebEnginePage::loadingChanged, view.get(), [&](const QWebEngineLoadingInfo& info) {
            if (info.url() == old && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                ++reloads;
        });
    const auto done = qScopeGuard([&] {
        QObject::disconnect(counting);
        Page()->ReportHook = nullptr;
    });
    ASSERT_TRUE(WaitFor([&] { return reloads >= 3; }));
    Evaluate(Page(), QStringLiteral("window.scrollTo(0, 500); 1"));
    ASSERT_TRUE(WaitFor([&] { return view->Viewer()->ScrollY() == 500; }));
    Page()->ReportHook = [old](const QWebEngineLoadingInfo& info) { return info.url() == old; };
    QSignalSpy shown(view.get(), &HtmlPreviewUI::PageShown);
    view->ReceiveText(QStringLiteral("<p id='p'>after</p>") + tall);
    view->RenderTimer()->stop();
    ASSERT_TRUE(WaitShown()) << trace.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(Text("p"), QStringLiteral("after"));
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("Math.round(window.scrollY)")).toInt(), 500);
    EXPECT_LE(Page()->PageRequests(), PreviewLogic::PageTracker::kMaxRequests);
}

// Not a test (it is never run unless asked for): the self-reloading page's
// case over and over, each run in a fresh view, counting the runs whose
// next text is counted shown and printing the reports of the others.
// GEARLOFT_LOOP_RUNS (100) and GEARLOFT_LOOP_DWELL_MS (6000) set the runs
// and how long the reloading page stays.
TEST_F(PageScripts, DISABLED_LoopAfterAPageThatReloadsItself)
{
    REQUIRE_WEB_ENGINE();
    const int runs = qEnvironmentVariableIsSet("GEARLOFT_LOOP_RUNS") ? qEnvironmentVariableIntValue("GEARLOFT_LOOP_RUNS") : 100;
    const int dwell = qEnvironmentVariableIsSet("GEARLOFT_LOOP_DWELL_MS")
        ? qEnvironmentVariableIntValue("GEARLOFT_LOOP_DWELL_MS")
        : 6000;
    dialogs.saveFile = temp.filePath(QStringLiteral("saved.html"));
    // The application's own event loop, as the user's session runs it: a
    // wait that sleeps between its turns leaves the engine's work behind.
    auto Spin = [](int ms, const std::function<bool()>& done) {
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        look.start(10);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    int counted = 0;
    for (int run = 0; run < runs; ++run) {
        if (run > 0)
            Reopen();
        SetScripts(true);
        ASSERT_TRUE(Show(QStringLiteral("<p>case-B</p><script>setInterval(function(){location.reload()},20)</script>")));
        Spin(dwell, [] { return false; });
        QSignalSpy saved(view.get(), &HtmlPreviewUI::SaveEnded);
        view->SaveButton_Pressed();
        Spin(20000, [&] { return !saved.isEmpty(); });
        QSignalSpy shown(view.get(), &HtmlPreviewUI::PageShown);
        // The tracking's state, as it changes.
        QTimer probe;
        QString lastState;
        QElapsedTimer since;
        since.start();
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const QString state = QStringLiteral("pending %1 requests %2 pid %3")
                                      .arg(Page()->PendingPage().toString())
                                      .arg(Page()->PageRequests())
                                      .arg(Page()->renderProcessPid());
            if (state != lastState)
                trace << QStringLiteral("probe %1: ").arg(since.elapsed()) + state;
            lastState = state;
        });
        probe.start(50);
        view->ReceiveText(QStringLiteral("<p id='p'>after</p>"));
        view->RenderTimer()->stop();
        Spin(20000, [&] { return !shown.isEmpty(); });
        if (shown.size() == 1) {
            ++counted;
            continue;
        }
        const QVariant doc = Evaluate(Page(), QStringLiteral("[document.URL, document.readyState, document.body ? document.body.innerHTML : '']"));
        qInfo("run %d: shown %d times; document %s; pending %s current %s requests %d\n%s", run, int(shown.size()),
              qPrintable(doc.toStringList().join(QLatin1Char(' '))), qPrintable(Page()->PendingPage().toString()),
              qPrintable(Page()->CurrentPage().toString()), Page()->PageRequests(),
              qPrintable(trace.join(QLatin1Char('\n'))));
    }
    qInfo("counted shown in %d of %d runs", counted, runs);
    EXPECT_EQ(counted, runs);
}

// A page that reloads itself can take the new text's place in its process
// again and again (its reload, though refused, cuts the new text's load):
// the view then shows the text in a fresh process. Whichever way each run
// goes, the next text is shown and counted once.
TEST_F(PageScripts, AfterAPageThatReloadsItselfTheNextTextIsCountedOnceEachRun)
{
    REQUIRE_WEB_ENGINE();
    EXPECT_EQ(NextTextCountedAfterReloadingPage(3), 3);
}

// Not a test (it is never run unless asked for): the case above over and
// over, GEARLOFT_LOOP_RUNS (100) times.
TEST_F(PageScripts, DISABLED_LoopTheNextTextAfterAPageThatReloadsItselfThroughTheView)
{
    REQUIRE_WEB_ENGINE();
    const int runs = qEnvironmentVariableIsSet("GEARLOFT_LOOP_RUNS") ? qEnvironmentVariableIntValue("GEARLOFT_LOOP_RUNS") : 100;
    const int counted = NextTextCountedAfterReloadingPage(runs);
    qInfo("counted shown once in %d of %d runs", counted, runs);
    EXPECT_EQ(counted, runs);
}

// After a page that loops from its load is closed, the engine's failure
// report of that page can come late, once the next text's page was asked
// for, and the new page's own end may never be reported. Here the closed
// page's end reports are held back and handed over right after the next
// render, and every end report of the new page is dropped: it still counts
// as shown.
TEST_F(SlowPages, AfterALoopingPageIsClosedALateFailureOfItLeavesTheNewTextCounted)
{
    REQUIRE_WEB_ENGINE();
    const QString page = ReadData("busy_page.html");
    ASSERT_FALSE(page.isEmpty());
    // Every address the looping page had (it may be asked for again in a
    // fresh process).
    QList<QUrl> closed;
    QMetaObject::Connection serving;
    QList<QWebEngineLoadingInfo> held;
    bool holding = true;
    // Loads the engine said it started: only a started load of the looping
    // page ends in a failure report once the page's process is gone.
    QList<QUrl> started;
    auto startedClosed = [&] {
        for (const QUrl& url : std::as_const(started))
            if (closed.contains(url))
                return true;
        return false;
    };
    const auto done = qScopeGuard([&] {
        QObject::disconnect(serving);
        if (view)
            Page()->ReportHook = nullptr;
    });
    // The engine reports the closed page's failure once its process is gone.
    auto failed = [&] {
        for (const QWebEngineLoadingInfo& info : held)
            if (closed.contains(info.url()) && info.status() != QWebEngineLoadingInfo::LoadSucceededStatus)
                return true;
        return false;
    };
    // Where the looping page was asked for before the page before it had
    // ended, the engine may never start a load of it that it could report
    // as failed: the case is then set up again in a fresh view.
    constexpr int kTries = 5;
    bool setUp = false;
    for (int attempt = 0; attempt < kTries && !setUp; ++attempt) {
        if (attempt > 0)
            Reopen();
        closed.clear();
        held.clear();
        started.clear();
        SetScripts(true);
        Page()->SetOwnWorkLimitMs(kTestOwnWorkLimitMs);
        QObject::disconnect(serving);
        serving = QObject::connect(Page()->Handler(), &PreviewSchemeHandler::Asked, view.get(), [&](const QUrl& url) {
            if (!closed.contains(url))
                closed << url;
        });
        Page()->ReportHook = [&](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                started << info.url().adjusted(QUrl::RemoveFragment);
                return true;
            }
            if (holding) {
                held << info;
                return false;
            }
            return closed.contains(info.url().adjusted(QUrl::RemoveFragment)); // the late reports only
        };
        ASSERT_EQ(ShowAndWatch(page, false), Outcome::Stopped);
        // No failure can come once the page is closed with no load of it
        // started.
        ASSERT_TRUE(WaitFor([&] { return failed() || (Closed() && !startedClosed()); }, true))
            << trace.join(QLatin1Char('\n')).toStdString();
        setUp = failed();
        if (!setUp)
            std::printf("(try %d: the engine started no load of the looping page; set up again)\n%s\n", attempt + 1,
                        qPrintable(trace.join(QLatin1Char('\n'))));
    }
    if (!setUp)
        GTEST_SKIP() << "in " << kTries << " tries the engine never started a load of the looping page, so no late "
                        "failure of it could be held back";
    QObject::disconnect(serving);
    holding = false;
    QSignalSpy shown(view.get(), &HtmlPreviewUI::PageShown);
    view->ReceiveText(QStringLiteral("<p id='p'>next</p>"));
    view->RenderTimer()->stop();
    for (const QWebEngineLoadingInfo& info : std::as_const(held))
        emit Page()->loadingChanged(info);
    ASSERT_TRUE(WaitShown()) << trace.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(Text("p"), QStringLiteral("next"));
    EXPECT_LE(Page()->PageRequests(), PreviewLogic::PageTracker::kMaxRequests);
}

// ---- Same-document navigation -----------------------------------------

struct MoveCase {
    const char* name;
    QString script;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageMoves : public PageScripts, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PageMoves, PageLoadedStillComes)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    ASSERT_TRUE(Show(QStringLiteral("<p>one</p><script>%1</script>").arg(GetParam().script)));
    // And for every load after it.
    for (const QString& text : {QStringLiteral("<p>two</p>"), QStringLiteral("<p id='p'>three</p>")})
        ASSERT_TRUE(Show(text));
    EXPECT_EQ(Evaluate(Page(), QStringLiteral("document.getElementById('p').textContent")).toString(),
              QStringLiteral("three"));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, PageMoves,
    ::testing::Values(MoveCase{"PushState", QStringLiteral("history.pushState({}, '', 'moved.html');")},
                      MoveCase{"PushStateElsewhere", QStringLiteral("history.pushState({}, '', '/a/b?c=d');")},
                      MoveCase{"ReplaceState", QStringLiteral("history.replaceState({}, '', 'other.html');")},
                      MoveCase{"Hash", QStringLiteral("location.hash = 'part';")}),
    [](const auto& info) { return std::string(info.param.name); });

// A page still loading that gives its address the name of an earlier page
// of the view (one that may never have existed), also from a frame of its
// own, is still the new page: it is asked for once and shown.
struct RenameCase {
    const char* name;
    QString page;
};

void PrintTo(const RenameCase& c, std::ostream* os)
{
    *os << c.name;
}

class EarlierName : public PageScripts, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(EarlierName, ThePageIsAskedForOnceAndShown)
{
    REQUIRE_WEB_ENGINE();
    SetScripts(true);
    ASSERT_TRUE(Show(QStringLiteral("<p>one</p>")));
    ASSERT_TRUE(Show(QStringLiteral("<p>two</p>")));
    QList<QUrl> served;
    QObject::connect(Page()->Handler(), &PreviewSchemeHandler::Served, view.get(),
                     [&](const QUrl& url) { served << url; });
    view->ReceiveText(QStringLiteral("<p id='p'>renamed</p>") + GetParam().page);
    view->RenderTimer()->stop();
    ASSERT_TRUE(WaitFor([&] { return view->PageLoaded() || served.size() > 1; }));
    EXPECT_EQ(served.size(), 1) << trace.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(view->PageLoaded());
    EXPECT_EQ(Text("p"), QStringLiteral("renamed"));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EarlierName,
    ::testing::Values(
        RenameCase{"PushStatePageOne", QStringLiteral("<script>history.pushState({}, '', 'page-1.html');</script>")},
        RenameCase{"ReplaceStatePageZero", QStringLiteral("<script>history.replaceState({}, '', 'page-0.html');</script>")},
        RenameCase{"PushStatePageTwoQuery",
                   QStringLiteral("<script>history.pushState({}, '', '/page-2.html?tab=1');</script>")},
        RenameCase{"FramePushState", QStringLiteral("<iframe srcdoc=\"<script>parent.history.pushState({}, '', "
                                                    "'page-1.html');</script>\"></iframe>")},
        RenameCase{"FrameReplaceState", QStringLiteral("<iframe srcdoc=\"<script>parent.history.replaceState({}, '', "
                                                       "'/page-2.html?tab=1');</script>\"></iframe>")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
