/*
 * Drives the Game of Life, ASCII art and fractal views through their real widgets and checks
 * status text, labels and results. File dialogs are replaced by a fake that supplies paths and
 * records the suggested name. Timer slots are called directly, so runs and renders advance without
 * waiting, while image files opened through the button are awaited with a signal spy. Each test
 * builds its tool before the view that is opened on it.
 */
#include "FileSizeLimit.h"
#include "FakeDialogs.h"
#include "ViewTestSupport.h"
#include "tools/fun/ui/AsciiArtTool.h"
#include "tools/fun/ui/AsciiArtUI.h"
#include "tools/fun/ui/FractalTool.h"
#include "tools/fun/ui/FractalUI.h"
#include "tools/fun/ui/FunCanvas.h"
#include "tools/fun/ui/GameOfLifeTool.h"
#include "tools/fun/ui/GameOfLifeUI.h"
#include "EventWait.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The colour the status label must have after a failure, so an error is told apart from plain
// status by more than its words.
const QColor kError(220, 60, 50);

void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

QString Status(KitView* view)
{
    return view->StatusLabel()->text();
}

// Installs the fake for the length of a test. The destructor body runs before the member is
// destroyed, so the service pointer is cleared while the fake still exists. Declare it before the
// view, so that the view goes first.
struct DialogScope {
    FakeDialogs fake;
    DialogScope() { Dialogs::SetService(&fake); }
    ~DialogScope() { Dialogs::SetService(nullptr); }
};

// Paints the canvas once, as the first show does.
void PaintNow(QWidget* canvas)
{
    QImage target(canvas->size(), QImage::Format_RGB32);
    canvas->render(&target);
}

} // namespace

