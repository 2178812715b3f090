#include "tools/preview/ui/HtmlPreviewUI.h"

#include "app/Dialogs.h"
#include "ui/SegmentedButton.h"
#include "ui/ToolWidgets.h"
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include "tools/preview/PreviewLogic.h"
#include "tools/preview/ui/PreviewViewer.h"
#include "tools/preview/PrivateTempFile.h"

#include <QCheckBox>
#include <QPushButton>
#include <QUrl>

using namespace ToolWidgets;

namespace {
constexpr int kRenderDelayMs = 400;
// Pages of this many characters and more are built off the UI thread.
constexpr qsizetype kBuildOffThreadFrom = 1 << 20;
const QString kBrowserFileName = QStringLiteral("gearloft-preview.html");
} // namespace

HtmlPreviewUI::HtmlPreviewUI(QWidget* parent)
    : PreviewEditorView(QStringLiteral("html"), QStringLiteral("HTML"), kRenderDelayMs, parent)
{
    mScriptsCheck = MakeCheck(TopCard(), QStringLiteral("ScriptsCheck"), QStringLiteral("Run scripts"), false);
    mViewportMenu = MakeSegments(TopCard(), QStringLiteral("ViewportMenu"),
                                 {QStringLiteral("Fit"), QStringLiteral("Tablet"), QStringLiteral("Phone")});
    mBrowserButton = MakeButton(this, QStringLiteral("BrowserButton"), QStringLiteral("Open in Browser"));
    MakeSaveButton([this] { SaveButton_Pressed(); });

    Place({
        {mScriptsCheck, QRect(392, 13, 110, 20), TopLeft, QRect(386, 13, 92, 20)},
        {mViewportMenu, QRect(514, 10, 210, 24), TopRight, QRect(544, 10, 180, 24)},
    });
    // The viewer takes the chosen width.
    AddBottomRow({{mBrowserButton, 130}, {SaveButton(), 80}}, BottomRowTop, StatusTop, 244);
    SetTabChain({SelectFileButton(), ClipboardButton(), SampleButton(), ClearButton(), mScriptsCheck, InputArea(),
                 mBrowserButton, SaveButton(), Viewer()});
    Arrange();

    connect(mScriptsCheck, &QCheckBox::toggled, this, [this] { ScriptsCheck_ValueChanged(); });
    connect(mViewportMenu, &SegmentedButton::Pressed, this, [this](int) { ArrangeControls(); });
    connect(mBrowserButton, &QPushButton::clicked, this, [this] { BrowserButton_Pressed(); });
    connect(Viewer(), &PreviewViewer::DocumentComplete, this, [this] { Viewer_DocumentComplete(); });
    connect(Viewer()->Page(), &PreviewPage::PageStopped, this, [this] { mPageLoaded = false; });
    RenderRunner()->SetThreshold(kBuildOffThreadFrom);
    InputArea()->OnRequestDefinitionExtension = [this](const QString& name) {
        return CodeEditors::NewDefinition(InputArea(), name);
    };
}

int HtmlPreviewUI::ViewportIndex() const
{
    return mViewportMenu ? mViewportMenu->SelectedSegmentIndex() : 0;
}

QString HtmlPreviewUI::SampleRequested()
{
    return PreviewLogic::HtmlSample();
}

void HtmlPreviewUI::RenderTimerFired()
{
    // The direct render after a replaced text already showed this text; a
    // second load would only reset what the page's scripts did.
    if (Edits() == mRenderedEdits)
        return;
    Render();
}

void HtmlPreviewUI::ScriptsCheck_ValueChanged()
{
    Render();
}

QString HtmlPreviewUI::PageText() const
{
    // A typed Return on a line without a break of its own is a lone CR in
    // the editor; what leaves the view ends those lines with LF. The line
    // ends of a loaded text, lone CRs too, stay as they were.
    return PreviewLogic::TypedBreaksToLF(mGivenText, InputArea()->Text());
}

void HtmlPreviewUI::TextReceived(const QString& text)
{
    mGivenText = text;
    PreviewEditorView::TextReceived(text);
}

void HtmlPreviewUI::FileLoaded(const QString& text, const QString& file)
{
    mGivenText = text;
    PreviewEditorView::FileLoaded(text, file);
}

void HtmlPreviewUI::ClearRequested()
{
    mGivenText.clear();
    PreviewEditorView::ClearRequested();
}

QString HtmlPreviewUI::PageSource() const
{
    return PreviewLogic::HtmlPageSource(PageText(), mScriptsCheck->isChecked());
}

void HtmlPreviewUI::Render()
{
    // The offset the engine last reported: no script, so a busy page cannot
    // hold the window.
    if (mPageLoaded)
        mScrollY = Viewer()->ScrollY();
    mPageLoaded = false;
    mRenderedEdits = Edits();
    const QString text = InputArea()->Text();
    const QString given = mGivenText;
    const bool scripts = mScriptsCheck->isChecked();
    // A large page is built on a worker; the newest text wins.
    if (text.size() >= RenderRunner()->Threshold())
        ShowRenderStatus(QStringLiteral("Rendering\u2026"));
    RenderRunner()->Run(
        text.size(),
        [text, given, scripts](const BackgroundRunner::CancelFlag&) {
            return PreviewLogic::RenderHtml(PreviewLogic::TypedBreaksToLF(given, text), scripts);
        },
        [this, scripts](const PreviewLogic::HtmlRender& r) { ShowPage(r.page, r.status, scripts); });
}

void HtmlPreviewUI::ShowPage(const QByteArray& page, const QString& status, bool scripts)
{
    // Scripts run only when ticked, whatever the page says of itself.
    Viewer()->SetScriptsEnabled(scripts);
    Viewer()->LoadPageUtf8(page);
    ShowRenderStatus(status);
    emit Rendered();
}

void HtmlPreviewUI::Viewer_DocumentComplete()
{
    mPageLoaded = true;
    if (mScrollY > 0)
        Viewer()->ExecuteJavaScript(QStringLiteral("window.scrollTo(0, %1);").arg(mScrollY));
    emit PageShown();
}

void HtmlPreviewUI::BrowserButton_Pressed()
{
    QString error;
    // The browser runs what the page holds: the copy gets the policy before
    // any of the page's own bytes, where no markup can move it.
    const QByteArray page =
        PreviewLogic::BrowserPageSource(PageText(), mScriptsCheck->isChecked()).toUtf8();
    const QString path = PrivateTempFile::Write(mTemporaryFolder, kBrowserFileName, page, &error);
    if (path.isEmpty()) {
        SetStatus(QStringLiteral("Could not open the browser: ") + error, true);
        return;
    }
    if (!Dialogs::Service().OpenUrl(QUrl::fromLocalFile(path)))
        SetStatus(QStringLiteral("Could not open the browser: no application opens ") + path, true);
}

void HtmlPreviewUI::SaveButton_Pressed()
{
    const QString text = PageText();
    if (text.isEmpty())
        return;
    SaveTextFile(text, QStringLiteral("page.html"));
}
