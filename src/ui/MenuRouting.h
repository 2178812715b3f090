#pragma once
// Menu commands are bound to item names ("EditCopy", "FileOpenFile"...). A
// choice goes to the focused widget's handler, else the active window's,
// else the application's.
#include <QString>

class IMenuHandler {
public:
    virtual ~IMenuHandler() = default;
    // Returns true when the command was handled.
    virtual bool MenuAction(const QString& itemName) = 0;
    // Whether the item should be enabled while this handler is in charge.
    virtual bool MenuItemEnabled(const QString& itemName) { Q_UNUSED(itemName); return false; }
};

class QAction;

namespace MenuRouting {
// The menu bar's item for a name ("EditCopy"...), for controls that copy
// menu items into their own context menus. The shell installs the lookup;
// without one every item is missing (nullptr).
const QAction* Item(const QString& itemName);
void SetItemLookup(const QAction* (*lookup)(const QString& itemName));
} // namespace MenuRouting
