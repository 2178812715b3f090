/*
 * Builds one menu tree for all windows and decides by item name who carries out a choice. A
 * triggered item goes to Route, which asks the focused widget, the standard edit commands, the
 * window and the running application in turn, and stops at the first that answers true. IsHandled
 * asks the same chain whether the item would be handled, and UpdateEnabled uses that to grey items
 * while their menu is open. The two chains must keep the same order and names, or an item could
 * look enabled and do nothing.
 */
#include "app/MainMenuBar.h"
#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "ui/MenuRouting.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <functional>

namespace {
// Key of a dynamic property on the action. An action that never had it set reads as false, so its
// enabled state is left alone.
const char* kAutoEnable = "gearloftAutoEnable";

bool ClipboardHasText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}
} // namespace

namespace StandardEdit {

bool Handles(QWidget* w, const QString& name)
{
    // A widget with a handler of its own says first.
    if (auto* handler = dynamic_cast<IMenuHandler*>(w); handler && handler->MenuItemEnabled(name))
        return true;
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        const bool editable = !line->isReadOnly();
        if (name == QLatin1String("EditUndo")) return editable && line->isUndoAvailable();
        if (name == QLatin1String("EditCut") || name == QLatin1String("EditClear"))
            return editable && line->hasSelectedText();
        // QLineEdit copies only in Normal echo mode, so Copy is not offered for a password field
        // even when text is selected.
        if (name == QLatin1String("EditCopy")) return line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        if (name == QLatin1String("EditPaste")) return editable && ClipboardHasText();
        if (name == QLatin1String("EditSelectAll")) return !line->text().isEmpty();
        return false;
    }
    // QPlainTextEdit and QTextEdit share no base class with these methods, so each branch gathers
    // its state into the same locals and one set of rules below serves both.
    QTextCursor cursor;
    bool readOnly = true;
    bool undo = false;
    bool empty = true;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        cursor = plain->textCursor();
        readOnly = plain->isReadOnly();
        undo = plain->document()->isUndoAvailable();
        empty = plain->document()->isEmpty();
    } else if (auto* rich = qobject_cast<QTextEdit*>(w)) {
        cursor = rich->textCursor();
        readOnly = rich->isReadOnly();
        undo = rich->document()->isUndoAvailable();
        empty = rich->document()->isEmpty();
    } else {
        return false;
    }
    if (name == QLatin1String("EditUndo")) return !readOnly && undo;
    if (name == QLatin1String("EditCut") || name == QLatin1String("EditClear"))
        return !readOnly && cursor.hasSelection();
    if (name == QLatin1String("EditCopy")) return cursor.hasSelection();
    if (name == QLatin1String("EditPaste")) return !readOnly && ClipboardHasText();
    if (name == QLatin1String("EditSelectAll")) return !empty;
    return false;
}

bool Perform(QWidget* w, const QString& name)
{
    if (auto* handler = dynamic_cast<IMenuHandler*>(w); handler && handler->MenuAction(name))
        return true;
    // The availability rules are checked again because a shortcut can arrive without the menu
    // having been opened. A widget with nothing to copy answers false here, which lets Route go on
    // to the window.
    if (!Handles(w, name))
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (name == QLatin1String("EditUndo")) line->undo();
        else if (name == QLatin1String("EditCut")) line->cut();
        else if (name == QLatin1String("EditCopy")) line->copy();
        else if (name == QLatin1String("EditPaste")) line->paste();
        else if (name == QLatin1String("EditClear")) line->del();
        else if (name == QLatin1String("EditSelectAll")) line->selectAll();
        return true;
    }
    // A generic lambda, since the two editor classes have the same method names but no common base
    // that declares them. For EditClear, textCursor() returns a copy of the cursor, yet the copy
    // edits the same document, so the selected text does disappear from the editor.
    auto act = [&](auto* edit) {
        if (name == QLatin1String("EditUndo")) edit->undo();
        else if (name == QLatin1String("EditCut")) edit->cut();
        else if (name == QLatin1String("EditCopy")) edit->copy();
        else if (name == QLatin1String("EditPaste")) edit->paste();
        else if (name == QLatin1String("EditClear")) edit->textCursor().removeSelectedText();
        else if (name == QLatin1String("EditSelectAll")) edit->selectAll();
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        act(plain);
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        act(rich);
    return true;
}

} // namespace StandardEdit

namespace {
// The window whose handlers come second. Without a window manager (or while
// no window has been activated yet) no window is active; the main window,
// which owns the menu bar, stands in then.
QWidget* ActiveWindow()
{
    if (QWidget* window = QApplication::activeWindow())
        return window;
    // Existing never creates a window, so the result may be null and both callers test it.
    return MainWindow::Existing();
}
} // namespace

