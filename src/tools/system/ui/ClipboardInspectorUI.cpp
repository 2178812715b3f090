/*
 * Shows what the clipboard holds as a list of formats beside a detail pane, saves a chosen format
 * and can reduce the clipboard to plain text. Refresh takes a snapshot, rebuilds the list and
 * selects a row; the selection signal leads to ShowDetail, which reads the clipboard again and
 * fills the mSelected fields that saving works from. Long texts reach the detail area in pieces
 * from a timer, with mPendingText and mPendingAt tracking the rest. A second timer compares
 * clipboard signatures while watching and refreshes on a difference. Refresh does nothing until
 * Event_Opening has set mReady.
 */
#include "tools/system/ui/ClipboardInspectorUI.h"
#include <QShowEvent>
#include "ui/Appearance.h"
#include "app/Dialogs.h"
#include "app/Settings.h"
#include "common/FileIO.h"
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <QTreeWidget>

using namespace ToolWidgets;
using namespace ClipboardLogic;

namespace {

const QString kExtrasKey = QStringLiteral("clipboardExtras");
// Column 0 of a list row carries the format's tag under this role. Selection, saving and
// refreshing go by the tag, not by the visible name.
constexpr int TagRole = Qt::UserRole;

// A failure while reading or showing one format.
struct ReadError {
    QString message;
};

// Gives a null image when there is no clipboard data, no image in it, or a value that does not
// convert to QImage, so callers need just the one isNull check.
QImage ClipboardPicture(const QMimeData* data)
{
    if (!data || !data->hasImage())
        return {};
    return qvariant_cast<QImage>(data->imageData());
}

} // namespace

PreviewCanvas::PreviewCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PreviewCanvas::SetPicture(const QImage& picture)
{
    mPicture = picture;
    update();
}

// The background is filled before the null check, so a canvas without a picture still paints its
// whole area.
void PreviewCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Appearance::IsDark() ? QColor(40, 40, 42) : QColor(236, 236, 240));
    if (mPicture.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(PreviewRect(QSizeF(size()), mPicture.size()), mPicture, QRectF(mPicture.rect()));
}

