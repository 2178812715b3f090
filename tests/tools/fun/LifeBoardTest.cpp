/*
 * Checks the Game of Life board against a separate, slower implementation of the rules and against
 * hand-worked cases. The board is dense with hard edges, while the reference keeps a sparse set of
 * live cells, so the two are unlikely to share a mistake. Both are compared as sets of column and
 * row pairs, in that order. The rest covers pattern placement, resizing, random filling, timing
 * and drawing.
 */
#include "tools/fun/LifeBoard.h"
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <utility>

namespace {

using CellSet = std::set<std::pair<qint64, qint64>>;

CellSet Cells(const LifeBoard& b)
{
    CellSet out;
    for (qint64 c = 0; c < b.Cols(); ++c)
        for (qint64 r = 0; r < b.Rows(); ++r)
            if (b.Cell(c, r))
                out.insert({c, r});
    return out;
}

// An independent reference: a sparse set of live cells, births and
// survivals counted per candidate, cells off the board dropped.
CellSet ReferenceStep(const CellSet& live, qint64 cols, qint64 rows)
{
    // Holds cells with at least one live neighbour. A cell missing from it has none, so it can be
    // neither born nor survive and needs no visit.
    std::map<std::pair<qint64, qint64>, int> counts;
    for (const auto& [c, r] : live)
        for (qint64 dc = -1; dc <= 1; ++dc)
            for (qint64 dr = -1; dr <= 1; ++dr)
                if (dc || dr)
                    ++counts[{c + dc, r + dr}];
    CellSet next;
    for (const auto& [cell, n] : counts) {
        const auto [c, r] = cell;
        // Neighbours outside the board were counted as candidates, at column -1 for example.
        // Dropping them here makes the edges dead rather than wrapping round.
        if (c < 0 || r < 0 || c >= cols || r >= rows)
            continue;
        if (n == 3 || (n == 2 && live.count(cell)))
            next.insert(cell);
    }
    return next;
}

// Fit comes first because a pattern is centred on the board's current size and rejected if it
// doesn't fit.
LifeBoard Board(qint64 cols, qint64 rows, const QString& pattern = {})
{
    LifeBoard b;
    b.Fit(cols, rows);
    if (!pattern.isEmpty())
        b.LoadPattern(pattern);
    return b;
}

} // namespace

TEST(LifeBoard, AllPatternsMatchTheReference)
{
    for (const QString& name : LifeBoard::PatternNames()) {
        // A board that fits each pattern, small enough for edges to matter.
        LifeBoard b = Board(48, 30, name);
        CellSet expected = Cells(b);
        // Without this, a pattern that failed to load would pass as two empty boards agreeing.
        ASSERT_FALSE(expected.empty()) << name.toStdString();
        for (int g = 1; g <= 150; ++g) {
            b.Step();
            // The reference continues from its own last result and isn't refreshed from the board,
            // so one wrong generation can't be hidden by the next.
            expected = ReferenceStep(expected, b.Cols(), b.Rows());
            ASSERT_EQ(Cells(b), expected) << name.toStdString() << " generation " << g;
            // The live count is compared with the real number of cells, which catches a running
            // total that drifts.
            ASSERT_EQ(b.LiveCount(), qint64(expected.size()));
        }
        EXPECT_EQ(b.Generation(), 150);
    }
}

TEST(LifeBoard, PatternsAndPlacement)
{
    // The top-left offset is half the spare space, rounded down: the 3-wide R-pentomino on 10
    // columns starts at (10 - 3) / 2 = 3, and the 13-wide Pulsar on 20 also at 3.
    const struct { const char* name; qint64 cols, rows; int live; qint64 left, top; } cases[] = {
        {"R-pentomino", 10, 10, 5, 3, 3},
        {"glider", 3, 3, 5, 0, 0},             // exactly as big as the board, any letter case
        {"Blinker", 4, 2, 3, 0, 0},            // odd space: the extra column goes right
        {"Pulsar", 20, 20, 48, 3, 3},
        {"Gosper glider gun", 36, 9, 36, 0, 0},
    };
    for (const auto& c : cases) {
        LifeBoard b = Board(c.cols, c.rows);
        const QString note = b.LoadPattern(QString::fromLatin1(c.name));
        EXPECT_EQ(note, LifeBoard::PatternNote(QString::fromLatin1(c.name)));
        EXPECT_FALSE(note.isEmpty());
        EXPECT_EQ(b.LiveCount(), c.live) << c.name;
        // Pattern text separates rows with '/' and marks live cells with 'O'. The first 'O' in the
        // top row, moved by the offset, must be live on the board.
        const QString first = LifeBoard::PatternText(QString::fromLatin1(c.name)).section(QLatin1Char('/'), 0, 0);
        EXPECT_EQ(b.Cell(c.left + first.indexOf(QLatin1Char('O')), c.top), true) << c.name;
    }
    EXPECT_EQ(LifeBoard::PatternNames().size(), 13);
    EXPECT_EQ(LifeBoard::PatternNote(QStringLiteral("R-pentomino")),
              QStringLiteral("R-pentomino: five cells that take 1,103 generations to settle down."));

    // One column or row too many: rejected, board left empty.
    for (const QSize size : {QSize(35, 9), QSize(36, 8)}) {
        // The block loaded first gives the rejection something to clear; on an empty board the
        // zero count would prove nothing.
        LifeBoard b = Board(size.width(), size.height(), QStringLiteral("Block"));
        EXPECT_EQ(b.LoadPattern(QStringLiteral("Gosper glider gun")),
                  QStringLiteral("Gosper glider gun is too big for this window. Make the cells smaller or the window larger."));
        EXPECT_EQ(b.LiveCount(), 0);
    }
    LifeBoard unknown = Board(10, 10, QStringLiteral("Block"));
    // An unknown name also clears the board, but with no message.
    EXPECT_EQ(unknown.LoadPattern(QStringLiteral("Nothing")), QString());
    EXPECT_EQ(unknown.LiveCount(), 0);
}

