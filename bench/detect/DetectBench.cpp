// Paste and Detect on 50 MB of JSON: the longest time the UI thread is
// held (from the menu command until the tool has the text and the window
// is idle again) and the memory detection and hand-over take.
#include "app/App.h"
#include "app/MainWindow.h"
#include "app/ToolRegistry.h"
#include "toolkit/TransformView.h"
#include "tools/catalog/ToolCatalog.h"
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

namespace {

QString BigJson(qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 200);
    text += QLatin1Char('[');
    for (int i = 0; text.size() < bytes; ++i) {
        if (i)
            text += QStringLiteral(",\n");
        text += QStringLiteral("  {\"id\": %1, \"name\": \"item %1\", \"tags\": [\"a\", \"b\"], \"value\": 1.5}").arg(i);
    }
    text += QLatin1Char(']');
    return text;
}

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CurrentKb()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

const QString& Text()
{
    static const QString text = BigJson(50 * 1000 * 1000);
    return text;
}

// Each tool's Detect alone, in a child process so its peak memory is its own.
void BM_DetectEachTool(benchmark::State& state)
{
    const QString& text = Text();
    const ToolRegistry::ToolList& tools = ToolRegistry::All();
    ITool* tool = tools.at(size_t(state.range(0)));
    state.SetLabel(tool->ToolName().toStdString());
    for (auto _ : state) {
        int pipefd[2];
        if (pipe(pipefd) != 0)
            return;
        const pid_t child = fork();
        if (child == 0) {
            const long before = CurrentKb();
            QElapsedTimer clock;
            clock.start();
            const qint64 score = tool->Detect(text);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            const double extraMb = double(PeakKb() - before) / 1024.0;
            double out[3] = {ms, extraMb, double(score)};
            (void)!write(pipefd[1], out, sizeof out);
            _exit(0);
        }
        double in[3] = {0, 0, 0};
        (void)!read(pipefd[0], in, sizeof in);
        waitpid(child, nullptr, 0);
        close(pipefd[0]);
        close(pipefd[1]);
        state.SetIterationTime(in[0] / 1000.0);
        state.counters["ms"] = in[0];
        state.counters["extra_MB"] = in[1];
        state.counters["score"] = in[2];
    }
}

// The whole command: the longest gap between two turns of the event loop
// from the moment Paste and Detect is chosen until the chosen tool shows
// the text and the loop has been idle for a second, and the memory added.
void BM_PasteAndDetect50MB(benchmark::State& state)
{
    for (auto _ : state) {
        App app;
        MainWindow* window = MainWindow::Instance();
        window->resize(1000, 800);
        window->show();
        QApplication::processEvents();
        QGuiApplication::clipboard()->setText(Text());
        const long before = CurrentKb();
        const long peakBefore = PeakKb();
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0, commandMs = 0, longestJudging = 0;
        bool chosen = false;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = qMax(longest, now - last);
            if (!chosen)
                longestJudging = qMax(longestJudging, now - last);
            last = now;
        });
        QObject::connect(&app, &App::PasteAndDetectFinished, [&] { chosen = true; });
        QTimer::singleShot(0, [&] {
            last = clock.elapsed();
            tick.start();
            const qint64 start = clock.elapsed();
            app.PasteAndDetect();
            commandMs = clock.elapsed() - start;
            longest = qMax(longest, clock.elapsed() - last);
            longestJudging = qMax(longestJudging, clock.elapsed() - last);
            last = clock.elapsed();
        });
        // Run until the tool was chosen and its view has the text (a big
        // text reaches the input with the first run's result), then one more
        // second of idle loop.
        QEventLoop loop;
        QTimer watch;
        qint64 shownAt = -1;
        auto hasText = [window] {
            auto* view = qobject_cast<TransformView*>(window->CurrentView());
            return !view || (!view->LoadingInput() && !view->Runner()->IsBusy());
        };
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (shownAt < 0 && chosen && hasText())
                shownAt = clock.elapsed();
            if (shownAt >= 0 && clock.elapsed() - shownAt > 1000)
                loop.quit();
            if (clock.elapsed() > 120000)
                loop.quit();
        });
        watch.start(10);
        loop.exec();
        tick.stop();
        state.SetIterationTime(double(clock.elapsed()) / 1000.0);
        state.counters["command_ms"] = double(commandMs);
        state.counters["longest_stall_ms"] = double(longest);
        state.counters["stall_while_judging_ms"] = double(longestJudging);
        state.counters["tool_shown_ms"] = double(shownAt);
        state.counters["peak_added_MB"] = double(PeakKb() - qMax(peakBefore, before)) / 1024.0;
        state.counters["text_MB"] = double(Text().size() * 2) / 1e6;
        state.SetLabel(window->CurrentToolName().toStdString());
        delete window;
    }
}

