/*
 * Draws fractals into an image the size of the canvas and lets the user zoom, pan, recolour and
 * save them. Menus, buttons and mouse callbacks change the state in mEngine and then call
 * StartRender, which draws a coarse picture at once. A timer then calls RenderTick to redraw it in
 * bands, in two finer passes, with control returning to the event loop between bands. Everything
 * runs on the UI thread and shares mPicture, so a new StartRender simply replaces the pass in
 * progress. Event_Opening must finish its setup before the menu handlers and Arrange may render,
 * which mReady guards.
 */
#include "tools/fun/ui/FractalUI.h"
#include "app/Dialogs.h"
#include "common/FileIO.h"
#include "tools/fun/ui/FunCanvas.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

using namespace ToolWidgets;

namespace {
// One Julia constant, x + yi, with the text its menu row shows.
struct JuliaPreset {
    const char* text;
    double x, y;
};
// The index here is the row in the Julia menu. Event_Opening also sets the constant of row 0 by
// hand, so a change to the first entry has to be made there too.
const JuliaPreset kPresets[] = {
    {"-0.8 + 0.156i", -0.8, 0.156},       {"-0.4 + 0.6i", -0.4, 0.6},
    {"0.285 + 0.01i", 0.285, 0.01},       {"-0.70176 - 0.3842i", -0.70176, -0.3842},
    {"-0.835 - 0.2321i", -0.835, -0.2321}, {"0.355 + 0.355i", 0.355, 0.355},
    {"-0.123 + 0.745i (rabbit)", -0.123, 0.745},
};
// The row after the seven presets (0 to 6), which stands for a constant picked with the mouse. It
// has to equal the number of entries in kPresets, since Event_Opening adds that row right after
// them.
constexpr int kPickedRow = 7;

QComboBox* MakeMenu(QWidget* parent, const QString& name)
{
    auto* menu = new QComboBox(parent);
    menu->setObjectName(name);
    return menu;
}
} // namespace

