#include "tools/preview/ui/HtmlPreviewTool.h"
#include "tools/preview/ui/HtmlPreviewUI.h"
#include "tools/preview/PreviewLogic.h"
#include "tools/preview/ui/PreviewViewer.h"
#include "FakeDialogs.h"
#include "ViewTestSupport.h"
#include "WebEngineTestSupport.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineSettings>
#include <vector>

namespace {

class HtmlView : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dialogs::SetService(&dialogs);
        view = OpenView<HtmlPreviewUI>(tool);
        ASSERT_TRUE(view);
        view->SetTemporaryFolder(temp.path());
    }
    void TearDown() override
    {
        view.reset();
        Dialogs::SetService(nullptr);
    }
    void WaitShown()
    {
        QSignalSpy shown(view.get(), &HtmlPreviewUI::PageShown);
        while (!view->PageLoaded())
            ASSERT_TRUE(shown.wait(kLoadWaitMs));
    }
    QString Status() const { return view->StatusLabel()->text(); }
    // Saves through the view and checks the file and the preview's page
    // (scripts on) hold `expected`; scripts stay on for the caller.
    void ExpectSavedAndShown(const QByteArray& expected)
    {
        dialogs.saveFile = temp.filePath(QStringLiteral("saved.html"));
        view->SaveButton()->click();
        QFile saved(dialogs.saveFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), expected);
        view->ScriptsCheck()->setChecked(true);
        EXPECT_EQ(view->Viewer()->Page()->Handler()->PageBytes(), expected);
    }

    QTemporaryDir temp;
    FakeDialogs dialogs;
    HtmlPreviewTool tool;
    std::unique_ptr<HtmlPreviewUI> view;
};

TEST_F(HtmlView, ViewportWidthsCentreTheViewer)
{
    view->resize(744, 776);
    EXPECT_EQ(view->Viewer()->geometry(), QRect(12, 398, 720, 298));
    view->ViewportMenu()->Segment(2)->click();
    EXPECT_EQ(view->Viewer()->geometry(), QRect(177, 398, 390, 298));
    view->resize(1000, 776);
    view->ViewportMenu()->Segment(1)->click();
    EXPECT_EQ(view->Viewer()->geometry(), QRect(116, 398, 768, 298));
    EXPECT_EQ(view->InputArea()->geometry(), QRect(12, 72, 976, 298));
}

TEST_F(HtmlView, RendersCountsAndBlocksScriptsUntilTicked)
{
    EXPECT_EQ(Status(), QStringLiteral("0 characters, 0 lines"));
    EXPECT_EQ(view->PageSource(), PreviewLogic::ScriptBlockTag());
    view->SampleButton()->click();
    EXPECT_EQ(Status(), QStringLiteral("711 characters, 24 lines"));
    EXPECT_EQ(PreviewLogic::HtmlSample().size(), 711);
    EXPECT_TRUE(view->PageSource().contains(QStringLiteral("<head>") + PreviewLogic::ScriptBlockTag()));
    EXPECT_FALSE(view->Viewer()->ScriptsEnabled());
    view->ScriptsCheck()->click();
    EXPECT_TRUE(view->Viewer()->ScriptsEnabled());
    EXPECT_FALSE(view->PageSource().contains(PreviewLogic::ScriptBlockTag()));
    EXPECT_EQ(view->RenderTimer()->interval(), 400);
}

TEST_F(HtmlView, SaveWritesTheTextAsTyped)
{
    view->SaveButton()->click();
    EXPECT_EQ(dialogs.saveCalls, 0);
    view->ReceiveText(QStringLiteral("<p>hi</p>"));
    dialogs.saveFile = temp.filePath(QStringLiteral("saved.html"));
    view->SaveButton()->click();
    EXPECT_EQ(dialogs.suggested, QStringLiteral("page.html"));
    QFile saved(dialogs.saveFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("<p>hi</p>"));
}

