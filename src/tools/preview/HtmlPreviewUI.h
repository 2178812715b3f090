#pragma once
// The HTML Preview view: an HTML editor above a live preview at the full,
// a tablet or a phone width, with the page's scripts blocked unless "Run
// scripts" is ticked; Open in Browser, Save... and the counts.
#include "app/toolkit/KitView.h"
#include "tools/preview/PreviewLogic.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class PreviewViewer;
class SegmentedButton;
namespace SyntaxArea {
class Editor;
}

class HtmlPreviewUI : public KitView {
    Q_OBJECT
public:
    explicit HtmlPreviewUI(QWidget* parent = nullptr);

    void Render();
    void RenderTimerFired();
    QString PageSource() const;
    void SetStatus(const QString& message, bool isError) { KitView::SetStatus(message, isError); }
    // Where Open in Browser writes its page (the system's temporary folder
    // when empty; tests point it elsewhere).
    void SetTemporaryFolder(const QString& folder) { mTemporaryFolder = folder; }

    // A large page is built off the UI thread; true until it is shown.
    bool Rendering() const { return mBuilding; }
    bool PageLoaded() const { return mPageLoaded; }
    qint64 ScrollY() const { return mScrollY; }
    QTimer* RenderTimer() const { return mRenderTimer; }

    QPushButton* SelectFileButton() const { return mSelectFileButton; }
    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QCheckBox* ScriptsCheck() const { return mScriptsCheck; }
    SegmentedButton* ViewportMenu() const { return mViewportMenu; }
    QLabel* InputLabel() const { return mInputLabel; }
    SyntaxArea::Editor* InputArea() const { return mInputArea; }
    QLabel* PreviewLabel() const { return mPreviewLabel; }
    PreviewViewer* Viewer() const { return mViewer; }
    QPushButton* BrowserButton() const { return mBrowserButton; }
    QPushButton* SaveButton() const { return mSaveButton; }

    void BrowserButton_Pressed();
    void SaveButton_Pressed();

signals:
    // A render's page went to the viewer.
    void Rendered();
    // The viewer finished loading the page of the last render.
    void PageShown();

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
    void ScriptsCheck_ValueChanged();
    void Viewer_DocumentComplete();
    void StartBuild();
    void BuildFinished(const PreviewLogic::HtmlRender& result, bool scripts);
    void ShowPage(const QByteArray& page, const QString& status, bool scripts);

    bool mPageLoaded = false;
    QTimer* mRenderTimer = nullptr;
    qint64 mScrollY = 0;
    bool mBuilding = false;
    bool mBuildWanted = false;
    quint64 mEdits = 0;
    quint64 mRenderedEdits = ~quint64(0);
    QString mTemporaryFolder;

    QPushButton* mSelectFileButton;
    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    QCheckBox* mScriptsCheck;
    SegmentedButton* mViewportMenu;
    QLabel* mInputLabel;
    SyntaxArea::Editor* mInputArea;
    QLabel* mPreviewLabel;
    PreviewViewer* mViewer;
    QPushButton* mBrowserButton;
    QPushButton* mSaveButton;
};
