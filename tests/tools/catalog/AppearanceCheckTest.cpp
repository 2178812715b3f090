// Every view in the catalogue, opened in the light and the dark appearance:
// text widgets paint their background in the appearance's own shade, and no
// label or sidebar name is cut off without "...". Every view at the smallest,
// the default and a large panel: no control is cut, sticks out of its parent
// or overlaps a sibling; the window's title and the sidebar's names are whole.
#include "ui/Appearance.h"
#include "app/MainWindow.h"
#include "ui/SegmentedButton.h"
#include "app/ToolRegistry.h"
#include "app/ToolSidebar.h"
#include "app/ToolView.h"
#include "ui/ToolWidgets.h"
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QTextEdit>
#include <QHeaderView>
#include <QTreeView>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

struct AppearanceCase {
    const char* name;
    bool dark;
};

class AppearanceCheck : public ::testing::TestWithParam<AppearanceCase> {
protected:
    void SetUp() override
    {
        // Sends the standard paths to Qt's test locations, so opening the views does not touch the
        // user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        Appearance::UseUiFontAndStyle();
        // The palette is set in both branches because it belongs to the whole process and could
        // still be the one of an earlier test.
        if (GetParam().dark)
            Appearance::UseDarkPalette();
        else
            QApplication::setPalette(QApplication::style()->standardPalette());
        Appearance::ForceAppearance(GetParam().dark ? 2 : 1);
    }
    void TearDown() override
    {
        // The forced appearance and the palette outlive the fixture, so both are put back for the
        // tests that follow.
        Appearance::ForceAppearance(0);
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
};

// QPlainTextEdit does not derive from QTextEdit, so each needs its own cast. Lists, trees and
// tables come in through QAbstractItemView.
bool IsTextWidget(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)
        || qobject_cast<QAbstractItemView*>(w) || dynamic_cast<SyntaxArea::Editor*>(w);
}

