#pragma once
// Calls the shell makes into the About and update subsystem. That subsystem
// installs them at start-up; until then the launch check does nothing and
// the two Help items stay disabled.
#include <QString>
#include <functional>

class QWidget;

namespace AboutHooks {

struct Hooks {
    std::function<void()> CheckAtLaunch;
    std::function<void()> CheckNow;
    std::function<QWidget*()> AboutWindow;
};

void Install(const Hooks& hooks);
const Hooks& Current();
// "1.1.0": major, minor and bug version joined by ".".
QString CurrentVersion();

} // namespace AboutHooks
