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
//
// BM_Paste and BM_Edits: keys sent to the focused input area of each view,
// each key measured in turns of the UI thread's loop (one event the loop
// hands out) from the key until the view is settled again (the typing pause
// over, the run done, its result shown). For each key: the processor time of
// the turn that handles it and the most any turn used; for the scenario: the
// longest turn, the turns of 100 ms or more, the UI thread's processor time
// and the wall time of its keys, and the peak memory since the view was made.
// The keys of one scenario stop after GEARLOFT_BENCH_CAP_S seconds (done =
// 0). Each key's figures also go to stderr; with GEARLOFT_BENCH_TURNS set,
// every turn of 50 ms or more, and what it handled, as well. With
// GEARLOFT_BENCH_PERF_CTL set, perf samples the measured keys alone (see
// Profile).
// BM_Paste (view, units in K): Ctrl+V of a one-line text into the emptied
// area, then typed keys and Backspaces at its end.
// BM_Edits (view, units in K, one line or many): the text set the way the
// Clipboard button sets it, then typed keys, Backspace and Ctrl+Z at its end
// and in its middle.
// BM_Turns (view, units in K, one line or short lines with CR LF and line
// separators): each turn's processor time for keys in the middle, their
// undo and redo, and copy, cut and paste of everything (see there).
// BM_Backspace (view or a bare area, units in K): Backspace, Delete, Ctrl+X
// and Ctrl+A then Delete in a text of short lines, each with its undo; the
// redo of Ctrl+A Delete, a paste into the emptied area with its undo and
// redo, and a paste over everything.
// Run: build/bench/text_load/text_load_bench [--benchmark_filter=...]
#include "common/Memory.h"
#include "toolkit/BackgroundRunner.h"
#include "toolkit/KitView.h"
#include "ui/MenuRouting.h"
#include "tools/text/ui/CaseConverterUI.h"
#include "tools/text/ui/InputPause.h"
#include "tools/text/ui/LineSortUI.h"
#include "tools/text/ui/RegExpUI.h"
#include "tools/text/ui/StringInspectorUI.h"
#include "tools/text/ui/TextArea.h"
#include "tools/text/ui/TextDiffUI.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaEnum>
#include <QMimeData>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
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
    TextArea* input = nullptr; // the area the user types into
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
        s.input = v->TestArea();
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
        s.input = v->InputArea();
        s.put = [v](const QString& t) { v->ReceiveText(t); };
        s.ready = [v] {
            return Idle(v->InputArea()) && Paused(v->Pause()) && !v->Runner()->IsBusy() && Idle(v->OutputArea());
        };
        break;
    }
    case 2: {
        auto* v = new LineSortUI;
        s.view.reset(v);
        s.input = v->InputArea();
        s.put = [v](const QString& t) { v->ReceiveText(t); };
        s.ready = [v] {
            return Idle(v->InputArea()) && Paused(v->Pause()) && !v->Runner()->IsBusy() && Idle(v->OutputArea());
        };
        break;
    }
    case 3: {
        auto* v = new StringInspectorUI;
        s.view.reset(v);
        s.input = v->InputArea();
        s.put = [v](const QString& t) { v->ReceiveText(t); };
        s.ready = [v] {
            return Idle(v->InputArea()) && !v->AnalyzeTimer()->isActive() && !v->Runner()->IsBusy();
        };
        break;
    }
    default: {
        auto* v = new TextDiffUI;
        s.view.reset(v);
        s.input = v->LeftArea();
        s.put = [v](const QString& t) { v->LeftArea()->SetText(t); };
        s.ready = [v] {
            return Idle(v->LeftArea()) && Paused(v->Pause()) && !v->Runner()->IsBusy() && Idle(v->DiffArea())
                   && !v->Colouring();
        };
        break;
    }
    }
    return s;
}

// "ab " repeated, as one line or as lines of 63 units plus LF.
QString BenchText(qsizetype units, bool oneLine)
{
    if (oneLine)
        return QStringLiteral("ab ").repeated(units / 3 + 1).left(units);
    const QString line = QStringLiteral("ab ").repeated(21) + QLatin1Char('\n');
    return line.repeated(units / line.size() + 1).left(units);
}

