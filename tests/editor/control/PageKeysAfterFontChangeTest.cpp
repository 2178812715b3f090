// Page keys right after a font change: the page is the one the new font
// shows, whether or not the view has laid itself out and painted since.
#include "EditingFixture.h"
#include <QScrollBar>
#include <random>

using namespace SyntaxArea;

namespace {

// A 290-character text: one long line first, then short random lines.
QString TextWithLongFirstLine(int longLine, std::mt19937_64& rng)
{
    QString text = QString(longLine, QLatin1Char('w')) + QLatin1Char('\n');
    while (text.size() < 290) {
        const int n = std::uniform_int_distribution<int>(0, 11)(rng);
        for (int i = 0; i < n; ++i)
            text += QChar(char16_t('a' + std::uniform_int_distribution<int>(0, 25)(rng)));
        text += QLatin1Char('\n');
    }
    text.truncate(290);
    return text;
}

enum class Before { Nothing, Events, Paint };

struct Outcome {
    qint64 start, length, caret, scroll;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    return os << "selection " << o.start << "+" << o.length << ", caret " << o.caret << ", scroll " << o.scroll;
}

// Caret at 123, the setup keys, font size 16 as zoom sets it, then the key
// with nothing, the queued events, or those and a paint in between.
Outcome PressAfterFontChange(const QString& text, const char* setup, const char* key, Before before,
                             bool* barAppeared = nullptr)
{
    auto e = EditingTest::MakeEditor(text);
    e->ChangeSelection(123, 0, false);
    EditingTest::RunKeys(e.get(), QString::fromLatin1(setup));
    const bool barBefore = e->horizontalScrollBar()->isVisible();
    e->SetFontSize(16);
    if (before != Before::Nothing)
        QCoreApplication::processEvents();
    if (before == Before::Paint)
        e->viewport()->repaint();
    EditingTest::RunKeys(e.get(), QString::fromLatin1(key));
    if (barAppeared)
        *barAppeared = !barBefore && e->horizontalScrollBar()->isVisible();
    return {e->SelectionStart(), e->SelectionLength(), e->CaretPos(), e->ScrollPosition()};
}

} // namespace

TEST(PageKeysAfterFontChange, LandWhereTheyLandAfterAFullLayout)
{
    std::mt19937_64 rng(290);
    int barAppeared = 0;
    // Long first lines that fit the view in the old font and some that do
    // not fit in the new one: there a scroll bar comes and the page shrinks.
    for (int longLine = 30; longLine <= 90; longLine += 10) {
        const QString text = TextWithLongFirstLine(longLine, rng);
        // The selection from the caret to one end, then a page back.
        const char* const steps[][2] = {{"CS-End", "S-PgUp"}, {"CS-Home", "S-PgDn"}, {"", "PgUp"}, {"", "PgDn"},
                                        {"C-End", "PgUp"}};
        for (const auto& [setup, key] : steps) {
            SCOPED_TRACE(std::string(setup) + " " + key + ", first line " + std::to_string(longLine));
            bool appeared = false;
            const Outcome laidOut = PressAfterFontChange(text, setup, key, Before::Paint, &appeared);
            barAppeared += appeared;
            EXPECT_EQ(PressAfterFontChange(text, setup, key, Before::Nothing), laidOut);
            EXPECT_EQ(PressAfterFontChange(text, setup, key, Before::Events), laidOut);
        }
    }
    EXPECT_GT(barAppeared, 0) << "no text made the font change bring a scroll bar";
}

// The line keys scroll by the lines shown too.
TEST(PageKeysAfterFontChange, LineKeysScrollAsAfterAFullLayout)
{
    std::mt19937_64 rng(123);
    for (int longLine = 30; longLine <= 90; longLine += 20) {
        const QString text = TextWithLongFirstLine(longLine, rng);
        for (const char* key : {"S-Down", "Down", "S-Up", "Up"}) {
            SCOPED_TRACE(std::string(key) + ", first line " + std::to_string(longLine));
            const Outcome laidOut = PressAfterFontChange(text, "", key, Before::Paint);
            EXPECT_EQ(PressAfterFontChange(text, "", key, Before::Nothing), laidOut);
            EXPECT_EQ(PressAfterFontChange(text, "", key, Before::Events), laidOut);
        }
    }
}