FractalUI::FractalUI(QWidget* parent) : KitView(parent)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 76));
    QLabel* fractalLabel = MakeLabel(card, QStringLiteral("FractalLabel"), QStringLiteral("Fractal"));
    mFractalMenu = MakeMenu(card, QStringLiteral("FractalMenu"));
    QLabel* juliaLabel = MakeLabel(card, QStringLiteral("JuliaLabel"), QStringLiteral("Julia c"));
    mJuliaMenu = MakeMenu(card, QStringLiteral("JuliaMenu"));
    QLabel* paletteLabel = MakeLabel(card, QStringLiteral("PaletteLabel"), QStringLiteral("Palette"));
    mPaletteMenu = MakeMenu(card, QStringLiteral("PaletteMenu"));
    QLabel* iterLabel = MakeLabel(card, QStringLiteral("IterLabel"), QStringLiteral("Iterations"));
    mIterSlider = new QSlider(Qt::Horizontal, card);
    mIterSlider->setObjectName(QStringLiteral("IterSlider"));
    mIterSlider->setRange(50, 2000);
    mIterSlider->setValue(200);
    mIterSlider->setSingleStep(1);
    mIterSlider->setPageStep(100);
    mIterSlider->setTracking(true);
    mIterValue = MakeLabel(card, QStringLiteral("IterValue"), QStringLiteral("200"));
    mAutoCheck = MakeCheck(card, QStringLiteral("AutoCheck"), QStringLiteral("Auto"), true);
    mZoomInButton = MakeButton(card, QStringLiteral("ZoomInButton"), QStringLiteral("Zoom In"));
    mZoomOutButton = MakeButton(card, QStringLiteral("ZoomOutButton"), QStringLiteral("Zoom Out"));
    mResetButton = MakeButton(card, QStringLiteral("ResetButton"), QStringLiteral("Reset"));
    mSaveButton = MakeButton(card, QStringLiteral("SaveButton"), QStringLiteral("Save PNG..."));
    Place({{fractalLabel, QRect(12, 13, 48, 20)},
           {mFractalMenu, QRect(62, 11, 130, 22)},
           {juliaLabel, QRect(204, 13, 50, 20)},
           {mJuliaMenu, QRect(256, 11, 170, 22)},
           {paletteLabel, QRect(438, 13, 50, 20)},
           {mPaletteMenu, QRect(490, 11, 110, 22)},
           {iterLabel, QRect(12, 46, 64, 20)},
           {mIterSlider, QRect(78, 45, 140, 23)},
           {mIterValue, QRect(220, 46, 40, 20)},
           {mAutoCheck, QRect(264, 46, 60, 20)},
           {mZoomInButton, QRect(336, 45, 72, 20)},
           {mZoomOutButton, QRect(414, 45, 76, 20)},
           {mResetButton, QRect(496, 45, 60, 20)},
           {mSaveButton, QRect(562, 45, 100, 20)}});
    mCanvas = new FunCanvas(this, QStringLiteral("FractalCanvas"));
    mCanvas->setCursor(Qt::CrossCursor);
    Place(mCanvas, QRect(4, 88, 736, 618), Fill);
    AddStatusLine(QRect(12, 714, 720, 20), BottomWide);
    mTimer = new QTimer(this);
    mTimer->setObjectName(QStringLiteral("RenderTimer"));
    // Each timeout draws one band, and input and painting get their turn in between.
    mTimer->setInterval(1);

    mCanvas->onPaint = [this](QPainter& p) {
        p.fillRect(mCanvas->rect(), Qt::black);
        if (!mPicture.isNull())
            p.drawImage(0, 0, mPicture);
    };
    // The result is PressCanvas's: true when a drag has begun, false when the press picked a Julia
    // constant. Shift counts if either the event or the current keyboard state reports it.
    mCanvas->onPress = [this](QMouseEvent* e) {
        const bool shift = (e->modifiers() | QGuiApplication::queryKeyboardModifiers()) & Qt::ShiftModifier;
        return PressCanvas(int(e->position().x()), int(e->position().y()), shift);
    };
    mCanvas->onDrag = [this](QMouseEvent* e) { DragCanvas(int(e->position().x()), int(e->position().y())); };
    // Dragging draws only the coarse picture, so the release starts the finer passes.
    mCanvas->onRelease = [this](QMouseEvent*) { StartRender(true); };
    mCanvas->onWheel = [this](QWheelEvent* e) {
        // One notch is 120; up (away from the user) zooms in.
        const int steps = -e->angleDelta().y() / 120;
        // A delta of 120 gives -1 and one of -240 gives 2; Wheel turns the sign round again. A
        // small delta such as 40 divides to 0 and is raised to a whole step, -1, so fine scrolling
        // still zooms. A purely sideways scroll passes 0, which Wheel declines.
        const QPointF at = e->position();
        return Wheel(e->angleDelta().y() == 0 ? 0 : (steps == 0 ? (e->angleDelta().y() > 0 ? -1 : 1) : steps),
                     int(at.x()), int(at.y()));
    };

    connect(mFractalMenu, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!mReady)
            return;
        // The menu row is used directly as the engine's kind, so KindNames has to list the names
        // in the order of those values.
        mEngine.kind = row;
        ResetView();
        StartRender(true);
    });
    connect(mJuliaMenu, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!mReady)
            return;
        // The picked row and -1 (no selection) fall outside this range and leave the engine's
        // constant as it is. A new constant matters on screen only while Julia is shown, hence the
        // test before rendering.
        if (row >= 0 && row < kPickedRow) {
            mEngine.juliaX = kPresets[row].x;
            mEngine.juliaY = kPresets[row].y;
        }
        if (mEngine.kind == FractalEngine::Julia)
            StartRender(true);
    });
    connect(mPaletteMenu, &QComboBox::currentIndexChanged, this, [this](int row) {
        if (!mReady)
            return;
        mEngine.BuildPalette(row);
        StartRender(true);
    });
    auto limitChanged = [this] {
        if (mReady)
            StartRender(true);
    };
    connect(mIterSlider, &QSlider::valueChanged, this, limitChanged);
    connect(mAutoCheck, &QCheckBox::toggled, this, limitChanged);
    // The buttons zoom about the middle of the picture, the wheel about the pointer.
    connect(mZoomInButton, &QPushButton::clicked, this,
            [this] { ZoomBy(2, mPicture.width() / 2.0, mPicture.height() / 2.0); });
    connect(mZoomOutButton, &QPushButton::clicked, this,
            [this] { ZoomBy(0.5, mPicture.width() / 2.0, mPicture.height() / 2.0); });
    connect(mResetButton, &QPushButton::clicked, this, [this] {
        ResetView();
        StartRender(true);
    });
    connect(mSaveButton, &QPushButton::clicked, this, &FractalUI::SavePicture);
    connect(mTimer, &QTimer::timeout, this, &FractalUI::RenderTick);
}