void BM_Load(benchmark::State& state)
{
    const int which = int(state.range(0));
    const qsizetype units = qsizetype(state.range(1)) * 1024;
    const bool oneLine = state.range(2) == 1;
    const QString text = BenchText(units, oneLine);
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

// Edits through the views' input areas, timed per turn of the UI thread's
// loop: a turn is one event the loop hands out (at its outermost level), and
// its cost is the UI thread's processor time while it is handled.
struct Turns {
    qint64 maxUs = 0;
    qint64 sumUs = 0;
    int over100 = 0;
    QString worst;   // what the longest turn handled
    QStringList big; // the turns of 50 ms or more, in order
};

class MeteredApp : public QApplication {
public:
    using QApplication::QApplication;

    Turns* record = nullptr;
    // Runs after each outermost turn of the UI thread.
    std::function<void()> after;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (mDepth > 0) {
            ++mDepth;
            const bool r = QApplication::notify(receiver, event);
            --mDepth;
            return r;
        }
        const int type = int(event->type());
        const QString what = record ? Describe(receiver, type) : QString();
        const qint64 start = ThreadCpuUs();
        ++mDepth;
        bool r = false;
        try {
            r = QApplication::notify(receiver, event);
        } catch (...) {
            --mDepth;
            throw;
        }
        --mDepth;
        const qint64 used = ThreadCpuUs() - start;
        if (record) {
            record->sumUs += used;
            record->over100 += used >= 100000 ? 1 : 0;
            if (used > record->maxUs) {
                record->maxUs = used;
                record->worst = what;
            }
            if (used >= 50000)
                record->big.append(QStringLiteral("%1 ms %2").arg(used / 1000.0, 0, 'f', 1).arg(what));
        }
        if (after)
            after();
        return r;
    }

private:
    static QString Describe(QObject* receiver, int type)
    {
        // The bench's own turns are named by their context object.
        if (receiver->metaObject() == &QObject::staticMetaObject && !receiver->objectName().isEmpty())
            return receiver->objectName();
        const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
        QString what = (key ? QString::fromLatin1(key) : QString::number(type)) + QStringLiteral(" to ")
                       + QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty())
            what += QLatin1Char(' ') + receiver->objectName();
        return what;
    }

    int mDepth = 0;
};

MeteredApp* Metered()
{
    return static_cast<MeteredApp*>(QCoreApplication::instance());
}

qint64 CapMs()
{
    const int s = qEnvironmentVariableIntValue("GEARLOFT_BENCH_CAP_S");
    return s > 0 ? s * 1000LL : 120000;
}

// Turns after the view is settled that still belong to the step (the paint
// of the result shown).
constexpr int TailMs = 30;

struct Step {
    qint64 keyUs = 0;  // the turn that handles the key
    qint64 maxUs = 0;  // the longest turn from the key until settled
    qint64 cpuUs = 0;  // the UI thread's processor time from the key until settled
    qint64 turnsUs = 0; // of which in turns (the rest is the loop's own)
    qint64 wallMs = 0; // from the key until settled
    int over100 = 0;
    QString worst;
    QStringList big;
    bool done = false;
};

// With GEARLOFT_BENCH_PERF_CTL naming the control fifo of a perf record
// started with --control fifo:<that>,<ack> -D -1, perf samples the measured
// steps alone.
// With GEARLOFT_BENCH_PERF_STEP set as well, only the steps of that name
// (BM_Backspace's counters without _ms); with GEARLOFT_BENCH_PERF_KEY set,
// only the turn of the key.
QString gStep;

void Profile(bool on)
{
    const QString only = qEnvironmentVariable("GEARLOFT_BENCH_PERF_STEP");
    if (!only.isEmpty() && only != gStep)
        return;
    static QFile* control = [] {
        const QString path = qEnvironmentVariable("GEARLOFT_BENCH_PERF_CTL");
        if (path.isEmpty())
            return static_cast<QFile*>(nullptr);
        auto* f = new QFile(path);
        if (!f->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            delete f;
            return static_cast<QFile*>(nullptr);
        }
        return f;
    }();
    if (control)
        control->write(on ? "enable\n" : "disable\n");
}

