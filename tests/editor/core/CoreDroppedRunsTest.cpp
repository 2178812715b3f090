// Lines far from the screen keep only their state once highlighted; their
// runs come back, unchanged, when the editor needs them again.
#include "ui/Appearance.h"
#include "editor/core/CodeEditors.h"
#include "editor/core/EditorCore.h"
#include "editor/syntax/LineHighlighter.h"
#include "HighlightWait.h"
#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

using namespace SyntaxArea;

namespace {

// What a run looks like on screen.
struct Run {
    qint64 Offset, Length, Type;
    Color Text, Back;
    bool HasBack, Bold, Italic, Underline;
    // Equality compares member by member, so comparing two vectors of these also catches a
    // missing, extra or reordered run.
    bool operator==(const Run&) const = default;
};

std::vector<Run> RunsOf(const TextLine& line)
{
    std::vector<Run> out;
    // The braces fill Run in declaration order, so swapping two of its bools without changing this
    // list would still compile and mix them up.
    for (const auto& w : line.Words())
        out.push_back({w->Offset(), w->Length(), w->Type, w->TextColor, w->BackgroundColor, w->HasBackgroundColor,
                       w->Bold, w->Italic, w->Underline});
    return out;
}

QString JsonRecords(int count)
{
    QString s = QStringLiteral("[\n");
    for (int i = 0; i < count; ++i) {
        s += QStringLiteral("  {\n    \"id\": %1,\n    \"name\": \"Zoë \\\"%1\\\" ✓\",\n"
                            "    \"ok\": %2,\n    \"ratio\": -%1.5e3,\n    \"tags\": [\"a\", null, {\"x\": []}]\n  }%3\n")
                 .arg(i)
                 .arg(i % 2 ? QStringLiteral("true") : QStringLiteral("false"))
                 .arg(i + 1 < count ? QStringLiteral(",") : QString());
    }
    return s + QStringLiteral("]");
}

// C with block comments that span many lines, far below the first screen.
QString CWithLongComments(int count)
{
    QString s;
    for (int i = 0; i < count; ++i) {
        const int k = i % 97;
        if (k == 40)
            s += QStringLiteral("int v%1 = 1; /* opens here\n").arg(i);
        else if (k > 40 && k < 70)
            s += QStringLiteral("   * note %1: \"not a string\" if (x)\n").arg(i);
        else if (k == 70)
            s += QStringLiteral("   closes */ char *s%1 = \"text\"; // tail\n").arg(i);
        else
            s += QStringLiteral("    if (x%1 > 0x1F) return \"%1\"; /* short */\n").arg(i);
    }
    return s;
}

class DroppedRuns : public ::testing::Test {
protected:
    // Must return void, because a failing ASSERT macro returns without a value.
    void Open(const QString& preset, const QString& text)
    {
        // A small view leaves the bulk of a long text far from the screen, where runs get dropped.
        editor.resize(480, 240);
        CodeEditors::Setup(&editor, preset, QStringLiteral("Consolas"), 12.0f, true, true);
        editor.show();
        QApplication::processEvents();
        // Runs are dropped only after highlighting, so a test that looked earlier could find them
        // not yet made.
        ASSERT_TRUE(EditingTest::ChangeAndWaitForHighlighting(editor, [&] { editor.SetText(text); }));
        QApplication::processEvents();
    }

    qint64 DroppedCount()
    {
        LinesLock lock(*editor.Lines());
        qint64 n = 0;
        for (qint64 i = 0; i < editor.Lines()->Count(); ++i)
            n += editor.Lines()->GetLine(i)->RunsDropped() ? 1 : 0;
        return n;
    }

    EditorCore editor;
};

// Every line's runs, brought back where they were dropped, equal the runs a
// fresh top-to-bottom highlighting of the text gives; the stored contexts
// are the ones that highlighting ends each line in.
void ExpectRunsAsHighlighted(EditorCore& editor, qint64 minSpanning = 0)
{
    auto definition = editor.SyntaxDefinition();
    ASSERT_TRUE(definition);
    auto lines = editor.Lines();
    LinesLock lock(*lines);
    // Null for the first line, as nothing is open at the start of the text.
    HighlightContextPtr previous;
    qint64 recreated = 0, spanning = 0;
    for (qint64 i = 0; i < lines->Count(); ++i) {
        TextLinePtr line = lines->GetLine(i);
        // A scratch line over the same range is highlighted from the context the line before ended
        // in, leaving the stored line untouched for comparison.
        TextLine fresh(line->Offset(), line->Length(), line->DelimiterLength, line->TabWidth(), 0);
        const HighlightContextPtr end = fresh.Highlight(definition.get(), *editor.TextStorage(), previous, 0);
        // Empty lines are not checked and leave the previous context as it is, so a comment open
        // above a blank line carries on below it.
        if (line->Length() > 0) {
            ASSERT_EQ(line->Context, end) << "line " << i;
            previous = end;
        }
        // Counted before EnsureRuns, which clears the flag. Lines that kept their runs are
        // compared as they stand.
        if (line->RunsDropped()) {
            ++recreated;
            spanning += line->Context ? 1 : 0;
            editor.EnsureRuns(*line, i);
            ASSERT_FALSE(line->RunsDropped());
        }
        ASSERT_EQ(RunsOf(*line), RunsOf(fresh)) << "line " << i;
    }
    // Without this floor the comparison could pass with hardly any run recreated.
    EXPECT_GT(recreated, lines->Count() / 2);
    EXPECT_GE(spanning, minSpanning); // dropped lines that end inside an open context
}

} // namespace

