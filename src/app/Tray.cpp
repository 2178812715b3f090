/*
 * Runs the system tray icon and its menu, which offers the favourites, all tools under category
 * headers, and a few commands. Each entry that can be chosen carries a text tag, and Choose turns
 * the tag into an action: quitting, pasting, or activating the tool of that name. The menu is a
 * snapshot taken at construction, so Rebuild must be called for later changes in the favourites to
 * show. The icon exists only between Install and Remove, independently of the menu.
 */
#include "app/Tray.h"
#include "app/AppServices.h"
#include "app/Favorites.h"
#include "app/MainMenuBar.h"
#include "app/ToolRegistry.h"
#include "common/Ticks.h"
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

const char* TrayController::IconBase64()
{
    return "iVBORw0KGgoAAAANSUhEUgAAACAAAAAgCAYAAABzenr0AAAABGdBTUEAALGPC/xhBQAAACBjSFJNAAB6JgAAgIQAAPoAAACA6AAAdTAAAOpgAAA6mAAAF3CculE8AAAABmJLR0QA/wD/AP+gvaeTAAAAB3RJTUUH6gwNEigXjb376wAAAQhJREFUWMPtl7EOgjAQhr82LuJjmOjE+zAZZ19BRn0FZsLE+zhpwmOIIw4tpsFUW4OtJnwjXPpf/7trcoIByaFbARsgA5aMQwPUQNXm4mL+EIbwHCiA7UiiNkpg1+bi9khAi59GvLGLI2mbi5vUH4qA4mitAkDomp8DipusJarhYrGRqG6PRSYJW/shy5lP9HXvFrc4up8p3UO/Q/QEvErQY7PYtUQ/5YBIDl031m1eYXMtugNTAtYpePeYDHvE5/H5Dwd8p+Bd/DQFUwI/nUATUb+ZoTaWpyH69GHxpJZAFdGBSupdrYwgXra5uPRNuCNsLzRaU02BXhTTQE6U6L0QjO24J/R6fgenu0LXCBsDDAAAACV0RVh0ZGF0ZTpjcmVhdGUAMjAyNi0xMi0xM1QxODo0MDoyMyswMDowMMXIIg0AAAAldEVYdGRhdGU6bW9kaWZ5ADIwMjYtMTItMTNUMTg6NDA6MjMrMDA6MDC0lZqxAAAAAElFTkSuQmCC";
}

// The menu is built during construction, so the tool registry and the favourites must be usable by
// then.
TrayController::TrayController(IAppServices* services) : mServices(services), mRootMenu(MakeMenu())
{
}

TrayController::~TrayController()
{
    Remove();
}

QAction* TrayController::NewItem(QMenu* menu, const QString& caption, const QString& tag)
{
    // The menu owns the item, so both go together when Rebuild replaces the menu. The lambda keeps
    // its own copy of the tag.
    auto* item = new QAction(caption, menu);
    item->setData(tag);
    MainMenuBar::SetAutoEnable(item, false);
    item->setEnabled(true);
    menu->addAction(item);
    connect(item, &QAction::triggered, this, [this, tag] { Choose(tag); });
    return item;
}

std::unique_ptr<QMenu> TrayController::MakeMenu()
{
    auto root = std::make_unique<QMenu>(QStringLiteral("Gearloft"));
    const QStringList names = Favorites::SortedNames();
    if (names.isEmpty()) {
        QAction* none = root->addAction(QStringLiteral("No favorites yet"));
        MainMenuBar::SetAutoEnable(none, false);
        none->setEnabled(false);
    } else {
        for (const QString& name : names)
            NewItem(root.get(), name, name);
    }
    root->addSeparator();
    QMenu* all = root->addMenu(QStringLiteral("All Tools"));
    QString previous;
    for (ITool* tool : ToolRegistry::All()) {
        // A header is added wherever the category differs from the previous tool's, ignoring case,
        // so tools of one category must be adjacent to share one. Categories Text, text, Web give
        // TEXT with two tools, a separator, then WEB.
        if (QString::compare(tool->Category(), previous, Qt::CaseInsensitive) != 0) {
            if (!previous.isEmpty())
                all->addSeparator();
            QAction* header = all->addAction(tool->Category().toUpper());
            MainMenuBar::SetAutoEnable(header, false);
            header->setEnabled(false);
            previous = tool->Category();
        }
        NewItem(all, tool->ToolName(), tool->ToolName());
    }
    root->addSeparator();
    // The two underscored tags must match the strings compared in Choose. "Show Gearloft" has no
    // branch there and reaches ActivateTool with an empty name.
    NewItem(root.get(), QStringLiteral("Paste and Detect"), QStringLiteral("__paste__"));
    NewItem(root.get(), QStringLiteral("Show Gearloft"), QString());
    NewItem(root.get(), QStringLiteral("Quit Gearloft"), QStringLiteral("__quit__"));
    return root;
}

void TrayController::Install()
{
    // A second call changes nothing, and without a system tray mTrayIcon stays null, which Remove
    // accepts.
    if (mTrayIcon || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    QPixmap picture;
    picture.loadFromData(QByteArray::fromBase64(IconBase64()), "PNG");
    mTrayIcon = new QSystemTrayIcon(QIcon(picture), this);
    mTrayIcon->setToolTip(QStringLiteral("Gearloft"));
    connect(mTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason) {
        // The menu is looked up at each activation, so the icon shows the new one after a Rebuild
        // without being told.
        if (mRootMenu)
            mRootMenu->popup(QCursor::pos());
    });
    mTrayIcon->show();
}

void TrayController::Rebuild()
{
    // The new menu is complete before the assignment deletes the old one with its actions, so
    // pointers to those must not be kept.
    mRootMenu = MakeMenu();
}

void TrayController::Remove()
{
    if (!mTrayIcon)
        return;
    mTrayIcon->hide();
    delete mTrayIcon;
    // Lets a later Install create the icon again.
    mTrayIcon = nullptr;
}

void TrayController::Choose(const QString& tag)
{
    // 0.3 s is 18 ticks; compared in whole ticks so no rounding creeps in.
    const qint64 now = Ticks::Now();
    // Drops a quick repeat of the same choice: after one at tick 100, a repeat at 117 is ignored
    // and one at 118 runs. Ignored repeats do not update mLastTicks, so the wait counts from the
    // last accepted choice. A different tag passes at once, and mHasChosen lets the first choice
    // through.
    if (mHasChosen && QString::compare(tag, mLastTag, Qt::CaseInsensitive) == 0 && now - mLastTicks < 18)
        return;
    mHasChosen = true;
    mLastTag = tag;
    mLastTicks = now;
    if (tag == QLatin1String("__quit__")) {
        QApplication::closeAllWindows();
        QApplication::quit();
    } else if (tag == QLatin1String("__paste__")) {
        if (mServices)
            mServices->PasteAndDetect();
    } else if (mServices) {
        mServices->ActivateTool(tag);
    }
}
