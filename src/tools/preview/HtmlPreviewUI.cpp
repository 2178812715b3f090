/*
 * Turns the HTML in an editor into a page and shows it in a viewer below. Typing restarts a timer,
 * while opening, replaced text and the scripts box call Render directly. Render saves the scroll
 * offset and asks for a build, which runs at once for small texts and on a worker for large ones;
 * ShowPage then loads the result, and the viewer's completion signal restores the offset. The
 * build flags and edit counters are touched on the UI thread only, so they need no lock.
 */
#include "tools/preview/HtmlPreviewUI.h"

#include "app/Dialogs.h"
#include "app/SegmentedButton.h"
#include "app/ToolWidgets.h"
#include "editor/control/CodeEditors.h"
#include "editor/control/Editor.h"
#include "tools/preview/PreviewLogic.h"
#include "tools/preview/PreviewViewer.h"
#include "tools/preview/PrivateTempFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <memory>
#include <QTimer>
#include <QUrl>

using namespace ToolWidgets;

namespace {
// The wait counts from the last change, so a pause of this length in typing brings the render.
constexpr int kRenderDelayMs = 400;
// Pages of this many characters and more are built off the UI thread.
constexpr qsizetype kBuildOffThreadFrom = 1 << 20;
const QString kBrowserFileName = QStringLiteral("gearloft-preview.html");
} // namespace

HtmlPreviewUI::HtmlPreviewUI(QWidget* parent) : KitView(parent)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 40));
    mSelectFileButton = MakeButton(card, QStringLiteral("SelectFileButton"), QStringLiteral("Open File\u2026"));
    mClipboardButton = MakeButton(card, QStringLiteral("ClipboardButton"), QStringLiteral("Clipboard"));
    mSampleButton = MakeButton(card, QStringLiteral("SampleButton"), QStringLiteral("Sample"));
    mClearButton = MakeButton(card, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    mScriptsCheck = MakeCheck(card, QStringLiteral("ScriptsCheck"), QStringLiteral("Run scripts"), false);
    mViewportMenu = new SegmentedButton({QStringLiteral("Fit"), QStringLiteral("Tablet"), QStringLiteral("Phone")}, card);
    mViewportMenu->setObjectName(QStringLiteral("ViewportMenu"));
    mViewportMenu->SetSelectedSegmentIndex(0);
    mViewportMenu->setFocusPolicy(Qt::NoFocus);
    mInputLabel = MakeLabel(this, QStringLiteral("InputLabel"), QStringLiteral("HTML"));
    mInputArea = new SyntaxArea::Editor(this);
    mInputArea->setObjectName(QStringLiteral("InputArea"));
    mPreviewLabel = MakeLabel(this, QStringLiteral("PreviewLabel"), QStringLiteral("Preview"));
    mViewer = new PreviewViewer(QStringLiteral("html"), this);
    mViewer->setObjectName(QStringLiteral("Viewer"));
    mBrowserButton = MakeButton(this, QStringLiteral("BrowserButton"), QStringLiteral("Open in Browser"));
    mSaveButton = MakeButton(this, QStringLiteral("SaveButton"), QStringLiteral("Save\u2026"));

    Place({
        {mSelectFileButton, QRect(12, 12, 100, 20)},
        {mClipboardButton, QRect(120, 12, 90, 20)},
        {mSampleButton, QRect(218, 12, 80, 20)},
        {mClearButton, QRect(306, 12, 70, 20)},
        {mScriptsCheck, QRect(392, 13, 110, 20)},
        {mViewportMenu, QRect(514, 10, 210, 24), TopRight},
        {mInputLabel, QRect(12, 52, 300, 20)},
    });
    // The editor, the preview's label and the viewer share the height and
    // the viewer takes the chosen width: Arrange places them.
    AddBottomRow({{mBrowserButton, 130}, {mSaveButton, 80}}, BottomRowTop, StatusTop, 244);
    SetTabChain({mSelectFileButton, mClipboardButton, mSampleButton, mClearButton, mScriptsCheck, mInputArea,
                 mBrowserButton, mSaveButton, mViewer});
    SetOpensFiles(true);
    // The widgets that Arrange places must exist before this call. Inside a constructor the
    // virtual call runs this class's own version.
    Arrange();

    connect(mSelectFileButton, &QPushButton::clicked, this, [this] { OpenTextFile(); });
    connect(mClipboardButton, &QPushButton::clicked, this, [this] { PasteInput(); });
    connect(mSampleButton, &QPushButton::clicked, this, [this] { LoadSample(); });
    connect(mClearButton, &QPushButton::clicked, this, [this] { ClearInput(); });
    connect(mScriptsCheck, &QCheckBox::toggled, this, [this] { ScriptsCheck_ValueChanged(); });
    connect(mViewportMenu, &SegmentedButton::Pressed, this, [this](int) { ArrangeControls(); });
    connect(mBrowserButton, &QPushButton::clicked, this, [this] { BrowserButton_Pressed(); });
    connect(mSaveButton, &QPushButton::clicked, this, [this] { SaveButton_Pressed(); });
    connect(mViewer, &PreviewViewer::DocumentComplete, this, [this] { Viewer_DocumentComplete(); });
    // The editor reports through plain function members instead of signals, so assigning one
    // replaces the earlier handler.
    mInputArea->OnTextChanged = [this] { InputArea_TextChanged(); };
    mInputArea->OnRequestDefinitionExtension = [this](const QString& name) {
        return CodeEditors::NewDefinition(mInputArea, name);
    };
}

