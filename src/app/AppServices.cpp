/*
 * Holds one process-wide pointer to the running services, null until SetRunning stores one.
 */
#include "app/AppServices.h"

namespace {
IAppServices* gRunning = nullptr;
} // namespace

IAppServices* IAppServices::Running()
{
    return gRunning;
}

void IAppServices::SetRunning(IAppServices* services)
{
    gRunning = services;
}
