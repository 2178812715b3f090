/*
 * Keeps an HTML preview in step with a Markdown editor, converting on a pool thread and showing
 * results on the UI thread. One conversion runs at a time: Render starts it or leaves
 * mRenderWanted set, and ConversionFinished shows the result or starts over with the newest text.
 * mPageReady decides between a script that swaps the content and a full page load.
 */
#include "tools/preview/MarkdownUI.h"

#include "app/ToolWidgets.h"
#include "editor/control/Editor.h"
#include "tools/preview/PreviewViewer.h"

#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <memory>

using namespace ToolWidgets;

namespace {
constexpr int kRenderDelayMs = 250;
// Above this many characters a conversion says that it is under way.
constexpr qsizetype kShowProgressFrom = 1 << 20;
} // namespace

MarkdownUI::MarkdownUI(QWidget* parent)
    : PreviewEditorView(QStringLiteral("markdown"), QStringLiteral("Markdown"), kRenderDelayMs, parent)
{
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy HTML"));
    mSaveButton = MakeButton(this, QStringLiteral("SaveButton"), QStringLiteral("Save HTML\u2026"));
    AddBottomRow({{mCopyButton, 100}, {mSaveButton, 110}}, BottomRowTop, StatusTop, 244);
    SetTabChain({SelectFileButton(), ClipboardButton(), ClearButton(), SampleButton(), InputArea(), mCopyButton,
                 mSaveButton, Viewer()});
    Arrange();

    connect(mCopyButton, &QPushButton::clicked, this, [this] { CopyButton_Pressed(); });
    connect(mSaveButton, &QPushButton::clicked, this, [this] { SaveButton_Pressed(); });
    connect(Viewer(), &PreviewViewer::DocumentComplete, this, [this] { Viewer_DocumentComplete(); });
    connect(&mWatcher, &QFutureWatcherBase::finished, this, [this] { ConversionFinished(); });
}

MarkdownUI::~MarkdownUI()
{
    // A conversion still running finishes on its own; nothing waits for it.
    mWatcher.disconnect(this);
}

QString MarkdownUI::SampleRequested()
{
    return PreviewLogic::MarkdownSample();
}

// mConvertedEdits starts at zero, so without mConvertedOnce a text at edit count zero would pass
// as converted before any conversion ran.
void MarkdownUI::RenderTimerFired()
{
    // The direct render after a replaced text already took this text.
    if (mConvertedOnce && !mConverting && mConvertedEdits == Edits())
        return;
    Render();
}

void MarkdownUI::Render()
{
    mRenderWanted = true;
    if (mConverting)
        return; // the newest text is taken when the running conversion ends
    StartConversion();
}

void MarkdownUI::StartConversion()
{
    mRenderWanted = false;
    const QString text = InputArea()->Text();
    mRunningEdits = Edits();
    mConverting = true;
    if (text.size() >= kShowProgressFrom)
        SetStatus(QStringLiteral("Rendering\u2026"), false);
    // QPromise can only be moved, while the pool's task must be copyable, hence the shared
    // pointer. It also keeps the promise alive if the view goes first.
    auto promise = std::make_shared<QPromise<PreviewLogic::MarkdownRender>>();
    promise->start();
    mWatcher.setFuture(promise->future());
    // Read here on the UI thread, so the worker touches no member of the view.
    const bool pageReady = mPageReady;
    QThreadPool::globalInstance()->start([promise, text, pageReady] {
        promise->addResult(PreviewLogic::RenderMarkdown(text, pageReady));
        promise->finish();
    });
}

void MarkdownUI::ConversionFinished()
{
    const QFuture<PreviewLogic::MarkdownRender> future = mWatcher.future();
    // Putting in the empty future below can raise finished again; mConverting is false by then, so
    // that signal ends here.
    if (!mConverting || future.resultCount() < 1)
        return;
    mConverting = false;
    // Started at edit 5 with Render called again at edit 7, the result is dropped and edit 7
    // converted.
    const quint64 startedAt = mRunningEdits;
    // The text changed while it was converted: convert the newest instead.
    if (mRenderWanted && startedAt != Edits()) {
        StartConversion();
        return;
    }
    mRenderWanted = false;
    mConvertedOnce = true;
    // Noted for failures too, so the timer does not retry the same failing text.
    mConvertedEdits = startedAt;
    PreviewLogic::MarkdownRender r = future.resultAt(0);
    mWatcher.setFuture(QFuture<PreviewLogic::MarkdownRender>());
    if (!r.ok) {
        SetStatus(r.error, true);
        emit Rendered();
        return;
    }
    // Reached only on success: after an error the last good HTML stays available to copy and save.
    mHTML = r.fragment;
    if (!r.script.isEmpty()) {
        if (mPageReady)
            Viewer()->ExecuteJavaScript(r.script);
        else
            Viewer()->LoadPage(PreviewLogic::MarkdownPage(mHTML));
    } else {
        // A new page: keep the reader's place in it.
        if (mPageReady)
            mRestoreScrollY = Viewer()->ScrollY();
        Viewer()->LoadPageUtf8(r.page);
    }
    SetStatus(r.status, false);
    emit Rendered();
}

void MarkdownUI::Viewer_DocumentComplete()
{
    mPageReady = true;
    if (mRestoreScrollY > 0)
        Viewer()->ExecuteJavaScript(QStringLiteral("window.scrollTo(0, %1);").arg(mRestoreScrollY));
    // Cleared so that a later page load does not jump to an old position.
    mRestoreScrollY = 0;
}

void MarkdownUI::CopyButton_Pressed()
{
    CopyText(mHTML);
}

void MarkdownUI::SaveButton_Pressed()
{
    if (mHTML.isEmpty())
        return;
    SaveTextFile(PageHTML(mHTML), QStringLiteral("preview.html"));
}
