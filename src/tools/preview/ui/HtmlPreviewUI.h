#pragma once
// The HTML Preview view: an HTML editor above a live preview at the full,
// a tablet or a phone width, with the page's scripts blocked unless "Run
// scripts" is ticked; Open in Browser, Save... and the counts.
#include "tools/preview/ui/PreviewEditorView.h"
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

class HtmlPreviewUI : public PreviewEditorView {
    Q_OBJECT
public:
    explicit HtmlPreviewUI(QWidget* parent = nullptr);

    void Render() override;
    void RenderTimerFired() override;
    QString PageSource() const;
    // The editor's text as it leaves the view: saved, handed to the browser
    // or loaded into the preview.
    QString PageText() const;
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
    // The viewer finished loading the page of the last render.
    void PageShown();

protected:
    QString SampleRequested() override;
    int ViewportIndex() const override;
    void TextReceived(const QString& text) override;
    void FileLoaded(const QString& text, const QString& file) override;
    void ClearRequested() override;

private:
    void ScriptsCheck_ValueChanged();
    void Viewer_DocumentComplete();
    void ShowPage(const QByteArray& page, const QString& status, bool scripts);

    bool mPageLoaded = false;
    qint64 mScrollY = 0;
    quint64 mRenderedEdits = ~quint64(0);
    QString mTemporaryFolder;
    // The text the editor was last given whole; its line ends leave as they came.
    QString mGivenText;

    QCheckBox* mScriptsCheck;
    SegmentedButton* mViewportMenu = nullptr;
    QPushButton* mBrowserButton;
};
