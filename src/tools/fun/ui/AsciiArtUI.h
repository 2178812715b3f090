#pragma once
// ASCII Art: a picture (opened, pasted, dropped or the sample) shown as
// text by brightness, with width, style, contrast and invert.
#include "toolkit/KitView.h"
#include "tools/fun/AsciiArtLogic.h"
#include <QImage>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSlider;

class AsciiArtUI : public KitView {
    Q_OBJECT
public:
    explicit AsciiArtUI(QWidget* parent = nullptr);

    QPushButton* OpenButton() const { return mOpenButton; }
    QPushButton* PasteButton() const { return mPasteButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QSlider* WidthSlider() const { return mWidthSlider; }
    QLabel* WidthValue() const { return mWidthValue; }
    QComboBox* CharsMenu() const { return mCharsMenu; }
    QCheckBox* InvertCheck() const { return mInvertCheck; }
    QSlider* ContrastSlider() const { return mContrastSlider; }
    QPlainTextEdit* OutputArea() const { return mOutputArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QPushButton* SaveButton() const { return mSaveButton; }
    // The art exactly as converted.
    QString Art() const { return mArt; }

    void Render();
    // Reads the file off the UI thread; PictureReady follows on the UI
    // thread unless a newer picture arrived in the meantime.
    void FitFont();
    void LoadImageFile(const QString& file);
    void PasteImage();
    void ShowSample();

signals:
    // A loaded file has been shown or refused.
    void PictureReady();

protected:
    void Event_Opening() override;
    void Arrange() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetPicture(const QImage& picture, const QString& name);
    void ShowLoaded(const AsciiArtLogic::Loaded& loaded, const QString& name, quint64 token);

    QPushButton* mOpenButton;
    QPushButton* mPasteButton;
    QPushButton* mSampleButton;
    QSlider* mWidthSlider;
    QLabel* mWidthValue;
    QComboBox* mCharsMenu;
    QCheckBox* mInvertCheck;
    QSlider* mContrastSlider;
    QPlainTextEdit* mOutputArea;
    QPushButton* mCopyButton;
    QPushButton* mSaveButton;
    // A reduced copy for slider changes, and the original's size.
    QImage mPicture;
    QSize mFullSize;
    QString mName;
    QString mArt;
    // Bumped by every new picture, so a slower earlier load is dropped.
    quint64 mToken = 0;
};
