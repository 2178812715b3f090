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
