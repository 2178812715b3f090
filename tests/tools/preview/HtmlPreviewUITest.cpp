#include "tools/preview/ui/HtmlPreviewTool.h"
#include "tools/preview/ui/HtmlPreviewUI.h"
#include "tools/preview/PreviewLogic.h"
#include "tools/preview/ui/PreviewViewer.h"
#include "FakeDialogs.h"
#include "ViewTestSupport.h"
#include "WebEngineTestSupport.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "common/Ticks.h"
#include "EventWait.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineSettings>
#include <iostream>
#include <random>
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
            ASSERT_TRUE(WaitForNext(shown));
    }
    QString Status() const { return view->StatusLabel()->text(); }
    // Saves through the view's Save button (waiting for a save written on
    // the worker) and reads the file back.
    void SaveAndRead(QByteArray& bytes)
    {
        dialogs.saveFile = temp.filePath(QStringLiteral("saved.html"));
        QFile::remove(dialogs.saveFile);
        QSignalSpy ended(view.get(), &HtmlPreviewUI::SaveEnded);
        view->SaveButton()->click();
        if (ended.isEmpty())
            ASSERT_TRUE(WaitForNext(ended));
        ASSERT_TRUE(ended.first().first().toBool()) << qPrintable(Status());
        QFile saved(dialogs.saveFile);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        bytes = saved.readAll();
    }
    // Opens a file through the view's Open File... button.
    void OpenFile(const QString& path)
    {
        dialogs.openFile = path;
        view->SelectFileButton()->click();
    }
    // Saves through the view and checks the file and the preview's page
    // (scripts on) hold `expected`; scripts stay on for the caller.
    void ExpectSavedAndShown(const QByteArray& expected)
    {
        QByteArray bytes;
        ASSERT_NO_FATAL_FAILURE(SaveAndRead(bytes));
        EXPECT_EQ(bytes, expected);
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
    QByteArray saved;
    ASSERT_NO_FATAL_FAILURE(SaveAndRead(saved));
    EXPECT_EQ(dialogs.suggested, QStringLiteral("page.html"));
    EXPECT_EQ(saved, QByteArray("<p>hi</p>"));
}

// A typed Return is LF. Whatever leaves the view (the saved file, the
// browser's copy, the preview's page) is the editor's text; the CR LF and
// LF of a loaded text stay as they were.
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
        // The typed break is LF in the editor itself, whatever the lines
        // around it end with.
        const QByteArray expected(c.expected);
        ASSERT_EQ(editor->Text().toUtf8(), expected);

        QByteArray saved;
        ASSERT_NO_FATAL_FAILURE(SaveAndRead(saved));
        EXPECT_EQ(saved, expected);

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
        // Return on the lone CR's line gives LF; the file's own CR after it
        // stays.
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
        ASSERT_EQ(editor->Text().toUtf8(), c.expected);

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
        QByteArray expected; // what leaves the view: the same
    };
    const Case cases[] = {
        {"html_preview_edited_line_cr_saved_as_lf.html",
         {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Delete, Qt::NoModifier, 4}, {Qt::Key_End, Qt::ControlModifier},
          {0, Qt::NoModifier, 1, "Q"}},
         "x\r\rcQ", "x\r\rcQ"},
        {"html_preview_file_crs_saved_as_lf.html",
         {{Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Return}, {0, Qt::NoModifier, 1, "a"}, {Qt::Key_End, Qt::ControlModifier},
          {Qt::Key_Backspace}},
         "\nab\r\rL", "\nab\r\rL"},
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
        ASSERT_TRUE(WaitForNext(rendered));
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
        ASSERT_TRUE(WaitForNext(rendered));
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
        ASSERT_TRUE(WaitForNext(rendered));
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
        ASSERT_TRUE(WaitForNext(scrolled));
    view->InputArea()->SetText(long_page + QStringLiteral("<p>more</p>"));
    view->RenderTimerFired();
    EXPECT_EQ(view->ScrollY(), 600);
    WaitShown();
    while (view->Viewer()->ScrollY() != 600)
        ASSERT_TRUE(WaitForNext(scrolled));

    // A script's click is refused; the user's own click goes to the desktop.
    view->Viewer()->ExecuteJavaScript(QStringLiteral("document.getElementById('out').click();"));
    Evaluate(page, QStringLiteral("1"));
    EXPECT_TRUE(dialogs.urls.isEmpty());
    view->Viewer()->ExecuteJavaScript(QStringLiteral("window.scrollTo(0, 0);"));
    while (view->Viewer()->ScrollY() != 0)
        ASSERT_TRUE(WaitForNext(scrolled));
    WaitForFrames(page);
    const QPoint link = ElementCentre(view->Viewer(), QStringLiteral("#out"));
    ASSERT_FALSE(link.isNull());
    UserClick(view->Viewer(), link);
    while (dialogs.urls.isEmpty())
        Evaluate(page, QStringLiteral("1"));
    ASSERT_EQ(dialogs.urls.size(), 1);
    EXPECT_EQ(dialogs.urls.first(), QUrl(QStringLiteral("https://example.com/x")));
    EXPECT_EQ(page->url().scheme(), QStringLiteral("gearloft-preview"));
}


