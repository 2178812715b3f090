// HTML Preview's Save and Open in Browser of a 50 MB page with lone-CR line
// ends after 20 scattered edits (typed tags and Returns), against reading
// the editor's text on the UI thread (read_ms, read_cpu_ms: measured just
// before each press). For each press: the time the UI thread spends in the
// button's handler (ui_ms, ui_cpu_ms: wall and thread processor time), the
// time until the file is written and reported (written_ms), and the longest
// the UI thread's loop went without its 5 ms tick meanwhile
// (longest_gap_ms). Worst of each repetition's single press.
//
//   preview_save_bench                      (offscreen unless QT_QPA_PLATFORM is set)
//   preview_save_bench --benchmark_filter=Save
#include "app/Dialogs.h"
#include "editor/control/Editor.h"
#include "tools/preview/ui/HtmlPreviewUI.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <random>

namespace {

constexpr qsizetype kTarget = 50 * 1000 * 1000;

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

class BenchDialogs : public DialogService {
public:
    QString saveFile;
    QUrl opened;
    QString GetSaveFileName(QWidget*, const QString&) override { return saveFile; }
    bool OpenUrl(const QUrl& url, QString* = nullptr) override
    {
        opened = url;
        return true;
    }
};

struct Fixture {
    QTemporaryDir temp;
    BenchDialogs dialogs;
    std::unique_ptr<HtmlPreviewUI> view;
    qsizetype units = 0;
};

// HTML rows with lone CRs, opened through the view, then 20 edits spread
// over the text: a typed tag at 14 places, a Return at 6.
Fixture& Setup()
{
    static Fixture* f = [] {
        auto* fx = new Fixture;
        Dialogs::SetService(&fx->dialogs);
        std::mt19937_64 rng(7);
        const QString pieces[] = {QStringLiteral("<div class=\"row\">"), QStringLiteral("<p>Gearloft preview</p>"),
                                  QStringLiteral("<span>caf\u00e9</span>"), QStringLiteral("<td>42</td>"),
                                  QStringLiteral("</div>")};
        QString text;
        text.reserve(kTarget + 4096);
        qint64 line = 0;
        while (text.size() < kTarget) {
            for (int i = int(rng() % 4); i > 0; --i)
                text += pieces[rng() % 5];
            text += QString::number(++line);
            text += QLatin1Char('\r');
        }
        const QString file = fx->temp.filePath(QStringLiteral("big.html"));
        {
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
                qFatal("cannot write the page");
        }
        fx->view = std::make_unique<HtmlPreviewUI>();
        fx->view->resize(744, 716);
        fx->view->show();
        fx->view->Open();
        fx->view->SetTemporaryFolder(fx->temp.path());
        fx->view->LoadFile(file);
        SyntaxArea::Editor* editor = fx->view->InputArea();
        for (int k = 20; k >= 1; --k) {
            const qint64 at = editor->TextLength() * k / 21;
            editor->ChangeSelection(at, 0);
            if (k % 3)
                editor->HandleInsertText(QStringLiteral("<b>typed</b>"));
            else
                editor->DoCommand(QStringLiteral("insertNewline:"));
        }
        // The page of the edited text is built before anything is timed.
        fx->view->RenderTimer()->stop();
        fx->view->Render();
        while (fx->view->Rendering())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        fx->units = editor->TextLength();
        fx->dialogs.saveFile = fx->temp.filePath(QStringLiteral("saved.html"));
        return fx;
    }();
    return *f;
}

struct Held {
    double readMs = 0;   // reading the editor's text just before, for comparison
    double readCpuMs = 0;
    double uiMs = 0;     // in the handler
    double uiCpuMs = 0;
    double totalMs = 0;  // until the report
    double longestGapMs = 0;
};

// Presses a button and runs the loop with a 5 ms tick until `ended` fires.
template <typename Signal>
Held Press(HtmlPreviewUI* view, const std::function<void()>& press, Signal ended)
{
    Held held;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    bool done = false;
    qint64 last = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        held.longestGapMs = std::max(held.longestGapMs, double(clock.elapsed() - last));
        last = clock.elapsed();
    });
    auto reported = QObject::connect(view, ended, [&](bool) {
        done = true;
        loop.quit();
    });
    tick.start();
    const double cpu0 = ThreadCpuMs();
    QElapsedTimer inHandler;
    inHandler.start();
    press();
    held.uiMs = double(inHandler.nsecsElapsed()) / 1e6;
    held.uiCpuMs = ThreadCpuMs() - cpu0;
    held.longestGapMs = std::max(held.longestGapMs, double(clock.elapsed() - last));
    last = clock.elapsed();
    if (!done)
        loop.exec();
    held.totalMs = double(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(reported);
    return held;
}

