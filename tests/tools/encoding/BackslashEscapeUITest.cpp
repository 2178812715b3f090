/*
 * Opens the escape view with a known stored style and works its menu, check boxes, buttons and
 * editors. The tests follow two kinds of state: the style, which is kept in Settings between
 * views, and the mode, which the sample, received text and the swap button can change. Several
 * tests first put the view into the opposite mode, so that a switch can be told from a mode that
 * was already right.
 */
#include "EncodingUiTestSupport.h"
#include "ui/SegmentedButton.h"
#include "app/Settings.h"
#include "editor/control/Editor.h"
#include "tools/encoding/BackslashEscapeLogic.h"
#include "tools/encoding/ui/BackslashEscapeTool.h"
#include "tools/encoding/ui/BackslashEscapeUI.h"
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

using namespace EncodingUiTest;

namespace {

class BackslashEscapeUITest : public ::testing::Test {
protected:
    // Test mode comes first, so that paths taken from QStandardPaths afterwards point to the test
    // location. The style is then set to 0 because a value saved by an earlier test would
    // otherwise carry over.
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        Settings::ResetForTesting();
        Settings::SetInteger(QStringLiteral("escapeStyle"), 0);
    }
    // Call it after storing a style, since the view picks up the stored style when it opens. A
    // repeated call replaces the view, as the restore test does for each row.
    void Open() { view = OpenView<BackslashEscapeUI>(tool); }
    QString Status() const { return view->StatusLabel()->text(); }
    int Mode() const { return view->ModeMenu()->SelectedSegmentIndex(); }

    // Declared before the view, so that the view is destroyed first and does not outlive its tool.
    BackslashEscapeTool tool;
    std::unique_ptr<BackslashEscapeUI> view;
};

} // namespace

TEST_F(BackslashEscapeUITest, RestoresTheStoredTargetClamped)
{
    // Out-of-range values are limited for display only: a stored 9 shows row 5, but the setting
    // still reads 9 afterwards.
    struct Case {
        qint64 stored;
        int row;
    } cases[] = {{0, 0}, {2, 2}, {9, 5}, {-3, 0}};
    for (const Case& c : cases) {
        Settings::SetInteger(QStringLiteral("escapeStyle"), c.stored);
        Open();
        EXPECT_EQ(view->StyleMenu()->currentIndex(), c.row);
        EXPECT_EQ(view->StyleMenu()->count(), 6);
        // Restoring does not write the setting back.
        EXPECT_EQ(Settings::GetInteger(QStringLiteral("escapeStyle"), 0), c.stored);
        EXPECT_EQ(Status(), "Type or paste some text.");
    }
}

TEST_F(BackslashEscapeUITest, ChoosingATargetStoresIt)
{
    Open();
    view->StyleMenu()->setCurrentIndex(2);
    EXPECT_EQ(Settings::GetInteger(QStringLiteral("escapeStyle"), 0), 2);
    Settings::ResetForTesting(); // read back from the saved file
    EXPECT_EQ(Settings::GetInteger(QStringLiteral("escapeStyle"), 0), 2);
}

TEST_F(BackslashEscapeUITest, OptionsFollowModeAndTarget)
{
    Open();
    view->NonAsciiCheck()->setChecked(true);
    view->WrapCheck()->setChecked(true);
    EXPECT_EQ(view->OutputText(), "\"\"");
    EXPECT_EQ(Status(), "Type or paste some text.");
    for (int row : {3, 4, 5}) {
        view->StyleMenu()->setCurrentIndex(row);
        EXPECT_FALSE(view->NonAsciiCheck()->isEnabled());
        // Disabling the option keeps its tick, so the choice is back in force when a style that
        // supports it is selected again.
        EXPECT_TRUE(view->NonAsciiCheck()->isChecked());
    }
    view->StyleMenu()->setCurrentIndex(1);
    EXPECT_TRUE(view->NonAsciiCheck()->isEnabled());
    Click(view->ModeMenu()->Segment(1));
    EXPECT_FALSE(view->NonAsciiCheck()->isEnabled());
    EXPECT_EQ(view->WrapCheck()->text(), "Remove quotes");
    EXPECT_TRUE(view->WrapCheck()->isChecked());
}

TEST_F(BackslashEscapeUITest, SampleReceivedTextAndUseAsInput)
{
    Open();
    // Starts from Unescape, so the return to mode 0 below must come from the sample button.
    Click(view->ModeMenu()->Segment(1));
    Click(view->SampleButton());
    EXPECT_EQ(Mode(), 0);
    // The editor may hold the line break as either character, so both are counted; a pair of them
    // would give 2 and fail.
    EXPECT_EQ(view->InputArea()->Text().count(QLatin1Char('\n')) + view->InputArea()->Text().count(QLatin1Char('\r')), 1);

    view->ReceiveText(QStringLiteral("say \"hi\"\tnow"));
    EXPECT_EQ(Mode(), 0);
    EXPECT_EQ(view->OutputText(), "say \\\"hi\\\"\\tnow");
    // The output becomes the input and the mode flips, which brings back the text received above.
    Click(view->SwapButton());
    EXPECT_EQ(Mode(), 1);
    EXPECT_EQ(view->OutputText(), "say \"hi\"\tnow");

    // Back to Escape, so that the backslash sequence in the next text has to cause the switch
    // itself.
    Click(view->ModeMenu()->Segment(0));
    view->ReceiveText(QStringLiteral("a\\nb"));
    EXPECT_EQ(Mode(), 1);
    EXPECT_EQ(view->OutputText(), "a\nb");
    view->ReceiveText(QStringLiteral("plain"));
    EXPECT_EQ(Mode(), 1);

    Click(view->CopyButton());
    EXPECT_EQ(Clipboard(), "plain");
    EXPECT_EQ(Status(), "Copied.");
    EXPECT_EQ(QString(1234, QLatin1Char('x')).size(), 1234);
    view->ReceiveText(QString(1234, QLatin1Char('x')));
    EXPECT_EQ(Status(), "1,234 characters in, 1,234 out.");
}
