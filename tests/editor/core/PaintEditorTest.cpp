// Offscreen drawing of the editor: gutter, caret, selection and colours,
// checked by relative facts on grabbed pixels.
#include "ui/Appearance.h"
#include "editor/core/CodeEditors.h"
#include "editor/core/ColorHelpers.h"
#include "editor/core/EditorCore.h"
#include "HighlightWait.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace SyntaxArea;

namespace {

// Exposes the focus handlers: offscreen windows do not get real focus.
class TestEditor : public EditorCore {
public:
    using EditorCore::Event_FocusLost;
    using EditorCore::Event_FocusReceived;
};

const QString kJson = QStringLiteral("{\n  \"name\": \"Gearloft\",\n  \"count\": 42,\n  \"ok\": true,\n"
                                     "  \"list\": [1, 2, 3]\n}");

// Makes the change and waits for the highlighting run it asked for, then
// lets queued repaints land.
template <typename Change>
void HighlightAfter(EditorCore& editor, Change&& change)
{
    EditingTest::ChangeAndWaitForHighlighting(editor, change);
    QApplication::processEvents();
}

QImage Grab(EditorCore& editor)
{
    // grab() paints once; every paint flips the caret phase.
    return editor.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test(image.pixel(x, y)))
                ++n;
    return n;
}

double Lum(QRgb c)
{
    return Luminence(c | 0xFF000000u);
}

struct Fixture {
    explicit Fixture(bool dark)
    {
        Appearance::ForceAppearance(dark ? 2 : 1);
        editor.resize(480, 240);
        CodeEditors::Setup(&editor, QStringLiteral("json"), QStringLiteral("Consolas"), 12.0f, true, true);
        editor.show();
        QApplication::processEvents();
        HighlightAfter(editor, [&] { editor.SetText(kJson); });
    }
    ~Fixture() { Appearance::ForceAppearance(0); }
    TestEditor editor;
};

} // namespace

TEST(PaintEditor, LightThemeShowsGutterNumbersAndHighlightedText)
{
    Fixture f(false);
    TestEditor& editor = f.editor;
    const QImage image = Grab(editor);
    image.save(QStringLiteral("/tmp/editor-light.png"));
    const qint64 L = editor.LineNumberOffset();
    ASSERT_GT(L, 30);
    const int rh = int(editor.TextHeight());
    // The gutter border is a dark line at the gutter's right edge.
    EXPECT_GT(CountPixels(image, QRect(int(L) - 1, 0, 1, rh * 3), [](QRgb c) { return Lum(c) < 0.3; }), rh * 2);
    // Line numbers: dark pixels in the number area of the first row; none below the last line.
    EXPECT_GT(CountPixels(image, QRect(2, 0, int(L) - 14, rh), [](QRgb c) { return Lum(c) < 0.5; }), 5);
    EXPECT_EQ(CountPixels(image, QRect(2, rh * 7 + 2, int(L) - 14, rh), [](QRgb c) { return Lum(c) < 0.5; }), 0);
    // Fold markers: the first line opens a block.
    EXPECT_GT(CountPixels(image, QRect(int(L) - 12, 0, 10, rh), [](QRgb c) { return Lum(c) < 0.6; }), 5);
    // The key on line 2 is drawn in the keyword colour (blue), the string in the string colour (red).
    const QRect row2(int(L), rh, 400, rh);
    EXPECT_GT(CountPixels(image, row2, [](QRgb c) { return qBlue(c) > qRed(c) + 60 && qBlue(c) > 120; }), 5);
    EXPECT_GT(CountPixels(image, row2, [](QRgb c) { return qRed(c) > qBlue(c) + 60 && qRed(c) > 120; }), 5);
    // Background of the text area is white.
    EXPECT_EQ(image.pixel(int(L) + 200, rh * 7 + 5) | 0xFF000000u, 0xFFFFFFFFu);
}