// The hand-over alone: the chosen tool's view receiving the text.
void BM_ShowTool50MB(benchmark::State& state)
{
    for (auto _ : state) {
        MainWindow* window = MainWindow::Instance();
        window->show();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        window->ShowTool(QStringLiteral("JSON Formatter"), Text());
        const qint64 call = clock.elapsed();
        qint64 last = clock.elapsed(), longest = 0;
        while (clock.elapsed() < call + 3000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = clock.elapsed();
            longest = qMax(longest, now - last);
            last = now;
        }
        state.SetIterationTime(double(call) / 1000.0);
        state.counters["call_ms"] = double(call);
        state.counters["longest_after_ms"] = double(longest);
        delete window;
    }
}

// The JSON Formatter given a 46 MB one-line file's text (as Open File hands
// it over): time until the formatted output is shown, the longest gap
// between two turns of the event loop meanwhile, and the memory added
// (text included) against the file's size, at output and a second later.
void BM_FormatterOneLine46MB(benchmark::State& state)
{
    for (auto _ : state) {
        MainWindow* window = MainWindow::Instance();
        window->resize(1000, 800);
        window->show();
        window->ShowTool(QStringLiteral("JSON Formatter"), QString());
        QApplication::processEvents();
        const long before = CurrentKb();
        QString text = BigJson(46 * 1000 * 1000);
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const double fileMb = double(text.size()) / (1024.0 * 1024.0);
        QElapsedTimer clock;
        clock.start();
        window->ShowTool(QStringLiteral("JSON Formatter"), text);
        text.clear();
        const qint64 call = clock.elapsed();
        auto* view = qobject_cast<TransformView*>(window->CurrentView());
        qint64 last = clock.elapsed(), longest = call, shownAt = -1;
        long atOutput = 0;
        while (clock.elapsed() < 120000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            const qint64 now = clock.elapsed();
            longest = qMax(longest, now - last);
            last = now;
            if (shownAt < 0 && view && !view->Runner()->IsBusy() && view->HasOutput()) {
                shownAt = now;
                atOutput = CurrentKb();
            }
            if (shownAt >= 0 && now - shownAt > 1000)
                break;
        }
        state.SetIterationTime(double(shownAt) / 1000.0);
        state.counters["call_ms"] = double(call);
        state.counters["output_shown_ms"] = double(shownAt);
        state.counters["longest_stall_ms"] = double(longest);
        state.counters["file_MB"] = fileMb;
        state.counters["growth_at_output_x"] = double(atOutput - before) / 1024.0 / fileMb;
        state.counters["growth_1s_later_x"] = double(CurrentKb() - before) / 1024.0 / fileMb;
        state.counters["output_ok"] = view && !view->ShowingError() ? 1 : 0;
        delete window;
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    ToolCatalog::Install();
    Text();
    const int tools = int(ToolRegistry::All().size());
    benchmark::RegisterBenchmark("PasteAndDetect50MB", BM_PasteAndDetect50MB)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ShowTool50MB", BM_ShowTool50MB)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FormatterOneLine46MB", BM_FormatterOneLine46MB)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DetectEachTool50MB", BM_DetectEachTool)
        ->DenseRange(0, tools - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
