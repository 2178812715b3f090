// Measuring plain ASCII in a fixed-pitch font by count x advance gives the
// same widths as measuring with the font; other text is measured as before.
#include "editor/core/ColorHelpers.h"
#include "editor/core/EditorCore.h"
#include "editor/core/PaintLine.h"
#include <QApplication>
#include <gtest/gtest.h>

using namespace SyntaxArea;

namespace {

// Compares two ways of getting text widths: the quick one, which multiplies a character count by
// one advance, and asking the font. Strings go into a GapBuffer, a LineGraphics without a painter
// measures ranges of it, and the result is held against the width of the same QString. The
// character test behind the shortcut is tried cell by cell, and text or fonts that don't qualify
// must give the font's own width. The last two tests go through a whole editor and through single
// lines, where measuring also has to survive edits and missing runs.
QFont Monospace()
{
    QFont font(QStringLiteral("monospace"));
    // The hint and the fixed-pitch flag steer Qt's font matching to a fixed-pitch face when the
    // family name alone finds none; the tests below stop early if there is no common advance.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(12);
    return font;
}

GapBuffer Storage(const QString& text)
{
    GapBuffer storage;
    storage.SetText(QStringView(text));
    return storage;
}

} // namespace

TEST(CoreMeasureFastPath, AsciiWidthsEqualTheFontsWidths)
{
    LineGraphics g(nullptr, Monospace(), QStringLiteral("monospace"), 12, 1000, 100);
    const double advance = g.FixedAdvance();
    ASSERT_GT(advance, 0) << "the editor's monospace font gives every ASCII character one advance";
    const QString samples[] = {
        QStringLiteral("a"),
        QStringLiteral("{\"id\":1,\"v\":[1,2]},"),
        QStringLiteral("   leading and trailing   "),
        QStringLiteral("~!@#$%^&*()_+`-=[]\\{}|;':\",./<>?"),
        QStringLiteral("WWWWiiiillll0000"),
        QString(2048, QLatin1Char('x')),
    };
    for (const QString& text : samples) {
        const GapBuffer storage = Storage(text);
        const double slow = g.TextWidth(text);
        // The tolerance grows with the length because rounding adds up per character: about 0.002
        // for the 2048 x's, 0.000002 for the single "a".
        EXPECT_NEAR(g.StoredTextWidth(storage, 0, storage.Length()), slow, 1e-6 * double(text.size()) + 1e-6)
            << text.toStdString();
        // Starting at 1 shows that the range's own offset is respected. For "a" the range is empty
        // and must match the width of an empty string.
        EXPECT_NEAR(g.StoredTextWidth(storage, 1, storage.Length() - 1), g.TextWidth(text.mid(1)),
                    1e-6 * double(text.size()) + 1e-6)
            << text.toStdString();
    }
    // Each style has its own check.
    g.SetStyle(true, false, false);
    const GapBuffer storage = Storage(samples[1]);
    EXPECT_NEAR(g.StoredTextWidth(storage, 0, storage.Length()), g.TextWidth(samples[1]), 1e-4);
}

// Every cell is judged, at any place in a run of eight and across block
// edges: the first and last printable characters pass, their neighbours and
// anything wider do not.
TEST(CoreMeasureFastPath, PlainAsciiJudgesEveryCell)
{
    const QString base = QString(5000, QLatin1Char('a'));
    struct Case {
        QChar c;
        bool plain;
    } cases[] = {{QChar(0x20), true}, {QChar(0x7E), true}, {QChar(0x1F), false}, {QChar(0x7F), false},
                 {QChar(0x09), false}, {QChar(0x0D), false}, {QChar(0x00), false}, {QChar(0xE9), false},
                 {QChar(0x80), false}, {QChar(0x4E2D), false}};
    for (const Case& c : cases) {
        // The places are both ends of the text, both sides of an eight-cell edge (7 and 8), the
        // end of the second eight (15), and both sides of 4096.
        for (int at : {0, 1, 7, 8, 15, 4095, 4096, 4999}) {
            QString text = base;
            text[at] = c.c;
            const GapBuffer storage = Storage(text);
            SCOPED_TRACE(testing::Message() << std::hex << int(c.c.unicode()) << " at " << std::dec << at);
            EXPECT_EQ(LinePainter::PlainAscii(storage, 0, storage.Length()), c.plain);
            // A range that leaves the character out is plain.
            EXPECT_TRUE(LinePainter::PlainAscii(storage, at + 1, storage.Length() - at - 1));
        }
    }
    QString emoji = base;
    emoji.insert(4000, QStringLiteral("\U0001F600"));
    // The emoji is a surrogate pair in cells 4000 and 4001, so the text has 5002 cells and the
    // 5001 asked for include both halves.
    EXPECT_FALSE(LinePainter::PlainAscii(Storage(emoji), 0, 5001));
}

