/*
 * Runs a cellular automaton view: the controls, the canvas and the timer act on one LifeBoard, and
 * Paint draws it. The board's size follows the canvas and the cell-size slider through EnsureGrid,
 * which stepping, random filling, loading and painting call before they touch cells. Opening
 * merely marks a pattern load as pending, and the first paint carries it out. While running, each
 * timer shot goes through Tick, which steps the board and arms the next shot. Loading, clearing
 * and random filling stop the run.
 */
#include "tools/fun/ui/GameOfLifeUI.h"
#include "ui/Appearance.h"
#include "tools/fun/ui/FunCanvas.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

using namespace ToolWidgets;

namespace {

// The static timer starts at the first call, so readings count from there and are meaningful as
// differences, not as times of day.
double MonotonicMicroseconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Never 0, which means "not hidden yet".
    return double(timer.nsecsElapsed()) / 1000.0 + 1;
}
} // namespace

GameOfLifeUI::GameOfLifeUI(QWidget* parent) : KitView(parent), clock(MonotonicMicroseconds)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 76));
    mStartButton = MakeButton(card, QStringLiteral("StartButton"), QStringLiteral("Start"));
    mStepButton = MakeButton(card, QStringLiteral("StepButton"), QStringLiteral("Step"));
    mClearButton = MakeButton(card, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    mRandomButton = MakeButton(card, QStringLiteral("RandomButton"), QStringLiteral("Random"));
    QLabel* patternLabel = MakeLabel(card, QStringLiteral("PatternLabel"), QStringLiteral("Pattern:"));
    mPatternMenu = new QComboBox(card);
    mPatternMenu->setObjectName(QStringLiteral("PatternMenu"));
    QLabel* speedLabel = MakeLabel(card, QStringLiteral("SpeedLabel"), QStringLiteral("Speed"));
    mSpeedSlider = MakeSlider(card, QStringLiteral("SpeedSlider"), 1, 100, 60, 10);
    QLabel* sizeLabel = MakeLabel(card, QStringLiteral("SizeLabel"), QStringLiteral("Cell size"));
    mSizeSlider = MakeSlider(card, QStringLiteral("SizeSlider"), 4, 40, 12, 4);
    mGenerationLabel = MakeLabel(card, QStringLiteral("GenerationLabel"), QStringLiteral("Generation 0"));
    mGenerationLabel->setAlignment(Qt::AlignCenter);
    Place({{mStartButton, QRect(12, 12, 70, 20)},
           {mStepButton, QRect(90, 12, 60, 20)},
           {mClearButton, QRect(158, 12, 60, 20)},
           {mRandomButton, QRect(226, 12, 70, 20)},
           {patternLabel, QRect(316, 13, 56, 20)},
           {mPatternMenu, QRect(374, 11, 200, 22)},
           {speedLabel, QRect(12, 46, 44, 20)},
           {mSpeedSlider, QRect(58, 45, 150, 23)},
           {sizeLabel, QRect(228, 46, 56, 20)},
           {mSizeSlider, QRect(286, 45, 150, 23)},
           {mGenerationLabel, QRect(456, 46, 276, 20), TopWide}});
    mCanvas = new FunCanvas(this, QStringLiteral("LifeCanvas"));
    Place(mCanvas, QRect(4, 88, 736, 618), Fill);
    AddStatusLine(QRect(12, 714, 720, 20), BottomWide);
    mTimer = new QTimer(this);
    mTimer->setObjectName(QStringLiteral("LifeTimer"));
    // Tick arms the next shot after the board has moved on, so a slow step can't make timeouts
    // pile up.
    mTimer->setSingleShot(true);
    // Holds until UpdatePeriod applies the slider's period on opening.
    mTimer->setInterval(100);

    mCanvas->onPaint = [this](QPainter& p) { Paint(p); };
    mCanvas->onPress = [this](QMouseEvent* e) {
        PressCell(int(e->position().x()), int(e->position().y()));
        return true;
    };
    mCanvas->onDrag = [this](QMouseEvent* e) { DragCell(int(e->position().x()), int(e->position().y())); };
    connect(mStartButton, &QPushButton::clicked, this, [this] { mRunning ? StopRunning() : StartRunning(); });
    connect(mStepButton, &QPushButton::clicked, this, &GameOfLifeUI::StepOnce);
    connect(mClearButton, &QPushButton::clicked, this, [this] {
        SetStatus(QStringLiteral("Click or drag on the grid to draw cells."), false);
        ClearGrid();
    });
    connect(mRandomButton, &QPushButton::clicked, this, &GameOfLifeUI::RandomFill);
    connect(mPatternMenu, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the menu has no selection, and then there is no pattern to load.
        if (index >= 0)
            LoadPattern(mPatternMenu->itemText(index));
    });
    connect(mSpeedSlider, &QSlider::valueChanged, this, &GameOfLifeUI::UpdatePeriod);
    // A repaint is enough, since Paint refits the board to the new cell size.
    connect(mSizeSlider, &QSlider::valueChanged, mCanvas, qOverload<>(&QWidget::update));
    connect(mTimer, &QTimer::timeout, this, &GameOfLifeUI::Tick);
}

