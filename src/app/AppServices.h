#pragma once
// What the shell's parts ask of the running application. The main window,
// the tray and the menu bar are given this instead of reaching for App.
#include "ui/MenuRouting.h"
#include <QString>

class IAppServices : public IMenuHandler {
public:
    virtual void PasteAndDetect() = 0;
    virtual void ActivateTool(const QString& name) = 0;
    // The current tool changed: tick it in the Tools menu.
    virtual void RefreshToolsMenuChecks() = 0;
    // The favourites changed: rebuild the Tools menu and the tray.
    virtual void FavoritesChanged() = 0;

    // The running application, null while there is none. Parts made without
    // services of their own are given these.
    static IAppServices* Running();

protected:
    static void SetRunning(IAppServices* services);
};
