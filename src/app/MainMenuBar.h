#pragma once
// The one menu tree, shared by every window. Items are QActions whose
// objectName is the item's unique name; handlers are bound to those names.
#include <QObject>
#include <QString>
#include <QVector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class MainMenuBar : public QObject {
    Q_OBJECT
public:
    static MainMenuBar& Instance();

    // A menu bar for `window` showing the shared menus.
    QMenuBar* CreateBar(QWidget* window);

    QMenu* FileMenu() const { return mFile; }
    QMenu* EditMenu() const { return mEdit; }
    QMenu* ViewMenu() const { return mView; }
    QMenu* ToolsMenu() const { return mTools; }
    QMenu* WindowMenu() const { return mWindow; }
    QMenu* HelpMenu() const { return mHelp; }
    // The "All" submenu of the Tools menu.
    QMenu* ToolsAllMenu() const { return mToolsAll; }

    // Finds an item at any depth by its name; nullptr when none has it.
    QAction* Item(const QString& name) const;
    QVector<QMenu*> Menus() const;

    // Whether the item enables itself by who handles it.
    static bool IsAutoEnable(const QAction* item);
    static void SetAutoEnable(QAction* item, bool on);

    // Routes a chosen item: focused widget, then active window, then the
    // application. Returns true when someone handled it.
    bool Route(const QString& name);
    bool IsHandled(const QString& name) const;
    // Re-evaluates every auto-enabled item of `menu`.
    void UpdateEnabled(QMenu* menu) const;

private:
    MainMenuBar();
    QMenu* AddMenu(const QString& name, const QString& caption);
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut, bool autoEnable = true);
    QAction* AddSeparator(QMenu* menu, const QString& name);

    QMenu* mFile = nullptr;
    QMenu* mEdit = nullptr;
    QMenu* mView = nullptr;
    QMenu* mTools = nullptr;
    QMenu* mWindow = nullptr;
    QMenu* mHelp = nullptr;
    QMenu* mToolsAll = nullptr;
    QVector<QMenu*> mMenus;
};

// Standard edit commands on Qt's own text widgets, for focused widgets
// that do not handle the items themselves.
namespace StandardEdit {
bool Handles(QWidget* widget, const QString& name);
bool Perform(QWidget* widget, const QString& name);
} // namespace StandardEdit
