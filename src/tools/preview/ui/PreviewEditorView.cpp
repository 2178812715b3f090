/*
 * Builds the editor-over-viewer layout and keeps it working whether the page engine has started,
 * cannot start or is still being checked. The constructor picks one of those three states, and a
 * note label stands in the viewer's place until a viewer exists. Typing reaches the subclass
 * through a restarted timer and RenderTimerFired, while replaced text calls Render directly.
 * Status text passes through one gate, where a file message comes first, then the engine's state,
 * then the render's own words.
 */
#include "tools/preview/ui/PreviewEditorView.h"

#include "ui/ToolWidgets.h"
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include "tools/preview/PreviewLogic.h"
#include "tools/preview/ui/PageEngine.h"
#include "tools/preview/ui/PreviewViewer.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace ToolWidgets;

PreviewEditorView::PreviewEditorView(const QString& language, const QString& caption, int renderDelayMs,
                                     QWidget* parent)
    : KitView(parent), mLanguage(language), mRenderDelayMs(renderDelayMs), mRenderRunner(new BackgroundRunner(this))
{
    mTopCard = AddCard(QRect(4, 4, 736, 40));
    AddInputRow({.card = mTopCard, .openFile = true});
    mInputLabel = MakeLabel(this, QStringLiteral("InputLabel"), caption);
    mInputArea = new SyntaxArea::Editor(this);
    mInputArea->setObjectName(QStringLiteral("InputArea"));
    mPreviewLabel = MakeLabel(this, QStringLiteral("PreviewLabel"), QStringLiteral("Preview"));
    // Where the engine cannot start, starting it could end the program and
    // the text open in every tool: its check comes first. The view never
    // waits for it: the viewer's place says so until the verdict comes.
    PageEngine::StartCheck();
    // A view opened after the verdict was sent settles here. Decided is sent only once, so
    // connecting to it in the other two cases would wait for nothing.
    switch (PageEngine::CurrentVerdict()) {
    case PageEngine::Verdict::Starts:
        // ViewerReady is not called on this path, since a virtual call from this constructor would
        // not reach the subclass.
        MakeViewer();
        break;
    case PageEngine::Verdict::CannotStart:
        mEngineProblem = PageEngine::Problem();
        MakeNote(mEngineProblem);
        break;
    case PageEngine::Verdict::Unknown:
        mEngineWaiting = true;
        MakeNote(PageEngine::WaitingWords() + QStringLiteral("\nThe preview shows here once it has started."));
        connect(PageEngine::Events(), &PageEngine::CheckEvents::Decided, this, [this] { Engine_Decided(); });
        break;
    }

    Place({
        {mInputLabel, QRect(12, 52, 300, 20)},
    });
    // The editor, the preview's label and the viewer share the height:
    // Arrange places them.

    mInputArea->OnTextChanged = [this] { InputArea_TextChanged(); };
}

void PreviewEditorView::MakeViewer()
{
    // The language also serves as the host part of the viewer's page addresses.
    mViewer = new PreviewViewer(mLanguage, this);
    mViewer->setObjectName(QStringLiteral("Viewer"));
    // The page's own dialogs never show: they would hold the whole window.
    connect(mViewer->Page(), &PreviewPage::DialogBlocked, this,
            [this] { SetStatus(QStringLiteral("The page tried to show a dialog."), false); });
    connect(mViewer->Page(), &PreviewPage::PageStopped, this,
            [this] { SetStatus(QStringLiteral("The page stopped answering, so it was closed."), true); });
}

void PreviewEditorView::MakeNote(const QString& words)
{
    QLabel* note = MakeLabel(this, QStringLiteral("NoViewer"), words);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignCenter);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mNoViewer = note;
}

