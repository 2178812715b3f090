/*
 * Tests the view that converts JSON to CSV (direction 0) and CSV to JSON (direction 1). Text that
 * is received or opened picks the direction from its content, while the mode buttons and the swap
 * button set it by hand. Input and options feed one conversion, which fills the output and the
 * status line, or empties the output and shows an error. Option changes take effect at once, but
 * an edit of the input waits for a timer, so tests that set the input directly must run the
 * conversion themselves.
 */
#include "JsonUiTestSupport.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "tools/json/ui/JsonCsvTool.h"
#include "tools/json/ui/JsonCsvUI.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace JsonUiTest;

namespace {

// Opens a fresh view per test. The tool is declared before the view and so is destroyed after it.
class JsonCsvUITest : public ::testing::Test {
protected:
    void SetUp() override { view = OpenView<JsonCsvUI>(tool); }

    QString Status() const { return view->StatusLabel()->text(); }
    // The input with the editor's line ends read as the logic reads them.
    QString Input() const { return TransformView::LogicText(view->InputArea()->Text()); }
    // An error is told by the colour of the status text, so a test can check it without knowing
    // the message.
    bool StatusIsError() const { return TextColor(view->StatusLabel()) == kError; }

    JsonCsvTool tool;
    std::unique_ptr<JsonCsvUI> view;
};

} // namespace

TEST_F(JsonCsvUITest, OpensInJsonToCsvWithThePrompt)
{
    EXPECT_EQ(view->PrimaryInput(), view->InputArea());
    EXPECT_EQ(view->Direction(), 0);
    EXPECT_EQ(view->InputLabel()->text(), "JSON");
    EXPECT_EQ(view->OutputLabel()->text(), "CSV");
    // Flattening applies to JSON input, the header and type options to CSV input. The options of
    // the other direction are hidden but keep their state.
    EXPECT_TRUE(view->FlattenCheck()->isVisible());
    EXPECT_FALSE(view->HeaderCheck()->isVisible());
    EXPECT_FALSE(view->TypedCheck()->isVisible());
    EXPECT_FALSE(view->FlattenCheck()->isChecked());
    EXPECT_TRUE(view->HeaderCheck()->isChecked());
    EXPECT_TRUE(view->TypedCheck()->isChecked());
    ASSERT_EQ(view->DelimMenu()->count(), 5);
    EXPECT_EQ(view->DelimMenu()->itemText(0), "Comma ( , )");
    EXPECT_EQ(view->DelimMenu()->itemText(4), "Detect automatically");
    EXPECT_EQ(view->DelimMenu()->currentIndex(), 0);
    EXPECT_EQ(Status(), "Paste or type some JSON.");
    EXPECT_EQ(view->OutputText(), "");
    EXPECT_TRUE(view->OutputArea()->ReadOnly());
    EXPECT_TRUE(view->CanOpenFile());
}

TEST_F(JsonCsvUITest, ReceivedTextPicksTheDirection)
{
    view->ReceiveText("a,b\n1,x");
    EXPECT_EQ(view->Direction(), 1);
    EXPECT_EQ(view->InputLabel()->text(), "CSV");
    EXPECT_EQ(view->OutputLabel()->text(), "JSON");
    EXPECT_FALSE(view->FlattenCheck()->isVisible());
    EXPECT_TRUE(view->HeaderCheck()->isVisible());
    EXPECT_TRUE(view->TypedCheck()->isVisible());
    EXPECT_EQ(view->OutputText(), "[\n  {\n    \"a\": 1,\n    \"b\": \"x\"\n  }\n]");
    // The lines are the two brackets, the two braces and the two members.
    EXPECT_EQ(Status(), "6 lines of JSON.");

    view->TypedCheck()->setChecked(false);
    // Without typing, the field 1 stays text and gets quotes. The output has changed without a
    // call to Convert.
    EXPECT_EQ(view->OutputText(), "[\n  {\n    \"a\": \"1\",\n    \"b\": \"x\"\n  }\n]");

    // Leading spaces do not hide the bracket that marks the text as JSON.
    view->ReceiveText("  [{\"a\":1,\"b\":\"x\"}]");
    EXPECT_EQ(view->Direction(), 0);
    EXPECT_EQ(view->OutputText(), "a,b\n1,x");
    EXPECT_EQ(Status(), "2 lines of CSV.");

    view->DelimMenu()->setCurrentIndex(1);
    // The header row uses the chosen delimiter too.
    EXPECT_EQ(view->OutputText(), "a;b\n1;x");
    // "Detect automatically" is a comma in this direction.
    view->DelimMenu()->setCurrentIndex(4);
    EXPECT_EQ(view->OutputText(), "a,b\n1,x");

    view->ReceiveText("[{\"a\":1}]");
    EXPECT_EQ(Status(), "2 lines of CSV.");
    view->ReceiveText("{\"a\":{\"b\":1}}");
    view->FlattenCheck()->setChecked(true);
    // A nested member becomes a column named by its path, here "a.b".
    EXPECT_TRUE(view->OutputText().startsWith("a.b\n"));
}