void GameOfLifeUI::Event_Opening()
{
    {
        // The first paint loads the selected pattern for the canvas's real size.
        const QSignalBlocker block(mPatternMenu);
        // With signals on, filling the menu would load a pattern at once instead of leaving it to
        // the paint.
        mPatternMenu->clear();
        mPatternMenu->addItems(LifeBoard::PatternNames());
        mPatternMenu->setCurrentIndex(0);
    }
    mPending = true;
    SetStatus(QString(), false);
    UpdatePeriod();
}

QString GameOfLifeUI::SampleRequested()
{
    {
        // Blocked so the pattern loads once: a changed index would already trigger a load, while
        // an unchanged one would trigger none, hence the direct call below.
        const QSignalBlocker block(mPatternMenu);
        mPatternMenu->setCurrentIndex(0);
    }
    LoadPattern(mPatternMenu->currentText());
    return {};
}

void GameOfLifeUI::ClearRequested()
{
    ClearGrid();
}

// Works out the size anew on each call, so a resized canvas needs no handler of its own: the next
// paint or step fits the board.
void GameOfLifeUI::EnsureGrid()
{
    const QSize size = LifeBoard::WantedSize(mCanvas->width(), mCanvas->height(), mSizeSlider->value());
    mBoard.Fit(size.width(), size.height());
}

// Leaves the status text alone, so the Clear button and LoadPattern can each show their own
// message.
void GameOfLifeUI::ClearGrid()
{
    StopRunning();
    mBoard.Clear();
    UpdateLabels();
    mCanvas->update();
}

void GameOfLifeUI::StepOnce()
{
    EnsureGrid();
    mBoard.Step();
    UpdateLabels();
    mCanvas->update();
}

void GameOfLifeUI::RandomFill()
{
    StopRunning();
    EnsureGrid();
    std::random_device seed;
    // Each draw gives 32 bits; one fills the upper half of the seed and the other the lower half.
    std::mt19937_64 random((quint64(seed()) << 32) ^ seed());
    mBoard.RandomFill(random);
    SetStatus(QStringLiteral("Random start."), false);
    UpdateLabels();
    mCanvas->update();
}

void GameOfLifeUI::LoadPattern(const QString& name)
{
    // Fitted first, so the pattern goes onto a board of the current size; ClearGrid then ends a
    // run and removes the old cells.
    EnsureGrid();
    ClearGrid();
    SetStatus(mBoard.LoadPattern(name), false);
    UpdateLabels();
    mCanvas->update();
}

void GameOfLifeUI::UpdateLabels()
{
    mGenerationLabel->setText(mBoard.CounterLine());
}

void GameOfLifeUI::UpdatePeriod()
{
    // Qt restarts an active timer with the new interval, so a speed change takes effect in the
    // middle of a run.
    mTimer->setInterval(LifeBoard::PeriodFor(mSpeedSlider->value()));
}

