// EditorCore: the whole-view drawing through a back buffer, the caret and
// bracket overlays, printing, and the view events of the control.
#include "editor/core/EditorCore.h"
#include "editor/core/ColorHelpers.h"
#include <QApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace SyntaxArea {

namespace {

// Paints the editor and answers the view events of the control. DrawContents repaints just the
// rows that need it into a kept back buffer, draws the gutter into an image of its own, joins the
// two and copies the result to the view, then adds bracket circle, ruler and caret on top. What to
// repaint comes from the invalid lines, the full-refresh flag and the selection before and now.
// Focus, resize and scale events do no painting themselves: they change state and mark lines for
// the next pass. PrintTo takes a separate, simpler path through the same line runs.
QColor Q(Color c)
{
    return QColor::fromRgba(c);
}

} // namespace

// ---------------------------------------------------------------- DrawContents

void EditorCore::DrawContents(QPainter& g)
{
    auto lines = Lines();
    const qint64 gw = viewport()->width();
    const qint64 gh = viewport()->height();
    // The highlighter steps aside for a waiting paint between lines, but can
    // hold the line table for a long time on a huge line; rather than
    // freeze, show the last picture then and try again soon.
    std::unique_lock<std::recursive_mutex> lock(lines->LinesMutex(), std::defer_lock);
    if (!lines->TryLockFor(lock, 12)) {
        // The old picture is stretched to the present size; before the first full paint there is
        // none, so the plain background is shown.
        if (!mBackBuffer.isNull())
            g.drawImage(QRectF(0, 0, double(gw), double(gh)), mBackBuffer);
        else
            g.fillRect(QRectF(0, 0, double(gw), double(gh)), Q(mBackColor));
        // One retry at a time is enough: paints that fail while it waits start no further timers.
        // Passing this as the context cancels the call if the editor is destroyed first.
        if (!mPaintRetryPending) {
            mPaintRetryPending = true;
            QTimer::singleShot(30, this, [this] {
                mPaintRetryPending = false;
                viewport()->update();
            });
        }
        return;
    }
    UpdateIndentation();
    if (gw <= 0 || gh <= 0)
        return;

    const qreal dpr = viewport()->devicePixelRatioF();
    // Rounded up so that the last partial pixel is covered: a width of 801 at a ratio of 1.25
    // needs 1002 pixels.
    const QSize pixelSize(int(std::ceil(gw * dpr)), int(std::ceil(gh * dpr)));
    if (mBackBuffer.isNull() || mBackBuffer.size() != pixelSize || mBackBuffer.devicePixelRatio() != dpr) {
        mBackBuffer = QImage(pixelSize, QImage::Format_ARGB32_Premultiplied);
        mBackBuffer.setDevicePixelRatio(dpr);
        mBackBuffer.fill(Q(mBackColor));
        CalculateMaxHorizontalSB();
        CalculateMaxVerticalSB();
        // A new buffer holds no earlier rows, so all lines must be marked before the repaint state
        // is read below.
        InvalidateAllLines();
    }
    const double W = double(gw);
    const double H = double(gh);
    QPainter G(&mBackBuffer);
    G.setRenderHint(QPainter::TextAntialiasing, true);

    const qint64 L = LineNumberOffset();
    const qint64 F = FoldingOffset();
    const Color foldColor = mUseLighterLineFoldingBackColor ? LighterColor(mGutterBackColor, 10, true)
                                                            : mGutterBackColor;

    // The repaint state is copied under its mutex, which is then released, so the long drawing
    // loop does not hold up code that marks lines.
    bool fullRefresh;
    LineIntervalSet invalid;
    {
        std::lock_guard<std::mutex> guard(mStateMutex);
        fullRefresh = mFullRefresh;
        invalid = mInvalidLines;
    }

    std::unique_ptr<QPainter> GG;
    const QFont gutterFont = ResolveFont(mLineNumbersFontName, mLineNumbersFontSize);
    QFont boldGutterFont = gutterFont;
    boldGutterFont.setBold(true);
    const QFontMetricsF plainMetrics(gutterFont);
    const QFontMetricsF boldMetrics(boldGutterFont);
    if (mDisplayGutter && L > 0) {
        const QSize gutterPixels(int(std::ceil(L * dpr)), pixelSize.height());
        if (mGutter.isNull() || mGutter.size() != gutterPixels || mGutter.devicePixelRatio() != dpr) {
            mGutter = QImage(gutterPixels, QImage::Format_ARGB32_Premultiplied);
            mGutter.setDevicePixelRatio(dpr);
            // The new image has undefined content, so every row must be painted into it.
            fullRefresh = true;
        }
        GG = std::make_unique<QPainter>(&mGutter);
        GG->setRenderHint(QPainter::TextAntialiasing, true);
        GG->setFont(gutterFont);
        // When the top line has moved, the gutter is wiped as a whole and its border drawn again.
        // Otherwise rows that need no repaint keep their old gutter content.
        if (fullRefresh || LastDrawnTopLine != ScrollPosition()) {
            GG->fillRect(QRectF(double(L - F), 0, double(F), H), Q(foldColor));
            GG->fillRect(QRectF(0, 0, double(L - F), H), Q(mGutterBackColor));
            GG->setPen(Q(mGutterBorderColor));
            GG->drawLine(QPointF(double(L) - 0.5, 0), QPointF(double(L) - 0.5, H));
            LastDrawnTopLine = ScrollPosition();
        }
    }

    // Selection snapshot.
    auto snapshot = std::make_shared<CharSelection>(-1, -1, -1, -1, TextSelectionColor());
    // With no selection the snapshot keeps -1 for its lines and so covers no row. It is a copy,
    // kept after painting to find the rows that showed a selection last time.
    if (mSelectionLength > 0) {
        snapshot->SetOffset(mSelectionStart);
        snapshot->SetLength(mSelectionLength);
        snapshot->StartLine = lines->GetLineNumberForOffset(mSelectionStart, 0);
        snapshot->EndLine = lines->GetLineNumberForOffset(mSelectionStart + mSelectionLength, 0);
    }

    const QFont font = EditorFont();
    const QString fontKey = TemporaryPicture().FontName();
    LineGraphics lg(&G, font, fontKey, mFontSize, W, H);
    const double fh = lg.TextHeight();
    const double asc = lg.Ascent();
    // The fold trail and bookmark pictures take their height from this, so it is set before they
    // are fetched below.
    mLineHeight = fh;
    const double rh = TextHeight();
    // Text start after the gutter, the margin and the horizontal scroll: with a margin of 4, L =
    // 47 and a scroll of 10 it is 41.
    const double X0 = double(LeftMarginOffset() + L - ScrollPositionX());
    // Y is the bottom of the current row, so the first row starts at Y - fh = 0.
    double Y = fh;

    qint64 first, last;
    LinesToPaint(first, last);
    qint64 walked = 0;
    const GapBuffer& storage = *TextStorage();
    const QPixmap& trail = BlockFoldedTrailImage();
    const double trailWidth = trail.width() / trail.devicePixelRatio();

    for (qint64 i = first; i <= last; ++i) {
        // Hidden lines are counted too, because the visible range saved after the loop is measured
        // in line indexes, not in rows.
        ++walked;
        auto line = lines->GetLine(i);
        if (!line)
            break;
        // Folded-away lines take no height: Y stays where it is and the next visible line follows
        // directly.
        if (!line->Visible)
            continue;
        // Rows that held the selection in the last paint are included, as they must lose the old
        // highlight even if nothing else in them changed.
        const bool repaint = fullRefresh || invalid.Contains(i) || snapshot->IsLineIndexInRange(i)
            || (PreviouslyDrawnSelection && PreviouslyDrawnSelection->IsLineIndexInRange(i))
            || (MatchingBlockHighlight && MatchingBlockHighlight->IsLineIndexInRange(i));
        if (repaint) {
            const double top = Y - fh;
            // Row background.
            Color back = mBackColor;
            // The handler may write to its colour argument, so it gets a copy; the result counts
            // just when it returns true.
            Color handlerColor = back;
            if (OnUseBackgroundColorForLine && OnUseBackgroundColorForLine(i, handlerColor))
                back = handlerColor;
            G.fillRect(QRectF(double(L), top, W - double(L), rh), Q(back));

            // Highlight ranges: marked ranges, word backgrounds, the selection, the bracket mark.
            std::vector<CharSelectionPtr> ranges = mHighlightedRanges.SelectionsForLine(i);
            EnsureRuns(*line, i);
            line->AppendHighlightedWords(ranges, i);
            // Ranges are painted in list order, so the selection covers marked ranges and word
            // backgrounds, and the bracket mark lies above the selection.
            ranges.push_back(snapshot);
            if (MatchingBlockHighlight)
                ranges.push_back(MatchingBlockHighlight);
            PaintRowRanges(G, i, top, rh, L, W, ranges);
            if (OnPaintBelowLine)
                OnPaintBelowLine(i, G, L, qint64(top), qint64(W - double(L) - 1), qint64(rh));

            // The text, clipped to the text area.
            G.save();
            G.setClipRect(QRectF(double(L), top, W - double(L), rh));
            lg.SetFont(font, fontKey, mFontSize);
            // The text is placed by its baseline, not by the row's bottom: with Y = 40, fh = 20
            // and an ascent of 15 it sits at 35.
            LinePainter::Paint(*line, storage, lg, X0, Y - (fh - asc), TextColor(), mDisplayInvisibleCharacters,
                               mInvisibleCharacterColor, mSelectionStart, mSelectionLength, true, IndentVisually(),
                               &trail);
            // A folded block shows its closing line on the same row, after the dots. With X0 = 41,
            // a text width of 120 and a trail of 32, the closing text starts at 41 + 120 + 32 + 6
            // = 199.
            if (line->Folded) {
                const qint64 closingIndex = lines->NextBlockEndLine(i, false);
                if (auto closing = lines->GetLine(closingIndex)) {
                    EnsureRuns(*closing, closingIndex);
                    // Italic is set on the line object itself, which is also painted as a row of
                    // its own when unfolded, so it is taken back right after.
                    closing->Italic = true;
                    LinePainter::Paint(*closing, storage, lg, X0 + double(line->TotalWidth()) + trailWidth + 6,
                                       Y - (fh - asc), TextColor(), false, mInvisibleCharacterColor, mSelectionStart,
                                       mSelectionLength, false, IndentVisually(), &trail);
                    closing->Italic = false;
                }
            }
            // The suggested text is drawn just on the caret's row and not while text is selected.
            if (mSelectionLength == 0 && i == mCaretLineIndex && !TrailingSuggestion.isEmpty()) {
                lg.SetStyle(false, false, false);
                lg.SetColor(StyleForToken(QStringLiteral("autocomplete"), QString())->TextColor);
                lg.DrawText(TrailingSuggestion, AutocompleteSuggestionInsertionX, Y - (fh - asc));
            }
            G.restore();
            // The restore brings back the painter's earlier font, so the editor font is set again
            // before a handler draws.
            lg.SetFont(font, fontKey, mFontSize);
            if (OnPaintAboveLine)
                OnPaintAboveLine(i, G, L, qint64(top), qint64(W - double(L) - 1), qint64(rh));

            // Gutter row.
            if (GG) {
                if (EnableLineFolding())
                    GG->fillRect(QRectF(double(L - F - 1), top, double(F), rh), Q(foldColor));
                // The painter keeps its font from row to row, so the bold of the caret's row has
                // to be switched off again for the others.
                QFont numberFont = GG->font();
                if (i == mCaretLineIndex) {
                    GG->fillRect(QRectF(0, top, double(L - 1 - F), rh), Q(DarkerColor(mGutterBackColor, 20, true)));
                    numberFont.setBold(true);
                } else {
                    GG->fillRect(QRectF(0, top, double(L - 1 - F), rh), Q(mGutterBackColor));
                    numberFont.setBold(false);
                }
                GG->setFont(numberFont);
                // The metrics must match the weight in use, or the right-aligned bold number would
                // be misplaced.
                const QFontMetricsF& fm = numberFont.bold() ? boldMetrics : plainMetrics;
                if (mDisplayDirtyLines && line->IsDirty)
                    GG->fillRect(QRectF(double(L - 4), top, 3, rh), Q(mDirtyLinesColor));
                if (mBookmarkTable.contains(i)) {
                    QPixmap picture;
                    // A handler can supply its own picture for the line; a null one falls back to
                    // the standard bookmark.
                    if (OnUseBookmarkIconForLine)
                        picture = OnUseBookmarkIconForLine(i);
                    if (picture.isNull())
                        picture = BookmarkImage();
                    const double ph = picture.height() / picture.devicePixelRatio();
                    GG->drawPixmap(QPointF(0, top + (fh - ph) / 2), picture);
                }
                const QPixmap icon = line->Icon().value<QPixmap>();
                // An icon takes the place of the line number.
                if (!icon.isNull()) {
                    const double iw = icon.width() / icon.devicePixelRatio();
                    const double ih = icon.height() / icon.devicePixelRatio();
                    GG->drawPixmap(QPointF(double(L) - iw - 2 - double(F), top + (fh - ih) / 2), icon);
                } else {
                    GG->setPen(Q(mLineNumbersColor));
                    const QString number = QString::number(i + 1);
                    // Numbers are right-aligned 2 units before the folding strip: with L = 47, F =
                    // 11 and a number 14 wide, x is 20. The index counts from 0, the shown number
                    // from 1.
                    const double x = double(L) - 2 - fm.horizontalAdvance(number) - double(F);
                    GG->drawText(QPointF(x, Y - (rh - fm.ascent()) / 2), number);
                }
                if (EnableLineFolding()) {
                    const QPixmap* marker = nullptr;
                    // A line that both starts and ends a block gets the start marker, so it can
                    // still be seen as foldable or folded.
                    if (line->IsBlockStart())
                        marker = line->Folded ? &BlockFoldedImage() : &BlockStartImage();
                    else if (line->IsBlockEnd())
                        marker = &BlockEndImage();
                    if (marker) {
                        const double mw = marker->width() / marker->devicePixelRatio();
                        const double mh = marker->height() / marker->devicePixelRatio();
                        GG->drawPixmap(QPointF(double(L) - mw - 2, (Y - rh) + (rh - mh) / 2 + 1), *marker);
                    }
                }
            }
        }
        Y += rh;
        // Y has already moved on, so Y - fh is the top of the next row; the loop ends once that
        // lies below the view.
        if (Y - fh > H)
            break;
    }

    mVisibleRangeOffset.store(first);
    mVisibleRangeLength.store(walked);
    // Y was the bottom of a row that was not drawn. After this it is the end of the painted rows,
    // from where the rest is filled with background.
    Y -= fh;
    if (H > Y)
        G.fillRect(QRectF(double(L), Y, W - double(L), H - Y), Q(mBackColor));
    if (GG && H > Y) {
        // Rows below the last line: a plain gutter.
        GG->fillRect(QRectF(double(L - F), Y, double(F), H - Y), Q(foldColor));
        GG->fillRect(QRectF(0, Y, double(L - F), H - Y), Q(mGutterBackColor));
        GG->setPen(Q(mGutterBorderColor));
        GG->drawLine(QPointF(double(L) - 0.5, Y), QPointF(double(L) - 0.5, H));
    }
    {
        // The marks are cleared before the bracket's line is marked below; the other way round
        // that mark would be lost.
        std::lock_guard<std::mutex> guard(mStateMutex);
        mInvalidLines.Clear();
        mFullRefresh = false;
    }
    PreviouslyDrawnSelection = snapshot;
    // The filled bracket mark lasts for one paint. Its line is marked again so that the next paint
    // removes the colour.
    if (MatchingBlockHighlight) {
        InvalidateLine(MatchingBlockHighlight->StartLine);
        MatchingBlockHighlight.reset();
    }
    if (GG) {
        // The gutter painter is ended before its image is drawn. The gutter goes on after the
        // rows, so it covers whatever they painted left of L.
        GG.reset();
        G.drawImage(QPointF(0, 0), mGutter);
    }
    // Borders are drawn on every paint, because repainted rows and the gutter image may have
    // covered them. The half-unit shift centres a line of width 1 on its pixel.
    G.setPen(Q(mBorderColor));
    if (mHasLeftBorder)
        G.drawLine(QPointF(0.5, 0), QPointF(0.5, H));
    if (mHasRightBorder)
        G.drawLine(QPointF(W - 0.5, 0), QPointF(W - 0.5, H));
    if (mHasTopBorder)
        G.drawLine(QPointF(0, 0.5), QPointF(W, 0.5));
    if (mHasBottomBorder)
        G.drawLine(QPointF(0, H - 0.5), QPointF(W, H - 0.5));
    G.end();

    g.drawImage(QRectF(0, 0, W, H), mBackBuffer);

    // From here on drawing goes to the view and not to the back buffer, so these marks vanish with
    // the next paint without any row being repainted. A negative X means there is no bracket to
    // circle.
    if (BlockBeginPosX >= 0) {
        PaintHighlightedBlock(g);
        BlockBeginPosX = -1;
        BlockBeginPosY = -1;
    }
    if (mDisplayVerticalRuler && mVerticalRulerPosition > 0) {
        g.setPen(Q(mVerticalRulerColor));
        g.setFont(font);
        // The ruler follows the horizontal scroll. The position is cut to a whole number and then
        // shifted by half a unit to give a sharp line.
        const double x = std::trunc(QFontMetricsF(font).horizontalAdvance(mVerticalRulerText)
                                    - double(ScrollPositionX()) + double(LeftMarginOffset()) + double(L));
        g.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, H));
    }
    // During a drag the caret shows the place where the text would be dropped.
    PaintCaret(DragSource ? DragTextPos : CaretPos(), g, L);
    if (OnPaintOver)
        OnPaintOver(g, L);
    mRedrawEverything.store(false);
    mRedrawCaret.store(false);
}