ClipboardInspectorUI::ClipboardInspectorUI(QWidget* parent) : KitView(parent)
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 40));
    mRefreshButton = MakeButton(card, QStringLiteral("RefreshButton"), QStringLiteral("Refresh"));
    mPlainButton = MakeButton(card, QStringLiteral("PlainButton"), QStringLiteral("Copy as Plain Text"));
    mSaveButton = MakeButton(card, QStringLiteral("SaveButton"), QStringLiteral("Save Selected..."));
    mWatchCheck = MakeCheck(card, QStringLiteral("WatchCheck"), QStringLiteral("Watch"), false);
    mExtraLabel = MakeLabel(card, QStringLiteral("ExtraLabel"), QStringLiteral("Also check"));
    mExtraField = MakeField(card, QStringLiteral("ExtraField"), QString());
    mExtraField->setPlaceholderText(QStringLiteral("Format name"));
    mExtraButton = MakeButton(card, QStringLiteral("ExtraButton"), QStringLiteral("Check"));

    // A flat list: the tree widget is used for its columns, so the expand decoration is turned
    // off. Single selection lets the handlers take the first selected item as the whole selection.
    mFormatList = new QTreeWidget(this);
    mFormatList->setObjectName(QStringLiteral("FormatList"));
    mFormatList->setRootIsDecorated(false);
    mFormatList->setSelectionMode(QAbstractItemView::SingleSelection);
    mFormatList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mFormatList->setDragEnabled(false);
    mFormatList->setUniformRowHeights(true);

    mInfoLabel = MakeLabel(this, QStringLiteral("InfoLabel"), QString());
    mInfoLabel->setWordWrap(true);
    mInfoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mDetailArea = MakeOutputArea(this, QStringLiteral("DetailArea"), false);
    // Without this the document would record the pieces FeedDetail inserts as undo steps and hold
    // them in memory beside the text.
    mDetailArea->setUndoRedoEnabled(false);
    mPreview = new PreviewCanvas(this);
    mPreview->setObjectName(QStringLiteral("PreviewCanvas"));
    mPreview->hide();

    const Edges listEdges = Edges(AnchorLayout::Left | AnchorLayout::Top | AnchorLayout::Bottom);
    // The detail area and the preview have the same rectangle because they take turns: ShowDetail
    // brings the text area back and ShowPicture swaps in the canvas. Change both rectangles
    // together.
    Place({
        {mRefreshButton, QRect(12, 12, 80, 20)},
        {mPlainButton, QRect(100, 12, 140, 20), TopLeft, QRect(100, 12, 120, 20)},
        {mSaveButton, QRect(248, 12, 120, 20), TopLeft, QRect(228, 12, 110, 20)},
        {mWatchCheck, QRect(376, 12, 70, 20), TopLeft, QRect(346, 12, 66, 20)},
        {mExtraLabel, QRect(452, 13, 70, 20), TopLeft, QRect(418, 13, 64, 20)},
        {mExtraField, QRect(524, 11, 130, 22), TopLeft, QRect(486, 11, 120, 22)},
        {mExtraButton, QRect(660, 12, 56, 20), TopLeft, QRect(612, 12, 58, 20)},
        {mFormatList, QRect(12, 56, 300, 650), listEdges},
        {mInfoLabel, QRect(324, 56, 408, 36), TopWide},
        {mDetailArea, QRect(324, 96, 408, 610), Fill},
        {mPreview, QRect(324, 96, 408, 610), Fill},
    });
    AddStatusLine(QRect(12, 714, 720, 20));
    SetTabChain({mRefreshButton, mPlainButton, mSaveButton, mWatchCheck, mExtraField, mExtraButton, mFormatList,
                 mDetailArea});

    mWatchTimer = new QTimer(this);
    mWatchTimer->setObjectName(QStringLiteral("WatchTimer"));
    mWatchTimer->setInterval(1000);

    mFeedTimer = new QTimer(this);
    // An interval of 0 fires whenever the event loop has handled its waiting events, so input and
    // painting get their turn between two pieces of a long text.
    mFeedTimer->setInterval(0);
    connect(mFeedTimer, &QTimer::timeout, this, &ClipboardInspectorUI::FeedDetail);

    connect(mRefreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(mPlainButton, &QPushButton::clicked, this, [this] { PlainButton_Pressed(); });
    connect(mSaveButton, &QPushButton::clicked, this, [this] { SaveButton_Pressed(); });
    connect(mExtraButton, &QPushButton::clicked, this, [this] { ExtraButton_Pressed(); });
    connect(mWatchCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            mWatchTimer->start();
        else
            mWatchTimer->stop();
    });
    connect(mWatchTimer, &QTimer::timeout, this, &ClipboardInspectorUI::WatchTimer_Action);
    connect(mFormatList, &QTreeWidget::itemSelectionChanged, this, [this] { FormatList_SelectionChanged(); });
}

// The order matters: the extra names must be loaded before Refresh, whose read probes for them,
// and mReady must be set first or Refresh returns at once.
void ClipboardInspectorUI::Event_Opening()
{
    mFormatList->setColumnCount(2);
    mFormatList->setHeaderLabels({QStringLiteral("Format"), QStringLiteral("Size")});
    mFormatList->setColumnWidth(0, 220);
    mFormatList->header()->setStretchLastSection(true);
    QFont font(MonospaceFontName());
    font.setPointSize(12);
    mDetailArea->setFont(font);
    mExtras = ParseExtras(Settings::GetString(kExtrasKey, QString()));
    mReady = true;
    Refresh();
}

