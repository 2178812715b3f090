// Geometry, scrolling and colour arithmetic of EditorCore.
#include "ui/Appearance.h"
#include "editor/core/ColorHelpers.h"
#include "editor/core/EditorCore.h"
#include "editor/core/PaintLine.h"
#include <QApplication>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace SyntaxArea;

namespace {

QString Lines(int n)
{
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << QStringLiteral("line %1").arg(i);
    return list.join(QLatin1Char('\r'));
}

// An editor whose view shows exactly `rows` full rows.
void SizeForRows(EditorCore& e, int rows)
{
    e.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e.resize(500, int(e.TextHeight() * rows) + 2);
    e.show();
    QApplication::processEvents();
}

} // namespace

TEST(CoreGeometry, RowHeightIsMeasuredPlusOne)
{
    EditorCore e;
    const double measured = e.TextHeight();
    EXPECT_GT(measured, 5);
    e.SetTextHeight(20);
    EXPECT_EQ(e.TextHeight(), 21);
    e.SetTextHeight(0);
    EXPECT_EQ(e.TextHeight(), measured);
}

TEST(CoreGeometry, VerticalScrollIsClamped)
{
    EditorCore e;
    e.SetText(Lines(100));
    SizeForRows(e, 20);
    EXPECT_EQ(e.MaxVisibleLines(), 20);
    QStringList events;
    e.OnVerticalScrollValueChanged = [&] { events << QStringLiteral("V"); };
    e.OnScrollValuesChanged = [&] { events << QStringLiteral("S"); };
    e.ScrollToEnd();
    EXPECT_EQ(e.ScrollPosition(), 80);
    EXPECT_EQ(events, (QStringList{QStringLiteral("V"), QStringLiteral("S")}));
    e.ChangeScrollValues(0, 95);
    EXPECT_EQ(e.ScrollPosition(), 80);
    e.ChangeScrollValues(0, -5);
    EXPECT_EQ(e.ScrollPosition(), 0);
    events.clear();
    e.ChangeScrollValues(0, 0);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(e.verticalScrollBar()->maximum(), 80);
}

TEST(CoreGeometry, ShortDocumentsDoNotScroll)
{
    EditorCore e;
    e.SetText(Lines(3));
    SizeForRows(e, 20);
    EXPECT_EQ(e.MaxVisibleLines(), 3);
    e.ScrollToEnd();
    EXPECT_EQ(e.ScrollPosition(), 0);
    // All lines narrower than the view: no horizontal scroll.
    e.ChangeScrollValues(50, 0);
    EXPECT_EQ(e.ScrollPositionX(), 0);
}

TEST(CoreGeometry, PointsAndOffsetsMapBothWays)
{
    EditorCore e;
    e.SetText(QStringLiteral("abcdef\rxy"));
    SizeForRows(e, 5);
    double x = 0, y = 0;
    e.XYAtCharPos(0, x, y);
    EXPECT_EQ(y, e.TextHeight()); // the bottom of the first row
    EXPECT_EQ(qint64(x), e.LineNumberOffset() + e.LeftMarginOffset());
    double x1 = 0, y1 = 0;
    e.XYAtCharPos(1, x1, y1);
    const double charWidth = x1 - x;
    ASSERT_GT(charWidth, 3);
    const qint64 row0 = qint64(e.TextHeight() / 2);
    // Left of a character's middle: before it; right of it: after it.
    EXPECT_EQ(e.CharPosAtXY(qint64(x1 + charWidth * 0.25), row0), 1);
    EXPECT_EQ(e.CharPosAtXY(qint64(x1 + charWidth * 0.75), row0), 2);
    // Left of the text: the line's first offset; right of it: before the delimiter.
    EXPECT_EQ(e.CharPosAtXY(0, row0), 0);
    EXPECT_EQ(e.CharPosAtXY(2000, row0), 6);
    // Below the last row: the last line, to the end of the text.
    EXPECT_EQ(e.CharPosAtXY(2000, 2000), 9);
    EXPECT_EQ(e.CharPosAtXY(0, -500), 0);
}

