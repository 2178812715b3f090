/*
 * Shows the tools as a scrolling list with category headers, a heart for favourites and its own
 * scroll thumb, and turns mouse, wheel and key input into selection, scrolling and signals.
 * SetTools builds mItems and the parallel mTops, the top of each row measured from the start of
 * the content; hit tests, scrolling and painting work from these two and mScroll. A row's y in the
 * widget is its top minus mScroll plus kListTop. The Qt event handlers filter events and pass
 * plain numbers to methods such as MouseDown and MouseWheel. FavoriteToggled only reports the
 * wish; the sidebar does not change the favourites itself.
 */
#include "app/ToolSidebar.h"
#include "ui/Appearance.h"
#include "app/Favorites.h"
#include "app/ToolBadges.h"
#include "app/ToolRegistry.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QHelpEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace SidebarGeometry {

qint64 MaxScroll(qint64 contentHeight, qint64 h)
{
    // The content can scroll until its end lies kBottomGap above the widget's lower edge. 0 means
    // everything fits, which also hides the thumb and turns off its mouse zone.
    return std::max<qint64>(0, contentHeight + kListTop + kBottomGap - h);
}

qint64 TrackHeight(qint64 h)
{
    return std::max<qint64>(1, h - kListTop - kBottomGap);
}

void ThumbMetrics(qint64 contentHeight, qint64 h, qint64 scroll, qint64& top, qint64& height)
{
    const qint64 track = TrackHeight(h);
    // The thumb takes about the share of the track that is in view: a track of 500 and a content
    // of 2000 with its gap give 125. kMinThumb keeps it from getting too small, the track caps it,
    // and the inner max avoids a division by zero.
    height = std::min(track, std::max(kMinThumb, (track * track) / std::max<qint64>(contentHeight + kBottomGap, 1)));
    // At scroll 0 the thumb starts at kListTop, and at maxScroll it ends exactly at the end of the
    // track; MouseDrag reverses this formula.
    const qint64 maxScroll = MaxScroll(contentHeight, h);
    if (maxScroll <= 0)
        top = kListTop;
    else
        top = kListTop + ((track - height) * scroll) / maxScroll;
}

qint64 PageStep(qint64 h)
{
    // Multiplying first loses less to integer division: 602 gives 451, where dividing first would
    // give 450.
    return (h * 3) / 4;
}

} // namespace SidebarGeometry

using namespace SidebarGeometry;

namespace {

// Marks the menu action in its data, so that ContextualMenuItemSelected recognises it whichever of
// the two captions it shows.
const QString kFavoriteTag = QStringLiteral("favorite");

struct SidebarColors {
    QColor background, border, name, muted, hover, selection, onSelection, favoriteHeart, thumb, thumbDragged;
};

SidebarColors ColorsFor(bool dark)
{
    SidebarColors c;
    c.background = dark ? QColor(34, 34, 36) : QColor(240, 240, 243);
    c.border = dark ? QColor(62, 62, 66) : QColor(215, 215, 220);
    c.name = dark ? QColor(235, 235, 240) : QColor(30, 30, 32);
    c.muted = dark ? QColor(150, 150, 158) : QColor(120, 120, 128);
    c.hover = dark ? QColor(52, 52, 56) : QColor(226, 226, 231);
    c.selection = QColor(10, 132, 255);
    c.onSelection = QColor(255, 255, 255);
    c.favoriteHeart = QColor(255, 69, 58);
    c.thumb = dark ? QColor(112, 112, 120) : QColor(168, 168, 176);
    c.thumbDragged = dark ? QColor(170, 170, 178) : QColor(110, 110, 118);
    return c;
}

QFont SystemFont(bool bold, double pointSize)
{
    QFont font = QApplication::font();
    font.setBold(bold);
    font.setPointSizeF(pointSize);
    return font;
}

void FillRounded(QPainter& g, const QRectF& rect, double arc, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, arc / 2.0, arc / 2.0);
    g.fillPath(path, colour);
}

} // namespace

ToolSidebar::ToolSidebar(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // paintEvent must go on filling the whole background itself, since Qt no longer clears the
    // widget before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Measures the names of ToolRegistry::All, so creating a sidebar loads the registry.
    FitNameFont();
}

