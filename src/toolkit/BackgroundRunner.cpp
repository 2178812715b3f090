/*
 * Runs at most one job at a time on the global thread pool and brings its result back to the
 * owner's thread. StartJob hands a job to Launch, or parks it in mPending while a worker is out;
 * the worker posts JobDone, which launches the parked job and then delivers, reports or drops the
 * ended one. A job is stale when its own cancel flag is set or its generation is no longer
 * mGeneration. Workers reach the runner only through the Link.
 */
#include "toolkit/BackgroundRunner.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThreadPool>

struct BackgroundRunner::Link {
    QMutex mutex;
    BackgroundRunner* owner = nullptr;
};

BackgroundRunner::BackgroundRunner(QObject* parent) : QObject(parent), mLink(std::make_shared<Link>())
{
    mLink->owner = this;
}

BackgroundRunner::~BackgroundRunner()
{
    if (mCancel)
        mCancel->store(true);
    // A worker posts under the lock, so after this no post names this object;
    // posts already queued die with it.
    QMutexLocker lock(&mLink->mutex);
    mLink->owner = nullptr;
}

void BackgroundRunner::DropPending()
{
    if (!mPending)
        return;
    mPending = nullptr;
    emit Dropped(mPendingGeneration);
}

void BackgroundRunner::Cancel()
{
    if (mCancel)
        mCancel->store(true);
    mCancel.reset();
    DropPending();
    // The bump makes a job still on a worker stale: with run 3 out, this gives 4, JobDone(3) emits
    // Dropped(3), and the next run is 5.
    ++mGeneration;
    SetBusy(false);
}

quint64 BackgroundRunner::RunJobNow(Job job)
{
    if (mCancel)
        mCancel->store(true);
    mCancel.reset();
    DropPending();
    const quint64 generation = ++mGeneration;
    SetBusy(false);
    const CancelFlag never(false);
    const std::function<void()> deliver = job(never);
    deliver();
    emit Finished(generation);
    return generation;
}

quint64 BackgroundRunner::StartJob(Job job)
{
    if (mCancel)
        mCancel->store(true);
    auto cancel = std::make_shared<CancelFlag>(false);
    mCancel = cancel;
    const quint64 generation = ++mGeneration;
    SetBusy(true);
    // mPendingGeneration still names the parked run here. With run 1 on a worker and 2 parked,
    // starting 3 emits Dropped(2), then parks 3.
    DropPending();
    emit Started(generation);
    if (mInFlight) {
        mPending = std::move(job);
        mPendingGeneration = generation;
    } else {
        Launch(std::move(job), cancel, generation);
    }
    return generation;
}

void BackgroundRunner::Launch(Job job, std::shared_ptr<CancelFlag> cancel, quint64 generation)
{
    mInFlight = true;
    std::shared_ptr<Link> link = mLink;
    QThreadPool::globalInstance()->start([job = std::move(job), cancel, link, generation]() mutable {
        std::function<void()> deliver;
        QString error;
        if (!cancel->load()) {
            try {
                deliver = job(*cancel);
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                // JobDone tells a failure by a non-empty error, so an empty what() needs a text.
                if (error.isEmpty())
                    error = QStringLiteral("unknown error");
            } catch (...) {
                error = QStringLiteral("unknown error");
            }
        }
        // The job (and what it captured) goes with this thread, not the UI's.
        job = nullptr;
        QMutexLocker lock(&link->mutex);
        BackgroundRunner* owner = link->owner;
        if (!owner)
            return;
        QMetaObject::invokeMethod(
            owner,
            [owner, generation, cancel, deliver = std::move(deliver), error] {
                // The flag is read when the queued call runs, so a cancel made after the post
                // still counts.
                owner->JobDone(generation, cancel->load(), deliver, error);
            },
            Qt::QueuedConnection);
    });
}

void BackgroundRunner::JobDone(quint64 generation, bool cancelled, const std::function<void()>& deliver,
                            const QString& error)
{
    mInFlight = false;
    if (mPending) {
        Job next = std::move(mPending);
        mPending = nullptr;
        // mCancel is the parked job's own flag: only the newest run stays parked, and cancelling
        // drops it.
        Launch(std::move(next), mCancel, mPendingGeneration);
    }
    if (cancelled || generation != mGeneration || (!deliver && error.isEmpty())) {
        emit Dropped(generation);
        return;
    }
    // Cleared before deliver, which may start another run whose flag and busy state must stay.
    mCancel.reset();
    SetBusy(false);
    if (!error.isEmpty()) {
        emit Failed(generation, error);
        return;
    }
    deliver();
    emit Finished(generation);
}