TEST(PaintEditor, DarkThemeIsDarkWithLightText)
{
    Fixture f(true);
    const QImage image = Grab(f.editor);
    image.save(QStringLiteral("/tmp/editor-dark.png"));
    const qint64 L = f.editor.LineNumberOffset();
    const int rh = int(f.editor.TextHeight());
    EXPECT_LT(Lum(image.pixel(int(L) + 200, rh * 7 + 5)), 0.15);
    EXPECT_GT(CountPixels(image, QRect(int(L), 0, 400, rh * 6), [](QRgb c) { return Lum(c) > 0.6; }), 20);
}

TEST(PaintEditor, CaretIsDrawnWithFocusAndBlinksAway)
{
    Fixture f(false);
    TestEditor& editor = f.editor;
    editor.ChangeSelection(3, 0); // line 2, column 1
    editor.Event_FocusReceived();
    double x = 0, y = 0;
    editor.XYAtCharPos(editor.CaretPos(), x, y);
    const int rh = int(editor.TextHeight());
    const QRect caretArea(int(x) - 2, int(y) - rh + 2, 2, rh - 4);
    auto dark = [](QRgb c) { return Lum(c) < 0.3; };
    const QImage shown = Grab(editor);
    EXPECT_GE(CountPixels(shown, caretArea, dark), rh - 5);
    // The next paint flips the phase: no caret.
    const QImage hidden = Grab(editor);
    EXPECT_EQ(CountPixels(hidden, caretArea, dark), 0);
    // Without focus no caret is ever drawn.
    editor.Event_FocusLost();
    EXPECT_EQ(CountPixels(Grab(editor), caretArea, dark), 0);
    EXPECT_EQ(CountPixels(Grab(editor), caretArea, dark), 0);
}

TEST(PaintEditor, SelectionIsPaintedInTheSelectionColourAndErasedAfterwards)
{
    Fixture f(false);
    TestEditor& editor = f.editor;
    editor.Event_FocusReceived();
    const QRgb selection = editor.TextSelectionColor();
    const int rh = int(editor.TextHeight());
    const qint64 L = editor.LineNumberOffset();
    const QRect row2(int(L) + 1, rh + 1, 400, rh - 2);
    auto isSelection = [&](QRgb c) { return (c | 0xFF000000u) == (selection | 0xFF000000u); };
    EXPECT_EQ(CountPixels(Grab(editor), row2, isSelection), 0);
    editor.ChangeSelection(4, 6); // inside line 2
    EXPECT_GT(CountPixels(Grab(editor), row2, isSelection), 50);
    editor.ChangeSelection(4, 0);
    EXPECT_EQ(CountPixels(Grab(editor), row2, isSelection), 0);
}

TEST(PaintEditor, FoldingHidesTheBlockAndShiftsLaterLinesUp)
{
    Fixture f(false);
    TestEditor& editor = f.editor;
    HighlightAfter(editor, [&] { editor.SetText(QStringLiteral("{\n  \"a\": {\n    \"b\": 1\n  },\n  \"c\": 2\n}")); });
    ASSERT_TRUE(editor.Lines()->GetLine(1)->IsBlockStart());
    editor.ToggleLineFolding(1);
    EXPECT_TRUE(editor.Lines()->GetLine(1)->Folded);
    EXPECT_FALSE(editor.Lines()->GetLine(2)->Visible);
    // Line index 4 ("c") now sits in row 2.
    double x = 0, y = 0;
    editor.XYAtCharPos(editor.Lines()->GetLine(4)->Offset(), x, y);
    EXPECT_EQ(int(y), int(editor.TextHeight() * 3));
    const QImage image = Grab(editor);
    image.save(QStringLiteral("/tmp/editor-folded.png"));
    editor.ToggleLineFolding(3); // the closing line toggles the same block
    EXPECT_FALSE(editor.Lines()->GetLine(1)->Folded);
    EXPECT_TRUE(editor.Lines()->GetLine(2)->Visible);
}

