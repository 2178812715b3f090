#include "tools/text/ui/AreaLayout.h"

#include <QFontMetrics>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

AreaLayout::AreaLayout(QTextDocument* document, QWidget* view) : QPlainTextDocumentLayout(document), mView(view)
{
    mBlocks = document->blockCount();
}

qreal AreaLayout::Width(const QTextBlock& block) const
{
    const QTextLayout* layout = block.layout();
    qreal width = 0;
    const qreal margins = 2 * document()->documentMargin();
    for (int i = 0; i < layout->lineCount(); ++i)
        width = std::max(width, layout->lineAt(i).naturalTextWidth() + margins);
    return width;
}

void AreaLayout::Lay(const QTextBlock& block)
{
    QTextDocument* doc = document();
    const qreal margin = doc->documentMargin();
    QTextLayout* layout = block.layout();
    const QTextOption option = doc->defaultTextOption();
    layout->setTextOption(option);
    int extraMargin = 0;
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extraMargin += QFontMetrics(block.charFormat().font()).horizontalAdvance(QChar(0x21B5));
    // The width the area gives its document: its view's.
    qreal available = mView ? mView->width() : 0;
    if (available <= 0)
        available = qreal(INT_MAX);
    available -= 2 * margin + extraMargin;
    qreal height = 0;
    qreal width = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(available);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += std::ceil(line.leading());
        width = std::max(width, line.naturalTextWidth() + 2 * margin);
    }
    layout->endLayout();

    const int linesBefore = doc->lineCount();
    const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    bool sizeChanged = linesBefore != doc->lineCount();
    const int number = block.blockNumber();
    if (width > mWidest) {
        mWidest = width;
        mWidestBlock = number;
        sizeChanged = true;
    } else if (number == mWidestBlock && width < mWidest) {
        Search();
        sizeChanged = sizeChanged || mSearchAt < 0;
    }
    if (mSearchAt >= 0 && width > mFound && number < mSearchAt) {
        // Passed already by the search under way.
        mFound = width;
        mFoundBlock = number;
    }
    if (sizeChanged)
        emit documentSizeChanged(documentSize());
}

void AreaLayout::Search()
{
    mSearchAt = 0;
    mFound = 0;
    mFoundBlock = -1;
    const quint64 search = ++mSearch;
    if (document()->blockCount() <= SearchBlocks) {
        SearchSlice(search);
        return;
    }
    QTimer::singleShot(0, this, [this, search] { SearchSlice(search); });
}

void AreaLayout::SearchSlice(quint64 search)
{
    if (search != mSearch || mSearchAt < 0)
        return;
    QTextBlock block = document()->findBlockByNumber(mSearchAt);
    for (int n = 0; block.isValid() && n < SearchBlocks; ++n, block = block.next()) {
        const qreal width = Width(block);
        if (width > mFound) {
            mFound = width;
            mFoundBlock = block.blockNumber();
        }
    }
    if (block.isValid()) {
        mSearchAt = block.blockNumber();
        QTimer::singleShot(0, this, [this, search] { SearchSlice(search); });
        return;
    }
    const bool narrower = mFound < mWidest;
    mSearchAt = -1;
    mWidest = mFound;
    mWidestBlock = mFoundBlock;
    if (narrower)
        emit documentSizeChanged(documentSize());
}

QRectF AreaLayout::blockBoundingRect(const QTextBlock& block) const
{
    // A block not laid out yet is laid out here, not by the base.
    if (block.isValid() && block.layout()->lineCount() == 0)
        const_cast<AreaLayout*>(this)->Lay(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

QSizeF AreaLayout::documentSize() const
{
    // The base's width is the area's, unless it laid out a line itself;
    // wrapped lines are never wider.
    const QSizeF base = QPlainTextDocumentLayout::documentSize();
    if (document()->defaultTextOption().wrapMode() != QTextOption::NoWrap)
        return base;
    return QSizeF(std::max(base.width(), mWidest), base.height());
}

void AreaLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    QTextDocument* doc = document();
    const int blocks = doc->blockCount();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    if (first == last && blocks == mBlocks) {
        // A change within one block: laid out again here, as the base would
        // (the base would look at every block when it held the widest line).
        if (first.isValid() && first.length()) {
            const QRectF before = blockBoundingRect(first);
            Lay(first);
            const QRectF after = blockBoundingRect(first);
            if (after.height() == before.height()) {
                emit updateBlock(first);
                return;
            }
        }
        emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
        return;
    }
    bool search = false;
    if (blocks != mBlocks) {
        // Blocks came or went: the widest line's block moves with those
        // after the change; if it was in a change that took blocks away, it
        // is looked for again (one laid out again narrower is, too), as is a
        // search under way past the change.
        const int end = last.blockNumber();
        const int diff = blocks - mBlocks;
        const int oldEnd = end - diff;
        if (mWidestBlock > oldEnd)
            mWidestBlock += diff;
        else if (mWidestBlock >= first.blockNumber() && diff < 0)
            search = true;
        search = search || mSearchAt > first.blockNumber();
        mBlocks = blocks;
    }
    // The base clears the changed blocks' layouts and lays out none.
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    if (search)
        Search();
}
