/*
 * Builds a row of buttons that behaves as one control with a selected index. A QButtonGroup keeps
 * the selection exclusive and uses each segment's position as its id, so ids and indexes are
 * interchangeable. User clicks travel from the group to the Pressed signal, while
 * SetSelectedSegmentIndex changes the checked state without emitting it. LayoutSegments sets the
 * geometry again after a resize or a caption change.
 */
#include "ui/SegmentedButton.h"
#include <QButtonGroup>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QToolButton>

namespace {

// One segment, painted from the palette so that the selected segment stands
// out in the light and the dark appearance alike: highlight fill with its
// text colour when checked, button colour with a mid-tone edge otherwise.
class SegmentButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    // First and Last tell the painter which outer ends are rounded; a lone segment has both set.
    bool First = false;
    bool Last = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPalette& pal = palette();
        const bool dark = pal.color(QPalette::Window).lightness() < 128;
        const QColor edge = dark ? pal.color(QPalette::Light).lighter(150) : pal.color(QPalette::Mid);
        QColor fill = isChecked() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button);
        // Hover and press shading applies to unselected segments only, lighter in dark palettes
        // and darker in light ones.
        if (!isChecked() && (isDown() || underMouse()))
            fill = dark ? fill.lighter(130) : fill.darker(108);
        // Inner sides reach 4 px beyond the widget, as far as the corner radius, so the clip below
        // cuts the rounding off and neighbours meet squarely. A middle segment 50 px wide gets a
        // path from -4 to 54.
        const QRectF r = QRectF(rect()).adjusted(First ? 0.5 : -4.0, 0.5, Last ? -0.5 : 4.0, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        p.save();
        p.setClipRect(rect());
        p.fillPath(path, fill);
        p.setPen(QPen(edge, 1));
        p.drawPath(path);
        p.restore();
        // The inner side edges were clipped away, so each segment after the first draws the
        // dividing line on its left. Drawing it on one side only keeps it 1 px wide.
        if (!First) {
            p.setPen(QPen(edge, 1));
            p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, height() - 0.5));
        }
        p.setPen(isChecked() ? pal.color(QPalette::HighlightedText)
                             : pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.setFont(font());
        // Leaves 3 px free on either side of the centred text.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width() - 6);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
};

} // namespace

SegmentedButton::SegmentedButton(const QStringList& captions, QWidget* parent) : QWidget(parent), mGroup(new QButtonGroup(this))
{
    mGroup->setExclusive(true);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new SegmentButton(this);
        b->First = i == 0;
        b->Last = i == captions.size() - 1;
        b->setAttribute(Qt::WA_Hover, true);
        b->setText(captions[i]);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        mGroup->addButton(b, i);
        mButtons << b;
    }
    // idClicked comes from clicks, not from setChecked. Clicking the segment that is already
    // selected emits it again.
    connect(mGroup, &QButtonGroup::idClicked, this, &SegmentedButton::Pressed);
    LayoutSegments();
}

int SegmentedButton::SelectedSegmentIndex() const
{
    // The group returns -1 when nothing is checked, which matches this class's value for no
    // selection.
    return mGroup->checkedId();
}

void SegmentedButton::SetSelectedSegmentIndex(int index)
{
    if (index >= 0 && index < mButtons.size()) {
        // The exclusive group unchecks the previous segment by itself.
        mButtons[index]->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button directly.
    mGroup->setExclusive(false);
    for (QToolButton* b : std::as_const(mButtons))
        b->setChecked(false);
    // Switched back on only after all segments are off, so the next click selects a single one
    // again.
    mGroup->setExclusive(true);
}

int SegmentedButton::SegmentCount() const
{
    return int(mButtons.size());
}

QString SegmentedButton::SegmentCaption(int index) const
{
    return index >= 0 && index < mButtons.size() ? mButtons[index]->text() : QString();
}

void SegmentedButton::SetSegmentCaption(int index, const QString& caption)
{
    if (index >= 0 && index < mButtons.size()) {
        mButtons[index]->setText(caption);
        // One caption's width changes the share of every segment, so the whole row is laid out
        // again.
        LayoutSegments();
    }
}

QToolButton* SegmentedButton::Segment(int index) const
{
    return index >= 0 && index < mButtons.size() ? mButtons[index] : nullptr;
}

void SegmentedButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutSegments();
}

void SegmentedButton::LayoutSegments()
{
    if (mButtons.isEmpty())
        return;
    // Segments share the width in proportion to their captions.
    const QFontMetrics fm(font());
    QList<int> natural;
    int total = 0;
    for (QToolButton* b : std::as_const(mButtons)) {
        // The 16 px are padding, which also gives a segment with an empty caption some width.
        const int w = fm.horizontalAdvance(b->text()) + 16;
        natural << w;
        total += w;
    }
    int x = 0;
    for (int i = 0; i < mButtons.size(); ++i) {
        // Integer division rounds down, so the last segment takes what is left and the row ends
        // exactly at the right edge. With natural widths 40 and 60 in 201 px, the first gets 40 *
        // 201 / 100 = 80 and the last 121.
        const int w = i == mButtons.size() - 1 ? width() - x : (total > 0 ? natural[i] * width() / total : width() / int(mButtons.size()));
        mButtons[i]->setGeometry(x, 0, std::max(0, w), height());
        x += w;
    }
}