void ClipboardInspectorUI::showEvent(QShowEvent* event)
{
    KitView::showEvent(event);
    // The clipboard may have changed while another tool was shown. (Before
    // opening there is nothing to refresh: opening reads it.)
    if (!event->spontaneous() && mReady)
        Refresh();
}

// One read of the clipboard for both the list and the signature. Refresh passes true for the rows,
// Signature passes false. The picture's size is filled in here, from the decoded image, and stays
// unset when there is no picture.
ClipboardLogic::Snapshot ClipboardInspectorUI::Read(bool readRaw) const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    Snapshot snapshot = Take(data, Probes(mExtras), readRaw);
    const QImage picture = ClipboardPicture(data);
    if (!picture.isNull())
        snapshot.picture = picture.size();
    return snapshot;
}

QString ClipboardInspectorUI::Signature() const
{
    return ClipboardLogic::Signature(Read(false));
}

// Rebuilds the list and tries to keep the user's selection. The selected tag is remembered before
// the list is cleared, because clearing destroys the items that hold it, and SelectionAfter then
// picks a row among the new ones.
void ClipboardInspectorUI::Refresh()
{
    if (!mReady)
        return;
    QString kept;
    if (const QList<QTreeWidgetItem*> selected = mFormatList->selectedItems(); !selected.isEmpty())
        kept = selected.first()->data(0, TagRole).toString();

    const QList<ClipboardLogic::Row> rows = Rows(Read(true));
    mFormatList->clear();
    for (const ClipboardLogic::Row& r : rows) {
        auto* item = new QTreeWidgetItem(mFormatList, {r.name, r.size});
        item->setData(0, TagRole, r.tag);
    }
    // Stored through the same Signature call that the watch uses later, so the two values compare
    // like with like. Taking it here also keeps a manual refresh from being repeated by the next
    // watch tick.
    mSignature = Signature();

    const int select = SelectionAfter(rows, kept);
    // A negative index means there is no row to select. No selection signal will then replace the
    // old detail, so it is cleared by hand, and feeding stops first so that no late piece lands in
    // the emptied area.
    if (select < 0) {
        StopFeeding();
        mDetailArea->clear();
        mDetailArea->show();
        mPreview->hide();
        mInfoLabel->clear();
        SetStatus(EmptyStatus(), false);
        return;
    }
    QTreeWidgetItem* item = mFormatList->topLevelItem(select);
    // Selecting the row runs FormatList_SelectionChanged and so ShowDetail, before the found
    // status is written.
    mFormatList->setCurrentItem(item);
    item->setSelected(true);
    SetStatus(FoundStatus(int(rows.size())), false);
}

// Clearing the list can also report a selection change. The selection is empty then, and the
// detail is left for Refresh to settle.
void ClipboardInspectorUI::FormatList_SelectionChanged()
{
    const QList<QTreeWidgetItem*> selected = mFormatList->selectedItems();
    if (selected.isEmpty())
        return;
    ShowDetail(selected.first()->data(0, TagRole).toString());
}