// Replaces all rows. With `grouped`, a header is added wherever the category differs from the
// previous tool's, so the tools must come sorted by category or a header would repeat. Null tools
// are skipped. The selected name is remembered even when no row has it; mSelected is then -1.
void ToolSidebar::SetTools(const std::vector<ITool*>& tools, ITool* selected, bool grouped,
                           const QString& emptyMessage)
{
    // Kept so that the list scrolls to the selection only when it changes; rebuilding around the
    // same tool leaves the scroll position, apart from the clamp below.
    const QString previousName = mSelectedName;
    mItems.clear();
    mTops.clear();
    mEmptyMessage = emptyMessage;
    QString lastCategory;
    for (ITool* tool : tools) {
        if (!tool)
            continue;
        const QString category = tool->Category();
        if (grouped && QString::compare(category, lastCategory, Qt::CaseInsensitive) != 0) {
            mItems.push_back(SidebarItem{true, category, nullptr});
            lastCategory = category;
        }
        mItems.push_back(SidebarItem{false, tool->ToolName(), tool});
    }

    mSelected = -1;
    mSelectedName = selected ? selected->ToolName() : QString();
    mHover = -1;

    qint64 top = 0;
    mTops.reserve(mItems.size());
    for (size_t i = 0; i < mItems.size(); ++i) {
        mTops.push_back(top);
        const ITool* tool = mItems[i].Tool;
        if (selected && tool && QString::compare(tool->ToolName(), mSelectedName, Qt::CaseInsensitive) == 0)
            mSelected = qint64(i); // the last equal row wins
        top += RowHeight(i);
    }

    // Needs the new mTops, since MaxScroll takes the content height from them; a shorter list may
    // not reach the old position.
    mScroll = std::min(mScroll, MaxScroll());
    FitNameFont();
    if (mSelected >= 0 && QString::compare(mSelectedName, previousName, Qt::CaseInsensitive) != 0)
        EnsureVisible(mSelected);
    update();
}

qint64 ToolSidebar::RowHeight(size_t index) const
{
    return mItems[index].IsHeader ? kHeaderHeight : kRowHeight;
}

bool ToolSidebar::IsToolRow(qint64 index) const
{
    return index >= 0 && index < qint64(mItems.size()) && !mItems[size_t(index)].IsHeader;
}

qint64 ToolSidebar::ContentHeight() const
{
    if (mItems.empty())
        return 0;
    return mTops.back() + RowHeight(mItems.size() - 1);
}

qint64 ToolSidebar::MaxScroll() const
{
    return SidebarGeometry::MaxScroll(ContentHeight(), height());
}

qint64 ToolSidebar::TrackHeight() const
{
    return SidebarGeometry::TrackHeight(height());
}

void ToolSidebar::ThumbMetrics(qint64& top, qint64& height) const
{
    SidebarGeometry::ThumbMetrics(ContentHeight(), this->height(), mScroll, top, height);
}

qint64 ToolSidebar::ItemAt(qint64 y) const
{
    const qint64 c = y - kListTop + mScroll;
    if (c < 0)
        return -1;
    // Rows are contiguous and sorted by top, so a binary search finds the row.
    const auto it = std::upper_bound(mTops.begin(), mTops.end(), c);
    // For tops 0, 30 and 62 and c = 40, the search stops at 62, so the row is the one before it,
    // index 1.
    if (it == mTops.begin())
        return -1;
    const size_t i = size_t(it - mTops.begin()) - 1;
    return c < mTops[i] + RowHeight(i) ? qint64(i) : -1;
}

void ToolSidebar::Choose(qint64 index)
{
    if (!IsToolRow(index))
        return;
    ITool* tool = mItems[size_t(index)].Tool;
    // The selection is stored before the signal, so a slot that calls SetTools with this tool
    // finds the name unchanged and does not scroll the list.
    mSelected = index;
    mSelectedName = tool->ToolName();
    update();
    emit ToolChosen(tool);
}

void ToolSidebar::EnsureVisible(qint64 index)
{
    if (index >= 0 && index < qint64(mTops.size())) {
        const qint64 t = mTops[size_t(index)];
        // Where the row is now in the widget. A row starting above the list's top is brought down
        // with room for a header over it; one cut at the bottom moves up until kBottomGap is left
        // below it. A row in full view is not moved.
        const qint64 r = t - mScroll + kListTop;
        if (r < kListTop)
            mScroll = std::max<qint64>(0, t - kHeaderHeight);
        else if (height() < r + kRowHeight)
            mScroll = std::min(MaxScroll(), t + kListTop + kRowHeight + kBottomGap - height());
    }
    update();
}