// Runs act in a turn of its own, then the loop until ready() holds after a
// turn (checked after every turn, so no polling), at most capMs.
Step Measure(const std::function<void()>& act, const std::function<bool()>& ready, qint64 capMs)
{
    Step step;
    Turns turns;
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer cap;
    cap.setSingleShot(true);
    QObject::connect(&cap, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool acted = false;
    bool settled = false;
    qint64 cpuStart = 0;
    MeteredApp* app = Metered();
    app->record = &turns;
    app->after = [&] {
        if (!acted || settled || !ready())
            return;
        settled = true;
        step.wallMs = clock.elapsed();
        step.cpuUs = ThreadCpuUs() - cpuStart;
        QTimer::singleShot(TailMs, &loop, &QEventLoop::quit);
    };
    QObject keyTurn;
    keyTurn.setObjectName(QStringLiteral("the key"));
    QTimer::singleShot(0, &keyTurn, [&] {
        Profile(true);
        clock.start();
        cpuStart = ThreadCpuUs();
        act();
        step.keyUs = ThreadCpuUs() - cpuStart;
        if (qEnvironmentVariableIsSet("GEARLOFT_BENCH_PERF_KEY"))
            Profile(false);
        acted = true;
        cap.start(int(std::max<qint64>(1, capMs)));
    });
    loop.exec();
    Profile(false);
    app->record = nullptr;
    app->after = nullptr;
    step.done = settled;
    if (!settled) {
        step.wallMs = clock.elapsed();
        step.cpuUs = ThreadCpuUs() - cpuStart;
    }
    step.maxUs = turns.maxUs;
    step.turnsUs = turns.sumUs;
    step.over100 = turns.over100;
    step.worst = turns.worst;
    step.big = turns.big;
    return step;
}

// A key as the window hands it to the focused control: the shortcut check,
// the press, the release.
void Press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent shortcut(QEvent::ShortcutOverride, key, modifiers, text);
    QApplication::sendEvent(target, &shortcut);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Peak memory from here on (Linux resets VmHWM on "5").
void ResetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

const char* const ViewNames[] = {"RegExp", "Case", "LineSort", "Inspector", "Diff"};

Subject OpenView(int which)
{
    Subject s = Make(which);
    s.view->resize(744, 776);
    s.view->show();
    s.view->Open();
    s.view->ArrangeControls();
    s.view->activateWindow();
    QApplication::processEvents();
    Measure([] {}, s.ready, CapMs());
    return s;
}

void Focus(Subject& s)
{
    s.input->setFocus();
    Measure([] {}, s.ready, CapMs());
}

// A view opened with its input focused, the peak memory counted from here.
Subject FreshView(int which)
{
    malloc_trim(0);
    ResetPeak();
    Subject s = OpenView(which);
    Focus(s);
    return s;
}

QWidget* Target(Subject& s)
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused : s.input;
}

void Log(const char* view, const QString& what, const Step& step)
{
    fprintf(stderr,
            "  %-9s %-12s key %8.1f ms  longest turn %8.1f ms (%s)  ui %8.1f ms (in turns %.1f)  wall %6lld ms  "
            "turns>=100ms %d%s\n",
            view, qPrintable(what), step.keyUs / 1000.0, step.maxUs / 1000.0, qPrintable(step.worst),
            step.cpuUs / 1000.0, step.turnsUs / 1000.0, step.wallMs, step.over100,
            step.done ? "" : "  NOT SETTLED (cap)");
    if (qEnvironmentVariableIsSet("GEARLOFT_BENCH_TURNS")) {
        for (const QString& turn : step.big)
            fprintf(stderr, "      %s\n", qPrintable(turn));
    }
}

// The figures of a scenario's steps together.
struct Sum {
    qint64 maxUs = 0;
    qint64 cpuUs = 0;
    qint64 wallMs = 0;
    int over100 = 0;
    int steps = 0;
    bool done = true;
    void Add(const Step& s)
    {
        maxUs = std::max(maxUs, s.maxUs);
        cpuUs += s.cpuUs;
        wallMs += s.wallMs;
        over100 += s.over100;
        steps += s.done ? 1 : 0;
        done = done && s.done;
    }
    void Report(benchmark::State& state) const
    {
        state.counters["done"] = done ? 1 : 0;
        state.counters["steps_done"] = steps;
        state.counters["max_turn_ms"] = maxUs / 1000.0;
        state.counters["turns_over_100ms"] = over100;
        state.counters["ui_cpu_ms"] = cpuUs / 1000.0;
        state.counters["wall_ms"] = double(wallMs);
        state.counters["peak_rss_mb"] = StatusKb("VmHWM:") / 1024.0;
    }
};

