// The RegExp Tester view handing a run's result to the window.
#include "RunnerWait.h"
#include "TextViewFixture.h"
#include "ViewTestSupport.h"
#include "tools/text/ui/RegExpTool.h"
#include "tools/text/ui/RegExpUI.h"
#include "tools/text/ui/TextArea.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

class RegExpViewTest : public TextViewFixture {};

bool Coloured(const QTextBlock& block)
{
    for (const QTextLayout::FormatRange& r : block.layout()->formats()) {
        if (r.format.foreground().color() == QColor(45, 125, 210))
            return true;
    }
    return false;
}

// One match over 60,000 lines: the result reaches the window at once, and
// the lines are coloured a part at a time in later turns of the event loop,
// so keys and paints in between are answered.
TEST_F(RegExpViewTest, AMatchOverALongTextIsColouredPartByPart)
{
    RegExpTool tool;
    auto view = OpenView<RegExpUI>(tool);
    view->DotAllCheck()->setChecked(true);
    view->TestArea()->SetText(QString("word word\n").repeated(60000), false);
    ASSERT_TRUE(SettleRunner(view->Runner()));
    QTextDocument* doc = view->TestArea()->document();
    const QTextBlock last = doc->lastBlock().previous();
    ASSERT_TRUE(last.isValid());

    bool handed = false;
    bool lastColouredWhenHanded = true;
    QObject::connect(view->Runner(), &BackgroundRunner::Finished, view.get(), [&] {
        handed = true;
        lastColouredWhenHanded = Coloured(last);
    });
    view->PatternField()->setText(".+");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    ASSERT_TRUE(handed);
    EXPECT_EQ(Status(view.get()), "1 match.");
    EXPECT_FALSE(lastColouredWhenHanded);
    EXPECT_TRUE(Coloured(doc->firstBlock()));

    // The rest follows; the bound only guards against a hang.
    QSignalSpy done(view->Highlighter(), &RegExpHighlighter::Done);
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(done.wait(60000));
    EXPECT_TRUE(Coloured(last));

    // A new pattern takes the colours away again, part by part as well.
    view->PatternField()->setText("nothing here");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(done.wait(60000));
    EXPECT_FALSE(Coloured(doc->firstBlock()));
    EXPECT_FALSE(Coloured(last));
}

// An edit before a coloured match moves it: the next run clears the colour
// where the match now is, not where it was.
TEST_F(RegExpViewTest, AnEditThatMovesAMatchLeavesNoColourBehind)
{
    RegExpTool tool;
    auto view = OpenView<RegExpUI>(tool);
    view->TestArea()->SetText(QString("a\n\n\nbar"), false);
    ASSERT_TRUE(SettleRunner(view->Runner()));
    view->PatternField()->setText("\\Aa\\n+\\Kbar");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    QTextDocument* doc = view->TestArea()->document();
    QSignalSpy done(view->Highlighter(), &RegExpHighlighter::Done);
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(done.wait(60000));
    ASSERT_EQ(Status(view.get()), "1 match.");
    ASSERT_TRUE(Coloured(doc->lastBlock()));

    QTextCursor cursor(doc);
    cursor.insertText("zzzzzzzzzz");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(done.wait(60000));
    EXPECT_EQ(Status(view.get()), "No matches.");
    EXPECT_FALSE(Coloured(doc->lastBlock()));

    // A match the edit runs into loses its colour as well.
    view->TestArea()->SetText(QString("xx\nbar"), false);
    view->PatternField()->setText("bar");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(done.wait(60000));
    ASSERT_TRUE(Coloured(doc->lastBlock()));
    QTextCursor inside(doc);
    inside.setPosition(4);
    inside.insertText("q");
    ASSERT_TRUE(SettleRunner(view->Runner()));
    if (view->Highlighter()->Pending())
        ASSERT_TRUE(done.wait(60000));
    EXPECT_EQ(Status(view.get()), "No matches.");
    EXPECT_FALSE(Coloured(doc->lastBlock()));
}

} // namespace