MainMenuBar& MainMenuBar::Instance()
{
    // Built on the first call and not deleted here, so the menus outlive the windows that show
    // them. The lookup is registered after construction and calls Instance again when it is used;
    // calling Instance from inside the constructor would re-enter this initialiser, which C++
    // leaves undefined.
    static MainMenuBar* bar = [] {
        auto* created = new MainMenuBar();
        MenuRouting::SetItemLookup([](const QString& name) -> const QAction* { return MainMenuBar::Instance().Item(name); });
        return created;
    }();
    return *bar;
}

MainMenuBar::MainMenuBar()
{
    // File
    mFile = AddMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    // Not auto-enabled: MainWindow::DisplayTool sets this item from the view's CanOpenFile, and
    // UpdateEnabled would otherwise overwrite that each time the menu opens.
    AddItem(mFile, QStringLiteral("FileOpenFile"), QStringLiteral("&Open File\u2026"), QStringLiteral("Ctrl+O"), false);
    QAction* quit = AddItem(mFile, QStringLiteral("FileQuit"), QStringLiteral("E&xit"), QString());
    // On macOS the role moves the item into the application menu; elsewhere it stays where it is
    // added.
    quit->setMenuRole(QAction::QuitRole);
    // Edit
    mEdit = AddMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    AddItem(mEdit, QStringLiteral("EditUndo"), QStringLiteral("&Undo"), QStringLiteral("Ctrl+Z"));
    AddSeparator(mEdit, QStringLiteral("EditSeparator1"));
    AddItem(mEdit, QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QStringLiteral("Ctrl+X"));
    AddItem(mEdit, QStringLiteral("EditCopy"), QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"));
    AddItem(mEdit, QStringLiteral("EditPaste"), QStringLiteral("&Paste"), QStringLiteral("Ctrl+V"));
    AddItem(mEdit, QStringLiteral("EditClear"), QStringLiteral("&Delete"), QString());
    AddSeparator(mEdit, QStringLiteral("EditSeparator2"));
    AddItem(mEdit, QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"), QStringLiteral("Ctrl+A"));
    AddSeparator(mEdit, QStringLiteral("EditSeparator3"));
    AddItem(mEdit, QStringLiteral("EditPasteAndDetect"), QStringLiteral("Paste and &Detect"), QString());
    // View
    mView = AddMenu(QStringLiteral("ViewMenu"), QStringLiteral("View"));
    AddItem(mView, QStringLiteral("ViewToggleSidebar"), QStringLiteral("Hide Sidebar"), QStringLiteral("Ctrl+B"));
    AddItem(mView, QStringLiteral("ViewFilter"), QStringLiteral("&Filter"), QStringLiteral("Ctrl+F"));
    // Tools
    mTools = AddMenu(QStringLiteral("ToolsMenu"), QStringLiteral("Tools"));
    // Made without AddMenu because an entry in mMenus would also put it in the bar as a top-level
    // menu. It therefore has no show and hide handlers, but Item still finds it by walking down
    // from the Tools menu.
    mToolsAll = new QMenu(QStringLiteral("All"));
    mToolsAll->setObjectName(QStringLiteral("ToolsAllMenu"));
    QAction* all = mToolsAll->menuAction();
    all->setObjectName(QStringLiteral("ToolsAll"));
    SetAutoEnable(all, true);
    mTools->addAction(all);
    // Window
    mWindow = AddMenu(QStringLiteral("WindowMenu"), QStringLiteral("Window"));
    AddItem(mWindow, QStringLiteral("WindowMinimize"), QStringLiteral("Minimize"), QStringLiteral("Ctrl+M"));
    AddItem(mWindow, QStringLiteral("WindowMaximize"), QStringLiteral("Maximize"), QString());
    // Help
    mHelp = AddMenu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
    QAction* about = AddItem(mHelp, QStringLiteral("HelpAboutGearloft"), QStringLiteral("About Gearloft"), QString());
    about->setMenuRole(QAction::AboutRole);
    AddItem(mHelp, QStringLiteral("HelpCheckForUpdates"), QStringLiteral("Check for Updates\u2026"), QString());
    AddSeparator(mHelp, QStringLiteral("UntitledSeparator0"));
    AddItem(mHelp, QStringLiteral("HelpReportBug"), QStringLiteral("Report a Bug\u2026"), QString());
    AddItem(mHelp, QStringLiteral("HelpSuggestTool"), QStringLiteral("Suggest a Tool\u2026"), QString());

}

QMenu* MainMenuBar::AddMenu(const QString& name, const QString& caption)
{
    // The menu has no parent, because several window bars may show it and none of them may delete
    // it.
    auto* menu = new QMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    SetAutoEnable(menu->menuAction(), true);
    // Items are evaluated while their menu is open; outside it they stay
    // enabled so shortcuts reach Route, which does nothing when no one
    // handles the item.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateEnabled(menu); });
    // A disabled QAction ignores its shortcut. Copy, greyed while the menu was open with nothing
    // selected, would leave its shortcut dead after the menu closed. Items with auto-enable off
    // keep the state they were given.
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator() && !a->menu() && IsAutoEnable(a))
                a->setEnabled(true);
        }
    });
    // The order of AddMenu calls is the order of the menus in each bar.
    mMenus << menu;
    return menu;
}

