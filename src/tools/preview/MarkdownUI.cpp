#include "tools/preview/MarkdownUI.h"

#include "app/ToolWidgets.h"
#include "editor/control/CodeEditors.h"
#include "editor/control/Editor.h"
#include "tools/preview/PreviewViewer.h"

#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>
#include <memory>

using namespace ToolWidgets;

namespace {
constexpr int kRenderDelayMs = 250;
// Above this many characters a conversion says that it is under way.
constexpr qsizetype kShowProgressFrom = 1 << 20;
} // namespace

MarkdownUI::MarkdownUI(QWidget* parent) : KitView(parent)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 40));
    mSelectFileButton = MakeButton(card, QStringLiteral("SelectFileButton"), QStringLiteral("Open File\u2026"));
    mClipboardButton = MakeButton(card, QStringLiteral("ClipboardButton"), QStringLiteral("Clipboard"));
    mSampleButton = MakeButton(card, QStringLiteral("SampleButton"), QStringLiteral("Sample"));
    mClearButton = MakeButton(card, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    mInputLabel = MakeLabel(this, QStringLiteral("InputLabel"), QStringLiteral("Markdown"));
    mPreviewLabel = MakeLabel(this, QStringLiteral("PreviewLabel"), QStringLiteral("Preview"));
    mInputArea = new SyntaxArea::Editor(this);
    mInputArea->setObjectName(QStringLiteral("InputArea"));
    mViewer = new PreviewViewer(QStringLiteral("markdown"), this);
    mViewer->setObjectName(QStringLiteral("Viewer"));
    mCopyButton = MakeButton(this, QStringLiteral("CopyButton"), QStringLiteral("Copy HTML"));
    mSaveButton = MakeButton(this, QStringLiteral("SaveButton"), QStringLiteral("Save HTML\u2026"));

    Place({
        {mSelectFileButton, QRect(12, 12, 100, 20)},
        {mClipboardButton, QRect(120, 12, 90, 20)},
        {mSampleButton, QRect(218, 12, 80, 20)},
        {mClearButton, QRect(306, 12, 70, 20)},
        {mInputLabel, QRect(12, 52, 300, 20)},
    });
    // The editor, the preview's label and the viewer share the height:
    // Arrange places them.
    AddBottomRow({{mCopyButton, 100}, {mSaveButton, 110}}, BottomRowTop, StatusTop, 244);
    SetTabChain({mSelectFileButton, mClipboardButton, mClearButton, mSampleButton, mInputArea, mCopyButton,
                 mSaveButton, mViewer});
    SetOpensFiles(true);
    Arrange();

    connect(mSelectFileButton, &QPushButton::clicked, this, [this] { OpenTextFile(); });
    connect(mClipboardButton, &QPushButton::clicked, this, [this] { PasteInput(); });
    connect(mSampleButton, &QPushButton::clicked, this, [this] { LoadSample(); });
    connect(mClearButton, &QPushButton::clicked, this, [this] { ClearInput(); });
    connect(mCopyButton, &QPushButton::clicked, this, [this] { CopyButton_Pressed(); });
    connect(mSaveButton, &QPushButton::clicked, this, [this] { SaveButton_Pressed(); });
    connect(mViewer, &PreviewViewer::DocumentComplete, this, [this] { Viewer_DocumentComplete(); });
    connect(&mWatcher, &QFutureWatcherBase::finished, this, [this] { ConversionFinished(); });
    mInputArea->OnTextChanged = [this] { InputArea_TextChanged(); };
}

MarkdownUI::~MarkdownUI()
{
    // A conversion still running finishes on its own; nothing waits for it.
    mWatcher.disconnect(this);
}

void MarkdownUI::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    CodeEditors::Setup(mInputArea, QStringLiteral("markdown"), MonospaceFontName(), 13, true, false);
    AcceptFileDrops(mInputArea);
    Render();
}

void MarkdownUI::Arrange()
{
    const PreviewLogic::SplitGeometry g = PreviewLogic::Split(size(), 0);
    mInputArea->setGeometry(g.input);
    mPreviewLabel->setGeometry(g.previewLabel);
    mViewer->setGeometry(g.viewer);
}

void MarkdownUI::resizeEvent(QResizeEvent* event)
{
    KitView::resizeEvent(event);
    Arrange();
}

void MarkdownUI::TextReceived(const QString& text)
{
    mInputArea->SetText(text);
    Render();
}

void MarkdownUI::FileLoaded(const QString& text, const QString& file)
{
    Q_UNUSED(file);
    mInputArea->SetText(text);
    Render();
}

void MarkdownUI::FileError(const QString& message)
{
    SetStatus(message, true);
}

void MarkdownUI::ClearRequested()
{
    mInputArea->SetText(QString());
    Render();
}

QString MarkdownUI::SampleRequested()
{
    return PreviewLogic::MarkdownSample();
}

void MarkdownUI::InputArea_TextChanged()
{
    ++mEdits;
    if (!mRenderTimer) {
        mRenderTimer = new QTimer(this);
        mRenderTimer->setSingleShot(true);
        mRenderTimer->setInterval(kRenderDelayMs);
        connect(mRenderTimer, &QTimer::timeout, this, [this] { RenderTimerFired(); });
    }
    mRenderTimer->stop();
    mRenderTimer->start();
}

void MarkdownUI::RenderTimerFired()
{
    // The direct render after a replaced text already took this text.
    if (mConvertedOnce && !mConverting && mConvertedEdits == mEdits)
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
    const QString text = mInputArea->Text();
    mRunningEdits = mEdits;
    mConverting = true;
    if (text.size() >= kShowProgressFrom)
        SetStatus(QStringLiteral("Rendering\u2026"), false);
    auto promise = std::make_shared<QPromise<PreviewLogic::MarkdownRender>>();
    promise->start();
    mWatcher.setFuture(promise->future());
    const bool pageReady = mPageReady;
    QThreadPool::globalInstance()->start([promise, text, pageReady] {
        promise->addResult(PreviewLogic::RenderMarkdown(text, pageReady));
        promise->finish();
    });
}

void MarkdownUI::ConversionFinished()
{
    const QFuture<PreviewLogic::MarkdownRender> future = mWatcher.future();
    if (!mConverting || future.resultCount() < 1)
        return;
    mConverting = false;
    const quint64 startedAt = mRunningEdits;
    // The text changed while it was converted: convert the newest instead.
    if (mRenderWanted && startedAt != mEdits) {
        StartConversion();
        return;
    }
    mRenderWanted = false;
    mConvertedOnce = true;
    mConvertedEdits = startedAt;
    PreviewLogic::MarkdownRender r = future.resultAt(0);
    mWatcher.setFuture(QFuture<PreviewLogic::MarkdownRender>());
    if (!r.ok) {
        SetStatus(r.error, true);
        emit Rendered();
        return;
    }
    mHTML = r.fragment;
    if (!r.script.isEmpty()) {
        if (mPageReady)
            mViewer->ExecuteJavaScript(r.script);
        else
            mViewer->LoadPage(PreviewLogic::MarkdownPage(mHTML));
    } else {
        // A new page: keep the reader's place in it.
        if (mPageReady)
            mRestoreScrollY = mViewer->ScrollY();
        mViewer->LoadPageUtf8(r.page);
    }
    SetStatus(r.status, false);
    emit Rendered();
}

void MarkdownUI::Viewer_DocumentComplete()
{
    mPageReady = true;
    if (mRestoreScrollY > 0)
        mViewer->ExecuteJavaScript(QStringLiteral("window.scrollTo(0, %1);").arg(mRestoreScrollY));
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
