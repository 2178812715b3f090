/*
 * Drives the formatter's view through its buttons, editors, clipboard and faked file dialogs, and
 * reads back the output, status line and caret. Text reaches the formatter in two ways:
 * ReceiveText starts a pass at once, while a change in the input editor starts a 300 ms timer
 * whose handler the tests call themselves. Above the runner's threshold a pass moves to a worker,
 * so SettleRunner has to come before any look at its result. Two further tests check the static
 * functions that turn editor text or loaded text into what the formatter reads.
 */
#include "JsonUiTestSupport.h"
#include "RunnerWait.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "tools/json/ui/JSONFormatterTool.h"
#include "tools/json/ui/JSONFormatterUI.h"
#include "toolkit/TransformView.h"
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace JsonUiTest;

namespace {

class JSONFormatterUITest : public ::testing::Test {
protected:
    void SetUp() override { view = OpenView<JSONFormatterUI>(tool); }

    QString Status() const { return view->StatusLabel()->text(); }
    // The label shows plain and error messages alike, so the text colour tells them apart.
    bool StatusIsError() const { return TextColor(view->StatusLabel()) == kError; }
    void SelectMode(int mode) { Click(view->ModeMenu()->Segment(mode)); }

    // Declared before view, so it is destroyed after it: the view was opened on this tool and must
    // not outlive it.
    JSONFormatterTool tool;
    std::unique_ptr<JSONFormatterUI> view;
};

} // namespace

TEST_F(JSONFormatterUITest, OpensWithTheInitialDocumentFormatted)
{
    EXPECT_EQ(view->PrimaryInput(), view->InputArea());
    EXPECT_EQ(view->ModeMenu()->SelectedSegmentIndex(), 1);
    EXPECT_FALSE(view->SortKeysCheck()->isChecked());
    EXPECT_FALSE(view->LenientCheck()->isChecked());
    EXPECT_TRUE(view->OutputArea()->ReadOnly());
    EXPECT_FALSE(view->InputArea()->ReadOnly());
    EXPECT_FALSE(view->GoToErrorButton()->isVisible());
    EXPECT_TRUE(Status().startsWith("Valid JSON: object with 3 top-level entries ("));
    EXPECT_TRUE(view->OutputText().startsWith("{\n    \"Orioles\": {\n        \"players\": {"));
    EXPECT_FALSE(view->OutputText().contains('\r'));
    EXPECT_TRUE(view->CanOpenFile());
    EXPECT_EQ(view->LenientCheck()->toolTip(),
              "Also accept comments (they are removed from the output) and trailing commas");
}

TEST_F(JSONFormatterUITest, ModesOptionsAndStatuses)
{
    struct Case {
        QString input;
        int mode;
        bool sort;
        QString output;
        QString status;
    } cases[] = {
        {"[1]", 2, false, "[\n\t1\n]", "Valid JSON: array with 1 top-level entry (6 bytes)"},
        {"{}", 0, false, "{}", "Valid JSON: object with 0 top-level entries (2 bytes)"},
        {"{}", 3, false, "{}", "Valid JSON: object with 0 top-level entries (2 bytes)"},
        {"\"abc\"", 1, false, "\"abc\"", "Valid JSON: string (5 bytes)"},
        {QString::fromUtf8("\"\u00e9\""), 1, false, QString::fromUtf8("\"\u00e9\""), "Valid JSON: string (4 bytes)"},
        {"{ \"b\" : [1, 2], \"a\" : \"x y\" }", 3, false, "{\"b\":[1,2],\"a\":\"x y\"}",
         "Valid JSON: object with 2 top-level entries (21 bytes)"},
        {"{\"b\":1,\"a\":2}", 0, true, "{\n  \"a\": 2,\n  \"b\": 1\n}",
         "Valid JSON: object with 2 top-level entries (22 bytes)"},
    };
    // One view runs through the whole table, so each case sets text, mode and sorting anew;
    // otherwise the choices of the case before would carry over. The byte count is that of the
    // output: {"b":[1,2],"a":"x y"} has 21, although its input is longer.
    for (const Case& c : cases) {
        view->ReceiveText(c.input);
        SelectMode(c.mode);
        view->SortKeysCheck()->setChecked(c.sort);
        EXPECT_EQ(view->OutputText(), c.output) << c.input.toStdString();
        EXPECT_EQ(Status(), c.status) << c.input.toStdString();
        EXPECT_FALSE(StatusIsError());
    }
}

TEST_F(JSONFormatterUITest, BlankInputClearsTheOutput)
{
    view->ReceiveText("  \n\t  ");
    EXPECT_EQ(view->OutputText(), "");
    EXPECT_EQ(view->OutputArea()->Text(), "");
    EXPECT_EQ(Status(), "Paste or open some JSON to format it.");
    EXPECT_FALSE(StatusIsError());
    EXPECT_FALSE(view->GoToErrorButton()->isVisible());
}

