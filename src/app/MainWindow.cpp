/*
 * Runs the main window: a sidebar with a filter and a favourites switch, beside a header and a
 * panel for the current tool. Startup, sidebar choices and ShowTool all lead to DisplayTool, which
 * creates a view on first use, caches it under the lower-case tool name and sets mCurrentTool and
 * mCurrentView together. PopulateList rebuilds the sidebar from the filter, the switch and the
 * stored favourites, so it has to run after one of them changes. Settings are written on changes
 * and on closing, and Event_Opening reads them back once the widgets exist.
 */
#include "app/MainWindow.h"
#include "app/AboutHooks.h"
#include "app/Favorites.h"
#include "app/Feedback.h"
#include "app/MainMenuBar.h"
#include "ui/SegmentedButton.h"
#include "app/Settings.h"
#include "app/ToolBadges.h"
#include "app/ToolRegistry.h"
#include "app/ToolSidebar.h"
#include "app/ToolView.h"
#include "ui/ToolWidgets.h"
#include <QAction>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace {
// Set by the constructor and cleared by the destructor. The window deletes itself on closing, so
// this becomes null again and a later Instance call builds a new window.
MainWindow* gMainWindow = nullptr;
const QColor kDescColor(128, 128, 128);
} // namespace

// Paints the current tool's badge.
class HeaderIconCanvas : public QWidget {
public:
    explicit HeaderIconCanvas(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }
    // Not owned. DisplayTool sets it and then asks for a repaint; while it is null nothing is
    // painted.
    ITool* Tool = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!Tool)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ToolBadges::Draw(p, 0, 0, 36, *Tool);
    }
};

// Paints the favourite heart and toggles the favourite on a press.
class FavoriteButtonCanvas : public QWidget {
public:
    FavoriteButtonCanvas(QWidget* parent, MainWindow* window) : QWidget(parent), mWindow(window)
    {
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Add to Favorites"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        ITool* tool = mWindow->CurrentTool();
        if (!tool)
            return;
        const bool fav = Favorites::IsFavorite(tool->ToolName());
        // Updated while painting because a change of tool or favourite only calls update() on this
        // widget, so this is where the tooltip catches up with the heart.
        setToolTip(fav ? QStringLiteral("Remove from Favorites") : QStringLiteral("Add to Favorites"));
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        ToolBadges::DrawHeart(p, 0, 0, 28, fav, fav ? QColor(255, 69, 58) : QColor(128, 128, 128));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        event->accept();
        if (ITool* tool = mWindow->CurrentTool())
            mWindow->ToggleFavorite(tool);
    }

private:
    MainWindow* mWindow;
};

MainWindow* MainWindow::Instance()
{
    // The result need not be kept, as the constructor stores itself in gMainWindow.
    if (!gMainWindow)
        new MainWindow();
    return gMainWindow;
}

MainWindow* MainWindow::Existing()
{
    return gMainWindow;
}

