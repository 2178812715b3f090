/*
 * Keeps one process-wide set of hooks, empty until Install replaces it as a whole; Current refers
 * to that same set.
 */
#include "app/AboutHooks.h"

namespace AboutHooks {
namespace {
Hooks& Stored()
{
    static Hooks hooks;
    return hooks;
}
} // namespace

void Install(const Hooks& hooks)
{
    Stored() = hooks;
}

const Hooks& Current()
{
    return Stored();
}

QString CurrentVersion()
{
    return QStringLiteral(GEARLOFT_VERSION);
}

} // namespace AboutHooks
