#pragma once
// Scans one barcode with the camera: a small window shows the picture and
// frames are decoded a few times a second until a code is read, the user
// cancels or the camera fails. With no camera the scan fails at once.
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>

class QCamera;
class QDialog;
class QLabel;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;
class QWidget;

class BarcodeScanner : public QObject {
    Q_OBJECT
public:
    explicit BarcodeScanner(QWidget* window);
    ~BarcodeScanner() override;

    // Opens the camera window and starts looking; the outcome arrives as one
    // of the three signals, on the UI thread.
    void StartScan();
    // Ends the scan, releases the camera and closes the window.
    void StopScan();
    bool IsScanning() const { return mCamera != nullptr; }
    // Whether the system offers any camera.
    static bool HasCamera();

    // Frames closer together than this are not decoded.
    static constexpr int DecodeIntervalMs = 250;

signals:
    void ScanCompleted(const QString& value);
    void ScanFailed();
    void ScanCancelled();

private:
    void FrameArrived(const QVideoFrame& frame);
    void Fail();

    QPointer<QWidget> mWindow;
    QCamera* mCamera = nullptr;
    QMediaCaptureSession* mSession = nullptr;
    QVideoSink* mSink = nullptr;
    QPointer<QDialog> mDialog;
    QLabel* mPicture = nullptr;
    QElapsedTimer mSinceDecode;
};
