#pragma once
#include "toolkit/KitView.h"
#include "tools/security/HashLogic.h"
#include <QByteArray>
#include <optional>

class BackgroundRunner;
class QCheckBox;
class QLabel;
class QLineEdit;
namespace SyntaxArea {
class Editor;
}

class HashUI : public KitView {
    Q_OBJECT
public:
    explicit HashUI(QWidget* parent = nullptr);

    // Inputs up to this size are hashed at once; larger ones off the UI thread.
    static constexpr qint64 SyncBytes = 1 << 20;

    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QPushButton* HashFileButton() const { return mHashFileButton; }
    QLineEdit* HmacField() const { return mHmacField; }
    QCheckBox* UpperCheck() const { return mUpperCheck; }
    SyntaxArea::Editor* InputArea() const { return mInputArea; }
    QLineEdit* DigestField(int row) const { return mFields[row]; }
    QPushButton* CopyButton(int row) const { return mCopyButtons[row]; }
    BackgroundRunner* Worker() const { return mWorker; }
    bool InFileMode() const { return mFile.has_value(); }

    void Compute();
    // The input area's text with its line breaks as LF.
    QString InputText() const;
    void HashFileButton_Pressed();

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;

private:
    void SetInputText(const QString& text);
    void ShowDigests(const QStringList& digests);
    void HashFile(const QString& path);
    void HashFileAgain(const QByteArray& key, bool upper);

    // The file being hashed. A small file keeps its bytes; a larger one is read
    // again, in a streaming pass, when the key or case changes.
    struct FileInput {
        QString path;
        QString fileName;
        qint64 byteCount = 0;
        std::optional<QByteArray> data;
    };

    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    QPushButton* mHashFileButton;
    QLabel* mHmacLabel;
    QLineEdit* mHmacField;
    QCheckBox* mUpperCheck;
    QLabel* mInputLabel;
    SyntaxArea::Editor* mInputArea;
    QLabel* mLabels[HashLogic::AlgorithmCount];
    QLineEdit* mFields[HashLogic::AlgorithmCount];
    QPushButton* mCopyButtons[HashLogic::AlgorithmCount];
    BackgroundRunner* mWorker;
    std::optional<FileInput> mFile;
    bool mSettingInput = false;
    bool mReadingFile = false;
};
