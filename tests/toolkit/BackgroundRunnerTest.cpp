// The background runner: only the latest run's result arrives, superseded
// and cancelled runs are dropped, and a transform view keeps its input while
// a run is going. Worker runs are held on semaphores the test releases, so
// nothing depends on timing.
#include "toolkit/BackgroundRunner.h"
#include "toolkit/TransformView.h"
#include "editor/control/Editor.h"
#include "EventWait.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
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


// Waits for the spied signal that carries generation (its first argument).
bool WaitFor(QSignalSpy& spy, quint64 generation)
{
    for (;;) {
        for (const QList<QVariant>& args : spy) {
            if (args.at(0).toULongLong() == generation)
                return true;
        }
        WaitForNext(spy);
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
    running->acquire();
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
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone());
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

// A big loaded text reaches the input editor with the run's result: the
// worker makes the editor's form of it. Until then the old input stays, and
// typing into it or another run (an option change) does not lose the load;
// a newer small text does replace it. The load is one undoable step.
TEST(BackgroundRunner, TransformViewLoadsABigTextWithTheRunsResult)
{
    SlowUpperView view;
    view.resize(744, 776);
    view.show();
    view.Open();
    ASSERT_TRUE(view.InputArea()->UndoManager());
    QSignalSpy finished(view.Runner(), &BackgroundRunner::Finished);
    QString big, stored;
    for (int i = 0; big.size() < SyntaxArea::Editor::BulkReplaceUnits; ++i) {
        big += QStringLiteral("line %1 \u00E9\r\n\U0001F600\n{}\r").arg(i);
        stored += QStringLiteral("line %1 \u00E9\r\U0001F600\r{}\r").arg(i);
    }
    view.InputArea()->ReplaceAllText(QStringLiteral("before"));

    view.LoadText(big);
    EXPECT_TRUE(view.LoadingInput());
    EXPECT_TRUE(view.Runner()->IsBusy());
    EXPECT_EQ(view.InputArea()->Text(), QStringLiteral("before"));
    view.InputArea()->Insert(0, QStringLiteral("x"));
    EXPECT_TRUE(view.Runner()->IsBusy());
    EXPECT_FALSE(view.ProcessTimer()->isActive());
    view.Process(false); // e.g. an option changed: the new run loads the text too
    const quint64 second = view.Runner()->Generation();
    view.gate->release(2);
    ASSERT_TRUE(WaitFor(finished, second));
    EXPECT_FALSE(view.LoadingInput());
    EXPECT_TRUE(view.InputArea()->Text() == stored);
    EXPECT_EQ(view.InputArea()->LineCount(), stored.count(QLatin1Char('\r')) + 1);
    EXPECT_TRUE(view.OutputText() == TransformView::LogicTextOfLoaded(big).toUpper());
    EXPECT_FALSE(view.ProcessTimer()->isActive());
    view.InputArea()->Undo();
    EXPECT_EQ(view.InputArea()->Text(), QStringLiteral("xbefore"));

    QSignalSpy dropped(view.Runner(), &BackgroundRunner::Dropped);
    view.LoadText(big);
    const quint64 loading = view.Runner()->Generation();
    view.gate->release(2); // the load's run and the small text's run at once
    view.LoadText(QStringLiteral("small"));
    EXPECT_FALSE(view.LoadingInput());
    EXPECT_GT(view.Runner()->Generation(), loading);
    ASSERT_TRUE(WaitFor(dropped, loading));
    EXPECT_EQ(view.InputArea()->Text(), QStringLiteral("small"));
    EXPECT_EQ(view.OutputText(), QStringLiteral("SMALL"));
}

// A big output lives in the output editor alone when the editor gives it
// back exactly; one it cannot hold as it is (a lone surrogate) is kept
// beside it. Either way the view gives the output back whole.
TEST(BackgroundRunner, TransformViewGivesABigOutputBackExactly)
{
    class SuffixView : public SlowUpperView {
    public:
        QString suffix;

    protected:
        Work BackgroundTransform() override
        {
            return [suffix = suffix](const QString& input, const BackgroundRunner::CancelFlag&) {
                return Result{input.toUpper() + suffix, QStringLiteral("done")};
            };
        }
    };
    SuffixView view;
    view.resize(744, 776);
    view.show();
    view.Open();
    QSignalSpy finished(view.Runner(), &BackgroundRunner::Finished);
    QString big;
    for (int i = 0; big.size() < SyntaxArea::Editor::BulkReplaceUnits; ++i)
        big += QStringLiteral("line %1 \u00E9 \U0001F600 {}\n").arg(i);
    const QString upper = big.toUpper();
    for (const QString& suffix : {QString(), QStringLiteral("\r\nend\r"), QString(QChar(0xD800)) + QStringLiteral("x")}) {
        SCOPED_TRACE(suffix.size());
        view.suffix = suffix;
        view.LoadText(big + QString::number(suffix.size()));
        ASSERT_TRUE(WaitFor(finished, view.Runner()->Generation()));
        const QString expected = upper + QString::number(suffix.size()) + suffix;
        EXPECT_TRUE(view.HasOutput());
        EXPECT_TRUE(view.OutputText() == expected);
        QApplication::clipboard()->clear();
        view.CopyButton()->click();
        EXPECT_TRUE(QApplication::clipboard()->text() == expected);
    }
    // The editor shows what it can of a lone surrogate.
    EXPECT_TRUE(view.OutputArea()->Text().endsWith(QStringLiteral("\uFFFDx")));
    view.suffix.clear();
    view.LoadText(QStringLiteral("small")); // small inputs run at once
    EXPECT_EQ(view.OutputText(), QStringLiteral("SMALL"));
    EXPECT_EQ(view.OutputArea()->Text(), QStringLiteral("SMALL"));
}

// A load whose run fails is given up: the old input stays, and typing into
// it is processed again.
TEST(BackgroundRunner, TransformViewGivesUpALoadWhoseRunFailed)
{
    class FailingView : public SlowUpperView {
    protected:
        Work BackgroundTransform() override
        {
            return [](const QString& input, const BackgroundRunner::CancelFlag&) -> Result {
                if (input.size() > 100)
                    throw std::runtime_error("too big");
                return Result{input.toUpper(), QString()};
            };
        }
    };
    FailingView view;
    view.resize(744, 776);
    view.show();
    view.Open();
    QSignalSpy failed(view.Runner(), &BackgroundRunner::Failed);
    view.InputArea()->ReplaceAllText(QStringLiteral("kept"));
    view.LoadText(QString(SyntaxArea::Editor::BulkReplaceUnits, QLatin1Char('a')));
    ASSERT_TRUE(view.LoadingInput());
    ASSERT_TRUE(WaitFor(failed, view.Runner()->Generation()));
    EXPECT_FALSE(view.LoadingInput());
    EXPECT_EQ(view.InputArea()->Text(), QStringLiteral("kept"));
    view.InputArea()->Insert(4, QStringLiteral("!"));
    EXPECT_TRUE(view.ProcessTimer()->isActive());
    view.ProcessTimerFired();
    EXPECT_EQ(view.OutputText(), QStringLiteral("KEPT!"));
}

} // namespace
