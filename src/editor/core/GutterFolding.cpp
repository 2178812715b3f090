// EditorCore: gutter width, marker pictures, folding, bookmarks, line
// icons, and the bracket and block marks.
#include "editor/core/EditorCore.h"
#include "editor/core/ColorHelpers.h"
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace SyntaxArea {

namespace {
// Works out the gutter width, draws the small fold and bookmark pictures, and changes folds,
// bookmarks and line icons. It also finds the bracket partner or block that the view should mark.
// Widths and pictures are built on first use and kept; 0 or a null image means "build again", so a
// setter resets what depends on its value and then asks for a redraw. Nothing is painted to the
// view here: DrawContents reads these members on the next paint. Work on the line table runs under
// LinesLock, which may nest.
constexpr double kMarkerSize = 9.0;
}

// ---------------------------------------------------------------- gutter width

qint64 EditorCore::LineNumberOffset()
{
    if (!mDisplayGutter)
        return 0;
    // Zero stands for "not measured yet", so whatever changes the number font or the folding strip
    // must store 0 here.
    const qint64 cached = mLineNumberOffset.load();
    if (cached != 0)
        return cached;
    LineGraphics& g = TemporaryPicture();
    g.SetFont(ResolveFont(mLineNumbersFontName, mLineNumbersFontSize), QStringLiteral("gutter"), mLineNumbersFontSize);
    g.SetStyle(true, false, false);
    const double w = g.TextWidth(QString::number(Lines()->Count()));
    // The number of lines gives the widest number to fit. A text width of 20 gives 36, and folding
    // makes it 36 + 9 + 2 = 47; a width of 8 is raised to the minimum of 30, then 41 with folding.
    qint64 width = qint64(std::max(w + 16.0, 30.0));
    if (EnableLineFolding())
        width = qint64(double(width) + kMarkerSize + 2);
    mLineNumberOffset.store(width);
    TemporaryPicture(); // back to the editor font
    return width;
}

qint64 EditorCore::FoldingOffset() const
{
    // Must equal the amount LineNumberOffset adds for folding, because DrawContents subtracts it
    // from the full width to find where the numbers end.
    return EnableLineFolding() ? qint64(kMarkerSize + 2) : 0;
}

void EditorCore::SetLineNumbersFontName(const QString& name)
{
    mLineNumbersFontName = name;
    mLineNumberOffset.store(0);
    // A null gutter image makes DrawContents create a new one and repaint every row it shows, so
    // no numbers in the old font remain.
    mGutter = QImage();
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetLineNumbersFontSize(qint64 size)
{
    mLineNumbersFontSize = size;
    mLineNumberOffset.store(0);
    mGutter = QImage();
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::SetLineNumbersColor(Color c)
{
    // A colour does not alter the measured width, so the cached offset stays and just the rows are
    // repainted.
    mLineNumbersColor = c;
    InvalidateAllLines();
    Redraw(false);
}

// ---------------------------------------------------------------- marker pictures

QPixmap EditorCore::MakeMarkerPicture(double width, double height) const
{
    const qreal dpr = devicePixelRatioF();
    // Sizes are given in logical units and stored in device pixels: 9 at a ratio of 1.5 becomes
    // 13, as the fraction is cut off. The minimum of 1 avoids a null pixmap, which the image
    // getters would take for "not built".
    QPixmap pixmap(QSize(std::max(1, int(width * dpr)), std::max(1, int(height * dpr))));
    // Lets the shapes be drawn in logical coordinates. Code that needs the logical size must
    // divide width() and height() by this ratio.
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

namespace {

void FillPath(QPixmap& pixmap, const QPainterPath& path, Color color)
{
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(path, QColor::fromRgba(color));
}

QPainterPath Polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    // The first point starts the path and the others add edges; closeSubpath then joins the last
    // point to the first. An empty list yields an empty path.
    for (const QPointF& pt : points) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    path.closeSubpath();
    return path;
}

} // namespace

const QPixmap& EditorCore::BlockStartImage()
{
    // Built once and reused until the colour or the scale factor changes. The reference is to a
    // member, so its picture changes when that member is reset.
    if (mBlockStartImage.isNull()) {
        mBlockStartImage = MakeMarkerPicture(kMarkerSize, kMarkerSize);
        FillPath(mBlockStartImage, Polygon({{0, 0}, {9, 0}, {4.5, 9}}), mBlockFoldMarkerColor);
    }
    return mBlockStartImage;
}

const QPixmap& EditorCore::BlockEndImage()
{
    if (mBlockEndImage.isNull()) {
        mBlockEndImage = MakeMarkerPicture(kMarkerSize, kMarkerSize);
        FillPath(mBlockEndImage, Polygon({{4.5, 0}, {9, 9}, {0, 9}}), mBlockFoldMarkerColor);
    }
    return mBlockEndImage;
}

const QPixmap& EditorCore::BlockFoldedImage()
{
    if (mBlockFoldedImage.isNull()) {
        mBlockFoldedImage = MakeMarkerPicture(kMarkerSize, kMarkerSize);
        FillPath(mBlockFoldedImage, Polygon({{0, 0}, {9, 4.5}, {0, 9}}), mBlockFoldedColor);
    }
    return mBlockFoldedImage;
}

const QPixmap& EditorCore::BlockFoldedTrailImage()
{
    if (mBlockFoldedTrailImage.isNull()) {
        // DrawContents sets mLineHeight while painting, so before the first paint the height comes
        // from the measuring picture.
        double h = mLineHeight > 0 ? mLineHeight : TemporaryPicture().TextHeight();
        mBlockFoldedTrailImage = MakeMarkerPicture(qint64(1.4 * h + 4), qint64(h));
        QPainterPath path;
        // Three dots, each a third of the row high and centred in it. With h = 18 the diameter is
        // 6, the top is 6 and the left edges are 2, 11 and 20, so the last dot ends at 26 in a
        // picture 29 wide.
        const double d = h / 3;
        const double top = h / 2 - h / 6;
        for (double left : {2.0, h / 2 + 2, h + 2})
            path.addEllipse(QRectF(left, top, d, d));
        FillPath(mBlockFoldedTrailImage, path, mBlockFoldedEllipsisColor);
    }
    return mBlockFoldedTrailImage;
}

const QPixmap& EditorCore::BookmarkImage()
{
    if (mBookmarkImage.isNull()) {
        const double h = mLineHeight > 0 ? mLineHeight : TemporaryPicture().TextHeight();
        mBookmarkImage = MakeMarkerPicture(16, qint64(h));
        // An arrow ten units high, centred on the row and pointing right. With h = 20 it spans 5
        // to 15, with its tip at (16, 10).
        FillPath(mBookmarkImage,
                 Polygon({{0, h / 2 - 5}, {8, h / 2 - 5}, {16, h / 2}, {8, h / 2 + 5}, {0, h / 2 + 5}}),
                 mBookmarkColor);
    }
    return mBookmarkImage;
}

void EditorCore::DropMarkerPictures()
{
    mBlockStartImage = QPixmap();
    mBlockEndImage = QPixmap();
    mBlockFoldedImage = QPixmap();
    mBlockFoldedTrailImage = QPixmap();
    mBookmarkImage = QPixmap();
}

void EditorCore::SetBlockFoldMarkerColor(Color c)
{
    mBlockFoldMarkerColor = c;
    // The start and end triangles share this colour, so both must be rebuilt; the folded triangle
    // has its own colour.
    mBlockStartImage = QPixmap();
    mBlockEndImage = QPixmap();
    Redraw(false);
}

void EditorCore::SetBlockFoldedColor(Color c)
{
    mBlockFoldedColor = c;
    mBlockFoldedImage = QPixmap();
    Redraw(false);
}

void EditorCore::SetBlockFoldedEllipsisColor(Color c)
{
    mBlockFoldedEllipsisColor = c;
    mBlockFoldedTrailImage = QPixmap();
    Redraw(false);
}

void EditorCore::SetBookmarkColor(Color c)
{
    mBookmarkColor = c;
    mBookmarkImage = QPixmap();
    Redraw(false);
}

void EditorCore::Event_ScaleFactorChanged()
{
    // Pictures and buffers hold pixels for the old device ratio. Setting them to null makes the
    // next paint build them at the new one.
    InvalidateAllLines();
    DropMarkerPictures();
    mBackBuffer = QImage();
    mGutter = QImage();
}

// ---------------------------------------------------------------- folding

void EditorCore::SetEnableLineFolding(bool value)
{
    // Folded lines must be opened before folding is turned off, since hidden lines would stay out
    // of the view and ToggleLineFolding and UnfoldAll do nothing once the flag is false.
    if (EnableLineFolding() && !value) {
        LinesLock lock(*Lines());
        Lines()->UnfoldAll();
    }
    mEnableLineFolding.store(value);
    // The width includes the marker strip just when folding is on, so it has to be measured again.
    mLineNumberOffset.store(0);
    UpdateDesiredColumn(-1);
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::ToggleLineFolding(qint64 lineIndex)
{
    LinesLock linesLock(*Lines());
    if (!EnableLineFolding())
        return;
    auto lines = Lines();
    qint64 start;
    {
        LinesLock lock(*lines);
        start = lines->ToggleLineFolding(lineIndex);
    }
    // A negative result ends the call after marking the one line; the caret and scroll range are
    // left alone.
    if (start < 0) {
        InvalidateLine(lineIndex);
        return;
    }
    // If the fold has hidden the caret's line, the caret moves to the start of the line returned
    // by the toggle, because DrawContents skips invisible lines.
    auto caretLine = lines->GetLine(lines->GetLineNumberForOffset(CaretPos(), 0));
    if (caretLine && !caretLine->Visible) {
        if (auto first = lines->GetLine(start))
            ChangeSelection(first->Offset(), 0, false);
    }
    // Rows shifted: keep the top row within range.
    CalculateMaxVerticalSB();
    InvalidateAllLines();
}

void EditorCore::FoldAll()
{
    if (!EnableLineFolding())
        return;
    {
        LinesLock lock(*Lines());
        Lines()->FoldAll();
    }
    Redraw(false);
}

void EditorCore::UnfoldAll()
{
    if (!EnableLineFolding())
        return;
    {
        LinesLock lock(*Lines());
        Lines()->UnfoldAll();
    }
    Redraw(false);
}

void EditorCore::FoldBlockAtCaretPosition()
{
    if (!EnableLineFolding())
        return;
    const qint64 b = OpeningBlockLineForLine(mCaretLineIndex);
    if (b >= 0)
        ToggleLineFolding(b);
}

void EditorCore::HandleDragOnGutter(qint64 x, qint64 y)
{
    LinesLock linesLock(*Lines());
    const qint64 pos = CharPosAtXY(x, y);
    auto lines = Lines();
    // A drag that began on a line number selects whole lines, from the anchor line to the one
    // under the mouse, in either direction. A negative SelectedLine means there is no anchor.
    if (SelectedLine >= 0 && x < LineNumberOffset()) {
        const qint64 b = lines->GetLineNumberForOffset(pos, 0);
        auto first = lines->GetLine(std::min(SelectedLine, b));
        auto last = lines->GetLine(std::max(SelectedLine, b));
        if (!first || !last)
            return;
        // The last line's ending is left out. With a first line at offset 10 and a last line at 30
        // of length 8 and delimiter length 1, the length is 30 + 8 - 1 - 10 = 27.
        ChangeSelection(first->Offset(), last->Offset() + last->Length() - last->DelimiterLength - first->Offset(),
                        false);
    } else {
        // Otherwise the range runs between caret and mouse, whichever comes first: caret 40 and
        // mouse 25 give start 25, length 15.
        const qint64 c = CaretPos();
        ChangeSelection(std::min(pos, c), std::abs(pos - c), false);
    }
}

// ---------------------------------------------------------------- bookmarks and icons

void EditorCore::AddBookmark(qint64 line)
{
    mBookmarkTable.insert(line);
    InvalidateLine(line);
    Redraw(false);
}

void EditorCore::ClearBookmark(qint64 line)
{
    // Removing a bookmark that is not there ends here, without a repaint.
    if (!mBookmarkTable.remove(line))
        return;
    InvalidateLine(line);
    Redraw(false);
}

void EditorCore::ClearBookmarks()
{
    mBookmarkTable.clear();
    InvalidateAllLines();
    Redraw(false);
}

void EditorCore::ToggleBookmark(qint64 line)
{
    LinesLock linesLock(*Lines());
    // Unlike AddBookmark, this refuses an index that has no line.
    if (!Lines()->GetLine(line))
        return;
    if (LineHasBookmark(line))
        ClearBookmark(line);
    else
        AddBookmark(line);
}

QPixmap EditorCore::LineIcon(qint64 line)
{
    LinesLock linesLock(*Lines());
    auto l = Lines()->GetLine(line);
    if (!l)
        return {};
    // A line without an icon gives a null pixmap, which DrawContents takes as the sign to print
    // the line number.
    return l->Icon().value<QPixmap>();
}

void EditorCore::SetLineIcon(qint64 line, const QPixmap& picture)
{
    LinesLock linesLock(*Lines());
    auto l = Lines()->GetLine(line);
    if (!l)
        return;
    l->SetIcon(picture.isNull() ? QVariant() : QVariant::fromValue(picture));
    if (!picture.isNull()) {
        InvalidateLine(line);
        Redraw(false);
    }
}

// ---------------------------------------------------------------- brackets and blocks

bool EditorCore::IsBlockChar(const QString& text)
{
    // The size test is needed because contains looks for substrings: an empty text or "()" would
    // otherwise pass.
    return text.size() == 1 && QStringLiteral("()[]{}").contains(text);
}

qint64 EditorCore::NextBlockCharacter(const QString& opening, qint64 offset, QString& partner)
{
    partner.clear();
    // The length is checked first, since an empty string would be found at index 0. The same index
    // then picks the partner: "[" is at 1, and so is "]".
    const qsizetype index = opening.size() == 1 ? QStringLiteral("([{").indexOf(opening) : -1;
    if (index < 0)
        return -1;
    partner = QStringLiteral(")]}").at(index);
    const char32_t open = opening.at(0).unicode();
    const char32_t close = partner.at(0).unicode();
    LinesLock linesLock(*Lines());
    // The partner is filled in even when the search finds no match; callers must test the returned
    // offset, where a negative value means none.
    return mBrackets.Next(*TextStorage(), open, close, offset);
}

qint64 EditorCore::PreviousBlockCharacter(const QString& closing, qint64 offset, QString& partner)
{
    partner.clear();
    const qsizetype index = closing.size() == 1 ? QStringLiteral(")]}").indexOf(closing) : -1;
    if (index < 0)
        return -1;
    partner = QStringLiteral("([{").at(index);
    const char32_t close = closing.at(0).unicode();
    const char32_t open = partner.at(0).unicode();
    LinesLock linesLock(*Lines());
    return mBrackets.Previous(*TextStorage(), close, open, offset);
}

void EditorCore::SetHighlightMatchingBracketsMode(qint64 mode)
{
    // The mode arrives as a plain integer, so unknown values are refused before the cast and the
    // old mode stays in force.
    if (mode != qint64(BracketsHighlightModes::Outline) && mode != qint64(BracketsHighlightModes::Fill))
        throw Gearloft::InvalidArgumentException(QStringLiteral("Unknown bracket highlighting mode."));
    mBracketsMode = BracketsHighlightModes(mode);
}

void EditorCore::MarkBlockPartner(qint64 p)
{
    // Outline mode stores a position that DrawContents circles on top of the finished picture.
    // Fill mode makes a one-character range that is painted with its row, so that row must be
    // marked for repainting. DrawContents drops either mark after one paint.
    if (mBracketsMode == BracketsHighlightModes::Outline) {
        XYAtCharPos(p, BlockBeginPosX, BlockBeginPosY);
    } else {
        const qint64 line = LineNumAtCharPos(p);
        MatchingBlockHighlight = std::make_shared<CharSelection>(p, 1, line, line, mBracketHighlightColor);
        InvalidateLine(line);
    }
}

void EditorCore::HighlightClosingBlock(const QString& openingChar, qint64 offset)
{
    LinesLock linesLock(*Lines());
    QString partner;
    const qint64 p = NextBlockCharacter(openingChar, offset, partner);
    if (p < 0)
        return;
    MarkBlockPartner(p);
    if (OnBlockCharsMatched)
        OnBlockCharsMatched(openingChar, offset, partner, p);
}

void EditorCore::HighlightOpeningBlock(const QString& closingChar, qint64 offset)
{
    LinesLock linesLock(*Lines());
    QString partner;
    const qint64 p = PreviousBlockCharacter(closingChar, offset, partner);
    if (p < 0)
        return;
    MarkBlockPartner(p);
    // The handler gets the opening bracket and its offset first in both directions, so the found
    // partner leads here.
    if (OnBlockCharsMatched)
        OnBlockCharsMatched(partner, p, closingChar, offset);
}

qint64 EditorCore::OpeningBlockLineForLine(qint64 lineIndex)
{
    LinesLock linesLock(*Lines());
    auto lines = Lines();
    const qint64 r = lines->PreviousBlockStartLine(lineIndex, true);
    if (r > 0)
        return r;
    auto line = lines->GetLine(lineIndex);
    if (line && line->IsBlockStart())
        return lineIndex;
    return r;
}

void EditorCore::CreateMouseOverBlockHighlight(qint64 lineIndex)
{
    LinesLock linesLock(*Lines());
    auto lines = Lines();
    auto l = lines->GetLine(lineIndex);
    if (!l)
        return;
    // A line that opens a block shows its own block, not the one around it.
    const qint64 s = l->IsBlockStart() ? lineIndex : OpeningBlockLineForLine(lineIndex);
    if (s < 0)
        return;
    auto first = lines->GetLine(s);
    if (!first)
        return;
    double x1 = 0, y1 = 0;
    XYAtCharPos(first->Offset(), s, x1, y1);
    const qint64 e = lines->NextBlockEndLine(s, false);
    if (e < 0)
        return;
    auto last = lines->GetLine(e);
    if (!last)
        return;
    double x2 = 0, y2 = 0;
    XYAtCharPos(last->Offset(), e, x2, y2);
    const double rh = TextHeight();
    // XYAtCharPos gives the bottom of a row, so one row height is taken off to reach the top, with
    // 2 units of space on each side. With rh = 18, y1 = 54 and y2 = 108, the box starts at 34 and
    // is 76 high, ending at 110.
    const double y = y1 - rh - 2;
    const double h = (y2 - y1) + rh + 4;
    // Mouse moves inside the same block give the same box, and stopping here avoids a redraw for
    // each of them.
    if (!MouseOverBlock.isEmpty() && MouseOverBlock.value(QStringLiteral("y")).toDouble() == y
        && MouseOverBlock.value(QStringLiteral("h")).toDouble() == h)
        return;
    MouseOverBlock.clear();
    MouseOverBlock.insert(QStringLiteral("startLine"), s);
    MouseOverBlock.insert(QStringLiteral("x"), LeftMarginOffset() - 3);
    MouseOverBlock.insert(QStringLiteral("y"), y);
    MouseOverBlock.insert(QStringLiteral("w"), ViewWidth() - LineNumberOffset() - LeftMarginOffset());
    MouseOverBlock.insert(QStringLiteral("h"), h);
    Redraw(false);
}

void EditorCore::HandleGutterMouseMove(qint64 x, qint64 y)
{
    LinesLock linesLock(*Lines());
    const qint64 L = LineNumberOffset();
    if (x > L) {
        // The flag keeps the cursor from being set again on every move across the text.
        if (!CursorIsIbeam) {
            viewport()->setCursor(Qt::IBeamCursor);
            CursorIsIbeam = true;
        }
        if (!MouseOverBlock.isEmpty()) {
            MouseOverBlock.clear();
            Redraw(false);
        }
        return;
    }
    viewport()->setCursor(Qt::ArrowCursor);
    CursorIsIbeam = false;
    // The strip that reacts is the marker plus 2 units: with L = 47 and a marker 9 wide it starts
    // at x = 36. Dividing by the pixel ratio turns the picture's width into logical units, the
    // units of x.
    if (EnableLineFolding() && HighlightBlocksOnMouseOverGutter
        && double(x) >= double(L) - BlockStartImage().width() / BlockStartImage().devicePixelRatio() - 2) {
        CreateMouseOverBlockHighlight(Lines()->GetLineNumberForOffset(CharPosAtXY(x, y), 0));
    } else if (!MouseOverBlock.isEmpty()) {
        MouseOverBlock.clear();
        Redraw(false);
    }
}

void EditorCore::HandleMouseExitDefault()
{
    if (!MouseOverBlock.isEmpty()) {
        MouseOverBlock.clear();
        Redraw(false);
    }
    if (OnMouseExit)
        OnMouseExit();
}

} // namespace SyntaxArea