TEST(GameOfLifeView, FirstPaintRunAndEditing)
{
    GameOfLifeTool tool;
    auto view = OpenView<GameOfLifeUI>(tool);
    ASSERT_TRUE(view);
    PaintNow(view->LifeCanvas());
    EXPECT_EQ(view->GenerationLabel()->text(), QStringLiteral("Generation 0   Alive 5"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("R-pentomino: five cells that take 1,103 generations to settle down."));
    // 410 ms is the period LifeBoard::PeriodFor gives for speed 60.
    EXPECT_EQ(view->LifeTimer()->interval(), 410);
    EXPECT_EQ(view->PatternMenu()->count(), 13);

    Click(view->StartButton());
    EXPECT_TRUE(view->IsRunning());
    EXPECT_EQ(view->StartButton()->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(view->StepButton()->isEnabled());
    EXPECT_EQ(view->Board().Generation(), 0); // the first generation comes one period later
    // Calling the slot stands in for one timer period, so the generation count is exact and does
    // not depend on timing.
    view->Tick();
    EXPECT_EQ(view->Board().Generation(), 1);
    EXPECT_TRUE(view->LifeTimer()->isActive());
    Click(view->RandomButton()); // stops the run
    EXPECT_FALSE(view->IsRunning());
    EXPECT_EQ(view->StartButton()->text(), QStringLiteral("Start"));
    EXPECT_EQ(Status(view.get()), QStringLiteral("Random start."));

    Click(view->ClearButton());
    EXPECT_EQ(Status(view.get()), QStringLiteral("Click or drag on the grid to draw cells."));
    EXPECT_EQ(view->Board().LiveCount(), 0);
    // Press on a dead cell paints, a press on a live one erases along the drag.
    view->PressCell(5, 5);
    // The x positions 5, 17 and 29 are 12 pixels apart, so with 12-pixel cells they fall in
    // columns 0, 1 and 2 of the same row.
    view->DragCell(17, 5);
    view->DragCell(29, 5);
    EXPECT_EQ(view->Board().LiveCount(), 3);
    view->PressCell(5, 5);
    // The press chose erasing, so the drag clears the second cell as well. The cell at x = 29 is
    // not touched and remains the one live cell.
    view->DragCell(17, 5);
    EXPECT_EQ(view->Board().LiveCount(), 1);
    EXPECT_EQ(view->GenerationLabel()->text(), QStringLiteral("Generation 0   Alive 1"));

    view->SpeedSlider()->setValue(100);
    EXPECT_EQ(view->LifeTimer()->interval(), 20);

    // Hidden for more than five minutes: the run stops itself.
    double now = 1000;
    // A settable clock lets minutes pass at once. It counts microseconds: five minutes are
    // 300000000.
    view->clock = [&now] { return now; };
    view->StartRunning();
    view->hide();
    view->Tick();
    // 299 seconds hidden is still inside the limit; the 2 seconds added further down make 301 and
    // end the run at the next tick.
    now += 299000000;
    view->Tick();
    EXPECT_TRUE(view->IsRunning());
    now += 2000000;
    view->Tick();
    EXPECT_FALSE(view->IsRunning());
    EXPECT_EQ(Status(view.get()), QStringLiteral("Stopped after running for 5 minutes in the background."));

    // A pattern too big for the board.
    view->SizeSlider()->setValue(40);
    // At 40 pixels a cell the gun's 36 by 9 cells would need 1440 by 360 pixels.
    view->LoadPattern(QStringLiteral("Gosper glider gun"));
    EXPECT_EQ(Status(view.get()),
              QStringLiteral("Gosper glider gun is too big for this window. Make the cells smaller or the window larger."));
    EXPECT_EQ(view->Board().LiveCount(), 0);
}

TEST(AsciiArtView, SampleSettingsAndInputs)
{
    DialogScope dialogs;
    AsciiArtTool tool;
    auto view = OpenView<AsciiArtUI>(tool);
    ASSERT_TRUE(view);
    // Rows are height * columns / width, halved because characters are taller than wide, then
    // rounded: 200 * 100 / 300 / 2 = 33.3 gives 33.
    EXPECT_EQ(Status(view.get()), QStringLiteral("sample: 300 x 200 pixels shown as 100 x 33 characters."));
    // Splitting gives exactly 33 parts, so the text has no newline after its last row.
    EXPECT_EQ(view->Art().split(QLatin1Char('\n')).size(), 33);
    EXPECT_EQ(view->OutputArea()->toPlainText(), view->Art());
    EXPECT_EQ(view->CharsMenu()->currentText(), QStringLiteral("Standard"));

    view->WidthSlider()->setValue(20);
    EXPECT_EQ(view->WidthValue()->text(), QStringLiteral("20"));
    // 200 * 20 / 300 / 2 = 6.67 rounds up to 7.
    EXPECT_EQ(Status(view.get()), QStringLiteral("sample: 300 x 200 pixels shown as 20 x 7 characters."));
    view->CharsMenu()->setCurrentIndex(4);
    EXPECT_FALSE(view->Art().contains(QLatin1Char('@')));

    QApplication::clipboard()->setText(QStringLiteral("just text"));
    // Kept to show that neither a failed paste nor a failed open replaces the art already on
    // screen.
    const QString before = view->Art();
    Click(view->PasteButton());
    EXPECT_EQ(Status(view.get()), QStringLiteral("There is no image on the clipboard."));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
    EXPECT_EQ(view->Art(), before);

    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    // Closing flushes the text to disk before the view opens the file by name.
    f.close();
    // The spy has to exist before the click, or a quick signal could be missed. PictureReady also
    // comes when the file can't be read, which is why the failing open can be awaited too.
    QSignalSpy ready(view.get(), &AsciiArtUI::PictureReady);
    dialogs.fake.openFile = text;
    Click(view->OpenButton());
    ASSERT_TRUE(WaitForNext(ready));
    EXPECT_EQ(Status(view.get()), QStringLiteral("That file is not an image Gearloft can read."));
    EXPECT_EQ(view->Art(), before);

    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.save(png));
    // The slider still stands at 20 from the earlier step, and the expected size below is for 100
    // columns.
    view->WidthSlider()->setValue(100);
    dialogs.fake.openFile = png;
    Click(view->OpenButton());
    ASSERT_TRUE(WaitForNext(ready));
    // 480 * 100 / 640 / 2 = 37.5, and the half rounds up to 38.
    EXPECT_EQ(Status(view.get()), QStringLiteral("photo.png: 640 x 480 pixels shown as 100 x 38 characters."));

    Click(view->CopyButton());
    EXPECT_EQ(QApplication::clipboard()->text(), view->Art());
    EXPECT_EQ(Status(view.get()), QStringLiteral("Copied the ASCII art."));
    Click(view->SaveButton()); // cancelled
    // The suggested name reaches the fake even when the dialog is cancelled.
    EXPECT_EQ(dialogs.fake.suggested, QStringLiteral("ascii-art.txt"));

    QImage clip(10, 10, QImage::Format_RGB32);
    clip.fill(Qt::black);
    QApplication::clipboard()->setImage(clip);
    Click(view->PasteButton());
    EXPECT_TRUE(Status(view.get()).startsWith(QStringLiteral("clipboard image: 10 x 10 pixels")));
}

TEST(FractalView, OpensZoomsPicksAndSaves)
{
    DialogScope dialogs;
    FractalTool tool;
    auto view = OpenView<FractalUI>(tool);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->FractalMenu()->currentText(), QStringLiteral("Mandelbrot"));
    EXPECT_EQ(view->JuliaMenu()->currentText(), QStringLiteral("-0.8 + 0.156i"));
    EXPECT_EQ(view->PaletteMenu()->currentText(), QStringLiteral("Fire"));
    EXPECT_EQ(view->IterValue()->text(), QStringLiteral("200"));
    EXPECT_TRUE(view->RenderTimer()->isActive());
    EXPECT_EQ(view->Picture().size(), view->FractalCanvas()->size());
    EXPECT_EQ(Status(view.get()),
              QStringLiteral("Mandelbrot, zoom 1x, 200 iterations. Drag to pan, scroll to zoom, Shift-click to see a Julia set."));
    // Run the passes to the end by calling the timer's slot.
    for (int i = 0; i < 100000 && view->RenderTimer()->isActive(); ++i)
        view->RenderTick();
    EXPECT_FALSE(view->RenderTimer()->isActive());
    EXPECT_TRUE(Status(view.get()).contains(QStringLiteral(", drawn in ")));

    const double cx = view->Engine().centerX;
    Click(view->ZoomInButton());
    EXPECT_DOUBLE_EQ(view->Engine().Magnification(), 2);
    EXPECT_DOUBLE_EQ(view->Engine().centerX, cx);
    Click(view->ZoomOutButton());
    Click(view->ZoomOutButton());
    // Three halvings take the magnification from 2 to 0.25, the lowest allowed, so the fourth
    // click below must change nothing.
    Click(view->ZoomOutButton());
    EXPECT_DOUBLE_EQ(view->Engine().Magnification(), 0.25);
    Click(view->ZoomOutButton());
    EXPECT_DOUBLE_EQ(view->Engine().Magnification(), 0.25);
    // A wheel event without movement is reported as not handled.
    EXPECT_FALSE(view->Wheel(0, 10, 10));
    // A negative delta zooms in, one step multiplying the magnification by 1.2.
    EXPECT_TRUE(view->Wheel(-1, 100, 100));
    EXPECT_DOUBLE_EQ(view->Engine().Magnification(), 0.25 * 1.2);

    // Dragging 10 px right moves the centre left by 10 scales.
    const double scale = view->Engine().scale;
    const double before = view->Engine().centerX;
    EXPECT_TRUE(view->PressCanvas(100, 100, false));
    view->DragCanvas(110, 100);
    EXPECT_DOUBLE_EQ(view->Engine().centerX, before - 10 * scale);
    // Moving the picture during a drag does not leave the render timer running.
    EXPECT_FALSE(view->RenderTimer()->isActive());

    // Puts the centre back at -0.5, 0, so that the click in the middle of the picture picks a
    // known point.
    Click(view->ResetButton());
    const QImage& picture = view->Picture();
    // With the last argument true, the press picks a Julia constant instead of starting a drag,
    // hence the false result.
    EXPECT_FALSE(view->PressCanvas(picture.width() / 2, picture.height() / 2, true));
    EXPECT_EQ(view->Engine().kind, FractalEngine::Julia);
    EXPECT_DOUBLE_EQ(view->Engine().juliaX, -0.5);
    EXPECT_DOUBLE_EQ(view->Engine().juliaY, 0);
    EXPECT_EQ(view->FractalMenu()->currentText(), QStringLiteral("Julia"));
    EXPECT_EQ(view->JuliaMenu()->currentIndex(), 7);
    // Switching to the Julia set also starts it from an unzoomed view.
    EXPECT_DOUBLE_EQ(view->Engine().Magnification(), 1);

    Click(view->SaveButton()); // cancelled
    EXPECT_EQ(dialogs.fake.suggested, QStringLiteral("julia.png"));
    QTemporaryDir dir;
    dialogs.fake.saveFile = dir.filePath(QStringLiteral("julia.png"));
    Click(view->SaveButton());
    EXPECT_EQ(Status(view.get()), QStringLiteral("Saved julia.png."));
    QImage saved(dialogs.fake.saveFile);
    EXPECT_EQ(saved.size(), view->Picture().size());
    // The folders missing/sub don't exist, so the file can't be created. Just the start of the
    // message is compared, as the system's reason follows it.
    dialogs.fake.saveFile = dir.filePath(QStringLiteral("missing/sub/julia.png"));
    Click(view->SaveButton());
    EXPECT_TRUE(Status(view.get()).startsWith(QStringLiteral("Could not save the image: ")));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
}