// Save (always) and Open in Browser of a large text: only a copy of the
// editor's cells is made on the UI thread; the text is written on the
// worker, and the result (or the failure, in words) comes back after.
TEST_F(HtmlView, LargeSavesAndBrowserCopiesAreWrittenOnTheWorker)
{
    view->SetWriteOffThreadFrom(0);
    OpenFile(QStringLiteral(PREVIEW_TEST_DATA "/crlf_formed.html"));
    SyntaxArea::Editor* editor = view->InputArea();
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    editor->Event_InsertText(QStringLiteral("\u00e9\u65e5")); // as an input method commits it
    const QByteArray expected = QByteArray("5\r\rb\rc\n") + QString::fromUtf8("\u00e9\u65e5").toUtf8();

    dialogs.saveFile = temp.filePath(QStringLiteral("worker.html"));
    QSignalSpy saved(view.get(), &HtmlPreviewUI::SaveEnded);
    view->SaveButton()->click();
    EXPECT_TRUE(view->Writing());
    // Edits after the press do not reach the file being written.
    QTest::keyClicks(editor, "late");
    ASSERT_TRUE(WaitForNext(saved));
    EXPECT_TRUE(saved.first().first().toBool());
    EXPECT_FALSE(view->Writing());
    QFile file(dialogs.saveFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);

    QSignalSpy opened(view.get(), &HtmlPreviewUI::BrowserEnded);
    view->ScriptsCheck()->setChecked(true);
    view->BrowserButton()->click();
    ASSERT_TRUE(WaitForNext(opened));
    EXPECT_TRUE(opened.first().first().toBool());
    ASSERT_EQ(dialogs.urls.size(), 1);
    QFile page(dialogs.urls.last().toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), expected + "late");

    // Failures are said.
    dialogs.saveFile = QStringLiteral("/nonexistent-gearloft-folder/page.html");
    view->SaveButton()->click();
    ASSERT_TRUE(WaitForNext(saved));
    EXPECT_FALSE(saved.last().first().toBool());
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Could not save the file: "))) << qPrintable(Status());
    view->SetTemporaryFolder(QStringLiteral("/nonexistent-gearloft-folder"));
    view->BrowserButton()->click();
    ASSERT_TRUE(WaitForNext(opened));
    EXPECT_FALSE(opened.last().first().toBool());
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Could not open the browser: "))) << qPrintable(Status());
    EXPECT_EQ(dialogs.urls.size(), 1);
}

// ---- Saved bytes: the file's bytes with the user's edits, typed breaks LF