TEST(CoreMeasureFastPath, OtherTextIsMeasuredWithTheFont)
{
    LineGraphics g(nullptr, Monospace(), QStringLiteral("monospace"), 12, 1000, 100);
    // Makes sure the font does offer the shortcut, so it is the text of each sample that rules it
    // out.
    ASSERT_GT(g.FixedAdvance(), 0);
    const QString samples[] = {
        QStringLiteral("tab\there"),
        QStringLiteral("wide \u4E2D\u6587 text"),
        QStringLiteral("e\u0301 combining"),
        QStringLiteral("caf\u00E9"),
        QStringLiteral("nul\u0001mark"),
    };
    for (const QString& text : samples) {
        const GapBuffer storage = Storage(text);
        EXPECT_DOUBLE_EQ(g.StoredTextWidth(storage, 0, storage.Length()), g.TextWidth(text)) << text.toStdString();
    }
}

TEST(CoreMeasureFastPath, ProportionalFontsHaveNoFixedAdvance)
{
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    LineGraphics g(nullptr, font, QStringLiteral("sans-serif"), 12, 1000, 100);
    if (QFontMetricsF(font).horizontalAdvance(QLatin1Char('i')) == QFontMetricsF(font).horizontalAdvance(QLatin1Char('W')))
        GTEST_SKIP() << "no proportional font here";
    // Exactly zero means that the font has no common advance; even plain ASCII must then be
    // measured with the font.
    EXPECT_EQ(g.FixedAdvance(), 0.0);
    const QString text = QStringLiteral("Wide iiii");
    const GapBuffer storage = Storage(text);
    EXPECT_DOUBLE_EQ(g.StoredTextWidth(storage, 0, storage.Length()), g.TextWidth(text));
}

// A long run measured and drawn the quick way still maps points back to
// the same offsets, after an edit too.
TEST(CoreMeasureFastPath, LongRunsMapPointsToOffsetsAfterEdits)
{
    QString text;
    while (text.size() < 5 * LinePainter::kLongRunLength)
        text += QStringLiteral("{\"id\":7,\"v\":[1,2]},");
    EditorCore e;
    e.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e.SetText(text);
    e.resize(500, int(e.TextHeight() * 3) + 2);
    e.show();
    QApplication::processEvents();
    const double row = e.TextHeight();
    for (int round = 0; round < 2; ++round) {
        for (qint64 p : {qint64(5), qint64(3000), qint64(40000), qint64(text.size() - 3)}) {
            e.ChangeSelection(p, 0);
            // Painting comes before the mapping, so the offsets are checked against a line that
            // has been drawn at this scroll position.
            e.viewport()->grab();
            double x = 0, y = 0;
            e.XYAtCharPos(p, x, y);
            // XYAtCharPos gives the bottom of the row, so half a row up is its middle, and one
            // pixel to the right lands inside the character at p instead of on its left edge.
            EXPECT_EQ(e.CharPosAtXY(qint64(x) + 1, qint64(y - row / 2)), p) << p;
        }
        // Two characters become one, so later text moves back by one: the second round checks 5
        // and 3000 before the edit and the other places after it.
        e.Replace(30000, 2, QStringLiteral("("), false);
        text.replace(30000, 2, QStringLiteral("("));
    }
    EXPECT_EQ(e.Text(), text);
}

// A line whose runs are not built yet measures like the same line with runs.
TEST(CoreMeasureFastPath, LinesWithoutRunsMeasureLikeLinesWithRuns)
{
    const QString texts[] = {
        QStringLiteral("plain ascii line with spaces {\"a\":[1,2]}\r"),
        QStringLiteral("a\ttab in the line\r"),
        QStringLiteral("caf\u00E9 au lait\r"),
    };
    LineGraphics g(nullptr, Monospace(), QStringLiteral("monospace"), 12, 1000, 100);
    for (const QString& text : texts) {
        for (bool invisibles : {false, true}) {
            // The counts end after one character, further in (past the tab in the second text),
            // just before the final \r, and, with -1, at the end of the line.
            for (qint64 n : {qint64(1), qint64(7), qint64(text.size() - 1), qint64(-1)}) {
                auto storage = std::make_shared<GapBuffer>();
                storage->SetText(QStringView(text));
                auto lines = std::make_shared<LineManager>(storage, 4);
                lines->SetText(storage->Length());
                auto line = lines->GetLine(0);
                ASSERT_TRUE(line);
                // If runs existed already, both measurements would take the same path and the
                // comparison would prove nothing.
                ASSERT_TRUE(line->Words().empty());
                const float without = LinePainter::TextWidth(*line, *storage, g, invisibles, n);
                line->ParseLine(*storage, OpaqueBlack);
                // Clears the width held by the line, so the second result can't come from the
                // first measurement.
                line->Width = 0;
                const float with = LinePainter::TextWidth(*line, *storage, g, invisibles, n);
                EXPECT_NEAR(without, with, 1e-3) << text.toStdString() << " " << n << " " << invisibles;
            }
        }
    }
}