MainWindow::MainWindow(IAppServices* services) : mServices(services)
{
    // Comes first because code run further down, such as a view's Open, may ask for the window. If
    // this were still null, Instance would build a second one.
    gMainWindow = this;
    // Looks the window up on each call instead of capturing this, which would dangle once the
    // window is closed. Text sent while there is no window is dropped.
    ToolView::SetToolSender([](const QString& name, const QString& text) {
        if (MainWindow* window = MainWindow::Existing())
            window->ShowTool(name, text);
    });
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Gearloft"));
    setMenuBar(MainMenuBar::Instance().CreateBar(this));

    mContent = new QWidget(this);
    setCentralWidget(mContent);
    mContent->resize(DesignWidth, DesignHeight);
    mContent->setMinimumSize(MinWidth, MinHeight);
    mContent->setMaximumSize(32000, 32000);
    mAnchors = new AnchorLayout(mContent, QSize(DesignWidth, DesignHeight));
    using E = AnchorLayout::Edge;

    mSidebar = new ToolSidebar(mContent);
    mSidebar->setObjectName(QStringLiteral("Sidebar"));
    mAnchors->Add(mSidebar, QRect(0, 0, SidebarWidth, 800), E::Left | E::Top | E::Bottom);

    mFilterField = new QLineEdit(mContent);
    mFilterField->setObjectName(QStringLiteral("FilterField"));
    mFilterField->setPlaceholderText(QStringLiteral("Filter tools"));
    mFilterField->setClearButtonEnabled(true);
    mAnchors->Add(mFilterField, QRect(12, 12, 208, 22), E::Left | E::Top);

    mToolViewButton = new SegmentedButton({QStringLiteral("All"), QStringLiteral("\u2665 Favorites")}, mContent);
    mToolViewButton->setObjectName(QStringLiteral("ToolViewButton"));
    mToolViewButton->setToolTip(QStringLiteral("Show all tools or only your favorites"));
    mAnchors->Add(mToolViewButton, QRect(12, 46, 208, 24), E::Left | E::Top);

    mHeaderIcon = new HeaderIconCanvas(mContent);
    mHeaderIcon->setObjectName(QStringLiteral("HeaderIcon"));
    mAnchors->Add(mHeaderIcon, QRect(256, 18, 36, 36), E::Left | E::Top);

    mFavoriteButton = new FavoriteButtonCanvas(mContent, this);
    mFavoriteButton->setObjectName(QStringLiteral("FavoriteButton"));
    mAnchors->Add(mFavoriteButton, QRect(948, 18, 32, 32), E::Right | E::Top);

    mTitleLabel = new QLabel(mContent);
    mTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    // Plain text, so that a name containing "<" shows as written and is not read as markup.
    mTitleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = mTitleLabel->font();
    titleFont.setBold(true);
    // Size 22 where the label's 28 px hold the descenders too (g, p, y);
    // a font with taller lines gets the size that fits.
    for (double size = 22; size > 12; size -= 0.5) {
        titleFont.setPointSizeF(size);
        const QFontMetricsF fm(titleFont);
        if (fm.ascent() + fm.descent() <= 28)
            break;
    }
    mTitleLabel->setFont(titleFont);
    mAnchors->Add(mTitleLabel, QRect(304, 14, 636, 28), E::Left | E::Right | E::Top);

    // One line: a description longer than the header's width (at the
    // smallest window) ends in "..." and shows whole in its tooltip.
    mDescLabel = new StatusLine(mContent);
    mDescLabel->setObjectName(QStringLiteral("DescLabel"));
    mDescLabel->setTextFormat(Qt::PlainText);
    mAnchors->Add(mDescLabel, QRect(304, 44, 636, 20), E::Left | E::Right | E::Top);

    mToolPanel = new QWidget(mContent);
    mToolPanel->setObjectName(QStringLiteral("ToolPanel"));
    mToolPanel->setFocusPolicy(Qt::NoFocus);
    mAnchors->Add(mToolPanel, QRect(244, 72, 744, 716), E::Left | E::Right | E::Top | E::Bottom);

    mEmptyLabel = new QLabel(QStringLiteral("Choose a tool from the list."), mContent);
    mEmptyLabel->setObjectName(QStringLiteral("EmptyLabel"));
    mEmptyLabel->setTextFormat(Qt::PlainText);
    mEmptyLabel->setAlignment(Qt::AlignCenter);
    mAnchors->Add(mEmptyLabel, QRect(244, 380, 744, 20), E::Left | E::Right | E::Top);

    // Tab moves on from the filter field, past the sidebar's list.
    mSidebar->setFocusPolicy(Qt::ClickFocus);

    connect(mSidebar, &ToolSidebar::ToolChosen, this, &MainWindow::Sidebar_ToolChosen);
    connect(mSidebar, &ToolSidebar::FavoriteToggled, this, &MainWindow::Sidebar_FavoriteToggled);
    connect(mFilterField, &QLineEdit::textChanged, this, &MainWindow::FilterField_TextChanged);
    connect(mToolViewButton, &SegmentedButton::Pressed, this, &MainWindow::ToolViewButton_Pressed);

    // Each resize starts the timer anew, so the full arrangement runs once resizing has paused for
    // 150 ms. Resizes at 0, 50 and 100 ms lead to a single call at about 250 ms.
    mResizedTimer.setSingleShot(true);
    mResizedTimer.setInterval(150);
    connect(&mResizedTimer, &QTimer::timeout, this, &MainWindow::ArrangeAllViews);

    // The panel's views always fill it.
    mToolPanel->installEventFilter(this);

    resize(DesignWidth, DesignHeight + menuBar()->sizeHint().height());
    // Has to be last: it uses the sidebar, labels, anchors and menu bar made above.
    Event_Opening();
}