TEST_F(JSONFormatterUITest, ErrorsShowTheExcerptAndMoveTheCaretOnlyWhenAsked)
{
    view->ReceiveText("[1,]");
    EXPECT_TRUE(view->ShowingError());
    EXPECT_EQ(Status(), "Line 1, column 4: Trailing commas are not allowed");
    EXPECT_TRUE(StatusIsError());
    EXPECT_TRUE(view->GoToErrorButton()->isVisible());
    EXPECT_EQ(view->OutputText(), "Line 1, column 4: Trailing commas are not allowed\n\n[1,]\n   ^");
    // Column 4 counts from 1 and the caret from 0, so both name the closing bracket. Text handed
    // over with ReceiveText moves the caret to its error.
    EXPECT_EQ(view->InputArea()->CaretPos(), 3);

    view->LenientCheck()->setChecked(true);
    EXPECT_FALSE(view->ShowingError());
    EXPECT_FALSE(view->GoToErrorButton()->isVisible());
    EXPECT_EQ(view->OutputText(), "[\n    1\n]");
    EXPECT_FALSE(StatusIsError());
    view->LenientCheck()->setChecked(false);
    EXPECT_TRUE(view->ShowingError());

    // An error found after typing leaves the caret alone.
    view->InputArea()->SetText("{\n  \"a\": 1\n  \"b\": 2\n}");
    EXPECT_TRUE(view->ProcessTimer()->isActive());
    EXPECT_EQ(view->ProcessTimer()->interval(), 300);
    EXPECT_TRUE(view->ProcessTimer()->isSingleShot());
    // Stopping the timer and calling its handler by hand spares the 300 ms wait and keeps the same
    // pass from running a second time later.
    view->ProcessTimer()->stop();
    view->ProcessTimerFired();
    EXPECT_EQ(Status(), "Line 3, column 3: Expected ',' or '}'");
    EXPECT_EQ(view->InputArea()->CaretPos(), 0);
    // The first two lines take 2 and 9 characters with their line feeds, and two spaces follow, so
    // the key "b" starts at 13.
    EXPECT_EQ(view->ErrorChar(), 13);
    Click(view->GoToErrorButton());
    EXPECT_EQ(view->InputArea()->CaretPos(), 13);
    EXPECT_EQ(view->InputArea()->SelectionLength(), 0);
}

