#pragma once
// The HTML Preview view: an HTML editor above a live preview at the full,
// a tablet or a phone width, with the page's scripts blocked unless "Run
// scripts" is ticked; Open in Browser, Save... and the counts.
#include "tools/preview/ui/PreviewEditorView.h"
#include "tools/preview/PreviewLogic.h"

#include <functional>
#include <memory>

class QCheckBox;
class QThreadPool;
class QLabel;
class QPushButton;
class QTimer;
class PreviewViewer;
class SegmentedButton;
namespace SyntaxArea {
class Editor;
class GapBuffer;
}

class HtmlPreviewUI : public PreviewEditorView {
    Q_OBJECT
public:
    explicit HtmlPreviewUI(QWidget* parent = nullptr);
    // Waits for a write under way: a save the user asked for is finished.
    ~HtmlPreviewUI() override;

    void Render() override;
    void RenderTimerFired() override;
    QString PageSource() const;
    // The editor's text as it leaves the view: saved, handed to the browser
    // or loaded into the preview. Its breaks typed or pasted in the view are
    // LF from the start (the editor's typed line ends); every other
    // character is the loaded text's own.
    QString PageText() const;
    // Save always writes on the writer thread (SaveEnded follows); Open in
    // Browser does for texts of this many characters and more (tests lower it).
    void SetWriteOffThreadFrom(qsizetype units) { mWriteOffThreadFrom = units; }
    // A save or a browser copy is being written on the worker.
    bool Writing() const { return mWritesPending > 0; }
    // Where Open in Browser writes its page (the system's temporary folder
    // when empty; tests point it elsewhere).
    void SetTemporaryFolder(const QString& folder) { mTemporaryFolder = folder; }

    bool PageLoaded() const { return mPageLoaded; }
    qint64 ScrollY() const { return mScrollY; }

    QCheckBox* ScriptsCheck() const { return mScriptsCheck; }
    SegmentedButton* ViewportMenu() const { return mViewportMenu; }
    QPushButton* BrowserButton() const { return mBrowserButton; }

    void BrowserButton_Pressed();
    void SaveButton_Pressed();

signals:
    // A render's page went to the viewer.
    void Rendered();
    // The page of the last render has loaded and is the viewer's current
    // document.
    void PageShown();
    // A save ended (false: it failed, and the status line says why).
    void SaveEnded(bool saved);
    // Open in Browser ended (false: it failed, and the status line says why).
    void BrowserEnded(bool opened);

protected:
    QString SampleRequested() override;
    int ViewportIndex() const override;
    void ViewerReady() override;

private:
    void ScriptsCheck_ValueChanged();
    void Viewer_DocumentComplete();
    void ShowPage(const QByteArray& page, const QString& status, bool scripts);
    // Runs `write` (which returns an error, empty on success) on the writer
    // thread, or at once; `done` gets the error on the UI thread.
    // A copy of the editor's cells, which the writer reads as text.
    std::shared_ptr<const SyntaxArea::GapBuffer> TextSnapshot() const;
    void Write(bool onWriter, std::function<QString()> write, std::function<void(const QString&)> done);

    bool mPageLoaded = false;
    qint64 mScrollY = 0;
    quint64 mRenderedEdits = ~quint64(0);
    QString mTemporaryFolder;
    qsizetype mWriteOffThreadFrom;
    int mWritesPending = 0;
    // One writer, so saves land in the order they were asked for.
    QThreadPool* mWriter;

    QCheckBox* mScriptsCheck;
    SegmentedButton* mViewportMenu = nullptr;
    QPushButton* mBrowserButton;
};