TEST(FractalView, ASaveThatFailsPartWayKeepsTheOldPicture)
{
    DialogScope dialogs;
    FractalTool tool;
    auto view = OpenView<FractalUI>(tool);
    ASSERT_TRUE(view);
    // Finishes the render first; the count bounds the loop, so a timer that never stops fails the
    // test rather than hanging it.
    for (int i = 0; i < 100000 && view->RenderTimer()->isActive(); ++i)
        view->RenderTick();
    QTemporaryDir dir;
    dialogs.fake.saveFile = dir.filePath(QStringLiteral("keep.png"));
    {
        // The inner scope closes the file, so its bytes are on disk before the view saves over it.
        QFile old(dialogs.fake.saveFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old picture");
    }
    {
        // Caps file size at 512 bytes, less than the rendered PNG needs, so writing fails after it
        // has begun. The scope lifts the cap before the results are read.
        FileSizeLimit limit(512);
        Click(view->SaveButton());
    }
    EXPECT_EQ(Status(view.get()), QStringLiteral("Could not save the image: ") + qt_error_string(EFBIG));
    EXPECT_EQ(TextColor(view->StatusLabel()), kError);
    QFile saved(dialogs.fake.saveFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("the old picture"));
    // Hidden files are listed too, so a temporary file left beside the picture would fail here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("keep.png")}));
}

TEST(AsciiArtView, RefusesWhatIsNotARegularFile)
{
    AsciiArtTool tool;
    auto view = OpenView<AsciiArtUI>(tool);
    ASSERT_TRUE(view);
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Reading these could hang: a pipe with no writer blocks on opening, and /dev/zero never ends.
    // The folder gets a message of its own.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), dir.path()}) {
        view->LoadImageFile(path);
        // The status is read straight after the call with no wait, so the refusal has to happen
        // before LoadImageFile returns.
        EXPECT_EQ(Status(view.get()), path == dir.path() ? QStringLiteral("That is a folder, not a file.")
                                                         : QStringLiteral("That is not a regular file."))
            << path.toStdString();
        EXPECT_EQ(TextColor(view->StatusLabel()), kError);
    }
}