// Median lightness of the widget's inside, as painted in `shot` (text is
// sparse, so the median is the background).
int MedianLightness(const QImage& shot, QWidget* root, QWidget* w)
{
    // The rectangle is moved into the root's coordinates and loses 3 px on each side, so frames do
    // not count. Whatever lies outside the picture is cut away.
    const QRect r = QRect(w->mapTo(root, QPoint(0, 0)), w->size()).adjusted(3, 3, -3, -3).intersected(shot.rect());
    std::vector<int> values;
    // Every second pixel in both directions is enough for a median and costs about a quarter of
    // the work.
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            values.push_back(QColor(shot.pixel(x, y)).lightness());
    // Nothing of the widget lies in the picture. Lightness runs from 0 to 255, so -1 cannot be
    // mistaken for a measured value.
    if (values.empty())
        return -1;
    // nth_element puts only the middle value in its place, which is cheaper than sorting. With an
    // even count it is the upper of the two: index 2 of 4 values.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Class and object name together find the widget in a failure message, even where the object name
// is empty.
QString Describe(QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

// Checks every text widget of `view` against the appearance; returns how many.
int CheckTextWidgets(ToolView* view, bool dark, const QString& where)
{
    // Pending layout, palette and paint events are handled first, or the picture could still show
    // the state before them.
    QApplication::processEvents();
    const QImage shot = view->grab().toImage();
    int checked = 0;
    for (QWidget* w : view->findChildren<QWidget*>()) {
        // Parts hidden inside the view are skipped, and so are widgets under 12 px, where little
        // would be left once the frame is taken off.
        if (!w->isVisibleTo(view) || w->width() < 12 || w->height() < 12 || !IsTextWidget(w))
            continue;
        const int light = MedianLightness(shot, view, w);
        if (light < 0)
            continue;
        ++checked;
        // 128 is the middle of the lightness range. Both comparisons are strict, so a background
        // of exactly 128 fails in either appearance.
        if (dark)
            EXPECT_LT(light, 128) << qPrintable(where + Describe(w)) << " paints a light background in dark";
        else
            EXPECT_GT(light, 128) << qPrintable(where + Describe(w)) << " paints a dark background in light";
    }
    return checked;
}

} // namespace

TEST(AppearanceSwitch, OpenViewsRecolourWhenTheDesktopPaletteChanges)
{
    QStandardPaths::setTestModeEnabled(true);
    // As the program's start-up wires it.
    Appearance::OnApplicationPaletteChange([] { CodeEditors::CheckAppearance(); });
    // Nothing is forced here, so that the palette changes below are what the views have to follow.
    Appearance::ForceAppearance(0);
    QApplication::setPalette(QApplication::style()->standardPalette());
    // All views stay open across both switches, as the test is about views that already exist when
    // the palette changes.
    std::vector<std::pair<QString, std::unique_ptr<ToolView>>> views;
    for (ITool* tool : ToolRegistry::All()) {
        std::unique_ptr<ToolView> view(tool->CreateView());
        // A tool may return no view; it is skipped here and in the other loops over the registry.
        if (!view)
            continue;
        view->resize(744, 716);
        view->show();
        view->Open();
        view->ArrangeControls();
        views.emplace_back(tool->ToolName() + QStringLiteral(": "), std::move(view));
    }
    ASSERT_FALSE(views.empty());
    int checked = 0;
    // Only this first round is counted. The total is checked at the end, so the test cannot pass
    // without having measured a text widget.
    for (auto& [where, view] : views)
        checked += CheckTextWidgets(view.get(), false, where);
    // The views are not reopened: widgets built in light must repaint dark by themselves.
    Appearance::UseDarkPalette();
    for (auto& [where, view] : views)
        CheckTextWidgets(view.get(), true, where);
    // Back to light again, which catches a widget that kept a dark colour from the round before.
    QApplication::setPalette(QApplication::style()->standardPalette());
    for (auto& [where, view] : views)
        CheckTextWidgets(view.get(), false, where);
    EXPECT_GT(checked, 0);
}

TEST_P(AppearanceCheck, EveryViewFollowsTheAppearanceAndNoLabelIsCut)
{
    const bool dark = GetParam().dark;
    int views = 0;
    for (ITool* tool : ToolRegistry::All()) {
        std::unique_ptr<ToolView> view(tool->CreateView());
        if (!view)
            continue;
        ++views;
        view->resize(744, 716);
        view->show();
        view->Open();
        view->ArrangeControls();
        QApplication::processEvents();
        const QString where = tool->ToolName() + QStringLiteral(": ");
        CheckTextWidgets(view.get(), dark, where);

        for (QLabel* label : view->findChildren<QLabel*>()) {
            // The width of the plain text says nothing about wrapped or rich text, and a label
            // that is hidden or empty has nothing to cut.
            if (!label->isVisibleTo(view.get()) || label->wordWrap() || label->text().isEmpty()
                || label->textFormat() == Qt::RichText)
                continue;
            if (auto* status = qobject_cast<StatusLine*>(label)) {
                // A status line may be too narrow, but it must then say so: IsElided() has to be
                // true exactly when the text is wider than the contents.
                const bool fits = status->fontMetrics().horizontalAdvance(status->text()) <= status->contentsRect().width();
                EXPECT_EQ(status->IsElided(), !fits) << qPrintable(where + Describe(label));
                continue;
            }
            // Ties the name to the type: a label with "status" in its object name, in any case,
            // must be a StatusLine, since a plain QLabel cuts its text without an ellipsis.
            EXPECT_FALSE(label->objectName().contains(QStringLiteral("Status"), Qt::CaseInsensitive))
                << qPrintable(where + Describe(label)) << " is a status label but no StatusLine";
            const qreal need = QFontMetricsF(label->font()).horizontalAdvance(label->text());
            // Half a pixel is allowed because the text width is fractional and the label's width a
            // whole number.
            EXPECT_LE(need, qreal(label->contentsRect().width()) + 0.5)
                << qPrintable(where + Describe(label)) << " \"" << qPrintable(label->text()) << "\" is cut off";
        }
    }
    EXPECT_GT(views, 0);
}

TEST_P(AppearanceCheck, SidebarNamesFitOrEndInAnEllipsis)
{
    ToolSidebar sidebar;
    sidebar.resize(232, 800);
    sidebar.SetTools(ToolRegistry::All(), nullptr, true, QString());
    const QFontMetricsF fm(sidebar.NameFont());
    int rows = 0;
    for (qint64 i = 0; i < qint64(sidebar.Items().size()); ++i) {
        const SidebarItem& item = sidebar.Items()[size_t(i)];
        // Headers share the index range with the tools but are not tool rows, so they are neither
        // measured nor counted.
        if (item.IsHeader)
            continue;
        ++rows;
        const QString shown = sidebar.ShownName(i);
        // The room runs from x 46, taken as the left edge of the names, to the row's own right
        // limit. With a limit of 200 a name may be 154 px wide.
        const qreal room = qreal(sidebar.NameRight(i) - 46);
        EXPECT_LE(fm.horizontalAdvance(shown), room + 0.5) << qPrintable(item.Title);
        // A name may differ from its title only by being shortened, so it must end in the one
        // character U+2026, not three dots, and be reported as elided.
        if (shown != item.Title) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << qPrintable(item.Title);
            EXPECT_TRUE(sidebar.IsNameElided(i));
        }
    }
    EXPECT_GT(rows, 0);
}