MainWindow::~MainWindow()
{
    // The test keeps an older window, destroyed late, from clearing the pointer to a newer one.
    if (gMainWindow == this)
        gMainWindow = nullptr;
}

QWidget* MainWindow::HeaderIcon() const
{
    return mHeaderIcon;
}

QWidget* MainWindow::FavoriteButton() const
{
    return mFavoriteButton;
}

QAction* MainWindow::MenuItem(const QString& name) const
{
    return MainMenuBar::Instance().Item(name);
}

void MainWindow::Event_Opening()
{
    mViews.clear();
    QPalette pal = mDescLabel->palette();
    pal.setColor(QPalette::WindowText, kDescColor);
    mDescLabel->setPalette(pal);
    // The switch is set before PopulateList reads it below.
    mToolViewButton->SetSelectedSegmentIndex(int(Settings::GetInteger(QStringLiteral("sidebarView"), 0)));
    RestoreFrame();
    if (Settings::GetInteger(QStringLiteral("sidebarHidden"), 0) == 1)
        SetSidebarHidden(true);
    ITool* tool = ToolRegistry::Find(Settings::GetString(QStringLiteral("lastTool"), QString()));
    // A missing or unknown stored name falls back to the first registered tool. With no tools at
    // all, nothing is displayed and the "Choose a tool" label stays visible.
    if (!tool && !ToolRegistry::All().empty())
        tool = ToolRegistry::All().front();
    if (tool)
        DisplayTool(tool);
    // Follows DisplayTool so that the list is built with the current tool already known.
    PopulateList(QString());
    UpdateTitle();
}

bool MainWindow::IsOnScreen(qint64 x, qint64 y, const QList<QRect>& areas)
{
    for (const QRect& a : areas) {
        const qint64 al = a.left(), at = a.top(), aw = a.width(), ah = a.height();
        // Tests the window's top-left corner only. It may lie up to 50 px left of an area but must
        // be more than 100 px short of its right and bottom ends. For an area of 1920 by 1080 at
        // 0,0 this accepts x from -50 to 1819 and y from 0 to 979.
        if (al - 50 <= x && x < al + aw - 100 && at <= y && y < at + ah - 100)
            return true;
    }
    return false;
}

QRect MainWindow::ComputeFrame(const QList<QRect>& areas, qint64 x, qint64 y, qint64 w, qint64 h, QSize current)
{
    // The first area counts as the main screen; RestoreFrame puts the primary one there. The fixed
    // size serves when no screen is reported.
    const QRect main = areas.isEmpty() ? QRect(0, 0, 1920, 1080) : areas.first();
    const qint64 al = main.left(), at = main.top(), aw = main.width(), ah = main.height();
    // Settings that were never stored read as 0, so a first start fails the size test and gets the
    // centred frame below. A stored frame keeps its position, but its size is capped by the main
    // area even when it lies on another screen. These checks also bring the 64-bit settings into
    // range before the casts to int.
    if (w >= MinWidth && h >= MinHeight && IsOnScreen(x, y, areas))
        return QRect(int(x), int(y), int(std::min(w, aw)), int(std::min(h, ah - 60)));
    // The minimum size wins over the screen size. For a 1920 by 1080 area at 0,0 and a current
    // size of 1000 by 800, no smaller than the minimums, left is (1920 - 1000) / 2 = 460 and top
    // is (1080 - 800 - 60) / 2 + 10 = 120.
    const qint64 width = std::max<qint64>(MinWidth, std::min<qint64>(current.width(), aw));
    const qint64 height = std::max<qint64>(MinHeight, std::min<qint64>(current.height(), ah - 60));
    const qint64 left = al + (aw - width) / 2;
    // Clamped at 0 so that a window taller than the area runs off the bottom and not the top.
    const qint64 top = std::max<qint64>(0, (ah - height - 60) / 2) + at + 10;
    return QRect(int(left), int(top), int(width), int(height));
}