QByteArray ReadData(const char* name)
{
    QFile f(QStringLiteral(PREVIEW_TEST_DATA "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sends the keys of a case file: space-separated, `C-Home` is Ctrl+Home,
// `DOWN:n` Down n times, `Ret` Return, `SPACE` a space, other one-letter
// words type themselves.
void SendKeys(QWidget* editor, const QByteArray& keys)
{
    for (const QByteArray& word : keys.simplified().split(' ')) {
        if (word == "C-Home")
            QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        else if (word == "C-End")
            QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        else if (word.startsWith("DOWN:"))
            for (int i = word.mid(5).toInt(); i > 0; --i)
                QTest::keyClick(editor, Qt::Key_Down);
        else if (word == "Home")
            QTest::keyClick(editor, Qt::Key_Home);
        else if (word == "End")
            QTest::keyClick(editor, Qt::Key_End);
        else if (word == "Right")
            QTest::keyClick(editor, Qt::Key_Right);
        else if (word == "Ret")
            QTest::keyClick(editor, Qt::Key_Return);
        else if (word == "Del")
            QTest::keyClick(editor, Qt::Key_Delete);
        else if (word == "SPACE")
            QTest::keyClick(editor, Qt::Key_Space);
        else if (word.size() == 1)
            QTest::keyClicks(editor, QString::fromLatin1(word));
        else
            FAIL() << "unknown key " << word.constData();
    }
}

// The lines of a text as the editor reads them: CR LF, a lone CR and a lone
// LF each end one.
QList<QByteArray> LinesOf(QByteArray text)
{
    return text.replace("\r\n", "\n").replace('\r', '\n').split('\n');
}

// Return or Delete after two lone CRs (an empty line of a lone-CR file):
// the lines are the ones the keys made, and the new LF never follows a CR.
TEST_F(HtmlView, BreaksAfterARunOfLoneCRsMakeTheLinesTheKeysMade)
{
    struct Case {
        const char* file;
        const char* keys;
        QByteArray expected;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"crcr_return.html", "C-Home DOWN:2 Ret", "a\n\r\rb", {"a", "", "", "b"}},
        {"crcr_delete.html", "C-Home DOWN:2 Del", "a\n\r\rb", {"a", "", "", "b"}},
        {"crcr_page.html", "C-Home DOWN:2 Ret", "<p>one</p>\n\r\r<p>two</p>\r",
         {"<p>one</p>", "", "", "<p>two</p>", ""}},
    };
    SyntaxArea::Editor* editor = view->InputArea();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        OpenFile(QStringLiteral(PREVIEW_TEST_DATA "/") + QString::fromLatin1(c.file));
        ASSERT_EQ(editor->Text().toUtf8(), ReadData(c.file));
        editor->setFocus();
        ASSERT_NO_FATAL_FAILURE(SendKeys(editor, c.keys));
        EXPECT_EQ(editor->LineCount(), c.lines.size());
        EXPECT_EQ(LinesOf(editor->Text().toUtf8()), c.lines);
        ASSERT_NO_FATAL_FAILURE(ExpectSavedAndShown(c.expected));
        view->ScriptsCheck()->setChecked(false);
    }
}

// A file's CR right before a typed break stays its own line end: the two
// typed Returns are two LFs and nothing else changes.
TEST_F(HtmlView, TypedReturnsBesideTheFilesCRsAreLineFeedsAndNothingElseChanges)
{
    OpenFile(QStringLiteral(PREVIEW_TEST_DATA "/crlf_formed.html"));
    SyntaxArea::Editor* editor = view->InputArea();
    ASSERT_EQ(editor->Text().toUtf8(), QByteArray("5\r\rb\rc"));
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClicks(editor, "b");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Return);
    const QByteArray expected("\r\rb\n\nb\rc");
    EXPECT_EQ(editor->Text().toUtf8(), expected);
    EXPECT_EQ(editor->LineCount(), 6);
    ASSERT_NO_FATAL_FAILURE(ExpectSavedAndShown(expected));
    view->BrowserButton()->click();
    ASSERT_FALSE(dialogs.urls.isEmpty());
    QFile page(dialogs.urls.last().toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), expected);
}

