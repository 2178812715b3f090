// Huge lines: piece widths of long runs follow edits, and a huge longest
// line gets its exact width from measuring between events.
#include "ui/Appearance.h"
#include "editor/core/ColorHelpers.h"
#include "editor/core/EditorCore.h"
#include "editor/core/PaintLine.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace SyntaxArea;

namespace {

QFont Monospace()
{
    QFont font(QStringLiteral("monospace"));
    font.setPixelSize(12);
    return font;
}

// Mostly ASCII with accented and CJK characters now and then.
QString MixedLine(qint64 length)
{
    QString s;
    s.reserve(length + 16);
    for (qint64 i = 0; s.size() < length; ++i)
        s += (i % 7 == 3) ? QStringLiteral("caf\u00E9 \u65E5\u672C,") : QStringLiteral("{\"k\":%1},").arg(i);
    s.truncate(length);
    return s;
}

// Width of a prefix of line 0 measured in a buffer of its own (no cache).
float FreshWidth(const QString& text, qint64 n, LineGraphics& g)
{
    auto storage = std::make_shared<GapBuffer>();
    storage->SetText(QStringView(text));
    auto lines = std::make_shared<LineManager>(storage, 4);
    lines->SetText(storage->Length());
    auto line = lines->GetLine(0);
    return LinePainter::TextWidth(*line, *storage, g, false, n, true);
}

} // namespace

TEST(CoreHugeLine, LongRunWidthsFollowEdits)
{
    QString text = MixedLine(5 * LinePainter::kLongRunLength);
    LineGraphics g(nullptr, Monospace(), QStringLiteral("monospace"), 12, 1000, 100);
    auto storage = std::make_shared<GapBuffer>();
    storage->SetText(QStringView(text));
    auto lines = std::make_shared<LineManager>(storage, 4);
    lines->SetText(storage->Length());
    const qint64 probes[] = {1, 511, 512, 513, 40000, 70000};
    for (qint64 n : probes)
        LinePainter::TextWidth(*lines->GetLine(0), *storage, g, false, n); // pieces measured and kept

    struct Edit { qint64 offset, removed; const char* inserted; };
    const Edit edits[] = {
        {50000, 0, "x"},          // inside the long run
        {100, 3, ""},             // before it: everything after moves
        {36000, 0, "\xE6\x97\xA5\xE6\x9C\xAC"}, // CJK inserted
        {69000, 700, "zz"},       // across pieces
        {0, 0, "ab cd "},         // at the start
    };
    for (const Edit& e : edits) {
        const QString inserted = QString::fromUtf8(e.inserted);
        storage->Replace(e.offset, e.removed, QStringView(inserted));
        lines->Replace(e.offset, e.removed, ToText(inserted), true);
        text.replace(e.offset, e.removed, inserted);
        for (qint64 n : probes) {
            auto line = lines->GetLine(0);
            const float cached = LinePainter::TextWidth(*line, *storage, g, false, n);
            EXPECT_NEAR(cached, FreshWidth(text, n, g), 1.0) << e.offset << " " << n;
        }
    }
}

TEST(CoreHugeLine, LongestLineWidthIsMeasuredBetweenEvents)
{
    Appearance::ForceAppearance(1);
    struct Case { bool ascii; };
    for (const Case c : {Case{true}, Case{false}}) {
        const qint64 length = (1 << 18) + 5000;
        const QString text = c.ascii ? QString(length, QLatin1Char('a')) : MixedLine(length);
        EditorCore e;
        e.SetFontName(QStringLiteral("monospace"));
        const float exact = FreshWidth(text, -1, e.TemporaryPicture());
        std::vector<float> reported;
        e.OnMaxLineLengthChanged = [&reported](float width) { reported.push_back(width); };
        e.SetText(text);
        ASSERT_FALSE(reported.empty());
        if (c.ascii) {
            EXPECT_NEAR(reported.front(), exact, 1.0); // every character has the same advance
            continue;
        }
        // An estimate first; the slices run from the event loop.
        for (int i = 0; i < 100000 && std::abs(reported.back() - exact) > 1.0; ++i)
            QApplication::processEvents();
        EXPECT_GE(reported.size(), 2u);
        EXPECT_NEAR(reported.back(), exact, 1.0);
    }
}

// Deep inside a long run that was never measured, widths far back are
// estimated (no whole-prefix measuring on the way to the screen); measured
// exactly, they agree with a fresh exact measure. Painting there draws the
// characters in view even in a proportional font, where the fixed-pitch
// shortcut does not hold.
TEST(CoreHugeLine, DeepInAnUnmeasuredRunWidthsAreEstimatedThenExact)
{
    QString text;
    for (qint64 i = 0; text.size() < 300000; ++i)
        text += (i % 5 == 2) ? QStringLiteral("caf\u00E9\u65E5\u672C|") : QStringLiteral("{\"k\":%1},").arg(i);
    QFont sans(QStringLiteral("sans-serif"));
    sans.setPixelSize(12);
    QImage image(400, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    LineGraphics g(&painter, sans, QStringLiteral("sans-serif"), 12, 400, 40);
    auto storage = std::make_shared<GapBuffer>();
    storage->SetText(QStringView(text));
    auto lines = std::make_shared<LineManager>(storage, 4);
    lines->SetText(storage->Length());
    auto line = lines->GetLine(0);
    const qint64 deep = 250000;

    const float estimate = LinePainter::TextWidth(*line, *storage, g, false, deep);
    EXPECT_GT(estimate, 0.0f);
    // The view deep in the line: text from its left edge to its right edge.
    LinePainter::Paint(*line, *storage, g, -double(estimate) + 10, 20, OpaqueBlack, false, OpaqueBlack, 0, 0, true,
                       false, nullptr);
    auto inkIn = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(10, 100));
    EXPECT_TRUE(inkIn(300, 400));

    const float exact = LinePainter::TextWidth(*line, *storage, g, false, deep, true);
    EXPECT_NEAR(exact, FreshWidth(text, deep, g), 1.0);
    EXPECT_NEAR(LinePainter::TextWidth(*line, *storage, g, false, deep), exact, 0.5); // now from the pieces
}