void MainWindow::RestoreFrame()
{
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    // The primary screen is already in the list, so it is skipped here.
    for (QScreen* s : QGuiApplication::screens()) {
        if (s != QGuiApplication::primaryScreen())
            areas << s->availableGeometry();
    }
    const QRect frame = ComputeFrame(areas,
                                     Settings::GetInteger(QStringLiteral("windowLeft"), 0),
                                     Settings::GetInteger(QStringLiteral("windowTop"), 0),
                                     Settings::GetInteger(QStringLiteral("windowWidth"), 0),
                                     Settings::GetInteger(QStringLiteral("windowHeight"), 0),
                                     mContent->size());
    // The stored frame is the content area; the menu bar sits above it.
    const int barHeight = menuBar()->sizeHint().height();
    move(frame.topLeft());
    resize(frame.width(), frame.height() + barHeight);
}

void MainWindow::SetSidebarHidden(bool hidden)
{
    // Needed because the shifts below are relative: hiding twice would move the header and panel
    // left by two sidebar widths.
    if (hidden == mSidebarHidden)
        return;
    const int d = hidden ? -SidebarWidth : SidebarWidth;
    mSidebar->setVisible(!hidden);
    mFilterField->setVisible(!hidden);
    mToolViewButton->setVisible(!hidden);
    // The icon moves as a whole and keeps its size, while the widgets in the loop move only their
    // left edge and so gain or lose the sidebar's width. The design rectangles themselves change,
    // and the opposite call adds the same amount back, which restores them exactly.
    QRect r = mAnchors->Design(mHeaderIcon);
    r.moveLeft(r.left() + d);
    mAnchors->SetDesign(mHeaderIcon, r);
    for (QWidget* w : {static_cast<QWidget*>(mTitleLabel), static_cast<QWidget*>(mDescLabel),
                       static_cast<QWidget*>(mEmptyLabel), mToolPanel}) {
        QRect design = mAnchors->Design(w);
        design.setLeft(design.left() + d); // the right edge stays
        mAnchors->SetDesign(w, design);
    }
    mSidebarHidden = hidden;
    if (QAction* item = MenuItem(QStringLiteral("ViewToggleSidebar")))
        item->setText(hidden ? QStringLiteral("Show Sidebar") : QStringLiteral("Hide Sidebar"));
    Settings::SetInteger(QStringLiteral("sidebarHidden"), hidden ? 1 : 0);
    Settings::Save();
    // The panel's width depends on the sidebar, so cached views lay out their controls again,
    // including the hidden ones.
    ArrangeAllViews();
}

void MainWindow::UpdateTitle()
{
    if (!mCurrentTool)
        setWindowTitle(QStringLiteral("Gearloft"));
    else
        setWindowTitle(QStringLiteral("Gearloft") + QStringLiteral(" - ") + mCurrentTool->ToolName());
}

QString MainWindow::CurrentToolName() const
{
    return mCurrentTool ? mCurrentTool->ToolName() : QString();
}

ToolView* MainWindow::CachedView(const QString& toolName) const
{
    // Uses the same lower-case key as DisplayTool; the result is null until the tool has been
    // displayed once.
    return mViews.value(toolName.toLower(), nullptr);
}

