/*
 * Drives the URL tool's view through its widgets and checks what the user would see: the selected
 * mode, the output text and the status line. Text gets in either by ReceiveText, which also picks
 * the mode, or by Type, which leaves the mode alone. Mode segments 0, 1 and 2 are encode, decode
 * and parse.
 */
#include "EncodingUiTestSupport.h"
#include "ui/SegmentedButton.h"
#include "editor/control/Editor.h"
#include "tools/encoding/ui/URLToolsTool.h"
#include "tools/encoding/ui/URLToolsUI.h"
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

using namespace EncodingUiTest;

namespace {

class URLToolsUITest : public ::testing::Test {
protected:
    void SetUp() override { view = OpenView<URLToolsUI>(tool); }
    QString Status() const { return view->StatusLabel()->text(); }
    void Type(const QString& text)
    {
        // Firing the timer handler by hand runs the conversion at once, so the checks need no
        // event loop or waiting.
        view->InputArea()->SetText(text);
        view->ProcessTimerFired();
    }

    // Members are destroyed in reverse order, so the view goes before the tool it was opened from.
    URLToolsTool tool;
    std::unique_ptr<URLToolsUI> view;
};

} // namespace

TEST_F(URLToolsUITest, ReceivedTextPicksTheMode)
{
    EXPECT_EQ(Status(), "Enter a URL or some text.");
    EXPECT_FALSE(view->CanOpenFile());
    struct Case {
        QString text;
        int mode;
        QString status;
    } cases[] = {
        {"HTTPS://x", 2, "Parsed."},
        {"  http://h/x \n", 2, "Parsed."},
        {"a%2Fb", 1, "Decoded."},
        {"100%", 0, "Encoded."},
        {"plain words", 0, "Encoded."},
    };
    // One view serves all the rows, so each received text has to override the mode left by the row
    // before.
    for (const Case& c : cases) {
        view->ReceiveText(c.text);
        EXPECT_EQ(view->ModeMenu()->SelectedSegmentIndex(), c.mode) << c.text.toStdString();
        EXPECT_EQ(Status(), c.status);
    }
}

TEST_F(URLToolsUITest, OptionsRerunAndErrorsClearTheOutput)
{
    Type(QStringLiteral("a b?c=d"));
    EXPECT_EQ(view->OutputText(), "a%20b%3Fc%3Dd");
    // There is no Type after this click: changing the scope must itself convert the text already
    // entered.
    Click(view->ScopeMenu()->Segment(1));
    EXPECT_EQ(view->OutputText(), "a%20b?c=d");
    Click(view->ModeMenu()->Segment(1));
    Type(QStringLiteral("a%zz"));
    EXPECT_EQ(view->OutputText(), "");
    EXPECT_EQ(Status(), "Invalid % sequence at position 2.");
    EXPECT_TRUE(IsError(view->StatusLabel()));
    Type(QStringLiteral("a+%7A"));
    EXPECT_EQ(view->OutputText(), "a+z");
    EXPECT_EQ(Status(), "Decoded.");
    EXPECT_FALSE(IsError(view->StatusLabel()));
    view->PlusCheck()->setChecked(true);
    EXPECT_EQ(view->OutputText(), "a z");
    // Clearing empties the text and brings back the prompt but keeps the mode, here still decode.
    Click(view->ClearButton());
    EXPECT_EQ(view->OutputText(), "");
    EXPECT_EQ(Status(), "Enter a URL or some text.");
    EXPECT_EQ(view->ModeMenu()->SelectedSegmentIndex(), 1);
}

TEST_F(URLToolsUITest, SampleOpensInParse)
{
    Click(view->SampleButton());
    EXPECT_EQ(view->ModeMenu()->SelectedSegmentIndex(), 2);
    EXPECT_TRUE(view->OutputText().startsWith("Scheme:    https\nUser:      user\nHost:      example.com\n"));
    EXPECT_TRUE(view->OutputText().endsWith("\n  q = gearloft\n  lang = en"));
}