// A typed Return is a lone CR in the editor. Whatever leaves the view (the
// saved file, the browser's copy, the preview's page) ends that line with
// LF; the CR LF and LF of a loaded text stay as they were.
TEST_F(HtmlView, TypedLineBreaksLeaveAsLineFeeds)
{
    struct Case {
        const char* loaded;
        const char* expected;
    };
    const Case cases[] = {
        {"", "<p>a</p>\n<p>b</p>"},
        {"<p>x</p>\n", "<p>x</p>\n<p>a</p>\n<p>b</p>"},
        {"<p>x</p>\r\n<p>y</p>\n", "<p>x</p>\r\n<p>y</p>\n<p>a</p>\n<p>b</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        view->ReceiveText(QString::fromLatin1(c.loaded));
        SyntaxArea::Editor* editor = view->InputArea();
        editor->setFocus();
        editor->ChangeSelection(editor->TextLength(), 0);
        QTest::keyClicks(editor, "<p>a</p>");
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, "<p>b</p>");
        // A new text's typed break is the editor's lone CR; a loaded line's
        // break takes that line's form.
        if (!*c.loaded)
            ASSERT_TRUE(editor->Text().contains(QStringLiteral("</p>\r<p>b"))) << qPrintable(editor->Text());
        const QByteArray expected(c.expected);

        dialogs.saveFile = temp.filePath(QStringLiteral("typed.html"));
        view->SaveButton()->click();
        QFile saved(dialogs.saveFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), expected);

        view->ScriptsCheck()->setChecked(true);
        view->BrowserButton()->click();
        ASSERT_FALSE(dialogs.urls.isEmpty());
        QFile page(dialogs.urls.last().toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_EQ(page.readAll(), expected);

        // The ticked box rendered the typed text at once.
        EXPECT_EQ(view->Viewer()->Page()->Handler()->PageBytes(), expected);
        EXPECT_EQ(view->PageSource().toUtf8(), expected);
        view->ScriptsCheck()->setChecked(false);
        EXPECT_FALSE(view->Viewer()->Page()->Handler()->PageBytes().contains("</p>\r<p>b"));
    }
}

// A loaded file's line ends, lone CRs too, leave as they came: an unedited
// save writes the bytes that were loaded, and after edits only the breaks
// typed in the view are LF.
TEST_F(HtmlView, LoadedLineEndsLeaveAsTheyCame)
{
    // CR LF, lone CR, LF and no break at the end.
    const QByteArray mixed("<p>a</p>\r\n<p>b</p>\r<p>c</p>\n<p>d</p>");
    struct Edit {
        qsizetype at; // -1: the end
        const char* keys; // empty: Return
    };
    struct Case {
        const char* name;
        std::vector<Edit> edits;
        QByteArray expected;
    };
    const Case cases[] = {
        {"Unedited", {}, mixed},
        {"TypedElsewhere", {{0, "x"}}, "x" + mixed},
        // Return on the lone CR's line gives the editor's lone CR; the file's
        // own CR after it stays.
        {"ReturnOnTheCrLineAndMore", {{10, ""}, {-1, "y"}}, QByteArray(mixed).insert(10, '\n') + "y"},
        {"ReturnAtTheEnd", {{-1, ""}, {-1, "<p>e</p>"}}, mixed + "\n<p>e</p>"},
    };
    const QString file = temp.filePath(QStringLiteral("mixed_eol.html"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(mixed), mixed.size());
    }
    SyntaxArea::Editor* editor = view->InputArea();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.openFile = file;
        view->SelectFileButton()->click();
        ASSERT_EQ(editor->Text().toUtf8(), mixed);
        editor->setFocus();
        for (const Edit& e : c.edits) {
            editor->ChangeSelection(e.at < 0 ? editor->TextLength() : e.at, 0);
            if (*e.keys)
                QTest::keyClicks(editor, e.keys);
            else
                QTest::keyClick(editor, Qt::Key_Return);
        }
        if (c.edits.size() > 1 && c.edits.front().at == 10)
            ASSERT_TRUE(editor->Text().startsWith(QStringLiteral("<p>a</p>\r\n\r<p>b</p>\r"))) << qPrintable(editor->Text());

        // The preview's page is the same text.
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAndShown(c.expected));
        view->ScriptsCheck()->setChecked(false);
    }
}

