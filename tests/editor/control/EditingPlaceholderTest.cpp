// Placeholders: deleting one whole, stepping into one, double-clicking one.
#include "EditingFixture.h"
#include "editor/syntax/HighlightDefinition.h"

using namespace SyntaxArea;
using EditingTest::RunKeys;

namespace {

// "ab <#name#> cd": the placeholder covers 3..11.
std::unique_ptr<Editor> PlaceholderEditor()
{
    // The definition goes in before the text, so the highlighting pass that is waited for already
    // has the placeholder rule. The tests depend on that wait, because they use the placeholder
    // straight away.
    auto e = EditingTest::MakeEditor();
    auto def = HighlightDefinition::Create(e.get());
    def->LoadFromTOML(QStringLiteral("name = 'ph'\nengineVersion = '2.0.0'\n"
                                     "[contexts.word]\nregex = '\\w+'\n"
                                     "[placeholders.ph]\nregex = '<#(.*?)#>'\n"));
    e->SetSyntaxDefinition(def);
    EditingTest::ChangeAndWaitForHighlighting(*e, [&] { e->SetText(QStringLiteral("ab <#name#> cd")); });
    e->viewport()->repaint();
    return e;
}

} // namespace

TEST(EditingPlaceholders, BackspaceAndDeleteRemoveTheWholePlaceholder)
{
    auto e = PlaceholderEditor();
    ASSERT_TRUE(e->Lines()->GetLine(0)->HasPlaceholders());
    // Offset 11 is just past the closing ">". Backspace there takes all 8 characters, not one, and
    // the spaces from offsets 2 and 11 end up side by side.
    e->ChangeSelection(11, 0);
    RunKeys(e.get(), QStringLiteral("BS"));
    EXPECT_EQ(e->Text(), QStringLiteral("ab  cd"));
    EXPECT_EQ(e->CaretPos(), 3);

    // A fresh editor is needed because the first one has lost its placeholder. Here the caret
    // starts at the near edge, before "<".
    auto f = PlaceholderEditor();
    f->ChangeSelection(3, 0);
    RunKeys(f.get(), QStringLiteral("Del"));
    EXPECT_EQ(f->Text(), QStringLiteral("ab  cd"));
}

TEST(EditingPlaceholders, StepRightSelectsItThenPassesIt)
{
    auto e = PlaceholderEditor();
    QString label;
    // Starts as the opposite of the expected value, so the check also fails if the callback never
    // runs.
    bool flag = true;
    e->OnPlaceholderSelected = [&](const QString& l, qint64, const TextLinePtr&, const TextPlaceholderPtr&, bool f) {
        label = l;
        flag = f;
    };
    e->ChangeSelection(3, 0);
    RunKeys(e.get(), QStringLiteral("Right"));
    EXPECT_EQ(e->SelectionStart(), 3);
    EXPECT_EQ(e->SelectionLength(), 8);
    EXPECT_FALSE(label.isEmpty());
    EXPECT_FALSE(flag);
    // With the placeholder selected, Right collapses the selection to its end, 3 + 8 = 11, without
    // entering the name.
    RunKeys(e.get(), QStringLiteral("Right"));
    EXPECT_EQ(e->CaretPos(), 11);
    EXPECT_EQ(e->SelectionLength(), 0);
}

TEST(EditingPlaceholders, DoubleClickSelectsItWithTheFlag)
{
    EditingTest::Clock clock;
    auto e = PlaceholderEditor();
    bool flag = false;
    int selected = 0;
    e->OnPlaceholderSelected = [&](const QString&, qint64, const TextLinePtr&, const TextPlaceholderPtr&, bool f) {
        flag = f;
        ++selected;
    };
    e->ChangeSelection(0, 0);
    e->ChangeSelection(3, 0);
    // No mouse position is passed: the caret set at 3 decides which placeholder is hit.
    e->HandleDoubleClick();
    EXPECT_EQ(e->SelectionStart(), 3);
    EXPECT_EQ(e->SelectionLength(), 8);
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(flag);
}
