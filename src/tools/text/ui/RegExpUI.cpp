#include "tools/text/ui/RegExpUI.h"
#include "tools/text/RegExpRun.h"
#include "tools/text/ui/InputPause.h"
#include "tools/text/ui/TextArea.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

using namespace ToolWidgets;

namespace {

using Range = std::pair<qsizetype, qsizetype>;

// Sorted, overlapping and touching ranges joined, the start of the text at
// the back (where the queue is taken from).
void Merge(std::vector<Range>& ranges)
{
    std::sort(ranges.begin(), ranges.end());
    std::vector<Range> merged;
    merged.reserve(ranges.size());
    for (const Range& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    std::reverse(merged.begin(), merged.end());
    ranges = std::move(merged);
}

// Pieces this close share a range of the cover: the blocks between them are
// looked at for nothing, a few dozen lines at most.
constexpr qsizetype CoverGap = 4096;

// Ranges covering every piece, at most one per CoverGap units of the text,
// ascending.
std::vector<Range> Cover(const std::vector<RegExpHighlighter::Piece>& pieces)
{
    std::vector<Range> cover;
    bool sorted = true;
    for (const RegExpHighlighter::Piece& p : pieces) {
        if (!cover.empty() && p.start >= cover.back().first && p.start <= cover.back().second + CoverGap) {
            cover.back().second = std::max(cover.back().second, p.end);
            continue;
        }
        sorted = sorted && (cover.empty() || p.start > cover.back().second);
        cover.push_back({p.start, p.end});
    }
    if (!sorted) {
        Merge(cover);
        std::reverse(cover.begin(), cover.end());
    }
    return cover;
}

} // namespace

RegExpHighlighter::RegExpHighlighter(QTextDocument* document) : QSyntaxHighlighter(static_cast<QObject*>(document))
{
    // Heard before the highlighter's own slot, which lays the blocks an edit
    // rewrote again at once: they must find no stale piece.
    connect(document, &QTextDocument::contentsChange, this, &RegExpHighlighter::Shift);
    setDocument(document);
}

RegExpHighlighter::~RegExpHighlighter()
{
    // Leaving a document that lives on, the base takes the colours off it
    // as an edit: this part is gone by then and must not hear of it.
    if (QTextDocument* doc = document())
        disconnect(doc, &QTextDocument::contentsChange, this, &RegExpHighlighter::Shift);
}

void RegExpHighlighter::Shift(int position, int removed, int added)
{
    if (mCover.empty() && mQueue.empty())
        return;
    const qsizetype delta = qsizetype(added) - removed;
    const qsizetype editEnd = qsizetype(position) + removed;
    // Every piece is stale: the blocks under them are redone. Their cover
    // stands for them, so an edit costs what the cover holds, a range per
    // stretch of the text at most, however many pieces there are.
    std::vector<Range> ranges = std::move(mCover);
    mCover.clear();
    mPieces.clear();
    ranges.insert(ranges.end(), mQueue.begin(), mQueue.end());
    mQueue.clear();
    for (Range range : ranges) {
        // Blocks the edit removed are gone; those it rewrote are laid again
        // right after this, without colours.
        if (removed > 0 && range.first >= position && range.second <= editEnd)
            continue;
        if (range.second >= position) {
            if (range.first >= editEnd) {
                range.first += delta;
                range.second += delta;
            } else {
                range.first = std::min<qsizetype>(range.first, position);
                range.second = std::max<qsizetype>(range.second + delta, qsizetype(position) + added);
            }
        }
        mQueue.push_back(range);
    }
    Merge(mQueue);
    if (!mQueue.empty())
        Schedule();
}

void RegExpHighlighter::SetPieces(std::vector<Piece> pieces)
{
    if (pieces.empty() && mCover.empty() && mQueue.empty())
        return;
    // The blocks under the old pieces lose their colours, those under the
    // new ones get them: only they are redone, a turn at a time.
    std::vector<Range> cover = Cover(pieces);
    std::vector<Range> ranges = std::move(mCover);
    ranges.insert(ranges.end(), cover.begin(), cover.end());
    // Blocks not yet redone for the pieces before still need it.
    ranges.insert(ranges.end(), mQueue.begin(), mQueue.end());
    Merge(ranges);
    mPieces = std::move(pieces);
    mCover = std::move(cover);
    mQueue = std::move(ranges);
    // New colours start at once; old ones only go, which the view does at
    // once for the blocks on screen.
    if (mPieces.empty())
        Schedule();
    else
        Continue(++mTurn);
}

void RegExpHighlighter::Schedule()
{
    const quint64 turn = ++mTurn;
    QMetaObject::invokeMethod(this, [this, turn] { Continue(turn); }, Qt::QueuedConnection);
}

qsizetype RegExpHighlighter::Redo(qsizetype from, qsizetype to, int& left, qsizetype& reached)
{
    // The formats go straight onto the blocks' layouts, and the stretch is
    // marked changed once: the document layout drops those blocks' lines and
    // lays them out again only when they are drawn. Re-colouring block by
    // block through the highlighter would lay each one out at once, about
    // 0.2 ms for a 1,000-character line.
    QTextDocument* doc = document();
    QTextBlock block = doc->findBlock(int(std::min<qsizetype>(from, doc->characterCount() - 1)));
    qsizetype changedFrom = -1;
    qsizetype changedTo = -1;
    while (block.isValid() && block.position() <= to && left > 0) {
        const qsizetype start = block.position();
        const QList<QTextLayout::FormatRange> formats = Formats(start, start + block.length() - 1);
        QTextLayout* layout = block.layout();
        if (!layout->preeditAreaText().isEmpty()) {
            // Text being composed keeps its own formats: the highlighter
            // knows them.
            rehighlightBlock(block);
        } else if (layout->formats() != formats) {
            layout->setFormats(formats);
            if (changedFrom < 0)
                changedFrom = start;
            changedTo = start + block.length();
        }
        --left;
        ++mRedone;
        from = start + block.length();
        reached = from;
        block = block.next();
    }
    if (changedFrom >= 0)
        doc->markContentsDirty(int(changedFrom), int(changedTo - changedFrom));
    if (!block.isValid() || block.position() > to || from > to)
        return -1;
    return from;
}

void RegExpHighlighter::Continue(quint64 turn)
{
    if (turn != mTurn)
        return;
    {
        // New formats change no text: with the document quiet, nobody (the
        // text area keeping its raw text, the view running on every edit,
        // Shift above) hears of them; the layout still repaints the blocks.
        const QSignalBlocker quiet(document());
        int left = BlocksPerTurn;
        qsizetype reached = -1;
        while (!mQueue.empty() && left > 0) {
            const Range range = mQueue.back();
            if (range.second < reached) {
                mQueue.pop_back();
                continue;
            }
            const qsizetype stop = Redo(std::max(range.first, reached), range.second, left, reached);
            if (stop < 0)
                mQueue.pop_back();
            else
                mQueue.back().first = stop;
        }
    }
    if (!mQueue.empty()) {
        QMetaObject::invokeMethod(this, [this, turn] { Continue(turn); }, Qt::QueuedConnection);
        return;
    }
    emit Done();
}

void RegExpHighlighter::RedoNow(const QTextBlock& first, const QTextBlock& last)
{
    if (mQueue.empty() || !first.isValid() || !last.isValid())
        return;
    const qsizetype from = first.position();
    const qsizetype to = last.position() + last.length() - 1;
    if (to < from)
        return;
    // The part of each range on screen is redone now; what lies before and
    // after it keeps its place in the queue (a pending turn ends the rest).
    std::vector<Range> now;
    std::vector<Range> rest;
    rest.reserve(mQueue.size() + 2);
    for (const Range& r : mQueue) {
        if (r.second < from || r.first > to) {
            rest.push_back(r);
            continue;
        }
        if (r.second > to)
            rest.push_back({to + 1, r.second});
        if (r.first < from)
            rest.push_back({r.first, from - 1});
        now.push_back({std::max(r.first, from), std::min(r.second, to)});
    }
    if (now.empty())
        return;
    const QSignalBlocker quiet(document());
    int left = BlocksPerTurn;
    qsizetype reached = -1;
    std::sort(now.begin(), now.end());
    for (const Range& r : now) {
        if (r.second < reached)
            continue;
        const qsizetype stop = Redo(std::max(r.first, reached), r.second, left, reached);
        if (stop >= 0)
            rest.push_back({stop, r.second});
    }
    mQueue = std::move(rest);
    Merge(mQueue);
}

QList<QTextLayout::FormatRange> RegExpHighlighter::Formats(qsizetype blockStart, qsizetype blockEnd) const
{
    QList<QTextLayout::FormatRange> formats;
    auto it = std::lower_bound(mPieces.begin(), mPieces.end(), blockStart,
                               [](const Piece& p, qsizetype pos) { return p.end <= pos; });
    for (; it != mPieces.end() && it->start < blockEnd; ++it) {
        const qsizetype s = std::max(it->start, blockStart);
        const qsizetype e = std::min(it->end, blockEnd);
        if (e <= s)
            continue;
        QTextCharFormat format;
        format.setForeground(it->group ? QColor(214, 110, 20) : QColor(45, 125, 210));
        format.setFontWeight(QFont::Bold);
        formats.push_back({int(s - blockStart), int(e - s), format});
    }
    return formats;
}

void RegExpHighlighter::highlightBlock(const QString& text)
{
    if (mPieces.empty())
        return;
    const qsizetype blockStart = currentBlock().position();
    for (const QTextLayout::FormatRange& r : Formats(blockStart, blockStart + text.size()))
        setFormat(r.start, r.length, r.format);
}

RegExpUI::~RegExpUI()
{
    RegExpRun::EndSearchProcesses();
}

RegExpUI::RegExpUI(QWidget* parent) : KitView(parent)
{
    AddCard(QRect(4, 4, 736, 138));
    AddInputRow({.card = Card1()});
    mPatternLabel = MakeLabel(Card1(), QStringLiteral("PatternLabel"), QStringLiteral("Pattern"));
    mPatternField = MakeField(Card1(), QStringLiteral("PatternField"), QString());
    mReplaceLabel = MakeLabel(Card1(), QStringLiteral("ReplaceLabel"), QStringLiteral("Replace"));
    mReplaceField = MakeField(Card1(), QStringLiteral("ReplaceField"), QString());
    mIgnoreCaseCheck = MakeCheck(Card1(), QStringLiteral("IgnoreCaseCheck"), QStringLiteral("Ignore case"), false);
    mMultilineCheck = MakeCheck(Card1(), QStringLiteral("MultilineCheck"), QStringLiteral("Multiline (^ and $)"), false);
    mDotAllCheck = MakeCheck(Card1(), QStringLiteral("DotAllCheck"), QStringLiteral("Dot matches newline"), false);
    mTestLabel = MakeLabel(this, QStringLiteral("TestLabel"), QStringLiteral("Test text"));
    mTestArea = new TextArea(this, QStringLiteral("TestArea"), true, false, true);
    mMatchesLabel = MakeLabel(this, QStringLiteral("MatchesLabel"), QStringLiteral("Matches"));
    mMatchesArea = new TextArea(this, QStringLiteral("MatchesArea"), false, false, true);
    mResultLabel = MakeLabel(this, QStringLiteral("ResultLabel"), QStringLiteral("Replacement result"));
    mResultArea = new TextArea(this, QStringLiteral("ResultArea"), false, false, true);
    Place({
        {mPatternLabel, QRect(12, 47, 56, 20)},
        {mPatternField, QRect(72, 46, 660, 22), TopWide},
        {mReplaceLabel, QRect(12, 79, 56, 20)},
        {mReplaceField, QRect(72, 78, 660, 22), TopWide},
        {mIgnoreCaseCheck, QRect(12, 110, 110, 20)},
        {mMultilineCheck, QRect(130, 110, 150, 20)},
        {mDotAllCheck, QRect(290, 110, 190, 20)},
        {mTestLabel, QRect(12, 150, 300, 20)},
        {mTestArea, QRect(12, 170, 720, 100), TopWide},
        {mMatchesLabel, QRect(12, 280, 300, 20)},
        {mMatchesArea, QRect(12, 300, 720, 110), TopWide},
        {mResultLabel, QRect(12, 420, 300, 20)},
        {mResultArea, QRect(12, 440, 720, 256), Fill},
    });
    // Cancel stays in its place, enabled while a search is under way, so the
    // row does not jump on every key.
    mCancelButton = MakeButton(this, QStringLiteral("CancelButton"), QStringLiteral("Cancel"));
    mCancelButton->setEnabled(false);
    AddCopyRow({.text = [this] { return mResultArea->Text(); },
                .buttonWidth = 110,
                .copyCaption = QStringLiteral("Copy Result"),
                .more = {{mCancelButton, 70}}});
    SetTabChain({ClipboardButton(), SampleButton(), ClearButton(), mPatternField, mReplaceField, mIgnoreCaseCheck,
                 mMultilineCheck, mDotAllCheck, mTestArea, mMatchesArea, mResultArea, CopyButton(), mCancelButton});
    connect(mCancelButton, &QPushButton::clicked, this, [this] { CancelSearch(); });
    // KitView's own slot, connected first, says the run failed.
    connect(Runner(), &BackgroundRunner::Failed, this, [this] { EndSearch(); });

    connect(mPatternField, &QLineEdit::textChanged, this, [this] { Run(); });
    connect(mReplaceField, &QLineEdit::textChanged, this, [this] { Run(); });
    for (QCheckBox* check : {mIgnoreCaseCheck, mMultilineCheck, mDotAllCheck})
        connect(check, &QCheckBox::toggled, this, [this] { Run(); });
    mHighlighter = new RegExpHighlighter(mTestArea->document());
    // Old colours still waiting for their turn leave the blocks a paint
    // is about to show (after a scroll, say) first.
    mTestArea->viewport()->installEventFilter(this);
    // No view given: the view itself drops the result and cancels the
    // search at the change, and keeps saying it searches through the pause.
    mPause = new InputPause(this, BackgroundRunner::DefaultThreshold, [this] { Run(); });
    // A text going in in slices is a new input from its first slice on.
    connect(mTestArea, &TextArea::LoadStarted, this, [this] { Run(); });
    connect(mTestArea, &QPlainTextEdit::textChanged, this, [this] {
        if (mBusy)
            return;
        if (mHeld && mTestArea->LoadEnding()) {
            mHeld = false;
            return;
        }
        if (mPatternField->text().isEmpty()) {
            // Nothing to search, whatever the size: the prompt stays.
            Run();
            return;
        }
        DropResult();
        mPause->Changed(mTestArea->document()->characterCount());
    });
    connect(Runner(), &BackgroundRunner::Failed, this, [this] { emit Shown(); });
}

void RegExpUI::Event_Opening()
{
    SetPrimaryInput(mPatternField);
    QFont mono(MonospaceFontName());
    mPatternField->setFont(mono);
    mReplaceField->setFont(mono);
    mono.setPointSize(13);
    mTestArea->setFont(mono);
    mResultArea->setFont(mono);
    mono.setPointSize(12);
    mMatchesArea->setFont(mono);
    Run();
}

namespace {

using Outcome = RegExpUI::Outcome;

// One run and its highlight pieces in document positions; touches no widget.
// Past the run the cancel flag is looked at as it is in the run, by counts
// of work: a cancelled run gives nothing.
Outcome Evaluate(const QString& pattern, const QString& replacement, const QString& text,
                 const std::vector<qsizetype>& joins, const RegExpRun::Options& o, const std::atomic<bool>* cancel)
{
    Outcome out;
    out.result = RegExpRun::Run(pattern, replacement, text, o, cancel);
    const RegExpRun::Result& r = out.result;
    if (r.cancelled)
        return out;
    auto raised = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    auto stopped = [] {
        Outcome none;
        none.result.cancelled = true;
        return none;
    };
    constexpr qsizetype Stretch = qsizetype(64) << 10;

    // The highlights are drawn by a highlighter: they leave the document (and
    // its undo history) alone and raise no change event. The area shows CR LF
    // as one break, so positions past each pair move back by one; each join
    // of a long line's blocks is a break of its own, one more. The pairs are
    // looked for a stretch at a time (a pair may end one unit past its stretch).
    std::vector<qsizetype> pairs;
    const QStringView all(text);
    for (qsizetype from = 0; from < all.size(); from += Stretch) {
        if (raised())
            return stopped();
        const QStringView piece = all.mid(from, std::min(Stretch + 1, all.size() - from));
        for (qsizetype k = piece.indexOf(u"\r\n"); k >= 0 && k < Stretch; k = piece.indexOf(u"\r\n", k + 2))
            pairs.push_back(from + k);
    }
    auto docPos = [&](qsizetype raw) {
        return raw - qsizetype(std::upper_bound(pairs.begin(), pairs.end(), raw - 2) - pairs.begin())
               + qsizetype(std::upper_bound(joins.begin(), joins.end(), raw) - joins.begin());
    };
    // A match is cut into pieces that do not overlap: its groups orange, the
    // rest blue.
    struct Piece {
        qsizetype start;
        qsizetype end;
        bool group;
    };
    std::vector<Piece> pieces;
    std::vector<Piece> current;
    auto flush = [&] {
        std::sort(current.begin(), current.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
        pieces.insert(pieces.end(), current.begin(), current.end());
        current.clear();
    };
    for (const RegExpRun::Highlight& h : r.highlights) {
        // Each takes work in proportion to the pieces of its match.
        if (raised())
            return stopped();
        const qsizetype s = h.start;
        const qsizetype e = h.start + h.length;
        if (!h.group) {
            flush();
            current.push_back({s, e, false});
            continue;
        }
        std::vector<Piece> cut;
        for (const Piece& p : current) {
            if (p.end <= s || p.start >= e) {
                cut.push_back(p);
                continue;
            }
            if (p.start < s)
                cut.push_back({p.start, s, p.group});
            if (p.end > e)
                cut.push_back({e, p.end, p.group});
        }
        cut.push_back({s, e, true});
        current = std::move(cut);
    }
    flush();

    out.pieces.reserve(pieces.size());
    for (const Piece& p : pieces) {
        if (out.pieces.size() % 4096 == 0 && raised())
            return stopped();
        out.pieces.push_back({docPos(p.start), docPos(p.end), p.group});
    }
    if (raised())
        return stopped();
    return out;
}

} // namespace

void RegExpUI::Run()
{
    if (mBusy)
        return;
    mBusy = true;
    ++mRuns;
    mHeld = false;
    mPause->Stop();
    const QString pattern = mPatternField->text();
    if (pattern.isEmpty()) {
        // Nothing to search: the prompt at once.
        Runner()->Cancel();
        Outcome none;
        none.result.status = RegExpRun::EmptyPrompt();
        Show(none);
        mBusy = false;
        return;
    }
    DropResult();
    if (mTestArea->Loading()) {
        // The area reports the text when its last slice is in; that starts
        // the run over the whole text.
        mBusy = false;
        return;
    }
    // The text is made flat where the search runs.
    const TextSnapshot text = mTestArea->Snapshot();
    const std::vector<qsizetype> joins = mTestArea->Joins();
    const QString replacement = mReplaceField->text();
    RegExpRun::Options o;
    o.ignoreCase = mIgnoreCaseCheck->isChecked();
    o.multiline = mMultilineCheck->isChecked();
    o.dotAll = mDotAllCheck->isChecked();
    // Always on the worker, whatever the size: a search may run long, and
    // the window must answer (and Cancel end it) meanwhile. A newer run
    // cancels this one.
    Runner()->Start(
        [=](const BackgroundRunner::CancelFlag& cancel) {
            return Evaluate(pattern, replacement, text.Flat(), joins, o, &cancel);
        },
        [this](Outcome r) { Show(std::move(r)); });
    SetStatus(SearchingText(), false);
    mBusy = false;
}

void RegExpUI::DropResult()
{
    // A search of the old input still running is dropped with it.
    Runner()->Cancel();
    for (TextArea* area : {mMatchesArea, mResultArea}) {
        if (area->Loading() || !area->document()->isEmpty())
            area->SetText(QString());
    }
    mHighlighter->SetPieces({});
    ClearShownColours();
    SetStatus(SearchingText(), false);
    mCancelButton->setEnabled(true);
}

void RegExpUI::ClearShownColours()
{
    if (!mHighlighter->Pending())
        return;
    // The first and the last block the area shows; at most a screenful.
    const QWidget* port = mTestArea->viewport();
    const QTextBlock first = mTestArea->cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock last = mTestArea->cursorForPosition(QPoint(port->width() - 1, port->height() - 1)).block();
    mHighlighter->RedoNow(first, last);
}

bool RegExpUI::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched == mTestArea->viewport())
        ClearShownColours();
    return KitView::eventFilter(watched, event);
}

