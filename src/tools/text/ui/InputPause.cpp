/*
 * Runs a callback at once for small inputs and after a quiet period for large ones, using one
 * single-shot timer.
 */
#include "tools/text/ui/InputPause.h"

#include "toolkit/KitView.h"

#include <QLabel>

#include <QTimer>

InputPause::InputPause(QObject* parent, qsizetype threshold, std::function<void()> run, KitView* view)
    : QObject(parent), mThreshold(threshold), mRun(std::move(run)), mView(view), mTimer(new QTimer(this))
{
    mTimer->setSingleShot(true);
    mTimer->setInterval(DelayMs);
    connect(mTimer, &QTimer::timeout, this, &InputPause::TimerFired);
}

void InputPause::Changed(qsizetype size)
{
    if (size < mThreshold) {
        // A text cut from large to small may have left a pause running, which would run the
        // callback a second time.
        mTimer->stop();
        mRun();
        return;
    }
    if (mView && mView->Runner()->IsBusy())
        mView->Runner()->Cancel();
    // Starting a running timer restarts it: keys 100 ms apart give one run, 300 ms after the last.
    mTimer->start();
}

void InputPause::Stop()
{
    mTimer->stop();
}

void InputPause::TimerFired()
{
    mTimer->stop();
    // Reading an edited large text takes a moment: say so first.
    if (mView) {
        mView->SetStatus(KitView::BusyText(), false);
        if (QLabel* status = mView->StatusLabel())
            status->repaint();
    }
    mRun();
}
