#pragma once
// Waiting for a view's background run: returns once the runner is idle, its
// latest run (a run started meanwhile included) having ended. It has no time
// limit of its own: a run that never ends is the test's TIMEOUT to catch.
#include "toolkit/BackgroundRunner.h"
#include <QEventLoop>
#include <QSignalSpy>

// True when the latest run's result was delivered; false when it failed or
// was cancelled.
inline bool SettleRunner(BackgroundRunner* runner)
{
    if (!runner->IsBusy())
        return true;
    quint64 delivered = 0;
    QEventLoop loop;
    // Every run that ends, delivered or not, says so; the runner then says
    // whether a newer one is still under way.
    QObject::connect(runner, &BackgroundRunner::Finished, &loop, [&](quint64 generation) {
        delivered = generation;
        loop.quit();
    });
    QObject::connect(runner, &BackgroundRunner::Failed, &loop, [&] { loop.quit(); });
    QObject::connect(runner, &BackgroundRunner::Dropped, &loop, [&] { loop.quit(); });
    while (runner->IsBusy())
        loop.exec();
    return delivered == runner->Generation();
}
