/*
 * Creates barcodes from typed text and reads them from image files, the clipboard, dropped
 * pictures or the camera. On the create side, UpdateQR redraws the preview on each change, while
 * copying and saving render the code afresh at the export size. On the read side, files, pasted
 * images and drops all end in ReadPicture; camera results come through the signals of
 * BarcodeScanner. The two sides have separate status lines, SetCreateStatus and SetReadStatus, so
 * a message from one does not replace that of the other.
 */
#include "tools/encoding/ui/QRCodeUI.h"
#include "app/Dialogs.h"
#include "ui/SegmentedButton.h"
#include "common/Exceptions.h"
#include "common/FileIO.h"
#include "tools/encoding/barcode/BarcodeImage.h"
#include "tools/encoding/ui/BarcodeScanner.h"
#include "tools/encoding/QRCodeLogic.h"

#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ToolWidgets;

BarcodeCanvas::BarcodeCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

// A null image is allowed and brings back the placeholder text.
void BarcodeCanvas::SetPicture(const QImage& picture)
{
    mPicture = picture;
    update();
}

// Centres the picture at its own size: a 200 pixel picture on a 240 pixel canvas starts at 20. A
// larger picture gives a negative origin and is cut off evenly on both sides.
QPointF BarcodeCanvas::PictureOrigin() const
{
    return QPointF((width() - mPicture.width()) / 2.0, (height() - mPicture.height()) / 2.0);
}

void BarcodeCanvas::paintEvent(QPaintEvent*)
{
    // Fixed colours: a code is dark on white in either appearance.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel offset puts the one pixel border on whole pixels, so antialiasing does not
    // blur its straight edges.
    const QRectF r(0.5, 0.5, width() - 1.0, height() - 1.0);
    p.setPen(QColor(200, 200, 205));
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(r, 7, 7);
    if (!mPicture.isNull()) {
        // Smoothing would turn the sharp edges between dark and light into grey.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(PictureOrigin(), mPicture);
        return;
    }
    QFont font = p.font();
    font.setPointSize(13);
    p.setFont(font);
    p.setPen(QColor(140, 140, 145));
    const QString text = QStringLiteral("Your barcode appears here");
    const int w = p.fontMetrics().horizontalAdvance(text);
    // The point is the left end of the baseline, so the text sits just above the middle.
    p.drawText(QPointF((width() - w) / 2.0, height() / 2.0), text);
}

