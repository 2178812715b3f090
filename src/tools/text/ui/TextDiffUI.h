#pragma once
#include "toolkit/KitView.h"

#include <QTextBlock>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class InputPause;
class TextArea;
namespace TextDiff {
struct Result;
}

class TextDiffUI : public KitView {
    Q_OBJECT
public:
    explicit TextDiffUI(QWidget* parent = nullptr);

    QPushButton* PasteLeftButton() const { return mPasteLeftButton; }
    QPushButton* PasteRightButton() const { return mPasteRightButton; }
    QPushButton* SwapButton() const { return mSwapButton; }
    QPushButton* OpenLeftButton() const { return mOpenLeftButton; }
    QPushButton* OpenRightButton() const { return mOpenRightButton; }
    QCheckBox* IgnoreCaseCheck() const { return mIgnoreCaseCheck; }
    QCheckBox* IgnoreSpaceCheck() const { return mIgnoreSpaceCheck; }
    QLabel* OriginalLabel() const { return mOriginalLabel; }
    TextArea* LeftArea() const { return mLeftArea; }
    QLabel* ChangedLabel() const { return mChangedLabel; }
    TextArea* RightArea() const { return mRightArea; }
    QLabel* DiffLabel() const { return mDiffLabel; }
    QLabel* SummaryLabel() const { return mSummaryLabel; }
    TextArea* DiffArea() const { return mDiffArea; }

    InputPause* Pause() const { return mPause; }
    // The diff shown still has lines to colour, ColourSlice blocks a turn.
    bool Colouring() const { return !mColours.empty(); }
    static constexpr int ColourSlice = 1 << 10;

    // Compares the two texts; large ones on a worker (see Runner()).
    void Compare();
    void ReadFileInto(TextArea* area, const QString& file);
    void OpenInto(TextArea* area);
    // Bound of the search's steps (tests lower it).
    void SetSearchBound(qint64 steps) { mSearchBound = steps; }

protected:
    void Event_Opening() override;
    void Arrange() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowDiff(const TextDiff::Result& r);
    // Colours the diff's lines by mColours, once the area holds them all:
    // ColourSlice blocks a turn, from mColourBlock on.
    void ColourDiff();

    QPushButton* mPasteLeftButton;
    QPushButton* mPasteRightButton;
    QPushButton* mSwapButton;
    QPushButton* mOpenLeftButton;
    QPushButton* mOpenRightButton;
    QCheckBox* mIgnoreCaseCheck;
    QCheckBox* mIgnoreSpaceCheck;
    QLabel* mOriginalLabel;
    TextArea* mLeftArea;
    QLabel* mChangedLabel;
    TextArea* mRightArea;
    QLabel* mDiffLabel;
    QLabel* mSummaryLabel;
    TextArea* mDiffArea;
    InputPause* mPause;
    qint64 mSearchBound;
    // The comparison shown refused the texts or failed.
    bool mShowsError = false;
    std::vector<quint8> mColours; // the kinds of the diff's lines, while some are still to colour
    std::size_t mColourAt = 0;    // the line coloured next
    QTextBlock mColourBlock;      // where it goes on (invalid: the first block)
    quint64 mColourRun = 0;       // the diff shown; a slice for another is dropped
};
