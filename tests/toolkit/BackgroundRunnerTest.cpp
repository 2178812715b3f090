// The background runner: only the latest run's result arrives, superseded
// and cancelled runs are dropped, and a transform view keeps its input while
// a run is going. Worker runs are held on semaphores the test releases, so
// nothing depends on timing.
#include "toolkit/BackgroundRunner.h"
#include "toolkit/TransformView.h"
#include "editor/control/Editor.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kBound = 20000; // ms: a bound on waiting, never an expectation

// Waits for the spied signal that carries generation (its first argument).
bool WaitFor(QSignalSpy& spy, quint64 generation)
{
    for (;;) {
        for (const QList<QVariant>& args : spy) {
            if (args.at(0).toULongLong() == generation)
                return true;
        }
        if (!spy.wait(kBound))
            return false;
    }
}

// A worker run that waits for its gate, then gives its value and whether it
// saw its cancel flag set.
struct Gated {
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    int value = 0;
    std::pair<int, bool> operator()(const BackgroundRunner::CancelFlag& cancel) const
    {
        gate->acquire();
        return {value, cancel.load()};
    }
};

struct Delivered {
    std::vector<int> values;
    auto Sink()
    {
        return [this](std::pair<int, bool> r) { values.push_back(r.first); };
    }
};

TEST(BackgroundRunner, OnlyTheLatestRunIsDelivered)
{
    BackgroundRunner runner;
    QSignalSpy finished(&runner, &BackgroundRunner::Finished);
    QSignalSpy dropped(&runner, &BackgroundRunner::Dropped);
    QSignalSpy started(&runner, &BackgroundRunner::Started);
    Delivered got;

    const Gated first{.value = 1};
    const Gated second{.value = 2};
    const quint64 g1 = runner.Start(first, got.Sink());
    const quint64 g2 = runner.Start(second, got.Sink());
    EXPECT_LT(g1, g2);
    EXPECT_EQ(runner.Generation(), g2);
    EXPECT_EQ(started.count(), 2);
    EXPECT_TRUE(runner.IsBusy());

    // The older run ends first: its result is dropped, and the newer run,
    // which waited for the worker, is the one shown.
    second.gate->release();
    first.gate->release();
    ASSERT_TRUE(WaitFor(finished, g2));
    ASSERT_TRUE(WaitFor(dropped, g1));
    EXPECT_EQ(got.values, std::vector<int>{2});
    EXPECT_FALSE(runner.IsBusy());
    EXPECT_EQ(finished.count(), 1);
}

TEST(BackgroundRunner, ANewerRunReplacesOneStillWaiting)
{
    BackgroundRunner runner;
    QSignalSpy finished(&runner, &BackgroundRunner::Finished);
    QSignalSpy dropped(&runner, &BackgroundRunner::Dropped);
    Delivered got;
    const Gated running{.value = 1};
    const Gated waiting{.value = 2};
    const Gated latest{.value = 3};
    const quint64 g1 = runner.Start(running, got.Sink());
    const quint64 g2 = runner.Start(waiting, got.Sink());
    const quint64 g3 = runner.Start(latest, got.Sink());
    // The waiting run never reaches a worker.
    ASSERT_TRUE(WaitFor(dropped, g2));
    latest.gate->release();
    running.gate->release();
    ASSERT_TRUE(WaitFor(finished, g3));
    ASSERT_TRUE(WaitFor(dropped, g1));
    EXPECT_EQ(got.values, std::vector<int>{3});
    EXPECT_EQ(waiting.gate->available(), 0);
}

TEST(BackgroundRunner, CancelledAndSupersededRunsAreDropped)
{
    struct Case {
        const char* name;
        bool cancel;     // Cancel() instead of a newer run at once
    };
    for (const Case& c : {Case{"cancel", true}, Case{"run at once", false}}) {
        SCOPED_TRACE(c.name);
        BackgroundRunner runner;
        QSignalSpy dropped(&runner, &BackgroundRunner::Dropped);
        Delivered got;
        const Gated slow{.value = 1};
        const quint64 g = runner.Start(slow, got.Sink());
        if (c.cancel)
            runner.Cancel();
        else
            runner.RunNow([](const BackgroundRunner::CancelFlag&) { return std::pair<int, bool>{7, false}; }, got.Sink());
        EXPECT_FALSE(runner.IsBusy());
        slow.gate->release();
        ASSERT_TRUE(WaitFor(dropped, g));
        EXPECT_EQ(got.values, c.cancel ? std::vector<int>{} : std::vector<int>{7});
    }
}

TEST(BackgroundRunner, WorkThatPollsItsFlagStopsWhenSuperseded)
{
    BackgroundRunner runner;
    QSignalSpy dropped(&runner, &BackgroundRunner::Dropped);
    QSignalSpy finished(&runner, &BackgroundRunner::Finished);
    Delivered got;
    auto saw = std::make_shared<std::atomic<bool>>(false);
    auto running = std::make_shared<QSemaphore>(0);
    // Runs until its flag is set: only superseding it ends it.
    const quint64 g1 = runner.Start(
        [saw, running](const BackgroundRunner::CancelFlag& cancel) {
            running->release();
            while (!cancel.load())
                std::this_thread::yield();
            saw->store(true);
            return std::pair<int, bool>{1, true};
        },
        got.Sink());
    ASSERT_TRUE(running->tryAcquire(1, kBound));
    const quint64 g2 = runner.Start([](const BackgroundRunner::CancelFlag&) { return std::pair<int, bool>{2, false}; },
                                    got.Sink());
    ASSERT_TRUE(WaitFor(dropped, g1));
    ASSERT_TRUE(WaitFor(finished, g2));
    EXPECT_TRUE(saw->load());
    EXPECT_EQ(got.values, std::vector<int>{2});
}