// Reads the format behind a tag afresh from the clipboard, which may have changed since the list
// was built; a format that has gone is raised as a ReadError and ends in the status line. The
// earlier selection's data is dropped before anything can fail, so it can't be mistaken for the
// new one's.
void ClipboardInspectorUI::ShowDetail(const QString& tag)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    StopFeeding();
    mDetailArea->show();
    mPreview->hide();
    mSelectedData.clear();
    mSelectedPicture = QImage();
    mSelectedIsText = false;

    QString name;
    try {
        // KindOf also fills name, which the Raw case needs to ask for the format and to choose how
        // to show it.
        switch (KindOf(tag, &name)) {
        case TagKind::Text: {
            if (!data || !data->hasText())
                throw ReadError{QStringLiteral("the text is no longer on the clipboard.")};
            const QString text = data->text();
            // The bytes kept for saving are UTF-8, whatever encoding the clipboard's owner
            // offered.
            mSelectedData = text.toUtf8();
            mSelectedIsText = true;
            SetDetailText(text);
            mInfoLabel->setText(TextFacts(text));
            break;
        }
        case TagKind::Picture: {
            const QImage picture = ClipboardPicture(data);
            if (picture.isNull())
                throw ReadError{QStringLiteral("the picture is no longer on the clipboard.")};
            mSelectedPicture = picture;
            ShowPicture(picture);
            mInfoLabel->setText(PictureInfo(picture.size()));
            break;
        }
        case TagKind::Raw: {
            if (!data || !data->hasFormat(name))
                throw ReadError{QStringLiteral("\"") + name + QStringLiteral("\" is no longer on the clipboard.")};
            mSelectedData = data->data(name);
            mInfoLabel->setText(RawInfo(name, mSelectedData.size()));
            // Three views are tried in turn: a picture if the name suggests one and the bytes
            // decode, then text if the name suggests that, then a hex dump. Bytes that fail to
            // decode as an image fall through to the later two. In each case mSelectedData keeps
            // the raw bytes.
            if (LooksLikeImage(name)) {
                QImage picture;
                if (picture.loadFromData(mSelectedData) && !picture.isNull()) {
                    mSelectedPicture = picture;
                    ShowPicture(picture);
                    mInfoLabel->setText(mInfoLabel->text() + QStringLiteral(" Image, ") +
                                        QString::number(picture.width()) + QStringLiteral(" x ") +
                                        QString::number(picture.height()) + QStringLiteral(" pixels."));
                    break;
                }
            }
            if (LooksLikeText(name)) {
                mSelectedIsText = true;
                SetDetailText(DecodeText(name, mSelectedData));
            } else {
                mDetailArea->setPlainText(HexDump(mSelectedData));
            }
            break;
        }
        case TagKind::Other:
            break;
        }
    } catch (const ReadError& error) {
        StopFeeding();
        mDetailArea->clear();
        SetStatus(QStringLiteral("Could not read that format: ") + error.message, true);
    }
}

namespace {

// The end of the piece from `from`: never between a surrogate pair or
// between CR and LF.
qsizetype PieceEnd(const QString& text, qsizetype from, qsizetype size)
{
    qsizetype end = std::min(text.size(), from + size);
    if (end < text.size() &&
        (text.at(end - 1).isHighSurrogate() || (text.at(end - 1) == u'\r' && text.at(end) == u'\n')))
        ++end;
    return end;
}

} // namespace

// Shows the first piece at once and leaves the rest to mFeedTimer. A text of 614400 units appears
// with 262144 of them, then gains 262144 and finally 90112 in two ticks, if no cut has to move.
// Any earlier feed is stopped first, or its remaining pieces would be added to the new text.
void ClipboardInspectorUI::SetDetailText(const QString& text)
{
    StopFeeding();
    if (text.size() <= DetailChunk) {
        mDetailArea->setPlainText(text);
        return;
    }
    const qsizetype end = PieceEnd(text, 0, DetailChunk);
    mDetailArea->setPlainText(text.left(end));
    mPendingText = text;
    mPendingAt = end;
    mFeedTimer->start();
}