QRCodeUI::QRCodeUI(QWidget* parent) : KitView(parent)
{
    // Without this, Qt delivers no drag or drop events to the view.
    setAcceptDrops(true);
    ToolCard* card1 = AddCard(QRect(4, 4, 736, 384));
    mCreateLabel = MakeLabel(card1, QStringLiteral("CreateLabel"), QStringLiteral("Create a barcode"));
    QFont bold = mCreateLabel->font();
    bold.setBold(true);
    mCreateLabel->setFont(bold);
    mInputArea = new QPlainTextEdit(card1);
    mInputArea->setObjectName(QStringLiteral("InputArea"));
    // Tab would otherwise be typed into the text and keyboard users could not leave the field.
    mInputArea->setTabChangesFocus(true);
    mQRCanvas = new BarcodeCanvas(card1);
    mQRCanvas->setObjectName(QStringLiteral("QRCanvas"));
    mTypeLabel = MakeLabel(card1, QStringLiteral("TypeLabel"), QStringLiteral("Type"));
    // The index is compared with the QRCodeLogic type values, so the segments must keep their
    // order.
    mTypeMenu = MakeSegments(card1, QStringLiteral("TypeMenu"),
                             {QStringLiteral("QR Code"), QStringLiteral("Code 128")}, QRCodeLogic::QRCode);
    mSizeLabel = MakeLabel(card1, QStringLiteral("SizeLabel"), QStringLiteral("Export size (pixels)"));
    // The labels are only for show: ExportSize passes the index to QRCodeLogic, so labels and
    // sizes there have to change together.
    mSizeMenu = MakeSegments(card1, QStringLiteral("SizeMenu"),
                             {QStringLiteral("256"), QStringLiteral("512"), QStringLiteral("1024")}, 1);
    mCopyImageButton = MakeButton(card1, QStringLiteral("CopyImageButton"), QStringLiteral("Copy Image"));
    mSaveButton = MakeButton(card1, QStringLiteral("SaveButton"), QStringLiteral("Save PNG\u2026"));

    ToolCard* card2 = AddCard(QRect(4, 394, 736, 176));
    mReadLabel = MakeLabel(card2, QStringLiteral("ReadLabel"), QStringLiteral("Read a QR code from an image"));
    mReadLabel->setFont(bold);
    mOpenImageButton = MakeButton(card2, QStringLiteral("OpenImageButton"), QStringLiteral("Open Image\u2026"));
    mPasteImageButton = MakeButton(card2, QStringLiteral("PasteImageButton"), QStringLiteral("Paste Image"));
    mScanButton = MakeButton(card2, QStringLiteral("ScanButton"), QStringLiteral("Scan with Camera"));
    mResultArea = new QPlainTextEdit(card2);
    mResultArea->setObjectName(QStringLiteral("ResultArea"));
    mResultArea->setReadOnly(true);
    mResultArea->setTabChangesFocus(true);
    mCopyResultButton = MakeButton(card2, QStringLiteral("CopyResultButton"), QStringLiteral("Copy"));
    mReadStatus = MakeStatusLine(card2, QStringLiteral("ReadStatus"));

    // The rectangles are relative to the view, not the card: the second card starts at y 394 and
    // its first label at 404.
    Place({
        {mCreateLabel, QRect(12, 12, 300, 20)},
        {mInputArea, QRect(12, 40, 720, 80), TopWide},
        {mQRCanvas, QRect(12, 132, 240, 240)},
        {mTypeLabel, QRect(332, 132, 260, 20)},
        {mTypeMenu, QRect(332, 156, 200, 24)},
        {mSizeLabel, QRect(332, 196, 260, 20)},
        {mSizeMenu, QRect(332, 220, 240, 24)},
        {mCopyImageButton, QRect(332, 260, 120, 20)},
        {mSaveButton, QRect(460, 260, 120, 20)},
        {mReadLabel, QRect(12, 404, 400, 20)},
        {mOpenImageButton, QRect(12, 432, 130, 20)},
        {mPasteImageButton, QRect(150, 432, 130, 20)},
        {mScanButton, QRect(288, 432, 160, 20)},
        {mResultArea, QRect(12, 464, 720, 72), TopWide},
        {mCopyResultButton, QRect(12, 548, 100, 20)},
        {mReadStatus, QRect(124, 550, 606, 20), TopWide},
    });
    // The create card's status line is the view's own (file errors and the like).
    AddStatusLine(QRect(332, 296, 400, 20), TopWide);
    SetTabChain({mInputArea, mCopyImageButton, mSaveButton, mOpenImageButton, mPasteImageButton, mScanButton,
                 mResultArea, mCopyResultButton});

    // The view is both the owner of the scanner and the parent of its camera window.
    mScanner = new BarcodeScanner(this);
    mScanner->setObjectName(QStringLiteral("Scanner"));

    connect(mInputArea, &QPlainTextEdit::textChanged, this, [this] { UpdateQR(); });
    // The size menu has no connection, because the size matters only when an image is copied or
    // saved; the preview has a fixed size of its own.
    connect(mTypeMenu, &SegmentedButton::Pressed, this, [this](int) { UpdateQR(); });
    connect(mCopyImageButton, &QPushButton::clicked, this, [this] { CopyImageButton_Pressed(); });
    connect(mSaveButton, &QPushButton::clicked, this, [this] { SaveButton_Pressed(); });
    connect(mOpenImageButton, &QPushButton::clicked, this, [this] { OpenImageButton_Pressed(); });
    connect(mPasteImageButton, &QPushButton::clicked, this, [this] { PasteImageButton_Pressed(); });
    connect(mScanButton, &QPushButton::clicked, this, [this] { ScanButton_Pressed(); });
    connect(mCopyResultButton, &QPushButton::clicked, this, [this] { CopyText(mResultArea->toPlainText()); });
    connect(mScanner, &BarcodeScanner::ScanCompleted, this, [this](const QString& value) {
        // The scanner does not stop by itself after a code. Without this call the camera would
        // stay on and the signal would come again with the next decoded frame.
        mScanner->StopScan();
        mResultArea->setPlainText(value);
        SetReadStatus(QStringLiteral("Scanned with the camera."), false);
    });
    // By the time a cancel or a failure is reported no camera is held, so these two handlers only
    // set the status. The last result stays in place.
    connect(mScanner, &BarcodeScanner::ScanCancelled, this,
            [this] { SetReadStatus(QStringLiteral("Scanning was cancelled."), false); });
    connect(mScanner, &BarcodeScanner::ScanFailed, this, [this] {
        SetReadStatus(QStringLiteral("The camera scan failed. Check that Gearloft is allowed to use the camera."), true);
    });
}

