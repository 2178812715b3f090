// Paste and Detect on 50 MB of JSON: the longest time the UI thread is
// held (from the menu command until the tool has the text and the window
// is idle again) and the memory detection and hand-over take. Each tool's
// Detect alone, and all of them in turn, on four 50 MB shapes: an array of
// numbers on one line, indented JSON, a log and XML.
#include "../common/ProcStatus.h"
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
#include <cctype>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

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

// CPU time of this thread: the machine may be busy with other work.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

const QString& Text()
{
    static const QString text = BigJson(50 * 1000 * 1000);
    return text;
}

constexpr qsizetype kShapeChars = 50 * 1000 * 1000;

// One line of one-digit numbers, "[0,1,2,...]": the most values per byte.
QString NumberArray()
{
    QString text;
    text.reserve(kShapeChars + 32);
    text += QLatin1Char('[');
    for (qint64 i = 0; text.size() < kShapeChars; ++i) {
        if (i)
            text += QLatin1Char(',');
        text += QLatin1Char(char('0' + i % 10));
    }
    text += QLatin1Char(']');
    return text;
}

QString Log()
{
    QString text;
    text.reserve(kShapeChars + 200);
    static const char* const levels[] = {"INFO ", "DEBUG", "WARN ", "ERROR"};
    for (qint64 i = 0; text.size() < kShapeChars; ++i) {
        text += QStringLiteral("2024-05-%1 12:%2:%3.%4 %5 [worker-%6] GET /api/items?id=%7 took %8 ms, user=u%9\n")
                    .arg(1 + i / 100000 % 28, 2, 10, QLatin1Char('0'))
                    .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i % 1000, 3, 10, QLatin1Char('0'))
                    .arg(QLatin1String(levels[i % 4]))
                    .arg(i % 8)
                    .arg(i)
                    .arg(i % 97)
                    .arg(i % 1013);
    }
    return text;
}

QString Xml()
{
    QString text;
    text.reserve(kShapeChars + 200);
    text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<items>\n");
    for (qint64 i = 0; text.size() < kShapeChars; ++i)
        text += QStringLiteral("  <item id=\"%1\"><name>item %1</name><price currency=\"EUR\">%2.50</price></item>\n")
                    .arg(i)
                    .arg(i % 500);
    text += QStringLiteral("</items>\n");
    return text;
}

struct Shape {
    const char* name;
    QString text;
};

std::vector<Shape>& Shapes()
{
    static std::vector<Shape> shapes = [] {
        std::vector<Shape> s;
        s.push_back({"numbers", NumberArray()});
        s.push_back({"pretty_json", Text()});
        s.push_back({"log", Log()});
        s.push_back({"xml", Xml()});
        return s;
    }();
    return shapes;
}

// The process's peak resident memory is set back to what it holds now
// (Linux: 5 to clear_refs), so the next peak read is the peak of what follows.
bool ResetPeak()
{
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Each tool's Detect alone on one shape: wall and CPU time, and the peak
// memory it adds (extra_x: against the text's own size in memory, UTF-16).
void DetectOneTool(benchmark::State& state, size_t shapeIndex, size_t toolIndex)
{
    const QString& text = Shapes().at(shapeIndex).text;
    // Without a tool: one plain read of the text, the floor to compare with.
    ITool* tool = toolIndex < ToolRegistry::All().size() ? ToolRegistry::All().at(toolIndex) : nullptr;
    state.SetLabel(tool ? tool->ToolName().toStdString() : std::string("(one read of the text)"));
    for (auto _ : state) {
        if (!ResetPeak()) {
            state.SkipWithError("cannot reset the peak memory figure");
            return;
        }
        const long before = CurrentKb();
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = CpuMs();
        const qint64 score = tool ? tool->Detect(text) : QStringView(text).count(u'\x01');
        const double cpuMs = CpuMs() - cpuBefore;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const double extraMb = double(qMax(0L, long(StatusKb("VmHWM:")) - before)) / 1024.0;
        const double textMb = double(text.size()) * 2 / (1024.0 * 1024.0);
        state.SetIterationTime(ms / 1000.0);
        state.counters["ms"] = ms;
        state.counters["cpu_ms"] = cpuMs;
        state.counters["extra_MB"] = extraMb;
        state.counters["extra_x"] = extraMb / textMb;
        state.counters["score"] = double(score);
    }
}

// Every tool in registry order on the same text, as Paste and Detect asks them.
void BM_DetectBest(benchmark::State& state, size_t shapeIndex)
{
    const QString& text = Shapes().at(shapeIndex).text;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ITool* winner = ToolRegistry::DetectBest(ToolRegistry::All(), text);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.SetLabel(winner ? winner->ToolName().toStdString() : std::string("(none)"));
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
#if defined(__GLIBC__)
    // Big blocks always come fresh from the system, so every copy a
    // Detect makes shows in the peak, even after an earlier one was freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    ToolCatalog::Install();
    Shapes();
    const int tools = int(ToolRegistry::All().size());
    benchmark::RegisterBenchmark("PasteAndDetect50MB", BM_PasteAndDetect50MB)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ShowTool50MB", BM_ShowTool50MB)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FormatterOneLine46MB", BM_FormatterOneLine46MB)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (size_t shape = 0; shape < Shapes().size(); ++shape) {
        const std::string prefix = std::string("Detect50MB/") + Shapes()[shape].name + "/";
        benchmark::RegisterBenchmark((prefix + "all").c_str(), BM_DetectBest, shape)
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "_read_once").c_str(), DetectOneTool, shape, size_t(-1))
            ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        for (int tool = 0; tool < tools; ++tool) {
            std::string name = ToolRegistry::All()[size_t(tool)]->ToolName().toStdString();
            for (char& c : name)
                if (!std::isalnum(static_cast<unsigned char>(c)))
                    c = '_';
            benchmark::RegisterBenchmark((prefix + name).c_str(), DetectOneTool, shape, size_t(tool))
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
