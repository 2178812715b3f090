/*
 * Drives the Markdown preview view the way a user would, through its text area, buttons and render
 * timer, and checks the HTML, the status line, the clipboard and the saved files. Each test gets a
 * fresh view whose dialogs are answered by a fake service that also records what was asked.
 * Conversion ends after the call that starts it, so a test sets text, fires the timer by hand
 * instead of sitting out its interval, waits for the render to settle and only then reads results.
 */
#include "tools/preview/ui/MarkdownTool.h"
#include "tools/preview/ui/MarkdownUI.h"
#include "tools/preview/ui/PreviewViewer.h"
#include "FakeDialogs.h"
#include "ViewTestSupport.h"
#include "WebEngineTestSupport.h"
#include "ui/Appearance.h"
#include "ui/ToolWidgets.h"
#include "editor/control/Editor.h"
#include "EventWait.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

class MarkdownView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake goes in before the view opens and comes out only after TearDown has destroyed
        // the view, so the view never lives without it.
        Dialogs::SetService(&dialogs);
        view = OpenView<MarkdownUI>(tool);
        ASSERT_TRUE(view);
        WaitRendered();
    }
    void TearDown() override
    {
        view.reset();
        Dialogs::SetService(nullptr);
    }
    // Waits until the view shows the conversion of its current text.
    void WaitRendered()
    {
        QSignalSpy spy(view.get(), &MarkdownUI::Rendered);
        // Rendering() is asked again after each signal, since one conversion may end with another
        // already due. A failed assertion here leaves only this helper, not the calling test.
        while (view->Rendering())
            ASSERT_TRUE(WaitForNext(spy));
    }
    QString Status() const { return view->StatusLabel()->text(); }

    FakeDialogs dialogs;
    MarkdownTool tool;
    std::unique_ptr<MarkdownUI> view;
};

TEST_F(MarkdownView, LayoutSharesTheHeight)
{
    EXPECT_EQ(view->InputArea()->geometry(), QRect(12, 72, 720, 268));
    EXPECT_EQ(view->PreviewLabel()->geometry(), QRect(12, 348, 300, 20));
    EXPECT_EQ(view->Viewer()->geometry(), QRect(12, 368, 720, 268));
    view->resize(1000, 776);
    // The two areas split the added height evenly: the viewer starts 30 lower (368 to 398) and
    // grows by 30 (268 to 298), so its bottom edge moves by 60, from 636 to 696.
    EXPECT_EQ(view->Viewer()->geometry(), QRect(12, 398, 976, 298));
    EXPECT_EQ(view->StatusLabel()->geometry(), QRect(244, 714, 744, 20));
    EXPECT_EQ(view->CopyButton()->geometry(), QRect(12, 712, 100, 20));
    EXPECT_TRUE(view->CanOpenFile());
}

TEST_F(MarkdownView, OpensEmptyAndRendersTheSample)
{
    // Empty text counts as 0 lines; any other text has one line more than its breaks, so the
    // sample's 22 breaks below give 23 lines.
    EXPECT_EQ(Status(), QStringLiteral("0 words, 0 characters, 0 lines"));
    EXPECT_TRUE(view->HTML().isEmpty());
    view->SampleButton()->click();
    EXPECT_EQ(view->InputArea()->Text().count(QChar(u'\r')) + view->InputArea()->Text().count(QChar(u'\n')), 22);
    WaitRendered();
    EXPECT_TRUE(view->HTML().contains(QStringLiteral("<h1>Markdown Preview</h1>")));
    EXPECT_TRUE(view->HTML().contains(QStringLiteral("<blockquote>")));
    EXPECT_TRUE(Status().endsWith(QStringLiteral(" characters, 23 lines"))) << qPrintable(Status());
}