TEST(CoreGeometry, CaretIsKeptInView)
{
    EditorCore e;
    e.SetText(Lines(100));
    SizeForRows(e, 10);
    e.ChangeSelection(e.Lines()->GetLine(50)->Offset(), 0);
    EXPECT_EQ(e.ScrollPosition(), 50 - 9); // the line becomes the bottom row
    e.ChangeSelection(e.Lines()->GetLine(5)->Offset(), 0);
    EXPECT_EQ(e.ScrollPosition(), 5); // the line becomes the top row
    // Setting the caret already brings line 90 to the bottom row; being in
    // view, it is not centred.
    e.RevealOffset(e.Lines()->GetLine(90)->Offset());
    EXPECT_EQ(e.ScrollPosition(), 90 - 9);
    EXPECT_EQ(e.ScrollPositionX(), 0);
}

TEST(CoreGeometry, LongLinesScrollSideways)
{
    EditorCore e;
    e.SetText(QString(400, QLatin1Char('w')) + QStringLiteral("\rshort"));
    SizeForRows(e, 5);
    e.ChangeSelection(400, 0);
    EXPECT_GT(e.ScrollPositionX(), 0);
    double x = 0, y = 0;
    e.XYAtCharPos(400, x, y);
    // The caret lands about RightScrollMargin pixels left of the right edge
    // (the scroll limit leaves out the left margin).
    EXPECT_GE(x, double(e.ViewWidth() - e.RightScrollMargin));
    EXPECT_LE(x, double(e.ViewWidth() - e.RightScrollMargin + e.LeftMarginOffset()));
    e.ResetScroll();
    EXPECT_EQ(e.ScrollPositionX(), 0);
    EXPECT_EQ(e.ScrollPosition(), 0);
}

TEST(CoreGeometry, WheelScrollsRowsAndPixels)
{
    class Wheel : public EditorCore {
    public:
        using EditorCore::Event_MouseWheel;
    } e;
    e.SetText(Lines(100) + QString(300, QLatin1Char('z')));
    SizeForRows(e, 10);
    e.Event_MouseWheel(0, 0, 0, 3);
    EXPECT_EQ(e.ScrollPosition(), 3);
    e.Event_MouseWheel(0, 0, 4, 0);
    EXPECT_EQ(e.ScrollPositionX(), 20);
    e.Event_MouseWheel(0, 0, -2, 0);
    EXPECT_EQ(e.ScrollPositionX(), 10);
}

