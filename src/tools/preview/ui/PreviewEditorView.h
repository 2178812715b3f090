#pragma once
// What the two preview views share: the Open File... / Clipboard / Sample /
// Clear row, a source editor above a live viewer that split the height, and
// a debounced render after each edit. A replaced text renders at once.
#include "toolkit/BackgroundRunner.h"
#include "toolkit/KitView.h"

class QLabel;
class QPushButton;
class QTimer;
class PreviewViewer;
namespace SyntaxArea {
class Editor;
}

class PreviewEditorView : public KitView {
    Q_OBJECT
public:
    // Any other message takes the place of a file message.
    void SetStatus(const QString& message, bool isError)
    {
        mFileMessageShown = false;
        KitView::SetStatus(message, isError);
    }
    virtual void Render() = 0;
    virtual void RenderTimerFired() = 0;
    QTimer* RenderTimer() const { return mRenderTimer; }
    // A render is under way on the worker (true until its page is shown).
    bool Rendering() const { return mRenderRunner->IsBusy(); }

    QLabel* InputLabel() const { return mInputLabel; }
    QLabel* PreviewLabel() const { return mPreviewLabel; }
    SyntaxArea::Editor* InputArea() const { return mInputArea; }
    // Null until the page engine's check says it starts, and where it
    // cannot start; its place says so meanwhile, or why.
    PreviewViewer* Viewer() const { return mViewer; }
    QWidget* ViewerArea() const;
    // Why the page engine cannot start here; empty where it starts, and
    // while its check runs.
    const QString& EngineProblem() const { return mEngineProblem; }
    // The page engine's check runs: the view waits for it without holding
    // anything, and says so.
    bool EngineWaiting() const { return mEngineWaiting; }

signals:
    // The page engine's verdict reached the view: the viewer is there now,
    // or the reason it cannot be.
    void EngineDecided();

protected:
    // language: the editor's highlighting and the viewer's kind; caption: the
    // editor's label; renderDelayMs: the pause after typing before a render.
    PreviewEditorView(const QString& language, const QString& caption, int renderDelayMs, QWidget* parent);

    ToolCard* TopCard() const { return mTopCard; }
    // The segment of the width menu the viewer takes (0: the full width).
    virtual int ViewportIndex() const { return 0; }
    // Renders off the UI thread; a newer render drops the one before. Its own
    // runner, so the status line keeps the view's "Rendering..." text.
    BackgroundRunner* RenderRunner() const { return mRenderRunner; }
    // Counts every change of the editor's text.
    quint64 Edits() const { return mEdits; }
    // A render's counts or progress for the status line. A file message (a
    // read or save problem, replaced bytes) stays until the text changes:
    // what a render says after it is not shown.
    void ShowRenderStatus(const QString& status);

    // The viewer was made (in the constructor, or later once the engine's
    // check said it starts): connect to it here.
    virtual void ViewerReady() {}

    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    void FileLoaded(const QString& text, const QString& file) override;
    void ClearRequested() override;
    void FileError(const QString& message) override;
    void Arrange() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InputArea_TextChanged();
    void MakeViewer();
    void MakeNote(const QString& words);
    void Engine_Decided();

    QString mLanguage;
    int mRenderDelayMs;
    QTimer* mRenderTimer = nullptr;
    quint64 mEdits = 0;
    // The edit count a file message was shown at; it holds while they agree.
    bool mFileMessageShown = false;
    quint64 mFileMessageEdits = 0;
    BackgroundRunner* mRenderRunner;

    ToolCard* mTopCard;
    QLabel* mInputLabel;
    QLabel* mPreviewLabel;
    SyntaxArea::Editor* mInputArea;
    PreviewViewer* mViewer = nullptr;
    QWidget* mNoViewer = nullptr;
    QString mEngineProblem;
    bool mEngineWaiting = false;
};