void EditorCore::PaintRowRanges(QPainter& G, qint64 i, double top, double rh, qint64 L, double W,
                                const std::vector<CharSelectionPtr>& ranges)
{
    auto lines = Lines();
    // Each range covering the row falls into one of four cases: the row lies inside it, starts it,
    // ends it or holds all of it. Rows at an end need the x position of that end; inner rows do
    // not.
    for (const auto& range : ranges) {
        if (!range || !range->IsLineIndexInRange(i))
            continue;
        // Ranges marked LosesFocus turn to a darker form of the background while the editor lacks
        // the focus.
        const Color color = (mHasFocus || !range->LosesFocus) ? range->SelectionColor
                                                              : DarkerColor(mBackColor, 30, true);
        G.save();
        G.setRenderHint(QPainter::Antialiasing, range->Rounded);
        G.setPen(Qt::NoPen);
        G.setBrush(Q(color));
        auto fill = [&](double x, double w, double dx = 0) {
            const QRectF r(x + dx, top, w, rh);
            if (range->Rounded)
                G.drawRoundedRect(r, 4, 4);
            else
                G.drawRect(r);
        };
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (range->StartLine < i && i < range->EndLine) {
            auto line = lines->GetLine(i);
            const double indent = line ? double(line->VisualIndent(IndentVisually())) : 0.0;
            G.drawRect(QRectF(double(L), top, W - indent, rh));
        } else if (i == range->StartLine && range->EndLine != range->StartLine) {
            XYAtCharPos(range->Offset(), i, x1, y1);
            // The extra 10 units push the right-hand round corners out of view, so the range looks
            // as if it goes on in the next row.
            if (range->Rounded)
                fill(x1, W - x1 + 10);
            else
                fill(x1, W - x1);
        } else if (i == range->EndLine && range->EndLine != range->StartLine) {
            XYAtCharPos(range->Offset() + range->Length(), i, x2, y2);
            // Starting 10 units further left hides the round corners on that side; the gutter
            // image later covers the part that lies over it.
            if (range->Rounded)
                fill(double(L) - 10, x2 - double(L) + 10);
            else
                fill(double(L), x2 - double(L));
        } else {
            // Start and end are in the same row, so the width is the distance between them: x1 =
            // 60 and x2 = 95 fill 35 units.
            XYAtCharPos(range->Offset(), i, x1, y1);
            XYAtCharPos(range->Offset() + range->Length(), i, x2, y2);
            fill(x1, x2 - x1);
        }
        G.restore();
    }
}