void ToolSidebar::MouseDown(qint64 x, qint64 y)
{
    const qint64 w = width();
    // The thumb's zone counts only while there is something to scroll; otherwise a click there
    // falls through and chooses the row.
    if (MaxScroll() > 0 && x >= w - kScrollZone) {
        qint64 top = 0;
        qint64 thumb = 0;
        ThumbMetrics(top, thumb);
        if (y >= top && y <= top + thumb) {
            mDraggingThumb = true;
            // Remembers where the thumb was gripped, so that it does not jump under the mouse when
            // the drag starts.
            mDragOffset = y - top;
        } else if (y < top) {
            mScroll = std::max<qint64>(0, mScroll - PageStep(height()));
            update();
        } else {
            mScroll = std::min(MaxScroll(), mScroll + PageStep(height()));
            update();
        }
        return;
    }
    const qint64 i = ItemAt(y);
    if (!IsToolRow(i))
        return;
    // The strip for the heart toggles the favourite without changing the selection.
    if (x >= w - kHeartZoneLeft && x < w - kScrollZone)
        emit FavoriteToggled(mItems[size_t(i)].Tool);
    else
        Choose(i);
}

void ToolSidebar::MouseDrag(qint64 y)
{
    if (!mDraggingThumb)
        return;
    qint64 top = 0;
    qint64 thumb = 0;
    ThumbMetrics(top, thumb);
    // The thumb's free travel, which is also the divisor below, so it must be positive. With a
    // travel of 300 and a maxScroll of 900, each pixel of drag scrolls 3 pixels.
    const qint64 range = TrackHeight() - thumb;
    if (range <= 0)
        return;
    const qint64 maxScroll = MaxScroll();
    mScroll = std::max<qint64>(0, std::min(maxScroll, ((y - mDragOffset - kListTop) * maxScroll) / range));
    update();
}

void ToolSidebar::MouseMove(qint64 y)
{
    qint64 i = ItemAt(y);
    // A header counts as no row, so it gets no hover colour and passing over it clears the old
    // one.
    if (!IsToolRow(i))
        i = -1;
    if (i != mHover) {
        mHover = i;
        update();
    }
}

void ToolSidebar::MouseExit()
{
    if (mHover != -1) {
        mHover = -1;
        update();
    }
}

void ToolSidebar::MouseWheel(qint64 deltaY)
{
    const qint64 s = std::max<qint64>(0, std::min(MaxScroll(), mScroll + deltaY * kWheelStep));
    if (s != mScroll) {
        mScroll = s;
        update();
    }
}

void ToolSidebar::MoveSelection(qint64 step)
{
    // With nothing selected mSelected is -1, so a step down starts at row 0 and a step up does
    // nothing. Headers are stepped over in the same direction; past either end the selection stays
    // as it is.
    qint64 i = mSelected + step;
    while (i >= 0 && i < qint64(mItems.size())) {
        if (mItems[size_t(i)].IsHeader) {
            i += step;
            continue;
        }
        Choose(i);
        EnsureVisible(i);
        break;
    }
}

bool ToolSidebar::ConstructContextualMenu(QMenu* base, qint64 x, qint64 y)
{
    Q_UNUSED(x);
    const qint64 i = ItemAt(y);
    if (!base || !IsToolRow(i))
        return false;
    // Keeps the tool rather than its row, so a SetTools while the menu is open does not change
    // which tool the action toggles.
    mContextTool = mItems[size_t(i)].Tool;
    const bool favorite = Favorites::IsFavorite(mContextTool->ToolName());
    QAction* item = base->addAction(favorite ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"));
    item->setData(kFavoriteTag);
    return true;
}

bool ToolSidebar::ContextualMenuItemSelected(QAction* item)
{
    if (!item || !mContextTool)
        return false;
    if (QString::compare(item->data().toString(), kFavoriteTag, Qt::CaseInsensitive) != 0)
        return false;
    emit FavoriteToggled(mContextTool);
    return true;
}

void ToolSidebar::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted either way: a header or empty space offers no menu at all.
    event->accept();
    QMenu menu(this);
    if (!ConstructContextualMenu(&menu, event->pos().x(), event->pos().y()))
        return;
    if (QAction* chosen = menu.exec(event->globalPos()))
        ContextualMenuItemSelected(chosen);
}