void FractalUI::Event_Opening()
{
    {
        // Filling the menus changes their index several times. The signals stay blocked until all
        // three are filled, and the engine is then set up explicitly below.
        const QSignalBlocker a(mFractalMenu), b(mJuliaMenu), c(mPaletteMenu);
        mFractalMenu->clear();
        mFractalMenu->addItems(FractalEngine::KindNames());
        mFractalMenu->setCurrentIndex(0);
        mJuliaMenu->clear();
        for (const JuliaPreset& p : kPresets)
            mJuliaMenu->addItem(QString::fromLatin1(p.text));
        mJuliaMenu->addItem(QStringLiteral("Picked from Mandelbrot"));
        mJuliaMenu->setCurrentIndex(0);
        mPaletteMenu->clear();
        mPaletteMenu->addItems(FractalEngine::PaletteNames());
        mPaletteMenu->setCurrentIndex(0);
    }
    mEngine.juliaX = -0.8;
    mEngine.juliaY = 0.156;
    mEngine.BuildPalette(mPaletteMenu->currentIndex());
    ResetView();
    // Set only once the constant, palette and view are in place; until then Arrange and the
    // handlers that check it do nothing.
    mReady = true;
    StartRender(true);
}

void FractalUI::Arrange()
{
    if (mReady)
        StartRender(true);
}

void FractalUI::ResetView()
{
    mEngine.ResetView(mCanvas->width());
}

void FractalUI::StartRender(bool progressive)
{
    const int w = std::max(1, mCanvas->width());
    const int h = std::max(1, mCanvas->height());
    // Needed even for a coarse-only render: a timer left running would go on refining from the old
    // row and pass during a drag.
    mTimer->stop();
    // After a resize the engine gets the old and new widths to adapt its scale. The first render
    // has no old picture and skips this, as ResetView has already used the canvas width.
    if (mPicture.isNull() || mPicture.width() != w || mPicture.height() != h) {
        if (!mPicture.isNull() && mPicture.width() >= 1)
            mEngine.Rescale(mPicture.width(), w);
        mPicture = QImage(w, h, QImage::Format_RGB32);
    }
    mIterValue->setText(QString::number(mIterSlider->value()));
    // Kept for the whole render so that the coarse picture and both finer passes use the same
    // limit. The label above shows the slider's own value, which Auto may cause to differ from
    // this one.
    mIterations = mEngine.EffectiveIterations(mIterSlider->value(), mAutoCheck->isChecked());
    mStarted.start();
    // The coarse pass covers every row before the canvas is repainted, so a newly created image,
    // whose pixels start out undefined, is filled before it is shown.
    mEngine.RenderRows(mPicture, 0, h - 1, 6, mIterations);
    mCanvas->update();
    UpdateStatus(false);
    if (progressive) {
        mNextRow = 0;
        mPass = 0;
        mTimer->start();
    }
}