// The file's own lone CRs stay after edits that never reached them; only
// the breaks the edit added are LF (the key sequences of two files that
// lost theirs).
TEST_F(HtmlView, EditsKeepTheFilesOwnLoneCRs)
{
    struct Key {
        int key; // 0: type `text`
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        int times = 1;
        const char* text = nullptr;
    };
    struct Case {
        const char* file;
        std::vector<Key> keys;
        QByteArray edited;   // the editor's text after the keys
        QByteArray expected; // what leaves the view
    };
    const Case cases[] = {
        {"html_preview_edited_line_cr_saved_as_lf.html",
         {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier, 4}, {Qt::Key_End, Qt::ControlModifier},
          {0, Qt::NoModifier, 1, "Q"}},
         "x\r\rcQ", "x\r\rcQ"},
        {"html_preview_file_crs_saved_as_lf.html",
         {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Return}, {0, Qt::NoModifier, 1, "a"}, {Qt::Key_End, Qt::ControlModifier},
          {Qt::Key_Backspace}},
         "\rab\r\rL", "\nab\r\rL"},
    };
    SyntaxArea::Editor* editor = view->InputArea();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dialogs.openFile = QStringLiteral(PREVIEW_TEST_DATA "/") + QString::fromLatin1(c.file);
        view->SelectFileButton()->click();
        editor->setFocus();
        for (const Key& k : c.keys) {
            for (int i = 0; i < k.times; ++i) {
                if (k.text)
                    QTest::keyClicks(editor, k.text);
                else
                    QTest::keyClick(editor, Qt::Key(k.key), k.modifiers);
            }
        }
        ASSERT_EQ(editor->Text().toUtf8(), c.edited);

        // The browser's copy and the preview's page are the same text.
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAndShown(c.expected));
        view->BrowserButton()->click();
        ASSERT_FALSE(dialogs.urls.isEmpty());
        QFile page(dialogs.urls.last().toLocalFile());
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        EXPECT_EQ(page.readAll(), c.expected);
        view->ScriptsCheck()->setChecked(false);
    }
}

