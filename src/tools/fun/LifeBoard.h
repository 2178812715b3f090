#pragma once
// The Game of Life board: a bounded grid of cells under B3/S23 with hard
// edges, the thirteen built-in patterns and the counter line. Two buffers
// are kept and swapped, so stepping allocates nothing.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <random>
#include <vector>

class LifeBoard {
public:
    qint64 Cols() const { return mCols; }
    qint64 Rows() const { return mRows; }
    qint64 Generation() const { return mGeneration; }
    qint64 LiveCount() const { return mLive; }

    bool Cell(qint64 c, qint64 r) const { return mCells[size_t(r * mCols + c)] != 0; }
    bool Contains(qint64 c, qint64 r) const { return c >= 0 && c < mCols && r >= 0 && r < mRows; }
    void SetCell(qint64 c, qint64 r, bool alive);

    // Board size for a canvas of width x height pixels at cell size S: at
    // least one column and one row.
    static QSize WantedSize(int width, int height, int cellSize);
    // Resizes keeping the cells that lie in both sizes at their indices;
    // the generation is kept.
    void Fit(qint64 cols, qint64 rows);
    // Every cell dead at the same size; generation 0.
    void Clear();
    // Live neighbours among the eight around (c, r); off-board counts dead.
    int CountNeighbors(qint64 c, qint64 r) const;
    // One generation; the generation number rises by one.
    void Step();
    // Each cell alive with probability 1/4 (a draw of 0 from 0..3);
    // generation 0.
    void RandomFill(std::mt19937_64& random);
    // Empties the board and centres the named pattern. Returns the status
    // text: the pattern's note, the too-big message (board left empty), or
    // an empty text for an unknown name.
    QString LoadPattern(const QString& name);

    // "Generation 12   Alive 40"
    QString CounterLine() const;
    // One pixel per cell (alive/dead colours), to draw scaled without
    // smoothing. Reuses image when it already has the board's size.
    void Render(QImage& image, QRgb alive, QRgb dead) const;

    static QStringList PatternNames();
    static QString PatternText(const QString& name);
    static QString PatternNote(const QString& name);
    // Timer period in ms for a speed of 1..100.
    static int PeriodFor(int speed);

private:
    qint64 mCols = 0;
    qint64 mRows = 0;
    qint64 mGeneration = 0;
    qint64 mLive = 0;
    std::vector<unsigned char> mCells;
    std::vector<unsigned char> mNext;
};