void FractalUI::RenderTick()
{
    const int h = mPicture.height();
    const int b = mPass == 0 ? 2 : 1;
    // With mChunk at 4, the first pass draws rows 0 to 7 and the second rows 0 to 3 in their first
    // band. Doubling the chunk in the first pass keeps each band starting on an even row, in line
    // with its step of 2. The chunk must be at least 1, or mNextRow would not advance.
    const int last = std::min(h - 1, b * mChunk + mNextRow - 1);
    QElapsedTimer tick;
    tick.start();
    mEngine.RenderRows(mPicture, mNextRow, last, b, mIterations);
    // The band's time is passed in microseconds. The new chunk carries over into later passes and
    // renders, as StartRender does not reset it.
    mChunk = FractalEngine::NextChunk(mChunk, double(tick.nsecsElapsed()) / 1000.0);
    mNextRow = last + 1;
    mCanvas->update();
    if (mNextRow >= h) {
        // The end of the first finer pass goes back to the top for the second; the end of that one
        // stops the timer and reports the render as finished.
        if (mPass == 0) {
            mPass = 1;
            mNextRow = 0;
        } else {
            mTimer->stop();
            UpdateStatus(true);
        }
    }
}

void FractalUI::ZoomBy(double factor, double px, double py)
{
    // When the engine returns false, the picture stays and a refinement in progress carries on.
    if (mEngine.ZoomBy(factor, px, py, mPicture.width(), mPicture.height()))
        StartRender(true);
}

bool FractalUI::PressCanvas(int x, int y, bool shift)
{
    if (shift && mEngine.kind == FractalEngine::Mandelbrot) {
        // Turns the pixel into a point of the plane: at a scale of 0.005, 100 pixels right of the
        // middle is centerX + 0.5. This has to come before the menu changes, because their
        // handlers run at once and the fractal menu's resets the view and renders with this
        // constant.
        mEngine.juliaX = (x - mPicture.width() / 2.0) * mEngine.scale + mEngine.centerX;
        mEngine.juliaY = (y - mPicture.height() / 2.0) * mEngine.scale + mEngine.centerY;
        mJuliaMenu->setCurrentIndex(kPickedRow);
        mFractalMenu->setCurrentIndex(FractalEngine::Julia);
        mEngine.kind = FractalEngine::Julia;
        ResetView();
        StartRender(true);
        return false;
    }
    mDragX = x;
    mDragY = y;
    return true;
}

void FractalUI::DragCanvas(int x, int y)
{
    // Subtracting makes the picture follow the pointer: 10 pixels to the right at a scale of 0.01
    // moves the centre 0.1 to the left. Each call counts only the movement since the last one, so
    // the stored position is updated below.
    mEngine.centerX -= (x - mDragX) * mEngine.scale;
    mEngine.centerY -= (y - mDragY) * mEngine.scale;
    mDragX = x;
    mDragY = y;
    StartRender(false);
}

bool FractalUI::Wheel(int deltaY, int x, int y)
{
    if (deltaY == 0)
        return false;
    // A step of -1 zooms by 1.2, a step of 2 by 1.2 to the power -2, about 0.69.
    ZoomBy(std::pow(1.2, -deltaY), x, y);
    return true;
}

void FractalUI::SavePicture()
{
    // A menu text such as "Burning Ship" becomes the suggested name burning-ship.png.
    QString name = mFractalMenu->currentText();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString file = Dialogs::Service().GetSaveFileName(this, name.toLower() + QStringLiteral(".png"));
    if (file.isEmpty())
        return;
    // Encoded whole first, then written in one checked step.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Stays empty on success; both the encoding and the writing step report failure through it.
    QString reason;
    if (!mPicture.save(&buffer, "PNG"))
        reason = QStringLiteral("the picture could not be written.");
    else
        Gearloft::WriteFileWhole(file, png, &reason);
    if (!reason.isEmpty()) {
        SetStatus(QStringLiteral("Could not save the image: ") + reason, true);
        return;
    }
    SetStatus(QStringLiteral("Saved ") + QFileInfo(file).fileName() + QStringLiteral("."), false);
}

void FractalUI::UpdateStatus(bool finished)
{
    // The time is in seconds, counted from the start of the coarse pass.
    SetStatus(mEngine.StatusText(mIterations, finished, double(mStarted.nsecsElapsed()) / 1e9), false);
}