void HtmlPreviewUI::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    CodeEditors::Setup(mInputArea, QStringLiteral("html"), MonospaceFontName(), 13, true, false);
    AcceptFileDrops(mInputArea);
    Render();
}

// Computes the three rectangles together from the view's size and the chosen segment, so that they
// stay consistent with each other.
void HtmlPreviewUI::Arrange()
{
    const PreviewLogic::SplitGeometry g = PreviewLogic::Split(size(), mViewportMenu->SelectedSegmentIndex());
    mInputArea->setGeometry(g.input);
    mPreviewLabel->setGeometry(g.previewLabel);
    mViewer->setGeometry(g.viewer);
}

void HtmlPreviewUI::resizeEvent(QResizeEvent* event)
{
    KitView::resizeEvent(event);
    Arrange();
}

void HtmlPreviewUI::TextReceived(const QString& text)
{
    // Replaced text is rendered directly, without the typing delay.
    mInputArea->SetText(text);
    Render();
}

void HtmlPreviewUI::FileLoaded(const QString& text, const QString& file)
{
    Q_UNUSED(file);
    mInputArea->SetText(text);
    Render();
}

void HtmlPreviewUI::FileError(const QString& message)
{
    SetStatus(message, true);
}

void HtmlPreviewUI::ClearRequested()
{
    mInputArea->SetText(QString());
    Render();
}

QString HtmlPreviewUI::SampleRequested()
{
    return PreviewLogic::HtmlSample();
}

void HtmlPreviewUI::InputArea_TextChanged()
{
    // Counts changes so that the timer can tell whether the current text has been rendered
    // already.
    ++mEdits;
    // The timer is created on the first change, so RenderTimer() returns null before that.
    if (!mRenderTimer) {
        mRenderTimer = new QTimer(this);
        mRenderTimer->setSingleShot(true);
        mRenderTimer->setInterval(kRenderDelayMs);
        connect(mRenderTimer, &QTimer::timeout, this, [this] { RenderTimerFired(); });
    }
    mRenderTimer->stop();
    mRenderTimer->start();
}

void HtmlPreviewUI::RenderTimerFired()
{
    // The direct render after a replaced text already showed this text; a
    // second load would only reset what the page's scripts did.
    if (mEdits == mRenderedEdits)
        return;
    // Example: an edit raises mEdits from 4 to 5. If a direct render has stored 5 by the time the
    // timer fires, nothing happens; if mRenderedEdits is still 4, the page is rendered here.
    Render();
}

void HtmlPreviewUI::ScriptsCheck_ValueChanged()
{
    // Renders directly because ticking the box does not change mEdits, so RenderTimerFired would
    // take the page for current.
    Render();
}

// Builds the page anew from the current text and tick, so the browser gets the latest input even
// while the preview is still waiting or building.
QString HtmlPreviewUI::PageSource() const
{
    return PreviewLogic::HtmlPageSource(mInputArea->Text(), mScriptsCheck->isChecked());
}

