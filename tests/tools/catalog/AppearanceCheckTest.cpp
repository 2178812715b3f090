// Every view in the catalogue, opened in the light and the dark appearance:
// text widgets paint their background in the appearance's own shade, and no
// label or sidebar name is cut off without "...".
#include "app/Appearance.h"
#include "app/SegmentedButton.h"
#include "app/ToolRegistry.h"
#include "app/ToolSidebar.h"
#include "app/ToolView.h"
#include "app/ToolWidgets.h"
#include "editor/control/CodeEditors.h"
#include "editor/control/Editor.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QTextEdit>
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
        QStandardPaths::setTestModeEnabled(true);
        Appearance::UseUiFontAndStyle();
        if (GetParam().dark)
            Appearance::UseDarkPalette();
        else
            QApplication::setPalette(QApplication::style()->standardPalette());
        Appearance::ForceAppearance(GetParam().dark ? 2 : 1);
    }
    void TearDown() override
    {
        Appearance::ForceAppearance(0);
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
};

bool IsTextWidget(QWidget* w)
{
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)
        || qobject_cast<QAbstractItemView*>(w) || dynamic_cast<SyntaxArea::Editor*>(w);
}

// Median lightness of the widget's inside, as painted in `shot` (text is
// sparse, so the median is the background).
int MedianLightness(const QImage& shot, QWidget* root, QWidget* w)
{
    const QRect r = QRect(w->mapTo(root, QPoint(0, 0)), w->size()).adjusted(3, 3, -3, -3).intersected(shot.rect());
    std::vector<int> values;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            values.push_back(QColor(shot.pixel(x, y)).lightness());
    if (values.empty())
        return -1;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

QString Describe(QWidget* w)
{
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

// Checks every text widget of `view` against the appearance; returns how many.
int CheckTextWidgets(ToolView* view, bool dark, const QString& where)
{
    QApplication::processEvents();
    const QImage shot = view->grab().toImage();
    int checked = 0;
    for (QWidget* w : view->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(view) || w->width() < 12 || w->height() < 12 || !IsTextWidget(w))
            continue;
        const int light = MedianLightness(shot, view, w);
        if (light < 0)
            continue;
        ++checked;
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
    Appearance::ForceAppearance(0);
    QApplication::setPalette(QApplication::style()->standardPalette());
    std::vector<std::pair<QString, std::unique_ptr<ToolView>>> views;
    for (ITool* tool : ToolRegistry::All()) {
        std::unique_ptr<ToolView> view(tool->CreateView());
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
    for (auto& [where, view] : views)
        checked += CheckTextWidgets(view.get(), false, where);
    Appearance::UseDarkPalette();
    for (auto& [where, view] : views)
        CheckTextWidgets(view.get(), true, where);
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
            if (!label->isVisibleTo(view.get()) || label->wordWrap() || label->text().isEmpty()
                || label->textFormat() == Qt::RichText)
                continue;
            if (auto* status = qobject_cast<StatusLine*>(label)) {
                const bool fits = status->fontMetrics().horizontalAdvance(status->text()) <= status->contentsRect().width();
                EXPECT_EQ(status->IsElided(), !fits) << qPrintable(where + Describe(label));
                continue;
            }
            EXPECT_FALSE(label->objectName().contains(QStringLiteral("Status"), Qt::CaseInsensitive))
                << qPrintable(where + Describe(label)) << " is a status label but no StatusLine";
            const qreal need = QFontMetricsF(label->font()).horizontalAdvance(label->text());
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
    const QFontMetricsF fm([] {
        QFont f = QApplication::font();
        f.setPointSizeF(13);
        return f;
    }());
    int rows = 0;
    for (qint64 i = 0; i < qint64(sidebar.Items().size()); ++i) {
        const SidebarItem& item = sidebar.Items()[size_t(i)];
        if (item.IsHeader)
            continue;
        ++rows;
        const QString shown = sidebar.ShownName(i);
        const qreal room = qreal(sidebar.NameRight(i) - 46);
        EXPECT_LE(fm.horizontalAdvance(shown), room + 0.5) << qPrintable(item.Title);
        if (shown != item.Title) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << qPrintable(item.Title);
            EXPECT_TRUE(sidebar.IsNameElided(i));
        }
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
    EXPECT_GE(std::abs(selected - other), 20) << selected << " vs " << other;
}

INSTANTIATE_TEST_SUITE_P(Appearances, AppearanceCheck,
                         ::testing::Values(AppearanceCase{"Light", false}, AppearanceCase{"Dark", true}),
                         [](const auto& info) { return std::string(info.param.name); });
