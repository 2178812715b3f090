/*
 * Turns a picture into text art and shows it in a font sized to fit a row into the output area.
 * Pictures from the sample or the clipboard go through SetPicture; opened or dropped files are
 * read on a worker thread and come back through ShowLoaded. Both paths leave a picture, its full
 * size and its name in the fields, and Render converts these with the current control values.
 * mToken orders the two paths: a file result counts only if no newer picture or load has begun
 * since it started.
 */
#include "tools/fun/ui/AsciiArtUI.h"
#include "app/Dialogs.h"
#include "common/FileIO.h"
#include "tools/fun/AsciiArtLogic.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

using namespace ToolWidgets;

namespace {
// ShowLoaded converts this with fromLatin1, so the text has to stay within Latin-1.
const char* const kNotImage = "That file is not an image Gearloft can read.";
} // namespace

AsciiArtUI::AsciiArtUI(QWidget* parent) : KitView(parent)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 76));
    mOpenButton = MakeButton(card, QStringLiteral("OpenButton"), QStringLiteral("Open Image..."));
    mPasteButton = MakeButton(card, QStringLiteral("PasteButton"), QStringLiteral("Paste Image"));
    mSampleButton = MakeButton(card, QStringLiteral("SampleButton"), QStringLiteral("Sample"));
    QLabel* widthLabel = MakeLabel(card, QStringLiteral("WidthLabel"), QStringLiteral("Width"));
    mWidthSlider = MakeSlider(card, QStringLiteral("WidthSlider"), 20, 200, 100, 10);
    mWidthValue = MakeLabel(card, QStringLiteral("WidthValue"), QStringLiteral("100"));
    QLabel* charsLabel = MakeLabel(card, QStringLiteral("CharsLabel"), QStringLiteral("Characters"));
    mCharsMenu = new QComboBox(card);
    mCharsMenu->setObjectName(QStringLiteral("CharsMenu"));
    mInvertCheck = MakeCheck(card, QStringLiteral("InvertCheck"), QStringLiteral("Invert"), false);
    QLabel* contrastLabel = MakeLabel(card, QStringLiteral("ContrastLabel"), QStringLiteral("Contrast"));
    mContrastSlider = MakeSlider(card, QStringLiteral("ContrastSlider"), 10, 100, 50, 10);
    // Entries with a second rectangle carry a tighter position for the same control: with those
    // the lower row ends at x 670 (540 + 130) instead of 728 (582 + 146).
    Place({{mOpenButton, QRect(12, 12, 110, 20)},
           {mPasteButton, QRect(130, 12, 100, 20)},
           {mSampleButton, QRect(238, 12, 70, 20)},
           {widthLabel, QRect(12, 46, 44, 20)},
           {mWidthSlider, QRect(58, 45, 140, 23), TopLeft, QRect(58, 45, 110, 23)},
           {mWidthValue, QRect(200, 46, 34, 20), TopLeft, QRect(170, 46, 34, 20)},
           {charsLabel, QRect(244, 46, 70, 20), TopLeft, QRect(212, 46, 66, 20)},
           {mCharsMenu, QRect(316, 45, 120, 22), TopLeft, QRect(280, 45, 120, 22)},
           {mInvertCheck, QRect(448, 46, 70, 20), TopLeft, QRect(410, 46, 66, 20)},
           {contrastLabel, QRect(524, 46, 56, 20), TopLeft, QRect(482, 46, 56, 20)},
           {mContrastSlider, QRect(582, 45, 146, 23), TopLeft, QRect(540, 45, 130, 23)}});
    mOutputArea = MakeOutputArea(this, QStringLiteral("OutputArea"), false);
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy"));
    mSaveButton = MakeButton(this, QStringLiteral("SaveButton"), QStringLiteral("Save..."));
    Place({{mOutputArea, QRect(12, 92, 720, 614), Fill},
           {mCopyButton, QRect(12, 714, 70, 20), BottomLeft},
           {mSaveButton, QRect(90, 714, 70, 20), BottomLeft}});
    AddStatusLine(QRect(172, 714, 560, 20), BottomWide);

    connect(mOpenButton, &QPushButton::clicked, this, [this] {
        const QString file = Dialogs::Service().GetOpenFileName(this);
        if (!file.isEmpty())
            LoadImageFile(file);
    });
    connect(mPasteButton, &QPushButton::clicked, this, &AsciiArtUI::PasteImage);
    connect(mSampleButton, &QPushButton::clicked, this, &AsciiArtUI::ShowSample);
    // A control change converts the held picture again without going back to the file or
    // clipboard. Render reads the controls itself, so the value each signal carries is dropped.
    connect(mWidthSlider, &QSlider::valueChanged, this, &AsciiArtUI::Render);
    connect(mCharsMenu, &QComboBox::currentIndexChanged, this, &AsciiArtUI::Render);
    connect(mInvertCheck, &QCheckBox::toggled, this, &AsciiArtUI::Render);
    connect(mContrastSlider, &QSlider::valueChanged, this, &AsciiArtUI::Render);
    // Copy and Save take mArt, the text as converted, and do not depend on what the text widget
    // holds.
    connect(mCopyButton, &QPushButton::clicked, this, [this] {
        CopyText(mArt);
        SetStatus(QStringLiteral("Copied the ASCII art."), false);
    });
    connect(mSaveButton, &QPushButton::clicked, this,
            [this] { SaveTextFile(mArt, QStringLiteral("ascii-art.txt")); });
}

