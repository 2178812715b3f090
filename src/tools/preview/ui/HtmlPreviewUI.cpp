#include "tools/preview/ui/HtmlPreviewUI.h"

#include "app/Dialogs.h"
#include "ui/SegmentedButton.h"
#include "ui/ToolWidgets.h"
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include "editor/text/GapBuffer.h"
#include "tools/preview/PreviewLogic.h"
#include "tools/preview/ui/PreviewViewer.h"
#include "tools/preview/PrivateTempFile.h"

#include "common/Exceptions.h"
#include "common/FileIO.h"

#include <QCheckBox>
#include <QPushButton>
#include <QThreadPool>
#include <QUrl>

using namespace ToolWidgets;

namespace {
constexpr int kRenderDelayMs = 400;
// Pages of this many characters and more are built off the UI thread.
constexpr qsizetype kBuildOffThreadFrom = 1 << 20;
const QString kBrowserFileName = QStringLiteral("gearloft-preview.html");
} // namespace

HtmlPreviewUI::HtmlPreviewUI(QWidget* parent)
    : PreviewEditorView(QStringLiteral("html"), QStringLiteral("HTML"), kRenderDelayMs, parent),
      mWriteOffThreadFrom(kBuildOffThreadFrom), mWriter(new QThreadPool(this))
{
    mWriter->setMaxThreadCount(1);
    // What leaves the view is the editor's text as it stands: a break typed
    // or pasted here is LF from the start, the loaded text's own stay.
    InputArea()->SetTypedLineEnds(SyntaxArea::LineEndForm::LF);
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
                 mBrowserButton, SaveButton(), ViewerArea()});
    Arrange();

    connect(mScriptsCheck, &QCheckBox::toggled, this, [this] { ScriptsCheck_ValueChanged(); });
    connect(mViewportMenu, &SegmentedButton::Pressed, this, [this](int) { ArrangeControls(); });
    connect(mBrowserButton, &QPushButton::clicked, this, [this] { BrowserButton_Pressed(); });
    if (Viewer())
        ViewerReady();
    RenderRunner()->SetThreshold(kBuildOffThreadFrom);
    InputArea()->OnRequestDefinitionExtension = [this](const QString& name) {
        return CodeEditors::NewDefinition(InputArea(), name);
    };
}

void HtmlPreviewUI::ViewerReady()
{
    connect(Viewer(), &PreviewViewer::DocumentComplete, this, [this] { Viewer_DocumentComplete(); });
    connect(Viewer()->Page(), &PreviewPage::PageStopped, this, [this] { mPageLoaded = false; });
    SetTabChain({SelectFileButton(), ClipboardButton(), SampleButton(), ClearButton(), mScriptsCheck, InputArea(),
                 mBrowserButton, SaveButton(), ViewerArea()});
}

HtmlPreviewUI::~HtmlPreviewUI()
{
    mWriter->waitForDone();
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
    return InputArea()->Text();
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
    const bool scripts = mScriptsCheck->isChecked();
    // A large page is built on a worker; the newest text wins.
    if (text.size() >= RenderRunner()->Threshold())
        ShowRenderStatus(QStringLiteral("Rendering\u2026"));
    RenderRunner()->Run(
        text.size(),
        [text, scripts](const BackgroundRunner::CancelFlag&) { return PreviewLogic::RenderHtml(text, scripts); },
        [this, scripts](const PreviewLogic::HtmlRender& r) { ShowPage(r.page, r.status, scripts); });
}

void HtmlPreviewUI::ShowPage(const QByteArray& page, const QString& status, bool scripts)
{
    // Scripts run only when ticked, whatever the page says of itself.
    if (Viewer()) {
        Viewer()->SetScriptsEnabled(scripts);
        Viewer()->LoadPageUtf8(page);
    }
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

void HtmlPreviewUI::Write(bool onWriter, std::function<QString()> write, std::function<void(const QString&)> done)
{
    if (!onWriter) {
        done(write());
        return;
    }
    ++mWritesPending;
    // The pool belongs to the view: closing it waits for the write, and a
    // report for a view that is gone is dropped with its queued call.
    mWriter->start([this, write = std::move(write), done = std::move(done)] {
        // Nothing may escape the writer's thread: a failure is reported.
        QString error;
        try {
            error = write();
        } catch (const std::exception& e) {
            error = Gearloft::ExceptionMessage(e);
        } catch (...) {
            error = QStringLiteral("an unexpected error");
        }
        QMetaObject::invokeMethod(
            this,
            [this, done, error] {
                --mWritesPending;
                done(error);
            },
            Qt::QueuedConnection);
    });
}

std::shared_ptr<const SyntaxArea::GapBuffer> HtmlPreviewUI::TextSnapshot() const
{
    auto cells = std::make_shared<SyntaxArea::GapBuffer>();
    InputArea()->TextStorage()->CopyTo(*cells);
    return cells;
}

void HtmlPreviewUI::BrowserButton_Pressed()
{
    // The browser runs what the page holds: the copy gets the policy before
    // any of the page's own bytes, where no markup can move it. Only the
    // editor's cells are copied here; the text is read, the copy built and
    // written on the writer.
    const auto cells = TextSnapshot();
    const bool scripts = mScriptsCheck->isChecked();
    const QString folder = mTemporaryFolder;
    auto path = std::make_shared<QString>();
    Write(
        cells->Length() >= mWriteOffThreadFrom,
        [cells, scripts, folder, path] {
            QString error;
            const QString text = cells->GetQString(0, cells->Length());
            const QByteArray page = PreviewLogic::BrowserPageSource(text, scripts).toUtf8();
            *path = PrivateTempFile::Write(folder, kBrowserFileName, page, &error);
            return path->isEmpty() ? (error.isEmpty() ? QStringLiteral("the page was not written") : error)
                                   : QString();
        },
        [this, path](const QString& error) {
            if (!error.isEmpty()) {
                SetStatus(QStringLiteral("Could not open the browser: ") + error, true);
                emit BrowserEnded(false);
                return;
            }
            QString why;
            if (!Dialogs::Service().OpenUrl(QUrl::fromLocalFile(*path), &why)) {
                SetStatus(QStringLiteral("Could not open the browser: ") + why, true);
                emit BrowserEnded(false);
                return;
            }
            emit BrowserEnded(true);
        });
}

void HtmlPreviewUI::SaveButton_Pressed()
{
    // Only the editor's cells are copied on the UI thread; the text is read,
    // made UTF-8 and written (and flushed to the disk) on the writer.
    const auto cells = TextSnapshot();
    if (cells->Length() == 0)
        return;
    const QString file = Dialogs::Service().GetSaveFileName(this, QStringLiteral("page.html"));
    if (file.isEmpty())
        return;
    Write(
        true,
        [cells, file] {
            QString error;
            if (Gearloft::WriteFileWhole(file, cells->GetQString(0, cells->Length()).toUtf8(), &error))
                return QString();
            return error.isEmpty() ? QStringLiteral("the file was not written") : error;
        },
        [this](const QString& error) {
            if (!error.isEmpty())
                FileError(QStringLiteral("Could not save the file: ") + error);
            emit SaveEnded(error.isEmpty());
        });
}
