#pragma once
// Game of Life: the board on a canvas, edited with the mouse, seeded with a
// pattern or at random, run on a one-shot timer re-armed after each tick.
#include "toolkit/KitView.h"
#include "tools/fun/LifeBoard.h"
#include <functional>

class FunCanvas;
class QComboBox;
class QLabel;
class QSlider;
class QTimer;

class GameOfLifeUI : public KitView {
    Q_OBJECT
public:
    explicit GameOfLifeUI(QWidget* parent = nullptr);

    QPushButton* StartButton() const { return mStartButton; }
    QPushButton* StepButton() const { return mStepButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QPushButton* RandomButton() const { return mRandomButton; }
    QComboBox* PatternMenu() const { return mPatternMenu; }
    QSlider* SpeedSlider() const { return mSpeedSlider; }
    QSlider* SizeSlider() const { return mSizeSlider; }
    QLabel* GenerationLabel() const { return mGenerationLabel; }
    FunCanvas* LifeCanvas() const { return mCanvas; }
    QTimer* LifeTimer() const { return mTimer; }
    const LifeBoard& Board() const { return mBoard; }
    bool IsRunning() const { return mRunning; }

    // The monotonic clock in microseconds (tests replace it).
    std::function<double()> clock;

    void EnsureGrid();
    void ClearGrid();
    void StepOnce();
    void RandomFill();
    void LoadPattern(const QString& name);
    void StartRunning();
    void StopRunning();
    void Tick();
    void PressCell(int x, int y);
    void DragCell(int x, int y);

protected:
    void Event_Opening() override;
    QString SampleRequested() override;
    void ClearRequested() override;

private:
    void UpdateLabels();
    void UpdatePeriod();
    void Paint(QPainter& p);

    QPushButton* mStartButton;
    QPushButton* mStepButton;
    QPushButton* mClearButton;
    QPushButton* mRandomButton;
    QComboBox* mPatternMenu;
    QSlider* mSpeedSlider;
    QSlider* mSizeSlider;
    QLabel* mGenerationLabel;
    FunCanvas* mCanvas;
    QTimer* mTimer;
    LifeBoard mBoard;
    QImage mImage; // one pixel per cell, reused between paints
    bool mRunning = false;
    double mHiddenSince = 0;
    bool mPending = false;
    bool mDrawValue = false;
};