// A null mPendingText means that no feed is running, and a call in that state just stops the
// timer, so calling it directly does no harm.
void ClipboardInspectorUI::FeedDetail()
{
    if (mPendingText.isNull()) {
        mFeedTimer->stop();
        return;
    }
    const qsizetype end = PieceEnd(mPendingText, mPendingAt, DetailChunk);
    // A separate cursor on the document appends the piece without replacing the area's own cursor,
    // so reading or selecting can go on meanwhile.
    QTextCursor cursor(mDetailArea->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(mPendingText.mid(mPendingAt, end - mPendingAt));
    mPendingAt = end;
    if (mPendingAt >= mPendingText.size())
        StopFeeding();
}

// Ends a feed, finished or not. The text must become null rather than merely empty, because
// IsFeedingDetail and FeedDetail test for null.
void ClipboardInspectorUI::StopFeeding()
{
    mFeedTimer->stop();
    mPendingText = QString();
    mPendingAt = 0;
}

void ClipboardInspectorUI::ShowPicture(const QImage& picture)
{
    StopFeeding();
    mPreview->SetPicture(picture);
    mDetailArea->hide();
    mPreview->show();
}

// Replaces the clipboard's contents with their text alone, so the other formats are gone
// afterwards. With no text present the clipboard stays untouched.
void ClipboardInspectorUI::PlainButton_Pressed()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard->mimeData();
    if (!data || !data->hasText()) {
        SetStatus(QStringLiteral("There is no text on the clipboard."), true);
        return;
    }
    // The text is copied out before setText, which replaces the clipboard's data; the old data
    // pointer must not be used after that.
    const QString text = data->text();
    clipboard->setText(text);
    Refresh();
    // Set after Refresh, which writes its own status and would overwrite this one.
    SetStatus(PlainStatus(text), false);
}

// Saves what ShowDetail kept for the selected row, without another clipboard read. No selection,
// or an empty name from the dialog, ends it with no message. Later failures collect in problem, so
// one place reports them.
void ClipboardInspectorUI::SaveButton_Pressed()
{
    const QList<QTreeWidgetItem*> selected = mFormatList->selectedItems();
    if (selected.isEmpty())
        return;
    const QString tag = selected.first()->data(0, TagRole).toString();
    const QString file = Dialogs::Service().GetSaveFileName(this, SuggestedFileName(tag, mSelectedIsText));
    if (file.isEmpty())
        return;

    // The tag's kind decides, not whether mSelectedPicture is filled: a raw image format fills it
    // too for the preview, but is saved as its own bytes instead of being encoded again as PNG.
    const bool picture = KindOf(tag) == TagKind::Picture;
    QString problem;
    // A picture that could not be read leaves nothing to save: never write an
    // empty file and call it saved.
    if (picture && mSelectedPicture.isNull()) {
        problem = QStringLiteral("the picture is no longer on the clipboard.");
    } else {
        // A picture is encoded whole first; then one checked write.
        QByteArray bytes = mSelectedData;
        if (picture) {
            bytes.clear();
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!mSelectedPicture.save(&buffer, "PNG"))
                problem = QStringLiteral("the picture could not be encoded as PNG.");
        }
        // Skipped if encoding failed, so a failed picture never touches the chosen file.
        if (problem.isEmpty())
            Gearloft::WriteFileWhole(file, bytes, &problem);
    }
    if (!problem.isEmpty()) {
        SetStatus(QStringLiteral("Could not save the file: ") + problem, true);
        return;
    }
    SetStatus(QStringLiteral("Saved ") + QFileInfo(file).fileName() + QLatin1Char('.'), false);
}

void ClipboardInspectorUI::ExtraButton_Pressed()
{
    const QString name = mExtraField->text().trimmed();
    if (name.isEmpty())
        return;
    if (const QString problem = ExtraNameProblem(name); !problem.isEmpty()) {
        SetStatus(problem, true);
        return;
    }
    // The name joins mExtras before Refresh, so the new read already probes for it. The setting
    // holds the names as one string with ';' between them, which Event_Opening hands to
    // ParseExtras.
    mExtras << name;
    Settings::SetString(kExtrasKey, mExtras.join(QLatin1Char(';')));
    Settings::Save();
    mExtraField->clear();
    Refresh();
}

// Hidden views skip the read; showEvent catches up when the tool is shown again. Comparing
// signatures first means that an unchanged clipboard does not rebuild the list or reset the detail
// every second.
void ClipboardInspectorUI::WatchTimer_Action()
{
    if (!isVisible())
        return;
    if (Signature().compare(mSignature, Qt::CaseInsensitive) != 0)
        Refresh();
}
