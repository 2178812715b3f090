#pragma once
// Waiting for a view's background run: returns once the runner's latest run
// has been delivered (bounded by a generous limit, no timing assumed).
#include "toolkit/BackgroundRunner.h"
#include <QSignalSpy>

inline bool SettleRunner(BackgroundRunner* runner)
{
    if (!runner->IsBusy())
        return true;
    QSignalSpy finished(runner, &BackgroundRunner::Finished);
    const quint64 latest = runner->Generation();
    for (;;) {
        for (const QList<QVariant>& args : finished) {
            if (args.at(0).toULongLong() == latest)
                return true;
        }
        if (!finished.wait(20000))
            return false;
    }
}
