/*
 * Shows two editable texts and, below them, their coloured line differences. A change in either
 * input goes through mPause to Compare, which hands snapshots of both texts to the runner; the
 * result comes back to ShowDiff, which fills the diff area and starts ColourDiff. Colouring goes
 * on in slices between other events, with its place kept in mColours, mColourAt, mColourBlock and
 * mColourRun. Files come in through the open buttons or a drop, and both ways end in ReadFileInto.
 */
#include "tools/text/ui/TextDiffUI.h"
#include "app/Dialogs.h"
#include "common/FileIO.h"
#include "common/Utf8.h"
#include "tools/text/TextDiffLogic.h"
#include "tools/text/ui/InputPause.h"
#include "tools/text/ui/TextArea.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

using namespace ToolWidgets;

// Builds the controls and their connections; the first comparison is started by Event_Opening.
TextDiffUI::TextDiffUI(QWidget* parent) : KitView(parent), mSearchBound(TextDiff::MaxSteps)
{
    AddCard(QRect(4, 4, 736, 72));
    mPasteLeftButton = MakeButton(Card1(), QStringLiteral("PasteLeftButton"), QStringLiteral("Paste Original"));
    mPasteRightButton = MakeButton(Card1(), QStringLiteral("PasteRightButton"), QStringLiteral("Paste Changed"));
    mSwapButton = MakeButton(Card1(), QStringLiteral("SwapButton"), QStringLiteral("Swap"));
    AddInputRow({.card = Card1(), .left = 346, .clipboard = false});
    mOpenLeftButton = MakeButton(Card1(), QStringLiteral("OpenLeftButton"), QStringLiteral("Open Original…"));
    mOpenRightButton = MakeButton(Card1(), QStringLiteral("OpenRightButton"), QStringLiteral("Open Changed…"));
    mIgnoreCaseCheck = MakeCheck(Card1(), QStringLiteral("IgnoreCaseCheck"), QStringLiteral("Ignore case"), false);
    mIgnoreSpaceCheck = MakeCheck(Card1(), QStringLiteral("IgnoreSpaceCheck"), QStringLiteral("Ignore whitespace"), false);
    mOriginalLabel = MakeLabel(this, QStringLiteral("OriginalLabel"), QStringLiteral("Original"));
    mLeftArea = new TextArea(this, QStringLiteral("LeftArea"), true, false, true);
    mChangedLabel = MakeLabel(this, QStringLiteral("ChangedLabel"), QStringLiteral("Changed"));
    mRightArea = new TextArea(this, QStringLiteral("RightArea"), true, false, true);
    mDiffLabel = MakeLabel(this, QStringLiteral("DiffLabel"), QStringLiteral("Differences"));
    mSummaryLabel = MakeLabel(this, QStringLiteral("SummaryLabel"), QString());
    mSummaryLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mDiffArea = new TextArea(this, QStringLiteral("DiffArea"), false, false, true);
    Place({
        {mPasteLeftButton, QRect(12, 12, 120, 20)},
        {mPasteRightButton, QRect(140, 12, 120, 20)},
        {mSwapButton, QRect(268, 12, 70, 20)},
        {mOpenLeftButton, QRect(12, 46, 132, 20)},
        {mOpenRightButton, QRect(152, 46, 132, 20)},
        {mIgnoreCaseCheck, QRect(296, 47, 110, 20)},
        {mIgnoreSpaceCheck, QRect(412, 47, 150, 20)},
        {mOriginalLabel, QRect(12, 80, 300, 20)},
        {mDiffLabel, QRect(12, 312, 300, 20)},
        {mDiffArea, QRect(12, 332, 720, 364), Fill},
    });
    // The two inputs, their second label and the summary share the width:
    // Arrange places them.
    AddCopyRow({.text = [this] { return mDiffArea->Text(); },
                .buttonWidth = 100,
                .copyCaption = QStringLiteral("Copy Diff")});
    SetTabChain({mPasteLeftButton, mPasteRightButton, mSwapButton, SampleButton(), ClearButton(), mIgnoreCaseCheck,
                 mIgnoreSpaceCheck, mOpenLeftButton, mOpenRightButton, mLeftArea, mRightArea, mDiffArea, CopyButton()});

    // When ClipboardText returns false the input keeps the text it has.
    connect(mPasteLeftButton, &QPushButton::clicked, this, [this] {
        QString text;
        if (ClipboardText(text))
            mLeftArea->SetText(text);
    });
    connect(mPasteRightButton, &QPushButton::clicked, this, [this] {
        QString text;
        if (ClipboardText(text))
            mRightArea->SetText(text);
    });
    connect(mOpenLeftButton, &QPushButton::clicked, this, [this] { OpenInto(mLeftArea); });
    connect(mOpenRightButton, &QPushButton::clicked, this, [this] { OpenInto(mRightArea); });
    connect(mSwapButton, &QPushButton::clicked, this, [this] {
        // Each takes the other's text as it is once what waits in either is
        // done; a large one is made flat on a worker.
        TextArea::Together({mLeftArea, mRightArea}, [this] {
            // Taken before the left input is overwritten, or both sides would end up with the
            // right one's text.
            const TextSnapshot left = mLeftArea->Snapshot();
            mLeftArea->SetText(mRightArea->Snapshot());
            mRightArea->SetText(left);
        });
    });
    // A toggled option compares at once; the pause is for changes of the texts.
    connect(mIgnoreCaseCheck, &QCheckBox::toggled, this, [this] { Compare(); });
    connect(mIgnoreSpaceCheck, &QCheckBox::toggled, this, [this] { Compare(); });
    mPause = new InputPause(this, BackgroundRunner::DefaultThreshold, [this] { Compare(); }, this);
    // ColourDiff does nothing while the area is still loading, so a diff that goes in by slices
    // gets its colours from this signal.
    connect(mDiffArea, &TextArea::Loaded, this, [this] { ColourDiff(); });
    for (TextArea* area : {mLeftArea, mRightArea}) {
        connect(area, &QPlainTextEdit::textChanged, this, [this] {
            // characterCount includes the closing paragraph separator, so two empty inputs count
            // as 2, not 0.
            mPause->Changed(mLeftArea->document()->characterCount() + mRightArea->document()->characterCount());
        });
    }
    // Needs the inputs and labels made above. A virtual call from a constructor runs this class's
    // own version.
    Arrange();
}

