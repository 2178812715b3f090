#include "ViewTestSupport.h"
#include "app/Settings.h"
#include "editor/control/Editor.h"
#include "tools/network/CurlToCodeLogic.h"
#include "tools/network/ui/CurlToCodeTool.h"
#include "tools/network/ui/CurlToCodeUI.h"
#include "tools/network/ui/RestClientTool.h"
#include "tools/network/ui/RestClientUI.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QThreadPool>

namespace {

QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

const QString LanguageKey = QLatin1String(CurlToCodeLogic::LanguageSettingKey);

// A command long enough for the worker and for the shortened display.
QString LongCommand()
{
    const QString body = S("{\"text\": \"") + QString(CurlToCodeLogic::PreviewChars, QLatin1Char('x'))
        + S("\u00e9\\n\"}");
    return S("curl https://big.example/upload --data-raw '") + body + S("'");
}

// Waits for the view's background run to be shown; ctest's time-out ends a
// run that never is.
void WaitForBackground(const QSignalSpy& finished)
{
    while (finished.count() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

class CurlToCodeUITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        Settings::ResetForTesting();
        Settings::SetInteger(LanguageKey, 0);
    }
    void TearDown() override { ToolView::SetToolSender({}); }
    void Open() { view = OpenView<CurlToCodeUI>(tool); }
    QString Status() const { return view->StatusLabel()->text(); }

    CurlToCodeTool tool;
    std::unique_ptr<CurlToCodeUI> view;
};

} // namespace

TEST(CurlToCodeTool, Detect)
{
    CurlToCodeTool tool;
    const struct { const char* text; qint64 score; } cases[] = {
        {"curl https://example.com", 60}, {"  $ curl -I example.com\n", 60}, {"CURL", 60}, {"curl", 60},
        {"curly braces", 0}, {"https://example.com", 0}, {"", 0}, {"echo curl x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tool.Detect(S(c.text)), c.score) << c.text;
}

TEST_F(CurlToCodeUITest, RestoresTheStoredLanguageClamped)
{
    const struct { qint64 stored; int row; } cases[] = {{0, 0}, {3, 3}, {8, 8}, {9, 0}, {-2, 0}};
    for (const auto& c : cases) {
        Settings::SetInteger(LanguageKey, c.stored);
        Open();
        EXPECT_EQ(view->LanguageMenu()->count(), 9);
        EXPECT_EQ(view->LanguageMenu()->itemText(4), S("C#"));
        EXPECT_EQ(view->LanguageMenu()->currentIndex(), c.row);
        // Restoring does not write the setting back.
        EXPECT_EQ(Settings::GetInteger(LanguageKey, 0), c.stored);
        EXPECT_EQ(Status(), S("Paste a cURL command to turn it into code."));
        EXPECT_FALSE(view->RestClientButton()->isEnabled());
        EXPECT_TRUE(view->CanOpenFile());
    }
}

TEST_F(CurlToCodeUITest, SampleLanguagesCopyAndHandOff)
{
    Open();
    QTest::mouseClick(view->SampleButton(), Qt::LeftButton);
    EXPECT_TRUE(view->OutputText().contains(S("await fetch('https://api.example.com/v1/orders?source=web', {")));
    EXPECT_EQ(Status(), S("JavaScript (fetch): POST api.example.com"));
    EXPECT_TRUE(view->RestClientButton()->isEnabled());

    // Each row gives its own language and is stored at once.
    const struct { int row; const char* has; } rows[] = {
        {1, "import requests"}, {2, "<?php"}, {3, "package main"}, {4, "new HttpRequestMessage(HttpMethod.Post"},
        {5, "public class Main"}, {6, "import Foundation"}, {7, "New URLConnection"}, {8, "Invoke-RestMethod @params"},
    };
    for (const auto& r : rows) {
        view->LanguageMenu()->setCurrentIndex(r.row);
        EXPECT_TRUE(view->OutputText().contains(S(r.has))) << r.has;
        EXPECT_EQ(Settings::GetInteger(LanguageKey, 0), r.row);
    }
    Settings::ResetForTesting(); // read back from the saved file
    EXPECT_EQ(Settings::GetInteger(LanguageKey, 0), 8);

    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), view->OutputText());
    EXPECT_EQ(Status(), S("Copied."));

    QStringList sent;
    ToolView::SetToolSender([&sent](const QString& name, const QString& text) { sent << name << text; });
    QTest::mouseClick(view->RestClientButton(), Qt::LeftButton);
    EXPECT_EQ(sent, (QStringList{S("REST Client"), CurlToCodeLogic::Sample()}));
}