TEST_F(JsonCsvUITest, ModeSwapAndSamples)
{
    Click(view->SampleButton());
    EXPECT_TRUE(Input().startsWith("[\n  {\"id\": 1"));
    EXPECT_EQ(view->Direction(), 0);
    EXPECT_FALSE(view->OutputText().isEmpty());
    EXPECT_FALSE(StatusIsError());
    EXPECT_TRUE(Status().endsWith(" lines of CSV."));

    // "Use as input" turns the CSV back into JSON.
    const QString csv = view->OutputText();
    Click(view->SwapButton());
    EXPECT_EQ(view->Direction(), 1);
    EXPECT_EQ(Input(), csv);
    // The id is a number again, since typing is on by default.
    EXPECT_TRUE(view->OutputText().startsWith("[\n  {\n    \"id\": 1,"));
    EXPECT_EQ(view->InputLabel()->text(), "CSV");

    // A mode press empties the input.
    Click(view->ModeMenu()->Segment(0));
    EXPECT_EQ(view->Direction(), 0);
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(Status(), "Paste or type some JSON.");
    // ...as one step that Undo takes back.
    view->InputArea()->Undo();
    // The input is back to the CSV that the mode press removed, so one Undo is enough.
    EXPECT_EQ(Input(), csv);
    Click(view->ModeMenu()->Segment(1));
    EXPECT_EQ(Status(), "Paste or type some CSV.");
    Click(view->SampleButton());
    EXPECT_TRUE(Input().startsWith("id,name,active,score,city\n"));
    EXPECT_EQ(view->Direction(), 1);

    // Swapping an empty output flips the direction and leaves the prompt.
    Click(view->ClearButton());
    EXPECT_EQ(Input(), "");
    Click(view->SwapButton());
    // With no output to carry over, the swap still goes from direction 1 to 0.
    EXPECT_EQ(view->Direction(), 0);
    EXPECT_EQ(Status(), "Paste or type some JSON.");
}

TEST_F(JsonCsvUITest, ErrorsClearTheOutputUntilTheInputIsFixed)
{
    // The comma before the closing bracket makes this invalid JSON.
    view->ReceiveText("[{\"a\":1},]");
    EXPECT_EQ(view->OutputText(), "");
    EXPECT_TRUE(StatusIsError());
    EXPECT_TRUE(Status().startsWith("Line 1, column "));

    // An array of plain values is accepted, unlike the lone scalar below.
    view->ReceiveText("[\"ok\"]");
    EXPECT_FALSE(StatusIsError());
    // A scalar is no table.
    view->InputArea()->SetText("42");
    // Setting the text does not convert by itself, so the test asks for the conversion instead of
    // waiting.
    view->Convert();
    EXPECT_EQ(Status(), "The JSON needs to be an array of objects (or one object) to become a table.");
    EXPECT_TRUE(StatusIsError());
    EXPECT_EQ(view->OutputText(), "");

    view->InputArea()->SetText("[{\"a\":1}]");
    ASSERT_TRUE(view->ProcessTimer());
    EXPECT_TRUE(view->ProcessTimer()->isActive());
    EXPECT_EQ(view->ProcessTimer()->interval(), 300);
    EXPECT_TRUE(view->ProcessTimer()->isSingleShot());
    // Stops the timer and calls its handler by hand: the test need not wait 300 ms, and the timer
    // cannot fire a second time later.
    view->ProcessTimer()->stop();
    view->ProcessTimerFired();
    EXPECT_FALSE(StatusIsError());
    EXPECT_EQ(Status(), "2 lines of CSV.");
}

TEST_F(JsonCsvUITest, CopyAndSave)
{
    DialogsScope dialogs;
    QTemporaryDir dir;
    dialogs.fake.saveFile = dir.filePath("data.csv");
    SetClipboard("before");
    Click(view->CopyButton());
    // Copying an empty output does replace the clipboard, whereas saving one does not even open
    // the dialog.
    EXPECT_EQ(Clipboard(), "");
    EXPECT_EQ(Status(), "Copied.");
    Click(view->SaveButton());
    EXPECT_EQ(dialogs.fake.saveCalls, 0);

    view->ReceiveText("[{\"a\":1,\"b\":\"x\"}]");
    Click(view->SaveButton());
    EXPECT_EQ(dialogs.fake.suggested, "data.csv");
    QFile saved(dialogs.fake.saveFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file holds the output as shown, with "\n" line ends and none after the last row.
    EXPECT_EQ(saved.readAll(), QByteArray("a,b\n1,x"));

    view->ReceiveText("a\n1");
    Click(view->SaveButton());
    // The suggested name follows the direction. The fake still answers with the first path, so
    // this save goes to the same file.
    EXPECT_EQ(dialogs.fake.suggested, "data.json");

    // Opening or dropping a file picks the direction from its text.
    QFile in(dir.filePath("in.csv"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // JSON in a file named .csv: the content decides, not the extension.
    in.write("[{\"q\":true}]");
    in.close();
    dialogs.fake.openFile = in.fileName();
    Click(view->SelectFileButton());
    EXPECT_EQ(view->Direction(), 0);
    EXPECT_EQ(view->OutputText(), "q\ntrue");
    // Checks that the view has set the callback, since calling an empty one would throw.
    ASSERT_TRUE(view->InputArea()->OnFileDropped);
    dialogs.fake.openFile = dir.path();
    view->InputArea()->OnFileDropped(dir.path());
    EXPECT_EQ(Status(), "That is a folder, not a file.");
    EXPECT_TRUE(StatusIsError());
    // A file that cannot be opened leaves the last result in place, while input that fails to
    // convert empties it.
    EXPECT_EQ(view->OutputText(), "q\ntrue");
}

TEST(JsonCsvToolTest, DetectAndCreateView)
{
    JsonCsvTool tool;
    // Both lines have two fields, so the text counts as CSV. In the next check the second line has
    // one field, and the score drops to 0.
    EXPECT_EQ(tool.Detect("a,b\nc,d"), 45);
    EXPECT_EQ(tool.Detect("a,b\nc"), 0);
    EXPECT_EQ(tool.Detect("[1,2]"), 0);
    // The caller owns the new view, so it goes straight into a unique_ptr.
    std::unique_ptr<ToolView> view(tool.CreateView());
    EXPECT_TRUE(dynamic_cast<JsonCsvUI*>(view.get()));
}
