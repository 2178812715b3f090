#include "tools/text/ui/InputPause.h"

#include "app/toolkit/BackgroundRunner.h"

#include <QTimer>

InputPause::InputPause(QObject* parent, qsizetype threshold, std::function<void()> run, BackgroundRunner* runner)
    : QObject(parent), mThreshold(threshold), mRun(std::move(run)), mRunner(runner), mTimer(new QTimer(this))
{
    mTimer->setSingleShot(true);
    mTimer->setInterval(DelayMs);
    connect(mTimer, &QTimer::timeout, this, &InputPause::TimerFired);
}

void InputPause::Changed(qsizetype size)
{
    if (size < mThreshold) {
        mTimer->stop();
        mRun();
        return;
    }
    if (mRunner && mRunner->IsBusy())
        mRunner->Cancel();
    mTimer->start();
}

void InputPause::Stop()
{
    mTimer->stop();
}

void InputPause::TimerFired()
{
    mTimer->stop();
    mRun();
}