TEST_F(CurlToCodeUITest, BadInputSaysSoAndKeepsTheInput)
{
    Open();
    view->ReceiveText(S("curl https://example.com"));
    ASSERT_FALSE(view->OutputText().isEmpty());
    QApplication::clipboard()->setText(S("untouched"));

    view->ReceiveText(S("GET https://example.com"));
    EXPECT_EQ(Status(), S("That is not a cURL command. It should start with \"curl\"."));
    EXPECT_EQ(TextColor(view->StatusLabel()), QColor(220, 60, 50));
    EXPECT_TRUE(view->OutputText().isEmpty());
    EXPECT_EQ(view->InputArea()->Text(), S("GET https://example.com"));
    EXPECT_FALSE(view->RestClientButton()->isEnabled());
    QStringList sent;
    ToolView::SetToolSender([&sent](const QString& name, const QString&) { sent << name; });
    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    QTest::mouseClick(view->RestClientButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), S("untouched"));
    EXPECT_TRUE(sent.isEmpty());

    view->ReceiveText(S("curl -H 'X: 1'"));
    EXPECT_EQ(Status(), S("That cURL command has no URL."));

    // Typing waits for the pause before converting.
    view->InputArea()->ReplaceAllText(S("curl example.org"));
    EXPECT_EQ(Status(), S("That cURL command has no URL."));
    view->ProcessTimerFired();
    EXPECT_EQ(Status(), S("JavaScript (fetch): GET example.org"));
}

TEST_F(CurlToCodeUITest, LongCommandsConvertOffTheUIThread)
{
    Open();
    const QString command = LongCommand();
    QSignalSpy finished(view.get(), &CurlToCodeUI::BackgroundFinished);
    view->ReceiveText(command);
    EXPECT_TRUE(view->Converting());
    EXPECT_TRUE(Status().startsWith(S("Converting ")));
    EXPECT_FALSE(view->RestClientButton()->isEnabled());
    WaitForBackground(finished);
    EXPECT_FALSE(view->Converting());
    EXPECT_TRUE(Status().startsWith(S("JavaScript (fetch): POST big.example. Long texts are cut short here; "
                                      "Copy and Save\u2026 give all 1,048,")));
    // The editor shows the snippet with the body cut short; Copy gives all of it.
    EXPECT_LT(view->OutputText().size(), 5000);
    EXPECT_TRUE(view->OutputText().contains(S("xxx\u2026',")));
    EXPECT_TRUE(view->Code().contains(S("\u00e9\\\\n\"}',")));
    EXPECT_GT(view->Code().size(), CurlToCodeLogic::PreviewChars);
    EXPECT_TRUE(view->RestClientButton()->isEnabled());
    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), view->Code());

    // A new input while a run is going: only the newest result shows.
    view->ReceiveText(command);
    view->ReceiveText(S("curl https://small.example"));
    EXPECT_FALSE(view->Converting());
    EXPECT_EQ(Status(), S("JavaScript (fetch): GET small.example"));
    EXPECT_EQ(view->Code(), view->OutputText());
}

// Closing the tool or quitting while a long command converts: the run is
// cancelled and it ends before the application does, which waits for its
// thread pool; a run left behind would read what the program's exit frees.
TEST_F(CurlToCodeUITest, ClosingDuringALongConversionLeavesNoRunBehind)
{
    for (bool twoRuns : {false, true}) {
        SCOPED_TRACE(twoRuns ? "a second run waiting" : "one run");
        Open();
        view->ReceiveText(LongCommand());
        if (twoRuns)
            view->ReceiveText(LongCommand() + S(" -H 'X-A: 1'"));
        ASSERT_TRUE(view->Converting());
        view.reset();
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(CurlToCodeLogic::RunningConversions(), 0);
        // A result queued for the closed view goes nowhere.
        QCoreApplication::processEvents();
    }
}