// Ctrl+V of a one-line text into the emptied input area, then typed keys
// and Backspaces at its end; each step measured until the view is settled.
// Args: view, units in K.
void BM_Paste(benchmark::State& state)
{
    const int which = int(state.range(0));
    const qsizetype units = qsizetype(state.range(1)) * 1024;
    const QString text = QStringLiteral("ab ").repeated(units / 3 + 1).left(units);
    const char* name = ViewNames[which];
    for (auto _ : state) {
        malloc_trim(0);
        ResetPeak();
        Subject s = OpenView(which);
        s.input->SetText(QString());
        Measure([] {}, s.ready, CapMs());
        Focus(s);
        state.counters["focused"] = QApplication::focusWidget() == s.input ? 1 : 0;
        QApplication::clipboard()->setText(text);

        QElapsedTimer scenario;
        scenario.start();
        auto left = [&] { return CapMs() - scenario.elapsed(); };
        Sum sum;
        const Step paste = Measure([&] { Press(Target(s), Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")); },
                                   s.ready, left());
        Log(name, QStringLiteral("Ctrl+V"), paste);
        sum.Add(paste);
        state.counters["paste_key_ms"] = paste.keyUs / 1000.0;
        state.counters["paste_max_ms"] = paste.maxUs / 1000.0;
        qint64 typed = 0;
        qint64 typedKey = 0;
        qint64 back = 0;
        qint64 backKey = 0;
        const QString keys = QStringLiteral("xyz");
        for (int i = 0; i < 5 && sum.done && left() > 0; ++i) {
            const bool type = i < 3;
            const Step step = Measure(
                [&] {
                    if (type)
                        Press(Target(s), Qt::Key(Qt::Key_X + i), Qt::NoModifier, keys.mid(i, 1));
                    else
                        Press(Target(s), Qt::Key_Backspace);
                },
                s.ready, left());
            Log(name, type ? QStringLiteral("key ") + keys.at(i) : QStringLiteral("Backspace"), step);
            sum.Add(step);
            (type ? typed : back) = std::max(type ? typed : back, step.maxUs);
            (type ? typedKey : backKey) = std::max(type ? typedKey : backKey, step.keyUs);
        }
        state.counters["key_max_ms"] = typed / 1000.0;
        state.counters["key_turn_ms"] = typedKey / 1000.0;
        state.counters["bs_max_ms"] = back / 1000.0;
        state.counters["bs_turn_ms"] = backKey / 1000.0;
        sum.Report(state);
        state.counters["text_ok"] = sum.done && s.input->Text() == text + QLatin1Char('x') ? 1 : 0;
        state.SetIterationTime(double(sum.wallMs) / 1000.0);
        s.view.reset();
        QApplication::processEvents();
    }
}

void PasteSizes(benchmark::internal::Benchmark* b)
{
    for (int k : {1024, 3072}) {
        for (int view = 0; view < 5; ++view)
            b->Args({view, k});
    }
}
BENCHMARK(BM_Paste)->Apply(PasteSizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A large text set as the Clipboard button sets it and loaded, then at its
// end two typed keys, Backspace and Ctrl+Z, and in its middle a typed key,
// Backspace and Ctrl+Z; each step measured until the view is settled.
// Args: view, units in K, one line (1) or lines of 63 units plus LF (0).
void BM_Edits(benchmark::State& state)
{
    const int which = int(state.range(0));
    const qsizetype units = qsizetype(state.range(1)) * 1024;
    const bool oneLine = state.range(2) == 1;
    const QString text = BenchText(units, oneLine);
    const char* name = ViewNames[which];
    for (auto _ : state) {
        Subject s = FreshView(which);
        state.counters["focused"] = QApplication::focusWidget() == s.input ? 1 : 0;
        const Step load = Measure([&] { s.put(text); }, s.ready, CapMs());
        Log(name, QStringLiteral("load"), load);
        state.counters["load_ms"] = double(load.wallMs);
        state.counters["load_max_turn_ms"] = load.maxUs / 1000.0;

        QElapsedTimer scenario;
        scenario.start();
        auto left = [&] { return CapMs() - scenario.elapsed(); };
        Sum sum;
        sum.done = load.done;
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString text;
        };
        const Key x{Qt::Key_X, Qt::NoModifier, QStringLiteral("x")};
        const Key y{Qt::Key_Y, Qt::NoModifier, QStringLiteral("y")};
        const Key bs{Qt::Key_Backspace, Qt::NoModifier, QString()};
        const Key undo{Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")};
        enum Place { Here, End, Middle };
        const struct {
            Place place; // where the caret goes first
            const char* counter;
            Key key;
        } steps[] = {
            {End, "end_x_ms", x},      {Here, "end_y_ms", y},   {Here, "end_bs_ms", bs}, {Here, "end_undo_ms", undo},
            {Middle, "mid_x_ms", x},   {Here, "mid_bs_ms", bs}, {Here, "mid_undo_ms", undo},
        };
        for (const auto& st : steps) {
            if (!sum.done || left() <= 0)
                break;
            if (st.place != Here) {
                // The caret to its place, outside the measured steps.
                QTextCursor cursor = s.input->textCursor();
                if (st.place == Middle)
                    cursor.setPosition(s.input->document()->characterCount() / 2);
                else
                    cursor.movePosition(QTextCursor::End);
                s.input->setTextCursor(cursor);
                Measure([] {}, s.ready, left());
            }
            const Step step = Measure([&] { Press(Target(s), st.key.key, st.key.modifiers, st.key.text); }, s.ready,
                                      left());
            Log(name, QString::fromLatin1(st.counter).chopped(3), step);
            sum.Add(step);
            state.counters[st.counter] = step.maxUs / 1000.0;
        }
        sum.Report(state);
        state.counters["text_units_ok"] =
            sum.done && sum.steps == int(std::size(steps)) && s.input->Text().size() == text.size() + 3 ? 1 : 0;
        state.SetIterationTime(double(sum.wallMs) / 1000.0);
        s.view.reset();
        QApplication::processEvents();
    }
}

void EditSizes(benchmark::internal::Benchmark* b)
{
    for (int oneLine : {1, 0}) {
        for (int view = 0; view < 5; ++view)
            b->Args({view, 51200, oneLine});
    }
}
BENCHMARK(BM_Edits)->Apply(EditSizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Lines of 63 units, each ending in CR LF but every third in a line
// separator, of `units` units in all.
QString MixedBreaksText(qsizetype units)
{
    const QString line = QStringLiteral("ab ").repeated(21);
    QString block = line + QStringLiteral("\r\n") + line + QStringLiteral("\r\n") + line + QChar(0x2028);
    return block.repeated(units / block.size() + 1).left(units);
}

// The UI thread's processor time per turn for the edits of a large text in
// each view. The text is set as the Clipboard button sets it; then, in its
// middle, 20 typed keys (each key's turn, without waiting between keys, as
// a user types; their median and the longest turn), Backspace, Ctrl+Z and
// Ctrl+Shift+Z, and of everything Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V. Each
// step but the keys is measured until the view is settled again: its
// counter is the longest turn from the key on (*_key_ms: the key's own
// turn). The text after Ctrl+V must be the text before Ctrl+X. Then the
// text as set, with its CR LF pairs, comes from outside: pasted over
// everything (outside_paste) and dropped at the start (outside_drop).
// Args: view, units in K, one line (1) or short lines with CR LF and line
// separators (0).
void BM_Turns(benchmark::State& state)
{
    const int which = int(state.range(0));
    const qsizetype units = qsizetype(state.range(1)) * 1024;
    const bool oneLine = state.range(2) == 1;
    const QString text = oneLine ? BenchText(units, true) : MixedBreaksText(units);
    const char* name = ViewNames[which];
    for (auto _ : state) {
        Subject s = FreshView(which);
        const Step load = Measure([&] { s.put(text); }, s.ready, CapMs());
        Log(name, QStringLiteral("load"), load);
        state.counters["load_ms"] = double(load.wallMs);
        // The text as an edited area reads it: every break a line feed, a
        // line separator as it is.
        QString loaded = text;
        loaded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        loaded.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QElapsedTimer scenario;
        scenario.start();
        auto left = [&] { return CapMs() - scenario.elapsed(); };
        Sum sum;
        sum.done = load.done;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        // The caret to the middle, outside the measured steps.
        {
            QTextCursor cursor = s.input->textCursor();
            cursor.setPosition(s.input->document()->characterCount() / 2);
            s.input->setTextCursor(cursor);
            Measure([] {}, s.ready, left());
        }
        std::vector<qint64> keys;
        qint64 keysMax = 0;
        for (int i = 0; i < 20 && sum.done && left() > 0; ++i) {
            const Step step = Measure([&] { Press(Target(s), Qt::Key_X, Qt::NoModifier, QStringLiteral("x")); },
                                      [] { return true; }, left());
            keys.push_back(step.keyUs);
            keysMax = std::max(keysMax, step.maxUs);
        }
        std::sort(keys.begin(), keys.end());
        state.counters["key_median_ms"] = keys.empty() ? -1 : keys[keys.size() / 2] / 1000.0;
        state.counters["key_max_ms"] = keysMax / 1000.0;
        fprintf(stderr, "  %-9s 20 keys       median %8.1f ms  longest turn %8.1f ms\n", name,
                keys.empty() ? -1.0 : keys[keys.size() / 2] / 1000.0, keysMax / 1000.0);
        const Step typed = Measure([] {}, s.ready, left());
        Log(name, QStringLiteral("after keys"), typed);
        sum.Add(typed);
        state.counters["keys_settle_ms"] = typed.maxUs / 1000.0;
        QString before;
        struct Act {
            const char* counter;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString text;
        };
        const Act acts[] = {
            {"bs", Qt::Key_Backspace, Qt::NoModifier, QString()},
            {"undo", Qt::Key_Z, ctrl, QStringLiteral("\x1a")},
            {"redo", Qt::Key_Z, ctrl | Qt::ShiftModifier, QStringLiteral("\x1a")},
            {"select_all", Qt::Key_A, ctrl, QStringLiteral("\x01")},
            {"copy", Qt::Key_C, ctrl, QStringLiteral("\x03")},
            {"cut", Qt::Key_X, ctrl, QStringLiteral("\x18")},
            {"paste", Qt::Key_V, ctrl, QStringLiteral("\x16")},
        };
        for (const Act& a : acts) {
            if (!sum.done || left() <= 0)
                break;
            if (a.key == Qt::Key_X)
                before = s.input->Text();
            const Step step = Measure([&] { Press(Target(s), a.key, a.modifiers, a.text); }, s.ready, left());
            Log(name, QString::fromLatin1(a.counter), step);
            sum.Add(step);
            state.counters[std::string(a.counter) + "_ms"] = step.maxUs / 1000.0;
            state.counters[std::string(a.counter) + "_key_ms"] = step.keyUs / 1000.0;
        }
        bool ok = sum.done && !before.isEmpty() && s.input->Text() == before;
        // From another program: the text as set, its CR LF pairs and line
        // separators as they are, pasted over everything, then dropped at
        // the start of the text.
        auto outside = [&](const char* counter, const std::function<void()>& act, const QString& want) {
            if (!sum.done || left() <= 0)
                return;
            const Step step = Measure(act, s.ready, left());
            Log(name, QString::fromLatin1(counter), step);
            sum.Add(step);
            state.counters[std::string(counter) + "_ms"] = step.maxUs / 1000.0;
            state.counters[std::string(counter) + "_key_ms"] = step.keyUs / 1000.0;
            ok = ok && s.input->Text() == want;
        };
        outside("select_all2", [&] { Press(Target(s), Qt::Key_A, ctrl, QStringLiteral("\x01")); }, before);
        outside("outside_paste",
                [&] {
                    auto* data = new QMimeData;
                    data->setText(text);
                    QApplication::clipboard()->setMimeData(data);
                    Press(Target(s), Qt::Key_V, ctrl, QStringLiteral("\x16"));
                },
                loaded);
        // The view back at the start of the text, outside the measured steps.
        s.input->horizontalScrollBar()->setValue(0);
        s.input->verticalScrollBar()->setValue(0);
        Measure([] {}, s.ready, left());
        outside("outside_drop",
                [&] {
                    QMimeData data;
                    data.setText(text);
                    QWidget* port = s.input->viewport();
                    const QPoint at(2, 2);
                    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(port, &enter);
                    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                    QApplication::sendEvent(port, &dropped);
                },
                loaded + loaded);
        sum.Report(state);
        state.counters["text_ok"] = ok ? 1 : 0;
        state.SetIterationTime(double(sum.wallMs) / 1000.0);
        s.view.reset();
        QApplication::processEvents();
    }
}

void TurnSizes(benchmark::internal::Benchmark* b)
{
    for (int oneLine : {1, 0}) {
        for (int k : {1024, 5120, 51200}) {
            for (int view = 0; view < 5; ++view)
                b->Args({view, k, oneLine});
        }
    }
}
BENCHMARK(BM_Turns)->Apply(TurnSizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A large text loaded as the Clipboard button loads it, then, each step
// measured until the view is settled: Ctrl+A and Ctrl+C, Edit > Copy;
// Ctrl+A then Delete, Backspace or a typed key, each with Ctrl+Z and
// Ctrl+Shift+Z and a Ctrl+Z back; Ctrl+A then Ctrl+X, Ctrl+Z, Ctrl+Shift+Z;
// into the emptied area Ctrl+V, then Ctrl+Z, Ctrl+Shift+Z; Edit > Paste, the
// context menu's Paste and a drop of the text into an emptied area, each
// with Ctrl+Z. The text is checked after every step.
// Args: view, units in K, one line (1) or lines of 63 units plus LF (0).
void BM_Large(benchmark::State& state)
{
    const int which = int(state.range(0));
    const qsizetype units = qsizetype(state.range(1)) * 1024;
    const bool oneLine = state.range(2) == 1;
    const QString text = BenchText(units, oneLine);
    const char* name = ViewNames[which];
    for (auto _ : state) {
        Subject s = FreshView(which);
        const Step load = Measure([&] { s.put(text); }, s.ready, CapMs());
        Log(name, QStringLiteral("load"), load);
        QElapsedTimer scenario;
        scenario.start();
        auto left = [&] { return CapMs() - scenario.elapsed(); };
        Sum sum;
        sum.done = load.done;
        int wrong = 0;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers redo = Qt::ControlModifier | Qt::ShiftModifier;
        auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString& t = {}) {
            return [&s, k, m, t] { Press(Target(s), k, m, t); };
        };
        auto menu = [&](const char* item) {
            return [&s, item] {
                auto* handler = dynamic_cast<IMenuHandler*>(s.input);
                if (!handler || !handler->MenuAction(QString::fromLatin1(item))) {
                    if (QString::fromLatin1(item) == QLatin1String("EditCopy"))
                        s.input->copy();
                    else if (QString::fromLatin1(item) == QLatin1String("EditPaste"))
                        s.input->paste();
                }
            };
        };
        auto contextPaste = [&s] {
            std::unique_ptr<QMenu> m(s.input->createStandardContextMenu());
            for (QAction* a : m->actions()) {
                if (a->objectName() == QLatin1String("edit-paste"))
                    a->trigger();
            }
        };
        auto drop = [&s, &text] {
            QMimeData data;
            data.setText(text);
            const QPoint at(5, 5);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(s.input->viewport(), &enter);
            QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(s.input->viewport(), &dropped);
        };
        const QString all = s.input->Text();
        const QString none;
        const QString x = QStringLiteral("x");
        struct Act {
            const char* what;
            std::function<void()> act;
            const QString* text;     // what the area then holds
            const QString* clipboard; // what the clipboard then holds, if checked
        };
        const std::vector<Act> acts = {
            {"Ctrl+A", key(Qt::Key_A, ctrl, QStringLiteral("\x01")), &all, nullptr},
            {"Ctrl+C", key(Qt::Key_C, ctrl, QStringLiteral("\x03")), &all, &all},
            {"Edit>Copy", menu("EditCopy"), &all, &all},
            {"Delete", key(Qt::Key_Delete), &none, nullptr},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &all, nullptr},
            {"Ctrl+Shift+Z", key(Qt::Key_Z, redo, QStringLiteral("\x1a")), &none, nullptr},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &all, nullptr},
            {"Ctrl+A", key(Qt::Key_A, ctrl, QStringLiteral("\x01")), &all, nullptr},
            {"Backspace", key(Qt::Key_Backspace), &none, nullptr},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &all, nullptr},
            {"Ctrl+Shift+Z", key(Qt::Key_Z, redo, QStringLiteral("\x1a")), &none, nullptr},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &all, nullptr},
            {"Ctrl+A", key(Qt::Key_A, ctrl, QStringLiteral("\x01")), &all, nullptr},
            {"type x", key(Qt::Key_X, Qt::NoModifier, x), &x, nullptr},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &all, nullptr},
            {"Ctrl+Shift+Z", key(Qt::Key_Z, redo, QStringLiteral("\x1a")), &x, nullptr},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &all, nullptr},
            {"Ctrl+A", key(Qt::Key_A, ctrl, QStringLiteral("\x01")), &all, nullptr},
            {"Ctrl+X", key(Qt::Key_X, ctrl, QStringLiteral("\x18")), &none, &all},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &all, nullptr},
            {"Ctrl+Shift+Z", key(Qt::Key_Z, redo, QStringLiteral("\x1a")), &none, nullptr},
            {"Ctrl+V", key(Qt::Key_V, ctrl, QStringLiteral("\x16")), &all, nullptr},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &none, nullptr},
            {"Ctrl+Shift+Z", key(Qt::Key_Z, redo, QStringLiteral("\x1a")), &all, nullptr},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &none, nullptr},
            {"Edit>Paste", menu("EditPaste"), &all, nullptr},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &none, nullptr},
            {"menu Paste", contextPaste, &all, nullptr},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &none, nullptr},
            {"drop", drop, &all, nullptr},
            {"Ctrl+Z", key(Qt::Key_Z, ctrl, QStringLiteral("\x1a")), &none, nullptr},
        };
        for (const Act& a : acts) {
            if (!sum.done || left() <= 0)
                break;
            const Step step = Measure(a.act, s.ready, left());
            sum.Add(step);
            Log(name, QString::fromLatin1(a.what), step);
            const bool textOk = s.input->Text() == *a.text;
            const bool clipOk = !a.clipboard || QApplication::clipboard()->text() == *a.clipboard;
            if (!textOk || !clipOk) {
                ++wrong;
                fprintf(stderr, "      %s: text %lld units (want %lld)%s\n", a.what,
                        (long long)s.input->Text().size(), (long long)a.text->size(),
                        clipOk ? "" : ", clipboard differs");
            }
        }
        sum.Report(state);
        state.counters["wrong"] = wrong;
        state.SetIterationTime(double(sum.wallMs) / 1000.0);
        s.view.reset();
        QApplication::processEvents();
    }
}

