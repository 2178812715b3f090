// A big highlighted text settles: far lines let their objects go and keep
// a shared state; the picture after edits made while the highlighter works
// equals the picture of a fresh editor with the same text.
#include "ui/Appearance.h"
#include "editor/core/CodeEditors.h"
#include "editor/core/EditorCore.h"
#include "HighlightWait.h"
#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

using namespace SyntaxArea;

namespace {

QString JsonRecords(int count)
{
    QString s = QStringLiteral("[\n");
    for (int i = 0; i < count; ++i)
        s += QStringLiteral("  {\n    \"id\": %1,\n    \"name\": \"Zoë %1\",\n    \"tags\": [\"a\", null],\n"
                            "    \"geo\": [\n      %1.5,\n      -2\n    ]\n  }%2\n")
                 .arg(i)
                 .arg(i + 1 < count ? QStringLiteral(",") : QString());
    return s + QStringLiteral("]");
}

// C with a block comment every 97 lines; no other line closes a comment,
// so one opened anywhere runs on to the next "closes */" line.
QString CWithComments(int count)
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
        else if (k % 10 == 3)
            s += QStringLiteral("void f%1(int a) {\n").arg(i);
        else if (k % 10 == 6)
            s += QStringLiteral("}\n");
        else
            s += QStringLiteral("    if (x%1 > 0x1F) return \"%1\"; // short\n").arg(i);
    }
    return s;
}

// Runs the event loop until no settle step is waiting (bounded by steps,
// not by time).
void Settle(EditorCore& editor)
{
    for (int i = 0; i < 100000 && editor.SettlePending(); ++i)
        QApplication::processEvents();
    ASSERT_FALSE(editor.SettlePending());
}

void Open(EditorCore& editor, const QString& preset)
{
    editor.resize(480, 240);
    CodeEditors::Setup(&editor, preset, QStringLiteral("Consolas"), 12.0f, true, true);
    // Borders are translucent and drawn over the back buffer at every paint:
    // without them, two pictures compare pixel for pixel.
    editor.SetHasTopBorder(false);
    editor.SetHasLeftBorder(false);
    editor.SetHasRightBorder(false);
    editor.SetHasBottomBorder(false);
    editor.show();
    QApplication::processEvents();
}

QImage Grab(EditorCore& editor)
{
    return editor.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(SettledLines, FarHighlightedLinesLetTheirObjectsGoAndComeBackEqual)
{
    EditorCore editor;
    Open(editor, QStringLiteral("json"));
    ASSERT_TRUE(EditingTest::ChangeAndWaitForHighlighting(editor, [&] { editor.SetText(JsonRecords(1200)); }));
    Settle(editor);
    auto lines = editor.Lines();
    const auto definition = editor.SyntaxDefinition();
    LinesLock lock(*lines);
    const qint64 count = lines->Count();
    ASSERT_GT(count, 10000);
    // The lines around the screen and the longest line keep their objects.
    EXPECT_LT(lines->MadeLineCount(), 200);
    // 10000 lines share a few states.
    EXPECT_LE(lines->LineStates().Count(), 16u);

    // Made again, every line has the context, block marks and runs a fresh
    // highlighting gives.
    HighlightContextPtr previous;
    for (qint64 i = 0; i < count; ++i) {
        TextLinePtr line = lines->GetLine(i);
        TextLine fresh(line->Offset(), line->Length(), line->DelimiterLength, line->TabWidth(), 0);
        previous = fresh.Highlight(definition.get(), *editor.TextStorage(), previous, 0);
        ASSERT_EQ(line->Context, fresh.Context) << i;
        editor.EnsureRuns(*line, i);
        ASSERT_EQ(line->Words().size(), fresh.Words().size()) << i;
        for (size_t k = 0; k < fresh.Words().size(); ++k) {
            ASSERT_EQ(line->Words()[k]->Offset(), fresh.Words()[k]->Offset()) << i;
            ASSERT_EQ(line->Words()[k]->TextColor, fresh.Words()[k]->TextColor) << i;
        }
    }
    // Folding still pairs the brackets of released lines.
    EXPECT_EQ(lines->NextBlockEndLine(1, false), 9);
    EXPECT_EQ(lines->NextBlockEndLine(0, false), count - 1);
}

// Edits above, inside and below the view while the highlighter is still at
// work: once the runs they asked for are done, the screen shows what a
// fresh editor with the same text shows.
TEST(SettledLines, EditsAroundTheViewRepaintWhatChanged)
{
    Appearance::ForceAppearance(1);
    // Comments open at lines 97k + 40 and close at 97k + 70 (11971-12001,
    // 12068-12098); a view at row 12010 shows code, one at 11995 the end of
    // a comment.
    struct Case {
        const char* name;
        qint64 viewRow;
        qint64 line; // where the text goes in
        QString text;
    };
    const Case cases[] = {
        {"comment opened above the view", 12010, 12005, QStringLiteral("/* ")},
        {"comment opened inside the view", 12010, 12015, QStringLiteral("/* ")},
        {"comment closed above the view", 11995, 11985, QStringLiteral("*/ ")},
        {"comment opened below the view", 12010, 12060, QStringLiteral("/* ")},
        {"lines added above the view", 12010, 12005, QStringLiteral("int a;\n/* \n")},
    };
    const QString text = CWithComments(30000);
    for (const Case& c : cases) {
        EditorCore editor;
        Open(editor, QStringLiteral("c"));
        editor.SetText(text); // the highlighter starts on it
        editor.ChangeScrollValues(0, c.viewRow);
        Grab(editor);
        qint64 offset = 0;
        {
            LinesLock lock(*editor.Lines());
            offset = editor.Lines()->LineOffset(c.line);
        }
        // The caret stays (and so does the view).
        ASSERT_TRUE(EditingTest::ChangeAndWaitForHighlighting(
            editor, [&] { editor.PrivateReplace(offset, 0, ToText(c.text), {.KeepSelection = true, .MatchBrackets = false}); }))
            << c.name;
        QApplication::processEvents();
        Settle(editor);
        const QImage edited = Grab(editor);

        EditorCore fresh;
        Open(fresh, QStringLiteral("c"));
        ASSERT_TRUE(EditingTest::ChangeAndWaitForHighlighting(fresh, [&] { fresh.SetText(editor.Text()); }));
        fresh.ChangeSelection(editor.SelectionStart(), editor.SelectionLength());
        fresh.ChangeScrollValues(editor.ScrollPositionX(), editor.ScrollPosition());
        QApplication::processEvents();
        ASSERT_EQ(editor.ScrollPosition(), c.viewRow) << c.name;
        EXPECT_TRUE(Grab(fresh) == edited) << c.name;
    }
    Appearance::ForceAppearance(0);
}