TEST_P(AppearanceCheck, SidebarNamesAreWholeBesideTheHeart)
{
    ToolSidebar sidebar;
    sidebar.resize(232, 800);
    sidebar.SetTools(ToolRegistry::All(), nullptr, true, QString());
    sidebar.show();
    QApplication::processEvents();
    const QFontMetricsF fm(sidebar.NameFont());
    int rows = 0;
    for (qint64 i = 0; i < qint64(sidebar.Items().size()); ++i) {
        const SidebarItem& item = sidebar.Items()[size_t(i)];
        if (item.IsHeader)
            continue;
        ++rows;
        // The heart shows on a favourite and on the row under the mouse: the
        // name ends before its square.
        const qreal room = qreal(sidebar.width() - SidebarGeometry::kHeartZoneLeft - 2 - 46);
        EXPECT_LE(fm.horizontalAdvance(item.Title), room) << qPrintable(item.Title);
        EXPECT_FALSE(sidebar.IsNameElided(i)) << qPrintable(item.Title);
        // Tops() counts from the start of the list. Adding the list's own top and taking off the
        // scroll gives widget coordinates; the 10 moves the point from the row's edge into it.
        const QPoint row(60, int(sidebar.Tops()[size_t(i)] + SidebarGeometry::kListTop + 10 - sidebar.Scroll()));
        QMouseEvent move(QEvent::MouseMove, QPointF(row), sidebar.mapToGlobal(QPointF(row)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers before it returns, so the hover state can be read on the next line,
        // and the real mouse is not needed.
        QApplication::sendEvent(&sidebar, &move);
        // Without the hover on this row the next check would look at the ordinary state and prove
        // nothing.
        ASSERT_EQ(sidebar.HoverIndex(), i);
        EXPECT_EQ(sidebar.ShownName(i), item.Title) << qPrintable(item.Title) << " under the mouse";
    }
    EXPECT_GT(rows, 0);
}

TEST_P(AppearanceCheck, TheSelectedSegmentStandsOut)
{
    SegmentedButton button({QStringLiteral("All"), QStringLiteral("Favorites")});
    button.resize(208, 24);
    button.SetSelectedSegmentIndex(0);
    button.show();
    QApplication::processEvents();
    const QImage shot = button.grab().toImage();
    const int selected = MedianLightness(shot, &button, button.Segment(0));
    const int other = MedianLightness(shot, &button, button.Segment(1));
    // The absolute difference lets the selected segment be lighter or darker than the other, as
    // the appearance needs. Medians of 230 and 205 pass with 25; 200 and 185 fail with 15.
    EXPECT_GE(std::abs(selected - other), 20) << selected << " vs " << other;
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Appearances, AppearanceCheck,
                         ::testing::Values(AppearanceCase{"Light", false}, AppearanceCase{"Dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct PanelSize {
    const char* name;
    // The panel changes by as much as the window: 60 x 120 less at the minimum gives 684 x 596,
    // and 600 x 200 more at the large size gives 1344 x 916.
    QSize size;
};

// The tool panel at the window's minimum (940 x 680), default (1000 x 800)
// and a large (1600 x 1000) content size.
const PanelSize kPanelSizes[] = {
    {"Minimum", QSize(744 - 60, 716 - 120)},
    {"Default", QSize(744, 716)},
    {"Large", QSize(744 + 600, 716 + 200)},
};

// Widgets that are the inside of a compound control (a combo box's line
// edit, an editor's viewport) are that control's business.
bool InsideCompound(QWidget* w, QWidget* view)
{
    // The walk begins at the parent, so the compound control itself is still checked and only what
    // lies inside it is left out. Web engine widgets are recognised by class name, which needs no
    // header of theirs.
    for (QWidget* p = w->parentWidget(); p && p != view; p = p->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QLineEdit*>(p)
            || qobject_cast<QAbstractSpinBox*>(p) || dynamic_cast<SyntaxArea::Editor*>(p)
            || QByteArray(p->metaObject()->className()).contains("WebEngine"))
            return true;
    }
    return false;
}

QString Plain(QString text)
{
    // A mnemonic's "&" takes no room; "&&" shows one.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The pairs are already parked as \x01, so only the single mnemonic marks go here: "&Save &&
    // Quit" ends as "Save & Quit". Removing these first would lose the "&" that is shown.
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// How much of the widget's text does not fit, in pixels (0: it fits).
qreal Overflow(QWidget* w)
{
    const QFontMetricsF fm(w->font());
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        if (button->text().isEmpty())
            return 0;
        // The style decides how much of a button its frame and padding take, so it is asked for
        // the contents rectangle with the button's own state.
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.rect = button->rect();
        opt.text = button->text();
        opt.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        qreal need = fm.horizontalAdvance(Plain(button->text()));
        // The icon shares that room, with 4 px between it and the text. For a text of 60, an icon
        // of 16 and an inside of 70 the need is 80, so 10 px are missing.
        if (!button->icon().isNull())
            need += button->iconSize().width() + 4;
        return std::max<qreal>(0, need - inside.width());
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        const QSize hint = w->sizeHint();
        // The worse of the two directions counts, not their sum, and 4 px of missing height are
        // forgiven. A hint of 120 x 22 in a box of 110 x 20 gives 10.
        return std::max(0, std::max(hint.width() - w->width(), hint.height() - w->height() - 4));
    }
    // QToolButton is no QPushButton and needs a branch of its own. In the icon-only style its text
    // is not painted, so it cannot be cut.
    if (auto* tool = qobject_cast<QToolButton*>(w)) {
        if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return 0;
        return std::max<qreal>(0, fm.horizontalAdvance(Plain(tool->text())) + 4 - tool->width());
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.rect = combo->rect();
        opt.editable = combo->isEditable();
        // The edit field leaves out the arrow and the frame, so it is the width the text really
        // has.
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        qreal widest = 0;
        // The widest of all items counts, not the current one, because choosing another item must
        // not cut it either.
        for (int i = 0; i < combo->count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
        return std::max<qreal>(0, widest - field.width());
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (qobject_cast<StatusLine*>(label) || label->text().isEmpty() || label->textFormat() == Qt::RichText
            || !label->pixmap().isNull())
            return 0;
        const QRect inside = label->contentsRect();
        // A wrapped text grows downwards, so the missing part is height: what the label would need
        // at its present width less what it has.
        if (label->wordWrap())
            return std::max(0, label->heightForWidth(label->width()) - label->height());
        qreal need = 0;
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            need = std::max(need, fm.horizontalAdvance(line));
        // The ink of the text, placed as the label places its lines.
        const qreal lines = qreal(label->text().count(QLatin1Char('\n')) + 1);
        // Leading lies between lines, so the last line has none after it. Two lines with a spacing
        // of 16 and a leading of 1 make a block of 31.
        const qreal block = lines * fm.lineSpacing() - fm.leading();
        qreal top = inside.top();
        if (label->alignment() & Qt::AlignVCenter)
            top += (inside.height() - block) / 2;
        else if (label->alignment() & Qt::AlignBottom)
            top += inside.height() - block;
        // tightBoundingRect is relative to the baseline, so top() is negative for ink above it.
        // Only the first line can stick out at the top and only the last at the bottom.
        const QRectF firstInk = fm.tightBoundingRect(label->text().section(QLatin1Char('\n'), 0, 0));
        const QRectF lastInk = fm.tightBoundingRect(label->text().section(QLatin1Char('\n'), -1));
        // The baseline lies one ascent below the top of the block. With a top of 2.5, an ascent of
        // 12 and ink from -9, the ink starts at 5.5.
        const qreal inkTop = top + fm.ascent() + firstInk.top();
        const qreal inkBottom = top + (lines - 1) * fm.lineSpacing() + fm.ascent() + lastInk.bottom();
        // The largest of the missing width, the ink above and the ink below, each with half a
        // pixel for rounding. QRect::bottom() is the last row inside, so 1 is added to get the
        // edge.
        return std::max<qreal>({0, need - inside.width() - 0.5, inside.top() - inkTop - 0.5,
                                inkBottom - (inside.bottom() + 1) - 0.5});
    }
    return 0;
}

bool IsControl(QWidget* w)
{
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QComboBox*>(w)
        || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w)
        || qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<ToolCard*>(w) || qobject_cast<SegmentedButton*>(w)
        || dynamic_cast<SyntaxArea::Editor*>(w);
}

// Fails on each control of `view` that is cut, lies outside its parent or
// overlaps a sibling control.
void CheckNothingIsCut(ToolView* view, const QString& where)
{
    std::vector<QWidget*> controls;
    for (QWidget* w : view->findChildren<QWidget*>()) {
        // Windows of their own, such as popups, have no place in the panel's layout, so they are
        // left out together with hidden widgets and the insides of compound controls.
        if (w->isWindow() || !w->isVisibleTo(view) || InsideCompound(w, view) || !IsControl(w))
            continue;
        controls.push_back(w);
        const QString name = where + Describe(w);
        EXPECT_TRUE(w->width() > 0 && w->height() > 0) << qPrintable(name) << " has no room";
        // geometry() is relative to the parent, so the parent is taken as a rectangle from (0, 0).
        // In a parent 700 px wide, a control at x 600 may be 100 px wide but not 101.
        const QRect inParent(QPoint(0, 0), w->parentWidget()->size());
        EXPECT_TRUE(inParent.contains(w->geometry()))
            << qPrintable(name) << " at " << w->geometry().x() << "," << w->geometry().y() << " "
            << w->width() << "x" << w->height() << " sticks out of " << inParent.width() << "x" << inParent.height();
        const qreal over = Overflow(w);
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text().left(60);
        EXPECT_EQ(over, 0) << qPrintable(name) << " \"" << qPrintable(text) << "\" is cut by " << over << " px";
        // A list without horizontal scrolling keeps its columns inside: the
        // last one (which takes the rest) keeps room for a short word.
        if (auto* tree = qobject_cast<QTreeView*>(w); tree && !tree->isHeaderHidden()
            && tree->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && tree->header()->count() > 0) {
            const QHeaderView* header = tree->header();
            // Columns can be in another order than their numbers, so the last place on screen is
            // turned into the column's logical index, which sectionPosition expects.
            const int last = header->logicalIndex(header->count() - 1);
            // In a viewport of 300 px the last column may start at 240, but not at 241.
            EXPECT_LE(header->sectionPosition(last) + 60, tree->viewport()->width())
                << qPrintable(name) << "'s last column is cut";
        }
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        // Starting after i meets each pair once and leaves out a control with itself.
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            // Rectangles of different parents are in different coordinates and cannot be compared.
            if (a->parentWidget() != b->parentWidget())
                continue;
            // A control may lie on a card that holds it whole (the card is
            // painted first, as its background).
            if ((qobject_cast<ToolCard*>(a) && a->geometry().contains(b->geometry()))
                || (qobject_cast<ToolCard*>(b) && b->geometry().contains(a->geometry())))
                continue;
            // Controls that only touch pass: one that covers x 12 to 91 and one that starts at 92
            // share no pixel.
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << qPrintable(where + Describe(a)) << " overlaps " << qPrintable(Describe(b));
        }
    }
    // A status line starts right after the control before it in its row.
    for (StatusLine* status : view->findChildren<StatusLine*>()) {
        if (!status->isVisibleTo(view))
            continue;
        const QRect s = status->geometry();
        int before = 0;
        for (QWidget* w : controls) {
            if (w == status || w->parentWidget() != status->parentWidget() || qobject_cast<ToolCard*>(w))
                continue;
            const QRect g = w->geometry();
            // Counts controls that share some height with the line and end before it starts; of
            // these the one furthest right wins. right() is the last pixel inside, so + 1 gives
            // the first free one.
            if (g.bottom() >= s.top() && g.top() <= s.bottom() && g.right() < s.left())
                before = std::max(before, g.right() + 1);
        }
        if (before == 0)
            continue; // a line of its own, aligned with what is above it
        // In a kit row, a button at 188 that is 120 px wide ends at 308 and the line starts at
        // 316, a gap of 8. Twice that is still accepted.
        EXPECT_LE(s.left() - before, 16) << qPrintable(where + Describe(status)) << " starts at " << s.left()
                                         << ", the row's last control ends at " << before;
    }
}

class PanelSizeCheck : public ::testing::TestWithParam<PanelSize> {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        Appearance::UseUiFontAndStyle();
        // The size checks run in the standard palette only; it is set here because an earlier test
        // may have left another one.
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
};

} // namespace

TEST_P(PanelSizeCheck, NoControlIsCutOrOverlapping)
{
    int views = 0;
    for (ITool* tool : ToolRegistry::All()) {
        std::unique_ptr<ToolView> view(tool->CreateView());
        if (!view)
            continue;
        ++views;
        view->resize(GetParam().size);
        view->show();
        view->Open();
        // As the window sizes its panel once the view is open (lists
        // stretch their last column on a resize).
        view->resize(GetParam().size + QSize(1, 1));
        // Qt sends no resize event when the size stays the same, so the step to one pixel more and
        // back makes the view lay itself out again at the size under test.
        view->resize(GetParam().size);
        view->ArrangeControls();
        QApplication::processEvents();
        CheckNothingIsCut(view.get(), tool->ToolName() + QStringLiteral(": "));
        // After the view's sample, where it has one, the controls still fit.
        view->LoadSample();
        // Work that the sample left in the event queue has to be done before the controls are
        // measured a second time.
        QApplication::processEvents();
        CheckNothingIsCut(view.get(), tool->ToolName() + QStringLiteral(" (sample): "));
    }
    EXPECT_GT(views, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PanelSizeCheck, ::testing::ValuesIn(kPanelSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowHeader, EveryToolTitleIsWholeAtTheMinimumWidth)
{
    QStandardPaths::setTestModeEnabled(true);
    Appearance::UseUiFontAndStyle();
    MainWindow* window = MainWindow::Instance();
    window->show();
    // The central widget is sized directly, so the header is measured at the minimum content size.
    window->centralWidget()->resize(MainWindow::MinWidth, MainWindow::MinHeight);
    QApplication::processEvents();
    QLabel* title = window->TitleLabel();
    const QFontMetricsF fm(title->font());
    // Descenders of g, p and y stay inside the label.
    EXPECT_LE(fm.ascent() + fm.descent(), qreal(title->contentsRect().height()));
    for (ITool* tool : ToolRegistry::All())
        EXPECT_LE(fm.horizontalAdvance(tool->ToolName()), qreal(title->contentsRect().width()))
            << qPrintable(tool->ToolName());
    // A description fits, or ends in "..." with the whole text in the tooltip.
    auto* desc = qobject_cast<StatusLine*>(window->DescLabel());
    // A cast that fails must end the test here, because the lines below use the pointer.
    ASSERT_NE(desc, nullptr) << "the description label does not elide";
    const QFontMetricsF descFm(desc->font());
    for (ITool* tool : ToolRegistry::All()) {
        // One label is reused for all descriptions, so IsElided() has to follow the new text at
        // once, without a resize or a repaint in between.
        desc->setText(tool->Description());
        const bool fits = descFm.horizontalAdvance(tool->Description()) <= qreal(desc->contentsRect().width());
        EXPECT_EQ(desc->IsElided(), !fits) << qPrintable(tool->ToolName());
    }
    // The window comes from Instance() and is not owned by the test, so it is closed and not
    // deleted.
    window->close();
}