void TextDiffUI::Event_Opening()
{
    SetPrimaryInput(mLeftArea);
    QFont font(MonospaceFontName());
    font.setPointSize(12);
    for (TextArea* area : {mLeftArea, mRightArea, mDiffArea})
        area->setFont(font);
    // Each input takes dropped files for itself.
    for (TextArea* area : {mLeftArea, mRightArea}) {
        area->setAcceptDrops(true);
        // In a scroll area the drag and drop events arrive at the viewport, so the filter goes
        // there and not on the area.
        area->viewport()->installEventFilter(this);
    }
    Compare();
}

// The 36 is a margin of 12 at each side and a gap of 12 between the inputs. The right input takes
// what the division leaves over: at a width of 745 the left gets 354 and the right 355, which ends
// at 733, 12 short of the edge.
void TextDiffUI::Arrange()
{
    const int w = width();
    const int half = (w - 36) / 2;
    mLeftArea->setGeometry(12, 100, half, 200);
    mRightArea->setGeometry(half + 24, 100, w - 36 - half, 200);
    mChangedLabel->setGeometry(half + 24, 80, 300, 20);
    mSummaryLabel->setGeometry(w - 12 - 332, 312, 332, 20);
}

void TextDiffUI::resizeEvent(QResizeEvent* event)
{
    KitView::resizeEvent(event);
    Arrange();
}

