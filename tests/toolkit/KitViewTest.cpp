// The kit's shared rows and behaviours, on small views made for the tests.
#include "toolkit/GeneratorView.h"
#include "toolkit/TransformView.h"
#include "editor/control/Editor.h"
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Upper-cases its input; "!" anywhere is an error at that place.
class UpperView : public TransformView {
public:
    // Static because the base class needs the design before any UpperView exists. The parts stack
    // from the top: the input ends at 70 + 300 = 370, the output runs from 400 to 696, and the
    // bottom row follows at 712 in a view 776 high.
    static Design MakeDesign()
    {
        return Design{
            .cardHeight = 40,
            .inputTop = 70,
            .inputHeight = 300,
            .outputTop = 400,
            .outputHeight = 296,
            .inputCaption = QStringLiteral("In"),
            .outputCaption = QStringLiteral("Out"),
            .inputLanguage = QStringLiteral("text"),
            .outputLanguage = QStringLiteral("text"),
            .delayMs = 250,
        };
    }
    UpperView() : TransformView(MakeDesign())
    {
        // The pairs are button and width, placed in this order with gaps of 8 px: x 12, 100, 188
        // and 316. The two Make calls create the buttons that UseAsInputButton() and
        // GoToErrorButton() return later.
        AddBottomRow({{CopyButton(), 80}, {SaveButton(), 80}, {MakeUseAsInputButton(), 120}, {MakeGoToErrorButton(), 100}});
    }
    // Counts the calls of Transform, so a test can tell a skipped run from one that gave the same
    // output.
    int runs = 0;

protected:
    Result Transform(const QString& input) override
    {
        ++runs;
        // Only the first "!" counts. "ab!cd" gives index 2, the status "No shouting at 2" and an
        // empty output; a good input carries -1 as its error place.
        const qsizetype bang = input.indexOf(QLatin1Char('!'));
        if (bang >= 0)
            return {QString(), QStringLiteral("No shouting at %1").arg(bang), true, bang};
        return {input.toUpper(), QStringLiteral("%1 characters").arg(input.size()), false, -1};
    }
    QString SampleRequested() override { return QStringLiteral("sample"); }
};

std::unique_ptr<UpperView> OpenUpper()
{
    auto view = std::make_unique<UpperView>();
    view->resize(744, 776);
    view->show();
    view->Open();
    return view;
}

class ListView : public GeneratorView {
public:
    ListView()
    {
        AddOptionsCard(40);
        AddGenerateButton(QRect(12, 12, 100, 20));
        AddOutputArea(QRect(12, 46, 720, 650));
        // copiedText is left unset, so the test sees the kit's own "Copied." after a copy.
        CopyRow row;
        row.saveName = QStringLiteral("list.txt");
        row.copyReports = true;
        AddCopyRow(row);
    }
    void Generate() override
    {
        ++generated;
        // The double space and the tab would show up any change that display or copying makes to
        // white space.
        SetOutput(QStringLiteral("a  b\tc"));
        SetStatus(QStringLiteral("Made one list"), false);
    }
    int generated = 0;
};

} // namespace