TEST_F(MarkdownView, TypingWaitsForAPauseAndRendersTheNewestText)
{
    view->ReceiveText(QStringLiteral("# One"));
    // The replaced text arms the timer for a second, timed render.
    ASSERT_TRUE(view->RenderTimer());
    EXPECT_TRUE(view->RenderTimer()->isActive());
    EXPECT_EQ(view->RenderTimer()->interval(), 250);
    // Edits while the first conversion runs are not lost.
    view->InputArea()->SetText(QStringLiteral("# Two"));
    view->RenderTimerFired();
    view->InputArea()->SetText(QString::fromUtf8("# Three \"q\" \\ \xC3\xA9"));
    view->RenderTimerFired();
    QSignalSpy spy(view.get(), &MarkdownUI::Rendered);
    // An idle view is not enough: the HTML shown may still come from an earlier text, so the wait
    // also asks for the newest heading.
    while (view->Rendering() || !view->HTML().contains(QStringLiteral("Three")))
        ASSERT_TRUE(WaitForNext(spy));
    EXPECT_TRUE(view->HTML().startsWith(QStringLiteral("<h1>Three")));
    // Counts are taken from the Markdown source, so the lone # and the backslash are words too,
    // and the accented letter is one character though it is two bytes in UTF-8.
    EXPECT_EQ(Status(), QStringLiteral("5 words, 15 characters, 1 line"));
}

TEST_F(MarkdownView, CopyAndSaveUseTheLastFragment)
{
    // With no fragment rendered yet, Save must not even open its dialog.
    view->SaveButton()->click();
    EXPECT_EQ(dialogs.saveCalls, 0);
    view->ReceiveText(QStringLiteral("*hi*"));
    WaitRendered();
    view->CopyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->HTML());
    QTemporaryDir dir;
    dialogs.saveFile = dir.filePath(QStringLiteral("out.html"));
    view->SaveButton()->click();
    EXPECT_EQ(dialogs.suggested, QStringLiteral("preview.html"));
    QFile saved(dialogs.saveFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file holds the fragment wrapped as a whole page, while the clipboard got the bare
    // fragment. It is read straight after the click, so saving has to be done when click()
    // returns.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), MarkdownUI::PageHTML(view->HTML()));
}

// Typed Returns are lone CRs in the editor; the copied and saved HTML ends
// its lines with LF only.
TEST_F(MarkdownView, TypedLinesLeaveWithLineFeeds)
{
    SyntaxArea::Editor* editor = view->InputArea();
    editor->setFocus();
    // The empty entry types only a Return. That blank line is needed, because indented lines
    // directly after a paragraph would continue it instead of starting a code block.
    for (const char* line : {"# T", "a", "b", "", "    x", "    y", "<div>", "z", "</div>"}) {
        QTest::keyClicks(editor, line);
        QTest::keyClick(editor, Qt::Key_Return);
        // No auto-indent carries over to the next line.
        editor->ChangeSelection(editor->TextLength(), 0);
        // An indent copied from "    x" would put eight spaces before y instead of four. The loop
        // stops at the line break, so finished lines keep their text.
        while (editor->Text().endsWith(QLatin1Char(' ')))
            QTest::keyClick(editor, Qt::Key_Backspace);
    }
    // Without lone CRs in the source, the line feed checks below would prove nothing.
    ASSERT_TRUE(editor->Text().contains(QStringLiteral("a\rb\r"))) << qPrintable(editor->Text());
    // Typing armed the timer; stopping it leaves the call below as the one render.
    view->RenderTimer()->stop();
    view->RenderTimerFired();
    WaitRendered();
    const QString expected = QStringLiteral(
        "<h1>T</h1>\n<p>a\nb</p>\n<pre><code>x\ny\n</code></pre>\n<div>\nz\n</div>\n");
    EXPECT_EQ(view->HTML(), expected);
    view->CopyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    QTemporaryDir dir;
    dialogs.saveFile = dir.filePath(QStringLiteral("typed.html"));
    view->SaveButton()->click();
    QFile saved(dialogs.saveFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.contains(expected.toUtf8()));
    EXPECT_FALSE(bytes.contains('\r'));
}

TEST_F(MarkdownView, FileErrorsGoToTheStatusLine)
{
    QTemporaryDir dir;
    view->LoadFile(dir.path());
    EXPECT_EQ(Status(), QStringLiteral("That is a folder, not a file."));
    EXPECT_EQ(TextColor(view->StatusLabel()), ErrorColor());
}