// Requests a build of the current text. Calls made during a worker build only leave mBuildWanted
// set, and BuildFinished picks that up, so at most one worker runs for this view.
void HtmlPreviewUI::Render()
{
    // The offset the engine last reported: no script, so a busy page cannot
    // hold the window.
    if (mPageLoaded)
        mScrollY = mViewer->ScrollY();
    // Cleared until the viewer reports completion. A second render before then keeps the saved
    // mScrollY instead of overwriting it with the offset of a page still loading.
    mPageLoaded = false;
    mRenderedEdits = mEdits;
    mBuildWanted = true;
    if (!mBuilding)
        StartBuild();
}

// Reads the text and the tick when the build starts, not when it was requested, so several
// requests collapse into one build of the newest state.
void HtmlPreviewUI::StartBuild()
{
    mBuildWanted = false;
    const QString text = mInputArea->Text();
    const bool scripts = mScriptsCheck->isChecked();
    // Below 1,048,576 characters the page is built and shown before this call returns, and
    // mBuilding stays false.
    if (text.size() < kBuildOffThreadFrom) {
        const PreviewLogic::HtmlRender r = PreviewLogic::RenderHtml(text, scripts);
        ShowPage(r.page, r.status, scripts);
        return;
    }
    // A large page is built on a worker; the newest text wins.
    mBuilding = true;
    SetStatus(QStringLiteral("Rendering\u2026"), false);
    QPointer<HtmlPreviewUI> self(this);
    // The relay lives on the UI thread until the result reaches it, also
    // when the view is gone by then.
    auto* relay = new QObject;
    // The worker gets copies of the text and the tick, so it does not touch the widgets.
    QThreadPool::globalInstance()->start([relay, self, text, scripts] {
        // The shared pointer lets the result travel to the UI thread without copying the page.
        auto result = std::make_shared<PreviewLogic::HtmlRender>(PreviewLogic::RenderHtml(text, scripts));
        // The call is queued to the relay's thread, the UI thread. The view can be destroyed only
        // there, so testing self and then using it cannot race with its deletion.
        QMetaObject::invokeMethod(relay, [relay, self, result, scripts] {
            relay->deleteLater();
            if (self)
                self->BuildFinished(*result, scripts);
        }, Qt::QueuedConnection);
    });
}

void HtmlPreviewUI::BuildFinished(const PreviewLogic::HtmlRender& result, bool scripts)
{
    // Cleared first, because StartBuild may show a small page directly and would otherwise leave
    // the flag set for good.
    mBuilding = false;
    // A newer request makes this result stale, so it is dropped unseen. Three edits rendered
    // during one long build lead to one further build, not three.
    if (mBuildWanted) {
        StartBuild();
        return;
    }
    ShowPage(result.page, result.status, scripts);
}

// Takes the tick that the page was built with, not the box's present state, so page and viewer
// setting match.
void HtmlPreviewUI::ShowPage(const QByteArray& page, const QString& status, bool scripts)
{
    // Scripts run only when ticked, whatever the page says of itself.
    mViewer->SetScriptsEnabled(scripts);
    mViewer->LoadPageUtf8(page);
    SetStatus(status, false);
    // Tells that the page was handed to the viewer; PageShown follows when loading is complete.
    emit Rendered();
}

void HtmlPreviewUI::Viewer_DocumentComplete()
{
    // From here on Render may ask the viewer for its scroll offset again.
    mPageLoaded = true;
    // A new page starts at the top, so an offset of 0 needs no script.
    if (mScrollY > 0)
        mViewer->ExecuteJavaScript(QStringLiteral("window.scrollTo(0, %1);").arg(mScrollY));
    emit PageShown();
}

void HtmlPreviewUI::BrowserButton_Pressed()
{
    QString error;
    const QString path =
        PrivateTempFile::Write(mTemporaryFolder, kBrowserFileName, PageSource().toUtf8(), &error);
    // An empty path means that the write failed, and error then supplies the reason for the status
    // line.
    if (path.isEmpty()) {
        SetStatus(QStringLiteral("Could not open the browser: ") + error, true);
        return;
    }
    if (!Dialogs::Service().OpenUrl(QUrl::fromLocalFile(path)))
        SetStatus(QStringLiteral("Could not open the browser: no application opens ") + path, true);
}

void HtmlPreviewUI::SaveButton_Pressed()
{
    // Saves the editor's text as typed, not the page that PageSource builds for the browser. With
    // an empty editor no save is started.
    const QString text = mInputArea->Text();
    if (text.isEmpty())
        return;
    SaveTextFile(text, QStringLiteral("page.html"));
}