TEST(PaintEditor, PrintingWrapsLongLines)
{
    Fixture f(false);
    TestEditor& editor = f.editor;
    editor.SetText(QString(200, QLatin1Char('x')) + QStringLiteral("\nshort"));
    QImage page(300, 400, QImage::Format_ARGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    const qint64 wrapped = editor.PrintTo(painter, QRectF(10, 10, 280, 380), true);
    EXPECT_GE(wrapped, 3);
    const qint64 cut = editor.PrintTo(painter, QRectF(10, 10, 280, 380), false);
    EXPECT_EQ(cut, 2);
}

TEST(PaintEditor, MarksBookmarksAndBracketOutline)
{
    Fixture f(false);
    TestEditor& editor = f.editor;
    editor.Event_FocusReceived();
    editor.AddBookmark(2);
    editor.SetDisplayDirtyLines(true);
    HighlightAfter(editor, [&] { editor.Insert(editor.Lines()->GetLine(3)->Offset() + 2, QStringLiteral(" ")); });
    editor.ChangeSelection(editor.Lines()->GetLine(1)->Offset() + 3, 4);
    editor.HighlightOpeningBlock(QStringLiteral("]"), editor.Text().lastIndexOf(QLatin1Char(']')));
    const QImage image = Grab(editor);
    image.save(QStringLiteral("/tmp/editor-marks.png"));
    const int rh = int(editor.TextHeight());
    // The bookmark tag at the left of row 3 (index 2), in the bookmark colour (blue).
    EXPECT_GT(CountPixels(image, QRect(0, 2 * rh, 16, rh), [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 80; }), 10);
    // The dirty mark in the gutter of the edited line.
    const qint64 L = editor.LineNumberOffset();
    EXPECT_GT(CountPixels(image, QRect(int(L) - 4, 3 * rh + 1, 3, rh - 2),
                          [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }),
              3);
    EXPECT_LT(editor.BlockBeginPosX, 0); // drawn once, then cleared
}

TEST(PaintEditor, ScrollBarsFollowTheView)
{
    Fixture f(false);
    TestEditor& editor = f.editor;
    QString text = QStringLiteral("[\n");
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("  {\"id\": %1, \"name\": \"a fairly long value to need a horizontal scroll bar %1\"},\n").arg(i);
    text += QStringLiteral("  null\n]");
    HighlightAfter(editor, [&] { editor.SetText(text); });
    EXPECT_GT(editor.verticalScrollBar()->maximum(), 150);
    EXPECT_GT(editor.horizontalScrollBar()->maximum(), 0);
    editor.verticalScrollBar()->setValue(40);
    EXPECT_EQ(editor.ScrollPosition(), 40);
    editor.ChangeScrollValues(0, 10);
    EXPECT_EQ(editor.verticalScrollBar()->value(), 10);
    QApplication::processEvents();
    EXPECT_TRUE(editor.verticalScrollBar()->isVisible());
    EXPECT_LT(editor.viewport()->width(), editor.width());
    editor.grab().save(QStringLiteral("/tmp/editor-scrolled.png"));
}

TEST(PaintEditor, HugeLinesPaintOnlyTheRunsInView)
{
    Fixture f(false);
    TestEditor& editor = f.editor;
    QString line;
    for (int i = 0; i < 4000; ++i)
        line += QStringLiteral("w%1 ").arg(i % 10);
    HighlightAfter(editor, [&] { editor.SetText(line); });
    auto textLine = editor.Lines()->GetLine(0);
    const qint64 probe = 9001;
    const float before = editor.XPosForOffset(*textLine, probe); // measured run by run
    Grab(editor);                                                 // paints and indexes the line
    const float after = editor.XPosForOffset(*editor.Lines()->GetLine(0), probe);
    EXPECT_NEAR(after, before, 0.5);
    // Far along the line the text is still drawn and offsets map back.
    editor.ChangeSelection(probe, 0);
    EXPECT_GT(editor.ScrollPositionX(), 1000);
    double x = 0, y = 0;
    editor.XYAtCharPos(probe, x, y);
    EXPECT_GT(x, double(editor.LineNumberOffset()));
    EXPECT_LT(x, double(editor.ViewWidth()));
    EXPECT_EQ(editor.CharPosAtXY(qint64(x) + 1, qint64(y) - 3), probe);
    const QImage image = Grab(editor);
    const int rh = int(editor.TextHeight());
    EXPECT_GT(CountPixels(image, QRect(int(editor.LineNumberOffset()) + 2, 1, 300, rh - 2),
                          [](QRgb c) { return Lum(c) < 0.5; }),
              20);
}