QAction* MainMenuBar::AddItem(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut, bool autoEnable)
{
    auto* action = new QAction(caption, menu);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    SetAutoEnable(action, autoEnable);
    menu->addAction(action);
    // The name is captured by value, since the reference parameter is gone by the time the item is
    // triggered. Changing the action's objectName later would not change what gets routed.
    connect(action, &QAction::triggered, this, [this, name] { Route(name); });
    return action;
}

QAction* MainMenuBar::AddSeparator(QMenu* menu, const QString& name)
{
    QAction* sep = menu->addSeparator();
    sep->setObjectName(name);
    SetAutoEnable(sep, true);
    return sep;
}

QMenuBar* MainMenuBar::CreateBar(QWidget* window)
{
    // The bar belongs to its window and goes with it. QMenuBar::addMenu does not take ownership of
    // a menu, so closing one window leaves the shared menus intact.
    auto* bar = new QMenuBar(window);
    for (QMenu* m : std::as_const(mMenus))
        bar->addMenu(m);
    return bar;
}

QVector<QMenu*> MainMenuBar::Menus() const
{
    return mMenus;
}

QAction* MainMenuBar::Item(const QString& name) const
{
    // Depth-first search, held in a std::function so that it can call itself. Only action names
    // are compared: "ToolsAll" is found among the Tools menu's actions, while "ToolsAllMenu" names
    // the QMenu object and is not looked at. The first match wins, so names must be unique over
    // the whole tree.
    std::function<QAction*(QMenu*)> walk = [&](QMenu* menu) -> QAction* {
        if (menu->menuAction()->objectName() == name)
            return menu->menuAction();
        for (QAction* a : menu->actions()) {
            if (a->objectName() == name)
                return a;
            if (a->menu()) {
                if (QAction* found = walk(a->menu()))
                    return found;
            }
        }
        return nullptr;
    };
    for (QMenu* m : mMenus) {
        if (QAction* found = walk(m))
            return found;
    }
    return nullptr;
}

bool MainMenuBar::IsAutoEnable(const QAction* item)
{
    return item->property(kAutoEnable).toBool();
}

void MainMenuBar::SetAutoEnable(QAction* item, bool on)
{
    item->setProperty(kAutoEnable, on);
}

bool MainMenuBar::IsHandled(const QString& name) const
{
    // Route carries out Quit itself, so the item needs no handler to be enabled.
    if (name == QLatin1String("FileQuit"))
        return true;
    if (QWidget* focus = QApplication::focusWidget()) {
        if (auto* h = dynamic_cast<IMenuHandler*>(focus)) {
            if (h->MenuItemEnabled(name))
                return true;
        }
        if (StandardEdit::Handles(focus, name))
            return true;
    }
    if (QWidget* window = ActiveWindow()) {
        if (auto* h = dynamic_cast<IMenuHandler*>(window)) {
            if (h->MenuItemEnabled(name))
                return true;
        }
    }
    // The application is asked last and its answer is final.
    if (IAppServices* app = IAppServices::Running())
        return app->MenuItemEnabled(name);
    return false;
}

bool MainMenuBar::Route(const QString& name)
{
    if (name == QLatin1String("FileQuit")) {
        // Closing the windows runs their close events, and MainWindow stores its position and size
        // there.
        QApplication::closeAllWindows();
        QApplication::quit();
        return true;
    }
    if (QWidget* focus = QApplication::focusWidget()) {
        if (auto* h = dynamic_cast<IMenuHandler*>(focus)) {
            if (h->MenuAction(name))
                return true;
        }
        // The focused text widget comes before the window, so edit commands act where the user is
        // typing. Take "EditCopy" with the filter field focused and nothing selected: Perform
        // returns false, MainWindow::MenuAction does not know the name, and the application is
        // asked last.
        if (StandardEdit::Perform(focus, name))
            return true;
    }
    if (QWidget* window = ActiveWindow()) {
        if (auto* h = dynamic_cast<IMenuHandler*>(window)) {
            if (h->MenuAction(name))
                return true;
        }
    }
    if (IAppServices* app = IAppServices::Running())
        return app->MenuAction(name);
    return false;
}

void MainMenuBar::UpdateEnabled(QMenu* menu) const
{
    for (QAction* a : menu->actions()) {
        // Submenus are not entered, and items with auto-enable off are controlled by other code.
        if (a->isSeparator() || a->menu() || !IsAutoEnable(a))
            continue;
        // An item without a name cannot be matched to a handler, and asking with an empty name
        // would grey it out unless someone claimed it.
        if (a->objectName().isEmpty())
            continue;
        a->setEnabled(IsHandled(a->objectName()));
    }
}