void GameOfLifeUI::StartRunning()
{
    // Forgets a hidden spell from an earlier run, which would otherwise count toward the
    // five-minute limit.
    mHiddenSince = 0;
    mRunning = true;
    mTimer->start();
    mStartButton->setText(QStringLiteral("Stop"));
    // Stepping by hand is off while the timer steps; StopRunning turns it on again.
    mStepButton->setEnabled(false);
}

void GameOfLifeUI::StopRunning()
{
    mRunning = false;
    mTimer->stop();
    mStartButton->setText(QStringLiteral("Start"));
    mStepButton->setEnabled(true);
}

// Takes one step per shot and goes on while the view is hidden, until five minutes have passed.
// mHiddenSince holds the clock reading of the first hidden tick, and a visible tick resets it to
// 0. For example, a first hidden tick at 2,000,000 and a clock now at 302,500,000 differ by
// 300,500,000 microseconds, which is over the limit, so the run ends without another step.
void GameOfLifeUI::Tick()
{
    if (isVisible()) {
        mHiddenSince = 0;
    } else if (mHiddenSince == 0) {
        mHiddenSince = clock();
    } else if (clock() - mHiddenSince > 300000000.0) {
        StopRunning();
        SetStatus(QStringLiteral("Stopped after running for 5 minutes in the background."), false);
        return;
    }
    StepOnce();
    // A direct call while stopped takes its step without starting the timer.
    if (mRunning)
        mTimer->start();
}

// The pressed cell flips, and its new value is what a following drag paints: starting on a dead
// cell draws, starting on a live one erases. With a cell size of 12, a press at (30, 50) hits
// column 2, row 4.
void GameOfLifeUI::PressCell(int x, int y)
{
    const int s = mSizeSlider->value();
    const qint64 c = x / s, r = y / s;
    if (!mBoard.Contains(c, r))
        return;
    mDrawValue = !mBoard.Cell(c, r);
    mBoard.SetCell(c, r, mDrawValue);
    UpdateLabels();
    mCanvas->update();
}

// Writes the value kept by PressCell instead of flipping, so several moves inside one cell leave
// it stable.
void GameOfLifeUI::DragCell(int x, int y)
{
    const int s = mSizeSlider->value();
    const qint64 c = x / s, r = y / s;
    if (!mBoard.Contains(c, r))
        return;
    mBoard.SetCell(c, r, mDrawValue);
    UpdateLabels();
    mCanvas->update();
}

void GameOfLifeUI::Paint(QPainter& p)
{
    EnsureGrid();
    if (mPending) {
        // Cleared so the load happens once; left set, each repaint would reload the pattern and
        // wipe out drawn cells.
        mPending = false;
        LoadPattern(mPatternMenu->currentText());
    }
    const int s = mSizeSlider->value();
    const bool dark = Appearance::IsDark();
    const QColor background = dark ? QColor(28, 28, 30) : QColor(255, 255, 255);
    const QColor live = dark ? QColor(10, 132, 255) : QColor(0, 90, 200);
    const QColor grid = dark ? QColor(58, 58, 60) : QColor(225, 225, 228);
    // The canvas isn't erased by Qt, so this fill also covers whatever the cells don't reach.
    p.fillRect(mCanvas->rect(), background);
    // One pixel per cell, scaled without smoothing.
    mBoard.Render(mImage, live.rgb(), background.rgb());
    const int w = int(mBoard.Cols()) * s, h = int(mBoard.Rows()) * s;
    p.drawImage(QRect(0, 0, w, h), mImage);
    // At size 4 a line would take a quarter of a cell's width, so small cells go without a grid.
    if (s >= 8) {
        p.setPen(grid);
        // Runs up to the count itself to add the closing line: 3 columns need 4 lines.
        for (qint64 k = 0; k <= mBoard.Cols(); ++k)
            p.drawLine(int(k) * s, 0, int(k) * s, h);
        for (qint64 k = 0; k <= mBoard.Rows(); ++k)
            p.drawLine(0, int(k) * s, w, int(k) * s);
    }
}
