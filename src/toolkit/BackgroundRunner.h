#pragma once
// Runs a view's long work on a worker thread and hands the result back on
// the UI thread, so the window keeps answering while a large input is
// processed.
//
// Each run gets the next generation number. Starting a run supersedes the
// one before it: its cancel flag is set (the work may poll it and stop early)
// and whatever it returns is dropped. Only the latest run's result reaches
// its deliver function, on the thread that owns this object. One run of a
// runner is on a worker at a time: a run started meanwhile waits for it (a
// newer one replaces a waiting one), so typing never piles up copies of a
// large input.
//
// The work must be pure: it gets copies of the input and the options (read on
// the UI thread before the run starts) and must not touch widgets or state
// that the UI thread changes. Deliver runs on the UI thread and may.
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class BackgroundRunner : public QObject {
    Q_OBJECT
public:
    using CancelFlag = std::atomic<bool>;

    // Inputs smaller than this (UTF-16 units, or whatever size the caller
    // passes to Run) are processed at once on the calling thread: a short
    // run costs less than a round trip through the worker.
    static constexpr qsizetype DefaultThreshold = qsizetype(256) * 1024;

    explicit BackgroundRunner(QObject* parent = nullptr);
    // Cancels a run in progress; its result is dropped. Never waits for it.
    ~BackgroundRunner() override;

    qsizetype Threshold() const { return mThreshold; }
    // 0 sends every run to the worker; tests use it to exercise that path.
    void SetThreshold(qsizetype units) { mThreshold = units; }

    // Runs work(cancel) at once when size is below the threshold, otherwise
    // on a worker; deliver(result) follows when the run is still the latest.
    // Returns the run's generation.
    template <typename Work, typename Deliver>
    quint64 Run(qsizetype size, Work work, Deliver deliver)
    {
        if (size < mThreshold)
            return RunNow(std::move(work), std::move(deliver));
        return Start(std::move(work), std::move(deliver));
    }

    // Always on a worker thread.
    template <typename Work, typename Deliver>
    quint64 Start(Work work, Deliver deliver)
    {
        return StartJob(Wrap(std::move(work), std::move(deliver)));
    }

    // At once on the calling thread; supersedes a run in progress.
    template <typename Work, typename Deliver>
    quint64 RunNow(Work work, Deliver deliver)
    {
        return RunJobNow(Wrap(std::move(work), std::move(deliver)));
    }

    // Drops the run in progress (its flag is set, its result ignored).
    void Cancel();

    // A run was started on a worker and has not finished or been superseded.
    bool IsBusy() const { return mBusy; }
    // The latest run's generation (0 before the first).
    quint64 Generation() const { return mGeneration; }

signals:
    // A worker run began (not emitted for runs done at once).
    void Started(quint64 generation);
    // The run's result was delivered (after deliver returned).
    void Finished(quint64 generation);
    // The run ended but was superseded or cancelled: its result was dropped.
    void Dropped(quint64 generation);
    // The latest run's work threw; nothing was delivered.
    void Failed(quint64 generation, const QString& message);

private:
    // The work, type-erased: computes and returns the step that delivers.
    using Job = std::function<std::function<void()>(const CancelFlag&)>;

    template <typename Work, typename Deliver>
    static Job Wrap(Work work, Deliver deliver)
    {
        return [work = std::move(work), deliver = std::move(deliver)](const CancelFlag& cancel) mutable {
            using R = std::decay_t<std::invoke_result_t<Work&, const CancelFlag&>>;
            auto result = std::make_shared<R>(work(cancel));
            return std::function<void()>([deliver, result]() mutable { deliver(std::move(*result)); });
        };
    }

    quint64 StartJob(Job job);
    quint64 RunJobNow(Job job);
    void Launch(Job job, std::shared_ptr<CancelFlag> cancel, quint64 generation);
    void DropPending();
    void JobDone(quint64 generation, bool cancelled, const std::function<void()>& deliver, const QString& error);
    void SetBusy(bool busy) { mBusy = busy; }

    // What the workers share with this object; cleared when it is destroyed,
    // so a late worker has nothing to post to.
    struct Link;
    std::shared_ptr<Link> mLink;
    std::shared_ptr<CancelFlag> mCancel;
    // A worker is running one of this runner's jobs (maybe a superseded one).
    bool mInFlight = false;
    // The run waiting for that worker to end.
    Job mPending;
    quint64 mPendingGeneration = 0;
    quint64 mGeneration = 0;
    qsizetype mThreshold = DefaultThreshold;
    bool mBusy = false;
};