TEST(LifeBoard, EdgesAndEvolution)
{
    // A blinker along row 0: two cells, then nothing.
    LifeBoard edge = Board(5, 5);
    for (int c = 1; c <= 3; ++c)
        edge.SetCell(c, 0, true);
    edge.Step();
    // (2, 0) survives with two neighbours and (2, 1) is born with three. The birth at (2, -1) is
    // off the board, so the remaining pair has one neighbour each and dies.
    EXPECT_EQ(Cells(edge), (CellSet{{2, 0}, {2, 1}}));
    edge.Step();
    EXPECT_EQ(edge.LiveCount(), 0);

    // In the middle it oscillates with period 2.
    LifeBoard mid = Board(9, 9, QStringLiteral("Blinker"));
    const CellSet start = Cells(mid);
    mid.Step();
    EXPECT_NE(Cells(mid), start);
    mid.Step();
    EXPECT_EQ(Cells(mid), start);

    // A glider ends as a block in the bottom-right corner region.
    LifeBoard glider = Board(20, 20, QStringLiteral("Glider"));
    // A glider moves one cell diagonally every 4 generations. Starting at column 8, it meets the
    // edge after about 36, well inside 200.
    for (int i = 0; i < 200; ++i)
        glider.Step();
    const CellSet end = Cells(glider);
    EXPECT_EQ(end.size(), 4u);
    for (const auto& [c, r] : end)
        EXPECT_TRUE(c >= 18 || r >= 18);

    // Diehard vanishes after 130 generations.
    LifeBoard diehard = Board(60, 40, QStringLiteral("Diehard"));
    for (int i = 0; i < 129; ++i)
        diehard.Step();
    EXPECT_GT(diehard.LiveCount(), 0);
    diehard.Step();
    EXPECT_EQ(diehard.LiveCount(), 0);

    // An empty board still counts generations.
    LifeBoard empty = Board(4, 4);
    empty.Step();
    empty.Step();
    EXPECT_EQ(empty.CounterLine(), QStringLiteral("Generation 2   Alive 0"));
}

TEST(LifeBoard, FitClearRandomNeighbors)
{
    LifeBoard b = Board(10, 10);
    b.SetCell(1, 1, true);
    b.SetCell(8, 8, true);
    b.Step(); // lone cells die; generation 1
    b.SetCell(1, 1, true);
    b.SetCell(8, 8, true);
    // Shrinking cuts (8, 8) off and keeps (1, 1) where it was, since cells stay put relative to
    // the top-left corner. The generation survives a resize.
    b.Fit(5, 5);
    EXPECT_EQ(Cells(b), (CellSet{{1, 1}}));
    EXPECT_EQ(b.Generation(), 1);
    b.Fit(12, 3);
    EXPECT_EQ(Cells(b), (CellSet{{1, 1}}));
    EXPECT_EQ(b.LiveCount(), 1);

    LifeBoard n = Board(3, 3);
    for (qint64 c = 0; c < 3; ++c)
        for (qint64 r = 0; r < 3; ++r)
            n.SetCell(c, r, true);
    EXPECT_EQ(n.CountNeighbors(1, 1), 8);
    EXPECT_EQ(n.CountNeighbors(0, 0), 3);
    EXPECT_EQ(n.CountNeighbors(2, 1), 5);
    n.Clear();
    EXPECT_EQ(n.LiveCount(), 0);
    EXPECT_EQ(n.CounterLine(), QStringLiteral("Generation 0   Alive 0"));

    std::mt19937_64 random(7);
    LifeBoard r = Board(200, 100);
    // Moves the generation to 1, so the 0 after RandomFill shows a real reset.
    r.Step();
    r.RandomFill(random);
    EXPECT_EQ(r.Generation(), 0);
    // On 20000 cells a density of 0.25 has a standard deviation of about 0.003, so 0.02 is a wide
    // margin.
    EXPECT_NEAR(double(r.LiveCount()) / 20000.0, 0.25, 0.02);
    EXPECT_EQ(r.LiveCount(), qint64(Cells(r).size()));

    // Partial cells are dropped, 736 / 12 = 61.3 giving 61, and neither side goes below 1 even for
    // an empty window.
    const struct { int w, h, s; QSize size; } wanted[] = {
        {736, 618, 12, QSize(61, 51)}, {736, 618, 24, QSize(30, 25)}, {3, 3, 12, QSize(1, 1)}, {0, 0, 4, QSize(1, 1)}};
    for (const auto& w : wanted)
        EXPECT_EQ(LifeBoard::WantedSize(w.w, w.h, w.s), w.size);

    // The period is 1010 - 10 * speed milliseconds, never under 20: speed 98 gives 30, and speed
    // 100 would give 10 but is raised to 20.
    const struct { int speed, period; } periods[] = {{1, 1000}, {10, 910}, {60, 410}, {90, 110}, {98, 30}, {99, 20}, {100, 20}};
    for (const auto& p : periods)
        EXPECT_EQ(LifeBoard::PeriodFor(p.speed), p.period);

    QImage image;
    LifeBoard img = Board(4, 3);
    img.SetCell(2, 1, true);
    // Render sizes the empty image itself, one pixel per cell, and takes the live colour before
    // the dead one.
    img.Render(image, 0xff0000ffu, 0xffffffffu);
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixel(2, 1), 0xff0000ffu);
    EXPECT_EQ(image.pixel(0, 0), 0xffffffffu);
}
