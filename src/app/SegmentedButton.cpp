/*
 * Shows a row of text buttons of which at most one is checked, and reports clicks by segment
 * index. The button list and the exclusive group are filled together, so a list position is also
 * the group id. Construction, resizing and caption changes all end in the same layout pass.
 */
#include "app/SegmentedButton.h"
#include <QButtonGroup>
#include <QFontMetrics>
#include <QToolButton>

SegmentedButton::SegmentedButton(const QStringList& captions, QWidget* parent) : QWidget(parent), mGroup(new QButtonGroup(this))
{
    mGroup->setExclusive(true);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QToolButton(this);
        b->setText(captions[i]);
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        mGroup->addButton(b, i);
        mButtons << b;
    }
    // idClicked comes from clicks only, so selecting a segment from code does not emit Pressed.
    connect(mGroup, &QButtonGroup::idClicked, this, &SegmentedButton::Pressed);
    LayoutSegments();
}

int SegmentedButton::SelectedSegmentIndex() const
{
    // -1 when no segment is checked.
    return mGroup->checkedId();
}

// An index out of range, such as -1, clears the selection.
void SegmentedButton::SetSelectedSegmentIndex(int index)
{
    if (index >= 0 && index < mButtons.size()) {
        mButtons[index]->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button directly.
    mGroup->setExclusive(false);
    for (QToolButton* b : std::as_const(mButtons))
        b->setChecked(false);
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
        // One caption's width changes the share of every segment.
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
        const int w = fm.horizontalAdvance(b->text()) + 16;
        natural << w;
        total += w;
    }
    int x = 0;
    for (int i = 0; i < mButtons.size(); ++i) {
        // Division rounds down, so the last segment takes the rest: natural widths 40, 60 and 50
        // in 200 pixels give 53, 80 and 67.
        const int w = i == mButtons.size() - 1 ? width() - x : (total > 0 ? natural[i] * width() / total : width() / int(mButtons.size()));
        mButtons[i]->setGeometry(x, 0, std::max(0, w), height());
        x += w;
    }
}