void PreviewEditorView::Engine_Decided()
{
    if (!mEngineWaiting)
        return;
    mEngineWaiting = false;
    if (PageEngine::CurrentVerdict() == PageEngine::Verdict::Starts) {
        MakeViewer();
        if (mNoViewer) {
            // Deletion waits for the event loop, so the note is hidden now to keep it from showing
            // beside the viewer.
            mNoViewer->hide();
            mNoViewer->deleteLater();
            mNoViewer = nullptr;
        }
        Arrange();
        // A child added to a window already on screen stays hidden until it is shown.
        mViewer->show();
        // Comes before Render so that the subclass's connections are in place for the first page.
        ViewerReady();
        // The text as it stands now, in the new viewer.
        Render();
    } else {
        mEngineProblem = PageEngine::Problem();
        if (auto* note = qobject_cast<QLabel*>(mNoViewer))
            note->setText(mEngineProblem);
        SetStatus(mEngineProblem, true);
    }
    // Sent for both outcomes, after the viewer or the reason is in place, so listeners can read
    // either.
    emit EngineDecided();
}

void PreviewEditorView::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    CodeEditors::Setup(mInputArea, mLanguage, MonospaceFontName(), 13, true, false);
    AcceptFileDrops(mInputArea);
    Render();
    // Set after Render so that the engine's state is what the status line ends with.
    if (!mEngineProblem.isEmpty())
        SetStatus(mEngineProblem, true);
    else if (mEngineWaiting)
        SetStatus(PageEngine::WaitingWords(), false);
}

QWidget* PreviewEditorView::ViewerArea() const
{
    // Not null once the constructor has run, which Arrange relies on: the viewer is made before
    // the note is dropped.
    return mViewer ? static_cast<QWidget*>(mViewer) : mNoViewer;
}

void PreviewEditorView::Arrange()
{
    const PreviewLogic::SplitGeometry g = PreviewLogic::Split(size(), ViewportIndex());
    mInputArea->setGeometry(g.input);
    mPreviewLabel->setGeometry(g.previewLabel);
    ViewerArea()->setGeometry(g.viewer);
}

void PreviewEditorView::resizeEvent(QResizeEvent* event)
{
    KitView::resizeEvent(event);
    Arrange();
}

void PreviewEditorView::TextReceived(const QString& text)
{
    mInputArea->SetText(text);
    Render();
}

void PreviewEditorView::FileLoaded(const QString& text, const QString& file)
{
    Q_UNUSED(file);
    mInputArea->SetText(text);
    Render();
}

void PreviewEditorView::ClearRequested()
{
    mInputArea->SetText(QString());
    Render();
}

void PreviewEditorView::FileError(const QString& message)
{
    KitView::FileError(message);
    mFileMessageShown = true;
    mFileMessageEdits = mEdits;
}

void PreviewEditorView::ShowRenderStatus(const QString& status)
{
    // A message shown at edit count 5 blocks render statuses while the count is 5. The next edit
    // makes it 6, and the status then shown clears the flag through SetStatus.
    if (mFileMessageShown && mFileMessageEdits == mEdits)
        return;
    // Without an engine there is no page to count: why stays in view, or
    // that it has not started yet.
    if (!mEngineProblem.isEmpty())
        SetStatus(mEngineProblem, true);
    else if (mEngineWaiting)
        SetStatus(PageEngine::WaitingWords(), false);
    else
        SetStatus(status, false);
}

void PreviewEditorView::InputArea_TextChanged()
{
    ++mEdits;
    // Made on the first edit, so RenderTimer() is null before that.
    if (!mRenderTimer) {
        mRenderTimer = new QTimer(this);
        mRenderTimer->setSingleShot(true);
        mRenderTimer->setInterval(mRenderDelayMs);
        connect(mRenderTimer, &QTimer::timeout, this, [this] { RenderTimerFired(); });
    }
    // Each edit restarts the full delay: with 300 ms, edits at 0 and 200 ms give one timeout, at
    // 500 ms.
    mRenderTimer->stop();
    mRenderTimer->start();
}
