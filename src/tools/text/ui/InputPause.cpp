#include "tools/text/ui/InputPause.h"

#include <QTimer>

InputPause::InputPause(QObject* parent, qsizetype threshold, std::function<void()> run)
    : QObject(parent), mThreshold(threshold), mRun(std::move(run)), mTimer(new QTimer(this))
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
