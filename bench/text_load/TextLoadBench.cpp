// A large text going into each text tool's view, offscreen: RegExp Tester
// (pattern `a`), String Case Converter, Line Sort, String Inspector and Text
// Diff (left side). The text is "ab " repeated, either as one line or as
// lines of 63 units plus LF, of the same size. Measured from ReceiveText
// (SetText of the left area for Text Diff) until the input is in, the
// typing pause is over, the run is done and its result is in its area:
// total time, the longest gap between 5 ms ticks of the UI thread's loop,
// the gaps of 100 ms or more, the most processor time the UI thread used
// between two ticks (on a busy machine a gap also holds the time the thread
// waited to run; this does not), and the process's peak and current memory.
// A load that takes more than GEARLOFT_BENCH_CAP_S seconds (default 120) is
// given up and reported with done = 0.
//
// Args: view (0 RegExp, 1 Case, 2 LineSort, 3 Inspector, 4 Diff), units in
// K (1024), one line (1) or many lines (0).
//
// BM_Keys: the same one-line text in an editable text area, then keys at its
// end: the first key (the area then takes a copy of the text it shows), and
// the mean of the next typed keys and of Backspaces.
// Run: build/bench/text_load/text_load_bench [--benchmark_filter=...]
#include "toolkit/BackgroundRunner.h"
#include "toolkit/KitView.h"
#include "tools/text/ui/CaseConverterUI.h"
#include "tools/text/ui/InputPause.h"
#include "tools/text/ui/LineSortUI.h"
#include "tools/text/ui/RegExpUI.h"
#include "tools/text/ui/StringInspectorUI.h"
#include "tools/text/ui/TextArea.h"
#include "tools/text/ui/TextDiffUI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>

namespace {

// The calling thread's processor time, in microseconds.
qint64 ThreadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

struct Gap {
    qint64 longest = 0;
    qint64 longestCpuUs = 0;
    int over100 = 0;
    qint64 total = 0;
    bool done = false;
};

Gap Watch(const std::function<void()>& act, const std::function<bool()>& ready, qint64 capMs)
{
    Gap gap;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 lastCpu = ThreadCpuUs();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 held = clock.elapsed() - last;
        gap.longest = qMax(gap.longest, held);
        gap.over100 += held >= 100 ? 1 : 0;
        const qint64 cpu = ThreadCpuUs();
        gap.longestCpuUs = qMax(gap.longestCpuUs, cpu - lastCpu);
        lastCpu = cpu;
        last = clock.elapsed();
        if (ready() || last > capMs) {
            gap.done = ready();
            loop.quit();
        }
    });
    QTimer::singleShot(0, [&] {
        last = clock.elapsed();
        lastCpu = ThreadCpuUs();
        tick.start();
        act();
    });
    loop.exec();
    gap.total = clock.elapsed();
    return gap;
}

// kB from /proc/self/status.
double StatusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

bool Idle(TextArea* area)
{
    return !area->Loading();
}

bool Paused(InputPause* pause)
{
    return !pause->Timer()->isActive();
}

struct Subject {
    std::unique_ptr<KitView> view;
    std::function<void(const QString&)> put;
    std::function<bool()> ready;
};

Subject Make(int which)
{
    Subject s;
    switch (which) {
    case 0: {
        auto* v = new RegExpUI;
        s.view.reset(v);
        v->PatternField()->setText(QStringLiteral("a"));
        s.put = [v](const QString& t) { v->ReceiveText(t); };
        s.ready = [v] {
            return Idle(v->TestArea()) && Paused(v->Pause()) && !v->Runner()->IsBusy() && Idle(v->MatchesArea())
                   && Idle(v->ResultArea()) && !v->Highlighter()->Pending();
        };
        break;
    }
    case 1: {
        auto* v = new CaseConverterUI;
        s.view.reset(v);
        s.put = [v](const QString& t) { v->ReceiveText(t); };
        s.ready = [v] {
            return Idle(v->InputArea()) && Paused(v->Pause()) && !v->Runner()->IsBusy() && Idle(v->OutputArea());
        };
        break;
    }
    case 2: {
        auto* v = new LineSortUI;
        s.view.reset(v);
        s.put = [v](const QString& t) { v->ReceiveText(t); };
        s.ready = [v] {
            return Idle(v->InputArea()) && Paused(v->Pause()) && !v->Runner()->IsBusy() && Idle(v->OutputArea());
        };
        break;
    }
    case 3: {
        auto* v = new StringInspectorUI;
        s.view.reset(v);
        s.put = [v](const QString& t) { v->ReceiveText(t); };
        s.ready = [v] {
            return Idle(v->InputArea()) && !v->AnalyzeTimer()->isActive() && !v->Runner()->IsBusy();
        };
        break;
    }
    default: {
        auto* v = new TextDiffUI;
        s.view.reset(v);
        s.put = [v](const QString& t) { v->LeftArea()->SetText(t); };
        s.ready = [v] {
            return Idle(v->LeftArea()) && Paused(v->Pause()) && !v->Runner()->IsBusy() && Idle(v->DiffArea());
        };
        break;
    }
    }
    return s;
}