void ToolSidebar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        MoveSelection(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ToolSidebar::mousePressEvent(QMouseEvent* event)
{
    // Only the primary button chooses; the right button opens the context menu.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Marks a left press that began here. Until the release, moves go to MouseDrag, so the hover
    // stands still even when no thumb was gripped.
    mPressHandled = true;
    const QPoint p = event->position().toPoint();
    MouseDown(p.x(), p.y());
    event->accept();
}

void ToolSidebar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (mPressHandled && (event->buttons() & Qt::LeftButton))
        MouseDrag(p.y());
    else
        MouseMove(p.y());
}

void ToolSidebar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    mPressHandled = false;
    if (mDraggingThumb) {
        mDraggingThumb = false;
        update(); // give the thumb its resting colour at once
    }
}

void ToolSidebar::leaveEvent(QEvent* event)
{
    MouseExit();
    QWidget::leaveEvent(event);
}

void ToolSidebar::wheelEvent(QWheelEvent* event)
{
    // A notch (120) scrolls the system's number of lines, each one wheel unit;
    // finer deltas from touchpads add up until they make a whole unit.
    mWheelRemainder += event->angleDelta().y() * QApplication::wheelScrollLines();
    // With 3 lines per notch, one notch adds 360 and gives 3 units. Touchpad steps of 15 add 45
    // each: the third reaches 135, gives 1 unit and leaves 15. Division truncates towards zero, so
    // both directions behave alike.
    const int units = mWheelRemainder / 120;
    mWheelRemainder -= units * 120;
    if (units != 0)
        MouseWheel(-qint64(units)); // wheel away from the user scrolls up
    event->accept();
}

namespace {
// The badge is drawn from x = 16 with a side of 22, so it ends at 38, 8 pixels before the name.
constexpr qint64 kNameLeft = 46;
constexpr double kNameSize = 13;
constexpr double kSmallestNameSize = 7;
} // namespace

void ToolSidebar::FitNameFont()
{
    // One size for every row, chosen so that the widest name of the whole
    // catalogue (and of this list) ends before the heart; a filtered list
    // keeps it, so the names do not change size while the user types.
    const qint64 room = width() - kHeartZoneLeft - 2 - kNameLeft;
    QStringList names;
    for (const ITool* tool : ToolRegistry::All())
        names << tool->ToolName();
    for (const SidebarItem& item : mItems)
        if (!item.IsHeader)
            names << item.Title;
    // Tries 13, 12.75 and so on. Size 7 is taken without measuring, so names may still be too wide
    // there; ShownName then cuts them.
    double size = kNameSize;
    for (; size > kSmallestNameSize; size -= 0.25) {
        const QFontMetricsF fm(SystemFont(false, size), this);
        bool fits = true;
        for (const QString& name : names)
            fits = fits && fm.horizontalAdvance(name) <= qreal(room);
        if (fits)
            break;
    }
    mNameFont = SystemFont(false, size);
}

qint64 ToolSidebar::NameRight(qint64 index) const
{
    const qint64 w = width();
    // The heart's square starts at w - 36; leave it a small gap when it shows
    // (a favourite, or the row under the mouse); else stop short of the
    // scroll bar's zone.
    const bool heart = IsToolRow(index)
        && (Favorites::IsFavorite(mItems[size_t(index)].Tool->ToolName()) || index == mHover);
    // FitNameFont measured against the first, narrower limit, so a heart appearing under the mouse
    // does not cut a name that was fitted.
    return heart ? w - kHeartZoneLeft - 2 : w - kScrollZone - 4;
}

QString ToolSidebar::ShownName(qint64 index) const
{
    if (index < 0 || index >= qint64(mItems.size()))
        return {};
    const QString& title = mItems[size_t(index)].Title;
    const QFontMetricsF fm(mNameFont, const_cast<ToolSidebar*>(this));
    const qreal room = qreal(NameRight(index) - kNameLeft);
    if (fm.horizontalAdvance(title) <= room)
        return title;
    return fm.elidedText(title, Qt::ElideRight, room);
}

bool ToolSidebar::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const qint64 i = ItemAt(help->pos().y());
        const qint64 x = help->pos().x();
        if (IsToolRow(i) && x < width() - kHeartZoneLeft) {
            // Whole name for a cut one, else the tool's description.
            const QString tip = IsNameElided(i) ? mItems[size_t(i)].Title : QString();
            if (!tip.isEmpty()) {
                // The rectangle is the row, so the tip goes away once the mouse leaves it.
                QToolTip::showText(help->globalPos(), tip, this, QRect(0, int(mTops[size_t(i)] - mScroll + kListTop), width(), int(kRowHeight)));
                return true;
            }
        }
        QToolTip::hideText();
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

