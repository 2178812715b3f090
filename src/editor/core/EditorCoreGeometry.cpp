// EditorCore: row height, offset <-> point mapping, scrolling and the
// scroll bars, following the caret.
#include "editor/core/EditorCore.h"
#include <QPageSize>
#include <QScrollBar>
#include <QThread>
#include <cmath>

namespace SyntaxArea {

// Maps text offsets to points and back, and keeps the scroll position, the scroll bars and the
// caret's place in step with the viewport. The horizontal position is in pixels, the vertical one
// in rows, which leave out hidden lines when folding is on. The setters go through
// ChangeScrollValues, which clamps, notifies and copies the result into the Qt bars; a bar moved
// by the user comes back through scrollContentsBy, and mUpdatingScrollBars keeps the two from
// feeding each other. Many functions take LinesLock and call others that take it again, so the
// lock must allow nesting on one thread.
qint64 EditorCore::ViewWidth() const
{
    return viewport()->width();
}

qint64 EditorCore::ViewHeight() const
{
    return viewport()->height();
}

double EditorCore::TextHeight()
{
    // 0 means not measured yet. The cached value excludes the extra pixel added to each row below,
    // so a cached 16 gives rows of 17.
    if (mTextHeight == 0)
        mTextHeight = qint64(TemporaryPicture().TextHeight());
    return double(mTextHeight + 1);
}

void EditorCore::SetTextHeight(double value)
{
    // The fraction is cut off, and storing 0 makes the next TextHeight measure again.
    mTextHeight = qint64(value);
}

qint64 EditorCore::MaxVisibleLines() const
{
    // Widget geometry may be read only on the widget's own thread; other threads get the value
    // last stored there.
    if (QThread::currentThread() != thread())
        return mMaxVisibleLines.load();
    auto* self = const_cast<EditorCore*>(this);
    const double rowHeight = self->TextHeight();
    // A partly shown row does not count: 100 pixels at 17 per row give 5. The lower bound is
    // applied last, so even an empty text reports 1.
    qint64 n = qint64(std::floor(double(ViewHeight()) / rowHeight));
    const qint64 count = mLines ? mLines->Count() : 0;
    n = std::min(n, count);
    n = std::max<qint64>(n, 1);
    mMaxVisibleLines.store(n);
    return n;
}

qint64 EditorCore::VisibleAndHiddenLines()
{
    LinesLock linesLock(*Lines());
    qint64 n = MaxVisibleLines();
    if (EnableLineFolding())
        n += Lines()->InvisibleLines();
    return n;
}

DataRange EditorCore::VisibleLineRange() const
{
    return DataRange(mVisibleRangeOffset.load(), mVisibleRangeLength.load());
}

void EditorCore::SetVisibleLineRange(const DataRange& range)
{
    mVisibleRangeOffset.store(range.Offset());
    mVisibleRangeLength.store(range.Length());
}

void EditorCore::SetLeftMarginOffset(qint64 value)
{
    mLeftMarginOffset = value;
    InvalidateAllLines();
    Redraw(false);
}

qint64 EditorCore::RightMarginAtPixel()
{
    // 0 stands for unset and is replaced by the width of an A4 page in points, 595.
    if (mRightMargin == 0)
        mRightMargin = qint64(QPageSize(QPageSize::A4).sizePoints().width());
    return mRightMargin;
}

void EditorCore::SetRightMarginAtPixel(qint64 value)
{
    mRightMargin = value;
    Redraw(false);
}

void EditorCore::SetScrollPosition(qint64 value)
{
    // The other axis is passed unchanged, so its branch in ChangeScrollValues is skipped.
    ChangeScrollValues(ScrollPositionX(), value);
    Redraw(false);
}

void EditorCore::SetScrollPositionX(qint64 value)
{
    ChangeScrollValues(value, ScrollPosition());
    Redraw(false);
}

void EditorCore::ChangeScrollValues(qint64 x, qint64 y)
{
    LinesLock linesLock(*Lines());
    if (mCaretBlinker)
        mCaretBlinker->Reset();
    bool changed = false;
    bool needsRedraw = false;
    if (x != mScrollPositionX) {
        // This has to agree with the range set in CalculateMaxHorizontalSB, or the bar and the
        // view would stop at different places. It is negative when the text fits, which the outer
        // max turns into 0.
        const double limit = double(mLastLongestLinePixels) - double(ViewWidth()) + double(LineNumberOffset())
            + double(RightScrollMargin);
        x = qint64(std::max(std::min(double(x), limit), 0.0));
        // Compared again after clamping: a request that ends at the old position needs no
        // invalidation, though callbacks and redraw still follow.
        if (x != mScrollPositionX)
            InvalidateAllLines();
        mScrollPositionX = x;
        needsRedraw = true;
        changed = true;
        // Runs before y is applied, so a listener here still sees the old vertical position;
        // OnScrollValuesChanged comes after both.
        if (OnHorizontalScrollValueChanged)
            OnHorizontalScrollValueChanged();
    }
    if (y != mScrollPosition) {
        // With 100 lines, 20 visible rows and 30 folded lines the top row can be at most 50.
        qint64 limit = Lines()->Count() - MaxVisibleLines();
        if (EnableLineFolding())
            limit -= Lines()->InvisibleLines();
        y = qint64(std::max(std::min(double(y), double(limit)), 0.0));
        if (y != mScrollPosition)
            InvalidateAllLines();
        mScrollPosition = y;
        needsRedraw = true;
        changed = true;
        if (OnVerticalScrollValueChanged)
            OnVerticalScrollValueChanged();
    }
    if (changed) {
        SyncScrollBars();
        if (OnScrollValuesChanged)
            OnScrollValuesChanged();
    }
    if (needsRedraw)
        Redraw(false);
}

void EditorCore::SyncScrollBars()
{
    // Qt calls scrollContentsBy from within setValue. Without the flag, setting the first bar
    // would read the second one's old value and scroll the view back to it.
    mUpdatingScrollBars = true;
    if (horizontalScrollBar()->value() != mScrollPositionX)
        horizontalScrollBar()->setValue(int(std::min<qint64>(mScrollPositionX, INT_MAX)));
    if (verticalScrollBar()->value() != mScrollPosition)
        verticalScrollBar()->setValue(int(std::min<qint64>(mScrollPosition, INT_MAX)));
    mUpdatingScrollBars = false;
}

void EditorCore::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    if (mUpdatingScrollBars)
        return;
    MouseOverBlock.clear();
    // The bars' absolute values are used instead of dx and dy, so nothing accumulates.
    ChangeScrollValues(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void EditorCore::ScrollToHome()
{
    SetScrollPosition(0);
}

void EditorCore::ScrollToEnd()
{
    LinesLock linesLock(*Lines());
    // Count lies past the last valid top row; ChangeScrollValues brings it down to the limit.
    SetScrollPosition(Lines()->Count());
}

void EditorCore::CalculateMaxHorizontalSB()
{
    const qint64 total = qint64(double(mLastLongestLinePixels) + double(LineNumberOffset()) + double(RightScrollMargin));
    qint64 maximum = total - ViewWidth();
    qint64 page = ViewWidth();
    if (maximum <= 0)
        maximum = page = 0;
    // Changing the range can move the bar's value by itself, so the flag covers that too. The
    // range comes before setValue because Qt clamps the value to the current range.
    mUpdatingScrollBars = true;
    QScrollBar* bar = horizontalScrollBar();
    bar->setRange(0, int(std::min<qint64>(maximum, INT_MAX)));
    bar->setPageStep(int(std::max<qint64>(page, 1)));
    bar->setSingleStep(8);
    bar->setValue(int(std::min<qint64>(mScrollPositionX, INT_MAX)));
    mUpdatingScrollBars = false;
}

void EditorCore::CalculateMaxVerticalSB()
{
    LinesLock linesLock(*Lines());
    qint64 maximum = Lines()->Count() - MaxVisibleLines();
    if (EnableLineFolding())
        maximum -= Lines()->InvisibleLines();
    mUpdatingScrollBars = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, int(std::clamp<qint64>(maximum, 0, INT_MAX)));
    // One row less than the view, so that a page step keeps a row of the previous page in sight.
    bar->setPageStep(int(std::max<qint64>(MaxVisibleLines() - 1, 1)));
    bar->setSingleStep(1);
    bar->setValue(int(std::min<qint64>(mScrollPosition, INT_MAX)));
    mUpdatingScrollBars = false;
}

void EditorCore::SettleScrollBars()
{
    if (!isVisible())
        return;
    auto unsettled = [](const QScrollBar* bar, Qt::ScrollBarPolicy policy) {
        // An as-needed bar is settled when it is shown exactly if its range is not empty.
        return policy == Qt::ScrollBarAsNeeded && bar->isVisible() != (bar->minimum() < bar->maximum());
    };
    // Each layout resizes the viewport, which sets the ranges again: a bar
    // shown for one can call for the other, so this repeats, boundedly.
    for (int pass = 0; pass < 3; ++pass) {
        if (!unsettled(horizontalScrollBar(), horizontalScrollBarPolicy())
            && !unsettled(verticalScrollBar(), verticalScrollBarPolicy()))
            return;
        // Setting a policy lays the scroll area's children out at once.
        setHorizontalScrollBarPolicy(horizontalScrollBarPolicy());
    }
}

void EditorCore::LinesToPaint(qint64& first, qint64& last)
{
    LinesLock linesLock(*Lines());
    if (EnableLineFolding()) {
        first = Lines()->GetNumberOfLinesNeededToView(ScrollPosition());
        // Folded lines may lie anywhere below, so the last line is not known in advance and the
        // walk has to end by itself.
        last = Lines()->Count() - 1;
    } else {
        first = ScrollPosition();
        last = std::min(Lines()->Count() - 1, ScrollPosition() + MaxVisibleLines());
    }
}

qint64 EditorCore::ShownLineCount()
{
    LinesLock linesLock(*Lines());
    qint64 first, last;
    LinesToPaint(first, last);
    // As the paint counts: a row is walked, then the walk stops once the
    // rows drawn pass the bottom edge.
    const double rowHeight = TextHeight();
    const double height = double(ViewHeight());
    qint64 walked = 0;
    qint64 rows = 0;
    for (qint64 i = first; i <= last; ++i) {
        // Hidden lines count as walked but not as rows. At 17 pixels per row and a height of 100,
        // the walk stops at the sixth visible line, as 102 passes the edge.
        ++walked;
        auto line = Lines()->GetLine(i);
        if (!line)
            break;
        if (!line->Visible)
            continue;
        if (double(++rows) * rowHeight > height)
            break;
    }
    return walked;
}

void EditorCore::RefreshHorizontalScroll()
{
    LinesLock linesLock(*Lines());
    mLastLongestLineLength = 0;
    const qint64 longest = Lines()->LongestLineIdx();
    if (longest < 0) {
        mLastLongestLinePixels = 0;
        CalculateMaxHorizontalSB();
    } else {
        // Zeroed first so that the width of a longer line that is gone cannot carry over.
        mLastLongestLinePixels = 0;
        MaxLineLengthChanged(longest);
        CalculateMaxHorizontalSB();
    }
    const qint64 limit = qint64(std::max(
        double(mLastLongestLinePixels) + double(LineNumberOffset()) + double(RightScrollMargin) - double(ViewWidth()),
        0.0));
    // Shorter text may leave the view scrolled past its new end; it is pulled back, with the
    // vertical position kept.
    if (limit < ScrollPositionX())
        ChangeScrollValues(limit, ScrollPosition());
}

void EditorCore::ResetScroll()
{
    LinesLock linesLock(*Lines());
    RefreshHorizontalScroll();
    ChangeScrollValues(0, 0);
    Redraw(false);
}

float EditorCore::XPosForOffset(const TextLine& line, qint64 offset)
{
    LinesLock linesLock(*Lines());
    auto& l = const_cast<TextLine&>(line);
    // The width is measured over the line's runs, so they must exist first; restoring them changes
    // the line, hence the cast. The result includes the visual indent but neither margins nor
    // scrolling, which XYAtCharPos adds.
    EnsureRuns(l);
    const float w = LinePainter::TextWidth(l, *TextStorage(), TemporaryPicture(), DisplayInvisibleCharacters(),
                                           offset - line.Offset());
    return float(w + line.VisualIndent(IndentVisually()));
}

void EditorCore::EnsureRuns(TextLine& line, qint64 index)
{
    // A line given its runs back (and the line above, whose context was
    // read) may settle again once the screen leaves it.
    if (mHighlighter && mHighlighter->EnsureRuns(line, index) && mLines) {
        // Without an index the line number has to be looked up, so callers that know it can save
        // that.
        const qint64 i = index >= 0 ? index : mLines->GetLineNumberForOffset(line.Offset(), 0);
        AddSettleLine(std::max<qint64>(i - 1, 0), i);
    }
}

void EditorCore::XYAtCharPos(qint64 offset, double& x, double& y)
{
    LinesLock linesLock(*Lines());
    XYAtCharPos(offset, Lines()->GetLineNumberForOffset(offset, 0), x, y);
}

void EditorCore::XYAtCharPos(qint64 offset, qint64 lineIndex, double& x, double& y)
{
    LinesLock linesLock(*Lines());
    auto lines = Lines();
    const qint64 row = EnableLineFolding() ? lines->GetNumberOfVisibleLinesUpToLine(lineIndex) : lineIndex;
    const double rowHeight = TextHeight();
    const qint64 top = qint64(double(row - ScrollPosition()) * rowHeight);
    auto line = lines->GetLine(lineIndex);
    // x and y keep their values when there is no such line, so callers should set them beforehand.
    if (!line)
        return;
    x = double(qint64(double(LeftMarginOffset() + LineNumberOffset() - ScrollPositionX())
                      + double(XPosForOffset(*line, offset))));
    // y is the bottom of the row: with top row 10, row 12 and height 17, top is 34 and y is 51.
    y = double(top) + rowHeight;
}

qint64 EditorCore::CharPosAtXY(qint64 x, qint64 y)
{
    LinesLock linesLock(*Lines());
    auto lines = Lines();
    const double rowHeight = TextHeight();
    // The inverse of XYAtCharPos: y 40 with top row 10 and height 17 gives 210 / 17, so row 12.
    // Points above or below the text are moved to the first or last row.
    qint64 row = qint64(std::floor((double(y) + double(ScrollPosition()) * rowHeight) / rowHeight));
    row = std::max<qint64>(row, 0);
    row = std::min<qint64>(row, lines->Count() - 1);
    const qint64 lineIndex = EnableLineFolding() ? lines->GetNumberOfLinesNeededToView(row) : row;
    auto line = lines->GetLine(lineIndex);
    if (!line)
        return -1;
    return OffsetForXPos(*line, x - (LeftMarginOffset() + LineNumberOffset() - ScrollPositionX()));
}

qint64 EditorCore::OffsetForXPos(const TextLine& constLine, qint64 x)
{
    LinesLock linesLock(*Lines());
    auto& line = const_cast<TextLine&>(constLine);
    EnsureRuns(line);
    x = qint64(std::max<double>(0.0, double(x - line.VisualIndent(IndentVisually()))));
    // Stays in force when no measured width reaches x, so a point right of the text gives the
    // line's end.
    qint64 local = line.Length();
    LineGraphics& g = TemporaryPicture();
    const GapBuffer& storage = *TextStorage();
    const bool invisibles = DisplayInvisibleCharacters();
    TextSegmentPtr seg = LinePainter::LocalSegmentForXPos(line, storage, g, invisibles, x);
    const qint64 start = seg ? seg->Offset() : 0;
    if (seg && seg->Type == SegmentPlaceholder) {
        const qint64 t = qint64(LinePainter::TextWidth(line, storage, g, invisibles, seg->Offset()));
        // A drag must land beside the placeholder, on the side of the nearer half. Otherwise the
        // point maps to its middle: offset 10 and length 4 give 12.
        if (Dragging)
            local = (double(x) >= double(t) + seg->Width / 2) ? seg->Offset() + seg->Length() : seg->Offset();
        else
            local = seg->Offset() + seg->Length() / 2;
    } else {
        qint64 first = start;
        if (seg && seg->Type == SegmentText && seg->Length() >= LinePainter::kLongRunLength) {
            // Widths grow with the offset: a long run is searched by halves
            // for the first offset whose width reaches x, within a span
            // doubled from the run's start so that only the text up to
            // about twice that offset is measured.
            auto width = [&](qint64 i) { return qint64(LinePainter::TextWidth(line, storage, g, invisibles, i)); };
            const qint64 end = std::min(line.Length(), seg->Offset() + seg->Length());
            qint64 lo = start;
            qint64 hi = std::min(end, start + 64);
            // For a run starting at 0 with the answer at 200, hi goes 64, 128, 256 while lo
            // follows to 129, and the halving then searches 129 to 256. Offsets below lo are known
            // to be too narrow.
            while (hi < end && width(hi) < x) {
                lo = hi + 1;
                hi = std::min(end, start + 2 * (hi - start));
            }
            while (lo < hi) {
                const qint64 mid = lo + (hi - lo) / 2;
                if (width(mid) < x)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            first = lo;
        }
        // Looks for the first offset whose width reaches x. After the halving that is normally the
        // first one tried; for short runs it walks from the segment's start.
        for (qint64 i = first;; ++i) {
            if (i > line.Length())
                break;
            const qint64 w = qint64(LinePainter::TextWidth(line, storage, g, invisibles, i));
            if (w < x)
                continue;
            const QString ch = LinePainter::CharToDisplayAt(line, storage, std::max<qint64>(i - 1, 0), invisibles);
            // The character is measured in its segment's style, then the shared picture is set
            // back to plain for its next user.
            if (seg)
                g.SetStyle(seg->Bold, seg->Italic, seg->Underline);
            const qint64 cw = qint64(g.TextWidth(ch));
            g.SetStyle(false, false, false);
            // Picks the nearer side of the character: with its right edge at 50 and a width of 10,
            // x 44 goes before it and x 46 after it.
            local = (double(w) - double(cw) / 2 > double(x)) ? std::max<qint64>(i - 1, 0) : i;
            break;
        }
    }
    // Kept in front of the line delimiter, so a point beyond the text does not give an offset
    // inside or after the line break.
    return line.Offset() + std::min(local, line.Length() - line.DelimiterLength);
}

void EditorCore::ViewToCharPos(qint64 offset)
{
    LinesLock linesLock(*Lines());
    ViewToCharPos(Lines()->GetLineNumberForOffset(offset, 0), offset);
}

void EditorCore::ViewToCharPos(qint64 lineIndex, qint64 offset)
{
    LinesLock linesLock(*Lines());
    auto lines = Lines();
    // With folded lines the comparison is made in rows, so that the top row
    // and the caret's row are measured on the same scale.
    const bool folding = EnableLineFolding() && lines->InvisibleLines() > 0;
    const qint64 target = folding ? lines->GetNumberOfVisibleLinesUpToLine(lineIndex) : lineIndex;
    qint64 newX = ScrollPositionX();
    qint64 newTop = ScrollPosition();
    if (target < newTop) {
        newTop = target;
    } else {
        const qint64 n = MaxVisibleLines() - 1;
        // Scrolls just far enough to make the target the bottom row: with 20 visible rows, target
        // 50 gives top row 31.
        if (n > 0 && newTop < target - n)
            newTop = target - n;
    }
    double cx = 0, cy = 0;
    // Measured at the current scroll position, so this must come before ChangeScrollValues; for
    // the same reason ScrollPositionX is added back to cx below.
    XYAtCharPos(offset, lineIndex, cx, cy);
    // A position under the line numbers counts as out of view. The new one puts the offset
    // RightScrollMargin short of the right edge, and a negative result is clamped later.
    if (cx < double(LineNumberOffset()) || cx >= double(ViewWidth()))
        newX = qint64(double(ScrollPositionX()) + cx - double(ViewWidth() - RightScrollMargin));
    Redraw(false);
    ChangeScrollValues(newX, newTop);
}

void EditorCore::RevealOffset(qint64 offset)
{
    LinesLock linesLock(*Lines());
    auto lines = Lines();
    const qint64 lineIndex = lines->GetLineNumberForOffset(offset, 0);
    auto line = lines->GetLine(lineIndex);
    if (!line)
        return;
    ChangeSelection(offset, 0, false);
    line = lines->GetLine(lineIndex);
    qint64 newTop = ScrollPosition();
    if (lineIndex < ScrollPosition() || lineIndex >= ScrollPosition() + MaxVisibleLines())
        newTop = std::max<qint64>(0, lineIndex - MaxVisibleLines() / 2);
    // Done before scrolling because ChangeScrollValues limits x by the longest line's width.
    MaxLineLengthChanged(lines->LongestLineIdx());
    const qint64 xo = qint64(XPosForOffset(*line, offset));
    // Centres the offset in the space right of the margins: with 750 pixels there and an offset at
    // 1000, x becomes 625.
    const qint64 newX = std::max<qint64>(0, xo - (ViewWidth() - LeftMarginOffset() - LineNumberOffset()) / 2);
    ChangeScrollValues(newX, newTop);
    Redraw(false);
}

} // namespace SyntaxArea
