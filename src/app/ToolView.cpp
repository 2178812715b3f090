/*
 * Implements what every tool view shares: text arrives from a file, a drop, the clipboard, a
 * sample or another tool and is handed to the view's own hooks, which decide what to do with it.
 * Dialog and drop routes meet in LoadFile, which passes text to FileLoaded and problems to
 * FileError, or both when some bytes are invalid. Loading, pasting, sampling and clearing finish
 * with InputReplaced, which resets an editor's scroll and moves the focus to the input. Text for
 * another tool goes through one sender shared by all views, which has to be installed first.
 */
#include "app/ToolView.h"
#include "ui/Appearance.h"
#include "app/Dialogs.h"
#include "ui/EditorContract.h"
#include "common/Exceptions.h"
#include "common/FileIO.h"
#include "common/Utf8.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <exception>

ToolView::ToolView(QWidget* parent) : QWidget(parent)
{
    // The base constructor runs before a subclass's, so controls are placed in a view that already
    // has its design size.
    resize(DesignWidth, DesignHeight);
}

ToolView::~ToolView() = default;

void ToolView::Open()
{
    if (mOpened)
        return;
    // Set before the hook runs, so a nested Open call made from Event_Opening returns at once.
    mOpened = true;
    Event_Opening();
}

void ToolView::ShowStatus(QLabel* label, const QString& text, bool isError)
{
    if (!label)
        return;
    // The first call notes whether the label has a colour of its own; a
    // label without one follows the palette (and so the appearance).
    static const char* const kOwnColor = "gearloftOwnStatusColor";
    // This has to happen before any error colour is set, or that colour would be noted as the
    // label's own. Storing an invalid QColor still makes the property valid, so a label without a
    // colour is examined only once too.
    if (!label->property(kOwnColor).isValid()) {
        const bool own = label->palette().isBrushSet(QPalette::Active, QPalette::WindowText);
        label->setProperty(kOwnColor, own ? label->palette().color(QPalette::WindowText) : QColor());
    }
    // Without this, QLabel may read markup in a message or file name as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    const QColor own = label->property(kOwnColor).value<QColor>();
    if (isError || own.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, isError ? ErrorColor() : own);
        label->setPalette(pal);
    } else {
        // An empty palette drops the colour left by an earlier error, so the label inherits its
        // colours again.
        label->setPalette(QPalette());
    }
}

// Each failed read leaves the input as it was and ends in one FileError call. The limit of
// 52428800 bytes is 50 x 1024 x 1024. Exceptions thrown by a view's FileLoaded are caught here as
// well and shown as a read error.
void ToolView::LoadFile(const QString& file)
{
    // Judged from the file's metadata before it is opened: a pipe or a
    // device would block the window or never end.
    const Gearloft::FileReadResult read = Gearloft::ReadRegularFile(file, MaxFileBytes);
    switch (read.status) {
    case Gearloft::FileReadResult::Folder:
        FileError(Gearloft::FolderMessage());
        return;
    case Gearloft::FileReadResult::NotRegular:
        FileError(Gearloft::NotRegularFileMessage());
        return;
    case Gearloft::FileReadResult::TooLarge:
        FileError(QStringLiteral("That file is too large (the limit is 50 MB)."));
        return;
    case Gearloft::FileReadResult::Failed:
        FileError(QStringLiteral("Could not read the file: ") + read.error);
        return;
    case Gearloft::FileReadResult::Ok:
        break;
    }
    try {
        // Bytes that are not UTF-8 become replacement characters; the status
        // says so, so saving the text back is not silently lossy. A leading
        // byte order mark stays in the text as U+FEFF, so an unedited save
        // writes it back.
        const qint64 invalid = Gearloft::InvalidUtf8Bytes(read.bytes);
        FileLoaded(Gearloft::TextFromUtf8(read.bytes), file);
        InputReplaced();
        // Comes after FileLoaded so that the warning replaces any status the view wrote while
        // taking the text, which stays loaded.
        if (invalid > 0)
            FileError(Gearloft::InvalidUtf8Message(invalid));
    } catch (const std::exception& e) {
        FileError(QStringLiteral("Could not read the file: ") + Gearloft::ExceptionMessage(e));
    }
}

void ToolView::OpenTextFile()
{
    // An empty name counts as no choice and leaves the input alone.
    const QString file = Dialogs::Service().GetOpenFileName(this);
    if (!file.isEmpty())
        LoadFile(file);
}

void ToolView::OpenFile()
{
    // Only this entry point checks the flag; OpenTextFile shows the dialog regardless.
    if (CanOpenFile())
        OpenTextFile();
}