void MainWindow::DisplayTool(ITool* tool)
{
    if (!tool)
        return;
    const QString key = tool->ToolName().toLower();
    ToolView* view = mViews.value(key, nullptr);
    if (!view) {
        // Create the view before hiding the current one, so a tool without
        // a view never leaves a blank panel under the old header.
        view = tool->CreateView();
        // Leaves the old view, header and mCurrentTool untouched. Callers find out that the tool
        // was refused by comparing mCurrentTool with the one they asked for.
        if (!view)
            return;
        // CreateView hands over ownership, and the panel takes it as parent. The view is sized and
        // cached before Open, so a call back into DisplayTool from Open finds this view instead of
        // creating another. Open runs once per view, not each time it is shown.
        view->setParent(mToolPanel);
        view->setGeometry(0, 0, mToolPanel->width(), mToolPanel->height());
        mViews.insert(key, view);
        view->hide();
        view->Open();
    }
    if (mCurrentView)
        mCurrentView->hide();
    view->setGeometry(0, 0, mToolPanel->width(), mToolPanel->height());
    view->show();
    // Comes after the geometry is set, since the controls are arranged for the panel's present
    // size.
    view->ArrangeControls();
    mCurrentView = view;
    mCurrentTool = tool;
    mEmptyLabel->hide();
    mTitleLabel->setText(tool->ToolName());
    mDescLabel->setText(tool->Description());
    mHeaderIcon->Tool = tool;
    mHeaderIcon->update();
    mFavoriteButton->update();
    UpdateTitle();
    Settings::SetString(QStringLiteral("lastTool"), tool->ToolName());
    Settings::Save();
    // This item is not auto-enabled, so its state must be refreshed with each change of view.
    if (QAction* open = MenuItem(QStringLiteral("FileOpenFile")))
        open->setEnabled(view->CanOpenFile());
    if (mServices)
        mServices->RefreshToolsMenuChecks();
}

void MainWindow::ShowTool(const QString& name, const QString& text)
{
    ITool* tool = ToolRegistry::Find(name);
    if (!tool)
        return;
    DisplayTool(tool);
    // DisplayTool may have refused a tool without a view. mCurrentView would then belong to
    // another tool, and the text must not reach it.
    if (!text.isEmpty() && mCurrentTool == tool)
        tool->ReceiveText(mCurrentView, text);
    // Clearing the field emits textChanged at once, and the flag stops that from building the list
    // an extra time. PopulateList is called directly because no signal comes when the field was
    // already empty.
    mIgnoreFilter = true;
    mFilterField->setText(QString());
    mIgnoreFilter = false;
    PopulateList(QString());
}

void MainWindow::PopulateList(const QString& filter)
{
    const ToolRegistry::ToolList source = filter.trimmed().isEmpty() ? ToolRegistry::All() : ToolRegistry::Search(filter);
    if (mToolViewButton->SelectedSegmentIndex() == 1) {
        // The outer loop runs over the sorted names, so the favourites keep that order whatever
        // the order of the source. The source decides which remain: with favourites A and B and a
        // filter that finds only B, just B is listed.
        const QStringList names = Favorites::SortedNames();
        ToolRegistry::ToolList favorites;
        for (const QString& name : names) {
            for (ITool* t : source) {
                if (t->ToolName() == name) {
                    favorites.push_back(t);
                    break;
                }
            }
        }
        // An empty list has two causes here: without a filter there are no favourites to show,
        // with one the filter may have excluded them.
        const QString empty = filter.trimmed().isEmpty()
                                  ? QStringLiteral("No favorites yet.|Click the heart on a tool|to add it here.")
                                  : QStringLiteral("No favorites match.");
        mSidebar->SetTools(favorites, mCurrentTool, false, empty);
    } else {
        mSidebar->SetTools(source, mCurrentTool, true, QStringLiteral("No tools match"));
    }
}

void MainWindow::ToggleFavorite(ITool* tool)
{
    if (!tool)
        return;
    // The change is stored first because everything after it reads the favourites again. The
    // filter text is passed on so that the user's search survives, and the heart is repainted in
    // case this is the tool in the header.
    Favorites::Toggle(tool->ToolName());
    if (mServices)
        mServices->FavoritesChanged();
    PopulateList(mFilterField->text());
    mFavoriteButton->update();
}

void MainWindow::Sidebar_ToolChosen(ITool* tool)
{
    DisplayTool(tool);
    // A tool without a view is not shown: mark the current one again.
    if (tool != mCurrentTool)
        PopulateList(mFilterField->text());
}

void MainWindow::Sidebar_FavoriteToggled(ITool* tool)
{
    ToggleFavorite(tool);
}

void MainWindow::FilterField_TextChanged(const QString& text)
{
    if (!mIgnoreFilter)
        PopulateList(text);
}