// Bytes replaced on loading are said until the user changes the text; the
// conversion that ends after the load does not hide it, nor does the timed
// render that follows.
TEST_F(MarkdownView, TheReplacedBytesMessageStaysUntilAnEdit)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // UTF-16 files are not converted: they are read as UTF-8 like the first case, and the message
    // counts the bytes that did not fit.
    const Case cases[] = {
        {"BadUtf8", QByteArray::fromHex("6162fffe63640d0ac328780d"), "3 bytes were not valid UTF-8 and were replaced."},
        {"Utf16LE", QByteArray::fromHex("fffe230020006800690021000a00"), "2 bytes were not valid UTF-8 and were replaced."},
        {"Utf16BE", QByteArray::fromHex("feff00230020006800690021000a"), "2 bytes were not valid UTF-8 and were replaced."},
    };
    QTemporaryDir dir;
    SyntaxArea::Editor* editor = view->InputArea();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        {
            // The inner scope closes the file, so its bytes are on disk before the view reads it.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(c.bytes), c.bytes.size());
        }
        dialogs.openFile = file;
        view->SelectFileButton()->click();
        // Loading must start the conversion before click() returns, or the wait below would end at
        // once and check too early.
        EXPECT_TRUE(view->Rendering());
        WaitRendered();
        EXPECT_EQ(Status(), QString::fromLatin1(c.message));
        // A timed render of unchanged text must leave the message alone.
        view->RenderTimerFired();
        WaitRendered();
        EXPECT_EQ(Status(), QString::fromLatin1(c.message));
        EXPECT_EQ(TextColor(view->StatusLabel()), ErrorColor());

        editor->setFocus();
        editor->ChangeSelection(editor->TextLength(), 0);
        QTest::keyClicks(editor, "z");
        view->RenderTimer()->stop();
        view->RenderTimerFired();
        WaitRendered();
        // One typed letter brings the ordinary counts back. The view is reused, so the next case
        // starts from this edited text.
        EXPECT_EQ(Status(), PreviewLogic::MarkdownStatus(editor->Text()));
    }
}

TEST_F(MarkdownView, LinksLeaveThePreviewOnlyWhenClicked)
{
    // The address is handed over directly, without a page or a click; the fake service records it
    // instead of opening a browser.
    view->Viewer()->Page()->OpenOutside(QUrl(QStringLiteral("https://example.com/")));
    ASSERT_EQ(dialogs.urls.size(), 1);
    EXPECT_EQ(dialogs.urls.first(), QUrl(QStringLiteral("https://example.com/")));
}

// The page in the engine: loaded once, then updated by script in place.
TEST_F(MarkdownView, SmokeThePreviewPageUpdatesInPlace)
{
    REQUIRE_WEB_ENGINE();
    // A page that is already loaded will not report completion again, so waiting is right only
    // while it is not ready.
    if (!view->PageReady()) {
        QSignalSpy complete(view->Viewer(), &PreviewViewer::DocumentComplete);
        ASSERT_TRUE(WaitForNext(complete));
    }
    ASSERT_TRUE(view->PageReady());
    const QUrl page = view->Viewer()->Page()->CurrentPage();
    // The quotes, backslash and accented letter must survive the script that carries the fragment
    // into the page.
    view->ReceiveText(QString::fromUtf8("# Title \"x\" \\ \xC3\xA9\n\n[a](https://example.com/) <script>document.title='ran'</script>"));
    WaitRendered();
    const QString heading = Evaluate(view->Viewer()->Page(), QStringLiteral("document.querySelector('#c h1').textContent")).toString();
    EXPECT_EQ(heading, QString::fromUtf8("Title \"x\" \\ \xC3\xA9"));
    // An unchanged address shows that no new page was loaded for the text.
    EXPECT_EQ(view->Viewer()->Page()->CurrentPage(), page);
    EXPECT_NE(Evaluate(view->Viewer()->Page(), QStringLiteral("document.title")).toString(), QStringLiteral("ran"));
    // A script-driven click is no user's click: the link stays put.
    view->Viewer()->ExecuteJavaScript(QStringLiteral("document.querySelector('#c a').click();"));
    // This round trip returns after the click's script has run, so the empty list is not just read
    // too soon.
    Evaluate(view->Viewer()->Page(), QStringLiteral("1"));
    EXPECT_TRUE(dialogs.urls.isEmpty());
}

} // namespace
