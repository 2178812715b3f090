/*
 * Registers callbacks in two places: the update manager gets one that opens a window for an
 * offered release, and the shell's hooks get three that start checks or return the About window.
 */
#include "about/AboutSubsystem.h"
#include "about/AboutWindow.h"
#include "about/UpdateManager.h"
#include "about/UpdateWindow.h"
#include "app/AboutHooks.h"

namespace AboutSubsystem {

void Install()
{
    UpdateManager::SetOfferFunction([](std::shared_ptr<const ReleaseFeed::Release> release, const QString& currentVersion) {
        auto* window = new UpdateWindow();
        // The release is moved from here, so the lambda must not read it afterwards.
        window->Configure(std::move(release), currentVersion);
        window->show();
        window->raise();
        window->activateWindow();
    });
    AboutHooks::Hooks hooks;
    hooks.CheckAtLaunch = [] { UpdateManager::CheckAtLaunch(); };
    hooks.CheckNow = [] { UpdateManager::CheckNow(); };
    hooks.AboutWindow = []() -> QWidget* { return AboutWindow::Instance(); };
    AboutHooks::Install(hooks);
}

} // namespace AboutSubsystem