TEST(BackgroundRunner, SmallInputsRunAtOnceLargeOnesOnAWorker)
{
    BackgroundRunner runner;
    runner.SetThreshold(100);
    QSignalSpy started(&runner, &BackgroundRunner::Started);
    QSignalSpy finished(&runner, &BackgroundRunner::Finished);
    Delivered got;
    auto value = [](int v) { return [v](const BackgroundRunner::CancelFlag&) { return std::pair<int, bool>{v, false}; }; };

    const quint64 g1 = runner.Run(99, value(1), got.Sink());
    EXPECT_EQ(got.values, std::vector<int>{1});
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(finished.count(), 1);

    const quint64 g2 = runner.Run(100, value(2), got.Sink());
    EXPECT_EQ(g2, g1 + 1);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(got.values, std::vector<int>{1});
    ASSERT_TRUE(WaitFor(finished, g2));
    EXPECT_EQ(got.values, (std::vector<int>{1, 2}));
}

TEST(BackgroundRunner, AThrowingRunReportsAFailure)
{
    BackgroundRunner runner;
    QSignalSpy failed(&runner, &BackgroundRunner::Failed);
    const quint64 g = runner.Start([](const BackgroundRunner::CancelFlag&) -> int { throw std::runtime_error("bad input"); },
                                   [](int) { ADD_FAILURE() << "delivered a failed run"; });
    ASSERT_TRUE(WaitFor(failed, g));
    EXPECT_EQ(failed.last().at(1).toString(), "bad input");
    EXPECT_FALSE(runner.IsBusy());
}

TEST(BackgroundRunner, ARunOutlivingItsRunnerDeliversNothing)
{
    Delivered got;
    const Gated slow{.value = 1};
    {
        BackgroundRunner runner;
        runner.Start(slow, got.Sink());
    }
    slow.gate->release();
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(kBound));
    QCoreApplication::processEvents();
    EXPECT_TRUE(got.values.empty());
}

// Upper-cases its input on a worker; each worker run waits for a gate.
class SlowUpperView : public TransformView {
public:
    SlowUpperView()
        : TransformView(Design{
              .cardHeight = 40,
              .inputTop = 70,
              .inputHeight = 300,
              .outputTop = 400,
              .outputHeight = 296,
              .inputCaption = QStringLiteral("In"),
              .outputCaption = QStringLiteral("Out"),
              .inputLanguage = QStringLiteral("text"),
              .outputLanguage = QStringLiteral("text"),
              .delayMs = 250,
          })
    {
        AddBottomRow({{CopyButton(), 80}});
    }
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    int processed = 0;

protected:
    Result Transform(const QString& input) override
    {
        return {input.toUpper(), QStringLiteral("%1 characters").arg(input.size())};
    }
    Work BackgroundTransform() override
    {
        auto gate = this->gate;
        return [gate](const QString& input, const BackgroundRunner::CancelFlag&) {
            if (!input.isEmpty())
                gate->acquire();
            return Result{input.toUpper(), QStringLiteral("%1 characters").arg(input.size())};
        };
    }
    void Processed(const Result&) override { ++processed; }
};

TEST(BackgroundRunner, TransformViewKeepsTypingAndShowsTheLatestInput)
{
    SlowUpperView view;
    view.resize(744, 776);
    view.show();
    view.Open();
    view.Runner()->SetThreshold(0);
    QSignalSpy finished(view.Runner(), &BackgroundRunner::Finished);
    QSignalSpy dropped(view.Runner(), &BackgroundRunner::Dropped);

    view.LoadText(QStringLiteral("ab"));
    const quint64 first = view.Runner()->Generation();
    EXPECT_TRUE(view.Runner()->IsBusy());
    EXPECT_EQ(view.StatusLabel()->text(), KitView::BusyText());

    // Typing while the run is held: the input keeps every key, the run over
    // the old input is cancelled.
    view.InputArea()->Insert(2, QStringLiteral("c"));
    view.InputArea()->Insert(3, QStringLiteral("d"));
    EXPECT_EQ(view.InputArea()->Text(), "abcd");
    EXPECT_FALSE(view.Runner()->IsBusy());
    EXPECT_TRUE(view.ProcessTimer()->isActive());
    view.gate->release();
    ASSERT_TRUE(WaitFor(dropped, first));
    EXPECT_TRUE(view.OutputText().isEmpty());

    view.ProcessTimerFired();
    const quint64 second = view.Runner()->Generation();
    EXPECT_GT(second, first);
    view.gate->release();
    ASSERT_TRUE(WaitFor(finished, second));
    EXPECT_EQ(view.OutputText(), "ABCD");
    EXPECT_EQ(view.StatusLabel()->text(), "4 characters");
    EXPECT_EQ(view.InputArea()->Text(), "abcd");
    EXPECT_EQ(view.processed, 2); // the empty start and "abcd"
}

TEST(BackgroundRunner, TransformViewRunsSmallInputsAtOnce)
{
    SlowUpperView view;
    view.resize(744, 776);
    view.show();
    view.Open();
    view.Runner()->SetThreshold(1000);
    view.gate->release(); // the run at once must not wait
    view.LoadText(QStringLiteral("small"));
    EXPECT_FALSE(view.Runner()->IsBusy());
    EXPECT_EQ(view.OutputText(), "SMALL");
    EXPECT_EQ(view.StatusLabel()->text(), "5 characters");
}

} // namespace
