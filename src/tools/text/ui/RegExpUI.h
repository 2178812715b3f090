#pragma once
#include "toolkit/KitView.h"

#include <QSyntaxHighlighter>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class InputPause;
class TextArea;

// Colours the matches and groups of the last run in the test text.
class RegExpHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // A coloured range in document positions; pieces are sorted and disjoint.
    struct Piece {
        qsizetype start;
        qsizetype end;
        bool group;
    };
    explicit RegExpHighlighter(QTextDocument* document);
    void SetPieces(std::vector<Piece> pieces);
    const std::vector<Piece>& Pieces() const { return mPieces; }

protected:
    void highlightBlock(const QString& text) override;

private:
    std::vector<Piece> mPieces;
};

class RegExpUI : public KitView {
    Q_OBJECT
public:
    explicit RegExpUI(QWidget* parent = nullptr);

    ToolCard* Card1() const { return mCard1; }
    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QLineEdit* PatternField() const { return mPatternField; }
    QLineEdit* ReplaceField() const { return mReplaceField; }
    QCheckBox* IgnoreCaseCheck() const { return mIgnoreCaseCheck; }
    QCheckBox* MultilineCheck() const { return mMultilineCheck; }
    QCheckBox* DotAllCheck() const { return mDotAllCheck; }
    TextArea* TestArea() const { return mTestArea; }
    TextArea* MatchesArea() const { return mMatchesArea; }
    TextArea* ResultArea() const { return mResultArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    int RunCount() const { return mRuns; }
    RegExpHighlighter* Highlighter() const { return mHighlighter; }
    InputPause* Pause() const { return mPause; }

    // Runs the pattern over the test text; a large text on a worker (see
    // Runner()).
    void Run();

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;

private:
    ToolCard* mCard1;
    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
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
    QPushButton* mCopyButton;
    RegExpHighlighter* mHighlighter = nullptr;
    InputPause* mPause;
    bool mBusy = false;
    int mRuns = 0;
};
