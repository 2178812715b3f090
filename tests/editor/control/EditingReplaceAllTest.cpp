// ReplaceAllText: the whole text replaced as one step of the undo history.
#include "EditingFixture.h"
#include "editor/core/CodeEditors.h"
#include "editor/text/UndoRecords.h"
#include <QApplication>
#include <QScrollBar>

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

namespace {
// A text past the bulk bound, with every kind of line end, a pair and a
// lone surrogate; `stored` is what the editor holds for it.
struct BigText {
    QString given;
    QString stored;
};

BigText MakeBigText(const QString& tag)
{
    const QString piece = tag + QStringLiteral("ab\r\ncd\ne") + QChar(3) + QStringLiteral("f\r\r\n") +
                          QString::fromUtf16(u"\U0001F600") + QChar(0xD800) + QStringLiteral("g ");
    const QString piece2 = tag + QStringLiteral("ab\rcd\re\rf\r\r") + QString::fromUtf16(u"\U0001F600") +
                           QChar(0xFFFD) + QStringLiteral("g ");
    BigText t;
    const qsizetype times = SyntaxArea::Editor::BulkReplaceUnits / piece.size() + 2;
    t.given.reserve(piece.size() * times);
    t.stored.reserve(piece2.size() * times);
    for (qsizetype i = 0; i < times; ++i) {
        t.given += piece;
        t.stored += piece2;
    }
    return t;
}
} // namespace

// Big texts skip the change path's copies but keep its result and its undo.
TEST(EditingReplaceAll, BigTextIsStoredAsTheChangePathWouldAndUndoRestoresTheOldTextExactly)
{
    Clock clock(true);
    const QString old = QStringLiteral("old\rtext ") + QString::fromUtf16(u"\U0001F600");
    auto e = MakeEditor(old);
    const BigText big = MakeBigText(QStringLiteral("x"));
    e->ReplaceAllText(big.given);
    EXPECT_TRUE(e->Text() == big.stored);
    EXPECT_EQ(e->LineCount(), big.stored.count(QLatin1Char('\r')) + 1);
    EXPECT_EQ(e->CaretPos(), 0);

    // The step keeps the old text only; the new one stays in the editor.
    const auto record = std::dynamic_pointer_cast<SyntaxArea::UndoableReplace>(e->UndoManager()->NextUndo());
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->NewText.empty());
    EXPECT_EQ(record->OriginalText, SyntaxArea::ToText(old));

    e->Undo();
    EXPECT_EQ(e->Text(), old);
    EXPECT_EQ(e->LineCount(), 2);
    e->Redo();
    EXPECT_TRUE(e->Text() == big.stored);
    e->Undo();
    EXPECT_EQ(e->Text(), old);
    EXPECT_FALSE(e->CanUndo());   // SetText started the history
}

TEST(EditingReplaceAll, BigTextReplacedByAnotherAndTheSameTextAgain)
{
    Clock clock(true);
    auto e = MakeEditor(QStringLiteral("first"));
    const BigText one = MakeBigText(QStringLiteral("1"));
    const BigText two = MakeBigText(QStringLiteral("2"));
    e->ReplaceAllText(one.given);
    e->ReplaceAllText(two.given);
    EXPECT_TRUE(e->Text() == two.stored);
    // The text the editor holds, given again, adds no step.
    e->ReplaceAllText(two.stored);
    e->Undo();
    EXPECT_TRUE(e->Text() == one.stored);
    e->Undo();
    EXPECT_EQ(e->Text(), QStringLiteral("first"));
    e->Redo();
    e->Redo();
    EXPECT_TRUE(e->Text() == two.stored);
    // A small text after a big one: the old big text comes back whole.
    e->ReplaceAllText(QStringLiteral("small"));
    EXPECT_EQ(e->Text(), QStringLiteral("small"));
    e->Undo();
    EXPECT_TRUE(e->Text() == two.stored);
}

TEST(EditingReplaceAll, PreparedTextShowsAsSetTextWouldAndStartsTheHistory)
{
    Clock clock(true);
    auto e = MakeEditor(QStringLiteral("before"));
    e->Event_InsertText(QStringLiteral("x"));
    const BigText big = MakeBigText(QStringLiteral("p"));
    SyntaxArea::GapBuffer prepared;
    prepared.SetText(QStringView(big.given));
    e->SetPreparedText(prepared);
    EXPECT_EQ(prepared.Length(), 0);
    auto plain = MakeEditor();
    plain->SetText(big.given);
    EXPECT_TRUE(e->Text() == plain->Text());
    EXPECT_EQ(e->LineCount(), plain->LineCount());
    EXPECT_FALSE(e->CanUndo());
}