void RegExpUI::Show(Outcome r)
{
    const bool busy = mBusy;
    mBusy = true;
    EndSearch();
    mMatchesArea->SetText(r.result.matches);
    mResultArea->SetText(r.result.replaced);
    mHighlighter->SetPieces(std::move(r.pieces));
    SetStatus(r.result.status, r.result.isError);
    mBusy = busy;
    emit Shown();
}

void RegExpUI::EndSearch()
{
    // A disabled button drops the focus to the next control in the window:
    // the pattern is where the user goes on.
    if (mCancelButton->hasFocus())
        mPatternField->setFocus();
    mCancelButton->setEnabled(false);
}

void RegExpUI::CancelSearch()
{
    mPause->Stop();
    // The text still going in is no new input once it is whole.
    mHeld = mTestArea->Loading();
    Runner()->Cancel();
    // What the areas show belongs to an earlier input.
    Outcome none;
    none.result.status = CancelledText();
    Show(none);
}

void RegExpUI::TextReceived(const QString& text)
{
    mTestArea->SetText(text);
}

QString RegExpUI::SampleRequested()
{
    mPatternField->setText(RegExpRun::SamplePattern());
    mReplaceField->setText(RegExpRun::SampleReplacement());
    return RegExpRun::SampleText();
}

void RegExpUI::ClearRequested()
{
    mTestArea->SetText(QString());
}
