// ReplaceAllText: the whole text replaced as one step of the undo history.
#include "EditingFixture.h"

using EditingTest::Clock;
using EditingTest::MakeEditor;

TEST(EditingReplaceAll, UndoBringsTheTypedTextBack)
{
    Clock clock;   // one tick for everything: typing and the replace share it
    auto e = MakeEditor(QStringLiteral("start"));
    e->SetSelectionStart(5);
    e->Event_InsertText(QStringLiteral(" typed"));
    ASSERT_EQ(e->Text(), QStringLiteral("start typed"));

    e->ReplaceAllText(QString());
    EXPECT_EQ(e->Text(), QString());
    EXPECT_EQ(e->CaretPos(), 0);

    e->Undo();   // one step: the text before the replace, typing kept
    EXPECT_EQ(e->Text(), QStringLiteral("start typed"));
    e->Redo();
    EXPECT_EQ(e->Text(), QString());
    e->Undo();
    e->Undo();   // the next step back is the typing itself
    EXPECT_EQ(e->Text(), QStringLiteral("start"));
}

TEST(EditingReplaceAll, NewTextIsOneStepAndTypingAfterItIsAnother)
{
    Clock clock(true);
    auto e = MakeEditor(QStringLiteral("a\rb\rc"));
    e->ReplaceAllText(QStringLiteral("x\ny"));
    EXPECT_EQ(e->Text(), QStringLiteral("x\ry"));
    EXPECT_EQ(e->LineCount(), 2);
    e->SetSelectionStart(e->TextLength());
    e->Event_InsertText(QStringLiteral("z"));
    EXPECT_EQ(e->Text(), QStringLiteral("x\ryz"));
    e->Undo();
    EXPECT_EQ(e->Text(), QStringLiteral("x\ry"));
    e->Undo();
    EXPECT_EQ(e->Text(), QStringLiteral("a\rb\rc"));
    EXPECT_FALSE(e->CanUndo());   // SetText started the history
}

TEST(EditingReplaceAll, SameTextAddsNoStepAndReadOnlyJustTakesTheText)
{
    Clock clock(true);
    auto e = MakeEditor(QStringLiteral("same"));
    e->ReplaceAllText(QStringLiteral("same"));
    EXPECT_FALSE(e->CanUndo());

    e->SetReadOnly(true);
    e->ReplaceAllText(QStringLiteral("shown"));
    EXPECT_EQ(e->Text(), QStringLiteral("shown"));

    SyntaxArea::Editor plain;   // no undo manager
    plain.ReplaceAllText(QStringLiteral("text"));
    EXPECT_EQ(plain.Text(), QStringLiteral("text"));
    EXPECT_FALSE(plain.CanUndo());
}
