/*
 * Works the HTML entity view through its menus and buttons, and checks the mode, the output and
 * the status line. Text reaches it in three ways: the sample button, received text, which picks
 * the mode, and a loaded file, which keeps the mode already chosen. The style menu matters for
 * encoding only and is hidden while decoding.
 */
#include "EncodingUiTestSupport.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "tools/encoding/HtmlEntityLogic.h"
#include "tools/encoding/ui/HtmlEntityTool.h"
#include "tools/encoding/ui/HtmlEntityUI.h"
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace EncodingUiTest;

namespace {

class HtmlEntityUITest : public ::testing::Test {
protected:
    void SetUp() override { view = OpenView<HtmlEntityUI>(tool); }
    QString Status() const { return view->StatusLabel()->text(); }
    int Mode() const { return view->ModeMenu()->SelectedSegmentIndex(); }

    // The view is opened on this tool, so the tool is declared first and outlives it.
    HtmlEntityTool tool;
    std::unique_ptr<HtmlEntityUI> view;
};

} // namespace

TEST_F(HtmlEntityUITest, OpensInEncodeWithFourStyles)
{
    EXPECT_EQ(Mode(), 0);
    EXPECT_EQ(view->StyleMenu()->count(), 4);
    EXPECT_EQ(view->StyleMenu()->currentIndex(), 0);
    EXPECT_TRUE(view->StyleMenu()->isVisible());
    EXPECT_EQ(Status(), "Type or paste some text.");
    EXPECT_TRUE(view->CanOpenFile());
}

TEST_F(HtmlEntityUITest, SampleInEachStyleAndBack)
{
    Click(view->SampleButton());
    EXPECT_EQ(Mode(), 0);
    const char* statuses[] = {"57 characters in, 83 out.", "57 characters in, 126 out.", "57 characters in, 120 out.",
                              "57 characters in, 122 out."};
    // Counting down makes each step a real change, since the menu opens at 0 and a combo box sends
    // no change signal for the index it already has. It also ends on style 0, whose 83 characters
    // the swap below turns into the input.
    for (int style = 3; style >= 0; --style) {
        view->StyleMenu()->setCurrentIndex(style);
        EXPECT_EQ(Status(), statuses[style]);
    }
    Click(view->SwapButton());
    EXPECT_EQ(Mode(), 1);
    EXPECT_FALSE(view->StyleMenu()->isVisible());
    EXPECT_EQ(view->OutputText(), HtmlEntityLogic::Sample());
    EXPECT_EQ(Status(), "83 characters in, 57 out.");
    // The second swap carries the decoded text back as input, so the sample returns unchanged and
    // the style menu reappears.
    Click(view->SwapButton());
    EXPECT_EQ(Mode(), 0);
    EXPECT_TRUE(view->StyleMenu()->isVisible());
    EXPECT_EQ(view->InputArea()->Text(), HtmlEntityLogic::Sample());
}

TEST_F(HtmlEntityUITest, ReceivedTextPicksTheModeButFilesDoNot)
{
    view->ReceiveText(QStringLiteral("a &lt; b"));
    EXPECT_EQ(Mode(), 1);
    EXPECT_EQ(view->OutputText(), "a < b");
    view->ReceiveText(QStringLiteral("fish & chips"));
    EXPECT_EQ(Mode(), 0);
    EXPECT_EQ(view->OutputText(), "fish &amp; chips");

    // The file has to be decoded because of this choice, which the load must leave in place.
    Click(view->ModeMenu()->Segment(1));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x &amp; y < z");
    // Closing flushes the buffered text to disk before the view reads it.
    f.close();
    view->LoadFile(path);
    EXPECT_EQ(Mode(), 1);
    EXPECT_EQ(view->OutputText(), "x & y < z");
}

TEST_F(HtmlEntityUITest, CopyAndClear)
{
    view->ReceiveText(QStringLiteral("<b>"));
    Click(view->CopyButton());
    EXPECT_EQ(Clipboard(), "&lt;b&gt;");
    EXPECT_EQ(Status(), "Copied.");
    Click(view->ClearButton());
    EXPECT_EQ(view->OutputText(), "");
    EXPECT_EQ(Status(), "Type or paste some text.");
    // Copying an empty output still counts as a copy: it replaces the entity text on the clipboard
    // with nothing.
    Click(view->CopyButton());
    EXPECT_EQ(Clipboard(), "");
    EXPECT_EQ(Status(), "Copied.");
}
