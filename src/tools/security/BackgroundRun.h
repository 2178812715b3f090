#pragma once
// Runs one job at a time off the UI thread. Starting a new run
// cancels the one before (its result is dropped); the result of the current
// run is handed to its callback on the owner's thread. The destructor
// cancels and waits, so no callback outlives its owner.
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class BackgroundRun : public QObject {
    Q_OBJECT
public:
    explicit BackgroundRun(QObject* parent = nullptr) : QObject(parent) {}
    ~BackgroundRun() override
    {
        Cancel();
        for (QThread* t : findChildren<QThread*>()) {
            t->wait();
        }
    }

    template <typename R>
    void Start(std::function<R(const std::atomic_bool& cancel)> work, std::function<void(R)> done)
    {
        Cancel();
        auto cancel = std::make_shared<std::atomic_bool>(false);
        auto result = std::make_shared<std::optional<R>>();
        mCancel = cancel;
        const quint64 id = ++mGeneration;
        QThread* thread = QThread::create([work, cancel, result] { *result = work(*cancel); });
        thread->setParent(this);
        connect(thread, &QThread::finished, this, [this, thread, id, cancel, result, done] {
            thread->deleteLater();
            if (id != mGeneration || cancel->load())
                return;
            mCancel.reset();
            if (result->has_value())
                done(std::move(**result));
            emit Finished();
        }, Qt::QueuedConnection);
        thread->start(QThread::LowPriority);
    }

    // Drops the current run's result and asks it to stop.
    void Cancel()
    {
        ++mGeneration;
        if (mCancel)
            mCancel->store(true);
        mCancel.reset();
    }
    bool Running() const { return mCancel != nullptr; }

signals:
    // After the current run's callback.
    void Finished();

private:
    std::shared_ptr<std::atomic_bool> mCancel;
    quint64 mGeneration = 0;
};