void TextDiffUI::Compare()
{
    // The comparison below takes the texts as they are now, so one still waiting for the pause
    // would only repeat it.
    mPause->Stop();
    // The texts are made flat where the comparison runs.
    const TextSnapshot left = mLeftArea->Snapshot();
    const TextSnapshot right = mRightArea->Snapshot();
    // The options are read here, before the work is handed over, so that the job touches no
    // widget.
    const bool ignoreCase = mIgnoreCaseCheck->isChecked();
    const bool ignoreSpace = mIgnoreSpaceCheck->isChecked();
    // A local copy: naming mSearchBound inside the [=] lambda would capture this and make the job
    // read the view.
    const qint64 bound = mSearchBound;
    Runner()->Run(
        left.size() + right.size(),
        [=](const BackgroundRunner::CancelFlag& cancel) {
            return TextDiff::Compare(left.Flat(), right.Flat(), ignoreCase, ignoreSpace, &cancel, bound);
        },
        [this](const TextDiff::Result& r) { ShowDiff(r); });
}

// The callback holds its own copy of r, because it may run after the caller's result is gone.
void TextDiffUI::ShowDiff(const TextDiff::Result& r)
{
    // After what the user does in the diff while an earlier one goes in:
    // until then the colours are that one's.
    TextArea::Together({mDiffArea}, [this, r] {
        // A large diff goes in by slices; the colours go on the finished blocks.
        mColours.clear();
        mColourAt = 0;
        mColourBlock = QTextBlock();
        // A slice still queued for the earlier diff sees another number and does nothing.
        ++mColourRun;
        // Without colours to give, the list stays empty and ColourDiff returns at once.
        if (r.coloured && (r.added > 0 || r.removed > 0))
            mColours = r.kinds;
        // Comes after mColours is filled, since the Loaded signal leads to ColourDiff, which needs
        // the list.
        mDiffArea->SetText(r.text);
        mSummaryLabel->setText(r.summary);
        if (!mDiffArea->Loading())
            ColourDiff();
        // ReadFileInto looks at this to avoid covering the message with its own.
        mShowsError = r.isError;
        SetStatus(r.status, r.isError);
    });
}

// Walks the document's blocks and mColours side by side, one entry for each line of the diff, and
// stops after ColourSlice blocks. A diff of 3000 one-block lines takes three turns: 1024, 1024 and
// 952.
void TextDiffUI::ColourDiff()
{
    if (mColours.empty() || mDiffArea->Loading())
        return;
    QTextCharFormat added;
    added.setForeground(QColor(46, 160, 67));
    QTextCharFormat removed;
    removed.setForeground(QColor(220, 60, 50));
    QTextCursor cursor(mDiffArea->document());
    // Groups the format changes of this slice, so the document handles them as one edit.
    cursor.beginEditBlock();
    QTextBlock block = mColourBlock.isValid() ? mColourBlock : mDiffArea->document()->firstBlock();
    int left = ColourSlice;
    while (mColourAt < mColours.size() && block.isValid() && left > 0) {
        // A long line is several joined blocks; a slice may end inside it.
        QTextBlock last = block;
        --left;
        // If 3 blocks are left in the slice and a line has 5 joined ones, 3 are coloured now.
        // mColourAt then stays on the line, and the next turn gives its other 2 the same colour.
        while (left > 0 && mDiffArea->Joined(last.next())) {
            last = last.next();
            --left;
        }
        const bool ends = !mDiffArea->Joined(last.next());
        // The join after a part goes with it; the line's own break does not.
        const int to = last.position() + last.length() - (ends ? 1 : 0);
        const quint8 kind = mColours[mColourAt];
        // An empty line has nothing before its break, so its range is empty and is passed over.
        if (kind != TextDiff::Unchanged && to > block.position()) {
            cursor.setPosition(block.position());
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            // Merging sets the text colour and leaves the other properties of the format alone.
            cursor.mergeCharFormat(kind == TextDiff::Added ? added : removed);
        }
        block = last.next();
        if (ends)
            ++mColourAt;
    }
    cursor.endEditBlock();
    if (mColourAt < mColours.size() && block.isValid()) {
        mColourBlock = block;
        // The zero timer lets waiting events be handled between slices. With this as context, the
        // call is dropped if the view is destroyed first.
        QTimer::singleShot(0, this, [this, run = mColourRun] {
            if (run == mColourRun)
                ColourDiff();
        });
        return;
    }
    // Also reached when the blocks run out before the kinds do; the emptied list is what makes
    // Colouring() false.
    mColours.clear();
    mColourAt = 0;
    mColourBlock = QTextBlock();
}