void ToolView::SaveTextFile(const QString& text, const QString& suggestedName)
{
    const QString file = Dialogs::Service().GetSaveFileName(this, suggestedName);
    if (file.isEmpty())
        return;
    QString error;
    // A failure reaches the user through FileError, while success shows nothing here.
    if (!Gearloft::WriteFileWhole(file, text.toUtf8(), &error))
        FileError(QStringLiteral("Could not save the file: ") + error);
}

void ToolView::AcceptFileDrops(QAbstractItemView* list)
{
    if (!list)
        return;
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    // Qt delivers the drag events of a scroll area to its viewport, so the filter and the entry in
    // mDropTargets use the viewport and not the list itself.
    list->viewport()->installEventFilter(this);
    mDropTargets << list->viewport();
}

void ToolView::AcceptFileDrops(QPlainTextEdit* area)
{
    if (!area)
        return;
    area->setAcceptDrops(true);
    area->viewport()->setAcceptDrops(true);
    area->viewport()->installEventFilter(this);
    mDropTargets << area->viewport();
}

void ToolView::AcceptFileDrops(ICodeEditor* editor)
{
    if (!editor)
        return;
    // The editor needs no event filter, as it reports the dropped path itself. The handler
    // captures this view, so it may be called only while the view exists.
    editor->SetFileDroppedHandler([this](const QString& file) { LoadFile(file); });
}

bool ToolView::eventFilter(QObject* watched, QEvent* event)
{
    if (mDropTargets.contains(watched)) {
        // Drag-enter and drag-move events both derive from QDropEvent, so the cast holds for
        // either. Returning true keeps the event from the widget's own handling, which in a text
        // area could insert the URLs as text. Drags without URLs, such as selected text, go on to
        // the widget.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData() && e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            if (e->mimeData() && e->mimeData()->hasUrls()) {
                HandleDropEvent(event);
                e->acceptProposedAction();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ToolView::HandleDropEvent(QEvent* event)
{
    auto* e = static_cast<QDropEvent*>(event);
    // URLs that are not local are skipped: for a web link followed by a.txt and b.txt, only a.txt
    // is loaded.
    for (const QUrl& url : e->mimeData()->urls()) {
        if (url.isLocalFile()) {
            LoadFile(url.toLocalFile());
            return; // only the first file of a drop is loaded
        }
    }
}

void ToolView::PasteInput()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    TextReceived(data->text());
    InputReplaced();
}

void ToolView::LoadSample()
{
    const QString sample = SampleRequested();
    // The default hook returns an empty string, so a view without a sample keeps its input.
    if (sample.isEmpty())
        return;
    TextReceived(sample);
    InputReplaced();
}

void ToolView::ClearInput()
{
    ClearRequested();
    InputReplaced();
}

void ToolView::FocusInput()
{
    if (mPrimaryInput)
        mPrimaryInput->setFocus(Qt::OtherFocusReason);
}

void ToolView::ReceiveText(const QString& text)
{
    // Unlike PasteInput, this neither moves the focus nor resets the scroll.
    TextReceived(text);
}

namespace {
// Returned by reference so that SetToolSender can assign to it. Being a local static, it is
// constructed on first use, whatever the initialisation order of other globals.
ToolView::ToolSender& Sender()
{
    static ToolView::ToolSender sender;
    return sender;
}
} // namespace

void ToolView::SendToTool(const QString& toolName, const QString& text)
{
    // Until a sender is installed, the text is dropped without a message.
    if (Sender())
        Sender()(toolName, text);
}

void ToolView::SetToolSender(ToolSender sender)
{
    Sender() = std::move(sender);
}

void ToolView::FileLoaded(const QString& text, const QString& file)
{
    Q_UNUSED(file);
    TextReceived(text);
}

void ToolView::FileError(const QString& message)
{
    ShowStatus(mStatusLabel, message, true);
}

void ToolView::ArrangeControls()
{
    Arrange();
}

QString ToolView::MonospaceFontName() const
{
    return Appearance::MonospaceFamily();
}

void ToolView::InputReplaced()
{
    // The cast gives null for a missing input or a plain widget, so only code editors have their
    // scroll reset.
    if (auto* editor = dynamic_cast<ICodeEditor*>(mPrimaryInput))
        editor->ResetScroll();
    FocusInput();
}

void ToolView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}

namespace TextFiles {
const FileType& AnyFile()
{
    static const FileType type{QStringLiteral("AnyFile"), {}};
    return type;
}
} // namespace TextFiles
