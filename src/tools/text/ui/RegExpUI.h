#pragma once
#include "toolkit/KitView.h"
#include "tools/text/RegExpRun.h"

#include <QSyntaxHighlighter>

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
// for an edit.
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
    void SetPieces(std::vector<Piece> pieces);
    const std::vector<Piece>& Pieces() const { return mPieces; }
    // Blocks still to re-colour.
    bool Pending() const { return !mQueue.empty(); }

signals:
    // The last block of the latest pieces is coloured.
    void Done();

protected:
    void highlightBlock(const QString& text) override;

private:
    void Continue(quint64 turn);
    // Keeps the pieces and the ranges still to redo on the text they were
    // found in when the text is edited before the next run.
    void Shift(int position, int removed, int added);

    std::vector<Piece> mPieces;
    // Document ranges whose blocks are still to re-colour, latest first.
    std::vector<std::pair<qsizetype, qsizetype>> mQueue;
    quint64 mTurn = 0;
};

class RegExpUI : public KitView {
    Q_OBJECT
public:
    explicit RegExpUI(QWidget* parent = nullptr);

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
    // A search was started and its result has not been shown yet.
    bool Searching() const { return mCancelButton->isEnabled(); }
    static QString SearchingText() { return QStringLiteral("Searching\u2026"); }
    static QString CancelledText() { return QStringLiteral("Search cancelled."); }

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;

private:
    void Show(const Outcome& outcome);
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
