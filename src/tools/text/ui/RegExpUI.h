#pragma once
#include "toolkit/KitView.h"
#include "tools/text/RegExpRun.h"

#include <QSyntaxHighlighter>
#include <QTextLayout>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class InputPause;
class TextArea;

// Colours the matches and groups of the last run in the test text. New
// pieces re-colour only the blocks under them and under the old ones, at
// most BlocksPerTurn blocks per turn of the event loop, so a match over a
// long text never holds the window. Colouring only paints: the document
// reports no change for it, so the text areas and the view never take it
// for an edit; the formats go onto the blocks' layouts, which are laid out
// again only when drawn.
//
// The colours belong to the text they were found in: an edit of the text
// makes them all stale at once (the blocks it rewrites are laid without
// them), and the blocks still carrying them wait for their turn. Until then
// RedoNow takes them off the blocks on screen.
class RegExpHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    static constexpr int BlocksPerTurn = 2000;
    // A coloured range in document positions; pieces are sorted and disjoint.
    struct Piece {
        qsizetype start;
        qsizetype end;
        bool group;
    };
    explicit RegExpHighlighter(QTextDocument* document);
    ~RegExpHighlighter() override;
    // New pieces are laid from the start of the text in this call, the rest
    // in later turns; no pieces: the old colours go in later turns.
    void SetPieces(std::vector<Piece> pieces);
    const std::vector<Piece>& Pieces() const { return mPieces; }
    // Blocks still to re-colour.
    bool Pending() const { return !mQueue.empty(); }
    // Blocks re-coloured so far, counting each time.
    quint64 BlocksRedone() const { return mRedone; }
    // Re-colours now the blocks from first to last still waiting for it (at
    // most BlocksPerTurn); the others keep their place in the queue.
    void RedoNow(const QTextBlock& first, const QTextBlock& last);

signals:
    // The last block of the latest pieces is coloured.
    void Done();

protected:
    void highlightBlock(const QString& text) override;

private:
    void Continue(quint64 turn);
    void Schedule();
    // Re-colours the blocks of [from, to], at most `left` of them; gives
    // where it stopped, or -1 once the range is done.
    // reached: where the block after the last one redone starts, so that
    // the next range of a turn skips the blocks already redone (a long line's
    // block can hold hundreds of pieces, each a range).
    qsizetype Redo(qsizetype from, qsizetype to, int& left, qsizetype& reached);
    // The colours of the block over [blockStart, blockEnd).
    QList<QTextLayout::FormatRange> Formats(qsizetype blockStart, qsizetype blockEnd) const;
    // An edit of the text: every piece is stale; the ranges still to redo
    // follow the text. Costs what the cover and the queue hold, not what
    // the pieces do.
    void Shift(int position, int removed, int added);

    std::vector<Piece> mPieces;
    // Ranges holding every piece of mPieces, ascending; pieces near each
    // other share one, so there are few of them in a text of any size.
    std::vector<std::pair<qsizetype, qsizetype>> mCover;
    quint64 mRedone = 0;
    // Document ranges whose blocks are still to re-colour, latest first.
    std::vector<std::pair<qsizetype, qsizetype>> mQueue;
    quint64 mTurn = 0;
};

class RegExpUI : public KitView {
    Q_OBJECT
public:
    explicit RegExpUI(QWidget* parent = nullptr);
    // Ends the search processes kept waiting for the next run.
    ~RegExpUI() override;

    // A run's result with its highlight pieces in document positions.
    struct Outcome {
        RegExpRun::Result result;
        std::vector<RegExpHighlighter::Piece> pieces;
    };

    QLineEdit* PatternField() const { return mPatternField; }
    QLineEdit* ReplaceField() const { return mReplaceField; }
    QCheckBox* IgnoreCaseCheck() const { return mIgnoreCaseCheck; }
    QCheckBox* MultilineCheck() const { return mMultilineCheck; }
    QCheckBox* DotAllCheck() const { return mDotAllCheck; }
    TextArea* TestArea() const { return mTestArea; }
    TextArea* MatchesArea() const { return mMatchesArea; }
    TextArea* ResultArea() const { return mResultArea; }
    int RunCount() const { return mRuns; }
    RegExpHighlighter* Highlighter() const { return mHighlighter; }
    InputPause* Pause() const { return mPause; }

    // Runs the pattern over the test text on a worker (see Runner()); the
    // result is shown when it arrives. Meanwhile the status line says
    // SearchingText() and the Cancel button ends the search.
    void Run();
    QPushButton* CancelButton() const { return mCancelButton; }
    // A search is under way, or due once typing pauses, and its result has
    // not been shown yet.
    bool Searching() const { return mCancelButton->isEnabled(); }
    static QString SearchingText() { return QStringLiteral("Searching\u2026"); }
    static QString CancelledText() { return QStringLiteral("Search cancelled."); }

signals:
    // The status line and the areas show the outcome of the latest input: a
    // run's result, the prompt, a cancel or a failed run.
    void Shown();

protected:
    void Event_Opening() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;

private:
    void Show(Outcome outcome);
    // An input changed: from this moment nothing of the result shown is
    // right, so it goes (the colours on screen at once) and the status says
    // SearchingText() until the new result. The search itself may wait for
    // a pause in typing.
    void DropResult();
    // Takes the old colours off the blocks on screen.
    void ClearShownColours();
    void CancelSearch();
    void EndSearch();

    QLabel* mPatternLabel;
    QLineEdit* mPatternField;
    QLabel* mReplaceLabel;
    QLineEdit* mReplaceField;
    QCheckBox* mIgnoreCaseCheck;
    QCheckBox* mMultilineCheck;
    QCheckBox* mDotAllCheck;
    QLabel* mTestLabel;
    TextArea* mTestArea;
    QLabel* mMatchesLabel;
    TextArea* mMatchesArea;
    QLabel* mResultLabel;
    TextArea* mResultArea;
    QPushButton* mCancelButton;
    RegExpHighlighter* mHighlighter = nullptr;
    InputPause* mPause;
    bool mBusy = false;
    // Cancel was pressed while a text went in: its last slice starts no
    // search; the next input does.
    bool mHeld = false;
    int mRuns = 0;
};