TEST_F(DroppedRuns, RecreatedJsonRunsEqualTheHighlightedOnes)
{
    Open(QStringLiteral("json"), JsonRecords(400));
    ASSERT_GT(DroppedCount(), 2000);
    // The lines on and around the screen keep their runs.
    LinesLock lock(*editor.Lines());
    EXPECT_FALSE(editor.Lines()->GetLine(1)->RunsDropped());
    EXPECT_FALSE(editor.Lines()->GetLine(1)->Words().empty());
    ExpectRunsAsHighlighted(editor);
}

TEST_F(DroppedRuns, RecreatedRunsInsideMultiLineCommentsEqualTheHighlightedOnes)
{
    Open(QStringLiteral("c"), CWithLongComments(3000));
    ASSERT_GT(DroppedCount(), 2000);
    // 500 is well under the 930 lines that end inside a comment, leaving room for those that keep
    // their runs.
    ExpectRunsAsHighlighted(editor, 500);
}

TEST_F(DroppedRuns, AFarLineIsPaintedInItsColoursAfterAJump)
{
    Appearance::ForceAppearance(1);
    Open(QStringLiteral("json"), JsonRecords(400));
    // 2005 = 1 + 7 * 286 + 2, the third line of record 286.
    const qint64 target = 2005; // "name": "Zoë ..." of a record far below
    TextLinePtr line;
    {
        // Checked before the jump, since painting the line brings its runs back.
        LinesLock lock(*editor.Lines());
        line = editor.Lines()->GetLine(target);
        ASSERT_TRUE(line->RunsDropped());
        ASSERT_TRUE(line->Words().empty());
    }
    // Skips the four spaces of indent, to the quote that opens the key.
    editor.ChangeSelection(line->Offset() + 4, 0);
    editor.RevealOffset(line->Offset() + 4);
    const QImage image = editor.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    Appearance::ForceAppearance(0);

    // The paint brought the runs back, coloured, not plain.
    std::set<Color> colours;
    {
        LinesLock lock(*editor.Lines());
        ASSERT_FALSE(line->RunsDropped());
        for (const auto& w : line->Words())
            if (w->Type == SegmentText && w->TextColor != editor.TextColor())
                colours.insert(w->TextColor);
    }
    ASSERT_GE(colours.size(), 2u); // key and string
    // Those colours are on screen, in the line's row.
    double x = 0, y = 0;
    editor.XYAtCharPos(line->Offset() + 4, x, y);
    const int rh = int(editor.TextHeight());
    // XYAtCharPos gives the bottom of the row, so the row starts one text height above y. The line
    // number column is left out.
    const QRect row(int(editor.LineNumberOffset()), int(y) - rh, image.width() - int(editor.LineNumberOffset()), rh);
    for (Color c : colours) {
        int n = 0;
        // QRect's bottom and right are inclusive, hence <=. The mask ignores alpha.
        for (int py = std::max(row.top(), 0); py <= std::min(row.bottom(), image.height() - 1); ++py)
            for (int px = row.left(); px <= row.right() && px < image.width(); ++px)
                n += (image.pixel(px, py) & 0xFFFFFFu) == (c & 0xFFFFFFu) ? 1 : 0;
        EXPECT_GT(n, 5) << std::hex << c;
    }
}

TEST_F(DroppedRuns, AnEditedDroppedLineIsHighlightedAgainNotRecreated)
{
    Open(QStringLiteral("json"), JsonRecords(400));
    // 1500 = 1 + 7 * 214 + 1, the "id" line of record 214.
    const qint64 target = 1500;
    qint64 offset = 0;
    {
        LinesLock lock(*editor.Lines());
        ASSERT_TRUE(editor.Lines()->GetLine(target)->RunsDropped());
        offset = editor.Lines()->GetLine(target)->Offset();
    }
    ASSERT_TRUE(EditingTest::ChangeAndWaitForHighlighting(editor, [&] {
        editor.ChangeSelection(offset, 0);
        editor.RevealOffset(offset);
        editor.Insert(offset + 4, QStringLiteral("\"k\": 1, "));
    }));
    QApplication::processEvents();
    // The fresh highlighting reads the edited text, so runs left over from the old text would not
    // match.
    ExpectRunsAsHighlighted(editor);
}