// ---------------------------------------------------------------- overlays

void EditorCore::PaintCaret(qint64 position, QPainter& g, qint64 left)
{
    LinesLock linesLock(*Lines());
    if (!mHasFocus && !DragSource)
        return;
    if (mSelectionLength > 0 && !DragTextSelection)
        return;
    // Each call that gets this far flips the flag, and the caret is drawn when it becomes false.
    // Repeated paints thus make it blink, and the flag reads false while the caret is on screen.
    CaretVisible = !CaretVisible;
    if (CaretVisible)
        return;
    double x = 0, y = 0;
    if (position == CaretPos())
        XYAtCharPos(position, mCaretLineIndex, x, y);
    else
        XYAtCharPos(position, x, y);
    // Leaves out a caret that is scrolled behind the gutter or above the view.
    if (double(left) > x || y < 0)
        return;
    QPen pen(Q(mCaretColor));
    pen.setWidthF(mThickInsertionPoint ? 2.0 : 1.0);
    pen.setCapStyle(Qt::FlatCap);
    g.setPen(pen);
    // Both widths end at x: for x = 50 the thin line is centred at 49.5 and covers 49 to 50, the
    // thick one is centred at 49 and covers 48 to 50.
    const double cx = x - 1 + (mThickInsertionPoint ? 0.0 : 0.5);
    // y is the bottom of the row, so the line goes upwards: with y = 40 and a text height of 20 it
    // runs from 39 to 21, one unit inside the row.
    g.drawLine(QPointF(cx, y - 1), QPointF(cx, y - TextHeight() + 1));
    g.setPen(QPen(Q(mCaretColor), 1));
}