TEST_F(JSONFormatterUITest, CopySaveAndViewerDoNothingWhileAnErrorShows)
{
    DialogsScope dialogs;
    QTemporaryDir dir;
    dialogs.fake.saveFile = dir.filePath("out.json");
    view->ReceiveText("{\"a\":");
    ASSERT_TRUE(view->ShowingError());
    SetClipboard("keep");
    Click(view->CopyButton());
    Click(view->SaveButton());
    Click(view->OpenInViewerButton());
    EXPECT_EQ(Clipboard(), "keep");
    EXPECT_EQ(dialogs.fake.saveCalls, 0);

    view->ReceiveText("{\"a\":[1]}");
    Click(view->CopyButton());
    EXPECT_EQ(Clipboard(), "{\n    \"a\": [\n        1\n    ]\n}");
    Click(view->SaveButton());
    EXPECT_EQ(dialogs.fake.suggested, "formatted.json");
    QFile saved(dialogs.fake.saveFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file gets the output's bytes as they are, with line feeds and no line end added after
    // the last bracket.
    EXPECT_EQ(saved.readAll(), QByteArray("{\n    \"a\": [\n        1\n    ]\n}"));

    // An empty output opens no dialog.
    Click(view->ClearButton());
    EXPECT_EQ(view->InputArea()->Text(), "");
    Click(view->SaveButton());
    // Still 1 from the save above: the click with an empty output must not add a call.
    EXPECT_EQ(dialogs.fake.saveCalls, 1);
}

TEST_F(JSONFormatterUITest, SampleClipboardAndFiles)
{
    Click(view->SampleButton());
    EXPECT_EQ(view->InputArea()->Text(),
              "{\"name\":\"Gearloft\",\"version\":1.5,\"active\":true,\"owner\":null,"
              "\"tools\":[\"JSON\",\"Base64\",\"Hash\"],\"limits\":{\"max\":10,\"min\":1}}");
    EXPECT_TRUE(Status().startsWith("Valid JSON: object with 6 top-level entries ("));

    SetClipboard("[true]");
    Click(view->ClipboardButton());
    EXPECT_EQ(view->InputArea()->Text(), "[true]");
    EXPECT_EQ(view->OutputText(), "[\n    true\n]");

    DialogsScope dialogs;
    QTemporaryDir dir;
    const QString file = dir.filePath("in.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"file\":null}");
    // Closing writes out the buffered bytes, which must be on disk before the view opens the file.
    f.close();
    dialogs.fake.openFile = file;
    Click(view->SelectFileButton());
    EXPECT_EQ(view->OutputText(), "{\n    \"file\": null\n}");

    // A file dropped on the input is loaded.
    ASSERT_TRUE(view->InputArea()->OnFileDropped);
    QFile d(dir.filePath("dropped.json"));
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write("[null]");
    d.close();
    view->InputArea()->OnFileDropped(d.fileName());
    EXPECT_EQ(view->OutputText(), "[\n    null\n]");
    view->InputArea()->OnFileDropped(file);

    // A file problem changes only the status line.
    dialogs.fake.openFile = dir.path();
    view->OpenFile();
    EXPECT_EQ(Status(), "That is a folder, not a file.");
    EXPECT_TRUE(StatusIsError());
    // This is the result of the file dropped last. A failed read must leave it standing, and
    // ShowingError stays false although the status is red, because it speaks of errors in the
    // JSON.
    EXPECT_EQ(view->OutputText(), "{\n    \"file\": null\n}");
    EXPECT_FALSE(view->ShowingError());
}

TEST(JSONFormatterToolTest, DetectScores)
{
    JSONFormatterTool tool;
    EXPECT_EQ(tool.Detect("  {\"a\":1}\n"), 90);
    EXPECT_EQ(tool.Detect("[1,"), 25);
    EXPECT_EQ(tool.Detect("plain prose"), 0);
    EXPECT_EQ(tool.Detect("42"), 0);
    std::unique_ptr<ToolView> view(tool.CreateView());
    EXPECT_TRUE(dynamic_cast<JSONFormatterUI*>(view.get()));
}

TEST_F(JSONFormatterUITest, TypedLinesGiveTheRightErrorLine)
{
    Click(view->ClearButton());
    view->InputArea()->setFocus();
    QTest::keyClicks(view->InputArea(), "[1,");
    QTest::keyClick(view->InputArea(), Qt::Key_Return);
    QTest::keyClicks(view->InputArea(), "2,");
    QTest::keyClick(view->InputArea(), Qt::Key_Return);
    QTest::keyClicks(view->InputArea(), "x]");
    // The editor ends typed lines with CR; the reader counts only LF.
    EXPECT_TRUE(view->InputArea()->Text().contains('\r'));
    ASSERT_TRUE(view->ProcessTimer()->isActive());
    const qint64 caret = view->InputArea()->CaretPos();
    view->ProcessTimer()->stop();
    view->ProcessTimerFired();
    EXPECT_EQ(Status(), "Line 3, column 1: Unexpected character 'x'");
    // Typing does not move the caret to the error.
    EXPECT_EQ(view->InputArea()->CaretPos(), caret);
    Click(view->GoToErrorButton());
    // The error offset was found in text whose lone CRs became line feeds one for one, so it fits
    // the editor's own text without conversion.
    const qint64 error = view->InputArea()->Text().indexOf('x');
    EXPECT_EQ(view->InputArea()->CaretPos(), error);

    // The same error after choosing a mode moves the caret again.
    view->InputArea()->ChangeSelection(0, 0, false);
    SelectMode(0);
    // The caret was put at 0 just before, so finding it on the x again shows that choosing a mode
    // moves it, unlike typing.
    EXPECT_EQ(view->InputArea()->CaretPos(), error);
    EXPECT_TRUE(StatusIsError());
}

TEST_F(JSONFormatterUITest, TheDeferredPassAfterLoadingKeepsTheResult)
{
    view->ReceiveText("{\"k\":[1,2,3]}");
    // ReceiveText has formatted the text already, but filling the editor has also started the
    // timer, so a second pass over the same text will follow.
    ASSERT_TRUE(view->ProcessTimer()->isActive());
    const QString output = view->OutputText();
    const QString status = Status();
    view->ProcessTimer()->stop();
    view->ProcessTimerFired();
    EXPECT_EQ(view->OutputText(), output);
    EXPECT_EQ(Status(), status);

    // A real change after loading is formatted by the deferred pass.
    view->InputArea()->SetText("[0]");
    view->ProcessTimer()->stop();
    view->ProcessTimerFired();
    EXPECT_EQ(view->OutputText(), "[\n    0\n]");
}

TEST(TransformViewText, LoneCarriageReturnsBecomeLineFeeds)
{
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"", ""},
        {"[1]", "[1]"},
        {"a\rb", "a\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\r\r\nb\r", "a\n\r\nb\n"},
    };
    for (const Case& c : cases) {
        const QString out = TransformView::LogicText(c.in);
        EXPECT_EQ(out, c.out);
        // The length must stay the same, since error offsets found in the result serve as caret
        // places in the editor. In the last case the second CR belongs to a CRLF pair and stays,
        // while the first and last CR become line feeds.
        EXPECT_EQ(out.size(), c.in.size());
    }
}