// 126 edits on lines of their own and one Return in a lone-CR file: the
// saved file has exactly one LF, and every line no key reached is as it was.
TEST_F(HtmlView, LinesNoKeyReachedKeepTheirCRsAfterManyEdits)
{
    const QByteArray file = ReadData("table63_cr.html");
    ASSERT_FALSE(file.isEmpty());
    ASSERT_FALSE(file.contains('\n'));
    OpenFile(QStringLiteral(PREVIEW_TEST_DATA "/table63_cr.html"));
    SyntaxArea::Editor* editor = view->InputArea();
    editor->setFocus();
    ASSERT_NO_FATAL_FAILURE(SendKeys(editor, ReadData("table63_keys.txt")));
    QByteArray saved;
    ASSERT_NO_FATAL_FAILURE(SaveAndRead(saved));
    EXPECT_EQ(saved.count('\n'), 1);
    EXPECT_EQ(saved.count('\r'), file.count('\r'));
    // The typed text and the one break are all that changed: with the LF
    // taken out, each line is the file's line with its <td> tags edited.
    QByteArray withoutTyped = saved;
    withoutTyped.replace("<td class=a>", "<td>");
    withoutTyped.remove(withoutTyped.indexOf('\n'), 1);
    EXPECT_EQ(withoutTyped, file);
    EXPECT_EQ(saved.count("<td class=a>"), 126);
    const QList<QByteArray> lines = saved.split('\r');
    for (const QByteArray& line : lines) {
        if (line.contains('\n'))
            EXPECT_TRUE(line.startsWith("<td class=a>name 31</td>")) << line.constData();
    }
    EXPECT_EQ(editor->Text().toUtf8(), saved);
}

// The plain model of a session: the file's text with each edit applied,
// every break it brings as LF. The CRs before the change that an LF would
// follow stay line ends of their own: the LFs go before the whole run of
// them (the editor never makes one CR LF break of two).
qint64 gLineFeedsMovedBeforeACR = 0;
qint64 gLineFeedsMovedBeforeCRs = 0; // before a run of two or more

QString ApplyEdit(const QString& text, qsizetype at, qsizetype length, const QString& typed)
{
    QString out = text.left(at) + typed + text.mid(at + length);
    qsizetype crs = 0;
    while (crs < at && text[at - 1 - crs] == u'\r')
        ++crs;
    if (crs > 0) {
        qsizetype run = 0;
        while (run < typed.size() && typed[run] == u'\n')
            ++run;
        if (run == typed.size())
            for (qsizetype j = at + length; j < text.size() && text[j] == u'\n'; ++j)
                ++run;
        if (run > 0) {
            ++gLineFeedsMovedBeforeACR;
            gLineFeedsMovedBeforeCRs += crs > 1 ? 1 : 0;
            out.remove(at - crs, crs);
            out.insert(at - crs + run, QString(crs, u'\r'));
        }
    }
    return out;
}