void EditorCore::PaintHighlightedBlock(QPainter& g)
{
    if (!HighlightMatchingBrackets)
        return;
    g.save();
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setPen(QPen(Q(mBracketHighlightColor), 2));
    g.setBrush(Qt::NoBrush);
    const QFontMetricsF fm(EditorFont());
    const double tw = fm.horizontalAdvance(QStringLiteral("("));
    const double th = fm.height();
    // A circle 4 units larger than the font height, reaching 2 beyond the text above and below.
    // With th = 18 and a row bottom of 54 it spans 34 to 56.
    g.drawEllipse(QRectF(BlockBeginPosX - 2 - tw / 2, BlockBeginPosY - th - 2, th + 4, th + 4));
    g.restore();
}

// ---------------------------------------------------------------- printing

qint64 EditorCore::PrintTo(QPainter& painter, const QRectF& area, bool wrap)
{
    auto lines = Lines();
    LinesLock lock(*lines);
    const QFont font = EditorFont();
    // The "print:" key keeps this font apart from the one used on screen, as the printer may
    // measure text differently.
    LineGraphics g(&painter, font, QStringLiteral("print:") + mFontName, mFontSize, area.right(), area.bottom());
    const double th = g.TextHeight();
    // Here y is a baseline, so the first one lies one ascent below the top of the area. The check
    // in the loop takes the ascent off again to compare the row's top with the bottom edge.
    double y = area.top() + g.Ascent();
    qint64 rows = 0;
    for (qint64 i = 0, n = lines->Count(); i < n; ++i) {
        auto line = lines->GetLine(i);
        if (!line)
            break;
        if (y - g.Ascent() > area.bottom())
            break;
        g.SetFont(font, QStringLiteral("print:") + mFontName, mFontSize);
        EnsureRuns(*line, i);
        const qint64 used = LinePainter::PrinterPaint(*line, *TextStorage(), g, area.left(), y, qint64(area.width()),
                                                      TextColor(), false, wrap, false);
        // A wrapped line can use several rows, and both the total and the next position must count
        // them all: 3 rows of height 18 move y by 54.
        rows += used;
        y += th * double(used);
    }
    return rows;
}

