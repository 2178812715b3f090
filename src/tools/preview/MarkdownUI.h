#pragma once
// The Markdown Preview view: a Markdown editor above a live preview, with
// Copy HTML, Save HTML... and the word, character and line counts. The
// conversion runs off the UI thread; a result for text that has changed
// since is dropped and the newest text converted instead.
#include "app/toolkit/KitView.h"
#include "tools/preview/PreviewLogic.h"

#include <QFutureWatcher>

class QLabel;
class QPushButton;
class QTimer;
class PreviewViewer;
namespace SyntaxArea {
class Editor;
}

class MarkdownUI : public KitView {
    Q_OBJECT
public:
    explicit MarkdownUI(QWidget* parent = nullptr);
    ~MarkdownUI() override;

    static QString PageHTML(const QString& fragment) { return PreviewLogic::MarkdownPage(fragment); }
    void Render();
    void RenderTimerFired();
    void SetStatus(const QString& message, bool isError) { KitView::SetStatus(message, isError); }

    QString HTML() const { return mHTML; }
    bool PageReady() const { return mPageReady; }
    bool Rendering() const { return mConverting; }
    QTimer* RenderTimer() const { return mRenderTimer; }

    QPushButton* SelectFileButton() const { return mSelectFileButton; }
    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QLabel* InputLabel() const { return mInputLabel; }
    QLabel* PreviewLabel() const { return mPreviewLabel; }
    SyntaxArea::Editor* InputArea() const { return mInputArea; }
    PreviewViewer* Viewer() const { return mViewer; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QPushButton* SaveButton() const { return mSaveButton; }

signals:
    // A conversion's result reached the view (shown, or reported as an error).
    void Rendered();

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void FileLoaded(const QString& text, const QString& file) override;
    void FileError(const QString& message) override;
    void ClearRequested() override;
    void Arrange() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InputArea_TextChanged();
    void Viewer_DocumentComplete();
    void CopyButton_Pressed();
    void SaveButton_Pressed();
    void StartConversion();
    void ConversionFinished();

    QString mHTML;
    bool mPageReady = false;
    QTimer* mRenderTimer = nullptr;
    // Every change of the editor's text counts up; a result is shown only
    // for the count its conversion started at.
    quint64 mEdits = 0;
    quint64 mConvertedEdits = 0;
    bool mConvertedOnce = false;
    bool mRenderWanted = false;
    QFutureWatcher<PreviewLogic::MarkdownRender> mWatcher;
    quint64 mRunningEdits = 0;
    bool mConverting = false;
    qint64 mRestoreScrollY = 0;

    QPushButton* mSelectFileButton;
    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    QLabel* mInputLabel;
    QLabel* mPreviewLabel;
    SyntaxArea::Editor* mInputArea;
    PreviewViewer* mViewer;
    QPushButton* mCopyButton;
    QPushButton* mSaveButton;
};