// A large input is formatted on a worker: "Working…" meanwhile, then the
// same output, status and error place as a run on the UI thread.
TEST_F(JSONFormatterUITest, LargeInputsAreFormattedOnAWorker)
{
    ASSERT_TRUE(SettleRunner(view->Runner()));
    // With a threshold of 0 even this short text goes to the worker. The runner is settled first
    // so that a run left from opening the view cannot mix with it.
    view->Runner()->SetThreshold(0);
    view->ReceiveText("{\"a\":[1,2]}");
    ASSERT_TRUE(view->Runner()->IsBusy());
    EXPECT_EQ(Status(), KitView::BusyText());
    ASSERT_TRUE(SettleRunner(view->Runner()));
    EXPECT_EQ(view->OutputText(), "{\n    \"a\": [\n        1,\n        2\n    ]\n}");
    EXPECT_FALSE(StatusIsError());

    view->ReceiveText("[1,]");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    EXPECT_TRUE(view->ShowingError());
    EXPECT_EQ(Status(), "Line 1, column 4: Trailing commas are not allowed");
    EXPECT_EQ(view->ErrorChar(), 3);
    EXPECT_EQ(view->InputArea()->Text(), "[1,]");
}

// A loaded text goes to the worker as given; it must read as the editor's
// text does (line ends made CR, then CR read as LF).
TEST(JSONFormatterUILogicText, LoadedTextReadsAsTheEditorsText)
{
    // Unlike LogicText, this can shorten the text: CRLF becomes one line feed, so the third case
    // goes from six units to five. U+0003 also reads as a line end, and a surrogate without its
    // partner becomes U+FFFD while a real pair is kept.
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {"[1]", "[1]"},
        {"a\rb\r\nc\nd", "a\nb\nc\nd"},
        {"a\r\r\nb\r", "a\n\nb\n"},
        {QStringLiteral("x") + QChar(3) + "y", "x\ny"},
        {QString::fromUtf16(u"\U0001F600") + QChar(0xD800) + "q", QString::fromUtf16(u"\U0001F600\uFFFDq")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransformView::LogicTextOfLoaded(c.in), c.out) << c.in.toStdString();
    // Nothing to change: the same text, not a copy.
    const QString plain = QStringLiteral("{\"a\": [1, 2]}\n");
    // Equal addresses show that both strings still share one buffer. constData matters here, as
    // data() on a shared non-const QString would detach and give a new address.
    EXPECT_EQ(TransformView::LogicTextOfLoaded(plain).constData(), plain.constData());
}

// A big text handed over goes to the worker without the editor's copy and
// gives what a run over the editor's text gives.
TEST_F(JSONFormatterUITest, BigLoadedTextGivesTheResultOfARunOverTheEditorsText)
{
    ASSERT_TRUE(SettleRunner(view->Runner()));
    QString valid = QStringLiteral("[\r\n");
    // The text must reach BulkReplaceUnits to count as big. The repeated piece mixes CRLF, CR and
    // LF, so both routes have to agree on line ends.
    while (valid.size() < SyntaxArea::Editor::BulkReplaceUnits)
        valid += QStringLiteral("\"ab\\u00e9\",\r\n{\"k\":\rtrue},\n");
    // Copied before valid gets its own ending below. The comma before the bracket puts the error
    // at the very end, so its offset depends on how the line ends before it were counted.
    const QString broken = valid + QStringLiteral("1,\r\n]");
    valid += QStringLiteral("1\r\n]");
    const QString* texts[] = {&valid, &broken};
    for (const QString* given : texts) {
        const QString& text = *given;
        view->ReceiveText(text);
        ASSERT_TRUE(SettleRunner(view->Runner()));
        const QString status = Status();
        const QString output = view->OutputText();
        const bool error = view->ShowingError();
        const qint64 at = view->ErrorChar();
        // The two texts are told apart by address, so the list must hold pointers and not copies.
        EXPECT_EQ(error, given == &broken);
        if (!error) {
            // The output editor took cells made on the worker: the same text.
            EXPECT_GE(output.size(), SyntaxArea::Editor::BulkReplaceUnits);
            // EXPECT_TRUE on the comparison keeps a failure from printing both huge texts, as
            // EXPECT_EQ would.
            EXPECT_TRUE(view->OutputArea()->Text() == output);
            EXPECT_EQ(view->OutputArea()->LineCount(), output.count(QLatin1Char('\n')) + 1);
        }
        // This run starts from the editor's text; the saved result of the first run must come out
        // again, down to the error offset.
        view->Process(false);
        ASSERT_TRUE(SettleRunner(view->Runner()));
        EXPECT_EQ(Status(), status);
        EXPECT_TRUE(view->OutputText() == output);
        EXPECT_EQ(view->ErrorChar(), at);
    }
}