void BM_Load(benchmark::State& state)
{
    const int which = int(state.range(0));
    const qsizetype units = qsizetype(state.range(1)) * 1024;
    const bool oneLine = state.range(2) == 1;
    QString text;
    if (oneLine) {
        text = QStringLiteral("ab ").repeated(units / 3 + 1).left(units);
    } else {
        const QString line = QStringLiteral("ab ").repeated(21) + QLatin1Char('\n');
        text = line.repeated(units / line.size() + 1).left(units);
    }
    const qint64 capMs = qEnvironmentVariableIntValue("GEARLOFT_BENCH_CAP_S") > 0
                             ? qEnvironmentVariableIntValue("GEARLOFT_BENCH_CAP_S") * 1000LL
                             : 120000;
    for (auto _ : state) {
        Subject s = Make(which);
        s.view->resize(744, 776);
        s.view->show();
        s.view->Open();
        s.view->ArrangeControls();
        QApplication::processEvents();
        const Gap gap = Watch([&] { s.put(text); }, s.ready, capMs);
        state.SetIterationTime(double(gap.total) / 1000.0);
        state.counters["done"] = gap.done ? 1 : 0;
        state.counters["longest_gap_ms"] = double(gap.longest);
        state.counters["gaps_over_100ms"] = gap.over100;
        state.counters["longest_turn_cpu_ms"] = double(gap.longestCpuUs) / 1000.0;
        state.counters["ns_per_unit"] = double(gap.total) * 1e6 / double(units);
        state.counters["peak_rss_mb"] = StatusKb("VmHWM:") / 1024.0;
        state.counters["rss_mb"] = StatusKb("VmRSS:") / 1024.0;
        s.view.reset();
        QApplication::processEvents();
    }
}

void BM_Keys(benchmark::State& state)
{
    const qsizetype units = qsizetype(state.range(0)) * 1024;
    const QString text = QStringLiteral("ab ").repeated(units / 3 + 1).left(units);
    constexpr int kKeys = 50;
    for (auto _ : state) {
        TextArea area(nullptr, QStringLiteral("Bench"), true, false, true);
        area.resize(600, 400);
        area.show();
        area.SetText(text);
        Watch([] {}, [&] { return !area.Loading(); }, 600000);
        area.moveCursor(QTextCursor::End);
        QElapsedTimer clock;
        clock.start();
        QKeyEvent first(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&area, &first);
        const qint64 firstNs = clock.nsecsElapsed();
        clock.restart();
        for (int i = 0; i < kKeys; ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
            QApplication::sendEvent(&area, &key);
        }
        const qint64 typedNs = clock.nsecsElapsed();
        clock.restart();
        for (int i = 0; i < kKeys; ++i) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(&area, &key);
        }
        const qint64 backNs = clock.nsecsElapsed();
        state.SetIterationTime(double(firstNs + typedNs + backNs) / 1e9);
        state.counters["first_key_ms"] = double(firstNs) / 1e6;
        state.counters["typed_key_ms"] = double(typedNs) / 1e6 / kKeys;
        state.counters["backspace_ms"] = double(backNs) / 1e6 / kKeys;
        state.counters["text_ok"] = area.Text() == text + QLatin1Char('x') ? 1 : 0;
    }
}
BENCHMARK(BM_Keys)->Arg(3072)->Arg(10240)->Arg(51200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int view = 0; view < 5; ++view) {
        for (int k : {1024, 2048, 3072, 10240, 51200}) {
            b->Args({view, k, 0});
            b->Args({view, k, 1});
        }
    }
}
BENCHMARK(BM_Load)->Apply(Sizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("GEARLOFT_BENCH_GLIBC_DEFAULT"))
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