void AsciiArtUI::Event_Opening()
{
    QFont font(MonospaceFontName());
    mOutputArea->setFont(font);
    {
        // Clearing the menu sets its index to -1, which Render would pass on as the style if a
        // picture is already held. With signals blocked, the first conversion is the one
        // ShowSample starts below.
        const QSignalBlocker block(mCharsMenu);
        mCharsMenu->clear();
        mCharsMenu->addItems(AsciiArtLogic::StyleNames());
        mCharsMenu->setCurrentIndex(0);
    }
    // Dropped image files land on the output area.
    mOutputArea->setAcceptDrops(true);
    // A text edit is a scroll area, and its viewport is the widget that receives drag and drop
    // events. The viewport therefore needs the drop flag and the filter, and eventFilter compares
    // against this same widget.
    mOutputArea->viewport()->setAcceptDrops(true);
    mOutputArea->viewport()->installEventFilter(this);
    ShowSample();
}

void AsciiArtUI::SetPicture(const QImage& picture, const QString& name)
{
    // Counting up makes ShowLoaded drop a file that is still being read, which would otherwise
    // replace this picture when it finished.
    ++mToken;
    // Taken from the picture as given, not from the reduced copy, because Convert and the status
    // line work with the original's dimensions.
    mFullSize = picture.size();
    mPicture = AsciiArtLogic::Reduced(picture);
    mName = name;
}

void AsciiArtUI::ShowSample()
{
    SetPicture(AsciiArtLogic::MakeSample(), QStringLiteral("sample"));
    Render();
}

void AsciiArtUI::PasteImage()
{
    const QImage image = QApplication::clipboard()->image();
    // Returning before SetPicture keeps the art on screen, and a file load still running stays
    // valid.
    if (image.isNull()) {
        SetStatus(QStringLiteral("There is no image on the clipboard."), true);
        return;
    }
    SetPicture(image, QStringLiteral("clipboard image"));
    Render();
}

