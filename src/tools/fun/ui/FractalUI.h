/*
 * Declares the view that connects the toolbar and the canvas to a FractalEngine. The engine holds
 * the centre, scale, kind and palette, while the view holds the image and the progress of the
 * current render. ResetView alone draws nothing, so its callers follow it with StartRender.
 */
#pragma once
// Fractal Explorer: the Mandelbrot set, Julia sets and the Burning Ship,
// rendered coarse to fine on a timer, zoomed, panned and saved as PNG.
#include "toolkit/KitView.h"
#include "tools/fun/FractalEngine.h"
#include <QElapsedTimer>
#include <QImage>

class FunCanvas;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QTimer;

class FractalUI : public KitView {
    Q_OBJECT
public:
    explicit FractalUI(QWidget* parent = nullptr);

    QComboBox* FractalMenu() const { return mFractalMenu; }
    QComboBox* JuliaMenu() const { return mJuliaMenu; }
    QComboBox* PaletteMenu() const { return mPaletteMenu; }
    QSlider* IterSlider() const { return mIterSlider; }
    QLabel* IterValue() const { return mIterValue; }
    QCheckBox* AutoCheck() const { return mAutoCheck; }
    QPushButton* ZoomInButton() const { return mZoomInButton; }
    QPushButton* ZoomOutButton() const { return mZoomOutButton; }
    QPushButton* ResetButton() const { return mResetButton; }
    QPushButton* SaveButton() const { return mSaveButton; }
    FunCanvas* FractalCanvas() const { return mCanvas; }
    QTimer* RenderTimer() const { return mTimer; }
    const FractalEngine& Engine() const { return mEngine; }
    const QImage& Picture() const { return mPicture; }
    qint64 Iterations() const { return mIterations; }
    int Pass() const { return mPass; }

    void ResetView();
    // False stops after the coarse picture, as used while dragging.
    void StartRender(bool progressive);
    void RenderTick();
    void ZoomBy(double factor, double px, double py);
    // Returns true if the press begins a drag; DragCanvas relies on the position stored here.
    bool PressCanvas(int x, int y, bool shift);
    void DragCanvas(int x, int y);
    bool Wheel(int deltaY, int x, int y);
    void SavePicture();

protected:
    void Event_Opening() override;
    void Arrange() override;

private:
    void UpdateStatus(bool finished);

    QComboBox* mFractalMenu;
    QComboBox* mJuliaMenu;
    QComboBox* mPaletteMenu;
    QSlider* mIterSlider;
    QLabel* mIterValue;
    QCheckBox* mAutoCheck;
    QPushButton* mZoomInButton;
    QPushButton* mZoomOutButton;
    QPushButton* mResetButton;
    QPushButton* mSaveButton;
    FunCanvas* mCanvas;
    QTimer* mTimer;
    FractalEngine mEngine;
    QImage mPicture;
    QElapsedTimer mStarted;
    // The limit in use for the current render, not the slider's value.
    qint64 mIterations = 0;
    // Band height in steps of the current pass, adjusted after each band.
    int mChunk = 4;
    int mNextRow = 0;
    // 0 draws in steps of 2 rows, 1 row by row.
    int mPass = 0;
    // Last pointer position of a drag, in canvas pixels.
    int mDragX = 0;
    int mDragY = 0;
    bool mReady = false;
};
