#pragma once
// The Markdown Preview view: a Markdown editor above a live preview, with
// Copy HTML, Save HTML... and the word, character and line counts. The
// conversion runs off the UI thread; a result for text that has changed
// since is dropped and the newest text converted instead.
#include "tools/preview/ui/PreviewEditorView.h"
#include "tools/preview/PreviewLogic.h"


class QLabel;
class QPushButton;
class QTimer;
class PreviewViewer;
namespace SyntaxArea {
class Editor;
}

class MarkdownUI : public PreviewEditorView {
    Q_OBJECT
public:
    explicit MarkdownUI(QWidget* parent = nullptr);

    static QString PageHTML(const QString& fragment) { return PreviewLogic::MarkdownPage(fragment); }

    void Render() override;
    void RenderTimerFired() override;

    QString HTML() const { return mHTML; }
    bool PageReady() const { return mPageReady; }


signals:
    // A conversion's result reached the view (shown, or reported as an error).
    void Rendered();

protected:
    QString SampleRequested() override;
    void ViewerReady() override;

private:
    void Viewer_DocumentComplete();
    void SaveButton_Pressed();
    void ShowConversion(const PreviewLogic::MarkdownRender& r, quint64 startedAt);

    QString mHTML;
    bool mPageReady = false;
    // A result is shown only for the edit count its conversion started at.
    quint64 mConvertedEdits = 0;
    bool mConvertedOnce = false;
    // The edit count of the text the running conversion started from.
    quint64 mRunningEdits = 0;
    qint64 mRestoreScrollY = 0;

};
