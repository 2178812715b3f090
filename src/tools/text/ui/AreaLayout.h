#pragma once
// The plain layout of a text area's document, with one change: the widest
// line is kept without ever walking every block of the document in one
// turn.
//
// The plain layout lays a block out when it changes or is first measured,
// and when the block holding the widest line comes out narrower, it looks
// at every block of the document for the next widest: a tenth of a second
// for a million lines, in the turn of a Backspace or an undo that narrows
// a line that had grown widest. Here blocks are laid out the same way, and
// the next widest line of a large document is looked for a slice of
// blocks a turn; meanwhile the document keeps the width it had.
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QTextBlock>
#include <QWidget>

class AreaLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    // Documents of up to this many blocks are searched at once.
    static constexpr int SearchBlocks = 1 << 12;

    // view: the widget the document is shown in, whose width lines wrap at.
    AreaLayout(QTextDocument* document, QWidget* view);

    QRectF blockBoundingRect(const QTextBlock& block) const override;
    QSizeF documentSize() const override;
    // The width the widest line asks for; -1 while it is still being looked
    // for.
    qreal WidestLine() const { return mSearchAt >= 0 ? -1 : mWidest; }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Lays the block's lines out as the plain layout does.
    void Lay(const QTextBlock& block);
    qreal Width(const QTextBlock& block) const;
    // The widest line is looked for again, from the first block.
    void Search();
    void SearchSlice(quint64 search);

    QPointer<QWidget> mView;
    int mBlocks = 1;
    qreal mWidest = 0;
    int mWidestBlock = -1;
    // The next block to look at while the widest line is looked for; -1
    // when it is known.
    int mSearchAt = -1;
    qreal mFound = 0;
    int mFoundBlock = -1;
    quint64 mSearch = 0;
};