// ---------------------------------------------------------------- view events

void EditorCore::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(viewport());
    DrawContents(painter);
}

void EditorCore::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    MaxVisibleLines();
    // Both scroll ranges depend on the size of the view. The back buffer is not touched here, as
    // DrawContents replaces it when its size no longer fits.
    CalculateMaxVerticalSB();
    CalculateMaxHorizontalSB();
    InvalidateAllLines();
}

void EditorCore::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // A show event comes each time the control is shown again, but the opening work must run once.
    if (!mOpened) {
        mOpened = true;
        Event_Opening();
    }
}

void EditorCore::Event_Opening()
{
    // The setters below each ask for a redraw, so repaints are held back until the defaults are in
    // place and released before the handler runs.
    SetIgnoreRepaint(true);
    // Empty names and zero sizes mean "not set", so values chosen before the first show are kept.
    if (mFontName.isEmpty())
        SetFontName(QStringLiteral("Consolas"));
    if (mFontSize == 0)
        SetFontSize(12);
    if (mLineNumbersFontName.isEmpty())
        SetLineNumbersFontName(QStringLiteral("Consolas"));
    if (mLineNumbersFontSize == 0)
        SetLineNumbersFontSize(12);
    viewport()->setCursor(Qt::IBeamCursor);
    CursorIsIbeam = true;
    CalculateMaxVerticalSB();
    CalculateMaxHorizontalSB();
    setAcceptDrops(true);
    // The caret blinks just with the focus and without a selection, which matches the conditions
    // in PaintCaret.
    EnableBlinker(mHasFocus && SelectionLength() == 0);
    SetIgnoreRepaint(false);
    // Opaque black counts as "no colour chosen" and is replaced with the system's highlight
    // colour.
    if (TextSelectionColor() == OpaqueBlack)
        SetTextSelectionColor(SystemHighlightColor());
    if (OnOpening)
        OnOpening();
}

