/*
 * Runs a camera scan whose state is mCamera being non-null: StartScan builds the camera, session,
 * sink and dialog, and FrameArrived shows each picture and tries to decode some of them. StopScan
 * is the one place that takes this down, whether a result, a camera error, a cancel or the
 * destructor asks for it. A cancel or an error releases the camera before its signal goes out, but
 * ScanCompleted is sent with the scan still running, so its receiver has to call StopScan.
 */
#include "tools/encoding/ui/BarcodeScanner.h"
#include "common/Exceptions.h"
#include "tools/encoding/barcode/BarcodeImage.h"

#include <QCamera>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMetaObject>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

BarcodeScanner::BarcodeScanner(QWidget* window) : QObject(window), mWindow(window) {}

BarcodeScanner::~BarcodeScanner()
{
    StopScan();
}

bool BarcodeScanner::HasCamera()
{
    return !QMediaDevices::videoInputs().isEmpty();
}

void BarcodeScanner::StartScan()
{
    if (IsScanning())
        return;
    if (!HasCamera()) {
        // Reported after the caller's own status, like any other outcome.
        QMetaObject::invokeMethod(this, [this] { emit ScanFailed(); }, Qt::QueuedConnection);
        return;
    }
    mCamera = new QCamera(QMediaDevices::defaultVideoInput(), this);
    mSession = new QMediaCaptureSession(this);
    mSink = new QVideoSink(this);
    mSession->setCamera(mCamera);
    mSession->setVideoSink(mSink);
    connect(mCamera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString&) {
        if (error != QCamera::NoError)
            Fail();
    });
    connect(mSink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) { FrameArrived(frame); });

    mDialog = new QDialog(mWindow);
    mDialog->setObjectName(QStringLiteral("ScanDialog"));
    mDialog->setWindowTitle(QStringLiteral("Scan with Camera"));
    mDialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(mDialog);
    mPicture = new QLabel(mDialog);
    mPicture->setMinimumSize(480, 360);
    mPicture->setAlignment(Qt::AlignCenter);
    mPicture->setText(QStringLiteral("Starting the camera..."));
    layout->addWidget(mPicture);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, mDialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, mDialog, &QDialog::reject);
    // StopScan closes the dialog, which rejects it and leads back here; the IsScanning test keeps
    // that from being reported as a cancel by the user.
    connect(mDialog, &QDialog::rejected, this, [this] {
        if (!IsScanning())
            return;
        StopScan();
        emit ScanCancelled();
    });
    // An invalid timer lets the first frame be decoded without waiting for the interval.
    mSinceDecode.invalidate();
    mCamera->start();
    mDialog->show();
}

void BarcodeScanner::StopScan()
{
    if (mCamera) {
        mCamera->stop();
        mSession->setVideoSink(nullptr);
        mSession->setCamera(nullptr);
        // StopScan can run inside a signal of the camera or the sink, so these objects must
        // outlive the current call.
        mCamera->deleteLater();
        mSession->deleteLater();
        mSink->deleteLater();
        mCamera = nullptr;
        mSession = nullptr;
        mSink = nullptr;
    }
    if (mDialog) {
        QDialog* dialog = mDialog;
        // Cleared before close, because closing runs the rejected handler at once.
        mDialog = nullptr;
        mPicture = nullptr;
        dialog->close();
    }
}

void BarcodeScanner::Fail()
{
    if (!IsScanning())
        return;
    // The camera is released here; the view does not stop a failed scan.
    StopScan();
    emit ScanFailed();
}

void BarcodeScanner::FrameArrived(const QVideoFrame& frame)
{
    if (!IsScanning() || !frame.isValid())
        return;
    QImage image = frame.toImage();
    if (image.isNull())
        return;
    if (mPicture)
        mPicture->setPixmap(QPixmap::fromImage(image.scaled(mPicture->size(), Qt::KeepAspectRatio)));
    // With frames 33 ms apart, a decode at 0 ms is followed by one at 264 ms; the frames between
    // only update the picture.
    if (mSinceDecode.isValid() && mSinceDecode.elapsed() < DecodeIntervalMs)
        return;
    mSinceDecode.restart();
    // A 1920 x 1080 frame is decoded at 1280 x 720; narrower frames keep their size.
    if (image.width() > 1280)
        image = image.scaledToWidth(1280);
    QStringList codes;
    try {
        codes = BarcodeImage::FromImage(image);
    } catch (const Gearloft::Exception&) {
        return;
    }
    if (!codes.isEmpty())
        emit ScanCompleted(codes.first());
}