// Quitting or closing while a long command is still being read: the run
// sees the cancel while it reads the command, not only once it writes
// code, so the program, which waits for its thread pool, ends soon after.
// The command takes seconds to read; nothing here is timed.
TEST_F(CurlToCodeUITest, QuittingStopsTheReadingOfALongCommand)
{
    const QString command = S("curl http://127.0.0.1:9/u -d ") + QString(qsizetype(24) << 20, QLatin1Char('x'));
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "close");
        const int before = CurlToCodeLogic::StoppedWhileReading();
        // The cancel has to come while the command is read: a run this
        // thread was kept from cancelling in time is started again.
        for (int attempt = 0; attempt < 3 && CurlToCodeLogic::StoppedWhileReading() == before; ++attempt) {
            Open();
            view->ReceiveText(command);
            ASSERT_TRUE(view->Converting());
            while (CurlToCodeLogic::RunningConversions() == 0)
                QThread::yieldCurrentThread();
            if (quit)
                ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
            else
                view.reset();
            // As the program does before it ends.
            QThreadPool::globalInstance()->waitForDone();
            EXPECT_EQ(CurlToCodeLogic::RunningConversions(), 0);
            view.reset();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(CurlToCodeLogic::StoppedWhileReading(), before + 1);
    }
}

// A command whose headers or bytes the REST Client's import refuses gets no
// code either, with the same reason: cURL sends a folded or broken header
// line as it is, and the snippets would send it cut at the line break, or
// U+FFFD for bytes that are not UTF-8. A method
// with a line break, which the REST Client will not send, is refused too.
TEST_F(CurlToCodeUITest, RefusesWhatTheRestClientRefuses)
{
    Open();
    RestClientTool restTool;
    auto rest = OpenView<RestClientUI>(restTool);
    const QString imported = S("Could not import the cURL command: ");
    const QString converted = S("Could not convert the cURL command: ");
    for (const char* command : {"curl -H $'X-A: a\\r\\n b' 'http://127.0.0.1:9/p'",
                                "curl -H $'X-A: a\\rb' 'http://127.0.0.1:9/p'",
                                "curl -H $'X-A\\r: b' 'http://127.0.0.1:9/p'",
                                // Bytes that are not UTF-8 text: never sent as U+FFFD.
                                "curl -d $'\\xff\\xfe' 'http://127.0.0.1:9/p'",
                                "curl -u $'\\xe9:\\xff' 'http://127.0.0.1:9/p'",
                                "curl $'http://127.0.0.1:9/\\xff'"}) {
        SCOPED_TRACE(command);
        view->ReceiveText(S("curl https://example.com"));
        ASSERT_TRUE(view->RestClientButton()->isEnabled());
        rest->ReceiveText(S(command));
        const QString refusal = rest->StatusLabel()->text();
        ASSERT_TRUE(refusal.startsWith(imported)) << refusal.toStdString();
        view->ReceiveText(S(command));
        EXPECT_EQ(Status(), converted + refusal.mid(imported.size()));
        EXPECT_EQ(TextColor(view->StatusLabel()), QColor(220, 60, 50));
        EXPECT_TRUE(view->OutputText().isEmpty());
        EXPECT_TRUE(view->Code().isEmpty());
        EXPECT_FALSE(view->RestClientButton()->isEnabled());
        EXPECT_EQ(view->InputArea()->Text(), S(command));
    }
    view->ReceiveText(S("curl -X $'GET\\r\\nX-B: 1' 'http://127.0.0.1:9/p'"));
    EXPECT_EQ(Status(), converted + S("the method holds a line break or NUL character, which cannot be sent."));
    EXPECT_TRUE(view->OutputText().isEmpty());
}

// What the REST Client's import names as not carried (files cURL reads,
// options, a changed time-out), cURL to Code names in the same words.
TEST_F(CurlToCodeUITest, NamesWhatTheRestClientNamesAsNotCarried)
{
    Open();
    RestClientTool restTool;
    auto rest = OpenView<RestClientUI>(restTool);
    const QString imported = S("Imported the cURL command. Press Send to run it. ");
    const char* command = "curl --compressed --max-redirs 2 -L -m 0 -d @body.json --data-urlencode 'n@-' "
                          "'http://127.0.0.1:9/p'";
    rest->ReceiveText(S(command));
    const QString named = rest->StatusLabel()->text();
    ASSERT_TRUE(named.startsWith(imported)) << named.toStdString();
    view->ReceiveText(S(command));
    EXPECT_FALSE(view->OutputText().isEmpty());
    // The snippet's own notes may follow.
    EXPECT_TRUE(Status().contains(S(". ") + named.mid(imported.size()))) << Status().toStdString();
}