TEST(ToolKit, TransformRowsFollowTheDesign)
{
    auto view = OpenUpper();
    // Card children are placed by their rectangle in the view.
    const QPoint card = view->Card1()->pos();
    EXPECT_EQ(view->SelectFileButton()->geometry().translated(card), QRect(12, 12, 100, 20));
    EXPECT_EQ(view->ClearButton()->geometry().translated(card), QRect(306, 12, 70, 20));
    EXPECT_EQ(view->InputLabel()->geometry(), QRect(12, 50, 300, 20));
    EXPECT_EQ(view->OutputArea()->geometry(), QRect(12, 400, 720, 296));
    EXPECT_EQ(view->CopyButton()->geometry(), QRect(12, 712, 80, 20));
    EXPECT_EQ(view->UseAsInputButton()->geometry(), QRect(188, 712, 120, 20));
    EXPECT_EQ(view->GoToErrorButton()->geometry(), QRect(316, 712, 100, 20));
    // The status line starts after the row's last shown button: Go to Error
    // is hidden until there is an error to go to.
    ASSERT_TRUE(view->GoToErrorButton()->isHidden());
    // The line starts at 188 + 120 + 8 = 316, where the hidden button would be, and runs to x 732,
    // so it is 416 px wide.
    EXPECT_EQ(view->StatusLabel()->geometry(), QRect(316, 714, 416, 20));
    view->GoToErrorButton()->show();
    // Showing the button alone must move the line, with no resize in between: it now starts at 316
    // + 100 + 8 = 424 and keeps its right edge, 732 - 424 = 308.
    EXPECT_EQ(view->StatusLabel()->geometry(), QRect(424, 714, 308, 20));
    EXPECT_TRUE(view->CanOpenFile());

    // Wider view: the output and the status line stretch, the rows stay.
    view->resize(944, 876);
    // The view grew by 200 x 100, so the output goes from 720 x 296 to 920 x 396, the bottom row
    // moves down from 712 to 812, and the status line ends at 944 - 12 = 932.
    EXPECT_EQ(view->OutputArea()->geometry(), QRect(12, 400, 920, 396));
    EXPECT_EQ(view->CopyButton()->geometry(), QRect(12, 812, 80, 20));
    EXPECT_EQ(view->StatusLabel()->geometry(), QRect(424, 814, 508, 20));
    view->GoToErrorButton()->hide();
    EXPECT_EQ(view->StatusLabel()->geometry(), QRect(316, 814, 616, 20));
}

TEST(ToolKit, TypingWaitsForAPauseAndRunsOnce)
{
    auto view = OpenUpper();
    // Runs are counted from here, so the test holds whether or not opening the view already ran
    // the logic.
    const int afterOpening = view->runs;
    view->InputArea()->SetText(QStringLiteral("abc"));
    EXPECT_EQ(view->runs, afterOpening);
    ASSERT_TRUE(view->ProcessTimer()->isActive());
    EXPECT_EQ(view->ProcessTimer()->interval(), 250);
    // The timer is stopped and its handler called by hand. The test need not wait 250 ms, and the
    // event loop cannot add a second run.
    view->ProcessTimer()->stop();
    view->ProcessTimerFired();
    EXPECT_EQ(view->OutputText(), "ABC");
    EXPECT_EQ(view->StatusLabel()->text(), "3 characters");
    // Nothing changed since: the pause does not run the logic again.
    view->ProcessTimerFired();
    EXPECT_EQ(view->runs, afterOpening + 1);
}

TEST(ToolKit, SameOutputLeavesTheOutputEditorAlone)
{
    auto view = OpenUpper();
    view->LoadText(QStringLiteral("abc"));
    // The spy is attached after the first load, so it sees only what the second one does to the
    // output.
    QSignalSpy outputChanged(view->OutputArea(), &SyntaxArea::EditorCore::textChanged);
    // The input really changes, from "abc" to "ABC", but both give the output "ABC", so the output
    // editor must not be written again.
    view->LoadText(QStringLiteral("ABC"));
    EXPECT_EQ(view->OutputText(), "ABC");
    EXPECT_EQ(outputChanged.count(), 0);
}

TEST(ToolKit, ErrorsShowGoToErrorAndBlockCopyAndSave)
{
    auto view = OpenUpper();
    // A known text on the clipboard makes it visible that the click on Copy during the error
    // changed nothing.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    view->LoadText(QStringLiteral("ab!cd"));
    EXPECT_TRUE(view->ShowingError());
    EXPECT_EQ(view->ErrorChar(), 2);
    EXPECT_TRUE(view->GoToErrorButton()->isVisibleTo(view.get()));
    EXPECT_EQ(view->StatusLabel()->text(), "No shouting at 2");
    EXPECT_EQ(view->StatusLabel()->palette().color(QPalette::WindowText), QColor(220, 60, 50));
    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    // A good input has to undo all signs of the error: the button, the red text and the block on
    // Copy.
    view->LoadText(QStringLiteral("fine"));
    EXPECT_FALSE(view->GoToErrorButton()->isVisibleTo(view.get()));
    EXPECT_NE(view->StatusLabel()->palette().color(QPalette::WindowText), QColor(220, 60, 50));
    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "FINE");
}