void LargeSizes(benchmark::internal::Benchmark* b)
{
    for (const auto& [k, oneLine] : {std::pair{1024, 1}, {3072, 1}, {51200, 1}, {5120, 0}, {51200, 0}}) {
        for (int view = 0; view < 5; ++view)
            b->Args({view, k, oneLine});
    }
}
BENCHMARK(BM_Large)->Apply(LargeSizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The edits that take text away from a large text of short lines (63
// units plus LF), in each view and in a bare editable area (view 5): in
// the middle Backspace, Delete and Ctrl+X of 40 units, of everything Ctrl+A
// then Delete, each followed by Ctrl+Z. Each step is measured until the
// view is settled again: its counter is the longest turn of the UI thread
// from the key on. Then Ctrl+Shift+Z of the Ctrl+A Delete, Ctrl+V of the
// text (put on the clipboard outside the measured steps) into the emptied
// area with its Ctrl+Z and Ctrl+Shift+Z, and Ctrl+A Ctrl+V of it over
// everything. The RegExp Tester searches `a(b )\n`, a match with a
// group on every line. The text must be the text loaded at the end.
// Args: view (5: a bare area), units in K.
void BM_Backspace(benchmark::State& state)
{
    const int which = int(state.range(0));
    const qsizetype units = qsizetype(state.range(1)) * 1024;
    const QString text = BenchText(units, false);
    const char* name = which < 5 ? ViewNames[which] : "Area";
    for (auto _ : state) {
        malloc_trim(0);
        ResetPeak();
        Subject s;
        std::unique_ptr<TextArea> bare;
        if (which < 5) {
            s = Make(which);
            if (which == 0)
                static_cast<RegExpUI*>(s.view.get())->PatternField()->setText(QStringLiteral("a(b )\\n"));
            s.view->resize(744, 776);
            s.view->show();
            s.view->Open();
            s.view->ArrangeControls();
            s.view->activateWindow();
        } else {
            bare = std::make_unique<TextArea>(nullptr, QStringLiteral("Bench"), true, false, true);
            bare->resize(720, 400);
            bare->show();
            bare->activateWindow();
            s.input = bare.get();
            s.put = [area = bare.get()](const QString& t) { area->SetText(t); };
            s.ready = [area = bare.get()] { return Idle(area); };
        }
        QApplication::processEvents();
        Measure([] {}, s.ready, CapMs());
        Focus(s);
        const Step load = Measure([&] { s.put(text); }, s.ready, CapMs());
        Log(name, QStringLiteral("load"), load);
        QElapsedTimer scenario;
        scenario.start();
        auto left = [&] { return CapMs() - scenario.elapsed(); };
        Sum sum;
        sum.done = load.done;
        const QString loaded = s.input->Text();
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        // The caret to the middle, or 40 units selected there, outside the
        // measured steps.
        auto place = [&](int select) {
            QTextCursor cursor = s.input->textCursor();
            cursor.setPosition(s.input->document()->characterCount() / 2);
            if (select > 0)
                cursor.setPosition(cursor.position() + select, QTextCursor::KeepAnchor);
            s.input->setTextCursor(cursor);
            Measure([] {}, s.ready, left());
        };
        const struct {
            const char* counter;
            int select; // -1: the caret stays
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QString text;
            bool clip = false; // the text loaded to the clipboard first
        } acts[] = {
            {"bs", 0, Qt::Key_Backspace, Qt::NoModifier, QString()},
            {"bs_undo", -1, Qt::Key_Z, ctrl, QStringLiteral("\x1a")},
            {"del", 0, Qt::Key_Delete, Qt::NoModifier, QString()},
            {"del_undo", -1, Qt::Key_Z, ctrl, QStringLiteral("\x1a")},
            {"cut", 40, Qt::Key_X, ctrl, QStringLiteral("\x18")},
            {"cut_undo", -1, Qt::Key_Z, ctrl, QStringLiteral("\x1a")},
            {"select_all", -1, Qt::Key_A, ctrl, QStringLiteral("\x01")},
            {"all_del", -1, Qt::Key_Delete, Qt::NoModifier, QString()},
            {"all_del_undo", -1, Qt::Key_Z, ctrl, QStringLiteral("\x1a")},
            {"all_del_redo", -1, Qt::Key_Z, ctrl | Qt::ShiftModifier, QStringLiteral("\x1a")},
            {"paste_empty", -1, Qt::Key_V, ctrl, QStringLiteral("\x16"), true},
            {"paste_undo", -1, Qt::Key_Z, ctrl, QStringLiteral("\x1a")},
            {"paste_redo", -1, Qt::Key_Z, ctrl | Qt::ShiftModifier, QStringLiteral("\x1a")},
            {"select_all2", -1, Qt::Key_A, ctrl, QStringLiteral("\x01")},
            {"paste_all", -1, Qt::Key_V, ctrl, QStringLiteral("\x16"), true},
        };
        for (const auto& a : acts) {
            if (!sum.done || left() <= 0)
                break;
            if (a.select >= 0)
                place(a.select);
            if (a.clip)
                QApplication::clipboard()->setText(loaded);
            gStep = QString::fromLatin1(a.counter);
            const Step step = Measure([&] { Press(Target(s), a.key, a.modifiers, a.text); }, s.ready, left());
            gStep.clear();
            Log(name, QString::fromLatin1(a.counter), step);
            sum.Add(step);
            state.counters[std::string(a.counter) + "_ms"] = step.maxUs / 1000.0;
        }
        sum.Report(state);
        state.counters["text_ok"] = sum.done && s.input->Text() == loaded ? 1 : 0;
        state.SetIterationTime(double(sum.wallMs) / 1000.0);
        s.view.reset();
        bare.reset();
        QApplication::processEvents();
    }
}

void BackspaceSizes(benchmark::internal::Benchmark* b)
{
    for (int view = 0; view < 6; ++view) {
        for (int k : {1024, 51200})
            b->Args({view, k});
    }
}
BENCHMARK(BM_Backspace)->Apply(BackspaceSizes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The allocator settings the program starts with.
    Gearloft::TuneAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    MeteredApp app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