// A text prepared whole off the UI thread (cells, line table, bracket
// summary) shows exactly as the same text given to SetText: same lines,
// scroll ranges, bracket partners and pixels, at the top and further down.
TEST(EditingReplaceAll, PreparedLinesShowAsSetTextWould)
{
    Clock clock(true);
    QString json = QStringLiteral("{\r\n  \"items\": [\n");
    for (int i = 0; i < 3000; ++i)
        json += QStringLiteral("    {\"id\": %1, \"name\": \"\u00E9l\u00E9ment %1 \U0001F600\", \"tags\": [\"a\", \"b\"]},\r").arg(i);
    json += QStringLiteral("    \"") + QString(5000, QLatin1Char('x')) + QStringLiteral("\"\n  ]\r\n}");
    const QString texts[] = {json, QStringLiteral("[1,\r\n2]\r"), QString()};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.size());
        auto plain = MakeEditor(QStringLiteral("before\rsome"));
        auto prepared = MakeEditor(QStringLiteral("before\rsome"));
        for (auto* e : {plain.get(), prepared.get()}) {
            CodeEditors::SetLanguage(e, QStringLiteral("JSON"));
            e->clearFocus();
        }
        EditingTest::ChangeAndWaitForHighlighting(*plain, [&] { plain->SetText(text); });
        SyntaxArea::PreparedText made;
        made.Prepare(QStringView(text));
        EditingTest::ChangeAndWaitForHighlighting(*prepared, [&] { prepared->SetPreparedText(made); });
        EXPECT_EQ(made.Cells.Length(), 0);
        ASSERT_TRUE(prepared->Text() == plain->Text());
        ASSERT_EQ(prepared->LineCount(), plain->LineCount());
        EXPECT_EQ(prepared->Lines()->LongestLineIdx(), plain->Lines()->LongestLineIdx());
        for (qint64 i = 0; i < plain->LineCount(); i += 97)
            EXPECT_EQ(prepared->GetLine(i), plain->GetLine(i)) << i;
        for (qint64 offset = 0; offset < plain->TextLength(); offset += 4099) {
            QString a, b;
            EXPECT_EQ(prepared->NextBlockCharacter(QStringLiteral("{"), offset, a),
                      plain->NextBlockCharacter(QStringLiteral("{"), offset, b));
            EXPECT_EQ(prepared->PreviousBlockCharacter(QStringLiteral("]"), offset, a),
                      plain->PreviousBlockCharacter(QStringLiteral("]"), offset, b));
        }
        for (const int row : {0, int(plain->LineCount() / 2)}) {
            for (auto* e : {plain.get(), prepared.get()})
                e->verticalScrollBar()->setValue(row);
            QApplication::processEvents();
            EXPECT_EQ(prepared->verticalScrollBar()->maximum(), plain->verticalScrollBar()->maximum());
            EXPECT_EQ(prepared->horizontalScrollBar()->maximum(), plain->horizontalScrollBar()->maximum());
            const QImage a = prepared->viewport()->grab().toImage();
            const QImage b = plain->viewport()->grab().toImage();
            EXPECT_TRUE(a == b) << "row " << row;
        }
    }
}

// ReplaceAllPrepared gives what ReplaceAllText gives for the same text, as
// one undoable step, and no step for the text the editor already holds.
TEST(EditingReplaceAll, PreparedReplaceIsTheBulkReplace)
{
    Clock clock(true);
    const BigText big = MakeBigText(QStringLiteral("r"));
    auto viaText = MakeEditor(QStringLiteral("old"));
    viaText->ReplaceAllText(big.given);
    auto viaPrepared = MakeEditor(QStringLiteral("old"));
    SyntaxArea::PreparedText made;
    made.PrepareWithCRLineEnds(QStringView(big.given));
    viaPrepared->ReplaceAllPrepared(made);
    EXPECT_EQ(made.Cells.Length(), 0);
    ASSERT_TRUE(viaPrepared->Text() == big.stored);
    EXPECT_TRUE(viaPrepared->Text() == viaText->Text());
    EXPECT_EQ(viaPrepared->LineCount(), viaText->LineCount());
    EXPECT_EQ(viaPrepared->CaretPos(), 0);
    SyntaxArea::PreparedText again;
    again.PrepareWithCRLineEnds(QStringView(big.given));
    again.Cells.MoveGapToward(again.Cells.Length() / 3, again.Cells.Length());
    viaPrepared->ReplaceAllPrepared(again); // the same text: no step
    // A text of the same length that differs near its end is a step.
    QString changed = big.given;
    changed[changed.size() - 2] = QLatin1Char('#');
    SyntaxArea::PreparedText other;
    other.PrepareWithCRLineEnds(QStringView(changed));
    ASSERT_EQ(other.Cells.Length(), viaPrepared->TextLength());
    viaPrepared->ReplaceAllPrepared(other);
    EXPECT_FALSE(viaPrepared->Text() == big.stored);
    viaPrepared->Undo();
    EXPECT_TRUE(viaPrepared->Text() == big.stored);
    viaPrepared->Undo();
    EXPECT_EQ(viaPrepared->Text(), QStringLiteral("old"));
    EXPECT_FALSE(viaPrepared->CanUndo());
    viaPrepared->Redo();
    EXPECT_TRUE(viaPrepared->Text() == big.stored);
}
