/*
 * Plays Conway's Game of Life on a bounded grid, stored row by row in a flat vector of 0 and 1
 * bytes. Step reads the current cells, writes the next generation to a second vector and swaps the
 * two; Fit gives both the same size. Every method here that changes cells also keeps the live
 * count in step. Clear and RandomFill restart the generation count, and LoadPattern does so
 * through Clear, while Fit leaves it alone.
 */
#include "tools/fun/LifeBoard.h"

#include <algorithm>

namespace {

// Rows are separated by "/", with "O" for a live cell and "." for a dead one. The name is the
// lookup key.
struct Pattern {
    const char* name;
    const char* rows;
    const char* note;
};

const Pattern kPatterns[] = {
    {"R-pentomino", ".OO/OO./.O.", "R-pentomino: five cells that take 1,103 generations to settle down."},
    {"Glider", ".O./..O/OOO", "Glider: travels diagonally across the grid forever."},
    {"Blinker", "OOO", "Blinker: the smallest oscillator, period 2."},
    {"Toad", ".OOO/OOO.", "Toad: an oscillator with period 2."},
    {"Beacon", "OO../OO../..OO/..OO", "Beacon: an oscillator with period 2."},
    {"Block", "OO/OO", "Block: a still life that never changes."},
    {"Beehive", ".OO./O..O/.OO.", "Beehive: a still life that never changes."},
    {"Pulsar",
     "..OOO...OOO../............./O....O.O....O/O....O.O....O/O....O.O....O/..OOO...OOO../............./"
     "..OOO...OOO../O....O.O....O/O....O.O....O/O....O.O....O/............./..OOO...OOO..",
     "Pulsar: an oscillator with period 3."},
    {"Pentadecathlon", "..O....O../OO.OOOO.OO/..O....O..", "Pentadecathlon: an oscillator with period 15."},
    {"Lightweight spaceship", ".O..O/O..../O...O/OOOO.", "Lightweight spaceship: travels horizontally."},
    {"Acorn", ".O...../...O.../OO..OOO", "Acorn: a small seed that grows for over 5,000 generations."},
    {"Diehard", "......O./OO....../.O...OOO", "Diehard: vanishes completely after 130 generations."},
    {"Gosper glider gun",
     "........................O.........../......................O.O.........../"
     "............OO......OO............OO/...........O...O....OO............OO/"
     "OO........O.....O...OO............../OO........O...O.OO....O.O.........../"
     "..........O.....O.......O.........../...........O...O..................../"
     "............OO......................",
     "Gosper glider gun: fires a new glider every 30 generations. It needs a wide grid."},
};

// Compares names without regard to case and returns null for an unknown one, which PatternText and
// PatternNote turn into an empty string.
const Pattern* Find(const QString& name)
{
    for (const Pattern& p : kPatterns)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

} // namespace

void LifeBoard::SetCell(qint64 c, qint64 r, bool alive)
{
    // There is no range check, so the caller must pass a cell on the board.
    unsigned char& cell = mCells[size_t(r * mCols + c)];
    // An unchanged cell returns early; otherwise setting a live cell again would count it twice.
    if ((cell != 0) == alive)
        return;
    cell = alive ? 1 : 0;
    mLive += alive ? 1 : -1;
}

QSize LifeBoard::WantedSize(int width, int height, int cellSize)
{
    const int s = std::max(1, cellSize);
    // Only whole cells count: 805 pixels at cell size 10 give 80 columns. At least one cell
    // remains in each direction.
    return QSize(std::max(1, width / s), std::max(1, height / s));
}

void LifeBoard::Fit(qint64 cols, qint64 rows)
{
    if (cols == mCols && rows == mRows)
        return;
    std::vector<unsigned char> cells(size_t(cols * rows), 0);
    qint64 live = 0;
    // The overlap keeps its coordinates from the top-left corner. Cells beyond the new edges are
    // lost and added ones start dead.
    const qint64 keepCols = std::min(cols, mCols);
    const qint64 keepRows = std::min(rows, mRows);
    for (qint64 r = 0; r < keepRows; ++r)
        for (qint64 c = 0; c < keepCols; ++c) {
            const unsigned char v = mCells[size_t(r * mCols + c)];
            cells[size_t(r * cols + c)] = v;
            // Cells hold only 0 or 1, so adding the values counts the live ones.
            live += v;
        }
    mCells.swap(cells);
    // Step writes cols * rows cells into this vector, so it has to grow and shrink with the board.
    mNext.assign(mCells.size(), 0);
    mCols = cols;
    mRows = rows;
    mLive = live;
}

void LifeBoard::Clear()
{
    std::fill(mCells.begin(), mCells.end(), 0);
    mGeneration = 0;
    mLive = 0;
}

int LifeBoard::CountNeighbors(qint64 c, qint64 r) const
{
    int n = 0;
    for (qint64 dr = -1; dr <= 1; ++dr)
        for (qint64 dc = -1; dc <= 1; ++dc)
            if ((dc || dr) && Contains(c + dc, r + dr) && Cell(c + dc, r + dr))
                ++n;
    return n;
}

void LifeBoard::Step()
{
    const qint64 cols = mCols, rows = mRows;
    const unsigned char* cur = mCells.data();
    unsigned char* next = mNext.data();
    qint64 live = 0;
    for (qint64 r = 0; r < rows; ++r) {
        // A missing row above or below is null and adds nothing to the column sums, which gives
        // the same dead border as CountNeighbors.
        const unsigned char* above = r > 0 ? cur + (r - 1) * cols : nullptr;
        const unsigned char* row = cur + r * cols;
        const unsigned char* below = r + 1 < rows ? cur + (r + 1) * cols : nullptr;
        // Column sums of the three rows, slid along the row.
        auto column = [&](qint64 c) -> int {
            if (c < 0 || c >= cols)
                return 0;
            return (above ? above[c] : 0) + row[c] + (below ? below[c] : 0);
        };
        int left = 0, mid = column(0);
        for (qint64 c = 0; c < cols; ++c) {
            const int right = column(c + 1);
            // The three sums cover the whole 3 x 3 block, so the cell itself is taken off. In a
            // horizontal row of three, the middle cell has 1 + 1 + 1 - 1 = 2 and lives on, an end
            // cell has 1 and dies, and the dead cell above the middle has 3 and is born.
            const int n = left + mid + right - row[c];
            const unsigned char alive = (n == 3 || (n == 2 && row[c])) ? 1 : 0;
            next[r * cols + c] = alive;
            live += alive;
            left = mid;
            mid = right;
        }
    }
    // Swapping avoids a copy. The old generation left in mNext needs no clearing, because the next
    // step overwrites each of its cells.
    mCells.swap(mNext);
    mLive = live;
    ++mGeneration;
}

void LifeBoard::RandomFill(std::mt19937_64& random)
{
    // One of four equally likely values means alive, so about a quarter of the cells start alive.
    // The order of the loops decides which cell gets which draw, so changing it changes the board
    // a given seed produces.
    std::uniform_int_distribution<int> draw(0, 3);
    qint64 live = 0;
    // Column by column, as the board is walked everywhere else.
    for (qint64 c = 0; c < mCols; ++c)
        for (qint64 r = 0; r < mRows; ++r) {
            const unsigned char alive = draw(random) == 0 ? 1 : 0;
            mCells[size_t(r * mCols + c)] = alive;
            live += alive;
        }
    mLive = live;
    mGeneration = 0;
}

QString LifeBoard::LoadPattern(const QString& name)
{
    // The board is cleared before the size check, so a pattern that does not fit leaves it empty.
    // An unknown name also does: its empty text splits into one empty row, no cell is set and the
    // returned note is empty.
    Clear();
    const QStringList rows = PatternText(name).split(QLatin1Char('/'));
    qint64 w = 0;
    for (const QString& row : rows)
        w = std::max<qint64>(w, row.size());
    const qint64 h = rows.size();
    if (w > mCols || h > mRows)
        return name + QStringLiteral(" is too big for this window. Make the cells smaller or the window larger.");
    // Centres the pattern, rounding towards the top left: a 3 x 3 pattern on 80 x 60 cells starts
    // at column 38, row 28.
    const qint64 left = (mCols - w) / 2;
    const qint64 top = (mRows - h) / 2;
    for (qint64 i = 0; i < h; ++i)
        for (qint64 j = 0; j < rows[i].size(); ++j)
            if (rows[i][j] == QLatin1Char('O') || rows[i][j] == QLatin1Char('o'))
                SetCell(left + j, top + i, true);
    return PatternNote(name);
}

QString LifeBoard::CounterLine() const
{
    return QStringLiteral("Generation ") + QString::number(mGeneration) + QStringLiteral("   Alive ")
        + QString::number(mLive);
}

void LifeBoard::Render(QImage& image, QRgb alive, QRgb dead) const
{
    // One pixel stands for one cell. The caller's image is reused while size and format match, and
    // the format must be 32-bit because the rows are written as QRgb.
    if (image.width() != mCols || image.height() != mRows || image.format() != QImage::Format_RGB32)
        image = QImage(int(mCols), int(mRows), QImage::Format_RGB32);
    for (qint64 r = 0; r < mRows; ++r) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(r)));
        const unsigned char* row = mCells.data() + r * mCols;
        for (qint64 c = 0; c < mCols; ++c)
            line[c] = row[c] ? alive : dead;
    }
}

QStringList LifeBoard::PatternNames()
{
    QStringList names;
    for (const Pattern& p : kPatterns)
        names << QString::fromLatin1(p.name);
    return names;
}

QString LifeBoard::PatternText(const QString& name)
{
    const Pattern* p = Find(name);
    return p ? QString::fromLatin1(p->rows) : QString();
}

QString LifeBoard::PatternNote(const QString& name)
{
    const Pattern* p = Find(name);
    return p ? QString::fromLatin1(p->note) : QString();
}

int LifeBoard::PeriodFor(int speed)
{
    // Falls by 10 per speed step: speed 1 gives 1000, 50 gives 510 and 99 gives 20, where it stays
    // for higher speeds.
    return std::max(20, 1000 - (speed - 1) * 10);
}