TEST(ToolKit, TopRowAndUseAsInputReplaceTheInput)
{
    auto view = OpenUpper();
    QTest::mouseClick(view->SampleButton(), Qt::LeftButton);
    EXPECT_EQ(view->InputArea()->Text(), "sample");
    EXPECT_EQ(view->OutputText(), "SAMPLE");
    QApplication::clipboard()->setText(QStringLiteral("from clipboard"));
    QTest::mouseClick(view->ClipboardButton(), Qt::LeftButton);
    EXPECT_EQ(view->OutputText(), "FROM CLIPBOARD");
    // Use as Input puts the output into the input. Upper-casing it again changes nothing, so the
    // output stays "FROM CLIPBOARD".
    QTest::mouseClick(view->UseAsInputButton(), Qt::LeftButton);
    EXPECT_EQ(view->InputArea()->Text(), "FROM CLIPBOARD");
    QTest::mouseClick(view->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(view->InputArea()->Text(), "");
    EXPECT_EQ(view->OutputText(), "");
    // Clearing is one step that Undo takes back.
    view->InputArea()->Undo();
    EXPECT_EQ(view->InputArea()->Text(), "FROM CLIPBOARD");
}

TEST(ToolKit, LogicTextTurnsLoneCarriageReturnsIntoLineFeeds)
{
    // The first and the last \r stand alone and become \n, while the pair \r\n stays. One
    // character replaces one, so the text keeps its 7 characters and a position in it still fits
    // the input.
    EXPECT_EQ(TransformView::LogicText("a\rb\r\nc\r"), "a\nb\r\nc\n");
    EXPECT_EQ(TransformView::LogicText("plain"), "plain");
}

TEST(ToolKit, StatusLineElidesAndKeepsTheWholeText)
{
    auto view = OpenUpper();
    view->SetStatus(QStringLiteral("short"), false);
    EXPECT_FALSE(view->StatusLabel()->IsElided());
    const QString longText = QStringLiteral("Valid JSON: object with 3 top-level entries and a great many words after them (598 bytes)");
    view->SetStatus(longText, false);
    // text() gives the full string even while the line paints a shortened one, so code that reads
    // the status is not affected by the width.
    EXPECT_EQ(view->StatusLabel()->text(), longText);
    EXPECT_TRUE(view->StatusLabel()->IsElided());
    // At this width the status line runs from 316 to 2388, which is 2072 px, enough for the whole
    // text; the shortening must be worked out again on a resize.
    view->resize(2400, 776);
    EXPECT_FALSE(view->StatusLabel()->IsElided());
}

TEST(ToolKit, GeneratorRowsCopySaveAndReturn)
{
    ListView view;
    view.resize(744, 776);
    view.show();
    view.Open();
    EXPECT_EQ(view.Card1()->objectName(), "Card1");
    EXPECT_EQ(view.SaveButton()->geometry(), QRect(100, 712, 80, 20));
    EXPECT_EQ(view.StatusLabel()->geometry(), QRect(188, 714, 544, 20));
    EXPECT_EQ(view.DefaultButton(), view.GenerateButton());
    // The key goes to the view, not to the button, so this shows that Return reaches the default
    // button.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.generated, 1);
    QTest::mouseClick(view.CopyButton(), Qt::LeftButton);
    // The exact output, whatever the text area shows.
    EXPECT_EQ(QApplication::clipboard()->text(), "a  b\tc");
    // copyReports replaces the "Made one list" that Generate left in the status line.
    EXPECT_EQ(view.StatusLabel()->text(), "Copied.");
}