// Sets the fonts and then calls UpdateQR, so that the canvas and the status line match the input
// before anything is typed.
void QRCodeUI::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    QFont mono(MonospaceFontName());
    mono.setPointSize(13);
    mInputArea->setFont(mono);
    mResultArea->setFont(mono);
    UpdateQR();
}

void QRCodeUI::TextReceived(const QString& text)
{
    mInputArea->setPlainText(text); // textChanged runs UpdateQR
}

void QRCodeUI::SetCreateStatus(const QString& text, bool isError)
{
    SetStatus(text, isError);
}

void QRCodeUI::SetReadStatus(const QString& text, bool isError)
{
    ShowStatus(mReadStatus, text, isError);
}

int QRCodeUI::ExportSize() const
{
    return QRCodeLogic::ExportSize(mSizeMenu->SelectedSegmentIndex());
}

// Whatever is not the Code 128 segment counts as a QR code, including an index that matches
// neither type.
int QRCodeUI::SelectedType() const
{
    return mTypeMenu->SelectedSegmentIndex() == QRCodeLogic::Code128 ? QRCodeLogic::Code128 : QRCodeLogic::QRCode;
}

// Renders at the export size. Failures come out as exceptions, so callers keep the call inside a
// try block.
QImage QRCodeUI::MakeBarcode(const QString& text, int size) const
{
    const int type = SelectedType();
    const QSize s = QRCodeLogic::CodeSize(type, size);
    return BarcodeImage::Image(text, s.width(), s.height(), type);
}

QImage QRCodeUI::MakePreview(const QString& text) const
{
    // A code too wide for the preview is shown scaled down; only a text the
    // symbology cannot hold fails here.
    const QSize s = QRCodeLogic::CodeSize(SelectedType(), QRCodeLogic::PreviewSize);
    return BarcodeImage::FittedImage(text, s.width(), s.height(), SelectedType());
}

// Brings the preview and the create status in line with the text. The picture starts out null and
// reaches the canvas on every path, so empty or unusable text shows the placeholder and never an
// outdated code.
void QRCodeUI::UpdateQR()
{
    QImage picture;
    const QString text = mInputArea->toPlainText();
    if (!text.isEmpty()) {
        try {
            picture = MakePreview(text);
            SetCreateStatus(QRCodeLogic::EncodedStatus(text), false);
        } catch (const std::exception& e) {
            // Drops a picture that was already made if building the status text was what failed.
            picture = QImage();
            SetCreateStatus(QStringLiteral("That text can't be turned into this barcode: ") + Gearloft::ExceptionMessage(e),
                            true);
        }
    } else {
        SetCreateStatus(QStringLiteral("Type or paste some text above."), false);
    }
    mQRCanvas->SetPicture(picture);
}

void QRCodeUI::CopyImageButton_Pressed()
{
    const QString text = mInputArea->toPlainText();
    if (text.isEmpty())
        return;
    // Read once, so that the image and the size named in the message agree.
    const int size = ExportSize();
    try {
        // Made anew from the text, since the preview on the canvas has a different size.
        const QImage picture = MakeBarcode(text, size);
        QGuiApplication::clipboard()->setImage(picture);
        SetCreateStatus(QStringLiteral("Copied a ") + QString::number(size) + QStringLiteral(" pixel image."), false);
    } catch (const std::exception& e) {
        SetCreateStatus(QStringLiteral("Could not copy the image: ") + Gearloft::ExceptionMessage(e), true);
    }
}