void MainWindow::ToolViewButton_Pressed(int index)
{
    Settings::SetInteger(QStringLiteral("sidebarView"), index);
    Settings::Save();
    // PopulateList reads the switch itself and not the index passed here, so the button must have
    // updated its selection before it emits Pressed.
    PopulateList(mFilterField->text());
}

void MainWindow::ArrangeAllViews()
{
    for (ToolView* v : std::as_const(mViews))
        v->ArrangeControls();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Only the visible view follows each step of a resize, which keeps dragging cheap; the timer
    // brings the hidden ones up to date afterwards.
    if (mCurrentView)
        mCurrentView->ArrangeControls();
    mResizedTimer.start();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mToolPanel && event->type() == QEvent::Resize) {
        // The views are in no layout, so they are sized by hand. Hidden ones are included and
        // already fit when they are next shown.
        for (ToolView* v : std::as_const(mViews))
            v->setGeometry(0, 0, mToolPanel->width(), mToolPanel->height());
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    const QSize size = mContent->size();
    // A frame below the minimum is not stored, so the last usable one stays in the settings;
    // ComputeFrame would reject it anyway. Width and height are those of the content, because
    // RestoreFrame adds the menu bar's height again.
    if (size.width() >= MinWidth && size.height() >= MinHeight) {
        Settings::SetInteger(QStringLiteral("windowLeft"), geometry().left());
        Settings::SetInteger(QStringLiteral("windowTop"), geometry().top());
        Settings::SetInteger(QStringLiteral("windowWidth"), size.width());
        Settings::SetInteger(QStringLiteral("windowHeight"), size.height());
        Settings::Save();
    }
    QMainWindow::closeEvent(event);
}

bool MainWindow::MenuAction(const QString& name)
{
    // A known name counts as handled even when there is nothing to act on, such as no current
    // view. Only an unknown name returns false, which lets Route go on to the application.
    if (name == QLatin1String("FileOpenFile")) {
        if (mCurrentView)
            mCurrentView->OpenFile();
    } else if (name == QLatin1String("ViewFilter")) {
        // The sidebar has to be visible first, since a hidden field cannot take the keyboard
        // focus.
        SetSidebarHidden(false);
        mFilterField->setFocus(Qt::ShortcutFocusReason);
    } else if (name == QLatin1String("ViewToggleSidebar")) {
        SetSidebarHidden(!mSidebarHidden);
    } else if (name == QLatin1String("WindowMinimize")) {
        showMinimized();
    } else if (name == QLatin1String("WindowMaximize")) {
        showMaximized();
    } else if (name == QLatin1String("HelpAboutGearloft")) {
        if (auto make = AboutHooks::Current().AboutWindow) {
            // The hook may return no window.
            if (QWidget* about = make()) {
                about->show();
                about->raise();
                about->activateWindow();
            }
        }
    } else if (name == QLatin1String("HelpCheckForUpdates")) {
        if (auto check = AboutHooks::Current().CheckNow)
            check();
    } else if (name == QLatin1String("HelpReportBug")) {
        Feedback::Open(QStringLiteral("bug"));
    } else if (name == QLatin1String("HelpSuggestTool")) {
        Feedback::Open(QStringLiteral("suggestion"));
    } else {
        return false;
    }
    return true;
}

bool MainWindow::MenuItemEnabled(const QString& name)
{
    // Must name the same items as MenuAction, apart from the two tested below. An auto-enabled
    // item missing here would be greyed in its open menu although MenuAction could carry it out.
    static const QStringList handled = {
        QStringLiteral("FileOpenFile"), QStringLiteral("ViewFilter"), QStringLiteral("ViewToggleSidebar"),
        QStringLiteral("WindowMinimize"), QStringLiteral("WindowMaximize"),
        QStringLiteral("HelpReportBug"), QStringLiteral("HelpSuggestTool")};
    // These two depend on hooks that may be unset, in which case MenuAction would do nothing, so
    // the items are greyed.
    if (name == QLatin1String("HelpAboutGearloft"))
        return bool(AboutHooks::Current().AboutWindow);
    if (name == QLatin1String("HelpCheckForUpdates"))
        return bool(AboutHooks::Current().CheckNow);
    return handled.contains(name);
}