void EditorCore::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    Event_FocusReceived();
}

void EditorCore::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    Event_FocusLost();
}

void EditorCore::Event_FocusReceived()
{
    // Set before the redraw, because PaintRowRanges and PaintCaret read it.
    mHasFocus = true;
    if (OnFocusReceived)
        OnFocusReceived();
    EnableBlinker(SelectionLength() == 0);
    InvalidateAllLines(); // selection colour follows the focus
    Redraw(false);
}

void EditorCore::Event_FocusLost()
{
    CurrentEventID = 0;
    mHasFocus = false;
    if (OnFocusLost)
        OnFocusLost();
    // The timer is stopped whether or not there is a selection, since PaintCaret draws nothing
    // without the focus unless a drag is going on.
    EnableBlinker(false);
    InvalidateAllLines();
    Redraw(false);
}

bool EditorCore::Event_MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    MouseOverBlock.clear();
    // With Shift held, the vertical wheel movement scrolls sideways, if that option is on.
    // Horizontal steps are multiplied by 5, so 3 steps move by 15.
    if ((QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) && ScrollHorizontallyWithShiftKey)
        ChangeScrollValues(ScrollPositionX() + 5 * deltaY, ScrollPosition());
    else
        ChangeScrollValues(ScrollPositionX() + 5 * deltaX, ScrollPosition() + deltaY);
    return false;
}