// Reads the editor's text once on the UI thread and notes the time in `h`.
void ReadText(HtmlPreviewUI* view, Held& h)
{
    const double cpu0 = ThreadCpuMs();
    QElapsedTimer t;
    t.start();
    const QString text = view->InputArea()->Text();
    benchmark::DoNotOptimize(text.size());
    h.readMs = double(t.nsecsElapsed()) / 1e6;
    h.readCpuMs = ThreadCpuMs() - cpu0;
}

void Report(benchmark::State& state, const Held& worst, qsizetype units)
{
    if (worst.readMs > 0) {
        state.counters["read_ms"] = worst.readMs;
        state.counters["read_cpu_ms"] = worst.readCpuMs;
    }
    state.counters["ui_ms"] = worst.uiMs;
    state.counters["ui_cpu_ms"] = worst.uiCpuMs;
    state.counters["written_ms"] = worst.totalMs;
    state.counters["longest_gap_ms"] = worst.longestGapMs;
    state.counters["text_Mchars"] = double(units) / 1e6;
}

void Worst(Held& worst, const Held& h)
{
    worst.readMs = std::max(worst.readMs, h.readMs);
    worst.readCpuMs = std::max(worst.readCpuMs, h.readCpuMs);
    worst.uiMs = std::max(worst.uiMs, h.uiMs);
    worst.uiCpuMs = std::max(worst.uiCpuMs, h.uiCpuMs);
    worst.totalMs = std::max(worst.totalMs, h.totalMs);
    worst.longestGapMs = std::max(worst.longestGapMs, h.longestGapMs);
}

// The floor: the editor's text read whole, on the UI thread.
void BM_ReadEditorText(benchmark::State& state)
{
    Fixture& f = Setup();
    Held worst;
    for (auto _ : state) {
        const double cpu0 = ThreadCpuMs();
        QElapsedTimer t;
        t.start();
        const QString text = f.view->InputArea()->Text();
        benchmark::DoNotOptimize(text.size());
        Held h;
        h.uiMs = h.totalMs = double(t.nsecsElapsed()) / 1e6;
        h.uiCpuMs = ThreadCpuMs() - cpu0;
        Worst(worst, h);
    }
    Report(state, worst, f.units);
}
BENCHMARK(BM_ReadEditorText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();

void BM_Save(benchmark::State& state)
{
    Fixture& f = Setup();
    Held worst;
    for (auto _ : state) {
        QFile::remove(f.dialogs.saveFile);
        Held read;
        ReadText(f.view.get(), read);
        Held h = Press(f.view.get(), [&] { f.view->SaveButton_Pressed(); }, &HtmlPreviewUI::SaveEnded);
        h.readMs = read.readMs;
        h.readCpuMs = read.readCpuMs;
        Worst(worst, h);
        if (QFileInfo(f.dialogs.saveFile).size() < kTarget)
            state.SkipWithError("the file was not saved");
    }
    Report(state, worst, f.units);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();

void BM_OpenInBrowser(benchmark::State& state)
{
    Fixture& f = Setup();
    Held worst;
    for (auto _ : state) {
        f.dialogs.opened.clear();
        Held read;
        ReadText(f.view.get(), read);
        Held h = Press(f.view.get(), [&] { f.view->BrowserButton_Pressed(); }, &HtmlPreviewUI::BrowserEnded);
        h.readMs = read.readMs;
        h.readCpuMs = read.readCpuMs;
        Worst(worst, h);
        if (f.dialogs.opened.isEmpty())
            state.SkipWithError("the browser was not opened");
    }
    Report(state, worst, f.units);
}
BENCHMARK(BM_OpenInBrowser)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Dialogs::SetService(nullptr);
    return 0;
}