void TextDiffUI::OpenInto(TextArea* area)
{
    const QString file = Dialogs::Service().GetOpenFileName(this);
    // An empty name means that no file was chosen.
    if (!file.isEmpty())
        ReadFileInto(area, file);
}

// Checks the path before opening it and sets the area's text only after a full read, so a failure
// leaves the input as it was and is told in the status line.
void TextDiffUI::ReadFileInto(TextArea* area, const QString& file)
{
    const QFileInfo info(file);
    if (info.isDir()) {
        SetStatus(QStringLiteral("That is a folder, not a file."), true);
        return;
    }
    // Checked before reading, because readAll takes the whole file into memory.
    if (info.size() > MaxFileBytes) {
        SetStatus(QStringLiteral("That file is too large (the limit is 50 MB)."), true);
        return;
    }
    // A pipe or a device would block the window or never end.
    if (const QString why = Gearloft::NonRegularFileReason(file); !why.isEmpty()) {
        SetStatus(why, true);
        return;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        SetStatus(QStringLiteral("Could not read the file: ") + f.errorString(), true);
        return;
    }
    const QByteArray bytes = f.readAll();
    // readAll cannot report a failure itself and may return just part of the file, so the error
    // state is asked afterwards.
    if (f.error() != QFileDevice::NoError) {
        SetStatus(QStringLiteral("Could not read the file: ") + f.errorString(), true);
        return;
    }
    area->SetText(Gearloft::TextFromUtf8(bytes));
    // Bytes that were not UTF-8 are replaced: said, so the change is not silent.
    const qint64 invalid = Gearloft::InvalidUtf8Bytes(bytes);
    // A loaded file needs no typing pause: compare at once.
    if (mPause->Timer()->isActive())
        Compare();
    // A comparison that already refused the texts keeps its message; one still
    // running replaces this one when it ends.
    if (!Runner()->IsBusy() && mShowsError)
        return;
    // The message counts as an error when bytes were replaced, though the text has been loaded.
    SetStatus(QStringLiteral("Loaded ") + info.fileName() + QStringLiteral(" into the ")
                  + (area == mLeftArea ? QStringLiteral("original") : QStringLiteral("changed")) + QStringLiteral(" box.")
                  + (invalid > 0 ? QLatin1Char(' ') + Gearloft::InvalidUtf8Message(invalid) : QString()),
              invalid > 0);
}

bool TextDiffUI::eventFilter(QObject* watched, QEvent* event)
{
    // Events of other watched objects give no area and go to the base class.
    TextArea* area = watched == mLeftArea->viewport() ? mLeftArea : watched == mRightArea->viewport() ? mRightArea : nullptr;
    if (area) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves
            // for the two.
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                // Returning true keeps the event from the area's own handling. Drags without URLs,
                // such as plain text, pass on to it.
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (drop->mimeData()->hasUrls()) {
                const QList<QUrl> urls = drop->mimeData()->urls();
                // Of several files the first is loaded. A URL that is not a local file loads
                // nothing, but the drop is still taken.
                if (!urls.isEmpty() && urls.first().isLocalFile())
                    ReadFileInto(area, urls.first().toLocalFile());
                drop->acceptProposedAction();
                return true;
            }
        }
    }
    return KitView::eventFilter(watched, event);
}

// Fills the original side and leaves the changed one, then compares without waiting for the pause.
void TextDiffUI::TextReceived(const QString& text)
{
    mLeftArea->SetText(text);
    Compare();
}

// One text can be returned, so the changed half is set here and the original half goes to the
// caller.
QString TextDiffUI::SampleRequested()
{
    mRightArea->SetText(TextDiff::ChangedSample());
    return TextDiff::OriginalSample();
}

void TextDiffUI::ClearRequested()
{
    mLeftArea->SetText(QString());
    mRightArea->SetText(QString());
    // Compares at once, so the old differences do not stay until the pause ends.
    Compare();
}