void EditorCore::wheelEvent(QWheelEvent* event)
{
    // One notch (120) scrolls the platform's number of lines.
    const int lines = QApplication::wheelScrollLines();
    const QPoint angle = event->angleDelta();
    // Qt reports turning the wheel up as positive, while scrolling up lowers the position, hence
    // the minus sign. One notch of 120 with 3 lines per notch gives -3.
    const qint64 dy = qint64(std::lround(-double(angle.y()) / 120.0 * lines));
    const qint64 dx = qint64(std::lround(-double(angle.x()) / 120.0 * lines));
    Event_MouseWheel(qint64(event->position().x()), qint64(event->position().y()), dx, dy);
    event->accept();
}

void EditorCore::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::ScreenChangeInternal)
        Event_ScaleFactorChanged();
}

bool EditorCore::viewportEvent(QEvent* event)
{
    // The mouse leaving the text area is reported to the viewport, so it is caught here; the event
    // still goes on to the base class.
    if (event->type() == QEvent::Leave)
        HandleMouseExitDefault();
    return QAbstractScrollArea::viewportEvent(event);
}

QRect EditorCore::Event_RectForRange()
{
    LinesLock linesLock(*Lines());
    double x = 0, y = 0;
    XYAtCharPos(CaretPos(), x, y);
    return QRect(int(x), int(y), 20, 20);
}

QVariant EditorCore::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Working out the caret position goes through non-const methods, so the const of this Qt
    // override is cast away.
    auto* self = const_cast<EditorCore*>(this);
    switch (query) {
    case Qt::ImCursorRectangle: {
        // The y of this rectangle is the bottom of the caret's row: with y = 54 and a text height
        // of 18, the rectangle returned starts at 36.
        const QRect r = self->Event_RectForRange();
        // Qt expects the caret's own rectangle; place the top at the row top.
        return QRect(r.x(), r.y() - int(self->TextHeight()), 1, int(self->TextHeight()));
    }
    case Qt::ImFont:
        return EditorFont();
    case Qt::ImEnabled:
        // A read-only editor takes no typed text, so the input method is switched off for it.
        return !mReadOnly;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace SyntaxArea