void AsciiArtUI::LoadImageFile(const QString& file)
{
    // A pipe or a device would hold the reading thread for ever.
    if (const QString why = Gearloft::NonRegularFileReason(file); !why.isEmpty()) {
        SetStatus(why, true);
        return;
    }
    // Counted only after the path has passed the check, so a refused file does not cancel an
    // earlier load.
    const quint64 token = ++mToken;
    const QString name = QFileInfo(file).fileName();
    SetStatus(QStringLiteral("Loading ") + name + QStringLiteral("..."), false);
    // The view can be destroyed while the file is being read. The worker only carries this pointer
    // along; it is tested back on the UI thread, where widgets are destroyed, so the view cannot
    // vanish between the test and the call.
    QPointer<AsciiArtUI> self(this);
    QThread* worker = QThread::create([self, file, name, token] {
        const AsciiArtLogic::Loaded loaded = AsciiArtLogic::ReadPicture(file);
        // qApp belongs to the UI thread, so the queued call runs there from the event loop and
        // ShowLoaded may touch widgets.
        QMetaObject::invokeMethod(
            qApp,
            [self, loaded, name, token] {
                if (self)
                    self->ShowLoaded(loaded, name, token);
            },
            Qt::QueuedConnection);
    });
    // The thread object has no parent, so it is deleted through its own finished signal.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void AsciiArtUI::ShowLoaded(const AsciiArtLogic::Loaded& loaded, const QString& name, quint64 token)
{
    // With loads 5 and 6 started in that order, mToken is 6, so the result of 5 is dropped
    // whenever it arrives, without a status change or a PictureReady signal.
    if (token != mToken)
        return;
    if (loaded.picture.isNull()) {
        SetStatus(QString::fromLatin1(kNotImage), true);
    } else {
        // Set directly because the result brings its own full size; SetPicture would take the size
        // from the picture it is handed.
        mPicture = loaded.picture;
        mFullSize = loaded.fullSize;
        mName = name;
        Render();
    }
    // Sent for a refused file too, in which case the previous picture and art are still in place.
    emit PictureReady();
}

void AsciiArtUI::Render()
{
    // Updated before the null check, so the number follows the slider even while there is no
    // picture.
    mWidthValue->setText(QString::number(mWidthSlider->value()));
    if (mPicture.isNull())
        return;
    AsciiArtLogic::Settings s;
    s.cols = mWidthSlider->value();
    s.style = mCharsMenu->currentIndex();
    s.contrast = mContrastSlider->value();
    s.invert = mInvertCheck->isChecked();
    // The pixels come from the reduced copy while the width and height are the original's. The
    // status line below reports the columns and rows of the result, not the requested width.
    const AsciiArtLogic::Result r = AsciiArtLogic::Convert(mPicture, mFullSize.width(), mFullSize.height(), s);
    FitFont();
    mArt = r.text;
    mOutputArea->setPlainText(mArt);
    SetStatus(AsciiArtLogic::StatusText(mName, mFullSize.width(), mFullSize.height(), r.cols, r.rows), false);
}

void AsciiArtUI::FitFont()
{
    QFont font = mOutputArea->font();
    // The fitted size is in pixels (a character is 0.61 of it wide), so a
    // row fills the area whatever the screen's dots per inch.
    const double pixels = AsciiArtLogic::FitFontSize(mOutputArea->width(), mWidthSlider->value());
    // Points are 1/72 inch, so 10 pixels at 96 dots per inch become 7.5 points. The lower bound of
    // 1 prevents a division by zero.
    const double size = pixels * 72.0 / std::max(1, mOutputArea->logicalDpiY());
    // Runs on each render and resize, so an unchanged size returns here without setting the font
    // again.
    if (qFuzzyCompare(font.pointSizeF(), size))
        return;
    font.setPointSizeF(size);
    mOutputArea->setFont(font);
}

void AsciiArtUI::Arrange()
{
    FitFont();
}

void AsciiArtUI::resizeEvent(QResizeEvent* event)
{
    // The base class handles the resize first; FitFont then reads the output area's width.
    KitView::resizeEvent(event);
    FitFont();
}

bool AsciiArtUI::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mOutputArea->viewport()) {
        // Both events must be accepted for the drop to be allowed. Their classes derive from
        // QDropEvent, which makes the shared cast valid. A drag without URLs falls through to the
        // base class.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            // Each drop is consumed here, so the text edit does not insert dropped content into
            // the art.
            auto* drop = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = drop->mimeData()->urls();
            // Only the first dropped file is used.
            if (!urls.isEmpty() && urls.first().isLocalFile())
                LoadImageFile(urls.first().toLocalFile());
            drop->acceptProposedAction();
            return true;
        }
    }
    return KitView::eventFilter(watched, event);
}