TEST(ColorHelpers, ValuesFromTheTable)
{
    Appearance::ForceAppearance(1);
    EXPECT_DOUBLE_EQ(Luminence(0xFFFFFFFFu), 1.0);
    EXPECT_DOUBLE_EQ(Luminence(0xFF000000u), 0.0);
    EXPECT_DOUBLE_EQ(Luminence(Rgb(255, 0, 0)), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(Luminence(Rgb(0, 255, 0)), 0.5);
    struct Case {
        Color in, out;
    } inverted[] = {{Rgb(0xFF, 0, 0), Rgb(0xFF, 0x77, 0x77)},       {Rgb(0xF0, 0xF0, 0xF0), Rgb(0x51, 0x51, 0x51)},
                    {Rgb(0x1E, 0x1E, 0x1E), Rgb(0xA8, 0xA8, 0xA8)}, {Rgb(0x99, 0x99, 0x99), Rgb(0xB5, 0xB5, 0xB5)},
                    {Rgb(0x99, 0x99, 0x9A), Rgb(0x58, 0x58, 0x59)}, {OpaqueBlack, OpaqueWhite},
                    {OpaqueWhite, OpaqueBlack}};
    for (const Case& c : inverted)
        EXPECT_EQ(InvertedModeColor(c.in), c.out) << std::hex << c.in;
    EXPECT_EQ(DarkerColor(Rgb(0x10, 0x20, 0x30), 30, false), Rgb(0x00, 0x02, 0x12));
    EXPECT_EQ(DarkerColor(Rgb(0x10, 0x20, 0x30), 30, true), Rgb(0x00, 0x02, 0x12)); // light mode
    EXPECT_EQ(LighterColor(Rgb(0xF0, 0xF0, 0xF0), 30, false), OpaqueWhite);
    // &h80123456: transparency 0x80 is Qt alpha 0x7F.
    EXPECT_EQ(InvertColor(0x7F123456u), Rgb(0xED, 0xCB, 0xA9));
    EXPECT_EQ(AdjustColorForDarkMode(0x7FFFFFFFu), 0x7FFFFFFFu);
    EXPECT_EQ(LerpColor(OpaqueBlack, OpaqueWhite, 0.5), Rgb(0x7F, 0x7F, 0x7F));
    Appearance::ForceAppearance(2);
    EXPECT_EQ(DarkerColor(Rgb(0x10, 0x20, 0x30), 30, true), Rgb(0x2E, 0x3E, 0x4E));
    EXPECT_EQ(AdjustColorForDarkMode(0x7FFFFFFFu), InvertedModeColor(0x7FFFFFFFu));
    Appearance::ForceAppearance(0);
}

// A line with one very long run is measured in pieces: prefixes still
// measure like the whole prefix, and points map back to the same offsets.
TEST(CoreGeometry, LongRunsMeasureLikeTheirWholePrefix)
{
    QString text;
    while (text.size() < 3 * LinePainter::kLongRunLength)
        text += QStringLiteral("abcdefghij");
    auto storage = std::make_shared<GapBuffer>();
    storage->SetText(QStringView(text));
    auto lines = std::make_shared<LineManager>(storage, 4);
    lines->SetText(storage->Length());
    auto line = lines->GetLine(0);
    ASSERT_TRUE(line);
    QFont font(QStringLiteral("monospace"));
    font.setPixelSize(12);
    LineGraphics g(nullptr, font, QStringLiteral("monospace"), 12, 1000, 100);
    for (qint64 n : {qint64(1), qint64(2047), qint64(2048), qint64(2049), qint64(20000), qint64(text.size() - 1)}) {
        const double whole = g.TextWidth(text.left(n));
        EXPECT_NEAR(LinePainter::TextWidth(*line, *storage, g, false, n), whole, 1.0) << n;
    }

    EditorCore e;
    e.SetText(text);
    SizeForRows(e, 3);
    const double row = e.TextHeight();
    for (qint64 p : {qint64(5), qint64(3000), qint64(20000), qint64(text.size() - 3)}) {
        double x = 0, y = 0;
        e.XYAtCharPos(p, x, y);
        EXPECT_EQ(e.CharPosAtXY(qint64(x) + 1, qint64(y - row / 2)), p) << p;
    }
}

// The lines a paint shows, counted before it, are those it then records.
TEST(CoreGeometry, ShownLinesAreCountedAsThePaintCountsThem)
{
    for (int lineCount : {3, 40}) {
        for (qint64 fontSize : {9, 12, 16}) {
            for (int height : {97, 200, 333}) {
                for (qint64 scroll : {0, 5, 39}) {
                    SCOPED_TRACE(std::to_string(lineCount) + " lines, size " + std::to_string(fontSize) + ", height "
                                 + std::to_string(height) + ", scroll " + std::to_string(scroll));
                    EditorCore e;
                    e.SetText(Lines(lineCount));
                    e.resize(400, height);
                    e.show();
                    QApplication::processEvents();
                    e.SetFontSize(fontSize);
                    e.ChangeScrollValues(0, scroll);
                    const qint64 counted = e.ShownLineCount();
                    e.viewport()->repaint();
                    EXPECT_EQ(e.VisibleLineRange().Offset(), e.ScrollPosition());
                    EXPECT_EQ(e.VisibleLineRange().Length(), counted);
                }
            }
        }
    }
}