// Text is read before the file dialog opens, type and size after it closes. An empty text or a
// cancelled dialog ends the save with the status unchanged.
void QRCodeUI::SaveButton_Pressed()
{
    const QString text = mInputArea->toPlainText();
    if (text.isEmpty())
        return;
    const QString path = Dialogs::Service().GetSaveFileName(
        this, QRCodeLogic::SuggestedFileName(mTypeMenu->SelectedSegmentIndex()));
    if (path.isEmpty())
        return;
    try {
        const QImage picture = MakeBarcode(text, ExportSize());
        // Encoded whole first, then written in one checked step.
        QByteArray png;
        // Encoding into memory means that a failed encode has not yet touched the file at the
        // chosen path.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Both kinds of failure are thrown, so that the one handler below reports them in the same
        // way as a failed render.
        if (!picture.save(&buffer, "PNG"))
            throw Gearloft::IOException(QStringLiteral("the PNG could not be written."));
        QString error;
        if (!Gearloft::WriteFileWhole(path, png, &error))
            throw Gearloft::IOException(error);
        SetCreateStatus(QStringLiteral("Saved ") + QFileInfo(path).fileName() + QStringLiteral("."), false);
    } catch (const std::exception& e) {
        SetCreateStatus(QStringLiteral("Could not save the image: ") + Gearloft::ExceptionMessage(e), true);
    }
}

// Shared by the Open Image button and dropped files. A path that is refused or cannot be decoded
// only sets the read status; the earlier result stays.
void QRCodeUI::ReadImageFile(const QString& path)
{
    // A pipe or a device would block the window or never end.
    if (const QString why = Gearloft::NonRegularFileReason(path); !why.isEmpty()) {
        SetReadStatus(why, true);
        return;
    }
    QImageReader reader(path);
    // Applies the orientation stored in the file, so that a photo taken sideways is read upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        SetReadStatus(QStringLiteral("Could not open that file as an image: ") + reader.errorString(), true);
        return;
    }
    ReadPicture(picture);
}

void QRCodeUI::OpenImageButton_Pressed()
{
    const QString path = Dialogs::Service().GetOpenFileName(this);
    if (path.isEmpty())
        return;
    ReadImageFile(path);
}

void QRCodeUI::PasteImageButton_Pressed()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The clipboard may offer no data object at all, so the pointer is tested before it is used.
    if (!data || !data->hasImage()) {
        SetReadStatus(QStringLiteral("There is no image on the clipboard."), true);
        return;
    }
    ReadPicture(qvariant_cast<QImage>(data->imageData()));
}

// Common end of the file, clipboard and drop paths. It replaces the result on success and on
// failure alike, so the text shown belongs to the latest picture that got this far.
void QRCodeUI::ReadPicture(const QImage& picture)
{
    QStringList codes;
    try {
        codes = BarcodeImage::FromImage(picture);
    } catch (const std::exception& e) {
        // An earlier result must not be taken for the content of this picture.
        mResultArea->clear();
        SetReadStatus(QStringLiteral("Could not read the image: ") + Gearloft::ExceptionMessage(e), true);
        return;
    }
    // CodesFound supplies the result text, the message and the error flag together, also for a
    // picture in which no code was found.
    const QRCodeLogic::ReadOutcome outcome = QRCodeLogic::CodesFound(codes);
    mResultArea->setPlainText(outcome.result);
    SetReadStatus(outcome.status, outcome.isError);
}

void QRCodeUI::ScanButton_Pressed()
{
    // Set before the scan starts, so that a failure reported by StartScan replaces this prompt and
    // not the other way round.
    SetReadStatus(QStringLiteral("Point the camera at a QR code or barcode..."), false);
    mScanner->StartScan();
}

void QRCodeUI::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts by the kind of data only, because Qt sends a drop just to a widget that accepted the
    // drag. Whether a URL is a local file is checked in dropEvent.
    const QMimeData* data = event->mimeData();
    if (data->hasImage() || data->hasUrls())
        event->acceptProposedAction();
}

void QRCodeUI::dropEvent(QDropEvent* event)
{
    // A dropped picture or image file is read like an opened one.
    const QMimeData* data = event->mimeData();
    // Picture data comes first: a drag that carries both a picture and a URL is read from the
    // picture, without opening the file.
    if (data->hasImage()) {
        ReadPicture(qvariant_cast<QImage>(data->imageData()));
    } else if (data->hasUrls() && data->urls().first().isLocalFile()) {
        // Only the first URL is used when several files are dropped together.
        ReadImageFile(data->urls().first().toLocalFile());
    } else {
        // A URL that is not a local file is left alone: nothing is read and the status stays as it
        // was.
        return;
    }
    event->acceptProposedAction();
}
