#include "tools/preview/ui/MarkdownUI.h"

#include "ui/ToolWidgets.h"
#include "editor/control/Editor.h"
#include "tools/preview/ui/PreviewViewer.h"

#include <QPushButton>

using namespace ToolWidgets;

namespace {
constexpr int kRenderDelayMs = 250;
// Above this many characters a conversion says that it is under way.
constexpr qsizetype kShowProgressFrom = 1 << 20;
} // namespace

MarkdownUI::MarkdownUI(QWidget* parent)
    : PreviewEditorView(QStringLiteral("markdown"), QStringLiteral("Markdown"), kRenderDelayMs, parent)
{
    AddCopyRow({.text = [this] { return mHTML; },
                .statusLeft = 244,
                .buttonWidth = 100,
                .copyCaption = QStringLiteral("Copy HTML"),
                .saveCaption = QStringLiteral("Save HTML\u2026"),
                .saveWidth = 110,
                .saveAction = [this] { SaveButton_Pressed(); }});
    SetTabChain({SelectFileButton(), ClipboardButton(), ClearButton(), SampleButton(), InputArea(), CopyButton(),
                 SaveButton(), ViewerArea()});
    Arrange();

    if (Viewer())
        ViewerReady();
}

void MarkdownUI::ViewerReady()
{
    connect(Viewer(), &PreviewViewer::DocumentComplete, this, [this] { Viewer_DocumentComplete(); });
    // A page whose process ended has nothing to update: the next render
    // loads it whole.
    connect(Viewer()->Page(), &PreviewPage::PageStopped, this, [this] { mPageReady = false; });
    SetTabChain({SelectFileButton(), ClipboardButton(), ClearButton(), SampleButton(), InputArea(), CopyButton(),
                 SaveButton(), ViewerArea()});
}

QString MarkdownUI::SampleRequested()
{
    return PreviewLogic::MarkdownSample();
}

void MarkdownUI::RenderTimerFired()
{
    // The direct render after a replaced text already took this text.
    if (mConvertedOnce && !Rendering() && mConvertedEdits == Edits())
        return;
    Render();
}

void MarkdownUI::Render()
{
    // The running conversion already has this text.
    if (Rendering() && mRunningEdits == Edits())
        return;
    const QString text = InputArea()->Text();
    const bool pageReady = mPageReady;
    const quint64 startedAt = Edits();
    mRunningEdits = startedAt;
    if (text.size() >= kShowProgressFrom)
        ShowRenderStatus(QStringLiteral("Rendering\u2026"));
    // A newer text drops this conversion's result.
    RenderRunner()->Start(
        [text, pageReady](const BackgroundRunner::CancelFlag&) {
            return PreviewLogic::RenderMarkdown(text, pageReady);
        },
        [this, startedAt](const PreviewLogic::MarkdownRender& r) { ShowConversion(r, startedAt); });
}

void MarkdownUI::ShowConversion(const PreviewLogic::MarkdownRender& r, quint64 startedAt)
{
    mConvertedOnce = true;
    mConvertedEdits = startedAt;
    if (!r.ok) {
        SetStatus(r.error, true);
        emit Rendered();
        return;
    }
    mHTML = r.fragment;
    if (!Viewer()) {
        // The HTML can still be copied and saved.
    } else if (!r.script.isEmpty()) {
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
    ShowRenderStatus(r.status);
    emit Rendered();
}

void MarkdownUI::Viewer_DocumentComplete()
{
    mPageReady = true;
    if (mRestoreScrollY > 0)
        Viewer()->ExecuteJavaScript(QStringLiteral("window.scrollTo(0, %1);").arg(mRestoreScrollY));
    mRestoreScrollY = 0;
}

void MarkdownUI::SaveButton_Pressed()
{
    if (mHTML.isEmpty())
        return;
    SaveTextFile(PageHTML(mHTML), QStringLiteral("preview.html"));
}
