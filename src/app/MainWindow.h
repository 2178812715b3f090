#pragma once
// The one main window: sidebar with filter and list switch on the left, the
// tool header and the panel holding the current tool's view on the right.
#include "ui/AnchorLayout.h"
#include "app/ITool.h"
#include "app/AppServices.h"
#include "ui/MenuRouting.h"
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QRect>
#include <QTimer>

class QLabel;
class QLineEdit;
class ToolSidebar;
class ToolView;
class SegmentedButton;
class HeaderIconCanvas;
class FavoriteButtonCanvas;

class MainWindow : public QMainWindow, public IMenuHandler {
    Q_OBJECT
public:
    static constexpr int DesignWidth = 1000;
    static constexpr int DesignHeight = 800;
    static constexpr int MinWidth = 940;
    static constexpr int MinHeight = 680;
    static constexpr int SidebarWidth = 232;

    // The one main window, created (and opened) on first use.
    static MainWindow* Instance();
    static MainWindow* Existing();

    // The window asks `services` (the running application by default) to
    // tick the current tool in the Tools menu and to follow favourites.
    explicit MainWindow(IAppServices* services = IAppServices::Running());
    ~MainWindow() override;

    void ShowTool(const QString& name, const QString& text);
    QString CurrentToolName() const;
    ITool* CurrentTool() const { return mCurrentTool; }
    ToolView* CurrentView() const { return mCurrentView; }
    ToolView* CachedView(const QString& toolName) const;
    bool SidebarHidden() const { return mSidebarHidden; }

    // Controls.
    ToolSidebar* Sidebar() const { return mSidebar; }
    QLineEdit* FilterField() const { return mFilterField; }
    SegmentedButton* ToolViewButton() const { return mToolViewButton; }
    QWidget* HeaderIcon() const;
    QWidget* FavoriteButton() const;
    QLabel* TitleLabel() const { return mTitleLabel; }
    QLabel* DescLabel() const { return mDescLabel; }
    QWidget* ToolPanel() const { return mToolPanel; }
    QLabel* EmptyLabel() const { return mEmptyLabel; }
    // The content area (window without its menu bar).
    QWidget* Content() const { return mContent; }

    void SetSidebarHidden(bool hidden);
    void PopulateList(const QString& filter);
    void ToggleFavorite(ITool* tool);
    IAppServices* AppServices() const { return mServices; }
    void SetAppServices(IAppServices* services) { mServices = services; }

    // Frame arithmetic on the displays' available areas, first = main.
    static bool IsOnScreen(qint64 x, qint64 y, const QList<QRect>& areas);
    static QRect ComputeFrame(const QList<QRect>& areas, qint64 x, qint64 y, qint64 w, qint64 h, QSize current);

    bool MenuAction(const QString& itemName) override;
    bool MenuItemEnabled(const QString& itemName) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Event_Opening();
    void RestoreFrame();
    void DisplayTool(ITool* tool);
    void UpdateTitle();
    void Sidebar_ToolChosen(ITool* tool);
    void Sidebar_FavoriteToggled(ITool* tool);
    void FilterField_TextChanged(const QString& text);
    void ToolViewButton_Pressed(int index);
    void ArrangeAllViews();
    QAction* MenuItem(const QString& name) const;

    IAppServices* mServices = nullptr;
    QWidget* mContent = nullptr;
    AnchorLayout* mAnchors = nullptr;
    ToolSidebar* mSidebar = nullptr;
    QLineEdit* mFilterField = nullptr;
    SegmentedButton* mToolViewButton = nullptr;
    HeaderIconCanvas* mHeaderIcon = nullptr;
    FavoriteButtonCanvas* mFavoriteButton = nullptr;
    QLabel* mTitleLabel = nullptr;
    QLabel* mDescLabel = nullptr;
    QWidget* mToolPanel = nullptr;
    QLabel* mEmptyLabel = nullptr;

    QHash<QString, ToolView*> mViews; // keys lower-cased: names compare ignoring case
    ITool* mCurrentTool = nullptr;
    ToolView* mCurrentView = nullptr;
    bool mSidebarHidden = false;
    bool mIgnoreFilter = false;
    QTimer mResizedTimer;
};