void ToolSidebar::resizeEvent(QResizeEvent* event)
{
    // A taller control may leave less to scroll.
    mScroll = std::min(mScroll, MaxScroll());
    FitNameFont();
    QWidget::resizeEvent(event);
}

void ToolSidebar::paintEvent(QPaintEvent* event)
{
    const SidebarColors colors = ColorsFor(Appearance::IsDark());
    const qint64 w = width();
    const qint64 h = height();
    const QRect area = event->rect();
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setRenderHint(QPainter::TextAntialiasing, true);

    g.fillRect(QRect(0, 0, int(w), int(h)), colors.background);
    g.fillRect(QRect(int(w) - 1, 0, 1, int(h)), colors.border);

    if (mItems.empty()) {
        g.setFont(SystemFont(false, 13));
        g.setPen(colors.muted);
        const QStringList lines = mEmptyMessage.isEmpty() ? QStringList() : mEmptyMessage.split(QLatin1Char('|'));
        for (qsizetype k = 0; k < lines.size(); ++k)
            g.drawText(QPointF(18, 106 + 18 * double(k)), lines.at(k));
        return;
    }

    const QFont headerFont = SystemFont(true, 10.5);
    const QFont nameFont = mNameFont;
    const double nameAscent = QFontMetricsF(nameFont, this).ascent();
    const qint64 heartX = w - 22 - 14;

    for (size_t i = 0; i < mItems.size(); ++i) {
        const SidebarItem& item = mItems[i];
        const qint64 y = mTops[i] - mScroll + kListTop;
        const qint64 rowHeight = RowHeight(i);
        if (y + rowHeight < 0 || y > h)
            continue;
        // Rows outside the area to repaint are skipped as well; the 1 makes up for
        // QRect::bottom(), which is one less than top plus height.
        if (y + rowHeight < area.top() || y > area.bottom() + 1)
            continue;
        if (item.IsHeader) {
            g.setFont(headerFont);
            g.setPen(colors.muted);
            g.drawText(QPointF(18, double(y + 22)), item.Title.toUpper());
            continue;
        }
        ITool* tool = item.Tool;
        // Compared by name, not by mSelected, so a tool listed in two rows is highlighted in both.
        const bool selected = !mSelectedName.isEmpty()
            && QString::compare(tool->ToolName(), mSelectedName, Qt::CaseInsensitive) == 0;
        const QRectF rowRect(8, double(y + 1), double(w - 17), 30);
        if (selected)
            FillRounded(g, rowRect, 10, colors.selection);
        else if (qint64(i) == mHover)
            FillRounded(g, rowRect, 10, colors.hover);

        ToolBadges::Draw(g, 16, y + 5, 22, *tool);

        // Set after the badge, because ToolBadges::Draw changes the painter's font and pen.
        g.setFont(nameFont);
        g.setPen(selected ? colors.onSelection : colors.name);
        // Centres the name on a height of 32, raised by 2: an ascent of 12 puts the baseline at y
        // + 20.
        g.drawText(QPointF(double(kNameLeft), double(y) + (32 + nameAscent) / 2.0 - 2.0), ShownName(qint64(i)));

        if (Favorites::IsFavorite(tool->ToolName()))
            ToolBadges::DrawHeart(g, heartX, y + 7, 18, true, selected ? colors.onSelection : colors.favoriteHeart);
        else if (qint64(i) == mHover)
            ToolBadges::DrawHeart(g, heartX, y + 7, 18, false, selected ? colors.onSelection : colors.muted);
    }

    // Has to follow the rows, as it covers those scrolled up into the band. The border line is
    // drawn again because this fill hides it.
    g.fillRect(QRect(0, 0, int(w), int(kBandHeight)), colors.background);
    g.fillRect(QRect(int(w) - 1, 0, 1, int(kBandHeight)), colors.border);

    if (MaxScroll() > 0) {
        qint64 top = 0;
        qint64 thumb = 0;
        ThumbMetrics(top, thumb);
        FillRounded(g, QRectF(double(w - kThumbInset), double(top), double(kThumbWidth), double(thumb)), 6,
                    mDraggingThumb ? colors.thumbDragged : colors.thumb);
    }
}
