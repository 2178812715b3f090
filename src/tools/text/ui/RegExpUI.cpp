#include "tools/text/ui/RegExpUI.h"
#include "tools/text/RegExpRun.h"
#include "tools/text/ui/InputPause.h"
#include "tools/text/ui/TextArea.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

using namespace ToolWidgets;

RegExpHighlighter::RegExpHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    connect(document, &QTextDocument::contentsChange, this, &RegExpHighlighter::Shift);
}

void RegExpHighlighter::Shift(int position, int removed, int added)
{
    const qsizetype delta = qsizetype(added) - removed;
    const qsizetype editEnd = qsizetype(position) + removed;
    for (auto& range : mQueue) {
        if (range.second < position)
            continue;
        if (range.first >= editEnd) {
            range.first += delta;
            range.second += delta;
        } else {
            range.first = std::min<qsizetype>(range.first, position);
            range.second = std::max<qsizetype>(range.second + delta, qsizetype(position) + added);
        }
    }
    // A piece the edit touched is no longer a match: its blocks wait for the
    // next pieces to be redone.
    std::vector<Piece> kept;
    kept.reserve(mPieces.size());
    for (Piece p : mPieces) {
        if (p.end <= position) {
            kept.push_back(p);
        } else if (p.start >= editEnd) {
            p.start += delta;
            p.end += delta;
            kept.push_back(p);
        } else {
            mQueue.push_back({std::min<qsizetype>(p.start, position), std::max<qsizetype>(p.end + delta, qsizetype(position) + added)});
        }
    }
    mPieces = std::move(kept);
}

void RegExpHighlighter::SetPieces(std::vector<Piece> pieces)
{
    if (pieces.empty() && mPieces.empty() && mQueue.empty())
        return;
    // The blocks under the old pieces lose their colours, those under the
    // new ones get them: only they are redone, a turn at a time.
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    ranges.reserve(mPieces.size() + pieces.size() + mQueue.size());
    for (const Piece& p : mPieces)
        ranges.push_back({p.start, p.end});
    for (const Piece& p : pieces)
        ranges.push_back({p.start, p.end});
    // Blocks not yet redone for the pieces before still need it.
    ranges.insert(ranges.end(), mQueue.begin(), mQueue.end());
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<qsizetype, qsizetype>> merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    mPieces = std::move(pieces);
    // Taken from the back: the start of the text first.
    std::reverse(merged.begin(), merged.end());
    mQueue = std::move(merged);
    Continue(++mTurn);
}

void RegExpHighlighter::Continue(quint64 turn)
{
    if (turn != mTurn)
        return;
    QTextDocument* doc = document();
    {
        // New formats change no text: with the document quiet, nobody (the
        // text area keeping its raw text, the view running on every edit,
        // Shift above) hears of them; the layout still repaints the blocks.
        const QSignalBlocker quiet(doc);
        int left = BlocksPerTurn;
        while (!mQueue.empty() && left > 0) {
            auto [from, to] = mQueue.back();
            QTextBlock block = doc->findBlock(int(std::min<qsizetype>(from, doc->characterCount() - 1)));
            while (block.isValid() && block.position() <= to && left > 0) {
                rehighlightBlock(block);
                --left;
                from = block.position() + block.length();
                block = block.next();
            }
            if (!block.isValid() || block.position() > to || from > to)
                mQueue.pop_back();
            else
                mQueue.back().first = from;
        }
    }
    if (!mQueue.empty()) {
        QMetaObject::invokeMethod(this, [this, turn] { Continue(turn); }, Qt::QueuedConnection);
        return;
    }
    emit Done();
}

void RegExpHighlighter::highlightBlock(const QString& text)
{
    if (mPieces.empty())
        return;
    const qsizetype blockStart = currentBlock().position();
    const qsizetype blockEnd = blockStart + text.size();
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
        setFormat(int(s - blockStart), int(e - s), format);
    }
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
    connect(Runner(), &BackgroundRunner::Failed, this, [this] { EndSearch(); });

    connect(mPatternField, &QLineEdit::textChanged, this, [this] { Run(); });
    connect(mReplaceField, &QLineEdit::textChanged, this, [this] { Run(); });
    for (QCheckBox* check : {mIgnoreCaseCheck, mMultilineCheck, mDotAllCheck})
        connect(check, &QCheckBox::toggled, this, [this] { Run(); });
    mHighlighter = new RegExpHighlighter(mTestArea->document());
    mPause = new InputPause(this, BackgroundRunner::DefaultThreshold, [this] { Run(); }, this);
    // A text going in in slices is a new input from its first slice on.
    connect(mTestArea, &TextArea::LoadStarted, this, [this] { Run(); });
    connect(mTestArea, &QPlainTextEdit::textChanged, this, [this] {
        if (mBusy)
            return;
        if (mHeld && mTestArea->LoadEnding()) {
            mHeld = false;
            return;
        }
        mPause->Changed(mTestArea->document()->characterCount());
    });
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
Outcome Evaluate(const QString& pattern, const QString& replacement, const QString& text,
                 const RegExpRun::Options& o, const std::atomic<bool>* cancel)
{
    Outcome out;
    out.result = RegExpRun::Run(pattern, replacement, text, o, cancel);
    const RegExpRun::Result& r = out.result;

    // The highlights are drawn by a highlighter: they leave the document (and
    // its undo history) alone and raise no change event. The area shows CR LF
    // as one break, so positions past each pair move back by one.
    std::vector<qsizetype> pairs;
    for (qsizetype k = text.indexOf(QLatin1String("\r\n")); k >= 0; k = text.indexOf(QLatin1String("\r\n"), k + 2))
        pairs.push_back(k);
    auto docPos = [&](qsizetype raw) {
        return raw - qsizetype(std::upper_bound(pairs.begin(), pairs.end(), raw - 2) - pairs.begin());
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
    for (const Piece& p : pieces)
        out.pieces.push_back({docPos(p.start), docPos(p.end), p.group});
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
    mCancelButton->setEnabled(true);
    if (mTestArea->Loading()) {
        // The area reports the text when its last slice is in; that starts
        // the run over the whole text. Until then nothing of an older text's
        // result is shown, and a search of it still running is dropped.
        Runner()->Cancel();
        mMatchesArea->SetText(QString());
        mResultArea->SetText(QString());
        mHighlighter->SetPieces({});
        SetStatus(SearchingText(), false);
        mBusy = false;
        return;
    }
    const QString text = mTestArea->Text();
    const QString replacement = mReplaceField->text();
    RegExpRun::Options o;
    o.ignoreCase = mIgnoreCaseCheck->isChecked();
    o.multiline = mMultilineCheck->isChecked();
    o.dotAll = mDotAllCheck->isChecked();
    // Always on the worker, whatever the size: a search may run long, and
    // the window must answer (and Cancel end it) meanwhile. A newer run
    // cancels this one.
    Runner()->Start(
        [=](const BackgroundRunner::CancelFlag& cancel) { return Evaluate(pattern, replacement, text, o, &cancel); },
        [this](const Outcome& r) { Show(r); });
    SetStatus(SearchingText(), false);
    mBusy = false;
}

void RegExpUI::Show(const Outcome& r)
{
    const bool busy = mBusy;
    mBusy = true;
    EndSearch();
    mMatchesArea->SetText(r.result.matches);
    mResultArea->SetText(r.result.replaced);
    mHighlighter->SetPieces(r.pieces);
    SetStatus(r.result.status, r.result.isError);
    mBusy = busy;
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