QString AsLineFeeds(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

// The lines of a text: CR LF, a lone CR and a lone LF each end one.
QStringList SplitLines(const QString& text)
{
    return AsLineFeeds(text).split(u'\n');
}

// The lines the user made, whatever bytes hold them: the text before the
// change, the typed text and the text after it each keep their own breaks
// (a break ending one never pairs with one starting the next), so a Return
// adds exactly one line and a removal takes exactly the breaks it removed.
QStringList LinesMade(const QString& text, qsizetype at, qsizetype length, const QString& typed)
{
    QStringList lines = SplitLines(text.left(at));
    for (const QString& part : {typed, text.mid(at + length)}) {
        const QStringList more = SplitLines(part);
        lines.back() += more.front();
        lines.append(more.mid(1));
    }
    return lines;
}

// Seeded random sessions through the view: open a file with LF, CR LF,
// lone-CR or mixed line ends and runs of empty lines, then type, Return,
// Delete, Backspace, paste text holding CR, LF and CR LF (over a selection
// or not), replace the whole text, undo and redo. After every edit the
// editor's lines are the lines the user made and its text the plain
// model's; so are the saved bytes. Set GEARLOFT_PREVIEW_SESSIONS for a
// longer run (and GEARLOFT_PREVIEW_SEED).
TEST_F(HtmlView, RandomSessionsSaveTheFileWithExactlyTheEdits)
{
    const int sessions = qEnvironmentVariableIsSet("GEARLOFT_PREVIEW_SESSIONS")
                             ? qEnvironmentVariableIntValue("GEARLOFT_PREVIEW_SESSIONS")
                             : 2000;
    const quint64 seed = qEnvironmentVariableIsSet("GEARLOFT_PREVIEW_SEED")
                             ? quint64(qEnvironmentVariableIntValue("GEARLOFT_PREVIEW_SEED"))
                             : 20261215;
    std::mt19937_64 random(seed);
    auto pick = [&](qsizetype low, qsizetype high) {
        return std::uniform_int_distribution<qsizetype>(low, high)(random);
    };
    // Undo groups are told apart by the clock: each edit comes a minute later.
    qint64 now = 1000;
    Ticks::SetClock([&now] { return now; });
    struct RestoreClock {
        ~RestoreClock() { Ticks::SetClock({}); }
    } restore;

    const QString breaks[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
    const QString letters = QStringLiteral("abxyz");
    auto word = [&](qsizetype low, qsizetype high) {
        QString w;
        for (qsizetype i = pick(low, high); i > 0; --i)
            w += letters[pick(0, letters.size() - 1)];
        return w;
    };
    auto shown = [](QString t) {
        return t.replace(u'\r', QStringLiteral("<CR>")).replace(u'\n', QStringLiteral("<LF>")).toStdString();
    };
    const QString path = temp.filePath(QStringLiteral("session.html"));
    SyntaxArea::Editor* editor = view->InputArea();
    QClipboard* clipboard = QGuiApplication::clipboard();
    editor->setFocus();

    qint64 edits = 0;
    for (int session = 0; session < sessions; ++session) {
        // The file: one form of line end, or each line its own; every other
        // line empty, so runs of breaks (CR CR CR, LF LF, mixed) are common.
        const qsizetype form = pick(0, 3);
        QString file;
        for (qsizetype i = pick(0, 8); i > 0; --i)
            file += (pick(0, 1) ? word(1, 4) : QString()) + breaks[form < 3 ? form : pick(0, 2)];
        if (pick(0, 1))
            file += word(1, 3);
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(out.write(file.toUtf8()), file.size());
        }
        OpenFile(path);
        ASSERT_EQ(editor->Text(), file);

        std::vector<QString> history{file};
        std::vector<QStringList> lineHistory{SplitLines(file)};
        size_t at = 0;
        QString model = file;
        QStringList lines = lineHistory.front();
        std::string log;
        // A place for the caret: never between a CR and its LF.
        auto place = [&] {
            qsizetype p = pick(0, model.size());
            if (p > 0 && p < model.size() && model[p - 1] == u'\r' && model[p] == u'\n')
                --p;
            return p;
        };
        auto record = [&](const QString& next, const QStringList& nextLines) {
            history.resize(at + 1);
            history.push_back(next);
            lineHistory.resize(at + 1);
            lineHistory.push_back(nextLines);
            ++at;
            model = next;
            lines = nextLines;
        };
        // The user's edit: the model's bytes and the lines it makes.
        auto edit = [&](qsizetype from, qsizetype length, const QString& typed) {
            record(ApplyEdit(model, from, length, typed), LinesMade(model, from, length, typed));
        };
        for (qsizetype e = pick(1, 12); e > 0; --e) {
            now += 3600;
            ++edits;
            const qsizetype kind = pick(0, 10);
            qsizetype p = place();
            qsizetype q = p;
            if (kind == 5 || kind == 6 || kind == 10) {
                q = place();
                if (q < p)
                    std::swap(p, q);
            }
            editor->ChangeSelection(p, q - p);
            ASSERT_EQ(editor->SelectionStart(), p);
            ASSERT_EQ(editor->SelectionLength(), q - p);
            log += " [" + std::to_string(p) + "," + std::to_string(q) + ")";
            switch (kind) {
            case 0: { // typing
                const QString w = word(1, 3);
                log += "type " + w.toStdString();
                QTest::keyClicks(editor, w);
                edit(p, 0, w);
                break;
            }
            case 1:
            case 2: // Return
                log += "Return";
                QTest::keyClick(editor, Qt::Key_Return);
                edit(p, 0, QStringLiteral("\n"));
                break;
            case 3: // Delete
                log += "Delete";
                QTest::keyClick(editor, Qt::Key_Delete);
                if (p < model.size())
                    edit(p, model.mid(p, 2) == QStringLiteral("\r\n") ? 2 : 1, QString());
                break;
            case 4: // Backspace
                log += "Backspace";
                QTest::keyClick(editor, Qt::Key_Backspace);
                if (p > 1 && model.mid(p - 2, 2) == QStringLiteral("\r\n"))
                    edit(p - 2, 2, QString());
                else if (p > 0)
                    edit(p - 1, 1, QString());
                break;
            case 5:
            case 6: { // paste, over the selection
                QString pasted;
                for (qsizetype i = pick(1, 4); i > 0; --i)
                    pasted += pick(0, 1) ? word(0, 2) : breaks[pick(0, 2)];
                log += "paste " + shown(pasted);
                clipboard->setText(pasted);
                QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
                edit(p, q - p, AsLineFeeds(pasted));
                break;
            }
            case 7: { // the whole text replaced
                QString whole = model;
                whole.replace(u'a', QStringLiteral("A"));
                if (pick(0, 1))
                    whole += breaks[pick(0, 2)] + word(0, 2);
                log += "replace all " + shown(whole);
                editor->ReplaceAllText(whole);
                if (whole != model)
                    record(AsLineFeeds(whole), SplitLines(whole));
                break;
            }
            case 8: // undo
                log += "undo";
                QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
                if (at > 0) {
                    model = history[--at];
                    lines = lineHistory[at];
                }
                break;
            case 9: // redo
                log += "redo";
                QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
                if (at + 1 < history.size()) {
                    model = history[++at];
                    lines = lineHistory[at];
                }
                break;
            case 10: // the selection deleted
                log += "Delete";
                QTest::keyClick(editor, Qt::Key_Delete);
                if (q > p)
                    edit(p, q - p, QString());
                else if (p < model.size())
                    edit(p, model.mid(p, 2) == QStringLiteral("\r\n") ? 2 : 1, QString());
                break;
            }
            const std::string where = "session " + std::to_string(session) + " file " + shown(file) + " edits" + log;
            ASSERT_EQ(SplitLines(editor->Text()), lines) << where;
            ASSERT_EQ(editor->LineCount(), lines.size()) << where;
            ASSERT_EQ(shown(editor->Text()), shown(model)) << where;
        }
        // An empty text is not saved (Save does nothing).
        if (model.isEmpty())
            continue;
        QByteArray saved;
        ASSERT_NO_FATAL_FAILURE(SaveAndRead(saved));
        ASSERT_EQ(SplitLines(QString::fromUtf8(saved)), lines)
            << "session " << session << " file " << shown(file) << " edits" << log;
        ASSERT_EQ(shown(QString::fromUtf8(saved)), shown(model))
            << "session " << session << " file " << shown(file) << " edits" << log;
    }
    std::cout << "[ sessions ] " << sessions << " sessions, " << edits << " edits (" << gLineFeedsMovedBeforeACR
              << " met a CR, " << gLineFeedsMovedBeforeCRs << " of them a run of CRs), seed " << seed << "\n";
}

} // namespace
