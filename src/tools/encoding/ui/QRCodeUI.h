#pragma once
// The Barcodes view: a live QR code or Code 128 preview of the typed text,
// copied or saved as PNG; and codes read from an image or the camera.
#include "toolkit/KitView.h"
#include <QImage>

class BarcodeScanner;
class QLabel;
class QPlainTextEdit;
class SegmentedButton;

// The preview: the current code, unscaled and centred, or a placeholder.
class BarcodeCanvas : public QWidget {
    Q_OBJECT
public:
    explicit BarcodeCanvas(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return mPicture; }
    // Top-left corner of the picture as painted.
    QPointF PictureOrigin() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage mPicture;
};

class QRCodeUI : public KitView {
    Q_OBJECT
public:
    explicit QRCodeUI(QWidget* parent = nullptr);

    // Rebuilds the preview from the input and type and reports it.
    void UpdateQR();
    // The text in the selected symbology at a size from the sizes table;
    // throws Gearloft::RuntimeException when the component fails.
    QImage MakeBarcode(const QString& text, int size) const;
    // The preview picture: the code at the preview size, scaled down when it
    // needs more room; throws only for a text the symbology cannot hold.
    QImage MakePreview(const QString& text) const;
    int ExportSize() const;
    // Decodes a picture into the read card.
    void ReadPicture(const QImage& picture);

    QPlainTextEdit* InputArea() const { return mInputArea; }
    BarcodeCanvas* QRCanvas() const { return mQRCanvas; }
    SegmentedButton* TypeMenu() const { return mTypeMenu; }
    SegmentedButton* SizeMenu() const { return mSizeMenu; }
    QPushButton* CopyImageButton() const { return mCopyImageButton; }
    QPushButton* SaveButton() const { return mSaveButton; }
    QLabel* CreateStatus() const { return StatusLabel(); }
    QPushButton* OpenImageButton() const { return mOpenImageButton; }
    QPushButton* PasteImageButton() const { return mPasteImageButton; }
    QPushButton* ScanButton() const { return mScanButton; }
    QPlainTextEdit* ResultArea() const { return mResultArea; }
    QPushButton* CopyResultButton() const { return mCopyResultButton; }
    QLabel* ReadStatus() const { return mReadStatus; }
    BarcodeScanner* Scanner() const { return mScanner; }

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CopyImageButton_Pressed();
    void SaveButton_Pressed();
    void OpenImageButton_Pressed();
    void PasteImageButton_Pressed();
    void ScanButton_Pressed();
    int SelectedType() const;
    void ReadImageFile(const QString& path);
    void SetCreateStatus(const QString& text, bool isError);
    void SetReadStatus(const QString& text, bool isError);

    QLabel* mCreateLabel;
    QPlainTextEdit* mInputArea;
    BarcodeCanvas* mQRCanvas;
    QLabel* mTypeLabel;
    SegmentedButton* mTypeMenu;
    QLabel* mSizeLabel;
    SegmentedButton* mSizeMenu;
    QPushButton* mCopyImageButton;
    QPushButton* mSaveButton;
    QLabel* mReadLabel;
    QPushButton* mOpenImageButton;
    QPushButton* mPasteImageButton;
    QPushButton* mScanButton;
    QPlainTextEdit* mResultArea;
    QPushButton* mCopyResultButton;
    QLabel* mReadStatus;
    BarcodeScanner* mScanner;
};
