#pragma once
#include "toolkit/KitView.h"
#include "tools/system/ClipboardLogic.h"
#include <QImage>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

// Paints the selected picture scaled down to fit, on a neutral background.
class PreviewCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PreviewCanvas(QWidget* parent = nullptr);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return mPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage mPicture;
};

class ClipboardInspectorUI : public KitView {
    Q_OBJECT
public:
    explicit ClipboardInspectorUI(QWidget* parent = nullptr);

    QPushButton* RefreshButton() const { return mRefreshButton; }
    QPushButton* PlainButton() const { return mPlainButton; }
    QPushButton* SaveButton() const { return mSaveButton; }
    QCheckBox* WatchCheck() const { return mWatchCheck; }
    QLineEdit* ExtraField() const { return mExtraField; }
    QPushButton* ExtraButton() const { return mExtraButton; }
    QTreeWidget* FormatList() const { return mFormatList; }
    QLabel* InfoLabel() const { return mInfoLabel; }
    QPlainTextEdit* DetailArea() const { return mDetailArea; }
    PreviewCanvas* Preview() const { return mPreview; }
    QTimer* WatchTimer() const { return mWatchTimer; }
    const QStringList& Extras() const { return mExtras; }
    QString Signature() const;
    QString StoredSignature() const { return mSignature; }
    const QByteArray& SelectedData() const { return mSelectedData; }
    bool SelectedIsText() const { return mSelectedIsText; }
    const QImage& SelectedPicture() const { return mSelectedPicture; }

    void Refresh();
    void ShowDetail(const QString& tag);

    // Texts longer than this reach the detail area in pieces of this size,
    // so a large clipboard text never freezes the window.
    static constexpr qsizetype DetailChunk = 256 * 1024;
    bool IsFeedingDetail() const { return !mPendingText.isNull(); }

public slots:
    // One tick of the watch; tests call it instead of waiting.
    void WatchTimer_Action();
    // Appends the next piece of a long detail text; tests call it directly.
    void FeedDetail();

protected:
    void Event_Opening() override;
    // Coming back to the view shows the clipboard as it is now.
    void showEvent(QShowEvent* event) override;

private:
    ClipboardLogic::Snapshot Read(bool readRaw) const;
    void ShowPicture(const QImage& picture);
    void SetDetailText(const QString& text);
    void StopFeeding();
    void PlainButton_Pressed();
    void SaveButton_Pressed();
    void ExtraButton_Pressed();
    void FormatList_SelectionChanged();

    QPushButton* mRefreshButton;
    QPushButton* mPlainButton;
    QPushButton* mSaveButton;
    QCheckBox* mWatchCheck;
    QLabel* mExtraLabel;
    QLineEdit* mExtraField;
    QPushButton* mExtraButton;
    QTreeWidget* mFormatList;
    QLabel* mInfoLabel;
    QPlainTextEdit* mDetailArea;
    PreviewCanvas* mPreview;
    QTimer* mWatchTimer;
    QTimer* mFeedTimer;
    QString mPendingText;
    qsizetype mPendingAt = 0;

    QStringList mExtras;
    bool mReady = false;
    QString mSignature;
    QByteArray mSelectedData;
    bool mSelectedIsText = false;
    QImage mSelectedPicture;
};