// Bytes replaced on loading are said until the text changes: the counts of
// a render that ends later (a large page is built on a worker) do not hide it.
TEST_F(HtmlView, TheReplacedBytesMessageStaysUntilAnEdit)
{
    const QString file = temp.filePath(QStringLiteral("bad.html"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(out.write(QByteArray(1 << 20, 'x') + "\xff"));
    }
    const QString message = QStringLiteral("1 byte was not valid UTF-8 and was replaced.");
    dialogs.openFile = file;
    view->SelectFileButton()->click();
    ASSERT_TRUE(view->Rendering());
    QSignalSpy rendered(view.get(), &HtmlPreviewUI::Rendered);
    while (view->Rendering())
        ASSERT_TRUE(rendered.wait(kLoadWaitMs));
    view->RenderTimerFired();
    EXPECT_FALSE(view->Rendering());
    EXPECT_EQ(Status(), message);

    SyntaxArea::Editor* editor = view->InputArea();
    editor->setFocus();
    editor->ChangeSelection(editor->TextLength(), 0);
    QTest::keyClicks(editor, "z");
    view->RenderTimer()->stop();
    view->RenderTimerFired();
    while (view->Rendering())
        ASSERT_TRUE(rendered.wait(kLoadWaitMs));
    EXPECT_EQ(Status(), QStringLiteral("1,048,578 characters, 1 line"));
}

TEST_F(HtmlView, OpenInBrowserWritesThePolicedPageAndOpensIt)
{
    view->BrowserButton()->click();
    ASSERT_EQ(dialogs.urls.size(), 1);
    const QString path = dialogs.urls.first().toLocalFile();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/gearloft-preview.html")));
    EXPECT_TRUE(path.startsWith(temp.path()));
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(page.readAll()), PreviewLogic::ScriptBlockTag());
    EXPECT_EQ(page.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    view->SetTemporaryFolder(QStringLiteral("/nonexistent-gearloft-folder"));
    view->BrowserButton()->click();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Could not open the browser: "))) << qPrintable(Status());
    EXPECT_EQ(dialogs.urls.size(), 1);
}

TEST_F(HtmlView, ALargePageIsBuiltOffTheUiThreadAndTheNewestWins)
{
    const QString big(1 << 21, QLatin1Char('x'));
    view->ReceiveText(big);
    EXPECT_TRUE(view->Rendering());
    view->InputArea()->SetText(big + QStringLiteral("\nyz"));
    view->RenderTimerFired();
    QSignalSpy rendered(view.get(), &HtmlPreviewUI::Rendered);
    while (view->Rendering())
        ASSERT_TRUE(rendered.wait(kLoadWaitMs));
    EXPECT_EQ(rendered.size(), 1);
    EXPECT_EQ(Status(), QStringLiteral("2,097,155 characters, 2 lines"));
}

// The page in the engine: loaded, scripts blocked, scroll kept across
// reloads, and a clicked web link handed to the desktop.
TEST_F(HtmlView, SmokeReloadsKeepTheScrollAndLinksLeave)
{
    REQUIRE_WEB_ENGINE();
    view->resize(744, 776);
    QString long_page = QStringLiteral("<html><head><title>Long</title></head><body>"
                                       "<a id=\"out\" href=\"https://example.com/x\">out</a>"
                                       "<script>document.title = 'ran';</script>");
    for (int i = 0; i < 400; ++i)
        long_page += QStringLiteral("<p>line %1</p>").arg(i);
    long_page += QStringLiteral("</body></html>");
    view->ReceiveText(long_page);
    // The timed render after a replaced text finds nothing new to load.
    view->RenderTimer()->stop();
    view->RenderTimerFired();
    WaitShown();
    PreviewPage* page = view->Viewer()->Page();
    EXPECT_EQ(Evaluate(page, QStringLiteral("document.title")).toString(), QStringLiteral("Long"));

    QSignalSpy scrolled(page, &QWebEnginePage::scrollPositionChanged);
    view->Viewer()->ExecuteJavaScript(QStringLiteral("window.scrollTo(0, 600);"));
    while (view->Viewer()->ScrollY() != 600)
        ASSERT_TRUE(scrolled.wait(kLoadWaitMs));
    view->InputArea()->SetText(long_page + QStringLiteral("<p>more</p>"));
    view->RenderTimerFired();
    EXPECT_EQ(view->ScrollY(), 600);
    WaitShown();
    while (view->Viewer()->ScrollY() != 600)
        ASSERT_TRUE(scrolled.wait(kLoadWaitMs));

    // A script's click is refused; the user's own click goes to the desktop.
    view->Viewer()->ExecuteJavaScript(QStringLiteral("document.getElementById('out').click();"));
    Evaluate(page, QStringLiteral("1"));
    EXPECT_TRUE(dialogs.urls.isEmpty());
    view->Viewer()->ExecuteJavaScript(QStringLiteral("window.scrollTo(0, 0);"));
    while (view->Viewer()->ScrollY() != 0)
        ASSERT_TRUE(scrolled.wait(kLoadWaitMs));
    WaitForFrames(page);
    const QPoint link = ElementCentre(view->Viewer(), QStringLiteral("#out"));
    ASSERT_FALSE(link.isNull());
    UserClick(view->Viewer(), link);
    QElapsedTimer bound;
    bound.start();
    while (dialogs.urls.isEmpty() && bound.elapsed() < kLoadWaitMs)
        Evaluate(page, QStringLiteral("1"));
    ASSERT_EQ(dialogs.urls.size(), 1);
    EXPECT_EQ(dialogs.urls.first(), QUrl(QStringLiteral("https://example.com/x")));
    EXPECT_EQ(page->url().scheme(), QStringLiteral("gearloft-preview"));
}

} // namespace
